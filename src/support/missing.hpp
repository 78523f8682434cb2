// The missing-value marker inside the library: an exponent that cannot be computed is set to it,
// the extrema, histogram and crossing routines skip it (by exact equality), and the elementary
// statistics return it as their failure value. Its public name is VORTANE_MISSING.
#pragma once

#include "vortane/missing.h"

namespace vortane {

inline constexpr double kMissing = VORTANE_MISSING;

}  // namespace vortane
