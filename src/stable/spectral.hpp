// The tail-index choice and sector counts shared by stable_sm and stable_cov.
#pragma once

#include "support/work_array.hpp"

namespace vortane::stable {

constexpr double kPiAngles = 3.1415926535;

// The moduli stable_modu(x1, x2, i) of the n pairs, ascending; empty when memory is short.
WorkArray<double> sorted_moduli(double* x1, double* x2, int n) noexcept;

// The number of tail moduli k for the pairs (x1[i], x2[i]) with ascending moduli R[n], n >= 11:
// k = q + 3 for the first q whose tail index stable_alpha(R, q + 3, n) is closest to alpha, as
// stable_root chooses it among them. 0 when memory is short or the command was stopped.
int tail_count(double* R, int n, double alpha) noexcept;

// The sector counts of many angles in one pass over the pairs: counts[j] = #{i : angle_i <=
// theta[j] and r_i >= rmin} for ascending theta[0 ... m-1], as stable_mspect and stable_dspect
// count them one angle at a time. false when the command was stopped.
bool sector_counts(const double* x1, const double* x2, int n, const double* theta, int m, double rmin,
                   int* counts);

// The mean of block j (from 1) of b values of x: x[b (j - 1)] ... x[b j - 1], summed in order.
double block_mean(const double* x, int b, int j) noexcept;

}  // namespace vortane::stable
