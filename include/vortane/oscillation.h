/* Coarse-grained oscillations of a function sampled at N points x_i = i dx: at every sample,
   how much the function varies within a window of size eta around it. Each routine writes one
   value per sample into the caller's array, allocates nothing and returns 1, or prints
   "<name> arguments error" on standard error and returns 0, writing nothing.

   Windows. With r = floor(eta / (2 dx)) and phi = eta / (2 dx) - r (0 <= phi < 1):
     left edge   0 <= i < r       samples i ... i+r      (one-sided: nothing left of i)
     interior    r <= i < N - r   samples i-r ... i+r
     right edge  N - r <= i < N   samples i-r ... i      (one-sided)
   A window is prolonged by interpolated end points: the right one, at x_i + eta/2, is
   f[i+r] + phi (f[i+r+1] - f[i+r]); the left one, at x_i - eta/2, is f[i-r] + phi (f[i-r-1] -
   f[i-r]). An end point exists only when both samples it is drawn from do. The left edge may use
   the right end point, the right edge the left one, the interior both. When the window is wider
   than the data (2r > N) it is cut at the ends of the array: no index outside 0 ... N-1 is read.

   Each routine needs N > 0, dx > 0, f, eta >= dx and its output arrays. */
#ifndef VORTANE_OSCILLATION_H
#define VORTANE_OSCILLATION_H

#include "vortane/export.h"

VORTANE_BEGIN_DECLS

/* osc[i] = largest minus smallest value over the window's samples and, when phi != 0, over
   its zone's existing end points. A constant function gives 0. */
VORTANE_API int MFAM_osc_eta_x(int N, double dx, const double *f, double eta, double *osc);

/* The oscillation as MFAM_osc_eta_x into osc, and into dX the distance between the abscissae
   of the maximum and the minimum (sample j at j dx, the end points at x_i +- eta/2). An extreme
   is replaced only by a strictly larger (smaller) value, so among equal values the first met
   keeps its abscissa; a constant window gives dX = 0. Note the order: dX before osc. */
VORTANE_API int MFAM_osc_eta_deltax(int N, double dx, const double *f, double eta, double *dX, double *osc);

/* out[i] = largest |f[i] - f[j]| over the window's samples j (no end points); never negative. */
VORTANE_API int MFAM_Linfty_eta_x(int N, double dx, const double *f, double eta, double *out);

/* With w = dx / eta, S_i = sum of w |f[i] - f[j]|^p over the window's samples j, plus in the
   interior w |f[i] - e|^p for each existing end point e, whatever phi (with phi = 0 the
   outermost sample then counts twice). out[i] = S_i^(1/p) in the interior and (2 S_i)^(1/p) in
   the edge zones. p is not checked. */
VORTANE_API int MFAM_Lp_eta_x(int N, double dx, const double *f, double p, double eta, double *out);

/* A surface of Nx rows of Ny values, f[i Ny + j]. With rx = floor(eta Nx / 2) and
   ry = floor(eta Ny / 2), for rx <= i < Nx - rx and ry <= j < Ny - ry: out[i Ny + j] = largest
   minus smallest f over rows i-rx ... i+rx and columns j-ry ... j+ry. Points nearer the border
   are not written. Needs Nx > 0, Ny > 0, f, eta >= 1/Ny, eta >= 1/Nx, out. */
VORTANE_API int MFAM_osc_eta_xy(int Nx, int Ny, const double *f, double eta, double *out);

/* Oscillation keyword, exact match tried in order: "osc" 0, "oscdelta" 2, "linfty" 3; then any
   other text beginning with "l" gives 4 (the Lp norm) and *p = the number that follows the "l"
   as strtod reads it ("l1.5" gives 1.5, "l" alone 0). Any other (or null) text returns 0 and
   leaves *code and *p alone. p is not validated. */
VORTANE_API int MFAM_oscstr(const char *name, int *code, double *p);

VORTANE_END_DECLS

#endif
