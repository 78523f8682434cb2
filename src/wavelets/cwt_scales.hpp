// The geometric walk of scales and the size of a sampled wavelet, shared by the continuous
// transform and its command so that the command's checks see exactly the engine's filters.
#pragma once

#include <cmath>

#include "vortane/cwt.h"

// The wavelet parameters read by CWT1D_MexHat and the Morlet parts (library-wide, hidden).
extern "C" double cwt_sigma;
extern "C" double cwt_f0;

namespace vortane::wavelets {

// Extents beyond this are refused, which keeps every index i + j inside int.
inline constexpr double kMaxCwtExtent = 536870912.0;  // 2^29

// Calls visit(i, a_i) for the scales a_i = exp(u_i), u_0 = ln smin, u_(i+1) = u_i + step,
// step = (ln smax - u_0) / (Nscales - 1) (unused, and not computed, for one scale).
template <class Visit>
void walk_scales(double smin, double smax, int Nscales, Visit&& visit) {
  const double s0 = std::log(smin);
  const double step = Nscales > 1 ? (std::log(smax) - s0) / (Nscales - 1) : 0.0;
  double u = s0;
  for (int i = 0; i < Nscales; ++i) {
    visit(i, std::exp(u));
    u = u + step;
  }
}

// Support of the wavelet sampled at scale a: lo = floor(a xmin), hi = ceil(a xmax). False when
// either is not finite or beyond kMaxCwtExtent.
inline bool sampled_support(const ondelette& w, double a, double& lo, double& hi) {
  lo = std::floor(a * w.xmin);
  hi = std::ceil(a * w.xmax);
  return std::fabs(lo) <= kMaxCwtExtent && std::fabs(hi) <= kMaxCwtExtent;
}

// Number of coefficients of the wavelet sampled at scale a (0 for an empty support), or -1 when
// the support cannot be sampled.
inline double sampled_size(const ondelette& w, double a) {
  double lo, hi;
  if (!sampled_support(w, a, lo, hi)) return -1;
  return hi >= lo ? hi - lo + 1 : 0;
}

// The largest number of coefficients of the wavelets sampled along the walk from smin to smax,
// or -1 when one of them cannot be sampled or does not fit a filter record.
inline double largest_sampled_size(const ondelette& w, double smin, double smax, int Nscales) {
  double largest = 0;
  bool fits = true;
  walk_scales(smin, smax, Nscales, [&](int, double a) {
    const double size = sampled_size(w, a);
    if (!(size >= 0 && size <= CWT_FILTER_CAPACITY)) fits = false;
    else if (size > largest) largest = size;
  });
  return fits ? largest : -1;
}

}  // namespace vortane::wavelets
