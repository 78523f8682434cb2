/* Window capacities of grey-level images, the statistics from which holder2d estimates
   pointwise Hölder exponents.

   An image is width * height doubles in row-major order (row r, column c at r * width + c).
   At resolution j >= 0 a capacity is evaluated at every pixel whose window lies in the image:
     square window      rows r-j ... r+j, columns c-j ... c+j ((2j+1)^2 values, read row by row
                        from the top left), for j <= r <= height-1-j, j <= c <= width-1-j;
     half-windows       s = j+1; top T = rows r-s ... r-1 x columns c-s ... c+s-1, bottom B =
                        rows r ... r+s-1 x the same columns, left L = rows r-s ... r+s-1 x
                        columns c-s ... c-1, right R = the same rows x columns c ... c+s-1
                        (2 s^2 values each; T, B, L, R their means), for s <= r <= height-1-s,
                        s <= c <= width-1-s.
   A capacity routine writes out[r * width + c] at the evaluated pixels only; the others keep
   what they held. Each window is first copied into the window buffer of InitWin.

   Common arguments: (image, out, width, height, C, j, d, e, f, g). C is not used. d, e (block
   width and height) and f, g (column and row steps) must be 1. The routines return 1; they
   return 0 after "<routine> arguments error\n" for a null array, a size below 1, j < 0, a block
   or step other than 1, or a window buffer too small for the window of resolution j (when some
   pixel is evaluated). Statistics of the window values w (K of them); moments are about zero:
     m1 = sum w / K,  m2 = sum w^2 / K,  m3 = sum w^3 / K,  m4 = sum w^4 / K,
     Lg = (sum over w > 0 of ln w) / K (K counting every value). */
#ifndef VORTANE_IMAGE_H
#define VORTANE_IMAGE_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* Capacity code of a name, by exact comparison: "sum" 0, "var" 1, "ecart" 2, "min" 3, "max" 4,
   "iso" 5, "riso" 6, "asym" 7, "aplat" 8, "contrast" 9, "lognorm" 10, "varlog" 11, "rho" 12,
   "pow" 13, "logpow" 14, "frontmax" 15, "frontmin" 16, "diffh" 17, "diffv" 18, "diffmin" 19,
   "diffmax" 20; -1 for any other name or null. Codes 0 ... 14 use the square window, 15 ... 20
   the half-windows. */
VORTANE_API int GetMes(const char *name);

/* Allocates the window buffer of (2C + 1)^2 * b * c doubles, releases the previous one and
   keeps the new one for the capacity routines until the next call; returns it. Null (and no
   buffer kept) when C < 0, b < 1, c < 1, the size overflows or the allocation fails. */
VORTANE_API double *InitWin(int C, int b, int c);

/* Square-window capacities. */
VORTANE_API int AlphaMoyGrain(const double *image, double *out, int width, int height, int C, int j, int d, int e,
                              int f, int g); /* m1 */
VORTANE_API int AlphaVarGrain(const double *image, double *out, int width, int height, int C, int j, int d, int e,
                              int f, int g); /* m2 */
VORTANE_API int AlphaEcartGrain(const double *image, double *out, int width, int height, int C, int j, int d,
                                int e, int f, int g); /* sum |w - m1| / K */
/* Starting from the first value w1, every w > 1e-7 below the current result replaces it (so
   the result is w1 whenever w1 <= 1e-7). */
VORTANE_API int AlphaMinGrain(const double *image, double *out, int width, int height, int C, int j, int d, int e,
                              int f, int g);
VORTANE_API int AlphaMaxGrain(const double *image, double *out, int width, int height, int C, int j, int d, int e,
                              int f, int g); /* the largest w */
/* (number of w with |w - m1| < lambda) / K */
VORTANE_API int AlphaIsoGrain(const double *image, double *out, int width, int height, int C, int j, int d, int e,
                              int f, int g, double lambda);
/* (number of w with |w - m1| < lambda sigma) / K, sigma = sqrt(sum (w - m1)^2 / K) */
VORTANE_API int AlphaRIsoGrain(const double *image, double *out, int width, int height, int C, int j, int d, int e,
                               int f, int g, double lambda);
VORTANE_API int AlphaAsymGrain(const double *image, double *out, int width, int height, int C, int j, int d, int e,
                               int f, int g); /* m3 / m2^1.5 */
VORTANE_API int AlphaAplaGrain(const double *image, double *out, int width, int height, int C, int j, int d, int e,
                               int f, int g); /* m4 / m2^2 - 3 */
VORTANE_API int AlphaContGrain(const double *image, double *out, int width, int height, int C, int j, int d, int e,
                               int f, int g); /* m2 / m1^2 */
VORTANE_API int AlphaLognormGrain(const double *image, double *out, int width, int height, int C, int j, int d,
                                  int e, int f, int g); /* Lg - ln m1 if m1 > 0, else 0 */
VORTANE_API int AlphaVarlogGrain(const double *image, double *out, int width, int height, int C, int j, int d,
                                 int e, int f, int g); /* (sum over w > 0 of (ln w)^2) / K - Lg^2 */
VORTANE_API int AlphaRhoGrain(const double *image, double *out, int width, int height, int C, int j, int d, int e,
                              int f, int g); /* m1 / exp(Lg) */
/* ((sum over w > 0 of w^q) / K) / m1^q if m1 > 0, else 1 */
VORTANE_API int AlphaPowGrain(const double *image, double *out, int width, int height, int C, int j, int d, int e,
                              int f, int g, double q);
/* (sum over w > 0 of (ln w)^q) / K - Lg^q */
VORTANE_API int AlphaLogpowGrain(const double *image, double *out, int width, int height, int C, int j, int d,
                                 int e, int f, int g, double q);

/* Half-window capacities. */
VORTANE_API int AlphaFrontMaxGrain(const double *image, double *out, int width, int height, int C, int j, int d,
                                   int e, int f, int g); /* max(max(B/T, T/B), max(R/L, L/R)) */
VORTANE_API int AlphaFrontMinGrain(const double *image, double *out, int width, int height, int C, int j, int d,
                                   int e, int f, int g); /* min(min(B/T, T/B), min(R/L, L/R)) */
VORTANE_API int AlphaNormDiffHoriGrain(const double *image, double *out, int width, int height, int C, int j,
                                       int d, int e, int f, int g); /* |L - R| / (L + R) */
VORTANE_API int AlphaNormDiffVertGrain(const double *image, double *out, int width, int height, int C, int j,
                                       int d, int e, int f, int g); /* |T - B| / (T + B) */
VORTANE_API int AlphaNormDiffMinGrain(const double *image, double *out, int width, int height, int C, int j,
                                      int d, int e, int f, int g); /* min of the two above */
VORTANE_API int AlphaNormDiffMaxGrain(const double *image, double *out, int width, int height, int C, int j,
                                      int d, int e, int f, int g); /* max of the two above */

VORTANE_END_DECLS

#endif
