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
// linear time instead of one slope pass per removed point, with identical results. The commands
// run the same scan on their inputs in place, keeping the indices of the vertices instead of
// compacting copies of the points.

#include "toolkit/hull.hpp"

#include "support/diagnostics.hpp"
#include "support/work_array.hpp"
#include "vortane/hull.h"

namespace diag = vortane::diag;

namespace vortane::hull {

Vertices hull_vertices(int n, const double* x, const double* u) noexcept {
  Vertices v;
  v.index = WorkArray<int>(n > 0 ? static_cast<std::size_t>(n) : 0);
  WorkArray<double> slopes(v.index.size());
  if (!v.index || !slopes) return Vertices{};
  if (n <= 0) return v;
  struct ByIndex {
    const double* x;
    const double* u;
    int* index;
    double x_of(int t) const { return x[index[t]]; }
    double u_of(int t) const { return u[index[t]]; }
    void keep(int t, int j) { index[t] = j; }
  } kept{x, u, v.index.data()};
  v.count = upper_hull(n, x, u, kept, slopes.data());
  return v;
}

}  // namespace vortane::hull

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
  // The kept points are compacted into x[0 ... kept) and u[0 ... kept).
  struct InPlace {
    double* x;
    double* u;
    double x_of(int t) const { return x[t]; }
    double u_of(int t) const { return u[t]; }
    void keep(int t, int j) {
      x[t] = x[j];
      u[t] = u[j];
    }
  } kept{x, u};
  *m = vortane::hull::upper_hull(n, x, u, kept, slopes.data());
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
