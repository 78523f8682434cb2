// Command binom: binomial cascades (deterministic, shuffled, perturbed, sum and lump), their
// distribution functions and densities, partition function, Rényi exponents and spectra.
#include <cstdint>
#include <optional>
#include <utility>

#include "bridge/entry.hpp"
#include "cascades/cascade_commands.hpp"
#include "cascades/cells.hpp"
#include "support/keywords.hpp"
#include "vortane/binomial.h"
#include "vortane/commands.h"

namespace {

using vortane::cascades::Form;
using vortane::entry::Command;
using vortane::entry::Outputs;

using namespace vortane::cascades::binomial_modes;

// Reads input k as q0 and accepts it only strictly between 0 and 1. The range test is written as a
// negation so that a NaN fails it too. An empty result means the command has already reported its
// error, so callers just return 0.
std::optional<double> read_weight_q0(const Command& cmd, int k) {
  auto q0 = cmd.scalar(k, "binom: The weight: q0 must be a numeric matrix\n", "binom: The weight: q0 must be a real matrix\n",
                       "binom: The weight: q0 must be a scalar\n");
  if (!q0) return std::nullopt;
  if (!(*q0 > 0.0 && *q0 < 1.0)) {
    cmd.fail("binom: The weight: q0 must be >0. and <1.\n");
    return std::nullopt;
  }
  return q0;
}

// Checks only that the input is a scalar of the right kind. The bounds depend on the weights, so
// synthesis tests them through within; a negative epsilon can pass that test and is then refused
// by the perturbed engines, which require eps >= 0.
std::optional<double> read_epsilon(const Command& cmd, int k) {
  return cmd.scalar(k, "binom: The pertubation around weight: epsilon must be a numeric matrix\n",
                    "binom: The pertubation around weight: epsilon must be a real matrix\n",
                    "binom: The pertubation around weight: epsilon must be a scalar\n");
}

// Tells whether the whole interval [p - eps, p + eps] lies strictly inside (0, 1), so that each
// fraction drawn from it leaves mass to both halves. With p = 0.3, eps = 0.2 gives 0.1 and 0.5 and
// passes, while eps = 0.3 reaches 0 and fails.
bool within(double p, double eps) { return p - eps > 0.0 && p + eps < 1.0; }

// The synthesis modes: a measure of 2^n cells [, their left ends].
int synthesis(const Command& cmd, Family family, Form form, double p0) {
  // This relies on the declaration order of Family: the synthesis families that take q0 must not
  // come before kLump, and the one-weight families must.
  const bool two_weights = family >= kLump;
  const bool perturbed = family == kPerturbed || family == kLumpPerturbed || family == kSumPerturbed;
  // The inputs are p0, str, n, then q0 for two weights, then epsilon for a perturbed family. That
  // makes 3 for a pure cascade, 4 with one of the two extras and 5 with both.
  if (!two_weights) {
    if (perturbed ? !cmd.inputs_exactly(4, "binom: You must give 4 input arguments\n")
                  : !cmd.inputs_exactly(3, "binom: You must give 3 input arguments\n"))
      return 0;
  } else if (perturbed ? !cmd.inputs_exactly(5, "binom: You must give 5 input arguments\n")
                       : !cmd.inputs_exactly(4, "binom: You must give 4 input arguments\n")) {
    return 0;
  }
  // Input indices count from 0, so 2 is the third argument. The lump engines also require an even
  // n, because they join two cascades of resolution n - 1; an odd n comes back as an engine
  // failure.
  const auto n = vortane::cascades::read_resolution(cmd, 2, "binom: The resolution: n must be a numeric matrix\n",
                                                    "binom: The resolution: n must be a scalar\n");
  if (!n) return 0;
  const std::int64_t cells = vortane::cascades::cell_count(*n, 2);
  // Must come before the cast to size_t below: the count may be the marker kTooManyCells instead
  // of a usable size.
  if (!vortane::cascades::cells_fit(cmd, cells)) return 0;

  double q0 = 0.0, eps = 0.0;
  if (two_weights) {
    const auto w = read_weight_q0(cmd, 3);
    if (!w) return 0;
    q0 = *w;
  }
  if (perturbed) {
    // Epsilon is always the last input, so its index moves from 3 to 4 when q0 stands before it.
    const auto e = read_epsilon(cmd, two_weights ? 4 : 3);
    if (!e) return 0;
    eps = *e;
    if (!two_weights && !within(p0, eps))
      return cmd.fail("binom: epsilon must such that p0-epsilon>0. and p0+epsilon<1.\n");
    // Both cascades are perturbed by the same epsilon, so the interval around each weight has to
    // fit.
    if (two_weights && (!within(p0, eps) || !within(q0, eps)))
      return cmd.fail("binom: epsilon must such that p-epsilon>0. and p+epsilon<1. (p=p0 or q0)\n");
  }

  Outputs out(cmd);
  const auto size = static_cast<std::size_t>(cells);
  double* mu = out.row(size);
  // The left ends are made only when a second output is asked for; finish_1d skips a null x. One
  // test of out afterwards covers both rows.
  double* x = cmd.nout() == 2 ? out.row(size) : nullptr;
  if (!out) return cmd.malloc_error();
  switch (family) {
    case kPure:
      if (!MFAS_bm1d(*n, p0, mu)) return cmd.engine_failed("MFAS_bm1d");
      break;
    case kShuffled:
      if (!MFAS_sbm1d(*n, p0, mu)) return cmd.fail("multim1d: Call of the C function MFAS_sbm1d failed\n");
      break;
    case kPerturbed:
      if (!MFAS_rbm1d(*n, p0, eps, mu)) return cmd.engine_failed("MFAS_rbm1d");
      break;
    case kLump:
      if (!MFAS_lumpbm1d(*n, p0, q0, mu)) return cmd.engine_failed("MFAS_lumpbm1d");
      break;
    case kSum:
      if (!MFAS_sumbm1d(*n, p0, q0, mu)) return cmd.engine_failed("MFAS_sumbm1d");
      break;
    case kLumpPerturbed:
      if (!MFAS_lumprbm1d(*n, p0, q0, eps, mu)) return cmd.engine_failed("MFAS_lumprbm1d");
      break;
    // Stands for kSumPerturbed, the one synthesis family without its own case. A new family needs
    // a case above, or it would run this engine.
    default:
      if (!MFAS_sumrbm1d(*n, p0, q0, eps, mu)) return cmd.engine_failed("MFAS_sumrbm1d");
      break;
  }
  // The engines deliver plain cell masses whatever the form, so the conversion to a distribution
  // function or a density happens here, once, before the push.
  vortane::cascades::finish_1d(form, mu, x, size);
  out.push();
  return 1;
}

// Narrows the one or two outputs allowed by VRT_binom to exactly one. The lambda binds p0, which
// leaves the shared routine a call that depends only on the resolutions and exponents.
int partition(const Command& cmd, double p0) {
  if (!cmd.inputs_exactly(4, "binom: You must give 4 input arguments\n")) return 0;
  if (!cmd.outputs_exactly(1, "binom: You must give 1 output argument\n")) return 0;
  return vortane::cascades::partition_function(
      cmd, 2, "MFAS_mm1d_Z_n_q", [p0](int nn, const short* vn, int nq, const double* q, double* z) {
        return MFAS_bm1d_Z_n_q(p0, nn, vn, nq, q, z);
      });
}

// Gives tau(q) and, if a second output is asked for, the dimensions D(q) derived from it.
int renyi(const Command& cmd, double p0) {
  if (!cmd.inputs_exactly(3, "binom: You must give 3 input arguments\n")) return 0;
  const auto q = cmd.vector(2, "binom: The exponents q must be a numeric matrix\n",
                                                "binom: The exponents q must be a real matrix\n",
                                                "binom: The exponents: q must be a real vector\n");
  if (!q) return 0;
  const std::size_t nq = q->length();
  Outputs out(cmd);
  double* tau = out.row(nq);
  double* D = cmd.nout() == 2 ? out.row(nq) : nullptr;
  if (!out) return cmd.malloc_error();
  if (!MFAS_bm1d_tau_q(p0, static_cast<int>(nq), q->data, tau)) return cmd.engine_failed("MFAS_mm1d_tau_q");
  if (D != nullptr) {
    // At q = 1 the sum p0^q + (1 - p0)^q is 1 and tau is 0, so tau / (q - 1) has no value there.
    // The information dimension of the two weights replaces it: about 0.811 for p0 = 0.25.
    const double w[] = {p0, 1.0 - p0};
    vortane::cascades::dimensions(nq, q->data, tau, vortane::cascades::information_dimension(2, w, 1.0, 2.0), D);
  }
  out.push();
  return 1;
}

int spectrum(const Command& cmd, Family family, double p0) {
  if (family == kSpec ? !cmd.inputs_exactly(3, "binom: You must give 3 input arguments\n")
                      : !cmd.inputs_exactly(4, "binom: You must give 4 input arguments\n"))
    return 0;
  if (!cmd.outputs_exactly(2, "binom: You must give 2 output arguments\n")) return 0;
  const auto N = vortane::cascades::read_point_count(cmd, 2, "binom: The # of Hoelder exponents: N must be a numeric matrix\n",
                                                     "binom: The # of Hoelder exponents: N must be a scalar\n");
  // The sign of N is not tested here; the engines refuse N <= 0.
  if (!N) return 0;
  double p = p0, q = 0.0;
  if (family != kSpec) {
    const auto w = read_weight_q0(cmd, 3);
    if (!w) return 0;
    q = *w;
    // MFAS_sumbm1ds demands q > p, so 0.7 and 0.2 are passed as 0.2 and 0.7. The lump spectrum
    // takes the larger of two curves and does not depend on the order. Equal weights remain an
    // error for the sum only.
    if (p > q) std::swap(p, q);
  }
  Outputs out(cmd);
  const std::size_t size = vortane::cascades::point_rows(*N);
  double* alpha = out.row(size);
  double* f = out.row(size);
  if (!out) return cmd.malloc_error();
  if (family == kSpec) {
    if (!MFAS_bm1ds(*N, p, alpha, f)) return cmd.engine_failed("MFAS_bm1ds");
  } else if (family == kLumpSpec) {
    if (!MFAS_lumpbm1ds(*N, p, q, alpha, f)) return cmd.engine_failed("MFAS_lumpbm1ds");
  } else if (!MFAS_sumbm1ds(*N, p, q, alpha, f)) {
    return cmd.engine_failed("MFAS_sumbm1ds");
  }
  out.push();
  return 1;
}

}  // namespace

extern "C" {

// Checks what all modes share, p0 and the mode string, then hands over to the function for the
// family, which makes its own stricter count checks and pushes the outputs.
VORTANE_API int VRT_binom(void) {
  Command cmd("binom");
  if (cmd.nin() < 3) return cmd.fail("binom: You must give at least 3 input arguments\n");
  if (!cmd.outputs_between(1, 2, "binom: You must give at least 1 output argument\n",
                           "binom: You must give at most 2 output arguments\n"))
    return 0;
  const auto p0 = cmd.scalar(0, "binom: The weight: p0 must be a numeric matrix\n", "binom: The weight: p0 must be a real matrix\n",
                             "binom: The weight: p0 must be a scalar\n");
  if (!p0) return 0;
  if (!(*p0 > 0.0 && *p0 < 1.0)) return cmd.fail("binom: The weight: p0 must be >0. and <1.\n");
  const auto str = cmd.string(1, "binom: The string: str must be a string\n");
  if (!str) return 0;
  // The table entry splits the string into a family, which picks the computation, and a form,
  // which only synthesis uses.
  const auto* mode = vortane::cascades::find_mode(str.get(), kModes);
  if (mode == nullptr) return cmd.fail("binom: The string: str is not valid\n");
  const auto family = mode->family;
  const auto form = mode->form;
  switch (family) {
    case kPart:
      return partition(cmd, *p0);
    case kReyni:
      return renyi(cmd, *p0);
    case kSpec:
    case kLumpSpec:
    case kSumSpec:
      return spectrum(cmd, family, *p0);
    // Families not named above are taken as synthesis, so a new one that computes something else
    // needs its own case.
    default:
      return synthesis(cmd, family, form, *p0);
  }
}

}  // extern "C"
