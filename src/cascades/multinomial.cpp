// Multinomial cascades on the line and on the square, and their closed forms.
//
// A b-adic cascade splits every cell into b sub-cells at each of n levels, sub-cell d taking the
// fraction w[d] of its parent; in 2D every cell splits into bx columns by by rows, sub-cell
// (i, j) taking w[by i + j]. The level-by-level form fills, at level i, the block of the first
// b^i cells (in 2D, bx^i columns by by^i rows) from the block of level i - 1:
//
//     cell j = w[k] * cell (j - e k)       for the digit k of j at this level, e = b^(i-1),
//
// walking j and k downwards so that every cell read is still the previous level's. The
// depth-first form (splitting.hpp) gives the same cells up to the order of the products, and is
// the one the shuffled and perturbed cascades use, since their draws are made split by split in
// pre-order.
//
// The closed forms: the partition function sum_k mu[k]^q = (sum_d w[d]^q)^n, the Rényi exponents
// tau(q) = -ln(sum_d w[d]^q) / ln b (in 2D, -2 ln(...) / ln(bx by), the dimension 2 of the
// square), and the spectrum as the discrete Legendre transform of tau sampled on a fixed grid of
// exponents.
#include "vortane/multinomial.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "cascades/cells.hpp"
#include "cascades/splitting.hpp"
#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "support/work_array.hpp"
#include "toolkit/random.hpp"
#include "vortane/hull.h"
#include "vortane/random.h"

namespace {

namespace diag = vortane::diag;
using vortane::WorkArray;
using vortane::cascades::split_cascade;
using vortane::cascades::Splitter;

using Grid = vortane::cascades::CascadeGrid;

Grid grid_of(int n, int bx, int by) { return vortane::cascades::cascade_grid(n, bx, by); }

// Splitting rules (see splitting.hpp).
struct FixedWeights {
  const double* w;
  void prepare(double*) const {}
  double child(int k, double mass, const double*) const { return mass * w[k]; }
};

struct ShuffledWeights {
  const double* w;
  int count;
  void prepare(double* s) const {
    std::memcpy(s, w, static_cast<std::size_t>(count) * sizeof(double));
    vortane::random::shuffle(count, s);
  }
  double child(int k, double mass, const double* s) const { return mass * s[k]; }
};

// The draws u_k around each weight, then their sum S in the last slot.
struct PerturbedWeights {
  const double* w;
  int count;
  double eps;
  void prepare(double* s) const {
    double sum = 0.0;
    for (int k = 0; k < count; ++k) {
      s[k] = MFAM_uniform(w[k] - eps, w[k] + eps);
      sum += s[k];
    }
    s[count] = sum;
  }
  double child(int k, double mass, const double* s) const { return mass * s[k] / s[count]; }
};

double moment_sum(int count, const double* w, double q) {
  double s = 0.0;
  for (int k = 0; k < count; ++k) s += std::pow(w[k], q);
  return s;
}

void partition(int count, const double* w, int nn, const short* vn, int nq, const double* q, double* z) {
  for (int i = 0; i < nn; ++i)
    for (int j = 0; j < nq; ++j)
      z[static_cast<std::size_t>(nq) * static_cast<std::size_t>(i) + static_cast<std::size_t>(j)] =
          std::pow(moment_sum(count, w, q[j]), static_cast<double>(vn[i]));
}

// The digit counts of k in base b over n digits.
void digit_counts(int n, int b, std::int64_t k, int* counts) {
  for (int d = 0; d < b; ++d) counts[d] = 0;
  for (int i = 0; i < n; ++i) {
    counts[k % b] += 1;
    k /= b;
  }
}

}  // namespace

extern "C" {

VORTANE_API int MFAS_mm1d(short n, short b, const double* w, double* mu) {
  if (!grid_of(n, b, 1).ok || w == nullptr || mu == nullptr) return diag::arguments_error("MFAS_mm1d");
  mu[0] = 1.0;
  std::int64_t e = 1;  // b^(i-1)
  for (int i = 1; i <= n; ++i) {
    // Level i writes b^i cells, b times the cells of all the levels before it.
    if (!vortane::progress::report(std::pow(static_cast<double>(b), i - 1 - n))) return 0;
    std::int64_t j = e * b - 1;
    for (int k = b - 1; k >= 0; --k)
      for (; j >= e * k; --j) mu[j] = w[k] * mu[j - e * k];
    e *= b;
  }
  return 1;
}

VORTANE_API int MFAS_recursive_mm1d(short n, short b, const double* w, double* mu) {
  const Grid g = grid_of(n, b, 1);
  if (!g.ok || w == nullptr || mu == nullptr) return diag::error("MFAS_recursive_mm1d");
  FixedWeights rule{w};
  double unused = 0.0;
  Splitter<FixedWeights> splitter(mu, b, 1, 1, rule, &unused, 0);
  return splitter.run(n, g.cx, 1) ? 1 : 0;
}

VORTANE_API int MFAS_smm1d(short n, short b, const double* w, double* mu) {
  const Grid g = grid_of(n, b, 1);
  if (!g.ok || w == nullptr || mu == nullptr) return diag::arguments_error("MFAS_smm1d");
  vortane::random::reseed_from_clock();
  ShuffledWeights rule{w, b};
  return split_cascade(n, b, 1, g.cx, g.cy, rule, mu) ? 1 : 0;
}

VORTANE_API int MFAS_rmm1d(short n, short b, const double* w, double eps, double* mu) {
  const Grid g = grid_of(n, b, 1);
  if (!g.ok || w == nullptr || mu == nullptr || !(eps >= 0.0)) return diag::arguments_error("MFAS_rmm1d");
  vortane::random::reseed_from_clock();
  PerturbedWeights rule{w, b, eps};
  return split_cascade(n, b, 1, g.cx, g.cy, rule, mu) ? 1 : 0;
}

VORTANE_API int MFAS_mm1d_Z_n_q(short b, const double* w, int nn, const short* vn, int nq, const double* q, double* z) {
  if (b < 1 || nn <= 0 || nq <= 0 || w == nullptr || vn == nullptr || q == nullptr || z == nullptr)
    return diag::arguments_error("MFAS_mm1d_Z_n_q");
  partition(b, w, nn, vn, nq, q, z);
  return 1;
}

VORTANE_API int MFAS_mm1d_tau_q(short b, const double* w, int nq, const double* q, double* tau) {
  if (b < 1 || w == nullptr || q == nullptr || tau == nullptr) return diag::arguments_error("MFAS_mm1d_tau_q");
  const double lnb = std::log(static_cast<double>(b));
  for (int i = 0; i < nq; ++i) tau[i] = -std::log(moment_sum(b, w, q[i])) / lnb;
  return 1;
}

VORTANE_API int MFAS_mm1ds(short N, short b, const double* w, double* alpha, double* f) {
  if (N < 1 || b < 1 || w == nullptr || alpha == nullptr || f == nullptr) return diag::arguments_error("MFAS_mm1ds");
  WorkArray<double> q(static_cast<std::size_t>(N)), tau(static_cast<std::size_t>(N));
  if (!q || !tau) return diag::malloc_error();
  for (int i = 0; i < N; ++i) q[i] = i * (30.0 / (N - 1)) - 15.0;
  if (!MFAS_mm1d_tau_q(b, w, N, q.data(), tau.data()) || !MFAM_llt(N, q.data(), tau.data(), alpha, f)) {
    diag::write(diag::Stream::output, "MFAS_bms error\n");
    return 0;
  }
  return 1;
}

VORTANE_API int MFAS_phi_n_k_b(short n, short b, int k, int* counts) {
  if (n < 1 || b < 2 || k < 0 || static_cast<double>(k) > std::pow(static_cast<double>(b), n) || counts == nullptr)
    return diag::arguments_error("MFAS_phi_n_k_b");
  digit_counts(n, b, k, counts);
  return 1;
}

VORTANE_API int MFAS_phi_n_x_b(short n, short b, double x, int* counts) {
  if (n < 1 || b < 2 || !(x >= 0.0) || x > 1.0 || counts == nullptr) return diag::arguments_error("MFAS_phi_n_x_b");
  const double cell = x * std::pow(static_cast<double>(b), n);
  if (!(cell < 2147483648.0)) return diag::arguments_error("MFAS_phi_n_x_b");
  if (!MFAS_phi_n_k_b(n, b, static_cast<int>(cell), counts)) return diag::error("MFAS_phi_n_k_b");
  return 1;
}

VORTANE_API int MFAS_mm1dch(short n, short b, const double* w, int count, const double* x, double* alpha) {
  if (n < 1 || b < 2 || w == nullptr || count < 1 || x == nullptr || alpha == nullptr || !(x[0] >= 0.0) ||
      x[count - 1] > 1.0)
    return diag::arguments_error("MFAS_mm1dch");
  WorkArray<int> counts(static_cast<std::size_t>(b));
  if (!counts) return diag::malloc_error();
  const double lnb = std::log(static_cast<double>(b));
  for (int i = 0; i < count; ++i) {
    if (!MFAS_phi_n_x_b(n, b, x[i], counts.data())) return diag::error("MFAS_phi_n_x_b");
    double a = 0.0;
    for (int d = 0; d < b; ++d) a += -(static_cast<double>(counts[d]) / n) * std::log(w[d]) / lnb;
    alpha[i] = a;
  }
  return 1;
}

VORTANE_API int MFAS_mm2d(short n, short bx, short by, const double* w, double* mu) {
  const Grid g = grid_of(n, bx, by);
  if (!g.ok || w == nullptr || mu == nullptr) return diag::arguments_error("MFAS_mm2d");
  const std::int64_t rows = g.cy;
  mu[0] = 1.0;
  std::int64_t t = 1, v = 1;  // bx^(i-1), by^(i-1)
  for (int i = 1; i <= n; ++i) {
    if (!vortane::progress::report(std::pow(static_cast<double>(bx) * by, i - 1 - n))) return 0;
    std::int64_t j = t * bx - 1;
    for (int k = bx - 1; k >= 0; --k) {
      for (; j >= t * k; --j) {
        double* column = mu + rows * j;
        const double* from = mu + rows * (j - t * k);
        std::int64_t l = v * by - 1;
        for (int m = by - 1; m >= 0; --m)
          for (; l >= v * m; --l) column[l] = w[by * k + m] * from[l - v * m];
      }
    }
    t *= bx;
    v *= by;
  }
  return 1;
}

VORTANE_API int MFAS_recursive_mm2d(short n, short bx, short by, const double* w, double* mu) {
  const Grid g = grid_of(n, bx, by);
  if (!g.ok || w == nullptr || mu == nullptr) return diag::error("MFAS_recursive_mm2d");
  FixedWeights rule{w};
  double unused = 0.0;
  Splitter<FixedWeights> splitter(mu, bx, by, g.cy, rule, &unused, 0);
  return splitter.run(n, g.cx, g.cy) ? 1 : 0;
}

VORTANE_API int MFAS_smm2d(short n, short bx, short by, const double* w, double* mu) {
  const Grid g = grid_of(n, bx, by);
  if (!g.ok || w == nullptr || mu == nullptr) return diag::error("MFAS_smm2d");
  vortane::random::reseed_from_clock();
  ShuffledWeights rule{w, bx * by};
  return split_cascade(n, bx, by, g.cx, g.cy, rule, mu) ? 1 : 0;
}

VORTANE_API int MFAS_rmm2d(short n, short bx, short by, const double* w, double eps, double* mu) {
  const Grid g = grid_of(n, bx, by);
  if (!g.ok || w == nullptr || mu == nullptr || !(eps >= 0.0)) return diag::arguments_error("MFAS_rmm2d");
  vortane::random::reseed_from_clock();
  PerturbedWeights rule{w, bx * by, eps};
  return split_cascade(n, bx, by, g.cx, g.cy, rule, mu) ? 1 : 0;
}

VORTANE_API int MFAS_mm2d_Z_n_q(short bx, short by, const double* w, int nn, const short* vn, int nq, const double* q,
                                double* z) {
  if (bx < 1 || by < 1 || nn <= 0 || nq <= 0 || w == nullptr || vn == nullptr || q == nullptr || z == nullptr)
    return diag::arguments_error("MFAS_mm2d_Z_n_q");
  partition(bx * by, w, nn, vn, nq, q, z);
  return 1;
}

VORTANE_API int MFAS_mm2d_tau_q(short bx, short by, const double* w, int nq, const double* q, double* tau) {
  if (bx < 1 || by < 1 || w == nullptr || q == nullptr || tau == nullptr) return diag::arguments_error("MFAS_mm2d_tau_q");
  const double ln_cells = std::log(static_cast<double>(bx * by));
  for (int i = 0; i < nq; ++i) tau[i] = -2.0 * std::log(moment_sum(bx * by, w, q[i])) / ln_cells;
  return 1;
}

VORTANE_API int MFAS_mm2ds(short N, short bx, short by, const double* w, double* alpha, double* f) {
  if (N < 1 || bx < 1 || by < 1 || w == nullptr || alpha == nullptr || f == nullptr)
    return diag::arguments_error("MFAS_mm2ds");
  WorkArray<double> q(static_cast<std::size_t>(N)), tau(static_cast<std::size_t>(N));
  if (!q || !tau) return diag::malloc_error();
  for (int i = 0; i < N; ++i) q[i] = i * (40.0 / (N - 1)) - 20.0;
  if (!MFAS_mm2d_tau_q(bx, by, w, N, q.data(), tau.data())) {
    diag::write(diag::Stream::output, "MFAS_mm2d_tau_q error\n");
    return 0;
  }
  if (!MFAM_llt(N, q.data(), tau.data(), alpha, f)) {
    diag::write(diag::Stream::output, "MFAM_llt error\n");
    return 0;
  }
  return 1;
}

}  // extern "C"
