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

// even[p] = from[2p], odd[p] = from[2p + 1] for p = 0 ... pairs-1.
void deinterleave(const double* from, double* even, double* odd, std::size_t pairs) noexcept;

// One synthesis step, both phases: for i = 0 ... K-1,
//   out[2i + e] = (sum_t gc[e][t] gs[e][i + t]) + (sum_t hc[e][t] hs[e][i + t]),  e = 0, 1,
// the detail sum (g) first, then the approximation sum (h) added to it.
struct PhasePair {
  const double* gc[2];
  const double* gs[2];
  int gT[2];
  const double* hc[2];
  const double* hs[2];
  int hT[2];
};
void synthesise_pairs(const PhasePair& q, double* out, std::size_t K) noexcept;

}  // namespace vortane::wavelets
