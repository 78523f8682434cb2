// Coarse-grained Hoelder exponents of a measure, and the measure engine over a range of scales.
//
// At a size eta the exponent of a point is ln(content) / ln(eta), the content being the mass of
// a ball of size eta placed there (vortane/contents.h). Three placements are offered:
//
//   per cell     the content of [i/N, i/N + eta] for every cell i (or, at eta = 1/N, the cell
//                itself);
//   by blocks    the 1/eta blocks of N eta cells each, every cell of a block sharing the
//                block's exponent (the dyadic progression of scales);
//   by position  M evenly spaced positions, each with the ball of the chosen shape: asymmetric
//                [x, x + eta], star [x - eta, x + 2 eta], centred [x - eta/2, x + eta/2]. The
//                positions run over the range that keeps every ball inside [0, 1]:
//
//                    asym  [0, 1 - eta]   star  [eta, 1 - 2 eta]   cent  [eta/2, 1 - eta/2]
//
// Each scale's positions are one scan of the content routines: the restart flag is raised
// before the first position, and the routine's cursor then only moves forward, so a scale costs
// O(N + M) instead of O(N M).
//
// The engine writes J blocks of M exponents, block j for scale eta_j, with the abscissae of the
// points alongside. Entries that a placement does not reach (a block tail in the dyadic case,
// a scale that the dyadic grid does not have) hold the missing-value marker, as do exponents
// whose content is 0.
#include <cmath>
#include <cstddef>

#include "grain/contents.hpp"
#include "grain/scales.hpp"
#include "grain/loops.hpp"
#include "support/diagnostics.hpp"
#include "support/threads.hpp"
#include "support/missing.hpp"
#include "vortane/contents.h"
#include "vortane/exponents.h"
#include "vortane/grids.h"

namespace {

namespace diag = vortane::diag;
using vortane::kMissing;

// ln c / ln eta given ln eta; the marker for c = 0 and wherever the ratio is not a finite number.
double exponent(double c, double log_eta) {
  if (c == 0.0) return kMissing;
  const double a = std::log(c) / log_eta;
  return std::isfinite(a) ? a : kMissing;
}

using vortane::grain::Ball;

// One scan of M positions x_min + k step with the given ball, with cursors of its own (scans of
// several scales run side by side).
void scan_positions(Ball ball, int N, const double* grid, const double* mu, double eta, int M, double x_min,
                    double x_max, double step, double* alpha) {
  const double log_eta = std::log(eta);
  vortane::grain::BallScan scan;
  for (int k = 0; k < M; ++k) {
    const double x = x_min + k * step;
    alpha[k] = exponent(scan.content(ball, N, grid, mu, eta, x_min, x_max, x), log_eta);
  }
}

bool position_arguments(int N, const double* mu, int M, double x_min, double x_max, double step,
                        const double* alpha) {
  return N > 0 && mu != nullptr && M > 0 && x_min < x_max && step > 0.0 && alpha != nullptr;
}

void fill(double* v, std::size_t n, double value) {
  for (std::size_t i = 0; i < n; ++i) v[i] = value;
}

}  // namespace

extern "C" {

VORTANE_API int MFAG_alpha_eta(int N, const double* mu, double eta, double* alpha) {
  if (N <= 0 || mu == nullptr || !(eta >= 1.0 / N) || alpha == nullptr) return diag::arguments_error("MFAG_alpha_eta");
  const double log_eta = std::log(eta);
  // Each cell's content is its own sum (MFAM_mu_eta keeps no cursor): stretches on the pool.
  vortane::grain::for_each_position(static_cast<std::size_t>(N), 30.0 + eta * N, [&](std::size_t i) {
    alpha[i] = mu[i] == 0.0 ? kMissing : exponent(MFAM_mu_eta(N, mu, static_cast<int>(i), eta), log_eta);
  });
  return 1;
}

VORTANE_API int MFAG_alpha_eta_j(int N, const double* mu, double eta, double* alpha) {
  // Above 1 there would be no whole block (and a division by zero).
  if (N <= 0 || mu == nullptr || !(eta >= 1.0 / N) || !(eta <= 1.0) || alpha == nullptr)
    return diag::arguments_error("MFAG_alpha_eta_j");
  const int blocks = static_cast<int>(1.0 / eta);
  const int size = N / blocks;
  const double log_eta = std::log(eta);
  for (int b = 0; b < blocks; ++b) {
    double* block = alpha + static_cast<std::ptrdiff_t>(b) * size;
    const double value = exponent(MFAM_mu_S1d(mu + static_cast<std::ptrdiff_t>(b) * size, size), log_eta);
    fill(block, static_cast<std::size_t>(size), value);
  }
  return 1;
}

VORTANE_API int MFAG_alpha_eta_x(int N, const double* grid, const double* mu, double eta, int M, double x_min,
                                 double x_max, double step, double* alpha) {
  if (!position_arguments(N, mu, M, x_min, x_max, step, alpha) || !(eta >= 1.0 / N - 1e-10) || !(eta <= 1.0 + 1e-10))
    return diag::arguments_error("MFAG_alpha_eta_x");
  scan_positions(Ball::asym, N, grid, mu, eta, M, x_min, x_max, step, alpha);
  return 1;
}

VORTANE_API int MFAG_alpha_eta_star_x(int N, const double* grid, const double* mu, double eta, int M,
                                      double x_min, double x_max, double step, double* alpha) {
  if (!position_arguments(N, mu, M, x_min, x_max, step, alpha) || !(eta >= 1.0 / N))
    return diag::arguments_error("MFAG_alpha_eta_star_x");
  scan_positions(Ball::star, N, grid, mu, eta, M, x_min, x_max, step, alpha);
  return 1;
}

VORTANE_API int MFAG_alpha_eta_c_x(int N, const double* grid, const double* mu, double eta, int M, double x_min,
                                   double x_max, double step, double* alpha) {
  if (!position_arguments(N, mu, M, x_min, x_max, step, alpha) || !(eta >= 1.0 / N))
    return diag::arguments_error("MFAG_alpha_eta_c_x");
  scan_positions(Ball::cent, N, grid, mu, eta, M, x_min, x_max, step, alpha);
  return 1;
}

VORTANE_API int MFAG_mch1d(int N, const double* I_n, const double* mu, int prog, int ball, short J, double S_min,
                           double S_max, int M, double* eta, double* x, double* alpha) {
  if (N <= 0 || mu == nullptr || J <= 0 || !(S_min >= 1.0) || !(S_max >= S_min) || M < N || eta == nullptr ||
      alpha == nullptr)
    return diag::arguments_error("MFAG_mch1d");
  // A scale the grid does not reach keeps the marker.
  fill(eta, static_cast<std::size_t>(J), kMissing);
  if (!MFAM_scale(N, S_min, S_max, J, eta, prog)) return diag::error("MFAM_scale");
  const auto m = static_cast<std::size_t>(M);

  if (M == N && J == 1 && ball == 0) {
    const double eta0 = eta[0];
    if (eta0 == kMissing) {
      // A progression code that gave no scale: no exponent either.
      fill(alpha, m, kMissing);
      if (x != nullptr) fill(x, m, kMissing);
      return 1;
    }
    if (eta0 == 1.0 / N) {
      if (!MFAG_alpha_n(N, mu, alpha)) return diag::error("MFAG_alpha_n");
    } else {
      if (!MFAG_alpha_eta(N, mu, eta0, alpha)) return diag::error("MFAG_alpha_eta");
    }
    if (x != nullptr) {
      if (I_n != nullptr) {
        for (std::size_t i = 0; i < m; ++i) x[i] = I_n[i];
      } else {
        // The abscissae step by the scale, as the ball of each cell is eta0 wide.
        x[0] = 0.0;
        for (std::size_t i = 1; i < m; ++i) x[i] = x[i - 1] + eta0;
      }
    }
    return 1;
  }

  // The scales are independent: each on the pool (each ball scan has cursors of its own).
  const auto scale = [&](std::size_t j) {
    double* block = alpha + static_cast<std::size_t>(j) * m;
    double* at = x != nullptr ? x + static_cast<std::size_t>(j) * m : nullptr;
    const double e = eta[j];
    if (e == kMissing) {
      fill(block, m, kMissing);
      if (at != nullptr) fill(at, m, kMissing);
      return true;
    }
    if (prog == 2) {
      fill(block, m, kMissing);
      if (!MFAG_alpha_eta_j(N, mu, e, block)) return diag::error("MFAG_alpha_eta_j"), false;
      if (at != nullptr && !MFAM_linspace(M, 0.0, 1.0 - e, at)) return diag::error("MFAG_linspace"), false;
      return true;
    }
    // M evenly spaced positions over the ball's range (a single position needs no spacing).
    const auto spaced = [M](double span) { return M > 1 ? span / (M - 1) : span; };
    const double ball_size = vortane::grain::as_placed(e);  // a scale of 1 leaves no position
    double lo = 0.0, hi = 0.0;
    switch (ball) {
      case 0:
        lo = 0.0;
        hi = 1.0 - ball_size;
        if (!MFAG_alpha_eta_x(N, I_n, mu, ball_size, M, lo, hi, spaced(1.0 - ball_size), block))
          return diag::error("MFAG_alpha_eta_x"), false;
        break;
      case 1:
        lo = ball_size;
        hi = 1.0 - 2.0 * ball_size;
        if (!MFAG_alpha_eta_star_x(N, I_n, mu, ball_size, M, lo, hi, spaced(1.0 - 3.0 * ball_size), block))
          return diag::error("MFAG_alpha_eta_star_x"), false;
        break;
      case 2:
        lo = ball_size / 2.0;
        hi = 1.0 - ball_size / 2.0;
        if (!MFAG_alpha_eta_c_x(N, I_n, mu, ball_size, M, lo, hi, spaced(1.0 - ball_size), block))
          return diag::error("MFAG_alpha_eta_c_x"), false;
        break;
      default:
        return diag::arguments_error("MFAG_mch1d"), false;
    }
    if (at != nullptr && !MFAM_linspace(M, lo, hi, at)) return diag::error("MFAG_linspace"), false;
    return true;
  };
  if (!vortane::threads::parallel_for(static_cast<std::size_t>(J), 16.0 * static_cast<double>(m), scale)) return 0;
  return 1;
}

}  // extern "C"
