// The start values of the library's minimum and maximum searches: a minimum starts at 1e6 and a
// maximum at -1e6, as the routines' contracts give, so that a search over values beyond them
// keeps its start. They equal the missing-value marker's magnitude (missing.hpp) only by
// coincidence: they mark nothing, and a change of the marker leaves them as they are.
#pragma once

namespace vortane {

inline constexpr double kMinimumStart = 1e6;
inline constexpr double kMaximumStart = -1e6;

}  // namespace vortane
