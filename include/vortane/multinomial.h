/* Multinomial cascades: b-adic on [0, 1) and bx-by-adic on the unit square, their partition
   functions, Rényi exponents, Legendre spectra and coarse-grained Hölder exponents.

   1D: b weights w; a cascade of resolution n has b^n cells, cell k = [k b^-n, (k+1) b^-n), and
   the n base-b digits of k, most significant first, choose the sub-interval at each level:
   mu[k] = product of w[digit] over the digits of k.
   2D: bx by weights; sub-cell (x digit i, y digit j) has weight w[by i + j]. The cascade has
   bx^n columns (x index) and by^n rows (y index); cell (x, y) is stored at mu[by^n x + y], the
   column-major storage of a by^n x bx^n matrix, and a by x bx weight matrix in column-major
   storage is exactly w.
   Weights are not renormalised. Counts are 16-bit; b^n (and bx^n by^n) must fit 2^31 - 1
   cells. Arrays belong to the caller. Each routine returns 1, or 0 after one diagnostic line
   (standard error unless stated): "<routine> arguments error" (or "<routine> error" where
   noted), "malloc error" when a work vector fails. */
#ifndef VORTANE_MULTINOMIAL_H
#define VORTANE_MULTINOMIAL_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* Deterministic 1D cascade, level by level in place. Needs n >= 1, b >= 1. */
VORTANE_API int MFAS_mm1d(short n, short b, const double *w, double *mu);
/* The same by depth-first splitting, children in increasing digit order. Refusal message
   "MFAS_recursive_mm1d error". */
VORTANE_API int MFAS_recursive_mm1d(short n, short b, const double *w, double *mu);
/* Shuffled cascade: seeds with the clock; at each split a copy of the weights is put in random
   order by the shuffle of MFAM_shuffle, drawing on from the stream (no reseed at a split), and
   child i gets the mass times copy[i]. w is left unchanged. */
VORTANE_API int MFAS_smm1d(short n, short b, const double *w, double *mu);
/* Perturbed cascade: seeds with the clock; at each split u_i = MFAM_uniform(w[i] - eps,
   w[i] + eps) in order, S their sum, child i gets mass u_i / S. Needs eps >= 0. */
VORTANE_API int MFAS_rmm1d(short n, short b, const double *w, double eps, double *mu);
/* z[nq i + j] = (sum_k w[k]^q[j])^vn[i]. Needs b >= 1, nn >= 1, nq >= 1. */
VORTANE_API int MFAS_mm1d_Z_n_q(short b, const double *w, int nn, const short *vn, int nq, const double *q,
                                double *z);
/* tau[i] = -ln(sum_k w[k]^q[i]) / ln b. */
VORTANE_API int MFAS_mm1d_tau_q(short b, const double *w, int nq, const double *q, double *tau);
/* Legendre spectrum on N points: the exponents q_i = i (30 / (N - 1)) - 15, their tau, and
   MFAM_llt(N, q, tau, alpha, f), so alpha increases. N = 1 gives a NaN exponent grid. On a
   failure of the exponents or the transform prints "MFAS_bms error" on standard output. */
VORTANE_API int MFAS_mm1ds(short N, short b, const double *w, double *alpha, double *f);
/* counts[d] = number of digits d among the n low base-b digits of k (b^n counts as n zeros).
   Needs b >= 2, 0 <= k <= b^n. */
VORTANE_API int MFAS_phi_n_k_b(short n, short b, int k, int *counts);
/* The same for the cell trunc(x b^n) holding x in [0, 1]; refused when that index exceeds
   2^31 - 1. */
VORTANE_API int MFAS_phi_n_x_b(short n, short b, double x, int *counts);
/* Coarse-grained exponents at count >= 1 ascending points x in [0, 1]:
   alpha_i = sum_d -(counts[d] / n) ln(w[d]) / ln b over the digit counts of x_i's cell. On an
   inner failure returns 0 at once, later entries unset. */
VORTANE_API int MFAS_mm1dch(short n, short b, const double *w, int count, const double *x, double *alpha);

/* Deterministic 2D cascade, level by level in place. Needs n, bx, by >= 1. */
VORTANE_API int MFAS_mm2d(short n, short bx, short by, const double *w, double *mu);
/* The same by depth-first splitting (x digit outer, y digit inner). Refusal message
   "MFAS_recursive_mm2d error". */
VORTANE_API int MFAS_recursive_mm2d(short n, short bx, short by, const double *w, double *mu);
/* Shuffled 2D cascade (all bx by weights shuffled at each split). Refusal "MFAS_smm2d error". */
VORTANE_API int MFAS_smm2d(short n, short bx, short by, const double *w, double *mu);
/* Perturbed 2D cascade: bx by uniform draws per split, normalised by their sum. */
VORTANE_API int MFAS_rmm2d(short n, short bx, short by, const double *w, double eps, double *mu);
/* As MFAS_mm1d_Z_n_q with the sum over the bx by weights. */
VORTANE_API int MFAS_mm2d_Z_n_q(short bx, short by, const double *w, int nn, const short *vn, int nq,
                                const double *q, double *z);
/* tau[i] = -2 ln(sum_k w[k]^q[i]) / ln(bx by). */
VORTANE_API int MFAS_mm2d_tau_q(short bx, short by, const double *w, int nq, const double *q, double *tau);
/* Legendre spectrum with q_i = i (40 / (N - 1)) - 20 and the 2D exponents. On a failure of
   either prints "MFAS_mm2d_tau_q error" or "MFAM_llt error" on standard output. */
VORTANE_API int MFAS_mm2ds(short N, short bx, short by, const double *w, double *alpha, double *f);

VORTANE_END_DECLS

#endif
