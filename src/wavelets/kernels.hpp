// The inner loops shared by every transform of this folder: sums of products over filter taps,
// vectorised across output samples. Each output keeps its own sum, started at 0 and taken over
// the taps in the order given, exactly as a scalar loop would take it, so the results are the
// same to the bit whichever instruction set runs them.
#pragma once

#include <cstddef>

namespace vortane::wavelets {

// Lines processed side by side by correlate_lanes.
inline constexpr int kLanes = 8;

// y[k * ystride] = sum_{t = 0 ... T-1} c[t] * src[t][k] for k = 0 ... K-1 (with add, the sum is
// added to y[k * ystride]). Every src[t] must hold K readable values.
void correlate(const double* c, const double* const* src, int T, double* y, std::ptrdiff_t ystride, std::size_t K,
               bool add) noexcept;

// The same with src[t] = x + t: y[k * ystride] = sum_t c[t] * x[k + t].
void correlate_run(const double* c, const double* x, int T, double* y, std::ptrdiff_t ystride, std::size_t K,
                   bool add) noexcept;

// The same across kLanes interleaved lines: buf holds rows of kLanes values (row r, lane l at
// buf[r * kLanes + l]); for o = 0 ... K-1 and lane < lanes,
//   out[o * ostride + lane] = sum_t c[t] * buf[(s * o + t) * kLanes + lane]   (or +=).
void correlate_lanes(const double* c, int T, const double* buf, int s, double* out, std::ptrdiff_t ostride,
                     std::size_t K, int lanes, bool add) noexcept;

}  // namespace vortane::wavelets
