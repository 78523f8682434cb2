/* The missing-value marker 1000000.0 (10^6). An exponent that cannot be computed is set to it;
   the extrema, histogram and crossing routines skip it (compared by exact equality); the
   elementary statistics return it as their failure value. */
#ifndef VORTANE_MISSING_H
#define VORTANE_MISSING_H

#define VORTANE_MISSING 1000000.0

#endif
