/* Large-deviation spectra of coarse-grained Hoelder exponents: the crossing measure, the kernel
   estimator with its choice of precisions, the normalisations, box-counting spectra on dyadic
   samples, window estimators, and the dispatchers and chains behind cfg1d, mcfg1d and fcfg1d.

   Layouts. Exponents come as J blocks of N doubles (block j for scale eta[j], in position
   order); the marker 1e6 (VORTANE_MISSING) stands for an exponent that could not be computed.
   The exponent grid a[0 ... Na-1] (from MFAG_hoelder) is the abscissa of every spectrum; the
   probabilities pc and the spectra fg are J blocks of Na doubles, value i for a[i]. Positions
   are the given abscissae x[0 ... N-1] (shared by all scales) or, without x, k (1 - eta) / (N - 1)
   for position k at scale eta.

   Arrays belong to the caller. Routines return 1 on success and 0 on failure, after one line
   on stderr ("<routine> arguments error", or "<callee> error" naming the step that failed);
   outputs may be partly written after a failure. Counts marked short use their low 16 bits. */
#ifndef VORTANE_SPECTRA_H
#define VORTANE_SPECTRA_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* A smoothing kernel (MFAM_boxcar ... MFAM_epa), or null for the integrated rule. */
typedef double (*MFAG_kernel)(double);

/* ---- keywords ------------------------------------------------------------------------------
   Exact, case-sensitive match; unknown or null text: 0, *code untouched.
   contstr (estimator): "h2" 0, "hany" 1, "hnokern" 2, "hkern" 3, "vnokern" 4, "vkern" 5.
   adapstr (precisions): "maxdev" 0, "mindev" 1, "meandev" 2, "meanadaptdev" 3,
                         "maxadaptdev" 4, "onemodadaptdev" 5.
   normstr: "nonorm" 0, "suppdf" 1, "supfg" 2, "infsuppdf" 3, "infsupfg" 4. */
VORTANE_API int MFAG_contstr(const char *text, int *code);
VORTANE_API int MFAG_adapstr(const char *text, int *code);
VORTANE_API int MFAG_normstr(const char *text, int *code);

/* ---- crossing measure -----------------------------------------------------------------------
   pc[i] = the length of the union of the intervals [g, g + eta] over the abscissae g where the
   piecewise-linear exponent curve crosses the level a[i] (alpha[k] <= a[i] < alpha[k+1] or
   alpha[k] >= a[i] > alpha[k+1]; a flat segment crosses nothing), and eta when it never does.
   A segment that starts at a marker is not tested; one that ends at a marker is (the marker is
   then read as the value 1e6). Consecutive crossings add min(g - g_prev, eta). Needs eta > 0,
   N > 0, Na > 0, alpha, a, pc; x may be null. O(Na N). */
VORTANE_API int MFAG_cp(double eta, int N, const double *x, const double *alpha, int Na, const double *a,
                        double *pc);
/* The same on the 2^n (1 <= n <= 30) or N cells of a regular partition, eta = 2^-n or 1/N,
   crossing abscissa (k + (a[i] - alpha[k]) / (alpha[k+1] - alpha[k])) / N. The second pointer
   is not read. */
VORTANE_API int MFAG_cp2(short n, const double *unused, const double *alpha, int Na, const double *a, double *pc);
VORTANE_API int MFAG_cpn(int N, const double *unused, const double *alpha, int Na, const double *a, double *pc);

/* ---- spectrum and normalisations ------------------------------------------------------------
   fg from pc at scale eta, F(p) = 1 - ln p / ln eta:
   0 nonorm    fg = F(pc) where pc > 0, else 0.
   1 suppdf    pc divided by its maximum C; fg = 0 where pc was at most eta (never crossed),
               else F(pc); C = 0 gives fg = 0. With eps given and |eps[0] - eps[Na-1]| < 1e-5
               the grid values are split into those whose eps is within 1e-5 of eps[0] and the
               others, each divided by its own group's maximum, fg = F(pc) (nothing written when
               a group maximum is 0).
   2 supfg     fg = F(pc) (0 where pc <= 0), divided by its maximum D (all 0 when D = 0).
   3 infsuppdf pc = eta + (pc - min) / (max - min) (per group with eps as in 1), fg = F(pc);
               nothing written when the range is 0.
   4 infsupfg (and any other code) nothing written.
   Where nothing is written fg keeps the values it held (callers start it at 0). Needs
   0 <= eta < 1 (ln 1 = 0 leaves F undefined, and a larger eta, such as the missing-value
   marker of a scale that does not exist, gives no spectrum), Na > 0, pc, fg; eps may be null. */
VORTANE_API int MFAG_norm(int norm, double eta, short Na, const double *eps, double *pc, double *fg);

/* ---- estimators over all scales -------------------------------------------------------------
   "hnokern": a = MFAG_hoelder(N, J, alpha, Na), then per scale the crossing measure and
   MFAG_norm without precisions. */
VORTANE_API int MFAG_cfg(short J, const double *eta, int N, const double *x, const double *alpha, int norm, short Na,
                         double *a, double *pc, double *fg);
/* Single scale of the 2^n (N) regular cells: a from the N exponents, pc by MFAG_cp2 (MFAG_cpn),
   F(p) = 1 + ln p / (n ln 2) (1 + ln p / ln N). norm 1: pc / max, fg = F where N pc >= 1,
   else 0; 2: F(pc) (0 where pc = 0) divided by its maximum when that is not 0; 0, 3, 4:
   F(pc) where pc > 0, else 0; other codes are an arguments error. MFAG_cfgn needs N >= 2
   (one cell has eta = 1 and no logarithm to divide by). The second pointer is not read. */
VORTANE_API int MFAG_cfg2(short n, const double *unused, const double *alpha, int norm, short Na, double *a,
                          double *pc, double *fg);
VORTANE_API int MFAG_cfgn(int N, const double *unused, const double *alpha, int norm, short Na, double *a,
                          double *pc, double *fg);

/* K((u - v) / e) / (2 e). No checks. */
VORTANE_API double MFAG_ke(MFAG_kernel K, double e, double u, double v);
/* Kernel estimator at one scale: q = MFAG_cp(...), then, with the grid step
   f = (a[Na-1] - a[0]) / (Na - 1) and g_j = a[0] + j f, pc[i] = sum_j f q[j] w(i, j), where
   w = MFAG_ke(K, eps[i], a[i], g_j) with a kernel and, without (the integrated rule),
   w = eta^(a0 + i f) (-ln eta) eta^(-a[i]) / (eta^(-eps[0]) - eta^(eps[0])) for
   a[i] - eps[0] < g_j < a[i] + eps[0], else 0. A grid value whose kernel precision is not
   positive gets pc = 0 (a window of no width holds nothing). Needs Na >= 2 (one grid value
   has no step), eta > 0, N > 0, alpha, eps, a, pc. O(Na N + Na^2). */
VORTANE_API int MFAG_kcpe(double eta, int N, const double *x, const double *alpha, MFAG_kernel K, short Na,
                          const double *eps, const double *a, double *pc);
/* Precisions eps[0 ... Na-1] from the exponents of one scale (the N values less the markers and
   any value that is not a finite number), sorted, and their gaps d_k = s[k+1] - s[k]:
   0 maxdev  the largest half-gap d_k / 2 over the non-zero gaps, for every grid value;
   1 mindev  the smallest;   2 meandev  their mean;
   (with no non-zero gap at all, rules 0 to 2 give half the grid's span (a[Na-1] - a[0]) / 2);
   3 meanadaptdev  per cell of the nearest grid value (exponents s[k], k <= N - 2), the mean of
             its non-zero half-gaps; a cell without one takes the cell before's value, and cell
             0 the mean of all non-zero half-gaps (half the span when there is none);
   4 maxadaptdev   per cell, the largest half-gap (zeros included); an empty cell takes the
             cell before's value, cell 0 then 0;
   5 onemodadaptdev  rule 4, then every value above the middle of the extremes (MFAM_min_max)
             becomes the upper extreme and every other the lower.
   Other rules are an arguments error. Needs N > 0, Na > 0, alpha, a, eps. */
VORTANE_API int MFAG_adaptation(int N, const double *alpha, int Na, const double *a, double *eps, int rule);
/* "hkern": a = MFAG_hoelder(N, J, alpha, Na); per scale, when eps is all zeros the precisions
   are chosen by MFAG_adaptation(rule) into block j of eps_out (else eps is used and eps_out is
   not written), pc = MFAG_kcpe with the kernel of the code (1 box, 2 tri, 3 gau, 4 mol, 5 epa;
   any other: integrated), fg = MFAG_norm(norm, ..., precisions). Needs J > 0, eta, N > 0,
   alpha, Na > 0, eps, pc, fg, eps_out. */
VORTANE_API int MFAG_kcfge(short J, const double *eta, int N, const double *x, const double *alpha, int rule,
                           int kernel, int norm, short Na, const double *eps, double *a, double *pc, double *fg,
                           double *eps_out);

/* ---- box-counting spectra on 2^m samples ----------------------------------------------------
   Level positions on the 2^n dyadic cells (cells j = 0 ... N - 3): a cell whose exponent is
   within eps of a is reported at j / N; a strict crossing of a between cells j and j + 1 (the
   next one not within eps) at ((3 2^-n)^a + j - S / D) / N, S = mu[j-1] + mu[j] + mu[j+1] (no
   content left of cell 0), D = mu[j+2] - mu[j]; with D = 0 the formula has no value and the
   cell is reported at j / N. count receives the number written (at most N - 2). Needs
   1 <= n <= 30, mu, alpha, a > 0, eps >= 0, count, x. */
VORTANE_API int MFAG_star_2_n_x(short n, const double *mu, const double *alpha, double a, double eps, int *count,
                                double *x);
/* x[k] for every k < M = 2^m with |alpha[k] - a| < eps, in order, into xe. Needs 1 <= m <= 30,
   x, alpha, a > 0, eps > 0, count, xe. */
VORTANE_API int MFAG_2_m_x_epsilon(short m, const double *x, const double *alpha, double a, double eps, int *count,
                                   double *xe);
/* Interpolated crossings of a (alpha[k] <= a < alpha[k+1] or alpha[k+1] < a <= alpha[k]):
   x[k] + (a - alpha[k]) / s for slopes |s| > 0.1, x[k] for flatter segments; then x[M-1] when
   alpha[M-1] == a. No tolerance, no marker test. Needs 1 <= m <= 30, x, alpha, count, xe. */
VORTANE_API int MFAG_2_m_x_interpol(short m, const double *x, const double *alpha, double a, int *count,
                                    double *xe);
/* Runs of consecutive samples within eps of a: xl = the first sample's position, xr = the
   position of the first sample after the run, or of the run's last sample when it lasts to
   the end. Needs 1 <= m <= 30, x, alpha, a > 0, eps > 0, xl, xr, count. */
VORTANE_API int MFAG_2_m_x_lr(short m, const double *x, const double *alpha, double a, double eps, double *xl,
                              double *xr, int *count);
/* Box-counting spectrum at the L levels: the positions of each level (runs when lr != 0, else
   interpolated crossings when interpol != 0, else samples within eps), covered with intervals
   of length 2^-n: pc = 2^-n + sum of min(2^-n, gaps) (and run lengths), 0 when nothing is
   found. Where 2^n pc > 1, pc is divided by its maximum (normpc) and fg = 1 + ln pc / (n ln 2),
   else fg = 0; normfg divides fg by its maximum when that is not 0. verbose writes the
   positions and counts of every level to stderr. Needs 1 <= n, m <= 30, alpha, L >= 0, levels,
   eps > 0, pc, fg. O(L M). */
VORTANE_API int MFAG_fgc_2_n_epsilon(short n, short m, const double *x, const double *alpha, short L,
                                     const double *levels, double eps, int interpol, int lr, int normpc, int normfg,
                                     double *pc, double *fg, int verbose);

/* ---- window estimators ----------------------------------------------------------------------
   M exponents at spacing dx; at scale eta the window of position j covers the positions
   max(0, j - r) ... min(M - 1, j + r), r = floor(eta / dx), and mn_j, mx_j are its extremes.
   Weight of j for the level y: 0 unless y - eps <= alpha[j] <= y + eps; then the length of
   [y - eps, y + eps] intersected with [mn_j, mx_j] (1 for a constant window) times the
   window's share (positions covered - 1) / (2 r). Needs M > 0, dx > 0, alpha, 0 <= j < M,
   eta >= dx, eps > 0 (else 0 after the message). */
VORTANE_API double MFAG_g_eta_epsilon_x_y(int M, double dx, const double *alpha, int j, double eta, double eps,
                                          double y);
/* The same first test, then with a kernel sum_{i<100} D K((mn_j + i D - y) / eps)^5,
   D = (mx_j - mn_j) / 99; without, the intersection length alone (no share). */
VORTANE_API double MFAG_kg_eta_epsilon_x_alpha(int M, double dx, const double *alpha, int j, double eta, double eps,
                                               MFAG_kernel K, double y);
/* pc[i] = sum_j dx g(j, a[i]) / (2 eps), and the kernel weights for MFAG_vkcpe. Needs M > 0,
   dx > 0, alpha, eta >= dx, Na > 0, eps > 0, a, pc. */
VORTANE_API int MFAG_vpc_eta_epsilon_y(int M, double dx, const double *alpha, double eta, short Na, double eps,
                                       const double *a, double *pc);
VORTANE_API int MFAG_vkcpe(int M, double dx, const double *alpha, double eta, MFAG_kernel K, int Na, double eps,
                           const double *a, double *pc);
/* a = MFAG_hoelder(M, 1, alpha, Na); eps[0] = 0 is replaced by the "maxdev" precisions (eps
   then needs Na entries); pc by MFAG_vpc_eta_epsilon_y with eps[0]; fg = MFAG_norm.
   "maxdev" is half the largest gap between the exponents, or half the grid's span when they
   are all equal (or fewer than two are numbers): with Na = 1 that span is 0, so eps[0] = 0 on
   such exponents always fails in MFAG_vpc_eta_epsilon_y. */
VORTANE_API int MFAG_vcfge(int M, double dx, const double *alpha, double eta, int norm, short Na, double *eps,
                           double *a, double *pc, double *fg);
/* From a measure: eta = S / N, the M centred-ball exponents at eta / 2 + k (1 - eta) / (M - 1),
   then MFAG_vcfge (dx = (1 - eta) / (M - 1)), or for MFAG_mvkcfge the kernel weights with the
   kernel of the code (1 ... 5, otherwise none). Needs N > 0, mu, M > 0, S >= 1, Na > 0, eps,
   eps[0] >= 0, a, pc, fg; I_n may be null. M = 1 passes these checks but always fails: its
   spacing (1 - eta) / (M - 1) is infinite, and the centred-ball exponents are refused. */
VORTANE_API int MFAG_mvcfge(int N, const double *I_n, const double *mu, int M, double S, int unused, int norm,
                            short Na, double *eps, double *a, double *pc, double *fg);
VORTANE_API int MFAG_mvkcfge(int N, const double *I_n, const double *mu, int M, double S, int kernel, int norm,
                             short Na, double *eps, double *a, double *pc, double *fg);

/* ---- dispatchers and chains of cfg1d, mcfg1d, fcfg1d ----------------------------------------
   By estimator code: 0 "h2" (N must be a power of two: any other N is an arguments error),
   1 "hany", 2 "hnokern", 3 "hkern"; mcfg1d also 4 "vnokern" and 5 "vkern" (one scale S_min/N,
   centred balls), fcfg1d only 2 and 3. The single-scale estimators fill block 0 of pc and fg
   (and of alpha for mcfg1d); the window estimators block 0 of pc and fg and eps itself. */
VORTANE_API int MFAG_cfg1d(short J, const double *eta, int N, const double *x, const double *alpha, short Na,
                           double *eps, int estimator, int rule, int kernel, int norm, double *a, double *pc,
                           double *fg, double *eps_out);
VORTANE_API int MFAG_mcfg1d(int N, const double *I_n, const double *mu, double S_min, double S_max, short J, int prog,
                            int ball, double *eta, int M, double *x, double *alpha, short Na, double *eps,
                            int estimator, int rule, int kernel, int norm, double *a, double *pc, double *fg,
                            double *eps_out);
VORTANE_API int MFAG_fcfg1d(int N, double *x, const double *f, int prog, int osc, double p, double S_min,
                            double S_max, short J, double *eta, double *alpha, short Na, double *eps, int estimator,
                            int rule, int kernel, int norm, double *a, double *pc, double *fg, double *eps_out);
/* MFAG_mch1d then MFAG_cfg (M exponents per scale). */
VORTANE_API int MFAG_mcfg(int N, const double *I_n, const double *mu, int prog, int ball, short J, double S_min,
                          double S_max, int M, double *eta, double *x, double *alpha, int norm, short Na, double *a,
                          double *pc, double *fg);
/* MFAG_mch1d then MFAG_kcfge (note: ball before prog). */
VORTANE_API int MFAG_mkcfge(int N, const double *I_n, const double *mu, int ball, int prog, short J, double S_min,
                            double S_max, int M, double *eta, double *x, double *alpha, int rule, int kernel,
                            int norm, short Na, double *eps, double *a, double *pc, double *fg, double *eps_out);
/* MFAG_fch1d (which also writes the abscissae into x when given) then MFAG_cfg / MFAG_kcfge. */
VORTANE_API int MFAG_fcfg(int N, double *x, const double *f, int prog, int osc, double p, double S_min, double S_max,
                          short J, double *eta, double *alpha, int norm, short Na, double *a, double *pc, double *fg);
VORTANE_API int MFAG_fkcfge(int N, double *x, const double *f, int prog, int osc, double p, double S_min,
                            double S_max, short J, double *eta, double *alpha, short Na, double *eps, int rule,
                            int kernel, int norm, double *a, double *pc, double *fg, double *eps_out);
/* Per-cell exponents (MFAG_alpha_2_n, MFAG_alpha_n) then MFAG_cfg2 / MFAG_cfgn. */
VORTANE_API int MFAG_mcfg2(short n, const double *mu, double *alpha, int norm, short Na, double *a, double *pc,
                           double *fg);
VORTANE_API int MFAG_mcfgn(int N, const double *mu, double *alpha, int norm, short Na, double *a, double *pc,
                           double *fg);

VORTANE_END_DECLS

#endif
