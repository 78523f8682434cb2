// Coarse-grained oscillations of a sampled function.
//
// At sample i the window of size eta covers r = floor(eta / (2 dx)) whole samples on each side,
// and the remaining fraction phi of a sample spacing is covered by two end points interpolated
// linearly towards the next samples out:
//
//        left end                                   right end
//           v                                           v
//   ... [i-r-1] ~ [i-r] ... [i-1] [i] [i+1] ... [i+r] ~ [i+r+1] ...
//                  |<------------ window ----------->|
//
// Near the ends of the array the window turns one-sided: the first r samples look only to the
// right (i ... i+r, with the right end point), the last r only to the left (i-r ... i, with the
// left end point). An end point needs both of its samples inside the array. A window wider than
// the array (2r > N, which the exponent engines never ask for) is cut at the array's ends.
//
// The four quantities differ only in what they fold over the window: extremes (with or without
// their abscissae), the largest increment from the centre, or the p-th mean of the increments.
// The p-th mean scans every window afresh, in increasing index order: O(N (2r + 1)). The
// extremes follow the windows instead, with queues of the candidates for the largest and the
// smallest value: within each zone both ends of the window only move forward, so each sample
// enters and leaves a queue once, O(N) in all. max and min do not round, and of equal values the
// first keeps its place as in a scan, so the extremes and their abscissae are the scan's; a
// function with a NaN or an infinity is scanned. Each output depends on its window alone, so
// stretches of samples compute on the thread pool.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "grain/loops.hpp"
#include "support/diagnostics.hpp"
#include "support/keywords.hpp"
#include "support/progress.hpp"
#include "support/sliding_extremes.hpp"
#include "support/threads.hpp"
#include "vortane/oscillation.h"

namespace {

namespace diag = vortane::diag;

// One sample's window: the samples lo ... hi, which end points exist, and whether the window is
// one-sided.
struct Window {
  std::ptrdiff_t lo = 0;
  std::ptrdiff_t hi = 0;
  bool left_end = false;
  bool right_end = false;
  bool edge = false;
};

// The windows of one call: N samples, r whole samples per side and the fraction phi.
class Windows {
 public:
  Windows(int N, double dx, const double* f, double eta) : n_(N), f_(f), dx_(dx), eta_(eta) {
    const double half = eta / (2.0 * dx);
    // A window of N samples or more per side reaches every sample and no end point, so r is held
    // there (this also keeps a huge eta / dx out of the integer conversion).
    if (half >= static_cast<double>(N)) {
      r_ = N;
      phi_ = 0.0;
    } else {
      const double whole = std::floor(half);
      r_ = static_cast<std::ptrdiff_t>(whole);
      phi_ = half - whole;
    }
  }

  std::ptrdiff_t size() const { return n_; }
  std::ptrdiff_t radius() const { return r_; }
  double phi() const { return phi_; }
  // The part of the array sample i's window lies in: 0 one-sided to the right, 1 centred, 2
  // one-sided to the left. Within a part both ends of the window never move back.
  int zone(std::ptrdiff_t i) const { return i < r_ ? 0 : i < n_ - r_ ? 1 : 2; }

  Window at(std::ptrdiff_t i) const {
    Window w;
    if (i < r_) {
      w.lo = i;
      w.hi = std::min(i + r_, n_ - 1);
      w.right_end = i + r_ + 1 <= n_ - 1;
      w.edge = true;
    } else if (i < n_ - r_) {
      w.lo = i - r_;
      w.hi = i + r_;
      w.left_end = i - r_ - 1 >= 0;
      w.right_end = i + r_ + 1 <= n_ - 1;
    } else {
      w.lo = std::max<std::ptrdiff_t>(i - r_, 0);
      w.hi = i;
      w.left_end = i - r_ - 1 >= 0;
      w.edge = true;
    }
    return w;
  }

  // The interpolated end points of sample i's window and their abscissae.
  double left_value(std::ptrdiff_t i) const { return f_[i - r_] + phi_ * (f_[i - r_ - 1] - f_[i - r_]); }
  double right_value(std::ptrdiff_t i) const { return f_[i + r_] + phi_ * (f_[i + r_ + 1] - f_[i + r_]); }
  double left_abscissa(std::ptrdiff_t i) const { return static_cast<double>(i) * dx_ - eta_ / 2.0; }
  double right_abscissa(std::ptrdiff_t i) const { return static_cast<double>(i) * dx_ + eta_ / 2.0; }
  double abscissa(std::ptrdiff_t j) const { return static_cast<double>(j) * dx_; }

 private:
  std::ptrdiff_t n_;
  const double* f_;
  double dx_;
  double eta_;
  std::ptrdiff_t r_ = 0;
  double phi_ = 0.0;
};

// The extremes of a window and where they are reached; a value replaces an extreme only when
// strictly beyond it, so the first of equal values keeps its place.
struct Extremes {
  double max, min, at_max, at_min;

  Extremes(double v, double at) : max(v), min(v), at_max(at), at_min(at) {}
  void add(double v, double at) {
    if (v > max) max = v, at_max = at;
    if (v < min) min = v, at_min = at;
  }
};

// The extremes of sample i's window: its samples in index order, then, when phi != 0, the left
// end point and the right one where the zone has them.
Extremes extremes_at(const Windows& win, const double* f, std::ptrdiff_t i) {
  const Window w = win.at(i);
  Extremes e(f[w.lo], win.abscissa(w.lo));
  for (std::ptrdiff_t j = w.lo + 1; j <= w.hi; ++j) e.add(f[j], win.abscissa(j));
  if (win.phi() != 0.0) {
    if (w.left_end) e.add(win.left_value(i), win.left_abscissa(i));
    if (w.right_end) e.add(win.right_value(i), win.right_abscissa(i));
  }
  return e;
}

// Samples per item of the loops over positions: every output depends on its own window only,
// so stretches of samples are independent.
constexpr auto kStretch = static_cast<std::ptrdiff_t>(vortane::grain::kStretch);

// Calls visit(i, window, largest, smallest) for every sample i, with its window and the indices
// of its extreme samples (end points aside); false when the queues cannot be had or f holds a NaN
// or an infinity, for the caller to scan the windows. Stretches of samples run on the pool, each
// with queues of its own started at its first window: the queues hold the same candidates
// whatever sample they started at, so the extremes are those of one pass. A stretch spans eight
// windows at least, which keeps the cost of starting its queues small.
template <class Visit>
bool for_each_window_extremes(const Windows& win, const double* f, Visit&& visit) {
  const std::ptrdiff_t n = win.size();
  for (std::ptrdiff_t i = 0; i < n; ++i)
    if (!std::isfinite(f[i])) return false;
  // A window holds at most min(2r + 1, n) samples; a move adds one before it drops one.
  const std::ptrdiff_t span = std::min(2 * win.radius() + 1, n);
  const std::ptrdiff_t stretch = std::max(kStretch, 8 * span);
  const auto stretches = static_cast<std::size_t>((n + stretch - 1) / stretch);
  const bool whole = vortane::threads::parallel_for(stretches, 8.0 * static_cast<double>(stretch), [&](std::size_t s) {
    const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(s) * stretch, last = std::min(n, first + stretch);
    vortane::SlidingExtremes q(f, static_cast<std::size_t>(span) + 2);
    if (!q) return false;
    int zone = -1;
    for (std::ptrdiff_t i = first; i < last; ++i) {
      const Window w = win.at(i);
      if (win.zone(i) != zone) {
        zone = win.zone(i);
        q.restart(w.lo);
      }
      q.move_to(w.lo, w.hi);
      visit(i, w, q.largest(), q.smallest());
    }
    return true;
  });
  // A stopped command is not scanned again: the routine then fails (see stopped below).
  return whole || vortane::progress::stopped();
}

// The extremes of sample i's window from the indices of its extreme samples, then its end points
// as extremes_at adds them.
Extremes with_end_points(const Windows& win, const Window& w, const double* f, std::ptrdiff_t i, std::ptrdiff_t hi,
                         std::ptrdiff_t lo) {
  Extremes e(f[hi], win.abscissa(hi));
  e.min = f[lo];
  e.at_min = win.abscissa(lo);
  if (win.phi() != 0.0) {
    if (w.left_end) e.add(win.left_value(i), win.left_abscissa(i));
    if (w.right_end) e.add(win.right_value(i), win.right_abscissa(i));
  }
  return e;
}

// The result of a routine whose loop on the pool was stopped with its command: a failure, its
// values being partial.
int finished() { return vortane::progress::stopped() ? 0 : 1; }

bool common_arguments(int N, double dx, const double* f, double eta) {
  return N > 0 && dx > 0.0 && f != nullptr && eta >= dx;
}

}  // namespace

extern "C" {

VORTANE_API int MFAM_osc_eta_x(int N, double dx, const double* f, double eta, double* osc) {
  if (!common_arguments(N, dx, f, eta) || osc == nullptr) return diag::arguments_error("MFAM_osc_eta_x");
  const Windows win(N, dx, f, eta);
  const auto write = [&](std::ptrdiff_t i, const Extremes& e) { osc[i] = std::fabs(e.max - e.min); };
  if (!for_each_window_extremes(win, f, [&](std::ptrdiff_t i, const Window& w, std::ptrdiff_t hi, std::ptrdiff_t lo) {
        write(i, with_end_points(win, w, f, i, hi, lo));
      }))
    for (std::ptrdiff_t i = 0; i < win.size(); ++i) write(i, extremes_at(win, f, i));
  return finished();
}

VORTANE_API int MFAM_osc_eta_deltax(int N, double dx, const double* f, double eta, double* dX, double* osc) {
  if (!common_arguments(N, dx, f, eta) || dX == nullptr || osc == nullptr)
    return diag::arguments_error("MFAM_osc_eta_deltax");
  const Windows win(N, dx, f, eta);
  const auto write = [&](std::ptrdiff_t i, const Extremes& e) {
    dX[i] = std::fabs(e.at_max - e.at_min);
    osc[i] = std::fabs(e.max - e.min);
  };
  if (!for_each_window_extremes(win, f, [&](std::ptrdiff_t i, const Window& w, std::ptrdiff_t hi, std::ptrdiff_t lo) {
        write(i, with_end_points(win, w, f, i, hi, lo));
      }))
    for (std::ptrdiff_t i = 0; i < win.size(); ++i) write(i, extremes_at(win, f, i));
  return finished();
}

VORTANE_API int MFAM_Linfty_eta_x(int N, double dx, const double* f, double eta, double* out) {
  if (!common_arguments(N, dx, f, eta) || out == nullptr) return diag::arguments_error("MFAM_Linfty_eta_x");
  const Windows win(N, dx, f, eta);
  // |f[i] - f[j]| grows as f[j] moves away from f[i] (subtraction rounds monotonically): the
  // largest is at the window's largest or smallest sample.
  if (for_each_window_extremes(win, f, [&](std::ptrdiff_t i, const Window&, std::ptrdiff_t hi, std::ptrdiff_t lo) {
        out[i] = std::max(std::max(0.0, std::fabs(f[i] - f[hi])), std::fabs(f[i] - f[lo]));
      }))
    return finished();
  for (std::ptrdiff_t i = 0; i < win.size(); ++i) {
    const Window w = win.at(i);
    double largest = 0.0;
    for (std::ptrdiff_t j = w.lo; j <= w.hi; ++j) largest = std::max(largest, std::fabs(f[i] - f[j]));
    out[i] = largest;
  }
  return 1;
}

VORTANE_API int MFAM_Lp_eta_x(int N, double dx, const double* f, double p, double eta, double* out) {
  if (!common_arguments(N, dx, f, eta) || out == nullptr) return diag::arguments_error("MFAM_Lp_eta_x");
  const Windows win(N, dx, f, eta);
  const double weight = dx / eta;
  const std::ptrdiff_t n = win.size();
  // Every window is summed afresh in index order: stretches of samples run on the pool.
  const double cost = 20.0 * static_cast<double>(std::min(2 * win.radius() + 1, n));
  vortane::grain::for_each_position(static_cast<std::size_t>(n), cost, [&](std::size_t at) {
    const auto i = static_cast<std::ptrdiff_t>(at);
    const Window w = win.at(i);
    double sum = 0.0;
    for (std::ptrdiff_t j = w.lo; j <= w.hi; ++j) sum += weight * std::pow(std::fabs(f[i] - f[j]), p);
    if (w.edge) {
      // A one-sided window sees half the increments: doubling stands in for the missing side.
      out[i] = std::pow(2.0 * sum, 1.0 / p);
      return;
    }
    if (w.left_end) sum += weight * std::pow(std::fabs(f[i] - win.left_value(i)), p);
    if (w.right_end) sum += weight * std::pow(std::fabs(f[i] - win.right_value(i)), p);
    out[i] = std::pow(sum, 1.0 / p);
  });
  return finished();
}

VORTANE_API int MFAM_osc_eta_xy(int Nx, int Ny, const double* f, double eta, double* out) {
  if (Nx <= 0 || Ny <= 0 || f == nullptr || !(eta >= 1.0 / Ny) || !(eta >= 1.0 / Nx) || out == nullptr)
    return diag::arguments_error("MFAM_osc_eta_xy");
  const double half_x = std::floor(eta * Nx / 2.0);
  const double half_y = std::floor(eta * Ny / 2.0);
  // A half-window of half the surface or more leaves no interior point to write.
  if (2.0 * half_x >= Nx || 2.0 * half_y >= Ny) return 1;
  const auto rx = static_cast<std::ptrdiff_t>(half_x);
  const auto ry = static_cast<std::ptrdiff_t>(half_y);
  const std::ptrdiff_t rows = Nx, cols = Ny;
  for (std::ptrdiff_t i = rx; i < rows - rx; ++i) {
    for (std::ptrdiff_t j = ry; j < cols - ry; ++j) {
      double max = f[(i - rx) * cols + (j - ry)];
      double min = max;
      for (std::ptrdiff_t a = i - rx; a <= i + rx; ++a) {
        for (std::ptrdiff_t b = j - ry; b <= j + ry; ++b) {
          const double v = f[a * cols + b];
          if (v > max) max = v;
          if (v < min) min = v;
        }
      }
      out[i * cols + j] = max - min;
    }
  }
  return 1;
}

VORTANE_API int MFAM_oscstr(const char* name, int* code, double* p) {
  static constexpr vortane::Keyword table[] = {{"osc", 0}, {"oscdelta", 2}, {"linfty", 3}};
  if (name == nullptr || code == nullptr) return 0;
  if (vortane::parse_keyword(name, code, table)) return 1;
  if (name[0] != 'l' || p == nullptr) return 0;
  *code = 4;
  *p = std::strtod(name + 1, nullptr);
  return 1;
}

}  // extern "C"
