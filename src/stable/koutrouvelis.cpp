// Koutrouvelis' (1980) regression estimator of the four stable parameters.
//
// The characteristic function of a stable law of exponent alpha, scale c and location delta
// satisfies log(-log |phi(t)|^2) = log(2 c^alpha) + alpha log|t|, and (for alpha != 1) its
// argument is delta t + beta c^alpha tan(pi alpha / 2) sign(t) |t|^alpha. The empirical
// characteristic function of a standardised sample turns both into regressions: the first, on
// K frequencies t_k = k pi / 25, gives alpha as its slope and the scale from its intercept; the
// second, through the origin on L frequencies u_l = l pi / 50, fits the argument on u and on
// |u|^alpha, giving the location and the coefficient of |u|^alpha (returned as beta, raw). K
// and L, read from tables indexed by alpha and the sample size, balance bias against variance;
// a first regression on 11 frequencies gives the alpha at which K is read.
//
// The sample is standardised by the mean of its central 44% and its 0.28-0.72 quantile range
// (/1.654, the range of a standard Cauchy law, so that the standardised scale is near 1), and
// rescaled by the first regression's scale before the second.
#include "stable/koutrouvelis.hpp"

#include <algorithm>
#include <cmath>

#include "stable/blocks.hpp"
#include "stable/mcculloch.hpp"
#include "stable/tables.hpp"
#include "support/diagnostics.hpp"
#include "support/sort.hpp"
#include "support/threads.hpp"
#include "support/work_array.hpp"
#include "vortane/stable.h"

namespace vortane::stable {

namespace {

constexpr double kPiGrid = 3.1415927;

double clamp(double v, double lo, double hi) { return v > hi ? hi : v < lo ? lo : v; }

// log(-log |phi(t_k)|^2) against log|t_k| for t_k = k pi' / 25, k = 1 ... count; the regression's
// intercept and slope. The frequencies are independent: one per item of the pool. The first
// `known` of them are already in t_log and y (the same frequencies on the same sample); those
// from count on up to `ahead` are computed too, for a later regression over more of them (t_log
// and y hold max(count, ahead)). false when stopped.
bool first_regression(double* x, int n, int count, double* t_log, double* y, double& intercept, double& slope,
                      int known = 0, int ahead = 0) {
  const int last = std::max(count, ahead);
  known = std::min(known, last);
  const auto todo = static_cast<std::size_t>(last - known);
  const bool finished = threads::parallel_for(todo, 40.0 * n, [&](std::size_t i) {
    const int k = static_cast<int>(i) + known + 1;
    const double t = k * kPiGrid / 25;
    const stable_complex phi = stable_phiemp(t, x, n);
    const double modulus = stable_Cabs(phi);
    y[k - 1] = std::log(-std::log(modulus * modulus));
    t_log[k - 1] = std::log(std::fabs(t));
  });
  if (!finished) return false;
  double se_intercept = 0, se_slope = 0;
  stable_reg(t_log, y, count, 0, &intercept, &slope, &se_intercept, &se_slope);
  return true;
}

// The number of frequencies worth computing with the first 11: the threads the pool's last
// round of 11 would leave idle take the next ones, which the second regression reads when its K
// reaches them.
int first_frequencies(int n) {
  const int threads = threads::count();
  if (threads < 2 || 11 * 40.0 * n < threads::kMinimumWork) return 11;
  return 11 + (threads - 11 % threads) % threads;
}

// Table entry at (alpha, n) rounded to the nearest integer, halves up.
int points(const Table& table, double alpha, double n_clamped) {
  return static_cast<int>(std::floor(interpolate(table, alpha, n_clamped, 0) + 0.5));
}

}  // namespace

KoutrouvelisFault koutrouvelis(const double* sample, int n, KoutrouvelisEstimate& e) noexcept {
  if (n < kMinKoutrouvelisSample) return KoutrouvelisFault::too_short;
  if (!all_finite(sample, n)) return KoutrouvelisFault::not_finite;
  // The work copy, written on the pool (a fresh block's pages are faulted in where written).
  WorkArray<double> x(static_cast<std::size_t>(n));
  if (!x) return KoutrouvelisFault::memory;
  const auto each = [&](auto&& f) {
    return for_blocks(n, 2, [&](std::size_t, int begin, int end) {
      for (int i = begin; i < end; ++i) f(i);
    });
  };
  if (!each([&](int i) { x[i] = sample[i]; })) return KoutrouvelisFault::stopped;
  vortane::stable_sort(x.begin(), x.end());
  const int i28 = quantile_index(n, 0.28), i72 = quantile_index(n, 0.72);
  const double m = stable_E(x.data() + i28, i72 - i28 + 1);
  const double c0 = (x[i72] - x[i28]) / 1.654;
  if (!(c0 > 0)) return KoutrouvelisFault::no_spread;
  if (!each([&](int i) { x[i] = (x[i] - m) / c0; })) return KoutrouvelisFault::stopped;

  const double n_clamped = clamp(n, 200, 1600);
  const int ahead = first_frequencies(n);
  WorkArray<double> t_log(static_cast<std::size_t>(ahead)), y(static_cast<std::size_t>(ahead));
  if (!t_log || !y) return KoutrouvelisFault::memory;
  double b = 0, alpha0 = 0;
  if (!first_regression(x.data(), n, 11, t_log.data(), y.data(), b, alpha0, 0, ahead))
    return KoutrouvelisFault::stopped;
  // A non-number here (a standardised value that overflows) leaves no row of the tables to read.
  if (std::isnan(alpha0)) return KoutrouvelisFault::no_exponent;
  const int K = points(kKouK, clamp(alpha0, 0.3, 1.9), n_clamped);
  // The second regression's first frequencies are the first one's: their values are kept.
  WorkArray<double> t_log_K(static_cast<std::size_t>(K)), y_K(static_cast<std::size_t>(K));
  if (!t_log_K || !y_K) return KoutrouvelisFault::memory;
  const int known = std::min(K, ahead);
  for (int k = 0; k < known; ++k) {
    t_log_K[k] = t_log[k];
    y_K[k] = y[k];
  }
  double alpha = 0;
  if (!first_regression(x.data(), n, K, t_log_K.data(), y_K.data(), b, alpha, known))
    return KoutrouvelisFault::stopped;
  if (std::isnan(alpha)) return KoutrouvelisFault::no_exponent;
  e.alpha = alpha;
  const double s = std::pow(std::exp(b) / 2, 1 / alpha);
  e.scale = c0 * s;
  if (!each([&](int i) { x[i] = x[i] / s; })) return KoutrouvelisFault::stopped;

  const double alpha_l = clamp(alpha, 0.3, 1.9);
  const int L = points(kKouL, alpha_l, n_clamped);
  // The characteristic function at every frequency on the pool, then the sums in order.
  WorkArray<stable_complex> phis(static_cast<std::size_t>(L > 0 ? L : 0));
  if (!phis) return KoutrouvelisFault::memory;
  if (!threads::parallel_for(phis.size(), 40.0 * n, [&](std::size_t i) {
        phis[i] = stable_phiemp((static_cast<int>(i) + 1) * kPiGrid / 50, x.data(), n);
      }))
    return KoutrouvelisFault::stopped;
  double suu = 0, sww = 0, suw = 0, sug = 0, swg = 0;
  for (int l = 1; l <= L; ++l) {
    const double u = l * kPiGrid / 50;
    const stable_complex phi = phis[l - 1];
    const double g = std::atan(phi.im / phi.re);
    const double w = (u > 0 ? 1.0 : u < 0 ? -1.0 : 0.0) * std::pow(std::fabs(u), alpha_l);
    suu += u * u;
    sww += w * w;
    suw += u * w;
    sug += u * g;
    swg += w * g;
  }
  const double det = suu * sww - suw * suw;
  if (det == 0) return KoutrouvelisFault::singular;
  const double d = (sww * sug - suw * swg) / det;
  const double b1 = (suu * swg - suw * sug) / det;
  e.beta = clamp(b1, -1, 1);
  // d is the location of the standardised and rescaled sample; back in the sample's units it
  // is m + c0 s d. Above alpha = 1 the location is the plain mean of the sample as given.
  e.location = alpha > 1 ? mean_of(sample, n) : m + c0 * s * d;
  return KoutrouvelisFault::none;
}

}  // namespace vortane::stable

extern "C" {

VORTANE_API stable_complex stable_Complex(double re, double im) { return stable_complex{re, im}; }

VORTANE_API stable_complex stable_Cadd(stable_complex z1, stable_complex z2) {
  return stable_complex{z1.re + z2.re, z1.im + z2.im};
}

VORTANE_API stable_complex stable_Cquo(stable_complex z, double r) { return stable_complex{z.re / r, z.im / r}; }

VORTANE_API double stable_Cabs(stable_complex z) {
  if (z.re == 0) return std::fabs(z.im);
  if (z.im == 0) return std::fabs(z.re);
  const double a = std::fabs(z.re), b = std::fabs(z.im);
  if (a > b) {
    const double q = b / a;
    return a * std::sqrt(1 + q * q);
  }
  const double q = a / b;
  return b * std::sqrt(1 + q * q);
}

VORTANE_API stable_complex stable_phiemp(double t, double* x, int n) {
  if (x == nullptr || n <= 0) {
    vortane::diag::arguments_error("stable_phiemp");
    return stable_complex{NAN, NAN};
  }
  // The sums of stable_Cadd, written out: the library binds its calls to its own definitions,
  // and a call per sample would cost more than the sum.
  double re = 0, im = 0;
  for (int i = 0; i < n; ++i) {
    const double a = t * x[i];
    re = re + std::cos(a);
    im = im + std::sin(a);
  }
  return stable_Cquo(stable_Complex(re, im), n);
}

VORTANE_API void stable_reg(double* x, double* y, int end, int start, double* intercept, double* slope,
                            double* se_intercept, double* se_slope) {
  if (x == nullptr || y == nullptr || intercept == nullptr || slope == nullptr || se_intercept == nullptr ||
      se_slope == nullptr || start < 0 || end <= start) {
    vortane::diag::arguments_error("stable_reg");
    return;
  }
  const int m = end - start;
  double sx = 0, sy = 0;
  for (int i = start; i < end; ++i) {
    sx += x[i];
    sy += y[i];
  }
  const double mean_x = sx / m;
  double sxx = 0, sxy = 0;
  for (int i = start; i < end; ++i) {
    const double dx = x[i] - mean_x;
    sxx += dx * dx;
    sxy += dx * y[i];
  }
  *slope = sxy / sxx;
  *intercept = (sy - sx * *slope) / m;
  *se_intercept = std::sqrt((1 + sx * sx / (m * sxx)) / m);
  *se_slope = std::sqrt(1 / sxx);
}

}  // extern "C"
