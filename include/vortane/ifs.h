/* Generalised iterated function systems (GIFS) on the dyadic grid: Hölder exponents estimated
   from the vertical factors of the parent-to-child triangle maps, and the two random laws of the
   stochastic GIFS synthesis.

   A working signal holds 2^J + 1 samples y[0 ... 2^J] at the abscissae 0 ... 2^J. Interval k of
   level j (0 <= k < 2^j) covers samples k 2^(J-j) ... (k+1) 2^(J-j). The coefficient array holds
   2^J - 2 doubles: level j = 1 ... J-1 owns the 2^j entries 2^j - 2 + k, entry 2^j - 2 + k being
   c(j, k), the vertical factor of the map from the triangle of interval floor(k/2) of level
   j-1 (left end, midpoint, right end of the graph) onto the triangle of interval k of level j.
   The exponent array holds 2^J doubles; sample i lies in interval floor(i / 2^(J-j)) of level j.

   The estimators read the clipped logarithm L(c) = -1 for |c| <= 0.5, log2|c| for
   0.5 < |c| < 1, 0 for |c| >= 1 (and for a NaN factor). Arrays belong to the caller. */
#ifndef VORTANE_IFS_H
#define VORTANE_IFS_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* Three points of a graph: left end, midpoint, right end. */
typedef struct {
  double x0, y0, x1, y1, x2, y2;
} triangle;

/* The map X = a x + b y + e, Y = c x + d y + f; d is the vertical factor. */
typedef struct {
  double a, b, e, c, d, f;
} affine_map;

/* a^n by repeated multiplication for n > 0 (wrapping modulo 2^32 instead of overflowing);
   1 for n <= 0. */
VORTANE_API int GIFS_pow_nj(int a, int n);

/* Ascending comparator of two doubles: 1 if *p > *q, -1 if *p < *q, else 0 (also with a NaN). */
VORTANE_API int GIFS_compare(const double *p, const double *q);

/* Least-squares slope of y on x over n pairs, and the correlation. With the means mx, my,
   mxx = mean(x^2), myy, mxy: cov = mxy - mx my, sx = sqrt|mxx - mx^2|, sy = sqrt|myy - my^2|;
   *corr = cov / (sx sy) always (NaN when either spread is 0); *slope = cov / sx^2, or 0 when
   sx < 1e-16 or sy < 1e-16 (a single point, or equal y values). n <= 0 writes nothing. */
VORTANE_API void GIFS_slope(const double *x, const double *y, int n, double *slope, double *corr);

/* 1 when the middle point lies within eps (vertically) of the straight line through the first
   and the third: |y1 - (g x1 + y0 - x0 g)| <= eps with g = (y2 - y0) / (x2 - x0); else 0. */
VORTANE_API int aligne(double x0, double y0, double x1, double y1, double x2, double y2, double eps);

/* The affine map that sends the three points of *from onto those of *to.
   A flat target (aligne within 1e-10) gives d = 0.25, else a flat source gives d = 1.0; in both
   cases only d is written and 1 returned. Otherwise all six fields are solved for. A solved
   d of exactly 0 (the factor cannot be taken a logarithm of; it arises when a deviation
   overflows or underflows) writes "J'ai un c_i nul ..." and the two triangles to stderr and
   returns 0; else 1. */
VORTANE_API int coef_triangle2triangle_map(const triangle *from, const triangle *to, affine_map *map);

/* Writes the three points to stdout, one "%f %f\n" line each. */
VORTANE_API void print_triangle(const triangle *t);

/* Fills coefs and signs (2^J - 2 each, level by level, in the order of k) from the signal of
   2^J + 1 samples: coefs gets c(j, k), signs +1.0 where c >= 0 and -1.0 otherwise. Returns 1, or
   0 when a factor is exactly 0 (after the map's diagnostics; the entries before it are
   written). Needs 2 <= J <= 30: otherwise "CoefandSigne_ifs arguments error", 0. */
VORTANE_API int CoefandSigne_ifs(const double *signal, int J, double *coefs, double *signs);

/* Cesaro mean of clipped logarithms: alpha[i] = -(1/(J - j0)) sum_{j=j0}^{J-1} L(c(j, k(j, i)))
   with j0 = 1, or j0 = J - 1 when last_level_only is non-zero (so that one level-(J-1) interval
   shares one exponent). Every exponent lies in [0, 1]. An exactly zero factor is reported on
   stderr with its position and counts as L = -1. Needs 2 <= J <= 30: otherwise
   "alpha_ifs arguments error", 0; else 1. */
VORTANE_API int alpha_ifs(const double *coefs, int J, int last_level_only, double *alpha);

/* alpha[i] = least-squares slope (GIFS_slope) of the points (r, S_r), r = 1 ... J-1, where
   S_r = -sum_{j=1}^{r} L(c(j, k(j, i))). J = 2 regresses on one point and gives 0. Needs
   2 <= J <= 30: otherwise "alpha_regression arguments error", 0; else 1. */
VORTANE_API int alpha_regression(const double *coefs, int J, double *alpha);

/* alpha[i] = the element at position floor((J-1)/2) of the ascending list (GIFS_compare) of
   m_r = -(1/r) sum_{j=1}^{r} log2|c(j, k(j, i))|, r = 1 ... J-1 (no clipping). Needs
   2 <= J <= 30: otherwise "alpha_mediane arguments error", 0; else 1. */
VORTANE_API int alpha_mediane(const double *coefs, int J, double *alpha);

/* The two laws of the stochastic synthesis, each a value of the given mean and variance drawn
   from the library's generator (U = lrand48() / 32767, so U lies in [0, 1], 1 included).
   uniform: mean - s + 2 s U with s = sqrt(12 variance) / 2; one draw.
   normal: mean + sqrt(variance) Z, Z = sin((U1 - 0.5) pi) sqrt(-2 log(1 - U2)), U1 drawn first,
   U2 next and drawn again while it equals 1. */
VORTANE_API double uniform(double mean, double variance);
VORTANE_API double normal(double mean, double variance);

VORTANE_END_DECLS

#endif
