// gifseg's segmentation, over the coefficient tree implicit in Ci rather than a linked tree.
#pragma once

#include <cstddef>

#include "support/work_array.hpp"

namespace vortane::ifs {

// The first count values of a work array that doubles as the list grows.
struct GrowingValues {
  WorkArray<double> values;
  std::size_t count = 0;
};

struct Segments {
  GrowingValues starts;          // the segments' 1-based first samples, in order
  GrowingValues factors;         // each segment's K, K left factors, K right factors
  int changed = 0;               // coefficients replaced by their model
  bool short_of_memory = false;  // a list could not grow (its message is written)
};

// What decoup_arbre does from the root of the tree create_tree(null, -1, 0, m, Ci) builds, with
// the same results bit for bit, without a node per coefficient: the segments and factors go to
// out, the modelled coefficients are replaced in Ci. S, L0, L1 as decoup_arbre takes them.
// False after a diagnostic (a failed fit, a list that could not grow, or a stop).
bool segment_gifs(double* Ci, int m, int D, double eps, const double* S, double lo, double hi, double* L0, double* L1,
                  Segments& out);

}  // namespace vortane::ifs
