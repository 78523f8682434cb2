/* Sampling grids, option keywords, the natural base of a length, extrema and normalisation, and
   the interactive entry of cascade weights. Arrays belong to the caller; routines return 1 on
   success and 0 on failure after one diagnostic line (stderr unless stated). */
#ifndef VORTANE_GRIDS_H
#define VORTANE_GRIDS_H

#include "vortane/export.h"
#include "vortane/missing.h"

VORTANE_BEGIN_DECLS

/* Keyword parsers: exact, case-sensitive match of the whole text. On a match the code is stored
   and 1 returned; an unknown (or null) text returns 0, prints nothing, leaves *code alone.
   ballstr: "asym" 0, "star" 1, "cent" 2.   bordstr: "nobord" 0, "mir" 1, "per" 2.
   progstr: "lin" 0, "log" 1, "dec" 2.      partstr: "linpart" 1, "logpart" 2, "decpart" 3,
                                                     "decsize" 0. */
VORTANE_API int MFAM_ballstr(const char *text, int *code);
VORTANE_API int MFAM_bordstr(const char *text, int *code);
VORTANE_API int MFAM_progstr(const char *text, int *code);
VORTANE_API int MFAM_partstr(const char *text, int *code);

/* Ascending comparator of two doubles: -1, 1 or 0 (also 0 when either is NaN). */
VORTANE_API int MFAM_compare(const double *a, const double *b);

/* Natural base of N: the smallest b in 2 ... 9 with N == (int)b^ceil(ln N / ln b) (IEEE
   rounding included: 125 has none). Writes it to *base, or leaves *base unchanged when none
   fits (and still returns 1). N <= 0 or null: message on stdout, 0. */
VORTANE_API int MFAM_base(int N, short *base);

/* x[0 ... n-1] = 0. n <= 0 or null: 0. */
VORTANE_API int MFAM_zeros(int n, double *x);
/* 1 when n >= 1 and every x[i] is 0 (an all-zero vector means "not given"), else 0; silent. */
VORTANE_API int MFAM_iszeros(int n, const double *x);

/* n values a + (i (b - a)) / (n - 1); n = 1 gives a. Needs n > 0, a <= b, x. */
VORTANE_API int MFAM_linspace(int n, double a, double b, double *x);
/* n values of the running product x[i] = r x[i-1], r = (b / a)^(1 / (n - 1)), x[0] = a. */
VORTANE_API int MFAM_logspace(int n, double a, double b, double *x);
/* Ascending powers base^-k, k = e1 ... e2 (at most n values), of the natural base of N, where
   e = -ln(bound) / ln base truncated to 16 bits; equal exponents give x[0] = a. Needs n > 0,
   0 < a <= b, x; a length without natural base fails with "MFAM_base error". */
VORTANE_API int MFAM_decspace(int N, int n, double a, double b, double *x);
/* J normalised scales from smin/N to smax/N: prog 0 linear, 1 geometric, 2 powers of the
   natural base; any other prog writes nothing and returns 1. Needs 1 <= smin <= smax <= N,
   J > 0, x. */
VORTANE_API int MFAM_scale(int N, double smin, double smax, short J, double *x, int prog);
/* J consecutive powers base^k, k = ceil(ln smin / ln base) ... ceil(ln smax / ln base), of the
   natural base of N (k1 = k2 gives x[0] = smax). Needs 0 <= smin <= smax <= N / 2, J equal to
   the number of exponents, x. */
VORTANE_API int MFAM_decsizespace(int N, int J, double smin, double smax, double *x);
/* J whole box sizes from smin to smax: kind 1 linear, 2 geometric, 3 powers of the natural
   base, each floored (J = 1 gives smin). Needs 1 <= smin <= smax <= N, J > 0, x. */
VORTANE_API int MFAM_partspace(int N, int kind, int J, double smin, double smax, double *x);
/* Grid geometric (ratio 100^(1/(n-1))) on both sides of x[n/2] = 1; for odd n the upper half is
   mapped linearly onto [s, b]; for even n first, centre and last values go to stderr. */
VORTANE_API int MFAM_bilogspace(int n, short s, double a, double b, double *x);

/* Interactive entry (prompts on stderr, values from stdin) of the b weights of a cascade; the
   last is 1 - sum of the others. 0 when b <= 1, w is null, a value cannot be read, or the sum
   of the entered weights exceeds 1. */
VORTANE_API int MFAM_weights(short b, double *w);
/* The same for bx * by weights stored row by row, w[by i + j]. */
VORTANE_API int MFAM_weights2d(short bx, short by, double *w);

/* Extrema of x, skipping the marker VORTANE_MISSING, started from *min = 20 and *max = -20 (so clamped). */
VORTANE_API int MFAM_min_max(int n, const double *x, double *min, double *max);
/* Extrema of |x[i] - x[i+1]| over pairs free of the marker, folded into the caller's *min and
   *max (not initialised here). */
VORTANE_API int MFAM_min_max_dev(int n, const double *x, double *min, double *max);
/* y[i] = (x[i] - min) / (max - min) with the extrema of MFAM_min_max. */
VORTANE_API int MFAM_norm(int n, const double *x, double *y);

VORTANE_END_DECLS

#endif
