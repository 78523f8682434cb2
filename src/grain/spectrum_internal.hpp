// Small pieces shared by the spectrum estimators: the exponent grid, the kernel of a code (the
// toolkit's), and the exact powers of two behind the dyadic resolutions.
#pragma once

#include <cmath>

#include "grain/loops.hpp"
#include "support/progress.hpp"
#include "toolkit/kernel_codes.hpp"
#include "vortane/density.h"
#include "vortane/exponents.h"
#include "vortane/spectra.h"

namespace vortane::grain {

using vortane::kernel_of;

// The exponent grid of MFAG_hoelder, which must be finite: exponents of infinite size would
// spread it over the whole line (and every spectrum on it would be NaN).
inline bool exponent_grid(int N, short J, const double* alpha, int Na, double* a) noexcept {
  return MFAG_hoelder(N, J, alpha, Na, a) != 0 && std::isfinite(a[0]) && std::isfinite(a[Na - 1]);
}

// A chain's exponents take this share of its progress, the estimator the rest.
inline constexpr double kExponentShare = 0.25;

// The progress phase of a chain's exponent step and of its estimator step.
struct ExponentPhase : progress::Phase {
  ExponentPhase() noexcept : progress::Phase(0.0, kExponentShare) {}
};
struct EstimatorPhase : progress::Phase {
  EstimatorPhase() noexcept : progress::Phase(kExponentShare, 1.0) {}
};

// The largest dyadic resolution whose number of cells, 2^n, is an int.
inline constexpr int kMaxResolution = 30;

// 2^n computed with the power function and truncated to an int, for 0 <= n <= kMaxResolution.
inline int cells_of(int n) noexcept { return static_cast<int>(std::pow(2.0, static_cast<double>(n))); }

// The resolution n with N = 2^n, or -1 when N is not a power of two within the dyadic range.
inline int dyadic_resolution(int N) {
  if (N <= 0) return -1;
  const double n = std::ceil(std::log2(static_cast<double>(N)));
  if (n > kMaxResolution) return -1;
  const int r = static_cast<int>(n);
  return cells_of(r) == N ? r : -1;
}

}  // namespace vortane::grain
