// Coarse-grained Hoelder exponents of partitions and of functions, the exponent grid, and the
// function engine.
//
// An exponent is a ratio of two natural logarithms: that of a mass (or of an oscillation) over
// that of the size it was measured at. For the cells of a regular partition of N cells the size
// is 1/N, so alpha = -ln mu / ln N; for a function, the quantity of an oscillation window of
// size eta over ln eta (or, for the oscillation with the distance of its extremes, over the
// logarithm of that distance).
//
// Where the ratio means nothing the exponent is the missing-value marker: a content or
// quantity of exactly 0 (the logarithm is -infinity), and more generally any ratio that does not
// come out a finite number (a negative or NaN content, or a size of 1 whose logarithm is 0).
// Everything downstream (extrema, grids, spectra) skips the marker, so such a point simply does
// not take part.
//
// The function engine runs one oscillation routine per scale into a work array and turns it
// into one block of exponents; the grid of exponent values spans all blocks, markers left out.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "grain/scales.hpp"
#include "grain/loops.hpp"
#include "support/search_start.hpp"
#include "support/diagnostics.hpp"
#include "support/threads.hpp"
#include "support/missing.hpp"
#include "support/sliding_extremes.hpp"
#include "support/work_array.hpp"
#include "vortane/exponents.h"
#include "vortane/grids.h"
#include "vortane/oscillation.h"

namespace {

namespace diag = vortane::diag;
using vortane::kMaximumStart;
using vortane::kMinimumStart;
using vortane::kMissing;
using vortane::WorkArray;

// numerator / denominator, or the marker where that is not a finite number or the denominator
// is not (the logarithm of a zero distance).
double finite_or_missing(double numerator, double denominator) {
  const double a = numerator / denominator;
  return std::isfinite(a) && std::isfinite(denominator) ? a : kMissing;
}

// The exponent ln c / ln size of a content c, given ln size; the marker for c = 0.
double exponent(double c, double log_size) { return c == 0.0 ? kMissing : finite_or_missing(std::log(c), log_size); }

// Most partition routines report their argument errors on standard output.
int output_arguments_error(const char* routine) {
  diag::writef(diag::Stream::output, "%s arguments error\n", routine);
  return 0;
}

// 2^n cells for 0 < n <= 30; 0 for any other n (a count beyond the int range).
std::size_t cells_of_power(short n) {
  if (n <= 0 || n > 30) return 0;
  return static_cast<std::size_t>(std::pow(2.0, n));
}

// -ln mu[i] / ln N over count cells.
void partition_exponents(std::size_t count, const double* mu, double log_n, double* alpha) {
  vortane::grain::for_each_position(count, 30.0, [&](std::size_t i) {
    alpha[i] = mu[i] == 0.0 ? kMissing : finite_or_missing(-std::log(mu[i]), log_n);
  });
}

}  // namespace

extern "C" {

VORTANE_API int MFAG_alpha_n(int N, const double* mu, double* alpha) {
  if (N <= 0 || mu == nullptr || alpha == nullptr) return output_arguments_error("MFAG_alpha_n");
  partition_exponents(static_cast<std::size_t>(N), mu, std::log(static_cast<double>(N)), alpha);
  return 1;
}

VORTANE_API int MFAG_alpha_2_n(short n, const double* mu, double* alpha) {
  const std::size_t N = cells_of_power(n);
  if (N == 0 || mu == nullptr || alpha == nullptr) return output_arguments_error("MFAG_alpha_2_n");
  partition_exponents(N, mu, std::log(static_cast<double>(N)), alpha);
  return 1;
}

VORTANE_API int MFAG_alpha_n2d(int Nx, int Ny, const double* mu, double* alpha) {
  if (Nx <= 0 || Ny <= 0 || mu == nullptr || alpha == nullptr) return diag::arguments_error("MFAG_alpha_n2d");
  const double cells = static_cast<double>(Nx) * static_cast<double>(Ny);
  const double log_cells = std::log(cells);
  const std::size_t count = static_cast<std::size_t>(Nx) * static_cast<std::size_t>(Ny);
  for (std::size_t i = 0; i < count; ++i)
    alpha[i] = mu[i] == 0.0 ? kMissing : finite_or_missing(-2.0 * std::log(mu[i]), log_cells);
  return 1;
}

VORTANE_API int MFAG_alpha_2_n2d(short n, const double* mu, double* alpha) {
  const std::size_t N = cells_of_power(n);
  if (N == 0 || mu == nullptr || alpha == nullptr) return output_arguments_error("MFAG_alpha_n_2d");
  partition_exponents(N * N, mu, std::log(static_cast<double>(N)), alpha);
  return 1;
}

VORTANE_API int MFAG_alpha_star_2_n(short n, const double* mu, double* alpha) {
  const std::size_t N = cells_of_power(n);
  if (N == 0 || mu == nullptr || alpha == nullptr) return output_arguments_error("MFAG_alpha_star_2_n");
  const double log_n = std::log(static_cast<double>(N));
  for (std::size_t i = 1; i + 1 < N; ++i) {
    alpha[i] = kMissing;
    if (mu[i] == 0.0) continue;
    const double L = -std::log(mu[i - 1] + mu[i] + mu[i + 1]);
    if (L != 0.0) alpha[i] = finite_or_missing(-std::log(L), log_n);
  }
  return 1;
}

VORTANE_API int MFAG_alpha_eta_x_extrema(int N, double dx, const double* a, double eta, double delta, double* mins,
                                         double* maxs) {
  if (N <= 0 || !(dx > 0.0) || a == nullptr || !(eta >= dx) || !(delta > 0.0) || mins == nullptr || maxs == nullptr)
    return diag::arguments_error("MFAG_alpha_eta_x_extrema");
  const std::ptrdiff_t n = N;
  // A half-window of N values or more covers the whole array from every point.
  const double half = std::ceil(eta / (2.0 * dx));
  const std::ptrdiff_t r = half >= static_cast<double>(N) ? n : static_cast<std::ptrdiff_t>(half);
  // Both ends of the window only move forward: the extremes follow it (the scan's values, the
  // first of equal ones), unless a NaN, which the scan skips, is there to be skipped.
  bool ordered = true;
  for (std::ptrdiff_t i = 0; i < n && ordered; ++i) ordered = !std::isnan(a[i]);
  vortane::SlidingExtremes q(a, static_cast<std::size_t>(std::min(2 * r + 1, n)) + 2);
  if (ordered && q) {
    q.restart(0);
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      q.move_to(i - r < 0 ? 0 : i - r, i + r > n - 1 ? n - 1 : i + r);
      const double lowest = a[q.smallest()], highest = a[q.largest()];
      mins[i] = lowest < 1e6 ? lowest : 1e6;
      maxs[i] = highest > -1e6 ? highest : -1e6;
    }
    return 1;
  }
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const std::ptrdiff_t lo = i - r < 0 ? 0 : i - r;
    const std::ptrdiff_t hi = i + r > n - 1 ? n - 1 : i + r;
    double lowest = kMinimumStart, highest = kMaximumStart;
    for (std::ptrdiff_t j = lo; j <= hi; ++j) {
      if (a[j] < lowest) lowest = a[j];
      if (a[j] > highest) highest = a[j];
    }
    mins[i] = lowest;
    maxs[i] = highest;
  }
  return 1;
}

VORTANE_API int MFAG_flh_eta(double eta, int N, const double* q, double* alpha) {
  if (!(eta > 0.0) || N <= 0 || q == nullptr || alpha == nullptr) return diag::arguments_error("MFAG_flh_eta");
  const double log_eta = std::log(eta);
  vortane::grain::for_each_position(static_cast<std::size_t>(N), 30.0, [&](std::size_t i) { alpha[i] = q[i] == kMissing ? kMissing : exponent(q[i], log_eta); });
  return 1;
}

VORTANE_API int MFAG_fph_eta(double eta, int N, const double* dX, const double* osc, double* alpha) {
  if (!(eta > 0.0) || N <= 0 || dX == nullptr || osc == nullptr || alpha == nullptr)
    return diag::arguments_error("MFAG_fph_eta");
  vortane::grain::for_each_position(static_cast<std::size_t>(N), 60.0, [&](std::size_t i) { alpha[i] = osc[i] == kMissing ? kMissing : exponent(osc[i], std::log(dX[i])); });
  return 1;
}

VORTANE_API int MFAG_hoelder(int N, short J, const double* alpha, int Na, double* grid) {
  if (N <= 0 || J <= 0 || alpha == nullptr || Na <= 0 || grid == nullptr) return diag::arguments_error("MFAG_hoelder");
  double amin = kMinimumStart, amax = kMaximumStart;
  for (short j = 0; j < J; ++j) {
    double lo = 0.0, hi = 0.0;
    if (!MFAM_min_max(N, alpha + static_cast<std::size_t>(j) * static_cast<std::size_t>(N), &lo, &hi))
      return diag::error("MFAM_min_max");
    if (lo < amin) amin = lo;
    if (hi > amax) amax = hi;
  }
  if (!MFAM_linspace(Na, amin - 1e-5, amax + 1e-5, grid)) return diag::error("MFAM_linspace");
  return 1;
}

VORTANE_API int MFAG_fch1d(int N, double* x, const double* f, short J, double S_min, double S_max, int prog, int osc,
                           double p, double* alpha, double* eta) {
  const bool known_quantity = osc == 0 || osc == 2 || osc == 3 || osc == 4;
  if (N <= 0 || f == nullptr || J < 0 || !(S_min >= 1.0) || !(S_max >= S_min) || !known_quantity ||
      alpha == nullptr || eta == nullptr)
    return diag::arguments_error("MFAG_fch1d");
  if (!MFAM_scale(N, S_min, S_max, J, eta, prog)) return diag::error("MFAM_scale");
  const double dx = 1.0 / N;
  const auto n = static_cast<std::size_t>(N);
  // The scales are independent: each on the pool. The quantities go straight into the scale's
  // block and become exponents there (the conversion reads each value once, before writing it);
  // only the distances of "oscdelta" need a work array, one per thread.
  vortane::threads::PerThread<double> dXs(osc == 2 ? n : 0);
  const auto scale = [&](std::size_t j) {
    double* block = alpha + j * n;
    double* const dX = osc == 2 ? dXs.get() : nullptr;
    if (osc == 2 && dX == nullptr) return diag::malloc_error(), false;
    // A geometric scale a hair below 1 is the whole signal, as the linear progression's 1 is.
    const double e = vortane::grain::as_placed(eta[j]);
    switch (osc) {
      case 0:
        if (!MFAM_osc_eta_x(N, dx, f, e, block)) return diag::error("MFAM_osc_eta_x"), false;
        break;
      case 2:
        if (!MFAM_osc_eta_deltax(N, dx, f, e, dX, block)) return diag::error("MFAM_osc_eta_deltax"), false;
        break;
      case 3:
        if (!MFAM_Linfty_eta_x(N, dx, f, e, block)) return diag::error("MFAM_Linfty_eta_x"), false;
        break;
      default:
        if (!MFAM_Lp_eta_x(N, dx, f, p, e, block)) return diag::error("MFAM_Lp_eta_x"), false;
        break;
    }
    if (osc == 2) {
      if (!MFAG_fph_eta(e, N, dX, block, block)) return diag::error("MFAG_fph_eta"), false;
    } else {
      if (!MFAG_flh_eta(e, N, block, block)) return diag::error("MFAG_flh_eta"), false;
    }
    return true;
  };
  // A window costs about its width (eta N samples) per sample.
  const double cost = static_cast<double>(n) * (2.0 + (J > 0 ? eta[0] * N : 0.0));
  if (!vortane::grain::for_each_scale(J, n, cost, scale)) return 0;
  if (x != nullptr && !MFAM_linspace(N, 0.0, 1.0 - dx, x)) return diag::fail("MFAM_linspace failed\n");
  return 1;
}

}  // extern "C"
