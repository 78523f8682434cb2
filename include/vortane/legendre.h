/* Partition functions, Renyi exponents and Legendre spectra of measures on [0, 1] and on
   [0, 1]^2.

   A partition function is Z(a, q) = sum of mu(box)^q over the boxes of non-zero content of one
   partition. Partition kinds (codes of MFAM_partstr): 0 "decsize", boxes of s consecutive
   samples (s x s in 2D), s over the powers of the natural base of N between smin and smax
   (MFAM_decsizespace); 1 "linpart", 2 "logpart", 3 "decpart", n equal intervals of [0, 1] (n x n
   squares in 2D), n between pmin and pmax spaced linearly, geometrically or as powers of the
   natural base (MFAM_partspace). Each partition is reported by its relative scale: s / smin for
   kind 0, pmax / n for the others (the finest partition has scale 1).

   Z is written as J rows of Q values: Z[Q i + j] = Z(a_i, q_j). Routines return 1, or 0 after
   one line on standard error; outputs may be partly written after a failure. Counts marked
   short use their low 16 bits. */
#ifndef VORTANE_LEGENDRE_H
#define VORTANE_LEGENDRE_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* Boxes of s = sizes[i] (truncated) samples from the start; the last box holds what remains.
   Needs N > 0, J > 0, Q > 0, no null array, and every size >= 1 (a size beyond N makes one
   box). "MFAL_mdZSq1d arguments error". */
VORTANE_API int MFAL_mdZSq1d(int N, const double *mu, short J, const double *sizes, short Q,
                             const double *q, double *Z);

/* n = counts[i] (truncated) equal intervals of [0, 1], contents by MFAM_mu_P1d (a cell cut by
   an interval's end is shared in proportion). Needs N > 0, J > 0, Q > 0, no null array, and
   1 <= counts[i] <= N. "MFAL_mdZPq1d arguments error". */
VORTANE_API int MFAL_mdZPq1d(int N, const double *mu, short J, const double *counts, short Q,
                             const double *q, double *Z);

/* The partitions of the kind between the bounds of that kind, into scales (J values: the sizes
   or counts, then turned into relative scales), and Z. Needs N > 0, mu, J > 0, scales, Q > 0, q,
   Z, and for kind 0: 1 <= smin <= smax <= N/2, for the other kinds: 1 <= pmin <= pmax <= N/2
   (the pair of bounds a kind does not use is not looked at). "MFAL_mdZq1d arguments error";
   a failing grid or partition function reports its own name with "error". */
VORTANE_API int MFAL_mdZq1d(int N, const double *mu, int kind, short J, double smin, double smax,
                            double pmin, double pmax, double *scales, short Q, const double *q,
                            double *Z);

/* Square boxes of s x s values of the Nx x Ny array mu, read as Ny rows of Nx values (row y at
   Nx y ... Nx y + Nx - 1); boxes at the last row band or column hold what remains. Needs
   Nx, Ny, J, Q > 0, no null array, every size >= 1. "MFAL_mdZSq2d arguments error". */
VORTANE_API int MFAL_mdZSq2d(int Nx, int Ny, const double *mu, int J, const double *sizes, int Q,
                             const double *q, double *Z);

/* As MFAL_mdZq1d on the Nx x Ny array, with the bounds checked against Nx. Kind 0: square boxes
   (MFAL_mdZSq2d). Other kinds: the n x n equal squares of [0, 1]^2, a cell cut by a square's
   side shared in proportion along each axis (so a product measure gives the product of the two
   1D partition functions); these also need pmax <= Ny. "MFAL_mdZq2d arguments error". */
VORTANE_API int MFAL_mdZq2d(int Nx, int Ny, const double *mu, int kind, short J, double smin,
                            double smax, double pmin, double pmax, double *scales, short Q,
                            const double *q, double *Z);

/* Renyi exponents: tau[j] = least-squares slope (MFAM_lslr) of ln Z(a_i, q_j) against ln a_i
   over the J partitions. lrkind and the values of q are not used. A partition function of 0 has
   logarithm -infinity, which makes that slope a NaN. Needs J > 0, Q > 0, no null array
   ("MFAL_dtq arguments error"); J = 1 fails in MFAM_lslr ("MFAM_lslr error"). */
VORTANE_API int MFAL_dtq(short J, const double *scales, int Q, const double *q, const double *Z,
                         int lrkind, double *tau);

/* Legendre spectrum: Z and scales by MFAL_mdZq1d, tau by MFAL_dtq, then the upper concave hull
   of the points (q[j], tau[j]) (q must increase) and its Legendre transform MFAM_llt: *m hull
   vertices, q compacted in place to their exponents, alpha[k] the slope of tau at vertex
   m-1-k (increasing) and f[k] = alpha[k] q - tau there. alpha and f need room for Q values.
   Checks as MFAL_mdZq1d plus m, alpha, f, tau not null ("MFAM_mdfl1d arguments error"). */
VORTANE_API int MFAL_mdfl1d(int N, const double *mu, int kind, short J, double smin, double smax,
                            double pmin, double pmax, double *scales, short Q, double *q, double *Z,
                            int lrkind, double *tau, short *m, double *alpha, double *f);

/* The same chain on the plane through MFAL_mdZq2d ("MFAM_mdfl2d arguments error"). */
VORTANE_API int MFAL_mdfl2d(int Nx, int Ny, const double *mu, int kind, short J, double smin,
                            double smax, double pmin, double pmax, double *scales, short Q,
                            double *q, double *Z, int lrkind, double *tau, short *m, double *alpha,
                            double *f);

VORTANE_END_DECLS

#endif
