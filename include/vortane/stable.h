/* Stable laws: draws, the shared pieces of the estimators (mean, sort, table interpolation),
   the complex arithmetic, empirical characteristic function and regression of Koutrouvelis'
   estimator, and the spectral measure, block means and covariation of bivariate samples.

   Parametrisation of the draws. stable_s(alpha, beta) uses k = 1 - |1 - alpha| and the shift
   g0 = -(pi/2) beta k / alpha. For alpha != 1 its draw has the law whose characteristic function
   is exp(-s^a |t|^a (1 - i b' sign(t) tan(pi a / 2))) with
       b' = tan((pi/2) beta k) / tan(pi alpha / 2),   s = cos((pi/2) beta k)^(1/alpha),
   so b' has the sign of beta for alpha < 1 and the OPPOSITE sign for 1 < alpha < 2 (a positive
   beta then gives a long left tail); alpha = 1 uses the usual form (b' = beta, s = 1), alpha = 2
   is normal of variance 2 whatever beta. McCulloch's estimator returns the usual b' (positive:
   long right tail) and the scale s. Koutrouvelis returns, in place of beta, the raw coefficient
   of |u|^alpha in its second regression, about b' tan(pi alpha / 2): for draws of stable_s that
   is tan((pi/2) beta k), of the sign of stable_s's beta for every alpha, and so of the sign
   opposite to b' for 1 < alpha < 2.

   Routines that return a double report bad arguments by "<name> arguments error" on the error
   stream and return NaN. Arrays belong to the caller. */
#ifndef VORTANE_STABLE_H
#define VORTANE_STABLE_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* ---- draws (on the library's generator, vortane/random.h) ---------------------------------- */

/* (drand48() - 0.5) pi: uniform on (-pi/2, pi/2). One draw. The two end values 0 and 1 of
   drand48 are taken half a step (0.5 / 32767) inside: at U = +-pi/2 a stable draw is about
   1e11, far beyond what the end cell of the generator stands for. */
VORTANE_API double stable_uniform(void);
/* -log(1 - drand48()): exponential of mean 1. One draw. The two end values of drand48 are taken
   half a step inside, so that W is never 0 or infinite (either makes an infinite stable draw). */
VORTANE_API double stable_expo(void);
/* One standard stable draw (see the parametrisation above) by Chambers, Mallows and Stuck:
   U = stable_uniform(), then W = stable_expo(), exactly these two draws in this order.
   Needs 0 < alpha <= 2 and -1 <= beta <= 1, which it does not check.
   Finite range: U and W take 32768 values each, and for alpha >= 0.026 every pair of them gives
   a finite draw, whatever beta. Below, the pairs with U near +-pi/2 and W near 0 overflow to
   +-Inf: about 2e-7 of the draws at alpha = 0.02, 0.2 % at 0.01, 5 % at 0.005, 59 % at 0.001,
   and NaN (0 times Inf) appears as alpha nears 0 (1e-300). sim_stable returns such draws as
   they come. */
VORTANE_API double stable_s(double alpha, double beta);

/* ---- McCulloch's quantile method and its shared pieces ------------------------------------ */

/* Arithmetic mean: x[0] + ... + x[n-1] summed in order, divided by n. n <= 0 or null: NaN. */
VORTANE_API double stable_E(double *x, int n);
/* Sorts x[0 ... n-1] ascending in place; equal values keep their order (a stable sort, n log n).
   NaNs, which have no place in an ascending order, go last in their original order. */
VORTANE_API void stable_sort(int n, double *x);
/* Bilinear interpolate at (a, b) of the table T[nr][nc] (row pointers) over the ascending axes
   rowaxis[nr] and colaxis[nc], written to *out. Every grid cell that holds (a, b) writes in
   turn (on an inner node the last one, with the same value by continuity); outside the grid,
   or for a NaN coordinate, *out is left untouched. Null arrays: the arguments-error line. */
VORTANE_API void stable_bilint(double *rowaxis, double *colaxis, double **table, int nr, int nc,
                               double a, double b, double *out);

/* ---- Koutrouvelis' regression method ------------------------------------------------------- */

typedef struct {
  double re;
  double im;
} stable_complex;

VORTANE_API stable_complex stable_Complex(double re, double im);
VORTANE_API stable_complex stable_Cadd(stable_complex z1, stable_complex z2);
/* (re / r, im / r). */
VORTANE_API stable_complex stable_Cquo(stable_complex z, double r);
/* Modulus, scaled to avoid overflow: |im| when re = 0, |re| when im = 0, otherwise with
   a = |re|, b = |im|: a sqrt(1 + (b/a)^2) when a > b, b sqrt(1 + (a/b)^2) when a <= b. */
VORTANE_API double stable_Cabs(stable_complex z);
/* Empirical characteristic function (1/n) sum (cos(t x_i) + i sin(t x_i)), summed in order
   from (0, 0) then divided by n. n <= 0 or null: the arguments-error line and (NaN, NaN). */
VORTANE_API stable_complex stable_phiemp(double t, double *x, int n);
/* Least squares y ~ intercept + slope x over the indices start ... end-1 (note the order of the
   two bounds): with m = end - start, Sx, Sy, mean x = Sx/m and Sxx = sum (x - mean x)^2,
   slope = sum (x - mean x) y / Sxx, intercept = (Sy - Sx slope) / m, se_intercept =
   sqrt((1 + Sx^2 / (m Sxx)) / m), se_slope = sqrt(1 / Sxx) (standard-error factors without the
   residual variance). m <= 0 or a null array: the arguments-error line, outputs untouched. */
VORTANE_API void stable_reg(double *x, double *y, int end, int start, double *intercept, double *slope,
                            double *se_intercept, double *se_slope);

/* ---- spectral measure, aggregation and covariation of bivariate samples -------------------- */

/* r_i = sqrt(x1[i]^2 + x2[i]^2). */
VORTANE_API double stable_modu(double *x1, double *x2, int i);
/* Angle of pair i in [0, 2 pi): acos(x1[i] / r_i) when x2[i] >= 0, 6.283185307 - acos(...)
   otherwise (NaN for the pair (0, 0)). */
VORTANE_API double stable_arg(double *x1, double *x2, int i);
/* Tail index from the ascending moduli R[n]: log 2 / (log R[n-k+1] - log R[n-2k+1]).
   Needs 2 <= k and 2k - 1 <= n. */
VORTANE_API double stable_alpha(double *R, int k, int n);
/* *index = the first index of the smallest |v[i] - target| over i < count, *dist = that
   distance; count <= 0 gives index 0 and the distance of v[0] (v must hold one value). */
VORTANE_API void stable_root(double *v, int count, double target, double *dist, int *index);
/* #{i : angle_i <= theta and r_i >= R[n-k+1]} / k: the spectral measure estimate at theta from
   the k - 1 largest moduli. Needs 2 <= k <= n + 1. */
VORTANE_API double stable_mspect(double *x1, double *x2, int n, double theta, double *R, int k);
/* R[n-k]^alpha #{i : angle_i <= theta and r_i >= R[n-k+1]} / n. Needs 2 <= k <= n. */
VORTANE_API double stable_dspect(double *x1, double *x2, int n, double theta, double *R, int k, double alpha);
/* Mean of block j (from 1) of size b: x[b(j-1) ... bj-1] summed in order, divided by b.
   Needs b >= 1, j >= 1. */
VORTANE_API double stable_aggre(double *x, int b, int j);
/* Covariation of x1 on x2: with theta_i = 2 pi' i / 101 (pi' = 3.1415926535), the sum over
   i = 0 ... 100 of (dspect(theta_{i+1}) - dspect(theta_i)) cos(theta_i) sg(sin theta_i)
   |sin theta_i|^(alpha - 1), sg = -1 below 0 and +1 otherwise. For alpha < 1 the factor at
   theta = 0 is infinite (the sum is then infinite or NaN). Needs 2 <= k <= n. */
VORTANE_API double stable_cov(double *x1, double *x2, int n, double *R, int k, double alpha);

VORTANE_END_DECLS

#endif
