// Command sim_stable: a sampled stable motion (running sum of stable draws) and its increments.
#include <climits>
#include <cmath>

#include "bridge/entry.hpp"
#include "stable/draws.hpp"
#include "stable/sample_input.hpp"
#include "toolkit/random.hpp"
#include "vortane/commands.h"

extern "C" {

// Validates five scalar inputs, has draw_motion fill the output arrays directly, and pushes them
// only after the whole run succeeds; every earlier exit leaves them unpushed.
VORTANE_API int VRT_sim_stable(void) {
  using vortane::stable::first_number;
  vortane::entry::Command cmd("sim_stable", " : ");
  if (!cmd.inputs_exactly(5, "sim_stable : you must give 5 input parameters\n")) return 0;
  if (cmd.nout() > 2) return cmd.fail("sim_stable : you must give at most 2 output parameters\n");
  // Each input is read as its first element.
  const char* const not_number[5] = {"sim_stable : alpha must be a number\n", "sim_stable : beta must be a number\n",
                                     "sim_stable : mu must be a number\n", "sim_stable : gamma must be a number\n",
                                     "sim_stable : N must be a number\n"};
  double p[5];
  for (int k = 0; k < 5; ++k) {
    auto v = first_number(cmd, k, not_number[k]);
    if (!v) return 0;
    p[k] = *v;
  }
  const double alpha = p[0], beta = p[1], mu = p[2], gamma = p[3];
  // The range tests here and below are written negated so that a NaN, which fails every
  // comparison, is rejected too.
  if (!(alpha > 0 && alpha <= 2)) return cmd.fail("sim_stable : alpha must lie in (0, 2]\n");
  if (!(beta >= -1 && beta <= 1)) return cmd.fail("sim_stable : beta must lie in [-1, 1]\n");
  if (!(gamma > 0)) return cmd.fail("sim_stable : gamma must be positive\n");
  // Truncation comes before the range test, so 10.9 gives 10 draws and -0.5 gives none; the strict
  // upper bound keeps n + 1 within int.
  const double count = std::trunc(p[4]);
  if (!(count >= 0 && count < INT_MAX)) return cmd.fail("sim_stable : N must be a number of draws from 0 to 2147483646\n");
  const int n = static_cast<int>(count);

  vortane::entry::Outputs out(cmd);
  // One more element than draws, for the starting 0; with n = 0 the path is that single value.
  double* path = out.real(n + 1, 1);
  // The increments only when they are asked for.
  double* steps = cmd.nout() >= 2 ? out.real(n, 1) : nullptr;
  // Must precede draw_motion, which writes path[0] unconditionally.
  if (!out) return cmd.malloc_error();
  // Reseeding only after the checks leaves the generator's state alone when a call is rejected.
  vortane::random::reseed_from_clock();
  if (!vortane::stable::draw_motion(alpha, beta, mu, gamma, n, steps, path))
    return cmd.interrupted();
  out.push();
  return 1;
}

}  // extern "C"
