// Straight-line fits y ~ a x + b.
//
// Every exponent of the toolbox is the slope of such a line through (log scale, log quantity)
// points, so the fits here are small and exact about their order of operations: the sums run
// from i = 0 upwards, one accumulator each, and the closed forms are evaluated as written
//
//     ordinary:  a = (n Sxy - Sx Sy) / (n Sxx - Sx^2),   b = (Sy - Sx a) / n
//     weighted:  a = (Swxy - Swx Swy) / (Swxx - Swx^2),  b = Swy - Swx a   (weights sum to 1)
//
// A zero denominator (all abscissae equal) is left to IEEE division: the slope comes out
// infinite or not a number and the fit still "succeeds", which callers rely on.
//
// The partial fits (on the first 2, 3, ..., n points) share one packed array for their fitted
// values, fit i at offset (i+2)(i-1)/2:
//
//     | fit 1: 2 | fit 2: 3 | fit 3: 4    | ...      n = 4: offsets 0, 2, 5, length 9
//
// The iterated fit reweights the points by a Gaussian of their residuals; the variance-weighted
// fit takes variances to the power 0.5 (or of the partial fits' errors) as weights; the adaptive
// fit lets Lepskii's procedure choose one partial fit.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "support/diagnostics.hpp"
#include "support/keywords.hpp"
#include "toolkit/lines.hpp"
#include "toolkit/partial_fits.hpp"
#include "vortane/grids.h"
#include "vortane/lepskii.h"
#include "vortane/regression.h"

namespace diag = vortane::diag;

namespace {

using vortane::packed_length;
using vortane::packed_offset;

// yhat = a x + b and resid = y - yhat on n points; returns the sum of squared residuals.
double fill_fit(int n, const double* x, const double* y, double a, double b, double* yhat, double* resid) {
  double sse = 0.0;
  for (int i = 0; i < n; ++i) {
    const double fitted = a * x[i] + b;
    const double r = y[i] - fitted;
    yhat[i] = fitted;
    resid[i] = r;
    sse += r * r;
  }
  return sse;
}

// The running sums of an ordinary fit, accumulated in index order. The sums over the first k
// points are the same numbers whether taken alone or on the way to more points, which lets the
// partial fits share one accumulation.
struct Sums {
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;

  void add(double xi, double yi) {
    sx += xi;
    sy += yi;
    sxx += xi * xi;
    sxy += xi * yi;
  }

  // The slope and intercept of the first n points from their sums.
  void line(int n, double* a, double* b) const {
    const double count = n;
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    *a = slope;
    *b = (sy - sx * slope) / count;
  }

  // The whole fit of the first n points: the line, its fitted values and residuals.
  void fit(int n, const double* x, const double* y, double* a, double* b, double* yhat, double* resid,
           double* mse) const {
    line(n, a, b);
    *mse = fill_fit(n, x, y, *a, *b, yhat, resid) / n;
  }
};

// The weighted line through n points (weights summing to 1).
void weighted_line(int n, const double* x, const double* y, const double* w, double* a, double* b) {
  double swx = 0.0, swy = 0.0, swxx = 0.0, swxy = 0.0;
  for (int i = 0; i < n; ++i) {
    const double wx = w[i] * x[i];
    swx += wx;
    swy += w[i] * y[i];
    swxx += x[i] * wx;
    swxy += wx * y[i];
  }
  const double slope = (swxy - swx * swy) / (swxx - swx * swx);
  *a = slope;
  *b = swy - swx * slope;
}

// Normalises w[0 ... n-1] to sum 1 (summed in order, then each divided by the sum).
void normalise(int n, double* w) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += w[i];
  for (int i = 0; i < n; ++i) w[i] /= sum;
}

}  // namespace

namespace vortane {

void first_line(const double* x, const double* y, double* a, double* b) {
  // A single point: the line through the origin.
  a[0] = x[0] != 0.0 ? y[0] / x[0] : 0.0;
  b[0] = 0.0;
}

bool lines_only(int n, const double* x, const double* y, int kind, double* w, double* a, double* b) {
  if (n <= 1) return false;
  Sums sums;
  switch (kind) {
    case 0:
      for (int i = 0; i < n; ++i) sums.add(x[i], y[i]);
      sums.line(n, a, b);
      return true;
    case 1:
      if (MFAM_iszeros(n, w) && !MFAM_uniform_w(n, w)) return false;
      weighted_line(n, x, y, w, a, b);
      return true;
    case 3:
      first_line(x, y, a, b);
      sums.add(x[0], y[0]);
      for (int i = 1; i < n; ++i) {
        sums.add(x[i], y[i]);
        sums.line(i + 1, a + i, b + i);
      }
      return true;
    default:
      return false;
  }
}

}  // namespace vortane

extern "C" {

VORTANE_API int MFAM_lrstr(const char* text, int* kind) {
  static constexpr vortane::Keyword table[] = {{"ls", 0}, {"wls", 1}, {"pls", 2}, {"mls", 3}, {"ml", 4}, {"lapls", 5}};
  return vortane::parse_keyword(text, kind, table);
}

VORTANE_API int MFAM_lslr(int n, const double* x, const double* y, double* a, double* b, double* yhat,
                          double* resid, double* mse) {
  if (n <= 1 || x == nullptr || y == nullptr || a == nullptr || b == nullptr || yhat == nullptr ||
      resid == nullptr || mse == nullptr)
    return diag::arguments_error("MFAM_lslr");
  Sums sums;
  for (int i = 0; i < n; ++i) sums.add(x[i], y[i]);
  sums.fit(n, x, y, a, b, yhat, resid, mse);
  return 1;
}

VORTANE_API int MFAM_wlslr(int n, const double* x, const double* y, double* a, double* b, double* yhat,
                           double* resid, double* mse, const double* w) {
  if (n <= 1 || x == nullptr || y == nullptr || a == nullptr || b == nullptr || yhat == nullptr ||
      resid == nullptr || mse == nullptr || w == nullptr)
    return diag::arguments_error("MFAM_wlslr");
  weighted_line(n, x, y, w, a, b);
  *mse = fill_fit(n, x, y, *a, *b, yhat, resid) / n;
  return 1;
}

VORTANE_API int MFAM_uniform_w(int n, double* w) {
  if (n <= 0 || w == nullptr) return diag::arguments_error("MFAM_uniform_w");
  const double each = 1.0 / n;
  for (int i = 0; i < n; ++i) w[i] = each;
  return 1;
}

VORTANE_API int MFAM_normal_w(int n, const double* r, double m, double v, double* w) {
  // The residuals are read as well as the weights written: both must be there.
  if (n <= 0 || w == nullptr || r == nullptr) return diag::arguments_error("MFAM_uniform_w");
  for (int i = 0; i < n; ++i) {
    const double d = r[i] - m;
    w[i] = std::exp(-(d * d) / (2.0 * v));
  }
  normalise(n, w);
  return 1;
}

VORTANE_API int MFAM_plslr(int n, const double* x, const double* y, double* a, double* b, double* yhat,
                           double* resid, double* mse, double* w, short I, double m, double v) {
  if (n <= 1 || x == nullptr || y == nullptr || a == nullptr || b == nullptr || yhat == nullptr ||
      mse == nullptr || w == nullptr || I <= 1 || !(v > 0.0))
    return diag::arguments_error("MFAM_plslr");
  if (!MFAM_uniform_w(n, w)) return diag::error("MFAM_uniform_w");
  for (int i = 0; i < I; ++i) {
    double* column = yhat + static_cast<std::size_t>(n) * static_cast<std::size_t>(i);
    if (!MFAM_wlslr(n, x, y, a + i, b + i, column, resid, mse, w)) return diag::error("MFAM_wlslr");
    if (!MFAM_normal_w(n, resid, m, v, w)) return diag::error("MFAM_uniform_w");
  }
  return 1;
}

VORTANE_API int MFAM_mlslr(int n, const double* x, const double* y, double* a, double* b, double* yhat,
                           double* resid, double* mse) {
  if (n <= 1 || x == nullptr || y == nullptr || a == nullptr || b == nullptr || yhat == nullptr ||
      resid == nullptr || mse == nullptr)
    return diag::arguments_error("MFAM_mlslr");
  vortane::first_line(x, y, a, b);
  mse[0] = 0.0;
  // Fit i is the least-squares fit of points 0 ... i; its sums grow by one point each time, so
  // only the fitted values and residuals cost a pass.
  Sums sums;
  sums.add(x[0], y[0]);
  for (int i = 1; i < n; ++i) {
    sums.add(x[i], y[i]);
    const std::size_t at = packed_offset(static_cast<std::size_t>(i));
    sums.fit(i + 1, x, y, a + i, b + i, yhat + at, resid + at, mse + i);
  }
  return 1;
}

VORTANE_API int MFAM_ml_w(int n, const double* v, double* w) {
  if (n <= 0 || w == nullptr || v == nullptr) return diag::arguments_error("MFAM_ml_w");
  // v[i] to the power 0.5: pow, not sqrt, whose last bit it does not always share.
  for (int i = 0; i < n; ++i) w[i] = std::pow(v[i], 0.5);
  normalise(n, w);
  return 1;
}

VORTANE_API int MFAM_mllr(int n, const double* x, const double* y, double* a, double* b, double* yhat,
                          double* resid, double* mse, double* w, const double* sigma2) {
  if (n <= 1 || x == nullptr || y == nullptr || a == nullptr || b == nullptr || yhat == nullptr ||
      resid == nullptr || mse == nullptr || w == nullptr || sigma2 == nullptr)
    return diag::arguments_error("MFAM_mllr");
  if (MFAM_iszeros(n, sigma2)) {
    // No variances: weigh each point by the error of the partial fit that ends there (point 0,
    // with no fit of its own, gets weight 0).
    if (!MFAM_mlslr(n, x, y, a, b, yhat, resid, mse)) return diag::error("MFAM_mlslr");
    if (!MFAM_ml_w(n, mse, w)) return diag::error("MFAM_ml_w");
  } else if (!MFAM_ml_w(n, sigma2, w)) {
    return diag::error("MFAM_ml_w");
  }
  if (!MFAM_wlslr(n, x, y, a, b, yhat, resid, mse, w)) return diag::error("MFAM_wlslr");
  return 1;
}

VORTANE_API int MFAM_laplslr(int n, const double* x, const double* y, double* a, double* b, double* yhat,
                             double* resid, double* mse, double K, double* sigma2, double* Kc, double* idx,
                             double* lo, double* hi, double* L, double* U) {
  if (n <= 1 || x == nullptr || y == nullptr || a == nullptr || b == nullptr || yhat == nullptr ||
      resid == nullptr || mse == nullptr || sigma2 == nullptr || Kc == nullptr || idx == nullptr ||
      lo == nullptr || hi == nullptr || L == nullptr || U == nullptr || !(K >= 0.0))
    return diag::arguments_error("MFAM_laplslr");
  if (!MFAM_mlslr(n, x, y, a, b, yhat, resid, mse)) return diag::error("MFAM_mlslr");
  // The candidates are the slopes of the fits on 2, 3, ..., n points; fit i has index i - 1.
  if (!MFAM_lap(n - 1, a + 1, sigma2 + 1, K, Kc, idx, lo, hi, L, U)) return diag::error("MFAM_lap");
  lo[n - 1] = hi[n - 1] = 0.0;  // one candidate fewer than points: the last entry is not used

  // MFAM_lap's index is in 0 ... n-2, so the chosen fit is in 1 ... n-1.
  const int chosen = static_cast<int>(*idx) + 1;
  *idx = chosen;
  a[0] = a[chosen];
  b[0] = b[chosen];
  mse[0] = mse[chosen];

  const std::size_t from = packed_offset(static_cast<std::size_t>(chosen));
  const auto kept = static_cast<std::size_t>(chosen) + 1;
  const std::size_t total = packed_length(static_cast<std::size_t>(n));
  std::memmove(yhat, yhat + from, kept * sizeof(double));
  std::memmove(resid, resid + from, kept * sizeof(double));
  for (std::size_t k = kept; k < total; ++k) yhat[k] = resid[k] = 0.0;
  return 1;
}

VORTANE_API int MFAM_lr(int n, const double* x, const double* y, int kind, double K, double* sigma2, double* w,
                        short I, double m, double v, double* a, double* b, double* yhat, double* resid,
                        double* mse, double* Kc, double* idx, double* lo, double* hi, double* L, double* U) {
  if (n <= 0 || x == nullptr || y == nullptr || a == nullptr || b == nullptr || yhat == nullptr ||
      resid == nullptr || mse == nullptr)
    return diag::arguments_error("MFAM_lr");
  switch (kind) {
    case 0:
      if (!MFAM_lslr(n, x, y, a, b, yhat, resid, mse)) return diag::error("MFAM_lslr");
      return 1;
    case 1:
      // An all-zero weight vector stands for "not given": fit with uniform weights.
      if (MFAM_iszeros(n, w) && !MFAM_uniform_w(n, w)) return diag::error("MFAM_uniform_w");
      if (!MFAM_wlslr(n, x, y, a, b, yhat, resid, mse, w)) return diag::error("MFAM_wlslr");
      return 1;
    case 2:
      if (!MFAM_plslr(n, x, y, a, b, yhat, resid, mse, w, I, m, v)) return diag::error("MFAM_plslr");
      return 1;
    case 3:
      if (!MFAM_mlslr(n, x, y, a, b, yhat, resid, mse)) return diag::error("MFAM_mlslr");
      return 1;
    case 4:
      if (!MFAM_mllr(n, x, y, a, b, yhat, resid, mse, w, sigma2)) return diag::error("MFAM_mllr");
      return 1;
    case 5:
      if (!MFAM_laplslr(n, x, y, a, b, yhat, resid, mse, K, sigma2, Kc, idx, lo, hi, L, U))
        return diag::error("MFAM_laplslr");
      return 1;
    default:
      return diag::arguments_error("MFAM_lr");
  }
}

}  // extern "C"
