// Upper concave hull by repeated removal, and the discrete Legendre transform of its vertices.
//
// The hull keeps the points (x[i], u[i]) in input order and removes, one per pass, the leftmost
// point at which the slope strictly increases (a point below the chord of its neighbours):
//
//     *           *             slopes  s0 > s1 < s2 : point 2 lies below the chord 1-3
//       \   *   /               and goes; the slopes are recomputed and the scan starts over.
//         *
//
// Collinear points (equal slopes) stay.
//
// Every pass removes the leftmost removable point of the current sequence. A left-to-right scan
// with a stack of kept points removes exactly the same points in the same order (the kept prefix
// never holds a removable point, so the top is the only candidate when a point arrives) and
// compares the same slopes of the same neighbours, so MFAM_bb_concave_hull runs it in one pass:
// linear time instead of one slope pass per removed point, with identical results.

#include "support/diagnostics.hpp"
#include "support/work_array.hpp"
#include "vortane/hull.h"

namespace diag = vortane::diag;

extern "C" {

VORTANE_API int MFAM_slope(int n, const double* x, const double* u, double* s) {
  if (n <= 1) return 1;
  for (int i = 0; i < n - 1; ++i) s[i] = (u[i + 1] - u[i]) / (x[i + 1] - x[i]);
  return n;
}

VORTANE_API int MFAM_bb(const double* s, int n, double* x, double* u, int* scan) {
  int interior = n - 2;
  int i = 0;
  while (*scan != 0 && i < interior) {
    if (s[i + 1] > s[i]) {
      for (int j = i + 1; j <= interior; ++j) {
        x[j] = x[j + 1];
        u[j] = u[j + 1];
      }
      *scan = 0;
      --interior;
    } else {
      ++i;
    }
  }
  return interior + 2;
}

VORTANE_API int MFAM_bb_concave_hull(int n, double* x, double* u, int* m) {
  vortane::WorkArray<double> slopes(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (!slopes)
    return diag::error("malloc");
  if (n <= 0) {
    *m = 0;
    return 1;
  }
  // x[0 .. kept) and u[0 .. kept) hold the kept points; slopes[i] is the slope from kept point i
  // to kept point i + 1.
  int kept = 1;
  for (int j = 1; j < n; ++j) {
    double incoming = (u[j] - u[kept - 1]) / (x[j] - x[kept - 1]);
    while (kept >= 2 && incoming > slopes[kept - 2]) {
      --kept;  // the top lies below the chord from its left neighbour to point j
      incoming = (u[j] - u[kept - 1]) / (x[j] - x[kept - 1]);
    }
    slopes[kept - 1] = incoming;
    x[kept] = x[j];
    u[kept] = u[j];
    ++kept;
  }
  *m = kept;
  return 1;
}

VORTANE_API int MFAM_llt(int m, const double* x, const double* u, double* s, double* t) {
  if (m <= 0 || x == nullptr || u == nullptr || s == nullptr || t == nullptr)
    return diag::arguments_error("MFAM_llt");
  if (m == 1) {
    // A single vertex has no slope: its transform is taken at slope 0.
    s[0] = 0.0;
    t[0] = -u[0];
    return 1;
  }
  s[0] = (u[m - 1] - u[m - 2]) / (x[m - 1] - x[m - 2]);
  t[0] = s[0] * x[m - 1] - u[m - 1];
  for (int i = 1; i < m - 1; ++i) {
    const int k = m - 1 - i;
    s[i] = (u[k + 1] - u[k - 1]) / (x[k + 1] - x[k - 1]);
    t[i] = s[i] * x[k] - u[k];
  }
  s[m - 1] = (u[1] - u[0]) / (x[1] - x[0]);
  t[m - 1] = s[m - 1] * x[0] - u[0];
  return 1;
}

}  // extern "C"
