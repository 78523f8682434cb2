// The image subsystem's pieces shared by its engine files and its command.
#pragma once

#include <cstddef>

namespace vortane::image {

// The largest resolution at which the capacity of code evaluates some pixel of a width x height
// image (-1 when none).
int largest_resolution(int code, int width, int height);

// The capacity of code (GetMes) at resolution j, with the isolation threshold and the power that
// holder2d uses (2.0); 0 for an unknown code.
int capacity(int code, const double* image, double* out, int width, int height, int C, int j);

// Pointwise exponents of a row-major width x height image from C + 1 resolutions of the capacity
// of code, against the logarithm of the window side or, with a reference image (null: none),
// against the logarithm of its capacity of ref_code. h receives width * height exponents, 0
// where none can be computed. False when the work arrays cannot be allocated.
bool holder_exponents(const double* image, const double* reference, int width, int height, int C, int code,
                      int ref_code, double* h);

}  // namespace vortane::image
