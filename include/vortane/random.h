/* The library's process-wide random generator, the variates drawn from it, and five elementary
   statistics.

   The generator is a 15-bit linear congruential one: state s (32 bits, 1 at load time),
   s = s * 214013 + 2531011 mod 2^32, draw = (s >> 16) & 0x7FFF. A seed reproduces its draws.

   Its three raw routines are exported as "srand48", "lrand48" and "drand48", names the C
   library uses with other types. This header declares them as vortane_srand48, vortane_lrand48
   and vortane_drand48, bound to those exported symbols, so that it can be included next to
   <stdlib.h>; a caller that looks them up by name (dlsym) finds them under the exported names. */
#ifndef VORTANE_RANDOM_H
#define VORTANE_RANDOM_H

#include "vortane/export.h"
#include "vortane/missing.h"

#if defined(__GNUC__)
#define VORTANE_SYMBOL(name) __asm__(#name)
#else
#error "vortane/random.h binds C names to the generator's symbols with a GNU asm label"
#endif

VORTANE_BEGIN_DECLS

/* srand48: seeds the generator (the seed taken as 32 bits). */
VORTANE_API void vortane_srand48(int seed) VORTANE_SYMBOL(srand48);
/* lrand48: one draw, as a double from 0 to 32767. */
VORTANE_API double vortane_lrand48(void) VORTANE_SYMBOL(lrand48);
/* drand48: one draw divided by 32767.0, in [0, 1] with 1 included. */
VORTANE_API double vortane_drand48(void) VORTANE_SYMBOL(drand48);
/* Seeds the generator with the calendar time in seconds and keeps that seed. Every clock reseed
   of the library goes this way: within the second it last seeded with it does nothing (the draws
   continue the stream), and after vortane_seed (runtime.h) it does nothing at all. */
VORTANE_API void random_seed(void);

/* Variates; u = draw / 32768 lies in [0, 1). */
/* (u - 0.5) (b - a) + (a + b) / 2: uniform in [a, b). One draw. */
VORTANE_API double MFAM_uniform(double a, double b);
/* sqrt(-2 s^2 ln(1 - u)): Rayleigh of scale s. One draw. */
VORTANE_API double MFAM_Rayleigh(double s);
/* Normal of mean m and standard deviation sd (sine Box-Muller, two draws). */
VORTANE_API double MFAM_normal(double m, double sd);
/* exp(MFAM_normal(m, sd)). */
VORTANE_API double MFAM_lognormal(double m, double sd);
/* (draw * a) / 32767 truncated: 0 ... a, a only for the draw 32767. */
VORTANE_API int MFAM_uniform_integer(int a);
/* Reseeds from the clock (at every call, even within one second; not after vortane_seed) and
   permutes x[0 ... n-1] in place, one draw per element. 1, or 0 with "MFAM_shuffle arguments
   error" when n <= 0 or x is null. */
VORTANE_API int MFAM_shuffle(int n, double *x);

/* Statistics: sums in index order times 1/n. Each returns VORTANE_MISSING (1e6) after "<name> arguments error"
   when n <= 0, an array is null, or a reference value is VORTANE_MISSING. */
/* (1/n) sum x[i]. */
VORTANE_API double MFAM_mean(int n, const double *x);
/* (1/n) sum (x[i] - m)^2. */
VORTANE_API double MFAM_variance(int n, const double *x, double m);
/* (1/n) sum (x[i] - mx)(y[i] - my). */
VORTANE_API double MFAM_covariance(int n, const double *x, const double *y, double mx, double my);
/* MFAM_mean(n, x) - t. */
VORTANE_API double MFAM_bias(int n, const double *x, double t);
/* MFAM_variance(n, x, t). */
VORTANE_API double MFAM_generalized_bias(int n, const double *x, double t);

VORTANE_END_DECLS

#endif
