// The smoothing kernel of a kernel code (1 "box" ... 5 "epa", as MFAM_kernelstr gives them),
// shared by the density estimators and the large-deviation spectra; other codes (0
// "integrated" included) have none.
#pragma once

#include "vortane/density.h"

namespace vortane {

using KernelFn = double (*)(double);

inline KernelFn kernel_of(int code) noexcept {
  switch (code) {
    case 1: return MFAM_boxcar;
    case 2: return MFAM_triangle;
    case 3: return MFAM_gauss;
    case 4: return MFAM_mol;
    case 5: return MFAM_epa;
    default: return nullptr;
  }
}

}  // namespace vortane
