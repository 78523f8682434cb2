// Commands multim1d and multim2d: multinomial cascades on the line and on the square, their
// distribution functions and densities, partition functions, Rényi exponents and spectra.
#include <cstdint>
#include <optional>

#include "bridge/entry.hpp"
#include "cascades/cascade_commands.hpp"
#include "cascades/cells.hpp"
#include "support/keywords.hpp"
#include "vortane/commands.h"
#include "vortane/multinomial.h"

namespace {

using vortane::cascades::Form;
using vortane::entry::Command;
using vortane::entry::Outputs;
using vortane::entry::RealInput;

using namespace vortane::cascades::multinomial_modes;

// Every weight w must leave w - eps > 0 and w + eps < 1.
bool perturbation_fits(const RealInput& w, double eps) {
  // The negated form means a NaN weight or a NaN eps fails the comparisons and is refused too.
  // Both bounds are strict: weights 0.3 and 0.7 with eps 0.2 span 0.1 to 0.5 and 0.5 to 0.9 and
  // pass, while eps 0.3 takes the first weight down to 0 and is refused.
  for (double v : w.values())
    if (!(v - eps > 0.0 && v + eps < 1.0)) return false;
  return true;
}

// The weights' sum in storage order must be exactly 1.
bool sums_to_one(const RealInput& w) {
  // There is no tolerance, so rounding and order both count: 0.1, 0.2, 0.7 add up to 1.0 in double
  // arithmetic, while 0.7, 0.2, 0.1 end at 0.9999999999999999 and are refused. An empty list
  // leaves s at 0 and is refused as well.
  double s = 0.0;
  for (double v : w.values()) s += v;
  return s == 1.0;
}

}  // namespace

extern "C" {

// Inputs are b, p, str and then, from index 3 on, what the mode needs. Base and weights are
// checked before the mode is looked up, so the blocks below can rely on b >= 1 and on b weights
// that sum to 1. The partition, exponent and spectrum modes return from their own blocks; what
// falls through is synthesis.
VORTANE_API int VRT_multim1d(void) {
  Command cmd("multim1d");
  if (cmd.nin() < 4) return cmd.fail("multim1d: You must give at least 4 input arguments\n");
  if (!cmd.outputs_between(1, 2, "multim1d: You must give at least 1 output argument\n",
                           "multim1d: You must give at most 2 output arguments\n"))
    return 0;
  const auto bin = cmd.scalar(0, "multim1d: The base: b must be a numeric matrix\n", nullptr,
                              "multim1d: The base: b must be a scalar\n");
  if (!bin) return 0;
  const short b = vortane::entry::count16(*bin);
  const auto p = cmd.vector(1, "multim1d: The weights: p must be a numeric matrix\n",
                                                "multim1d: The weights: p must be a real matrix\n",
                                                "multim1d: The weights: p must be a real vector\n");
  if (!p) return 0;
  // Testing b < 1 first keeps a negative short away from the cast, which would turn it into a huge
  // size_t. The length has to match because the engines receive b and the pointer w but no
  // separate length.
  if (b < 1 || p->length() != static_cast<std::size_t>(b))
    return cmd.fail("multim1d: The weights: p must be of size b\n");
  if (!sums_to_one(*p)) return cmd.fail("multim1d: the sum of weights: p must be equal to 1.\n");
  const auto str = cmd.string(2, "multim1d: The string: str must be a string\n");
  if (!str) return 0;
  const auto* mode = vortane::cascades::find_mode(str.get(), kModes, kCount);
  if (mode == nullptr) return cmd.fail("multim1d: The string: str is not valid\n");
  const auto family = mode->family;
  const auto form = mode->form;
  const double* w = p->data;

  if (family == kPart) {
    if (!cmd.inputs_exactly(5, "multim1d: You must give 5 input arguments\n")) return 0;
    if (!cmd.outputs_exactly(1, "multim1d: You must give 1 output argument\n")) return 0;
    // The helper starts reading at input 3 and calls back with the resolutions and exponents; the
    // lambda adds b and w, which the callback signature lacks, so the 2D command can use the same
    // helper with its own engine. w is captured as a pointer into p, which outlives this call.
    return vortane::cascades::partition_function(
        cmd, 3, "MFAS_mm1d_Z_n_q", [b, w](int nn, const short* vn, int nq, const double* q, double* z) {
          return MFAS_mm1d_Z_n_q(b, w, nn, vn, nq, q, z);
        });
  }
  if (family == kReyni) {
    if (!cmd.inputs_exactly(4, "multim1d: You must give 4 input arguments\n")) return 0;
    const auto q = cmd.vector(3, "multim1d: The exponents q must be a numeric matrix\n",
                                                  "multim1d: The exponents q must be a real matrix\n",
                                                  "multim1d: The exponents: q must be a real vector\n");
    if (!q) return 0;
    const std::size_t nq = q->length();
    Outputs out(cmd);
    double* tau = out.row(nq);
    double* D = cmd.nout() == 2 ? out.row(nq) : nullptr;
    // The row requests are not checked one by one; this single test covers tau and D before either
    // is written.
    if (!out) return cmd.malloc_error();
    if (!MFAS_mm1d_tau_q(b, w, static_cast<int>(nq), q->data, tau)) return cmd.engine_failed("MFAS_mm1d_tau_q");
    // This has to follow the engine, since the dimensions are derived from tau. The generalised
    // dimension tau / (q - 1) is 0/0 at q = 1 when the weights sum to 1, so the information
    // dimension is worked out from the weights and handed over separately.
    if (D != nullptr)
      vortane::cascades::dimensions(nq, q->data, tau, vortane::cascades::information_dimension(p->length(), w, 1.0, b), D);
    out.push();
    return 1;
  }
  if (family == kSpec) {
    if (!cmd.inputs_exactly(4, "multim1d: You must give 4 input arguments\n")) return 0;
    // Alpha and f form a pair, so two outputs are demanded here although the check at the top also
    // lets one through.
    if (!cmd.outputs_exactly(2, "multim1d: You must give 2 output arguments\n")) return 0;
    const auto N = vortane::cascades::read_point_count(cmd, 3, "multim1d: The # of Hoelder exponents: N must be a numeric matrix\n",
                                                       "multim1d: The # of Hoelder exponents: N must be a scalar\n");
    if (!N) return 0;
    Outputs out(cmd);
    const std::size_t size = vortane::cascades::point_rows(*N);
    double* alpha = out.row(size);
    double* f = out.row(size);
    if (!out) return cmd.malloc_error();
    if (!MFAS_mm1ds(*N, b, w, alpha, f)) return cmd.engine_failed("MFAS_mm1ds");
    // Pushing comes last, so a failed allocation or engine call returns before this command has
    // pushed a result.
    out.push();
    return 1;
  }

  // The synthesis modes.
  if (family == kPerturbed ? !cmd.inputs_exactly(5, "multim1d: You must give 5 input arguments\n")
                           : !cmd.inputs_exactly(4, "multim1d: You must give 4 input arguments\n"))
    return 0;
  const auto n = vortane::cascades::read_resolution(cmd, 3, "multim1d: The resolution: n must be a numeric matrix\n",
                                                    "multim1d: The resolution: n must be a scalar\n");
  if (!n) return 0;
  // Each of the n levels splits a block into b, so b = 3 and n = 4 give 81 cells. The count stays
  // in 64 bits until cells_fit has accepted it; the cast to size_t and the allocation come
  // afterwards.
  const std::int64_t cells = vortane::cascades::cell_count(*n, b);
  if (!vortane::cascades::cells_fit(cmd, cells)) return 0;
  double eps = 0.0;
  if (family == kPerturbed) {
    const auto e = cmd.scalar(4, "multim1d: The pertubation around weight: epsilon must be a numeric matrix\n",
                              "multim1d: The pertubation around weight: epsilon must be a real matrix\n",
                              "multim1d: The pertubation around weight: epsilon must be a scalar\n");
    if (!e) return 0;
    eps = *e;
    if (!perturbation_fits(*p, eps))
      return cmd.fail("multim1d: epsilon must such that p(i)-epsilon>0., p(i)+epsilon<1. (i=1,...,b)\n");
  }
  Outputs out(cmd);
  const auto size = static_cast<std::size_t>(cells);
  double* mu = out.row(size);
  // With one output x stays null and is passed on as null, so finish_1d must keep accepting that.
  double* x = cmd.nout() == 2 ? out.row(size) : nullptr;
  if (!out) return cmd.malloc_error();
  // The last branch takes whatever is neither kPure nor kShuffled. A new synthesis family would
  // land in MFAS_rmm1d unless it gets a branch ahead of it.
  if (family == kPure) {
    if (!MFAS_mm1d(*n, b, w, mu)) return cmd.engine_failed("MFAS_mm1d");
  } else if (family == kShuffled) {
    if (!MFAS_smm1d(*n, b, w, mu)) return cmd.engine_failed("MFAS_smm1d");
  } else if (!MFAS_rmm1d(*n, b, w, eps, mu)) {
    return cmd.engine_failed("MFAS_rmm1d");
  }
  // The engines are not told the form; it is applied here, so mu must already be filled.
  vortane::cascades::finish_1d(form, mu, x, size);
  out.push();
  return 1;
}

// The checks run in the same order as in multim1d, with by inserted after bx, so the indices move
// up by one: p is input 2, str is 3 and the mode's own inputs start at 4.
VORTANE_API int VRT_multim2d(void) {
  Command cmd("multim2d");
  if (cmd.nin() < 4) return cmd.fail("multim2d: You must give at least 4 input arguments\n");
  if (!cmd.outputs_between(1, 3, "multim2d: You must give at least 1 output argument\n",
                           "multim2d: You must give at most 3 output arguments\n"))
    return 0;
  const auto bxin = cmd.scalar(0, "multim2d: The base: bx must be a numeric matrix\n", nullptr,
                               "multim2d: The base: bx must be a scalar\n");
  if (!bxin) return 0;
  const auto byin = cmd.scalar(1, "multim2d: The base: by must be a numeric matrix\n", nullptr,
                               "multim2d: The base: by must be a scalar\n");
  if (!byin) return 0;
  const short bx = vortane::entry::count16(*bxin), by = vortane::entry::count16(*byin);
  const auto p = cmd.real(2, "multim2d: The weights: p must be a numeric matrix\n", "multim2d: The weights: p must be a real matrix\n");
  if (!p) return 0;
  // Width goes with bx and height with by, so bx = 3 and by = 2 need 2 rows and 3 columns. There
  // is no separate test for a base of 0: it could match only an empty matrix, whose sum of 0 fails
  // the check on the weights below.
  if (p->width != bx) return cmd.fail("multim2d: The weights: p must be of width bx\n");
  if (p->height != by) return cmd.fail("multim2d: The weights: p matrix must be of height by\n");
  if (!sums_to_one(*p)) return cmd.fail("multim2d: sum of weights p must be equal to 1.\n");
  const auto str = cmd.string(3, "multim2d: The string: str must be a string\n");
  if (!str) return 0;
  const auto* mode = vortane::cascades::find_mode(str.get(), kModes, kCount);
  if (mode == nullptr) return cmd.fail("multim2d: The string: str is not valid\n");
  const auto family = mode->family;
  const auto form = mode->form;
  const double* w = p->data;

  if (family == kPart) {
    if (!cmd.inputs_exactly(6, "multim2d: You must give 6 input arguments\n")) return 0;
    if (!cmd.outputs_exactly(1, "multim2d: You must give 1 output argument\n")) return 0;
    return vortane::cascades::partition_function(
        cmd, 4, "MFAS_mm2d_Z_n_q", [bx, by, w](int nn, const short* vn, int nq, const double* q, double* z) {
          return MFAS_mm2d_Z_n_q(bx, by, w, nn, vn, nq, q, z);
        });
  }
  if (family == kReyni) {
    if (!cmd.inputs_exactly(5, "multim2d: You must give 5 input arguments\n")) return 0;
    // tau and, on request, the dimensions: a third output would be left unset.
    if (cmd.nout() > 2) return cmd.fail("multim2d: You must give 1 or 2 output arguments\n");
    const auto q = cmd.vector(4, "multim2d: The exponents q must be a numeric matrix\n",
                                                  "multim2d: The exponents q must be a real matrix\n",
                                                  "multim2d: The exponents: q must be a real vector\n");
    if (!q) return 0;
    const std::size_t nq = q->length();
    Outputs out(cmd);
    double* tau = out.row(nq);
    double* D = cmd.nout() == 2 ? out.row(nq) : nullptr;
    if (!out) return cmd.malloc_error();
    if (!MFAS_mm2d_tau_q(bx, by, w, static_cast<int>(nq), q->data, tau)) return cmd.engine_failed("MFAS_mm2d_tau_q");
    // The base passed on is bx * by, the number of children of one split, which equals p->count()
    // after the size checks.
    if (D != nullptr)
      vortane::cascades::dimensions(nq, q->data, tau, vortane::cascades::information_dimension(p->count(), w, 2.0, bx * by), D);
    out.push();
    return 1;
  }
  if (family == kSpec) {
    if (!cmd.inputs_exactly(5, "multim2d: You must give 5 input arguments\n")) return 0;
    if (!cmd.outputs_exactly(2, "multim2d: You must give 2 output arguments\n")) return 0;
    const auto N = vortane::cascades::read_point_count(cmd, 4, "multim2d: The # of Hoelder exponents: N must be a numeric matrix\n",
                                                       "multim2d: The # of Hoelder exponents: N must be a scalar\n");
    if (!N) return 0;
    Outputs out(cmd);
    const std::size_t size = vortane::cascades::point_rows(*N);
    double* alpha = out.row(size);
    double* f = out.row(size);
    if (!out) return cmd.malloc_error();
    if (!MFAS_mm2ds(*N, bx, by, w, alpha, f)) return cmd.engine_failed("MFAS_mm2ds");
    out.push();
    return 1;
  }

  // The synthesis modes.
  if (family == kPerturbed ? !cmd.inputs_exactly(6, "multim2d: You must give 6 input arguments\n")
                           : !cmd.inputs_exactly(5, "multim2d: You must give 5 input arguments\n"))
    return 0;
  // This test cannot move to the top of the command, since the spectrum mode needs exactly two
  // outputs. Synthesis yields mu alone or mu with both axes, so two outputs would leave one
  // without a value.
  if (cmd.nout() != 1 && cmd.nout() != 3) return cmd.fail("multim2d: You must give 1 or 3 output arguments\n");
  const auto n = vortane::cascades::read_resolution(cmd, 4, "multim2d: The resolution: n must be a numeric matrix\n",
                                                    "multim2d: The resolution: n must be a scalar\n");
  if (!n) return 0;
  // The total is checked before the sides are derived. With bx = 3, by = 2 and n = 4 there are 6^4
  // = 1296 cells in 81 columns and 16 rows. Both bases are at least 1 here, so neither side
  // exceeds the accepted total.
  const std::int64_t cells = vortane::cascades::cell_count_2d(*n, bx, by);
  if (!vortane::cascades::cells_fit(cmd, cells)) return 0;
  const std::int64_t cols = vortane::cascades::cell_count(*n, bx), rows = vortane::cascades::cell_count(*n, by);
  double eps = 0.0;
  if (family == kPerturbed) {
    const auto e = cmd.scalar(5, "multim1d: The pertubation around weight: epsilon must be a numeric matrix\n",
                              "multim1d: The pertubation around weight: epsilon must be a real matrix\n",
                              "multim1d: The pertubation around weight: epsilon must be a scalar\n");
    if (!e) return 0;
    eps = *e;
    if (!perturbation_fits(*p, eps))
      return cmd.fail("multim2d: epsilon must such that p(i)-epsilon>0., p(i)+epsilon<1. (i=1,...,b)\n");
  }
  Outputs out(cmd);
  // Cell (x, y) sits at mu[rows x + y], as splitting.hpp lays it out, so a step in x moves by one
  // whole column. That is why x gets cols entries and y gets rows.
  double* mu = out.real(static_cast<int>(rows), static_cast<int>(cols));
  double* x = cmd.nout() == 3 ? out.row(static_cast<std::size_t>(cols)) : nullptr;
  double* y = cmd.nout() == 3 ? out.row(static_cast<std::size_t>(rows)) : nullptr;
  if (!out) return cmd.malloc_error();
  if (family == kPure) {
    if (!MFAS_mm2d(*n, bx, by, w, mu)) return cmd.fail("mm2d: Call of the C function MFAS_mm2d failed\n");
  } else if (family == kShuffled) {
    if (!MFAS_smm2d(*n, bx, by, w, mu)) return cmd.engine_failed("MFAS_smm2d");
  } else if (!MFAS_rmm2d(*n, bx, by, w, eps, mu)) {
    return cmd.engine_failed("MFAS_rmm2d");
  }
  // rows and cols have the same type, so swapping them would still compile but would misread mu
  // whenever bx and by differ.
  vortane::cascades::finish_2d(form, mu, x, y, static_cast<std::size_t>(rows), static_cast<std::size_t>(cols));
  out.push();
  return 1;
}

}  // extern "C"
