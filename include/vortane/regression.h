/* Straight-line fits y ~ a x + b: ordinary, weighted, iteratively reweighted, the partial fits on
   the first 2, 3, ... points, a variance-weighted fit, and an adaptive choice among the partial
   fits; MFAM_lr dispatches among them by kind.

   Kind codes (MFAM_lrstr): "ls" 0, "wls" 1, "pls" 2, "mls" 3, "ml" 4, "lapls" 5.

   Packed partial fits: fit i (i = 1 ... n-1, on the points 0 ... i) keeps its i+1 fitted values
   (and residuals) at offset (i+2)(i-1)/2; the packed length is (n+2)(n-1)/2.

   All arrays belong to the caller. Every routine returns 1 on success and 0 on failure after one
   line on the standard error stream; outputs may be partly written after a failure. A zero
   denominator (all x equal) is not caught: slopes follow IEEE division. */
#ifndef VORTANE_REGRESSION_H
#define VORTANE_REGRESSION_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* Kind code of a keyword (exact, case-sensitive). 0, printing nothing and leaving *kind as it
   was, for an unknown (or null) text. */
VORTANE_API int MFAM_lrstr(const char *text, int *kind);

/* Least squares on n > 1 points: a, b, yhat[n], resid[n] = y - yhat, mse = sum(resid^2) / n. */
VORTANE_API int MFAM_lslr(int n, const double *x, const double *y, double *a, double *b,
                          double *yhat, double *resid, double *mse);

/* Weighted least squares with weights w[n] assumed to sum to 1; mse is unweighted. */
VORTANE_API int MFAM_wlslr(int n, const double *x, const double *y, double *a, double *b,
                           double *yhat, double *resid, double *mse, const double *w);

/* w[i] = 1 / n. */
VORTANE_API int MFAM_uniform_w(int n, double *w);

/* w[i] = exp(-(r[i] - m)^2 / (2 v)), normalised to sum 1. Refusals print the same line as
   MFAM_uniform_w ("MFAM_uniform_w arguments error"). */
VORTANE_API int MFAM_normal_w(int n, const double *r, double m, double v, double *w);

/* I > 1 weighted fits, starting from uniform weights, each next one weighted by the Gaussian
   weights (mean m, variance v > 0) of the previous residuals. a[I], b[I] and the columns
   yhat[n*i ... n*i+n-1] hold every iteration; resid[n], *mse and w[n] the last one's. */
VORTANE_API int MFAM_plslr(int n, const double *x, const double *y, double *a, double *b,
                           double *yhat, double *resid, double *mse, double *w, short I, double m,
                           double v);

/* Partial fits: a[0] = y[0]/x[0] (0 when x[0] is 0), b[0] = mse[0] = 0; for i = 1 ... n-1 the
   least-squares fit of points 0 ... i into a[i], b[i], mse[i] and the packed blocks of yhat and
   resid. */
VORTANE_API int MFAM_mlslr(int n, const double *x, const double *y, double *a, double *b,
                           double *yhat, double *resid, double *mse);

/* w[i] = pow(v[i], 0.5), normalised to sum 1. */
VORTANE_API int MFAM_ml_w(int n, const double *v, double *w);

/* Variance-weighted fit on all n points into a[0], b[0], yhat[0 ... n-1], resid[0 ... n-1],
   mse[0], weights MFAM_ml_w(sigma2). When sigma2 is all zero the weights come from the partial
   fits' mse instead, and the other entries (packed yhat, resid) hold those partial fits; when
   it is not, the other entries are left as they were. */
VORTANE_API int MFAM_mllr(int n, const double *x, const double *y, double *a, double *b,
                          double *yhat, double *resid, double *mse, double *w,
                          const double *sigma2);

/* Partial fits, then Lepskii's choice (MFAM_lap, K >= 1) among the slopes a[1 ... n-1] with the
   variances sigma2[1 ... n-1] (all zero: replaced by 1/k). *idx receives the chosen fit's index
   into a (1 ... n-1); a[0], b[0], mse[0] become that fit's, and the first idx+1 entries of yhat
   and resid its fitted values and residuals, the rest of the packed length 0. lo[n], hi[n]: the
   intervals of MFAM_lap for the slopes 1 ... n-1 in lo[0 ... n-2]; every entry not computed
   (after the stop, and lo[n-1], hi[n-1]) is 0. K < 0 is refused here, 0 <= K < 1 by MFAM_lap. */
VORTANE_API int MFAM_laplslr(int n, const double *x, const double *y, double *a, double *b,
                             double *yhat, double *resid, double *mse, double K, double *sigma2,
                             double *Kc, double *idx, double *lo, double *hi, double *L,
                             double *U);

/* Dispatcher on kind (n > 0, x, y, a, b, yhat, resid, mse not null): 0 MFAM_lslr, 1 MFAM_wlslr
   (an all-zero w is first made uniform), 2 MFAM_plslr (w, I, m, v), 3 MFAM_mlslr, 4 MFAM_mllr
   (w, sigma2), 5 MFAM_laplslr (K, sigma2, Kc, idx, lo, hi, L, U). Arguments a kind does not use
   may be null. */
VORTANE_API int MFAM_lr(int n, const double *x, const double *y, int kind, double K,
                        double *sigma2, double *w, short I, double m, double v, double *a,
                        double *b, double *yhat, double *resid, double *mse, double *Kc,
                        double *idx, double *lo, double *hi, double *L, double *U);

VORTANE_END_DECLS

#endif
