// Box-counting spectra of exponents sampled at M = 2^m increasing positions.
//
// For each level a, the positions where the exponent equals a are found in one of three ways:
//   tolerance     every sample with |alpha[k] - a| < eps;
//   interpolated  every segment of the exponent curve that crosses a, at the linear
//                 interpolation of the crossing (or its left end when the segment is nearly
//                 flat, |slope| <= 0.1), and the last sample when it equals a exactly;
//   runs          maximal runs of consecutive samples within eps, each as [x_l, x_r] with x_r
//                 the first sample after the run.
// The positions are covered with intervals of length c = 2^-n; for increasing positions the
// covered length is c plus the capped gaps,
//     pc = c + sum min(c, xe[i+1] - xe[i])                      (positions)
//     pc = c + sum min(c, xr[i] - xl[i]) + min(c, xl[i+1] - xr[i])    (runs, all but the last)
// and the dimension is fg = 1 + log2(pc) / n, 0 when the level is covered by one interval or
// none. A separate routine places, on the 2^n cells of a measure, the positions where a per-cell
// exponent meets a level, inside the cell from the contents of the cell and its neighbours.
#include <cmath>
#include <cstddef>

#include "grain/spectrum_internal.hpp"
#include "support/diagnostics.hpp"
#include "support/work_array.hpp"
#include "vortane/spectra.h"

namespace {

namespace diag = vortane::diag;
using vortane::WorkArray;
using vortane::grain::cells_of;
using vortane::grain::kMaxResolution;

bool resolution_ok(short n) { return n > 0 && n <= kMaxResolution; }

double capped(double gap, double c) { return c < gap ? c : gap; }

// Covered length of the positions xe[0 ... count-1] with intervals of length 2^-n.
double MFAG_pc_2_n_alpha(short n, int count, const double* xe) {
  if (!resolution_ok(n) || count <= 0 || xe == nullptr) {
    diag::arguments_error("MFAG_pc_2_n_alpha");
    return 0.0;
  }
  const double c = std::pow(2.0, -static_cast<double>(n));
  double pc = c;
  for (int i = 0; i + 1 < count; ++i) pc += capped(xe[i + 1] - xe[i], c);
  return pc;
}

// Covered length of the runs [xl[i], xr[i]]: each run but the last adds its own length and the
// gap to the next, each capped at 2^-n.
double MFAG_pc_2_n_alpha_lr(short n, int count, const double* xl, const double* xr) {
  if (!resolution_ok(n) || count <= 0 || xl == nullptr || xr == nullptr) {
    diag::arguments_error("MFAG_pc_2_n_alpha_lr");
    return 0.0;
  }
  const double c = std::pow(2.0, -static_cast<double>(n));
  double pc = c;
  for (int i = 0; i + 1 < count; ++i) pc += capped(xr[i] - xl[i], c) + capped(xl[i + 1] - xr[i], c);
  return pc;
}

}  // namespace

extern "C" {

VORTANE_API int MFAG_star_2_n_x(short n, const double* mu, const double* alpha, double a, double eps, int* count,
                                double* x) {
  if (!resolution_ok(n) || mu == nullptr || alpha == nullptr || !(a > 0.0) || !(eps >= 0.0) || count == nullptr ||
      x == nullptr)
    return diag::arguments_error("MFAG_star_2_n_x");
  const int N = cells_of(n);
  const double cells = static_cast<double>(N);
  const double h = std::pow(2.0, -static_cast<double>(n));
  int i = 0;
  for (int j = 0; j + 2 < N; ++j) {
    if (std::fabs(alpha[j] - a) < eps) {
      x[i++] = static_cast<double>(j) / cells;
    } else if (std::fabs(alpha[j + 1] - a) >= eps &&
               ((alpha[j] < a && a < alpha[j + 1]) || (alpha[j + 1] < a && a < alpha[j]))) {
      // The content of cell j with both neighbours; nothing lies left of cell 0.
      const double left = j > 0 ? mu[j - 1] : 0.0;
      const double S = left + mu[j] + mu[j + 1];
      const double D = mu[j + 2] - mu[j];
      // With D = 0 the placement has no value: the cell is reported at its left end.
      x[i++] = D != 0.0 ? (std::pow(3.0 * h, a) + static_cast<double>(j) - S / D) / cells
                        : static_cast<double>(j) / cells;
    }
  }
  *count = i;
  return 1;
}

VORTANE_API int MFAG_2_m_x_epsilon(short m, const double* x, const double* alpha, double a, double eps, int* count,
                                   double* xe) {
  if (!resolution_ok(m) || x == nullptr || alpha == nullptr || !(a > 0.0) || !(eps > 0.0) || count == nullptr ||
      xe == nullptr)
    return diag::arguments_error("MFAG_2_m_x_epsilon");
  const int M = cells_of(m);
  int i = 0;
  for (int k = 0; k < M; ++k)
    if (std::fabs(alpha[k] - a) < eps) xe[i++] = x[k];
  *count = i;
  return 1;
}

VORTANE_API int MFAG_2_m_x_interpol(short m, const double* x, const double* alpha, double a, int* count,
                                    double* xe) {
  if (!resolution_ok(m) || x == nullptr || alpha == nullptr || count == nullptr || xe == nullptr)
    return diag::error("MFAG_2_m_x_interpol");
  const int M = cells_of(m);
  int i = 0;
  for (int k = 0; k + 1 < M; ++k) {
    const double from = alpha[k], to = alpha[k + 1];
    if (!((from <= a && a < to) || (to < a && a <= from))) continue;
    const double slope = (to - from) / (x[k + 1] - x[k]);
    xe[i++] = std::fabs(slope) > 0.1 ? x[k] + (a - from) / slope : x[k];
  }
  if (alpha[M - 1] == a) xe[i++] = x[M - 1];
  *count = i;
  return 1;
}

VORTANE_API int MFAG_2_m_x_lr(short m, const double* x, const double* alpha, double a, double eps, double* xl,
                              double* xr, int* count) {
  if (!resolution_ok(m) || x == nullptr || alpha == nullptr || !(a > 0.0) || !(eps > 0.0) || xl == nullptr ||
      xr == nullptr || count == nullptr)
    return diag::arguments_error("MFAG_2_m_x_lr");
  const int M = cells_of(m);
  int i = 0;
  int k = 0;
  while (k < M) {
    if (!(std::fabs(alpha[k] - a) < eps)) {
      ++k;
      continue;
    }
    xl[i] = x[k];
    while (k < M && std::fabs(alpha[k] - a) < eps) ++k;
    // A run that lasts to the last sample ends there.
    xr[i] = k < M ? x[k] : x[M - 1];
    ++i;
  }
  *count = i;
  return 1;
}

VORTANE_API int MFAG_fgc_2_n_epsilon(short n, short m, const double* x, const double* alpha, short L,
                                     const double* levels, double eps, int interpol, int lr, int normpc, int normfg,
                                     double* pc, double* fg, int verbose) {
  if (!resolution_ok(n) || !resolution_ok(m) || alpha == nullptr || L < 0 || levels == nullptr || !(eps > 0.0) ||
      pc == nullptr || fg == nullptr)
    return diag::arguments_error("MFAG_fgc_2_n_epsilon");
  const int N = cells_of(n);
  const int M = cells_of(m);
  const bool runs = lr != 0;
  const bool crossings = !runs && interpol != 0;

  WorkArray<double> first(static_cast<std::size_t>(M));
  WorkArray<double> second(runs ? static_cast<std::size_t>(M) : 0);
  if (!first || !second) return diag::malloc_error();

  double P = 0.0;
  long long total = 0;  // the positions of all levels so far
  for (int i = 0; i < L; ++i) {
    int count = 0;
    if (runs) {
      if (!MFAG_2_m_x_lr(m, x, alpha, levels[i], eps, first.data(), second.data(), &count))
        return diag::error("MFAG_2_m_x_lr");
      pc[i] = count > 0 ? MFAG_pc_2_n_alpha_lr(n, count, first.data(), second.data()) : 0.0;
    } else if (crossings) {
      if (!MFAG_2_m_x_interpol(m, x, alpha, levels[i], &count, first.data())) return diag::error("MFAG_2_m_x_interpol");
      pc[i] = count > 0 ? MFAG_pc_2_n_alpha(n, count, first.data()) : 0.0;
    } else {
      if (!MFAG_2_m_x_epsilon(m, x, alpha, levels[i], eps, &count, first.data()))
        return diag::error("MFAG_2_m_x_epsilon");
      pc[i] = count > 0 ? MFAG_pc_2_n_alpha(n, count, first.data()) : 0.0;
    }
    if (normpc != 0 && pc[i] > P) P = pc[i];

    if (verbose != 0) {
      using diag::Stream;
      if (runs) {
        for (int p = 0; p < count; ++p) diag::writef(Stream::error, "[%e,%e]\n", first[p], second[p]);
        diag::writef(Stream::error, "# of [x_l,x_r]: %d\n", count);
        diag::writef(Stream::error, "pc_2_n_alpha:%f\n", pc[i]);
      } else {
        for (int p = 0; p < count; ++p) diag::writef(Stream::error, "x_e_%d:%e\n", p, first[p]);
        diag::writef(Stream::error, "alpha_%d: %f\n", i, levels[i]);
        diag::writef(Stream::error, "# of x_e: %d\n", count);
        diag::writef(Stream::error, "pc_2_n_alpha:%f\n", pc[i]);
      }
      diag::writef(Stream::error, "two_pow_m: %d\n", M);
      diag::writef(Stream::error, "sum_L: %lld\n", total);
    }
    total += count;
  }

  double F = 0.0;
  for (int i = 0; i < L; ++i) {
    if (static_cast<double>(N) * pc[i] > 1.0) {
      if (normpc != 0) pc[i] = pc[i] / P;
      fg[i] = 1.0 + std::log(pc[i]) / (static_cast<double>(n) * std::log(2.0));
      if (normfg != 0 && fg[i] > F) F = fg[i];
    } else {
      fg[i] = 0.0;
    }
  }
  if (normfg != 0 && F != 0.0)
    for (int i = 0; i < L; ++i) fg[i] = fg[i] / F;
  return 1;
}

}  // extern "C"
