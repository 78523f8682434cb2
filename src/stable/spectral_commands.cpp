// Commands stable_sm (spectral measure of bivariate stable data, cumulative in the angle) and
// stable_cov (covariation of the first component on the second).
#include <cmath>

#include "bridge/entry.hpp"
#include "stable/mcculloch.hpp"
#include "stable/sample_input.hpp"
#include "stable/spectral.hpp"
#include "support/progress.hpp"
#include "vortane/commands.h"
#include "vortane/stable.h"

namespace {

using vortane::WorkArray;
using vortane::entry::Command;
using vortane::entry::RealInput;
namespace st = vortane::stable;

// The inputs of both commands (read in place) and the tail choice they share.
struct Pairs {
  double* x1 = nullptr;
  double* x2 = nullptr;
  WorkArray<double> R;
  int n = 0, k = 0;
  double alpha = 0;
};

// McCulloch's exponent of one margin, or NaN when the margin has no spread (equal 0.05 and 0.95
// quantiles). false when memory is short.
bool margin_alpha(const double* x, int n, double& alpha) {
  st::Quantiles q{};
  if (!st::read_quantiles(x, n, q)) return false;
  alpha = st::no_spread(q) ? NAN : st::alpha_of(st::quantile_ratios(q));
  return true;
}

// The texts that differ between the two commands.
struct PairMessages {
  const char* not_numeric;
  const char* first_dimension;
  int max_outputs;
};

// Checks and reads x1 and x2, takes the common exponent of the margins, sorts the moduli and
// chooses the number of tail moduli k.
bool read_pairs(const Command& cmd, const PairMessages& text, Pairs& p) {
  if (!cmd.inputs_exactly(2, "stable_sm : you must give 2 input parameters\n")) return false;
  if (cmd.nout() > text.max_outputs)
    return cmd.failf("%s : you must give at most %d output parameters\n", cmd.name(), text.max_outputs), false;
  auto in1 = cmd.numeric_vector(0, text.not_numeric, text.first_dimension);
  if (!in1) return false;
  const int n = static_cast<int>(in1->length());
  auto in2 = cmd.numeric(1, text.not_numeric);
  if (!in2) return false;
  if (!in2->is_vector() || static_cast<int>(in2->length()) != n)
    return cmd.failf("%s : The two inputs must be vectors of the same length\n", cmd.name()), false;
  if (!st::check_quantile_sample(cmd, in1->data, n, "The data vectors") ||
      !st::check_quantile_sample(cmd, in2->data, n, "The data vectors"))
    return false;
  double a1 = 0, a2 = 0;
  if (!margin_alpha(in1->data, n, a1) || !margin_alpha(in2->data, n, a2)) return cmd.malloc_error(), false;
  // A margin without spread (a constant component) has no exponent of its own: the other
  // margin's is used.
  if (std::isnan(a1) && std::isnan(a2))
    return cmd.failf("%s : The data vectors have no spread (equal 0.05 and 0.95 quantiles)\n", cmd.name()), false;
  if (std::isnan(a1)) a1 = a2;
  if (std::isnan(a2)) a2 = a1;
  if (std::fabs(a2 - a1) > 0.1)
    return cmd.fail(" stable_sm : The data vectors have not the same characteristic exponent"), false;
  p.alpha = (a1 + a2) / 2;
  p.n = n;
  // The routines take the samples as they are exported, without const; they only read them.
  p.x1 = const_cast<double*>(in1->data);
  p.x2 = const_cast<double*>(in2->data);
  p.R = st::sorted_moduli(p.x1, p.x2, n);
  if (!p.R) return cmd.malloc_error(), false;
  p.k = st::tail_count(p.R.data(), n, p.alpha);
  if (p.k == 0) return cmd.malloc_error(), false;
  return true;
}

}  // namespace

extern "C" {

VORTANE_API int VRT_stable_sm(void) {
  Command cmd("stable_sm", " : ");
  Pairs p;
  const PairMessages text{"stable_sm : The inputs must be numeric matrices\n",
                          "stable_sm  : The dimension of the first input must be  n*1 or 1*n", 2};
  if (!read_pairs(cmd, text, p)) return 0;
  vortane::entry::Outputs out(cmd);
  double* theta = out.real(100, 1);
  double* gamma = out.real(100, 1);
  if (!out) return cmd.malloc_error();
  for (int j = 0; j < 100; ++j) theta[j] = 2 * st::kPiAngles * j / 100;
  // gamma[j] = stable_mspect(x1, x2, n, theta[j], R, k) for every j, in one pass.
  int count[100];
  // A stop reports itself as interrupted (InterfError); anything else is the failed allocation.
  if (!st::sector_counts(p.x1, p.x2, p.n, theta, 100, p.R[p.n - p.k + 1], count))
    return cmd.malloc_error();
  for (int j = 0; j < 100; ++j) gamma[j] = static_cast<double>(count[j]) / p.k;
  out.push();
  return 1;
}

VORTANE_API int VRT_stable_cov(void) {
  Command cmd("stable_cov", " : ");
  Pairs p;
  const PairMessages text{"stable_cov : The inputs must be numeric matrices\n",
                          "stable_cov  : The dimension of the first input must be  n*1 or 1*n", 1};
  if (!read_pairs(cmd, text, p)) return 0;
  if (p.alpha < 1)
    return cmd.fail("stable_cov : The covariation needs a characteristic exponent of at least 1\n");
  vortane::entry::Outputs out(cmd);
  double* cov = out.real(1, 1);
  if (!out) return cmd.malloc_error();
  *cov = stable_cov(p.x1, p.x2, p.n, p.R.data(), p.k, p.alpha);
  if (vortane::progress::stopped()) return cmd.interrupted();
  out.push();
  return 1;
}

}  // extern "C"
