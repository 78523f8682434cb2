// Kernel density estimation, bandwidth rules, and histograms of distinct values.
//
// MFAM_kpdf estimates the density of a sample at J points spread evenly over its range. A
// window of half-width h centred near an end of the sample would reach past it, where there
// are no samples to count, and the estimate would sag. Such a window is shrunk on the side that
// passes the end, so that it ends exactly at the extreme sample:
//
//        x[0]      t                          the left part of the window at t is rescaled
//         |<-------|-------->|                by t - x[0] instead of h: samples left of t
//      |<----------|-------->|                are measured against the distance to x[0].
//          h > t - x[0]
//
// The two end points are estimated with the plain window. Bandwidths come from MFAM_adaptation,
// either one value for every point or, with the "adaptdev" rule, a wide window where the sample
// is sparse (left of its first large gap) and a narrow one elsewhere.
//
// MFAM_khistogram smooths the histogram of distinct values instead: each class (but the first
// and the last) contributes its count through a kernel centred on its value.
#include <algorithm>
#include <cmath>

#include "support/search_start.hpp"
#include "support/diagnostics.hpp"
#include "support/work_array.hpp"
#include "support/missing.hpp"
#include "toolkit/kernel_codes.hpp"
#include "vortane/density.h"
#include "vortane/grids.h"

namespace diag = vortane::diag;

namespace {

using vortane::kMaximumStart;
using vortane::kMinimumStart;
using vortane::kMissing;
using Kernel = vortane::KernelFn;
using vortane::kernel_of;

bool has_nan(int n, const double* x) {
  for (int i = 0; i < n; ++i)
    if (std::isnan(x[i])) return true;
  return false;
}

// Ascending sort with the library's comparator (NaN samples are refused before this).
void sort_ascending(int n, double* x) {
  std::sort(x, x + n, [](double a, double b) { return MFAM_compare(&a, &b) < 0; });
}

bool usable_bandwidth(double h) { return std::isfinite(h) && h > 0.0; }

// The smallest and largest of the widths considered by a rule: the non-zero gaps of the sample,
// or binwidths[1 ... nb-1] (zeros included). found is false when there was none.
struct Extremes {
  double lo = kMinimumStart;
  double hi = kMaximumStart;
  bool found = false;
};

Extremes gap_extremes(int n, const double* x) {
  Extremes e;
  for (int s = 1; s < n; ++s) {
    const double gap = x[s] - x[s - 1];
    if (gap == 0.0) continue;
    e.found = true;
    if (gap < e.lo) e.lo = gap;
    if (gap > e.hi) e.hi = gap;
  }
  return e;
}

Extremes bin_extremes(int nb, const double* binwidths) {
  Extremes e;
  for (int k = 1; k < nb; ++k) {
    e.found = true;
    if (binwidths[k] < e.lo) e.lo = binwidths[k];
    if (binwidths[k] > e.hi) e.hi = binwidths[k];
  }
  return e;
}

int adaptation_refused() { return diag::arguments_error("MFAM_adaptation"); }

// Rule 4 ("adaptdev"): two bandwidths split at the middle of the extreme widths.
int adapt_two_widths(int n, const double* x, int nb, double* binwidths, bool bins, int J, double* h,
                     const double* points) {
  double lo = kMinimumStart;
  double hi = kMaximumStart;
  if (bins) {
    if (!MFAM_min_max(nb - 1, binwidths + 1, &lo, &hi))
      return diag::error("MFAM_min_max");
  } else {
    const Extremes e = gap_extremes(n, x);
    if (!e.found) return adaptation_refused();
    lo = e.lo;
    hi = e.hi;
  }
  if (!usable_bandwidth(lo) || !usable_bandwidth(hi)) return adaptation_refused();
  const double mid = (hi + lo) / 2;
  diag::writef(diag::Stream::error, "%f %f %f\n", lo, hi, mid);
  if (bins) {
    for (int k = 0; k < nb; ++k) binwidths[k] = binwidths[k] > mid ? hi : lo;
    return 1;
  }
  // The first gap above the middle; when none is (all non-zero gaps equal, so lo = hi), every
  // point takes the wide bandwidth, which is then the narrow one too.
  int s = 1;
  while (s < n && !(x[s] - x[s - 1] > mid)) ++s;
  for (int k = 0; k < J; ++k) h[k] = (s < n && !(points[k] < x[s])) ? lo : hi;
  return 1;
}

// Density at point t with bandwidth b, the window shrunk on a side that passes an end.
double interior_density(int n, const double* x, Kernel K, double t, double b) {
  const double left = t - x[0];
  const double right = x[n - 1] - t;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = x[i] - t;
    double u;
    if (d == 0.0) {
      // A sample at the point itself: distance 0, also when the point has rounded onto an end
      // of the sample and the shrunk side of the window is 0 wide (0 / 0 otherwise).
      u = 0.0;
    } else if (b > left) {
      u = d > 0.0 ? d / b : d / left;
    } else if (b > right) {
      u = d < 0.0 ? d / b : d / right;
    } else {
      u = d / b;
    }
    sum += K(u);
  }
  return sum / (n * b);
}

double plain_density(int n, const double* x, Kernel K, double t, double b) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += K((x[i] - t) / b);
  return sum / (n * b);
}

}  // namespace

extern "C" {

VORTANE_API int MFAM_adaptation(int n, const double* x, int nb, double* binwidths, int J, double* h, int rule,
                                const double* points, double* check) {
  if (n <= 0 || J <= 0 || x == nullptr || h == nullptr || points == nullptr || check == nullptr ||
      has_nan(n, x))
    return adaptation_refused();
  const bool bins = nb > 0 && binwidths != nullptr;
  double width = 0.0;
  switch (rule) {
    case 0: {
      // Standard deviation with divisor n.
      double sum = 0.0;
      for (int i = 0; i < n; ++i) sum += x[i];
      const double mean = sum / n;
      double squares = 0.0;
      for (int i = 0; i < n; ++i) squares += (x[i] - mean) * (x[i] - mean);
      const double sigma = std::sqrt(squares / n);
      width = 1.06 * sigma / std::pow(static_cast<double>(n), 0.2);
      break;
    }
    case 1:
    case 2: {
      const Extremes e = bins ? bin_extremes(nb, binwidths) : gap_extremes(n, x);
      if (!e.found) return adaptation_refused();
      width = rule == 1 ? e.lo : e.hi;
      break;
    }
    case 3: {
      double sum = 0.0;
      if (bins) {
        for (int k = 1; k < nb; ++k) sum += binwidths[k];
        width = sum / (nb - 1);
      } else {
        int nonzero = 0;
        for (int s = 1; s < n; ++s) {
          const double gap = x[s] - x[s - 1];
          sum += gap;
          if (gap != 0.0) ++nonzero;
        }
        // Counted in double: a huge nb given without bins must not overflow the int sum.
        width = sum / (static_cast<double>(nb) + nonzero);
      }
      break;
    }
    case 4:
      return adapt_two_widths(n, x, nb, binwidths, bins, J, h, points);
    default:
      return adaptation_refused();
  }
  if (!usable_bandwidth(width)) return adaptation_refused();
  for (int k = 0; k < J; ++k) h[k] = width;
  return 1;
}

VORTANE_API int MFAM_kpdf(int n, double* x, int kernel, int J, double* h, int rule, double* points,
                          double* density) {
  if (n <= 0 || J <= 0 || x == nullptr || h == nullptr || points == nullptr || density == nullptr ||
      has_nan(n, x))
    return diag::arguments_error("MFAM_kpdf");
  sort_ascending(n, x);
  if (!MFAM_linspace(J, x[0], x[n - 1], points))
    return diag::error("MFAM_linspace");
  const Kernel K = kernel_of(kernel);
  if (K == nullptr)
    return diag::arguments_error("MFAM_kpdf");
  if (!MFAM_adaptation(n, x, 0, nullptr, J, h, rule, points, density))
    return diag::error("MFAM_adaptation");
  density[0] = plain_density(n, x, K, points[0], h[0]);
  density[J - 1] = plain_density(n, x, K, points[J - 1], h[J - 1]);
  for (int k = 1; k < J - 1; ++k) density[k] = interior_density(n, x, K, points[k], h[k]);
  return 1;
}

VORTANE_API int MFAM_histogram(int n, double* x, int* nb, double* values, int* counts, double* widths) {
  if (n <= 0 || x == nullptr || nb == nullptr || values == nullptr || counts == nullptr || widths == nullptr ||
      has_nan(n, x))
    return diag::arguments_error("MFAM_histogram");
  sort_ascending(n, x);
  int k = 0;
  values[0] = x[0];
  counts[0] = 0;
  widths[0] = 0.0;
  for (int j = 0; j < n; ++j) {
    if (values[k] != kMissing && values[k] != x[j]) {
      ++k;
      values[k] = x[j];
      counts[k] = 0;
      widths[k] = values[k] - values[k - 1];
    }
    ++counts[k];
  }
  *nb = k + 1;
  return 1;
}

VORTANE_API int MFAM_khistogram(int n, double* x, int kernel, int J, double* h, int rule, double* points,
                                double* density) {
  if (n <= 0 || J <= 0 || x == nullptr || h == nullptr || points == nullptr || density == nullptr)
    return diag::arguments_error("MFAM_khistogram");
  const auto size = static_cast<std::size_t>(n);
  vortane::WorkArray<double> values(size);
  vortane::WorkArray<int> counts(size);
  vortane::WorkArray<double> widths(size);
  if (!values || !counts || !widths)
    return diag::error("malloc");
  int nb = 0;
  if (!MFAM_histogram(n, x, &nb, values.data(), counts.data(), widths.data()))
    return diag::error("MFAM_histogram");
  if (!MFAM_linspace(J, values[0], values[nb - 1], points))
    return diag::error("MFAM_linspace");
  const Kernel K = kernel_of(kernel);
  if (K == nullptr)
    return diag::arguments_error("MFAM_khistogram");
  if (!MFAM_adaptation(n, x, nb, widths.data(), J, h, rule, points, density))
    return diag::error("MFAM_adaptation");
  for (int k = 0; k < J; ++k) {
    double sum = 0.0;
    for (int c = 1; c <= nb - 2; ++c) {
      double w = h[k];
      if (rule == 4) {
        w = widths[c];
        diag::writef(diag::Stream::error, "%f\n", w);
      }
      sum += K((points[k] - values[c]) / w) * counts[c] / (n * w);
    }
    density[k] = sum;
  }
  return 1;
}

}  // extern "C"
