/* Stochastic cascades: weights drawn afresh at every split, uniform (normalised so that every
   split conserves its mass) or log-normal (independent, not normalised), on the line and on the
   square, and two closed-form spectra.

   Cell layouts are those of the multinomial cascades (vortane/multinomial.h): b^n cells in 1D;
   in 2D cell (x, y) at mu[by^n x + y], a by^n x bx^n column-major matrix. Draws are made split
   by split in depth-first order, children in increasing digit order (x digit outer, y digit
   inner). Counts are 16-bit; the cells must fit 2^31 - 1. Each routine returns 1, or 0 after
   one line on standard error ("malloc error" when the scratch space of the splits fails). */
#ifndef VORTANE_STOCHASTIC_H
#define VORTANE_STOCHASTIC_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* Uniform dyadic cascade: seeds with the clock; at each split u = MFAM_uniform(eps, 1 - eps),
   the left half gets u, the right half 1 - u. Needs n >= 1, eps >= 0; refusal message
   "MFAS_rbm1d arguments error". */
VORTANE_API int MFAS_ubm1d(short n, double eps, double *mu);
/* Uniform b-adic cascade: b draws u_i = MFAM_uniform(eps, 1 - eps) per split, child i gets
   u_i / S of the mass, S their sum. Needs n, b >= 1, eps >= 0. */
VORTANE_API int MFAS_umm1d(short n, short b, double eps, double *mu);
/* Uniform 2D cascade: bx by draws per split, normalised by their sum. */
VORTANE_API int MFAS_umm2d(short n, short bx, short by, double eps, double *mu);
/* Log-normal b-adic cascade: seeds with random_seed; child i of a split gets the mass times
   W = MFAM_lognormal(m, s), drawn just before child i is split. Needs n, b >= 1, s > 0. */
VORTANE_API int MFAS_lnm1d(short n, short b, double m, double s, double *mu);
/* Log-normal 2D cascade. Needs n, bx, by >= 1 and m other than 0 (s is not tested); refusal
   message "MFAS_lnm2d error". */
VORTANE_API int MFAS_lnm2d(short n, short bx, short by, double m, double s, double *mu);
/* Spectrum of the uniform dyadic cascade: alpha_i = 0.3346 + i 3.0518 / (N - 1),
   f_i = log2(ln(2) alpha_i) - alpha_i + 1 / ln 2 + 1. N = 1 gives a NaN abscissa. */
VORTANE_API int MFAS_ubm1ds(int N, double *alpha, double *f);
/* Spectrum of the log-normal cascade of parameter a > 0: alpha_i = -3 + i 10 / (N - 1),
   f_i = alpha_i / a below a - 1, else 1 - (alpha_i - 1 - a)^2 / (4 a). */
VORTANE_API int MFAS_lnm1ds(int N, double a, double *alpha, double *f);

VORTANE_END_DECLS

#endif
