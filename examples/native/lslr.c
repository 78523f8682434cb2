/* A native program that calls one engine routine of libvortane directly: the straight-line
   fit of five points on y = 2x + 1. */
#include <stdio.h>

#include <vortane/vortane.h>

int main(void) {
  double x[5] = {0, 1, 2, 3, 4}, y[5], yhat[5], resid[5], a, b, mse;
  for (int i = 0; i < 5; ++i) y[i] = 2 * x[i] + 1;
  if (!MFAM_lslr(5, x, y, &a, &b, yhat, resid, &mse)) return 1;
  printf("slope %g, intercept %g, mse %g\n", a, b, mse);
  return 0;
}
