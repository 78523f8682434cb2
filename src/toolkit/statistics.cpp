// Elementary statistics of a sample. Sums run in index order and are scaled by 1/n; the value
// 1e6 (the missing-value marker) is both the failure result and a refused reference value.

#include "support/diagnostics.hpp"
#include "support/missing.hpp"
#include "vortane/random.h"

namespace diag = vortane::diag;

namespace {

using vortane::kMissing;

// The failure of a statistic: its arguments error line, then the marker.
double refuse(const char* routine) {
  diag::arguments_error(routine);
  return kMissing;
}

double mean_of(int n, const double* x) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += x[i];
  return (1.0 / n) * sum;
}

double mean_square_from(int n, const double* x, double m) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += (x[i] - m) * (x[i] - m);
  return (1.0 / n) * sum;
}

}  // namespace

extern "C" {

VORTANE_API double MFAM_mean(int n, const double* x) {
  if (n <= 0 || x == nullptr) return refuse("MFAM_mean");
  return mean_of(n, x);
}

VORTANE_API double MFAM_variance(int n, const double* x, double m) {
  if (n <= 0 || x == nullptr || m == kMissing) return refuse("MFAM_variance");
  return mean_square_from(n, x, m);
}

VORTANE_API double MFAM_covariance(int n, const double* x, const double* y, double mx, double my) {
  if (n <= 0 || x == nullptr || y == nullptr || mx == kMissing || my == kMissing)
    return refuse("MFAM_covariance");
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += (x[i] - mx) * (y[i] - my);
  return (1.0 / n) * sum;
}

VORTANE_API double MFAM_bias(int n, const double* x, double t) {
  if (n <= 0 || x == nullptr || t == kMissing) return refuse("MFAM_bias");
  return MFAM_mean(n, x) - t;
}

VORTANE_API double MFAM_generalized_bias(int n, const double* x, double t) {
  if (n <= 0 || x == nullptr || t == kMissing) return refuse("MFAM_generalized_bias");
  return MFAM_variance(n, x, t);
}

}  // extern "C"
