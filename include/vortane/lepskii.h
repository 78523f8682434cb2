/* Lepskii's adaptive choice among estimates theta[0 ... n-1], ordered from the least biased and
   most variable to the most biased and least variable. */
#ifndef VORTANE_LEPSKII_H
#define VORTANE_LEPSKII_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* Intersects the intervals theta[i] -/+ K sqrt(sigma2[i]) in order and chooses the last index
   before the running intersection becomes empty. An all-zero sigma2 is replaced, in the
   caller's array, by sigma2[i] = 1 / (i + 1).
   Writes: *Kc = 1 + sqrt(-2 ln(sigma2[n-1] / (n sigma2[0]))), the suggested constant; *idx, the
   chosen index (0-based, as a double); lo[i], hi[i], the interval of each estimate examined; *L,
   *U, the last non-empty intersection. The entry at which the intersection became empty and
   every entry after it are set to 0 in both lo and hi.
   Returns 1, or 0 with "MFAM_lap arguments error" when n <= 1, K < 1 (or not a number) or a
   pointer is null. */
VORTANE_API int MFAM_lap(int n, const double *theta, double *sigma2, double K, double *Kc,
                         double *idx, double *lo, double *hi, double *L, double *U);

VORTANE_END_DECLS

#endif
