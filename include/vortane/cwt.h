/* Continuous wavelet transform of a real signal by direct periodic correlation with sampled,
   scaled copies of a real Mexican-hat wavelet or a complex Morlet wavelet, on a geometric grid
   of scales.

   The wavelet functions read the library's process-wide parameters cwt_sigma (width of the
   Gaussian envelope, in samples) and cwt_f0 (modulation frequency of the Morlet wavelet, in
   cycles per sample); the command cwt sets them before each transform and they keep the values
   of the last call (initially 1 and 0). They are not exported: a program's copy of an exported
   variable would not be the library's. The constant 6.283185303 stands for 2 pi throughout.

   Transform output: Nscales blocks of N values, block i (re[i N ... i N + N - 1]) for scale i. */
#ifndef VORTANE_CWT_H
#define VORTANE_CWT_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

#define CWT_FILTER_CAPACITY 10000

/* A mother wavelet: support [xmin, xmax] at scale 1, real part, imaginary part (null: real). */
typedef struct ondelette {
  double xmin;
  double xmax;
  double (*reel)(double);
  double (*imag)(double);
} ondelette;

/* A sampled wavelet: coef[k] is the value at offset k - gauche, offsets -gauche ... droite. */
typedef struct filtreCWT {
  double coef[CWT_FILTER_CAPACITY];
  int taille;
  int droite;
  int gauche;
} filtreCWT;

/* exp(-x^2 / (2 s^2)) (sqrt(e) / (2 s)) (x^2 / s^2 - 1), s = cwt_sigma. */
VORTANE_API double CWT1D_MexHat(double x);
/* exp(-x^2 / (2 s^2)) (1 / (sqrt(6.283185303) s)) cos(6.283185303 f0 x), s = cwt_sigma,
   f0 = cwt_f0; the Complexe form has sin in place of cos. */
VORTANE_API double CWT1D_MorletReel(double x);
VORTANE_API double CWT1D_MorletComplexe(double x);

/* i reduced into [0, n), as WT_Periodisation. */
VORTANE_API int CWT1D_Periodisation(int i, int n);
/* N Nscales; -1 when it does not fit an int. */
VORTANE_API int CWT1D_Taille_WT(int N, int Nscales);

/* Samples the real (imaginary) part at scale a: lo = floor(a xmin), hi = ceil(a xmax), and for
   t = lo ... hi (t a double stepped by 1.0) coef[t - lo] = psi(t / a) (1 / a); gauche = -lo,
   droite = hi, taille = hi - lo + 1 (0 for an empty support, xmin > xmax). 1, or 0 with
   "CWT1D_CreerFiltreReel arguments error" (resp. Complexe) when the bounds are not finite or
   the filter would exceed CWT_FILTER_CAPACITY (nothing is written then), or the part is null. */
VORTANE_API int CWT1D_CreerFiltreReel(const ondelette *wavelet, filtreCWT *filter, double a);
VORTANE_API int CWT1D_CreerFiltreComplexe(const ondelette *wavelet, filtreCWT *filter, double a);

/* y[i] = sum_{j = -L ... R} f(j) x[per(i + j, N)], i = 0 ... N-1, summed in increasing j from 0
   (periodic correlation, no decimation). Needs N >= 1 and 0 <= taille <= CWT_FILTER_CAPACITY. */
VORTANE_API void CWT1D_Filtrage(const double *x, double *y, int N, const filtreCWT *filter, int (*per)(int, int));

/* The whole transform: for i = 0 ... Nscales-1, scale a_i = exp(u_i), u_0 = ln smin,
   u_(i+1) = u_i + (ln smax - ln smin) / (Nscales - 1): re block i = x correlated with the real
   part sampled at a_i; then, when im is not null, the same with the imaginary part into im.
   filter is the work record. 1, or 0 with "CWT1D_WT arguments error" (N < 1, Nscales < 1,
   null arrays, a filter beyond the record) or "malloc error". */
VORTANE_API int CWT1D_WT(const double *x, int N, double *re, double *im, const ondelette *wavelet, filtreCWT *filter,
                         double smin, double smax, int Nscales);

VORTANE_END_DECLS

#endif
