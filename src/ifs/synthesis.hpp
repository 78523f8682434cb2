// Synthesis of fractal interpolation and GIFS functions (the engines of fif, sgifs, prescalpha).
#pragma once

#include <cstddef>

#include "ifs/gifs_layout.hpp"

namespace vortane::ifs {

// The two laws of the stochastic synthesis, drawn from the library's own generator (the
// exported `uniform` and `normal` call these, and so does sgifs, whatever else a host process
// calls by those names).
double uniform_law(double mean, double variance);
double normal_law(double mean, double variance);

// Levels of the dyadic construction that the commands accept: N >= 1, and 2^N + 1 points must
// fit an int count.
inline constexpr int kMaxSynthesisLevels = 30;
inline std::size_t synthesis_points(int N) { return pow2(N) + 1; }
inline std::size_t synthesis_factors(int N) { return pow2(N) - 2; }

// Parent-to-child refinement on x[0 ... 2^N], y[0 ... 2^N] from three interpolation points
// (px, py) placed at 0, 2^(N-1) and 2^N. For level i = 1 ... N-1 and interval k = 0 ... 2^i - 1
// (spacing C = 2^(N-i)), the map that sends the parent [pC, (p+2)C], p = 2 floor(k/2), onto the
// child [kC, (k+1)C] with the vertical factor factor(i, k, g) (g: its place in generation order)
// gives the point at kC + C/2 as the image of the parent's midpoint.
template <class Factor>
void refine(int N, const double px[3], const double py[3], double* x, double* y, Factor factor) {
  const std::size_t A = pow2(N);
  x[0] = px[0];
  y[0] = py[0];
  x[A / 2] = px[1];
  y[A / 2] = py[1];
  x[A] = px[2];
  y[A] = py[2];
  std::size_t g = 0;
  for (int i = 1; i <= N - 1; ++i) {
    const std::size_t C = A >> i;
    const std::size_t intervals = pow2(i);
    for (std::size_t k = 0; k < intervals; ++k) {
      const std::size_t p = 2 * (k / 2);
      const std::size_t pa = p * C, pb = (p + 2) * C, pm = (p + 1) * C, qa = k * C, qb = (k + 1) * C;
      const double a = (x[qa] - x[qb]) / (x[pa] - x[pb]);
      const double e = x[qa] - a * x[pa];
      const double d = factor(i, k, g++);
      const double c = ((y[qa] - y[qb]) - (y[pa] - y[pb]) * d) / (x[pa] - x[pb]);
      const double f = y[qa] - c * x[pa] - d * y[pa];
      const std::size_t at = qa + C / 2;
      x[at] = a * x[pm] + e;
      y[at] = c * x[pm] + d * y[pm] + f;
    }
  }
}

enum class MapKind { affine, sinusoidal };

// Random iteration of the fractal interpolation IFS through (X[i], Y[i]), i = 0 ... H-1 (H >= 2,
// X strictly increasing), with vertical factors d[0 ... H-2]: T points into xs and ys, from the
// generator's current state. Map n sends (X0, Y0) to (X[n-1], Y[n-1]) and (X[H-1], Y[H-1]) to
// (X[n], Y[n]).
void fif_points(std::size_t H, const double* X, const double* Y, const double* d, std::size_t T, MapKind kind,
                double* xs, double* ys);

}  // namespace vortane::ifs
