// Where a scale of the geometric progression is placed.
#pragma once

namespace vortane::grain {

// The running product of a geometric progression can end a hair below 1 (1 - 5.6e-16 for the
// whole measure in 1024 cells): a ball or window of such a size leaves positions 1e-16 apart and
// exponents ln(c) / ln(eta) of order 1e16. Within the routines' tolerance of 1 it is the whole
// measure, as the linear progression's exact 1 is, and is placed as that one.
inline double as_placed(double eta) { return eta < 1.0 && 1.0 - eta < 1e-10 ? 1.0 : eta; }

}  // namespace vortane::grain
