/* Smoothing kernels, kernel density estimation with a boundary correction, histograms of
   distinct values, and arrays of draws from four laws. Arrays belong to the caller; int results
   are 1 on success and 0 on failure after one line on stderr. */
#ifndef VORTANE_DENSITY_H
#define VORTANE_DENSITY_H

#include "vortane/export.h"
#include "vortane/missing.h"

VORTANE_BEGIN_DECLS

/* Kernels (codes 1 ... 5), with their decimal constants:
   boxcar 1 on |u| <= 0.5;  triangle 1 - 2|u| on |u| <= 0.5;  gauss exp(-u^2/2) / 2.5066283;
   mol exp(-1 / |1 - u^2|) / 0.4439938162 on |u| <= 0.5;  epa (1 - u^2/5) 1.677051 on
   |u| <= 2.236068; 0 elsewhere. */
VORTANE_API double MFAM_boxcar(double u);
VORTANE_API double MFAM_triangle(double u);
VORTANE_API double MFAM_gauss(double u);
VORTANE_API double MFAM_mol(double u);
VORTANE_API double MFAM_epa(double u);

/* "integrated" 0, "box" 1, "tri" 2, "gau" 3, "mol" 4, "epa" 5 (exact, case-sensitive); an
   unknown or null text returns 0 silently and leaves *code alone. */
VORTANE_API int MFAM_kernelstr(const char *text, int *code);
/* "hns" 0, "mindev" 1, "maxdev" 2, "meandev" 3, "adaptdev" 4; unknown: 0 silently; a null
   text or code: "MFAM_widthstr arguments error". */
VORTANE_API int MFAM_widthstr(const char *text, int *code);

/* Bandwidths h[0 ... J-1] for the sorted sample x by rule 0 (1.06 sigma n^-0.2), 1 (smallest
   non-zero gap), 2 (largest), 3 (mean gap), 4 (largest gap for points left of the first gap
   above the middle of the extreme gaps, smallest from there on). With bins (nb > 0 and
   binwidths given) the widths binwidths[1 ... nb-1] replace the gaps, and rule 4 instead
   rewrites binwidths[0 ... nb-1] to the two extremes. check must be non-null (not used). A
   sample that gives no positive finite bandwidth (no non-zero gap, zero spread, NaN) is
   refused with "MFAM_adaptation arguments error". */
VORTANE_API int MFAM_adaptation(int n, const double *x, int nb, double *binwidths, int J, double *h, int rule,
                                const double *points, double *check);
/* Kernel density of n samples at J points spread evenly from the smallest to the largest: sorts
   x in place, writes points, h (by rule) and density. Windows that pass an end of the sample
   are shrunk on that side. Kernel codes 1 ... 5; NaN samples are refused. */
VORTANE_API int MFAM_kpdf(int n, double *x, int kernel, int J, double *h, int rule, double *points,
                          double *density);
/* Sorts x and writes its distinct values, their counts and the widths values[k] - values[k-1]
   (widths[0] = 0) for k < *nb; the marker VORTANE_MISSING takes every sample from it upwards into its
   class. Arrays of n entries; NaN samples are refused. */
VORTANE_API int MFAM_histogram(int n, double *x, int *nb, double *values, int *counts, double *widths);
/* Kernel-smoothed histogram: the classes of MFAM_histogram except the first and the last,
   weighted by their counts, at J points from the smallest to the largest value. */
VORTANE_API int MFAM_khistogram(int n, double *x, int kernel, int J, double *h, int rule, double *points,
                                double *density);

/* Seed the generator from the clock (random_seed) and fill out[0 ... n-1] with draws:
   normal_law MFAM_normal(m, s * s) (m >= 0, s > 0); Rayleigh_law MFAM_Rayleigh(s) (s > 0);
   uniform_law MFAM_uniform(a, b) (0 <= a < b); lognormal_law MFAM_lognormal(m, s * s)
   (m >= 0, s > 0). n > 0 and out non-null throughout. */
VORTANE_API int MFAM_normal_law(double m, double s, int n, double *out);
VORTANE_API int MFAM_Rayleigh_law(double s, int n, double *out);
VORTANE_API int MFAM_uniform_law(double a, double b, int n, double *out);
VORTANE_API int MFAM_lognormal_law(double m, double s, int n, double *out);

VORTANE_END_DECLS

#endif
