// The one-pass scan of the upper concave hull (see hull.cpp), shared by MFAM_bb_concave_hull,
// which compacts the points in place, and the commands, which read their inputs in place and
// keep the indices of the hull's vertices.
#pragma once

#include <cstddef>

#include "support/work_array.hpp"

namespace vortane::hull {

// Scans the points (x[j], u[j]), j = 0 ... n-1 (n >= 1), left to right with a stack of kept
// points: kept.x_of(t) and kept.u_of(t) read the t-th kept point, kept.keep(t, j) makes point j the
// t-th (when t <= j). slopes[t] receives the slope from kept point t to kept point t + 1 (room
// for n - 1). Returns the number of points kept.
template <class Kept>
int upper_hull(int n, const double* x, const double* u, Kept& kept, double* slopes) {
  kept.keep(0, 0);
  int count = 1;
  for (int j = 1; j < n; ++j) {
    double incoming = (u[j] - kept.u_of(count - 1)) / (x[j] - kept.x_of(count - 1));
    while (count >= 2 && incoming > slopes[count - 2]) {
      --count;  // the top lies below the chord from its left neighbour to point j
      incoming = (u[j] - kept.u_of(count - 1)) / (x[j] - kept.x_of(count - 1));
    }
    slopes[count - 1] = incoming;
    kept.keep(count, j);
    ++count;
  }
  return count;
}

// The hull's vertices of n points read in place, as indices into them, in input order.
struct Vertices {
  WorkArray<int> index;  // the first count entries
  int count = 0;
  explicit operator bool() const noexcept { return index.ok(); }
};

// The vertices of the upper hull of (x[j], u[j]), j = 0 ... n-1; empty when memory is short.
Vertices hull_vertices(int n, const double* x, const double* u) noexcept;

}  // namespace vortane::hull
