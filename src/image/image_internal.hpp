// The image subsystem's pieces shared by its engine files and its command.
#pragma once

#include <cstddef>

namespace vortane::image {

// The largest resolution at which the capacity of code evaluates some pixel of a width x height
// image (-1 when none).
int largest_resolution(int code, int width, int height);

// The rows (and columns) on each side of a pixel that the windows of code reach at resolution j:
// j for the square windows, j + 1 for the half-windows. A capacity evaluates the pixels at least
// that far from every border, and reads no value farther from the pixel.
int window_border(int code, int j);

// The capacity of code (GetMes) at resolution j, with the isolation threshold and the power that
// holder2d uses (2.0); 0 for an unknown code. The values are those of the exported routine, but
// every window is copied into a buffer of the calling thread's own, never into the window buffer
// of InitWin (which must still be large enough): threads may run it at once on images of their
// own.
int capacity(int code, const double* image, double* out, int width, int height, int C, int j);

// Pointwise exponents of a height x width image, column-major as the host holds it, from C + 1
// resolutions of the capacity of code, against the logarithm of the window side or, with a
// reference image of the same shape (null: none), against the logarithm of its capacity of
// ref_code. h receives height * width exponents, column-major, 0 where none can be computed.
// False when the work arrays cannot be allocated or the command was stopped.
bool holder_exponents(const double* image, const double* reference, int height, int width, int C, int code,
                      int ref_code, double* h);

}  // namespace vortane::image
