// Batches of stable draws for sim_stable.
#pragma once

namespace vortane::stable {

// n draws gamma stable_s(alpha, beta) + mu into steps[n] (unless steps is null), and their
// running sum into path[n + 1] (path[0] = 0), with exactly the values and generator use of n
// calls of stable_s.
// Long batches tabulate the parts of the formula that depend on one generator value only.
// false when the progress handler stopped the draws.
bool draw_motion(double alpha, double beta, double mu, double gamma, int n, double* steps, double* path) noexcept;

}  // namespace vortane::stable
