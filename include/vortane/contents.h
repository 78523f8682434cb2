/* Coarse-grained contents of a measure on [0, 1] given as N cell contents mu[0 ... N-1], cell i
   covering [i/N, (i+1)/N] with its mass spread uniformly: box sums, the contents of a regular
   partition, values interpolated on a grid, and the content of a ball of size eta at x.

   Conventions shared by the routines below:
   - mu (and grid) are read only; nothing is allocated.
   - grid, where taken, holds the N left ends of the cells, grid[i] = i/N. It is only searched:
     every fractional term uses the cell width 1/N. The ball routines accept a null grid and then
     walk the implicit grid p = i h (h = 1/N, by repeated addition of h).
   - Ball codes: 0 "asym", 1 "star", 2 "cent". Border codes: 0 "nobord", 1 "mir", 2 "per".
   - On a refused argument a routine prints "<name> arguments error" on standard error and
     returns 0, which is also a legitimate content: callers that must tell the two apart check
     their arguments first.

   Scans. The position routines are meant to be called for increasing positions over one array
   (one call per output point). Each keeps its own cursor between calls and resumes its search
   from there, so a scan of M positions over N cells costs O(N + M (cells per ball)). A cursor is
   rewound on its own whenever a call's position lies before the previous call's, or the call is
   on another array (another mu, grid or N): a caller outside the library starts a new scan simply
   by starting again from a lower position, and no call reads outside its array. Inside the
   library a scan may also be rewound explicitly (see src/grain/contents.hpp). The routines are
   not reentrant. */
#ifndef VORTANE_CONTENTS_H
#define VORTANE_CONTENTS_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* mu[0] + ... + mu[n-1], summed in that order; 0 for n <= 0. No checks. */
VORTANE_API double MFAM_mu_S1d(const double *mu, int n);

/* Sum over rows r < ny and columns c < nx of mu[r stride + c], row by row: an ny x nx block of
   a row-major array whose rows are stride values apart. 0 when nx or ny <= 0. No checks. */
VORTANE_API double MFAM_mu_S2d(const double *mu, int nx, int ny, int stride);

/* Content of the next of the n equal intervals [k/n, (k+1)/n] of [0, 1], for n calls in a row.
   The scan (next cell, interval end, position, carried part of the straddling cell) starts
   afresh when the internal restart flag is raised (the flag is left raised), or when the call is
   on another mu, N or n than the scan's. The n results of one partition add up to the total
   mass (up to rounding). Needs N > 0, mu, 1 <= n <= N. */
VORTANE_API double MFAM_mu_P1d(int N, const double *mu, int n);

/* Value at x of the N = 2^n cell contents, interpolated linearly between the values of the cells
   k-1 and k placed at their left ends, k the first grid point at or beyond x: with t = N x,
   (k - t) mu[k-1] + (t - k + 1) mu[k]; exactly mu[k] at a grid point; mu[N-1] at or beyond the
   last grid point. reset != 0 rewinds the cursor. Needs 0 < n <= 30, mu, grid, 0 <= x <= 1. */
VORTANE_API double MFAM_mu_2_n_x(short n, const double *mu, const double *grid, double x, int reset);

/* The same on N cells, without a reset argument (the cursor rewinds on a step back). Needs
   N > 0, mu, grid, 0 <= x <= 1. */
VORTANE_API double MFAM_mu_n_x(int N, const double *mu, const double *grid, double x);

/* The interpolated value on N = 2^n cells summed with its two neighbours (at t - 1 and t + 1 in
   cell units); at a grid point k, mu[k-1] + mu[k] + mu[k+1]. Note the order: grid before mu.
   Needs 0 < n <= 30, grid, mu, 2^-n <= x <= 1 - 2 2^-n. */
VORTANE_API double MFAM_mu_star_2_n_x(short n, const double *grid, const double *mu, double x);

/* Content of [i0/N, i0/N + eta]: mu[i0] when eta is exactly 1/N; otherwise, m being the number
   of whole cells in eta (m/N <= eta, found by adding 1/N from 0), mu[i0] + ... + mu[i0+m-1] +
   (eta N - m) mu[i0+m]. The part of the interval beyond the last cell counts at the density of
   the last cell (as the ball routines count it). Needs N > 0, mu, 0 <= i0 < N, eta >= 1/N. */
VORTANE_API double MFAM_mu_eta(int N, const double *mu, int i0, double eta);

/* Content of the ball [x, x + eta] ("asym"). A ball reaching beyond the last cell counts its
   overhang at the density of the last cell; the part before the first cell counts nothing.
   x_min and x_max serve only for the check. Needs N > 0, mu, eta >= 1/N,
   x_min <= x <= x_max + 1e-10. grid may be null. */
VORTANE_API double MFAM_mu_eta_x(int N, const double *grid, const double *mu, double eta,
                                 double x_min, double x_max, double x);

/* Content of [x - eta, x + 2 eta] (the asymmetric ball and its two neighbours), or 0 wherever
   the content of [x, x + eta] is exactly 0. Checks as MFAM_mu_eta_x. */
VORTANE_API double MFAM_mu_eta_star_x(int N, const double *grid, const double *mu, double eta,
                                      double x_min, double x_max, double x);

/* Content of the centred ball [x - eta/2, x + eta/2]. Needs N > 0, mu, eta >= 1/N,
   x_min <= x < x_max + 1e-10 (strict). */
VORTANE_API double MFAM_mu_eta_c_x(int N, const double *grid, const double *mu, double eta,
                                   double x_min, double x_max, double x);

/* Content of the ball of code ball at x, [x - a, x + b] with (a, b) = (0, eta) "asym",
   (1.5 eta, 1.5 eta) "star", (eta/2, eta/2) "cent", under the border code bord:
   - "nobord": as the routines above;
   - "mir": a ball overhanging [x_min, x_max] reads the cells beyond an end mirrored about the
     middle of the end cell (... 2 1 | 0 1 2 ... N-2 N-1 | N-2 N-3 ...), assuming the support
     [0, 1]; a ball overhanging both sides counts its right overhang at the last cell's density;
     with a grid an overhanging ball has content 0;
   - "per": writes the trace line "x-x_minus<x_min" and, for a ball inside the support, "case:
     x-x_minus>=x_min && x+x_plus<=x_max" (common content), for a ball beyond x_max only, "case:
     x+x_plus>x_max", on standard error; an overhanging ball reads its overhang from the cells at
     the other end of the array (cell N + j for j < 0, cell j - N for j >= N); with a grid its
     content is 0.
   Needs N > 0, mu, eta >= 1/N, ball and bord in 0 ... 2 (x is not checked); on the implicit
   grid, an overhanging ball must also have finite ends within 2^30 cells of 0. */
VORTANE_API double MFAM_mu_eta_b_x(int N, const double *grid, const double *mu, double eta,
                                   double x_min, double x_max, double x, int ball, int bord);

VORTANE_END_DECLS

#endif
