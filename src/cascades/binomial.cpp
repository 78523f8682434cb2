// Binomial cascades and their closed forms.
//
// A binomial cascade splits [0, 1) n times into halves, the left half receiving the fraction p0
// of its parent's mass and the right half 1 - p0. Cell k of resolution n is reached by the n
// bits of k, most significant first, so its mass is p0^(zeros) (1 - p0)^(ones).
//
// Two ways of building it give the same cells:
//   iterative   level i doubles the filled block [0, 2^(i-1)): the upper copy times (1 - p0),
//               then the lower block times p0, both walked downwards so that the update is in
//               place. Level i decides bit i - 1 of the index; the factors commute.
//   recursive   depth-first splitting of (first cell, cells, mass), left before right.
// The shuffled and perturbed cascades follow the recursive order, because the order of the
// random draws (one shuffle or one uniform number per split, in pre-order) defines them.
//
// The closed forms are the partition function sum_k mu[k]^q = (p0^q + (1 - p0)^q)^n, the Rényi
// exponents tau(q) = -log2(p0^q + (1 - p0)^q), and the spectrum f(alpha) = H(x) where x is the
// proportion of right halves that gives the Hölder exponent alpha.
#include "vortane/binomial.h"

#include <cmath>
#include <cstdint>

#include "cascades/cells.hpp"
#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "support/work_array.hpp"
#include "toolkit/random.hpp"
#include "vortane/random.h"

namespace {

namespace diag = vortane::diag;
using vortane::WorkArray;
using vortane::cascades::cell_count;
using vortane::cascades::kTooManyCells;

const double kLn2 = std::log(2.0);

double log2_of(double v) { return std::log(v) / kLn2; }

// The number of cells of resolution n, or 0 when n < 1 or the cells exceed the 32-bit indices.
int cells_of(int n) {
  if (n < 1) return 0;
  const std::int64_t cells = cell_count(n, 2);
  return cells == kTooManyCells ? 0 : static_cast<int>(cells);
}

bool strictly_inside(double w) { return w > 0.0 && w < 1.0; }
bool inside(double w) { return w >= 0.0 && w <= 1.0; }

// a(w), b(w) and f_w(alpha) of the header's notation.
double lower_end(double w) { return -log2_of(1.0 - w); }
double upper_end(double w) { return -log2_of(w); }

double entropy(double x) {
  if (std::fabs(x) <= 1e-6 || std::fabs(x - 1.0) <= 1e-6) return 0.0;
  return -x * log2_of(x) - (1.0 - x) * log2_of(1.0 - x);
}

double spectrum_at(double w, double alpha) {
  const double x = (log2_of(1.0 - w) + alpha) / log2_of((1.0 - w) / w);
  return entropy(x);
}

// The splitting steps of the recursive, shuffled and perturbed cascades. Each split hands
// (first, half, mass times the left fraction) and (first + half, half, mass times the right
// fraction) to the next level, left first. Progress is reported once per block of kBlock cells
// (of the total cells), and a stop leaves the rest unsplit.
constexpr int kBlock = 1 << 14;

bool go_on(int first, int cells, int total) {
  return cells != kBlock || vortane::progress::report(static_cast<double>(first) / total);
}

void split_fixed(double* mu, int first, int cells, int total, double mass, double p0) {
  if (!go_on(first, cells, total)) return;
  if (cells < 2) {
    mu[first] = mass;
    return;
  }
  const int half = cells / 2;
  split_fixed(mu, first, half, total, mass * p0, p0);
  split_fixed(mu, first + half, half, total, mass * (1.0 - p0), p0);
}

void split_shuffled(double* mu, int first, int cells, int total, double mass, double p0) {
  if (!go_on(first, cells, total)) return;
  if (cells < 2) {
    mu[first] = mass;
    return;
  }
  double pair[2] = {p0, 1.0 - p0};
  vortane::random::shuffle(2, pair);
  const int half = cells / 2;
  split_shuffled(mu, first, half, total, mass * pair[0], p0);
  split_shuffled(mu, first + half, half, total, mass * pair[1], p0);
}

void split_perturbed(double* mu, int first, int cells, int total, double mass, double p0, double eps) {
  if (!go_on(first, cells, total)) return;
  if (cells < 2) {
    mu[first] = mass;
    return;
  }
  const double u = MFAM_uniform(p0 - eps, p0 + eps);
  const int half = cells / 2;
  split_perturbed(mu, first, half, total, mass * u, p0, eps);
  split_perturbed(mu, first + half, half, total, mass * (1.0 - u), p0, eps);
}

// The one-bits among the n low bits of k (k halved n times).
int one_bits(int n, std::int64_t k) {
  int count = 0;
  for (int i = 0; i < n && k != 0; ++i) {
    count += static_cast<int>(k % 2);
    k /= 2;
  }
  return count;
}

}  // namespace

extern "C" {

VORTANE_API int MFAS_bm1d(short n, double p0, double* mu) {
  const int cells = cells_of(n);
  if (cells == 0 || !strictly_inside(p0) || mu == nullptr) return diag::arguments_error("MFAS_bm1d");
  mu[0] = 1.0;
  for (int i = 1; i <= n; ++i) {
    // Level i writes 2^i cells: the levels before it wrote about as many.
    if (!vortane::progress::report(std::ldexp(1.0, i - 1 - n))) return 0;
    const int h = 1 << (i - 1);
    for (int j = 2 * h - 1; j >= h; --j) mu[j] = (1.0 - p0) * mu[j - h];
    for (int j = h - 1; j >= 0; --j) mu[j] = p0 * mu[j];
  }
  return 1;
}

VORTANE_API int MFAS_recursive_bm1d(short n, double p0, double* mu) {
  const int cells = cells_of(n);
  if (cells == 0 || !strictly_inside(p0) || mu == nullptr) return diag::arguments_error("MFAS_recursive_bm1d");
  split_fixed(mu, 0, cells, cells, 1.0, p0);
  return vortane::progress::stopped() ? 0 : 1;
}

VORTANE_API int MFAS_sbm1d(short n, double p0, double* mu) {
  const int cells = cells_of(n);
  if (cells == 0 || !strictly_inside(p0) || mu == nullptr) return diag::arguments_error("MFAS_sbm1d");
  vortane::random::reseed_from_clock();
  split_shuffled(mu, 0, cells, cells, 1.0, p0);
  return vortane::progress::stopped() ? 0 : 1;
}

VORTANE_API int MFAS_rbm1d(short n, double p0, double eps, double* mu) {
  const int cells = cells_of(n);
  if (cells == 0 || !inside(p0) || !(eps >= 0.0) || mu == nullptr) return diag::arguments_error("MFAS_rbm1d");
  if (p0 == 0.0) eps = 1.0;
  vortane::random::reseed_from_clock();
  split_perturbed(mu, 0, cells, cells, 1.0, p0, eps);
  return vortane::progress::stopped() ? 0 : 1;
}

VORTANE_API int MFAS_sumbm1d(short n, double p0, double q0, double* mu) {
  const int cells = cells_of(n);
  if (cells == 0 || !inside(p0) || !inside(q0) || mu == nullptr) return diag::arguments_error("MFAS_sumbm1d");
  WorkArray<double> work(static_cast<std::size_t>(cells));
  if (!work) return diag::malloc_error();
  if (!MFAS_bm1d(n, p0, work.data())) return diag::error("MFAS_bm1d");
  for (int i = 0; i < cells; ++i) mu[i] = 0.5 * work[i];
  if (!MFAS_bm1d(n, q0, work.data())) return diag::error("MFAS_bm1d");
  for (int i = 0; i < cells; ++i) mu[i] = 0.5 * work[i] + mu[i];
  return 1;
}

VORTANE_API int MFAS_lumpbm1d(short n, double p0, double q0, double* mu) {
  const int cells = cells_of(n);
  if (cells == 0 || n % 2 != 0 || !inside(p0) || !inside(q0) || mu == nullptr)
    return diag::arguments_error("MFAS_lumpbm1d");
  const int half = cells / 2;
  WorkArray<double> work(static_cast<std::size_t>(half));
  if (!work) return diag::malloc_error();
  if (!MFAS_bm1d(static_cast<short>(n - 1), p0, work.data())) return diag::error("MFAS_bm1d");
  for (int i = 0; i < half; ++i) mu[i] = 0.5 * work[i];
  if (!MFAS_bm1d(static_cast<short>(n - 1), q0, work.data())) return diag::error("MFAS_bm1d");
  for (int i = 0; i < half; ++i) mu[half + i] = 0.5 * work[i];
  return 1;
}

VORTANE_API int MFAS_sumrbm1d(short n, double p0, double q0, double eps, double* mu) {
  const int cells = cells_of(n);
  if (cells == 0 || !inside(p0) || !inside(q0) || !(eps >= 0.0) || mu == nullptr)
    return diag::arguments_error("MFAS_sumrbm1d");
  WorkArray<double> first(static_cast<std::size_t>(cells)), second(static_cast<std::size_t>(cells));
  if (!first || !second) return diag::malloc_error();
  if (!MFAS_rbm1d(n, p0, eps, first.data())) return diag::error("MFAS_rbm1d");
  for (int i = 0; i < cells; ++i) mu[i] = 0.5 * first[i];
  if (!MFAS_rbm1d(n, q0, eps, second.data())) return diag::error("MFAS_rbm1d");
  for (int i = 0; i < cells; ++i) mu[i] = 0.5 * second[i] + mu[i];
  return 1;
}

VORTANE_API int MFAS_lumprbm1d(short n, double p0, double q0, double eps, double* mu) {
  const int cells = cells_of(n);
  if (cells == 0 || n % 2 != 0 || !inside(p0) || !inside(q0) || !(eps >= 0.0) || mu == nullptr)
    return diag::arguments_error("MFAS_lumprbm1d");
  const int half = cells / 2;
  WorkArray<double> first(static_cast<std::size_t>(half)), second(static_cast<std::size_t>(half));
  if (!first || !second) return diag::malloc_error();
  if (!MFAS_rbm1d(static_cast<short>(n - 1), p0, eps, first.data())) return diag::error("MFAS_rbm1d");
  for (int i = 0; i < half; ++i) mu[i] = 0.5 * first[i];
  if (!MFAS_rbm1d(static_cast<short>(n - 1), q0, eps, second.data())) return diag::error("MFAS_rbm1d");
  for (int i = 0; i < half; ++i) mu[half + i] = 0.5 * second[i];
  return 1;
}

VORTANE_API int MFAS_bm1d_Z_n_q(double p0, int nn, const short* vn, int nq, const double* q, double* z) {
  if (!strictly_inside(p0) || nn <= 0 || nq < 1 || vn == nullptr || q == nullptr || z == nullptr)
    return diag::arguments_error("MFAS_bm1d_Z_n_q");
  for (int i = 0; i < nn; ++i)
    for (int j = 0; j < nq; ++j)
      z[static_cast<std::size_t>(i) * static_cast<std::size_t>(nq) + static_cast<std::size_t>(j)] =
          std::pow(std::pow(p0, q[j]) + std::pow(1.0 - p0, q[j]), static_cast<double>(vn[i]));
  return 1;
}

VORTANE_API int MFAS_bm1d_tau_q(double p0, int nq, const double* q, double* tau) {
  if (!strictly_inside(p0) || nq <= 0 || q == nullptr || tau == nullptr) return diag::arguments_error("MFAS_bm1d_tau_q");
  for (int j = 0; j < nq; ++j) tau[j] = -log2_of(std::pow(p0, q[j]) + std::pow(1.0 - p0, q[j]));
  return 1;
}

VORTANE_API int MFAS_bm1ds(int N, double p0, double* alpha, double* f) {
  if (N <= 0 || !(p0 > 0.0) || alpha == nullptr || f == nullptr) return diag::arguments_error("MFAS_bm1ds");
  const double a = lower_end(p0), b = upper_end(p0);
  const double step = (b - a) / (N - 1);
  for (int i = 0; i < N; ++i) {
    alpha[i] = a + i * step;
    f[i] = spectrum_at(p0, alpha[i]);
  }
  return 1;
}

VORTANE_API int MFAS_lumpbm1ds(int N, double p, double q, double* alpha, double* f) {
  if (N <= 0 || !(p > 0.0) || !(q > 0.0) || alpha == nullptr || f == nullptr) return diag::arguments_error("MFAS_lumpbm1ds");
  const double ap = lower_end(p), bp = upper_end(p), aq = lower_end(q), bq = upper_end(q);
  const double lo = ap < aq ? ap : aq, hi = bp > bq ? bp : bq;
  for (int i = 0; i < N; ++i) {
    alpha[i] = lo + i * (hi - lo) / (N - 1);
    const double e = (ap <= alpha[i] && alpha[i] <= bp) ? spectrum_at(p, alpha[i]) : 0.0;
    const double g = (aq <= alpha[i] && alpha[i] <= bq) ? spectrum_at(q, alpha[i]) : 0.0;
    f[i] = e > g ? e : g;
  }
  return 1;
}

VORTANE_API int MFAS_sumbm1ds(int N, double p, double q, double* alpha, double* f) {
  if (N <= 0 || !(p > 0.0) || !(q > 0.0) || !(q > p) || alpha == nullptr || f == nullptr)
    return diag::arguments_error("MFAS_sumbm1ds");
  const double ap = lower_end(p), aq = lower_end(q), bq = upper_end(q);
  bool p_dominates = true;
  for (int i = 0; i < N; ++i) {
    alpha[i] = ap + i * (bq - ap) / (N - 1);
    if (ap <= alpha[i] && alpha[i] <= aq) {
      f[i] = spectrum_at(p, alpha[i]);
    } else if (aq < alpha[i] && alpha[i] <= bq) {
      if (p_dominates) {
        const double e = spectrum_at(p, alpha[i]), g = spectrum_at(q, alpha[i]);
        f[i] = e > g ? e : g;
        if (e < g) p_dominates = false;
      } else {
        f[i] = spectrum_at(q, alpha[i]);
      }
    } else {
      // Only rounding can put an abscissa past the support; the spectrum vanishes there.
      f[i] = 0.0;
    }
  }
  return 1;
}

VORTANE_API int MFAS_bm1dcdf(int n, double p0, double* F) {
  const int cells = cells_of(n);
  if (cells == 0 || !(p0 > 0.0) || F == nullptr) return diag::arguments_error("MFAS_bm1dcdf");
  F[cells] = 1.0;
  for (int l = n - 1; l >= 0; --l) {
    const int s = 1 << l;
    for (int j = s; j < cells; j += 2 * s) F[j] = F[j - s] + p0 * (F[j + s] - F[j - s]);
  }
  return 1;
}

VORTANE_API int MFAS_phi_n_k_2(short n, int k, int* out) {
  if (n < 1 || k < 0 || static_cast<double>(k) > std::pow(2.0, n) || out == nullptr)
    return diag::arguments_error("MFAS_phi_n_k_2");
  *out = one_bits(n, k);
  return 1;
}

VORTANE_API int MFAS_phi_n_x_2(short n, double x, int* out) {
  if (n < 1 || !(x >= 0.0) || x > 1.0 || out == nullptr) return diag::arguments_error("MFAS_phi_n_x_2");
  const double cell = x * std::pow(2.0, n);
  if (!(cell < 2147483648.0)) return diag::arguments_error("MFAS_phi_n_x_2");
  if (!MFAS_phi_n_k_2(n, static_cast<int>(cell), out)) return diag::error("MFAS_phi_n_k_2");
  return 1;
}

VORTANE_API int MFAS_bm1dch(short n, double p0, int count, const double* x, double* alpha) {
  if (n < 1 || !strictly_inside(p0) || count < 1 || x == nullptr || alpha == nullptr || !(x[0] >= 0.0) ||
      x[count - 1] > 1.0)
    return diag::arguments_error("MFAS_bm1dch");
  const double lp = log2_of(p0), lq = log2_of(1.0 - p0);
  for (int i = 0; i < count; ++i) {
    int phi = 0;
    if (!MFAS_phi_n_x_2(n, x[i], &phi)) return diag::error("MFAS_phi_n_x_2");
    const double share = static_cast<double>(phi) / n;
    alpha[i] = -(1.0 - share) * lp - share * lq;
  }
  return 1;
}

VORTANE_API int MFAS_bm1dh(double p0, double x, double* out) {
  if (!strictly_inside(p0) || !(x >= 0.0) || x > 1.0 || out == nullptr) return diag::arguments_error("MFAS_bm1dh");
  *out = -(1.0 - x) * log2_of(p0) - x * log2_of(1.0 - p0);
  return 1;
}

VORTANE_API int MFAS_x_n_2(short n, double x, double* out) {
  if (n < 1 || !(x >= 0.0) || x > 1.0 || out == nullptr) return diag::arguments_error("MFAS_x_n_2");
  const int m = static_cast<int>(x * n);
  double k = 0.0, term = 1.0;
  for (int i = 0; i < m; ++i) {
    k += term;
    term *= 2.0;
  }
  *out = k / std::pow(2.0, n);
  return 1;
}

VORTANE_API int MFAS_bmc3s(int N, double p, double* alpha, double* f) {
  if (N < 2 || !(p > 0.0) || !(p < 0.5) || alpha == nullptr || f == nullptr) return diag::fail("MFAS_bm3cs arguments error\n");
  const double q = 1.0 - p;
  const double a0 = -log2_of(std::pow(q, 3)) / 3, a1 = -log2_of(std::pow(p, 3)) / 3;
  const double a2 = -log2_of(p * p * q) / 3, a3 = -log2_of(p * q * q) / 3;
  const double a4 = -log2_of(p * q / 2) / 3;
  const int K = (N - 5) / 2;
  const double D = (2 * p - 1) * q * p;
  const double L = log2_of(3.0) / 3;
  // Every write goes through put(), which keeps it inside the arrays: small N would otherwise
  // reach before alpha[0] (N = 2) or past alpha[N - 1].
  auto put = [&](int i, double a, double v) {
    if (i < 0 || i >= N) return;
    alpha[i] = a;
    f[i] = v;
  };
  // A branch of one point (K = 0) takes its first abscissa rather than 0/0.
  auto along = [&](double from, double to, int i) { return K > 0 ? from + i * (to - from) / K : from; };
  put(0, a0, 0.0);
  put(1, a3, 0.0);
  put(2, a3 + 1e-6, L);
  for (int i = 0; i <= K; ++i) {
    const double a = along(a3, a4, i);
    put(3 + i, a, 1 - log2_of(1 + (std::pow(2.0, -3 * a) - 2 * p * p * q) / D) / 3);
  }
  put(K + 1, a4, L);
  for (int i = 0; i <= K; ++i) {
    const double a = along(a4, a2, i);
    put(K + 1 + i, a, 1 - log2_of(1 + 2 * p * q * q - std::pow(2.0, -3 * a) / D) / 3);
  }
  put(N - 3, a2 - 1e-6, L);
  put(N - 2, a2, 0.0);
  put(N - 1, a1, 0.0);
  return 1;
}

}  // extern "C"
