// The slopes and intercepts of the straight-line fits alone, without their fitted values and
// residuals: for a caller that asked for the lines only. Each is the same number, bit for bit,
// that the whole fit writes.
#pragma once

namespace vortane {

// The partial fits' first line (through one point).
void first_line(const double* x, const double* y, double* a, double* b);

// The lines of the ordinary (kind 0), weighted (1) or partial (3) fits of n >= 2 points, into a
// and b (one value each, or n for the partial fits). w is the weighted fit's weight vector as the
// whole fit takes it (all zero: uniform, written in place). False for any other kind or n.
bool lines_only(int n, const double* x, const double* y, int kind, double* w, double* a, double* b);

}  // namespace vortane
