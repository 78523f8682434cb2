// The tail-index choice and sector counts shared by stable_sm and stable_cov.
#pragma once

namespace vortane::stable {

constexpr double kPiAngles = 3.1415926535;

// The number of tail moduli k for the pairs (x1[i], x2[i]) with ascending moduli R[n], n >= 11:
// k = q + 3 for the first q whose tail index stable_alpha(R, q + 3, n) is closest to alpha.
int tail_count(double* R, int n, double alpha) noexcept;

}  // namespace vortane::stable
