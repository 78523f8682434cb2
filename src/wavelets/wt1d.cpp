// The one-dimensional discrete wavelet transform with a quadrature mirror filter pair and
// periodic extension.
//
// Analysis: a level splits the current approximation s_(l-1) (a_(l-1) values) into the
// approximation s_l = the low-pass filter h applied at every even position, and the details
// d_l = the same with the conjugate high-pass filter g(j) = (-1)^j h(1 - j):
//
//     s_l[k] = sum_j h(j) s_(l-1)[(2k + j) mod a_(l-1)]      d_l[k] = the same with g
//
// a_l = ceil(a_(l-1) / 2). The coefficient vector holds d_1, ..., d_J, then s_J; the
// approximations in between live in the caller's work array.
//
// Synthesis runs the levels back, J down to 1. Every filter splits into an even phase
// P0(m) = f(-2m) and an odd one P1(m) = f(1 - 2m); sample 2i + e of the finer level is
//
//     s_(l-1)[2i + e] = sum_m Pe_g(m) d_l[(i + m) mod a_l]  +  sum_m Pe_h(m) s_l[(i + m) mod a_l]
//
// the detail sum first, the approximation sum added to it. For an orthonormal h this inverts
// the analysis whenever a_(l-1) is even. When a_(l-1) is odd, the formula's last sample
// (2 a_l - 1) lies past the level and is not computed, so no level writes more than its own
// a_(l-1) values.
#include <algorithm>
#include <climits>
#include <cstring>

#include "support/diagnostics.hpp"
#include "support/work_array.hpp"
#include "wavelets/filtering.hpp"
#include "wavelets/kernels.hpp"
#include "wavelets/sizes.hpp"
#include "vortane/wavelets.h"

namespace {

using namespace vortane::wavelets;

// One phase sum at output i over a level of M values, through per at the borders.
double phase_sum(const Phase& p, const double* v, int M, long i, WT_per_fn per) {
  double acc = 0.0;
  for (int t = 0; t < p.count; ++t) {
    const long r = i + p.lo + t;
    acc = acc + p.coef[t] * (r >= 0 && r < M ? v[r] : v[per(static_cast<int>(r), M)]);
  }
  return acc;
}

// Samples 2i + e < limit of the finer level from the details d and the approximation s (M values
// each): the detail sum, then the approximation sum added. Outputs whose windows all lie inside
// the level run through the vector loop, both phases at once; the others read through per.
void synthesise_level(const double* s, const double* d, int M, const Phase (&hp)[2], const Phase (&gp)[2],
                      double* target, long limit, WT_per_fn per) {
  const long count[2] = {std::min<long>(M, (limit + 1) / 2), std::min<long>(M, limit / 2)};
  long first = 0, last = count[1];
  for (const Phase* p : {&hp[0], &hp[1], &gp[0], &gp[1]}) {
    if (p->count == 0) continue;
    first = std::max(first, -static_cast<long>(p->lo));
    last = std::min(last, static_cast<long>(M) - p->lo - p->count + 1);
  }
  auto border = [&](long i) {
    for (int e = 0; e < 2; ++e)
      if (i < count[e]) target[2 * i + e] = phase_sum(gp[e], d, M, i, per) + phase_sum(hp[e], s, M, i, per);
  };
  for (long i = 0; i < std::min(first, count[0]); ++i) border(i);
  if (last > first) {
    auto at = [&](const Phase& p, const double* v) { return p.count == 0 ? v : v + (first + p.lo); };
    const PhasePair q{{gp[0].coef, gp[1].coef}, {at(gp[0], d), at(gp[1], d)}, {gp[0].count, gp[1].count},
                      {hp[0].coef, hp[1].coef}, {at(hp[0], s), at(hp[1], s)}, {hp[0].count, hp[1].count}};
    synthesise_pairs(q, target + 2 * first, static_cast<std::size_t>(last - first));
  }
  for (long i = std::max(first, last); i < count[0]; ++i) border(i);
}

// y[e + 2i] = (or +=) the phase sum for i < n: FiltrageInverse as a whole.
void inverse_phase(const double* x, double* y, int n, const filtre* f, WT_per_fn per, int e, bool add) {
  if (x == nullptr || y == nullptr || per == nullptr || n < 1 || n > kMaxLength || !valid_filter(f)) return;
  correlate_periodic(x, n, f->coef, -f->gauche, f->taille, y + e, 2, static_cast<std::size_t>(n), add, per);
}

}  // namespace

extern "C" {

VORTANE_API int WT_Periodisation(int i, int n) {
  if (i >= 0) return i % n;
  return n - 1 - ((-(i + 1)) % n);
}

VORTANE_API int siz_tab_sortie(int N, int J) {
  const long long size = coefficient_count(N, J);
  return size > INT_MAX ? -1 : static_cast<int>(size);
}

VORTANE_API void const_arbreWT(double* base, noeudWT* tree, int N, int J) {
  long n = N;
  double* p = base;
  for (int l = 0; l < J; ++l) {
    n = (n + 1) / 2;
    tree[l].detail = p;
    tree[l].taille = static_cast<int>(n);
    tree[l].approx = nullptr;
    p += n;
  }
  if (J >= 1) tree[J - 1].approx = p;
}

VORTANE_API void calcul_filtre_conjugue(const filtre* h, filtre* g) { conjugate(*h, *g); }

VORTANE_API void Filtrage(const double* x, double* y, int n, const filtre* f, WT_per_fn per) {
  if (x == nullptr || y == nullptr || per == nullptr || n < 1 || n > kMaxLength || !valid_filter(f)) return;
  analyse(x, n, &f, &y, 1, per);
}

VORTANE_API void FiltrageInverse(const double* x, double* y, int n, const filtre* f, WT_per_fn per, int e) {
  inverse_phase(x, y, n, f, per, e, false);
}

VORTANE_API void FiltrageInverse_sum(const double* x, double* y, int n, const filtre* f, WT_per_fn per, int e) {
  inverse_phase(x, y, n, f, per, e, true);
}

VORTANE_API int WT1D(noeudWT* tree, const double* x, double* c, double* work, const filtre* h, int J, int N,
                     WT_per_fn per) {
  if (tree == nullptr || x == nullptr || c == nullptr || (work == nullptr && J > 1) || per == nullptr || N < 1 ||
      N > kMaxLength || J < 1 || !valid_filter(h))
    return vortane::diag::arguments_error("WT1D");
  const_arbreWT(c, tree, N, J);
  filtre g;
  conjugate(*h, g);
  const filtre* filters[2] = {&g, h};
  const double* current = x;
  double* position = work;
  int n = N;
  for (int l = 0; l < J; ++l) {
    double* approx = l + 1 < J ? position : tree[J - 1].approx;
    double* outputs[2] = {tree[l].detail, approx};
    analyse(current, n, filters, outputs, 2, per);
    current = approx;
    n = (n + 1) / 2;
    position += n;
  }
  return 1;
}

VORTANE_API int WT1DInverse(const noeudWT* tree, double* out, double* work, const filtre* h, int J, int N,
                            WT_per_fn per) {
  if (tree == nullptr || out == nullptr || work == nullptr || per == nullptr || J < 1 || N < 1 || N > kMaxLength ||
      !valid_filter(h) || tree[J - 1].approx == nullptr)
    return vortane::diag::arguments_error("WT1DInverse");
  Phase hp[2], gp[2];
  synthesis_phases(*h, hp, gp);
  const double* approx = tree[J - 1].approx;
  for (int l = J; l >= 1; --l) {
    const noeudWT& node = tree[l - 1];
    const long finer = l == 1 ? N : tree[l - 2].taille;
    double* target = l % 2 == 1 ? out : work;
    synthesise_level(approx, node.detail, node.taille, hp, gp, target, finer, per);
    approx = target;
  }
  return 1;
}

}  // extern "C"
