// The separable two-dimensional discrete wavelet transform, periodic.
//
// An analysis level filters and decimates every column of the current H x W approximation, then
// every row of the result, once with each filter pair:
//
//     columns with g, rows with h -> GH     columns with h, rows with g -> HG
//     columns with g, rows with g -> GG     columns with h, rows with h -> HH (next approximation)
//
// each block H_l x W_l with H_l = ceil(H_(l-1) / 2), W_l = ceil(W_(l-1) / 2). The first pass
// writes its column outputs as lines of W values, so the second pass again filters contiguous
// lines; its outputs are written column by column, giving the blocks the image's own layout.
//
// Synthesis runs back from level J: the approximation and GH are upsampled along the columns
// with the even and odd phases of h and g (approximation written, GH added), the result along
// the rows with the phases of h into the output; HG and GG likewise, the rows with the phases of
// g, added to the output. Only the H_(l-1) lines and W_(l-1) columns of the finer level are
// computed, so an odd size's extra line or column is never written.
//
// Every filtering runs eight lines side by side (filter_lines), each lane summing its own line in
// the order of the plain loop.
#include <algorithm>
#include <climits>

#include <cmath>

#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "support/work_array.hpp"
#include "wavelets/filtering.hpp"
#include "wavelets/sizes.hpp"
#include "vortane/wavelets.h"

namespace {

using namespace vortane::wavelets;

LineFilter analysis(const filtre& f, double* out, std::ptrdiff_t ostride, std::size_t K) {
  return {f.coef, -f.gauche, f.taille, out, ostride, K, false};
}

// Phase e of a synthesis: output line 2o + e of rows lines (o < K), each line `width` wide.
LineFilter synthesis(const Phase& p, int e, double* out, long width, long rows, long available, bool add) {
  const long k = std::min(available, (rows - e + 1) / 2);
  return {p.coef, p.lo, p.count, out + e * width, 2 * width, static_cast<std::size_t>(std::max(0L, k)), add};
}

// Both phases of a filter, the even output lines and then the odd ones.
struct SynthesisPair {
  LineFilter f[2];
};
SynthesisPair synthesis_pair(const Phase (&p)[2], double* out, long width, long rows, long available, bool add) {
  return {{synthesis(p[0], 0, out, width, rows, available, add), synthesis(p[1], 1, out, width, rows, available, add)}};
}

void analysis_level(const double* x, double* y1, double* y2, double* work, int H, int W, const filtre& f1,
                    const filtre& f2, const filtre& f3, WT_per_fn per) {
  const int H2 = static_cast<int>((static_cast<long>(H) + 1) / 2);
  const int W2 = static_cast<int>((static_cast<long>(W) + 1) / 2);
  const LineFilter columns = analysis(f1, work, W, static_cast<std::size_t>(H2));
  filter_lines(x, H, H, W, 2, &columns, 1, per);
  const LineFilter rows[2] = {analysis(f2, y1, H2, static_cast<std::size_t>(W2)),
                              analysis(f3, y2, H2, static_cast<std::size_t>(W2))};
  filter_lines(work, W, W, H2, 2, rows, 2, per);
}

bool valid_sizes(int H, int W) { return H >= 1 && W >= 1 && H <= kMaxLength && W <= kMaxLength; }

void inverse_phase_2d(const double* x, double* y, int n, int m, const filtre* f, WT_per_fn per, int e, bool add) {
  if (x == nullptr || y == nullptr || per == nullptr || !valid_sizes(n, m) || !valid_filter(f)) return;
  const LineFilter lf{f->coef, -f->gauche, f->taille, y + static_cast<long>(e) * m, 2L * m, static_cast<std::size_t>(n), add};
  filter_lines(x, n, n, m, 1, &lf, 1, per);
}

}  // namespace

extern "C" {

VORTANE_API int WT2D_Periodisation(int i, int n) { return WT_Periodisation(i, n); }

VORTANE_API void WT2D_calcul_filtre_conjugue(const filtre* h, filtre* g) { conjugate(*h, *g); }

VORTANE_API int siz_tab_sortieWT2D(int a, int b, int J) {
  const long long size = coefficient_count_2d(a, b, J);
  return size > INT_MAX || size < INT_MIN ? -1 : static_cast<int>(size);
}

VORTANE_API void const_arbreWT2D(double* base, noeudWT2D* tree, int H, int W, int J) {
  long h = H, w = W;
  double* p = base;
  for (int l = 0; l < J; ++l) {
    h = (h + 1) / 2;
    w = (w + 1) / 2;
    const long e = h * w;
    noeudWT2D& node = tree[l];
    node.detailHG = p;
    node.detailGG = p + e;
    node.detailGH = p + 2 * e;
    node.approx = l + 1 == J ? p + 3 * e : nullptr;
    node.taille = static_cast<int>(e);
    node.hauteur = static_cast<int>(h);
    node.largeur = static_cast<int>(w);
    p += 3 * e;
  }
}

VORTANE_API void Filtrage2D(const double* x, double* y1, double* y2, double* work, int H, int W, const filtre* f1,
                            const filtre* f2, const filtre* f3, WT_per_fn per) {
  if (x == nullptr || y1 == nullptr || y2 == nullptr || work == nullptr || per == nullptr || !valid_sizes(H, W) ||
      !valid_filter(f1) || !valid_filter(f2) || !valid_filter(f3))
    return;
  analysis_level(x, y1, y2, work, H, W, *f1, *f2, *f3, per);
}

VORTANE_API int WT2D(noeudWT2D* tree, const double* x, double* c, double* work, double* q, const filtre* h, int J,
                     int H, int W, WT_per_fn per) {
  if (tree == nullptr || x == nullptr || c == nullptr || work == nullptr || (q == nullptr && J > 1) ||
      per == nullptr || J < 1 || !valid_sizes(H, W) || !valid_filter(h))
    return vortane::diag::arguments_error("WT2D");
  const_arbreWT2D(c, tree, H, W, J);
  filtre g;
  conjugate(*h, g);
  // The columns are filtered with g and h in one pass over the image (the values of two
  // Filtrage2D calls): the h-branch goes to a second work array of the size of work.
  vortane::WorkArray<double> low(static_cast<std::size_t>((static_cast<long>(H) + 1) / 2) * static_cast<std::size_t>(W));
  if (!low) return vortane::diag::malloc_error();
  const double* current = x;
  int rows = H, cols = W;
  for (int l = 0; l < J; ++l) {
    // Level l works on a quarter of the values of level l - 1.
    if (!vortane::progress::report(1.0 - std::ldexp(1.0, -2 * l))) return 0;
    // The level's filterings (on the pool) report within its share.
    const vortane::progress::Phase level(1.0 - std::ldexp(1.0, -2 * l), 1.0 - std::ldexp(1.0, -2 * (l + 1)));
    noeudWT2D& node = tree[l];
    double* approx = l + 1 < J ? q : node.approx;
    {
      const std::size_t K = static_cast<std::size_t>(node.hauteur), Kw = static_cast<std::size_t>(node.largeur);
      const LineFilter columns[2] = {analysis(g, work, cols, K), analysis(*h, low.data(), cols, K)};
      filter_lines(current, rows, rows, cols, 2, columns, 2, per);
      const LineFilter high_rows[2] = {analysis(*h, node.detailGH, node.hauteur, Kw),
                                       analysis(g, node.detailGG, node.hauteur, Kw)};
      filter_lines(work, cols, cols, node.hauteur, 2, high_rows, 2, per);
      const LineFilter low_rows[2] = {analysis(g, node.detailHG, node.hauteur, Kw),
                                      analysis(*h, approx, node.hauteur, Kw)};
      filter_lines(low.data(), cols, cols, node.hauteur, 2, low_rows, 2, per);
    }
    current = approx;
    rows = node.hauteur;
    cols = node.largeur;
  }
  return vortane::progress::stopped() ? 0 : 1;  // a stop inside the last level's filterings
}

VORTANE_API void FiltrageInverse2D(const double* x, double* y, int n, int m, const filtre* f, WT_per_fn per, int e) {
  inverse_phase_2d(x, y, n, m, f, per, e, false);
}

VORTANE_API void FiltrageInverse2D_sum(const double* x, double* y, int n, int m, const filtre* f, WT_per_fn per,
                                       int e) {
  inverse_phase_2d(x, y, n, m, f, per, e, true);
}

VORTANE_API int WT2DInverse(const noeudWT2D* tree, double* out, double* work, const filtre* h, int J, int H, int W,
                            WT_per_fn per) {
  if (tree == nullptr || out == nullptr || work == nullptr || per == nullptr || J < 1 || !valid_sizes(H, W) ||
      !valid_filter(h) || tree[J - 1].approx == nullptr)
    return vortane::diag::arguments_error("WT2DInverse");
  Phase hp[2], gp[2];
  synthesis_phases(*h, hp, gp);
  const double* approx = tree[J - 1].approx;
  for (int l = J; l >= 1; --l) {
    if (!vortane::progress::report(std::ldexp(1.0, -2 * l))) return 0;
    const vortane::progress::Phase level(std::ldexp(1.0, -2 * l), std::ldexp(1.0, -2 * (l - 1)));
    const noeudWT2D& node = tree[l - 1];
    const long a = node.hauteur, b = node.largeur;
    const long M = l > 1 ? tree[l - 2].hauteur : H;       // lines of the finer level
    const long Wf = l > 1 ? tree[l - 2].largeur : W;      // its columns
    const int ia = static_cast<int>(a), ib = static_cast<int>(b), iM = static_cast<int>(M);
    // Columns into M lines of b values (approximation and HG written, GH and GG added), rows
    // into the Wf columns of out (M values each; the h-phases written, the g-phases added).
    const SynthesisPair columns_h = synthesis_pair(hp, work, b, M, a, false);
    const SynthesisPair columns_g = synthesis_pair(gp, work, b, M, a, true);
    const SynthesisPair rows_h = synthesis_pair(hp, out, M, Wf, b, false);
    const SynthesisPair rows_g = synthesis_pair(gp, out, M, Wf, b, true);
    filter_lines(approx, ia, a, ib, 1, columns_h.f, 2, per);
    filter_lines(node.detailGH, ia, a, ib, 1, columns_g.f, 2, per);
    filter_lines(work, ib, b, iM, 1, rows_h.f, 2, per);
    filter_lines(node.detailHG, ia, a, ib, 1, columns_h.f, 2, per);
    filter_lines(node.detailGG, ia, a, ib, 1, columns_g.f, 2, per);
    filter_lines(work, ib, b, iM, 1, rows_g.f, 2, per);
    approx = out;
  }
  return vortane::progress::stopped() ? 0 : 1;  // a stop inside the last level's filterings
}

}  // extern "C"
