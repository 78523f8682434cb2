// Arrays of draws from a law. Each routine reseeds the generator from the clock first
// (random_seed: within the second already used, the draws continue the stream).

#include "support/diagnostics.hpp"
#include "vortane/density.h"
#include "vortane/random.h"

namespace diag = vortane::diag;

namespace {

template <class Draw>
int fill(int n, double* out, Draw draw) {
  random_seed();
  for (int i = 0; i < n; ++i) out[i] = draw();
  return 1;
}

}  // namespace

extern "C" {

// The standard deviation handed on is s squared, as the callers of these laws expect.
VORTANE_API int MFAM_normal_law(double m, double s, int n, double* out) {
  if (!(m >= 0.0) || !(s > 0.0) || n <= 0 || out == nullptr) return diag::arguments_error("MFAM_normal_law");
  return fill(n, out, [&] { return MFAM_normal(m, s * s); });
}

VORTANE_API int MFAM_Rayleigh_law(double s, int n, double* out) {
  if (!(s > 0.0) || n <= 0 || out == nullptr) return diag::arguments_error("MFAM_Rayleigh_law");
  return fill(n, out, [&] { return MFAM_Rayleigh(s); });
}

VORTANE_API int MFAM_uniform_law(double a, double b, int n, double* out) {
  if (!(0.0 <= a && a < b) || n <= 0 || out == nullptr) return diag::arguments_error("MFAM_uniform_law");
  return fill(n, out, [&] { return MFAM_uniform(a, b); });
}

VORTANE_API int MFAM_lognormal_law(double m, double s, int n, double* out) {
  if (!(m >= 0.0) || !(s > 0.0) || n <= 0 || out == nullptr) return diag::arguments_error("MFAM_lognormal_law");
  return fill(n, out, [&] { return MFAM_lognormal(m, s * s); });
}

}  // extern "C"
