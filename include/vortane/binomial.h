/* Binomial multiplicative cascades on [0, 1) and their closed-form multifractal quantities.

   A cascade of resolution n has 2^n cells; cell k is [k 2^-n, (k+1) 2^-n), and the n bits of k,
   read from the most significant, say left (0) or right (1) at each level. In the deterministic
   cascade mu[k] = p0^(n - s(k)) (1 - p0)^s(k), s(k) the number of one-bits of k. Resolutions
   are 16-bit counts; 2^n is computed in floating point and must fit 2^31 - 1 cells (n <= 30).
   Arrays belong to the caller. Each routine returns 1, or 0 after one line on standard error:
   "<routine> arguments error" when it refuses its arguments (NaN weights included), "malloc
   error" when a work vector fails, "<callee> error" when an inner routine fails.

   Notation: for a weight w in (0, 1), a(w) = -log2(1 - w), b(w) = -log2(w), the frequency
   x_w(alpha) = (log2(1 - w) + alpha) / log2((1 - w) / w), the entropy H(x) = -x log2 x -
   (1 - x) log2(1 - x) (0 when x is within 1e-6 of 0 or 1), f_w(alpha) = H(x_w(alpha)). */
#ifndef VORTANE_BINOMIAL_H
#define VORTANE_BINOMIAL_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* Deterministic cascade of weight p0 (0 < p0 < 1) into mu[0 ... 2^n - 1], level by level in
   place. Needs n >= 1. */
VORTANE_API int MFAS_bm1d(short n, double p0, double *mu);
/* The same cascade, by depth-first splitting (left before right). */
VORTANE_API int MFAS_recursive_bm1d(short n, double p0, double *mu);
/* Shuffled cascade: seeds the generator with the clock (whole seconds; see runtime.h), then
   splits depth-first; at each split the pair (p0, 1 - p0) is put in random order by the shuffle
   of MFAM_shuffle, drawing on from the stream (no reseed at a split). */
VORTANE_API int MFAS_sbm1d(short n, double p0, double *mu);
/* Perturbed cascade: seeds with the clock; at each split the left half gets the fraction
   u = MFAM_uniform(p0 - eps, p0 + eps), the right half 1 - u. Needs 0 <= p0 <= 1, eps >= 0;
   p0 = 0 is taken with eps = 1 (fractions drawn from [-1, 1)). */
VORTANE_API int MFAS_rbm1d(short n, double p0, double eps, double *mu);
/* Average of the cascades of p0 and q0 (one work vector of 2^n cells). Needs p0, q0 in [0, 1]
   (and, through MFAS_bm1d, strictly inside). */
VORTANE_API int MFAS_sumbm1d(short n, double p0, double q0, double *mu);
/* Cascade of p0 at resolution n - 1 on the left half and of q0 on the right half, each cell
   halved. Needs n even. */
VORTANE_API int MFAS_lumpbm1d(short n, double p0, double q0, double *mu);
/* As MFAS_sumbm1d with two perturbed cascades of common eps, the first seeded from the clock
   and the second drawn on from the same stream. */
VORTANE_API int MFAS_sumrbm1d(short n, double p0, double q0, double eps, double *mu);
/* As MFAS_lumpbm1d with two perturbed half cascades. */
VORTANE_API int MFAS_lumprbm1d(short n, double p0, double q0, double eps, double *mu);

/* z[i nq + j] = (p0^q[j] + (1 - p0)^q[j])^vn[i], for nn resolutions and nq exponents. */
VORTANE_API int MFAS_bm1d_Z_n_q(double p0, int nn, const short *vn, int nq, const double *q, double *z);
/* tau[j] = -log2(p0^q[j] + (1 - p0)^q[j]). Needs nq >= 1. */
VORTANE_API int MFAS_bm1d_tau_q(double p0, int nq, const double *q, double *tau);

/* Spectrum of the pure cascade on N points: alpha_i = a + i (b - a) / (N - 1), a = a(p0),
   b = b(p0) (decreasing for p0 > 1/2), f_i = f_p0(alpha_i). N = 1 divides by zero (NaN alpha),
   and p0 = 1/2 gives a zero-width range with NaN f. Needs N >= 1, p0 > 0. */
VORTANE_API int MFAS_bm1ds(int N, double p0, double *alpha, double *f);
/* Spectrum of the sum cascade (p < q) on [a(p), b(q)]: f_p up to a(q); beyond, the larger of
   f_p and f_q while f_p dominates, then f_q. A last abscissa that rounding puts beyond b(q)
   gets f = 0. */
VORTANE_API int MFAS_sumbm1ds(int N, double p, double q, double *alpha, double *f);
/* Spectrum of the lump cascade on [min(a(p), a(q)), max(b(p), b(q))]: the larger of f_p and
   f_q, each taken as 0 outside its own range [a(w), b(w)]. */
VORTANE_API int MFAS_lumpbm1ds(int N, double p, double q, double *alpha, double *f);

/* Distribution function at the dyadic points: F[k] = mass of [0, k 2^-n) for k = 1 ... 2^n
   (F has 2^n + 1 entries; F[2^n] = 1). F[0] is read, never written: the caller sets it. */
VORTANE_API int MFAS_bm1dcdf(int n, double p0, double *F);

/* *out = number of one-bits among the n low bits of k. Needs 0 <= k <= 2^n. */
VORTANE_API int MFAS_phi_n_k_2(short n, int k, int *out);
/* The same for the cell trunc(x 2^n) that holds x in [0, 1]; refused when that index exceeds
   2^31 - 1. */
VORTANE_API int MFAS_phi_n_x_2(short n, double x, int *out);
/* Coarse-grained Hölder exponents at count >= 1 points x (ascending, in [0, 1]):
   alpha_i = -(1 - phi/n) log2 p0 - (phi/n) log2(1 - p0), phi the one-bits of x_i's cell. On an
   inner failure returns 0 at once, later entries unset. */
VORTANE_API int MFAS_bm1dch(short n, double p0, int count, const double *x, double *alpha);
/* *out = -(1 - x) log2 p0 - x log2(1 - p0): the exponent at a proportion x of right halves. */
VORTANE_API int MFAS_bm1dh(double p0, double x, double *out);
/* *out = (2^m - 1) / 2^n with m = trunc(x n): a dyadic point whose n-bit address has the
   proportion m / n of one-bits (n - m zeros, then m ones). Needs x in [0, 1]. */
VORTANE_API int MFAS_x_n_2(short n, double x, double *out);

/* A fixed tabulation of (alpha, f) pairs for 0 < p < 1/2 on N points, built for N odd and >= 7
   (K = trunc((N - 5) / 2) points per inner branch). Writes only inside alpha[0 ... N-1] and
   f[0 ... N-1]: for N below 7 the writes that would fall outside are skipped and a branch of a
   single point takes its first abscissa; for even N the entry N - 4 is not written. */
VORTANE_API int MFAS_bmc3s(int N, double p, double *alpha, double *f);

VORTANE_END_DECLS

#endif
