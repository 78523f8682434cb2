// Window estimators of the large-deviation spectrum.
//
// Instead of the crossings of the exponent curve, every position j looks at the range
// [mn_j, mx_j] of the exponents in a window of r = floor(eta / dx) positions on each side
// (clipped to the array):
//
//        j - r          j          j + r
//     ----[=============*=============]----      covered positions max(0, j-r) ... min(M-1, j+r)
//
// and, for a grid value y with its precision interval [y - eps, y + eps], counts how much of
// that interval the range covers, provided alpha[j] itself lies in it:
//     v_j(y) = |[y - eps, y + eps] n [mn_j, mx_j]|      (1 for a constant window)
// weighted by the window's share of a full window, (covered - 1) / (2r), which halves the
// weight of the two end positions. The probability of the level is
//     pc(y) = sum_j dx v_j(y) share_j / (2 eps),
// and the kernel variant replaces v_j by a 100-point sum of K((t - y) / eps)^5 over the range.
// The window extremes do not depend on the level, so the estimators find them once per position
// and then spend O(1) (O(100) with a kernel) per position and grid value.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "grain/spectrum_internal.hpp"
#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "support/work_array.hpp"
#include "vortane/exponents.h"
#include "vortane/spectra.h"

namespace {

namespace diag = vortane::diag;
using vortane::WorkArray;

// The window of position j: its half-width r, the covered positions lo ... hi, and the extremes
// of the exponents over them.
struct Window {
  double r;
  int lo, hi;
  double mn, mx;

  double share() const { return static_cast<double>(hi - lo) / (2.0 * r); }
};

// r = floor(eta / dx) >= 1 whenever eta >= dx > 0; clipped to the array before any index is
// formed, so a window wider than the data covers the data.
Window window_of(int M, double dx, const double* alpha, int j, double eta) {
  Window w;
  w.r = std::floor(eta / dx);
  const double reach = std::min(w.r, static_cast<double>(M));
  w.lo = static_cast<int>(std::max(0.0, static_cast<double>(j) - reach));
  w.hi = static_cast<int>(std::min(static_cast<double>(M - 1), static_cast<double>(j) + reach));
  w.mn = alpha[w.lo];
  w.mx = alpha[w.lo];
  for (int k = w.lo + 1; k <= w.hi; ++k) {
    if (alpha[k] < w.mn) w.mn = alpha[k];
    if (alpha[k] > w.mx) w.mx = alpha[k];
  }
  return w;
}

bool outside(double value, double y, double eps) { return value < y - eps || value > y + eps; }

// |[y - eps, y + eps] n [mn, mx]|, or 1 for a constant window.
double covered(const Window& w, double y, double eps) {
  if (w.mx == w.mn) return 1.0;
  return std::min(y + eps, w.mx) - std::max(y - eps, w.mn);
}

double window_weight(const Window& w, double value, double y, double eps) {
  if (outside(value, y, eps)) return 0.0;
  return covered(w, y, eps) * static_cast<double>(w.hi - w.lo) / (2.0 * w.r);
}

double kernel_weight(const Window& w, double value, double y, double eps, MFAG_kernel K) {
  if (outside(value, y, eps)) return 0.0;
  if (K == nullptr) return covered(w, y, eps);
  const double D = (w.mx - w.mn) / 99.0;
  double sum = 0.0;
  for (int i = 0; i < 100; ++i) sum += D * std::pow(K((w.mn + static_cast<double>(i) * D - y) / eps), 5.0);
  return sum;
}

bool window_arguments(int M, double dx, const double* alpha, double eta) {
  return M > 0 && dx > 0.0 && alpha != nullptr && eta >= dx;
}

// The windows of all M positions, found once for every level.
WorkArray<Window> windows_of(int M, double dx, const double* alpha, double eta) {
  WorkArray<Window> all(static_cast<std::size_t>(M));
  if (all)
    for (int j = 0; j < M; ++j) all[j] = window_of(M, dx, alpha, j, eta);
  return all;
}

}  // namespace

extern "C" {

VORTANE_API double MFAG_g_eta_epsilon_x_y(int M, double dx, const double* alpha, int j, double eta, double eps,
                                          double y) {
  if (!window_arguments(M, dx, alpha, eta) || j < 0 || j >= M || !(eps > 0.0)) {
    diag::arguments_error("MFAG_g_eta_epsilon_x_y");
    return 0.0;
  }
  if (outside(alpha[j], y, eps)) return 0.0;
  return window_weight(window_of(M, dx, alpha, j, eta), alpha[j], y, eps);
}

VORTANE_API double MFAG_kg_eta_epsilon_x_alpha(int M, double dx, const double* alpha, int j, double eta, double eps,
                                               MFAG_kernel K, double y) {
  if (!window_arguments(M, dx, alpha, eta) || j < 0 || j >= M || !(eps > 0.0)) {
    diag::arguments_error("MFAG_g_eta_epsilon_x_alpha");
    return 0.0;
  }
  if (outside(alpha[j], y, eps)) return 0.0;
  return kernel_weight(window_of(M, dx, alpha, j, eta), alpha[j], y, eps, K);
}

VORTANE_API int MFAG_vpc_eta_epsilon_y(int M, double dx, const double* alpha, double eta, short Na, double eps,
                                       const double* a, double* pc) {
  if (!window_arguments(M, dx, alpha, eta) || Na <= 0 || !(eps > 0.0) || a == nullptr || pc == nullptr)
    return diag::arguments_error("MFAG_vpc_eta_epsilon_y");
  WorkArray<Window> windows = windows_of(M, dx, alpha, eta);
  if (!windows) return diag::malloc_error();
  for (int i = 0; i < Na; ++i) {
    if (!vortane::progress::report(static_cast<double>(i) / Na)) return 0;
    double sum = 0.0;
    for (int j = 0; j < M; ++j) sum += dx * window_weight(windows[j], alpha[j], a[i], eps) / (2.0 * eps);
    pc[i] = sum;
  }
  return 1;
}

VORTANE_API int MFAG_vkcpe(int M, double dx, const double* alpha, double eta, MFAG_kernel K, int Na, double eps,
                           const double* a, double* pc) {
  if (!window_arguments(M, dx, alpha, eta) || !(eps > 0.0) || Na <= 0 || a == nullptr || pc == nullptr)
    return diag::arguments_error("MFAG_vkcpe");
  WorkArray<Window> windows = windows_of(M, dx, alpha, eta);
  if (!windows) return diag::malloc_error();
  // Each window weight integrates the kernel over 100 points: a grid value is long work at
  // large M, so progress is reported every few thousand windows.
  for (int i = 0; i < Na; ++i) {
    double sum = 0.0;
    for (int j = 0; j < M; ++j) {
      if (j % 4096 == 0 && !vortane::progress::report((i + static_cast<double>(j) / M) / Na)) return 0;
      sum += dx * (1.0 / (2.0 * eps)) * kernel_weight(windows[j], alpha[j], a[i], eps, K);
    }
    pc[i] = sum;
  }
  return 1;
}

VORTANE_API int MFAG_vcfge(int M, double dx, const double* alpha, double eta, int norm, short Na, double* eps,
                           double* a, double* pc, double* fg) {
  if (!window_arguments(M, dx, alpha, eta) || Na <= 0 || eps == nullptr || !(eps[0] >= 0.0) || a == nullptr ||
      pc == nullptr || fg == nullptr)
    return diag::arguments_error("MFAG_vcfge");
  if (!vortane::grain::exponent_grid(M, 1, alpha, Na, a)) return diag::error("MFAG_hoelder");
  if (eps[0] == 0.0 && !MFAG_adaptation(M, alpha, Na, a, eps, 0)) return diag::error("MFAM_adaptation");
  if (!MFAG_vpc_eta_epsilon_y(M, dx, alpha, eta, Na, eps[0], a, pc)) return diag::error("MFAG_vpc_eta_epsilon_y");
  if (!MFAG_norm(norm, eta, Na, nullptr, pc, fg)) return diag::error("MFAG_norm");
  return 1;
}

}  // extern "C"
