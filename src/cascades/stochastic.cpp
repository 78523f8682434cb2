// Stochastic cascades: the weights of every split are drawn when the split is made.
//
// Uniform cascades draw one fraction per child from [eps, 1 - eps) and divide them by their sum,
// so each split hands on exactly its mass (the dyadic form draws a single fraction u for the
// left half and gives 1 - u to the right). Log-normal cascades multiply each child's mass by an
// independent weight exp(m + s Z), drawn just before that child is split, and do not normalise:
// the total mass is itself random.
//
// All of them split depth-first (splitting.hpp), so a seed fixes the whole cascade: the uniform
// ones seed with the clock in whole seconds, the log-normal ones through random_seed.
#include "vortane/stochastic.h"

#include <cmath>

#include "cascades/cells.hpp"
#include "cascades/splitting.hpp"
#include "support/diagnostics.hpp"
#include "toolkit/random.hpp"
#include "vortane/random.h"

namespace {

namespace diag = vortane::diag;
using vortane::cascades::cascade_grid;
using vortane::cascades::split_cascade;

// One fraction u for the left half, 1 - u for the right.
struct UniformPair {
  double eps;
  void prepare(double* s) const { s[0] = MFAM_uniform(eps, 1.0 - eps); }
  double child(int k, double mass, const double* s) const { return k == 0 ? mass * s[0] : mass * (1.0 - s[0]); }
};

// count fractions from [eps, 1 - eps), then their sum in the last slot.
struct UniformWeights {
  int count;
  double eps;
  void prepare(double* s) const {
    double sum = 0.0;
    for (int k = 0; k < count; ++k) {
      s[k] = MFAM_uniform(eps, 1.0 - eps);
      sum += s[k];
    }
    s[count] = sum;
  }
  double child(int k, double mass, const double* s) const { return mass * s[k] / s[count]; }
};

struct LognormalWeights {
  double m, s;
  void prepare(double*) const {}
  double child(int, double mass, const double*) const { return mass * MFAM_lognormal(m, s); }
};

}  // namespace

extern "C" {

VORTANE_API int MFAS_ubm1d(short n, double eps, double* mu) {
  const auto g = cascade_grid(n, 2, 1);
  if (!g.ok || !(eps >= 0.0) || mu == nullptr) return diag::arguments_error("MFAS_rbm1d");
  vortane::random::reseed_from_clock();
  UniformPair rule{eps};
  return split_cascade(n, 2, 1, g.cx, g.cy, rule, mu) ? 1 : 0;
}

VORTANE_API int MFAS_umm1d(short n, short b, double eps, double* mu) {
  const auto g = cascade_grid(n, b, 1);
  if (!g.ok || !(eps >= 0.0) || mu == nullptr) return diag::arguments_error("MFAS_umm1d");
  vortane::random::reseed_from_clock();
  UniformWeights rule{b, eps};
  return split_cascade(n, b, 1, g.cx, g.cy, rule, mu) ? 1 : 0;
}

VORTANE_API int MFAS_umm2d(short n, short bx, short by, double eps, double* mu) {
  const auto g = cascade_grid(n, bx, by);
  if (!g.ok || !(eps >= 0.0) || mu == nullptr) return diag::arguments_error("MFAS_umm2d");
  vortane::random::reseed_from_clock();
  UniformWeights rule{bx * by, eps};
  return split_cascade(n, bx, by, g.cx, g.cy, rule, mu) ? 1 : 0;
}

VORTANE_API int MFAS_lnm1d(short n, short b, double m, double s, double* mu) {
  const auto g = cascade_grid(n, b, 1);
  if (!g.ok || !(s > 0.0) || mu == nullptr) return diag::arguments_error("MFAS_lnm1d");
  random_seed();
  LognormalWeights rule{m, s};
  return split_cascade(n, b, 1, g.cx, g.cy, rule, mu) ? 1 : 0;
}

VORTANE_API int MFAS_lnm2d(short n, short bx, short by, double m, double s, double* mu) {
  const auto g = cascade_grid(n, bx, by);
  if (!g.ok || m == 0.0 || mu == nullptr) return diag::error("MFAS_lnm2d");
  random_seed();
  LognormalWeights rule{m, s};
  return split_cascade(n, bx, by, g.cx, g.cy, rule, mu) ? 1 : 0;
}

VORTANE_API int MFAS_ubm1ds(int N, double* alpha, double* f) {
  if (N < 1 || alpha == nullptr || f == nullptr) return diag::arguments_error("MFAS_ubm1ds");
  const double ln2 = std::log(2.0);
  for (int i = 0; i < N; ++i) {
    alpha[i] = 0.3346 + i * 3.0518 / (N - 1);
    f[i] = std::log(ln2 * alpha[i]) / ln2 - alpha[i] + 1.0 / ln2 + 1.0;
  }
  return 1;
}

VORTANE_API int MFAS_lnm1ds(int N, double a, double* alpha, double* f) {
  if (N < 1 || !(a > 0.0) || alpha == nullptr || f == nullptr) return diag::arguments_error("MFAS_lnm1ds");
  for (int i = 0; i < N; ++i) {
    alpha[i] = -3.0 + i * 10.0 / (N - 1);
    const double d = alpha[i] - 1.0 - a;
    f[i] = alpha[i] < a - 1.0 ? alpha[i] / a : 1.0 - d * d / (4.0 * a);
  }
  return 1;
}

}  // extern "C"
