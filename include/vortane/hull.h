/* Upper concave hull of sampled points and their discrete Legendre transform. */
#ifndef VORTANE_HULL_H
#define VORTANE_HULL_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* s[i] = (u[i+1] - u[i]) / (x[i+1] - x[i]) for i = 0 ... n-2. Returns n (1 when n <= 1). */
VORTANE_API int MFAM_slope(int n, const double *x, const double *u, double *s);
/* One removal pass over n points with their n-1 slopes s: while *scan is set, removes the
   leftmost point where the slope strictly increases (and clears *scan). Returns the new count. */
VORTANE_API int MFAM_bb(const double *s, int n, double *x, double *u, int *scan);
/* Upper concave hull of (x[i], u[i]), x increasing, in place: the first *m entries become the
   hull's vertices in input order. 1, or 0 with "malloc error" when the slope buffer fails. */
VORTANE_API int MFAM_bb_concave_hull(int n, double *x, double *u, int *m);
/* Legendre transform of m hull vertices: s[i], t[i] = s[i] x - u at vertex m-1-i, with centred
   slopes inside and one-sided ones at the ends. One vertex gives s = 0, t = -u. 1, or 0 with
   "MFAM_llt arguments error" when m <= 0 or an array is null. */
VORTANE_API int MFAM_llt(int m, const double *x, const double *u, double *s, double *t);

VORTANE_END_DECLS

#endif
