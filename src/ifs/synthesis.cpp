// Fractal interpolation by random iteration, and the laws of the stochastic GIFS synthesis.
//
// A fractal interpolation function through (X_0, Y_0) ... (X_L, Y_L) is the attractor of L maps
//
//     w_n(x, y) = (a_n x + e_n,  c_n x + d_n y + f_n)          ("affine")
//     w_n(x, y) = (a_n x + e_n,  c_n sin x + d_n sin y + f_n)  ("sinusoidal")
//
// each sending the whole graph's ends (X_0, Y_0), (X_L, Y_L) onto the ends of the n-th piece,
// (X_(n-1), Y_(n-1)) and (X_n, Y_n). The random iteration algorithm applies a map chosen
// uniformly at each step; from the first step on, every point lies on the attractor (with
// d_n = 0 the attractor is the broken line through the points). The refinement of the dyadic
// GIFS construction is in synthesis.hpp, shared by sgifs and prescalpha.
#include "ifs/synthesis.hpp"

#include <cmath>

#include "vortane/ifs.h"
#include "vortane/random.h"

namespace vortane::ifs {

namespace {

constexpr double kPi = 3.141592653589793;

// One draw of the library's generator as a value in [0, 1], 1 included.
double unit_draw() { return vortane_lrand48() / 32767; }

}  // namespace

double uniform_law(double mean, double variance) {
  const double s = std::sqrt(12 * variance) / 2;
  return mean - s + 2 * s * unit_draw();
}

double normal_law(double mean, double variance) {
  const double u1 = unit_draw();
  double u2 = unit_draw();
  while (u2 == 1.0) u2 = unit_draw();
  const double z = std::sin((u1 - 0.5) * kPi) * std::sqrt(-2 * std::log(1 - u2));
  return mean + std::sqrt(variance) * z;
}

void fif_points(std::size_t H, const double* X, const double* Y, const double* d, std::size_t T, MapKind kind,
                double* xs, double* ys) {
  const std::size_t L = H - 1;
  double x = X[0], y = Y[0];
  for (std::size_t t = 0; t < T; ++t) {
    std::size_t n = 0;
    do {
      n = static_cast<std::size_t>(static_cast<double>(L) * unit_draw()) + 1;
    } while (n == L + 1);
    const double a = (X[n - 1] - X[n]) / (X[0] - X[L]);
    const double e = X[n] - a * X[L];
    const double dn = d[n - 1];
    double next_y;
    if (kind == MapKind::affine) {
      const double c = ((Y[n] - Y[n - 1]) - (Y[L] - Y[0]) * dn) / (X[L] - X[0]);
      const double f = Y[n - 1] - dn * Y[0] - c * X[0];
      next_y = c * x + dn * y + f;
    } else {
      const double c = ((Y[n] - Y[n - 1]) - (std::sin(Y[L]) - std::sin(Y[0])) * dn) / (std::sin(X[L]) - std::sin(X[0]));
      const double f = Y[n - 1] - dn * std::sin(Y[0]) - c * std::sin(X[0]);
      next_y = c * std::sin(x) + dn * std::sin(y) + f;
    }
    x = a * x + e;
    y = next_y;
    xs[t] = x;
    ys[t] = y;
  }
}

}  // namespace vortane::ifs

extern "C" {

VORTANE_API double uniform(double mean, double variance) { return vortane::ifs::uniform_law(mean, variance); }

VORTANE_API double normal(double mean, double variance) { return vortane::ifs::normal_law(mean, variance); }

}  // extern "C"
