/* Coarse-grained Hoelder exponents: the logarithm of a measure content (vortane/contents.h) or
   of an oscillation of a function (vortane/oscillation.h) over the logarithm of the size at
   which it is taken, cell by cell, point by point and scale by scale; the two engines that run
   them over a sequence of scales; and the grid of exponent values on which spectra are taken.

   Conventions:
   - Every routine returns 1 on success, or prints one line and returns 0; outputs may then be
     partly written (blocks already done stay written).
   - The missing-value marker VORTANE_MISSING (1e6, vortane/missing.h) stands where an exponent
     cannot be computed: where the content or the quantity is exactly 0, and also where the
     logarithm ratio is not a finite number (a negative or NaN content, a size or distance of 1,
     whose logarithm is 0, or a distance of 0). Readers recognise it by exact equality.
   - Exponent blocks: J blocks of M (measures) or N (functions) values, point k of scale j at
     index j M + k (j N + k).
   - Counts marked short use only their low 16 bits. */
#ifndef VORTANE_EXPONENTS_H
#define VORTANE_EXPONENTS_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* Exponents of the cells of a regular partition. The argument errors of all but MFAG_alpha_n2d
   go to standard output. */
/* alpha[i] = -ln mu[i] / ln N, i < N. Needs N > 0, mu, alpha. */
VORTANE_API int MFAG_alpha_n(int N, const double *mu, double *alpha);
/* The same on N = 2^n cells. Needs 0 < n <= 30, mu, alpha. */
VORTANE_API int MFAG_alpha_2_n(short n, const double *mu, double *alpha);
/* A plane measure of Ny rows of Nx cells, row-major: alpha = -2 ln mu / ln(Nx Ny) (cell side
   1/sqrt(Nx Ny)), alpha[i Nx + j]. Needs Nx > 0, Ny > 0, mu, alpha. */
VORTANE_API int MFAG_alpha_n2d(int Nx, int Ny, const double *mu, double *alpha);
/* N x N cells, N = 2^n: alpha = -ln mu / ln N. Needs 0 < n <= 30, mu, alpha (its argument
   error reads "MFAG_alpha_n_2d arguments error"). */
VORTANE_API int MFAG_alpha_2_n2d(short n, const double *mu, double *alpha);
/* For 1 <= i <= N - 2 (N = 2^n): where mu[i] != 0, L = -ln(mu[i-1] + mu[i] + mu[i+1]) and
   alpha[i] = -ln(L) / ln N (the logarithm taken twice, as this exponent is defined); the marker
   where mu[i] = 0 or L = 0. alpha[0] and alpha[N-1] are not written. Needs 0 < n <= 30, mu,
   alpha. */
VORTANE_API int MFAG_alpha_star_2_n(short n, const double *mu, double *alpha);

/* At one scale eta, for every cell i < N: alpha[i] = ln e / ln eta with e = MFAM_mu_eta(N, mu,
   i, eta), the content of [i/N, i/N + eta]; the marker where mu[i] = 0 or e = 0. Needs N > 0,
   mu, eta >= 1/N, alpha. */
VORTANE_API int MFAG_alpha_eta(int N, const double *mu, double eta, double *alpha);
/* By blocks: K = (int)(1/eta) blocks of n = N / K cells; the n entries of block b all get
   ln s / ln eta, s the block's content (the marker for s = 0). Entries from K n on are not
   written. Needs N > 0, mu, 1/N <= eta <= 1 (a larger eta would leave no block), alpha. */
VORTANE_API int MFAG_alpha_eta_j(int N, const double *mu, double eta, double *alpha);

/* Along M positions x_k = x_min + k step: alpha[k] = ln c / ln eta, c the content at x_k of the
   routine's ball of size eta (MFAM_mu_eta_x [x, x + eta], MFAM_mu_eta_star_x [x - eta,
   x + 2 eta], MFAM_mu_eta_c_x [x - eta/2, x + eta/2], called with (N, grid, mu, eta, x_min,
   x_max, x_k)); the marker for c = 0. Each call is one new scan of the contents. grid may be
   null (the implicit grid). Needs N > 0, mu, M > 0, x_min < x_max, step > 0, alpha, and
   1/N - 1e-10 <= eta <= 1 + 1e-10 for the asymmetric ball, eta >= 1/N for the others. */
VORTANE_API int MFAG_alpha_eta_x(int N, const double *grid, const double *mu, double eta, int M, double x_min,
                                 double x_max, double step, double *alpha);
VORTANE_API int MFAG_alpha_eta_star_x(int N, const double *grid, const double *mu, double eta, int M,
                                      double x_min, double x_max, double step, double *alpha);
VORTANE_API int MFAG_alpha_eta_c_x(int N, const double *grid, const double *mu, double eta, int M, double x_min,
                                   double x_max, double step, double *alpha);

/* Windowed extrema of N values a at spacing dx: with r = ceil(eta / (2 dx)), mins[i] and
   maxs[i] are the smallest and largest a[j] over j = max(0, i - r) ... min(N - 1, i + r),
   started from 1e6 and -1e6 (so markers count as large values). Needs N > 0, dx > 0, a,
   eta >= dx, delta > 0 (otherwise unused), mins, maxs. */
VORTANE_API int MFAG_alpha_eta_x_extrema(int N, double dx, const double *a, double eta, double delta, double *mins,
                                         double *maxs);

/* Function exponents: the marker where q[i] (osc[i]) is the marker or exactly 0; otherwise
   ln q[i] / ln eta, or for MFAG_fph_eta ln osc[i] / ln dX[i] (dX the distance between the
   abscissae of the extremes, from MFAM_osc_eta_deltax). Need eta > 0, N > 0 and the arrays.
   alpha may be q (osc) itself: each value is read before its exponent is written. */
VORTANE_API int MFAG_flh_eta(double eta, int N, const double *q, double *alpha);
VORTANE_API int MFAG_fph_eta(double eta, int N, const double *dX, const double *osc, double *alpha);

/* Na evenly spaced exponent values MFAM_linspace(Na, amin - 1e-5, amax + 1e-5), amin and amax
   the extreme exponents over the J blocks of N (markers skipped, each block's extrema clamped by
   MFAM_min_max to at most 20 and at least -20). Fails in MFAM_linspace when every exponent is
   the marker. Needs N > 0, J > 0, alpha, Na > 0, grid. */
VORTANE_API int MFAG_hoelder(int N, short J, const double *alpha, int Na, double *grid);

/* Measure engine: J scales eta = MFAM_scale(N, S_min, S_max, J, prog), then J blocks of M
   exponents into alpha and, when x is given, their abscissae into x (J M values):
   - one scale with M = N and the asymmetric ball (code 0): the per-cell exponents, by
     MFAG_alpha_n when eta[0] is exactly 1/N, otherwise MFAG_alpha_eta; x[i] = I_n[i] when the
     grid I_n is given, otherwise x[0] = 0 and x[i] = x[i-1] + eta[0];
   - prog 2 ("dec"): MFAG_alpha_eta_j per scale (the ball is not used), x block j =
     MFAM_linspace(M, 0, 1 - eta_j);
   - otherwise by ball: 0 MFAG_alpha_eta_x on [0, 1 - eta_j], 1 MFAG_alpha_eta_star_x on
     [eta_j, 1 - 2 eta_j], 2 MFAG_alpha_eta_c_x on [eta_j / 2, 1 - eta_j / 2], M positions
     evenly spaced, x block j = those positions; every ball lies inside [0, 1], so a scale of
     1/3 or more fails the star ball, and a scale of 1 every ball.
   Entries a routine leaves unwritten (block entries from K n on in "dec", the scales that "dec"
   does not reach when J exceeds them) hold the marker, in alpha, x and eta. I_n (the N left
   ends of the cells) and x may be null. Needs N > 0, mu, J > 0, 1 <= S_min <= S_max, M >= N,
   eta, alpha, and a ball code 0 ... 2 where the ball is used. */
VORTANE_API int MFAG_mch1d(int N, const double *I_n, const double *mu, int prog, int ball, short J, double S_min,
                           double S_max, int M, double *eta, double *x, double *alpha);

/* Function engine: J scales eta = MFAM_scale(N, S_min, S_max, J, prog) and, with dx = 1/N, for
   each scale the quantity of oscillation code osc (MFAM_oscstr: 0 oscillation, 2 oscillation
   and distance of the extremes, 3 sup norm, 4 Lp norm with p) into a work array, then block j
   of alpha = MFAG_fph_eta (code 2) or MFAG_flh_eta (the others). When x is given, x =
   MFAM_linspace(N, 0, 1 - dx), the left ends of the N sample intervals. Needs N > 0, f, J >= 0
   (J = 0 fails in MFAM_scale), 1 <= S_min <= S_max, osc in {0, 2, 3, 4}, alpha (J N values),
   eta (J values). */
VORTANE_API int MFAG_fch1d(int N, double *x, const double *f, short J, double S_min, double S_max, int prog,
                           int osc, double p, double *alpha, double *eta);

VORTANE_END_DECLS

#endif
