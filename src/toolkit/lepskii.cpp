// Lepskii's adaptive choice among a sequence of estimates.
//
// The estimates theta_0, theta_1, ... run from the least biased (and most variable) to the most
// biased (and least variable), e.g. slopes fitted on more and more points. Each one is given the
// confidence interval theta_i -/+ K sigma_i, and the intervals are intersected in order:
//
//     theta_0  [-----------------]
//     theta_1       [--------]              running intersection  [----]
//     theta_2            [----]             still non-empty          [-]
//     theta_3                      [--]     disjoint: stop, choose index 2
//
// The choice is the last estimate still compatible with all the earlier ones. The intersection
// at i = 0 is theta_0's own interval, which is never empty, so the index is always in 0 ... n-1.
#include <cmath>

#include "support/diagnostics.hpp"
#include "vortane/grids.h"
#include "vortane/lepskii.h"

namespace diag = vortane::diag;

extern "C" {

VORTANE_API int MFAM_lap(int n, const double* theta, double* sigma2, double K, double* Kc, double* idx,
                         double* lo, double* hi, double* L, double* U) {
  if (n <= 1 || !(K >= 1.0) || theta == nullptr || sigma2 == nullptr || Kc == nullptr || idx == nullptr ||
      lo == nullptr || hi == nullptr || L == nullptr || U == nullptr)
    return diag::arguments_error("MFAM_lap");
  // No variances given: the i-th estimate is taken to have variance 1 / (i + 1).
  if (MFAM_iszeros(n, sigma2)) {
    sigma2[0] = 1.0;
    for (int i = 1; i < n; ++i) sigma2[i] = 1.0 / (i + 1);
  }
  *Kc = 1.0 + std::sqrt(-2.0 * std::log(sigma2[n - 1] / (n * sigma2[0])));

  double lower = theta[0] - K * std::sqrt(sigma2[0]);
  double upper = theta[0] + K * std::sqrt(sigma2[0]);
  int chosen = n - 1;
  int i = 0;
  for (; i < n; ++i) {
    const double half = K * std::sqrt(sigma2[i]);
    lo[i] = theta[i] - half;
    hi[i] = theta[i] + half;
    const double next_lower = lo[i] > lower ? lo[i] : lower;
    const double next_upper = hi[i] < upper ? hi[i] : upper;
    if (next_lower > next_upper) {
      chosen = i - 1;
      break;
    }
    lower = next_lower;
    upper = next_upper;
  }
  // Entries from the stop on were not examined (the stopping one was, but is discarded): 0.
  for (; i < n; ++i) lo[i] = hi[i] = 0.0;

  *idx = chosen;
  *L = lower;
  *U = upper;
  return 1;
}

}  // extern "C"
