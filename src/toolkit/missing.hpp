// The missing-value marker: an exponent that cannot be computed is set to it, the extrema,
// histogram and crossing routines skip it (by exact equality), and the elementary statistics
// return it as their failure value.
#pragma once

namespace vortane {

inline constexpr double kMissing = 1000000.0;

}  // namespace vortane
