// The continuous transform in any layout, for CWT1D_WT and the command cwt.
#pragma once

#include <cstddef>

#include "vortane/cwt.h"

namespace vortane::wavelets {

// CWT1D_WT's transform of x[0 ... N-1] with the wavelet w on the walk of Nscales scales from smin
// to smax, with scale i at time t written to re[i * scale_stride + t * time_stride] (the
// imaginary part likewise to im, unless im is null): the same values bit for bit in any layout.
// last, unless null, receives the last filter of the walk. 1, or 0 after an arguments or malloc
// error (or a stop).
int transform(const double* x, int N, double* re, double* im, const ondelette& w, double smin, double smax,
              int Nscales, std::ptrdiff_t scale_stride, std::ptrdiff_t time_stride, filtreCWT* last) noexcept;

}  // namespace vortane::wavelets
