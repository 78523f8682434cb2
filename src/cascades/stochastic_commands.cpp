// Commands sbinom, smultim1d and smultim2d: uniform and log-normal random cascades on the line
// and on the square, their distribution functions and densities, and two closed-form spectra.
#include <cmath>
#include <cstdint>
#include <optional>
#include <iterator>

#include "bridge/entry.hpp"
#include "cascades/cascade_commands.hpp"
#include "cascades/cells.hpp"
#include "support/keywords.hpp"
#include "vortane/commands.h"
#include "vortane/stochastic.h"

namespace {

using vortane::cascades::Form;
using vortane::entry::Command;
using vortane::entry::Outputs;

using namespace vortane::cascades::stochastic_modes;
using Mode = vortane::cascades::Mode<Family>;

// The mode of input k among the first `count` rows of the table, or null after
// "<cmd>: The string: str is not valid".
const Mode* read_mode(const Command& cmd, int k, const char* not_string, const char* not_valid, std::size_t count) {
  // Both failures end in null with their message already issued, so callers test the pointer and
  // return 0 without adding a text.
  const auto str = cmd.string(k, not_string);
  if (!str) return nullptr;
  // The search covers the first count rows, so a mode further down the table is reported as not
  // valid, just like an unknown word.
  const Mode* mode = vortane::cascades::find_mode(str.get(), kModes, count);
  if (mode == nullptr) cmd.fail(not_valid);
  return mode;
}

// The uniform cascades' epsilon: 0 unless input k is given, then a real scalar in [0, 0.5).
std::optional<double> read_epsilon(const Command& cmd, int k) {
  using vortane::cascades::Message;
  if (!cmd.present(k)) return 0.0;
  constexpr const char* subject = "The perturbation around weight .5: epsilon";
  const auto eps = cmd.scalar(k, Message(cmd, subject, "a numeric matrix"), Message(cmd, subject, "a real matrix"),
                              Message(cmd, subject, "a scalar"));
  if (!eps) return std::nullopt;
  // The cascades draw fractions from [eps, 1 - eps), so eps must stay below 0.5: 0.4 gives [0.4,
  // 0.6), while 0.5 would give [0.5, 0.5), which is empty. The negated form of the test also
  // refuses NaN.
  if (!(*eps >= 0.0 && *eps < 0.5)) {
    cmd.fail(Message(cmd, subject, ">= 0. and < .5"));
    return std::nullopt;
  }
  return eps;
}

// No range is checked here. The callers square sigma, so its sign makes no difference; a sigma of
// 0 passes this reader but is refused by MFAS_lnm1d and MFAS_lnm1ds, which require a positive
// parameter.
std::optional<double> read_sigma(const Command& cmd, int k) {
  using vortane::cascades::Message;
  constexpr const char* subject = "The standard-deviation: sigma";
  return cmd.scalar(k, Message(cmd, subject, "a numeric matrix"), Message(cmd, subject, "a real matrix"),
                    Message(cmd, subject, "a scalar"));
}

}  // namespace

extern "C" {

// Input 1 is a number of points for the two spectra but the resolution for the synthesis modes, so
// the mode must be known before it is read. The spectra return from their own block; synthesis
// then goes through size check, parameter, allocation, engine and finishing step in that order.
VORTANE_API int VRT_sbinom(void) {
  Command cmd("sbinom");
  if (!cmd.inputs_between(2, 3, "sbinom: You must give at least 2 input arguments\n",
                          "sbinom: You must give at most 3 input arguments\n"))
    return 0;
  if (!cmd.outputs_between(1, 2, "sbinom: You must give at least 1 output argument\n",
                           "sbinom: You must give at most 2 output arguments\n"))
    return 0;
  const auto mode = read_mode(cmd, 0, "sbinom: The string: str must be a string\n", "sbinom: The string: str is not valid\n", std::size(kModes));
  if (!mode) return 0;

  if (mode->family == kUniformSpec || mode->family == kLognormalSpec) {
    if (!cmd.outputs_exactly(2, "sbinom: You must give 2 output arguments\n")) return 0;
    const auto N = vortane::cascades::read_point_count(cmd, 1, "sbinom: The # of Hoelder exponents: N must be a numeric matrix\n",
                                                       "sbinom: The # of Hoelder exponents: N must be a scalar\n");
    if (!N) return 0;
    double a = 0.0;
    if (mode->family == kLognormalSpec) {
      if (!cmd.inputs_exactly(3, "sbinom: You must give 3 input arguments\n")) return 0;
      const auto sigma = read_sigma(cmd, 2);
      if (!sigma) return 0;
      // The base is 2, hence ln 2. Sigma = 1 gives a = 0.7213, so in MFAS_lnm1ds the parabola
      // peaks with f = 1 at alpha = 1 + a = 1.7213, and the straight part alpha / a applies below
      // alpha = a - 1 = -0.2787.
      a = *sigma * *sigma / (2.0 * std::log(2.0));
    } else if (!cmd.inputs_exactly(2, "sbinom: You must give 2 input arguments\n")) {
      return 0;
    }
    Outputs out(cmd);
    const std::size_t size = vortane::cascades::point_rows(*N);
    double* alpha = out.row(size);
    double* f = out.row(size);
    if (!out) return cmd.malloc_error();
    if (mode->family == kLognormalSpec) {
      if (!MFAS_lnm1ds(*N, a, alpha, f)) return cmd.engine_failed("MFAS_lnm1ds");
    } else if (!MFAS_ubm1ds(*N, alpha, f)) {
      return cmd.fail("ubm1ds: Call of the C function MFAS_ubm1ds failed\n");
    }
    out.push();
    return 1;
  }

  const auto n = vortane::cascades::read_resolution(cmd, 1, "sbinom: The resolution: n must be a numeric matrix\n",
                                                    "sbinom: The resolution: n must be a scalar\n");
  if (!n) return 0;
  // The base is fixed at 2, so n = 10 gives 1024 cells.
  const std::int64_t cells = vortane::cascades::cell_count(*n, 2);
  if (!vortane::cascades::cells_fit(cmd, cells)) return 0;
  double eps = 0.0, sigma = 0.0;
  // Epsilon may be left out, so the uniform family relies on the check for 2 to 3 inputs at the
  // top. Sigma has no default, so the other branch insists on the third input.
  if (mode->family == kUniform) {
    const auto e = read_epsilon(cmd, 2);
    if (!e) return 0;
    eps = *e;
  } else {
    if (!cmd.inputs_exactly(3, "sbinom: You must give 3 input arguments\n")) return 0;
    const auto s = read_sigma(cmd, 2);
    if (!s) return 0;
    sigma = *s;
  }
  Outputs out(cmd);
  const auto size = static_cast<std::size_t>(cells);
  double* mu = out.row(size);
  double* x = cmd.nout() == 2 ? out.row(size) : nullptr;
  if (!out) return cmd.malloc_error();
  // The uniform engine gives a fraction u of a block's mass to its left half and 1 - u to its
  // right, so the cells add up to 1 apart from rounding. It reseeds from the clock in whole
  // seconds, so calls within the same second repeat the same cascade. The log-normal weights are
  // not normalised, so that total varies.
  if (mode->family == kUniform) {
    if (!MFAS_ubm1d(*n, eps, mu)) return cmd.engine_failed("MFAS_ubm1d");
  } else if (!MFAS_lnm1d(*n, 2, 0.5, sigma * sigma, mu)) {
    return cmd.fail("sbinom: Call of the C routine MFAS_lnm1d failed\n");
  }
  vortane::cascades::finish_1d(mode->form, mu, x, size);
  out.push();
  return 1;
}

// The base comes first here, so the inputs of sbinom move up by one: str is input 1, N or n is 2,
// and epsilon or sigma is 3.
VORTANE_API int VRT_smultim1d(void) {
  Command cmd("smultim1d");
  if (!cmd.inputs_between(3, 4, "smultim1d: You must give at least 3 input arguments\n",
                          "smultim1d: You must give at most 4 input arguments\n"))
    return 0;
  if (!cmd.outputs_between(1, 2, "smultim1d: You must give at least 1 output argument\n",
                           "smultim1d: You must give at most 2 output arguments\n"))
    return 0;
  const auto bin = cmd.scalar(0, "smultim1d: The base: b must be a numeric matrix\n", nullptr,
                              "smultim1d: The base: b must be a scalar\n");
  if (!bin) return 0;
  const short b = vortane::entry::count16(*bin);
  // The six synthesis modes and "lognspec" (not "unifspec", which is the 7th row).
  const auto mode = read_mode(cmd, 1, "smultim1d: The string: str must be a string\n",
                              "smultim1d: The string: str is not valid\n", std::size(kModes));
  if (!mode) return 0;
  // The count given to read_mode can only cut the table from its end, and the row to exclude lies
  // before one that must stay. It is therefore refused by hand, with the same text as an unknown
  // word.
  if (mode->family == kUniformSpec) return cmd.fail("smultim1d: The string: str is not valid\n");

  if (mode->family == kLognormalSpec) {
    if (!cmd.inputs_exactly(4, "smultim1d: You must give 4 input arguments\n")) return 0;
    if (!cmd.outputs_exactly(2, "smultim1d: You must give 2 output arguments\n")) return 0;
    const auto N = vortane::cascades::read_point_count(cmd, 2, "smultim1d: The # of Hoelder exponents: N must be a numeric matrix\n",
                                                       "smultim1d: The # of Hoelder exponents: N must be a scalar\n");
    if (!N) return 0;
    const auto sigma = read_sigma(cmd, 3);
    if (!sigma) return 0;
    Outputs out(cmd);
    const std::size_t size = vortane::cascades::point_rows(*N);
    double* alpha = out.row(size);
    double* f = out.row(size);
    if (!out) return cmd.malloc_error();
    // This is the formula of sbinom with ln b in place of ln 2, so the two agree for b = 2. For b
    // = 4 and sigma = 1 the parameter is 1 / (2 ln 4) = 0.3607.
    if (!MFAS_lnm1ds(*N, *sigma * *sigma / (2.0 * std::log(static_cast<double>(b))), alpha, f))
      return cmd.engine_failed("MFAS_lnm1ds");
    out.push();
    return 1;
  }

  const auto n = vortane::cascades::read_resolution(cmd, 2, "smultim1d: The resolution: n must be a numeric matrix\n",
                                                    "smultim1d: The resolution: n must be a scalar\n");
  if (!n) return 0;
  const std::int64_t cells = vortane::cascades::cell_count(*n, b);
  if (!vortane::cascades::cells_fit(cmd, cells)) return 0;
  double eps = 0.0, sigma = 0.0;
  if (mode->family == kUniform) {
    const auto e = read_epsilon(cmd, 3);
    if (!e) return 0;
    eps = *e;
  } else {
    if (!cmd.inputs_exactly(4, "smultim1d: You must give 4 input arguments\n")) return 0;
    const auto s = read_sigma(cmd, 3);
    if (!s) return 0;
    sigma = *s;
  }
  Outputs out(cmd);
  const auto size = static_cast<std::size_t>(cells);
  double* mu = out.row(size);
  double* x = cmd.nout() == 2 ? out.row(size) : nullptr;
  // Testing out first reports a failed allocation as such; a null mu handed to the engines would
  // come back as an arguments error instead.
  if (!out) return cmd.malloc_error();
  // The uniform engine divides b fractions by their sum: 0.2, 0.6 and 0.4 add up to 1.2, so the
  // children get 1/6, 1/2 and 1/3 of the mass. The log-normal engine takes 1 / b and sigma squared
  // instead.
  if (mode->family == kUniform) {
    if (!MFAS_umm1d(*n, b, eps, mu)) return cmd.engine_failed("MFAS_umm1d");
  } else if (!MFAS_lnm1d(*n, b, 1.0 / b, sigma * sigma, mu)) {
    return cmd.fail("smultim1d: Call of the C routine MFAS_lnm1d failed\n");
  }
  vortane::cascades::finish_1d(mode->form, mu, x, size);
  out.push();
  return 1;
}

VORTANE_API int VRT_smultim2d(void) {
  Command cmd("smultim2d");
  if (!cmd.inputs_between(4, 5, "smultim2d: You must give at least 4 input arguments\n",
                          "multim2d: You must give at most 5 input arguments\n"))
    return 0;
  if (!cmd.outputs_between(1, 3, "smultim2d: You must give at least 1 output argument\n",
                           "smultim2d: You must give at most 3 output arguments\n"))
    return 0;
  // mu, or mu with both axes: two outputs would leave the second unset.
  if (cmd.nout() == 2) return cmd.fail("smultim2d: You must give 1 or 3 output arguments\n");
  const auto bxin = cmd.scalar(0, "smultim2d: The base: bx must be a numeric matrix\n", nullptr,
                               "smultim2d: The base: bx must be a scalar\n");
  if (!bxin) return 0;
  const auto byin = cmd.scalar(1, "smultim2d: The base: by must be a numeric matrix\n", nullptr,
                               "smultim2d: The base: by must be a scalar\n");
  if (!byin) return 0;
  const short bx = vortane::entry::count16(*bxin), by = vortane::entry::count16(*byin);
  // The search stops after kSynthesisModes rows, so the spectrum modes are turned away here and
  // the code below needs no block for them.
  const auto mode = read_mode(cmd, 2, "smultim2d: The string: str must be a string\n",
                              "smultim2d: The string: str is not valid\n", kSynthesisModes);
  if (!mode) return 0;
  const auto n = vortane::cascades::read_resolution(cmd, 3, "smultim2d: The resolution: n must be a numeric matrix\n",
                                                    "smultim2d: The resolution: n must be a scalar\n");
  if (!n) return 0;
  const std::int64_t cells = vortane::cascades::cell_count_2d(*n, bx, by);
  if (!vortane::cascades::cells_fit(cmd, cells)) return 0;
  // For bx = 3, by = 2 and n = 2 this gives 9 columns and 4 rows, 36 cells in all.
  const std::int64_t cols = vortane::cascades::cell_count(*n, bx), rows = vortane::cascades::cell_count(*n, by);
  double eps = 0.0, sigma = 0.0;
  if (mode->family == kUniform) {
    const auto e = read_epsilon(cmd, 4);
    if (!e) return 0;
    eps = *e;
  } else {
    if (!cmd.inputs_exactly(5, "smultim2d: You must give 5 input arguments\n")) return 0;
    const auto s = read_sigma(cmd, 4);
    if (!s) return 0;
    sigma = *s;
  }
  Outputs out(cmd);
  // The engines pass the number of cells in y to the splitter as rows, and it writes mu[rows x +
  // y], so mu must have by^n rows and bx^n columns.
  double* mu = out.real(static_cast<int>(rows), static_cast<int>(cols));
  double* x = cmd.nout() == 3 ? out.row(static_cast<std::size_t>(cols)) : nullptr;
  double* y = cmd.nout() == 3 ? out.row(static_cast<std::size_t>(rows)) : nullptr;
  if (!out) return cmd.malloc_error();
  // One split has bx * by children, so a 3 by 2 base draws six uniform fractions that share one
  // sum, while the log-normal call passes 1/6.
  if (mode->family == kUniform) {
    if (!MFAS_umm2d(*n, bx, by, eps, mu)) return cmd.engine_failed("MFAS_umm2d");
  } else if (!MFAS_lnm2d(*n, bx, by, 1.0 / (bx * by), sigma * sigma, mu)) {
    return cmd.fail("smultim2d: Call of the C routine MFAS_lnm2d failed\n");
  }
  // x and y are either both requested or both null, depending on whether the caller asked for
  // three outputs.
  vortane::cascades::finish_2d(mode->form, mu, x, y, static_cast<std::size_t>(rows), static_cast<std::size_t>(cols));
  out.push();
  return 1;
}

}  // extern "C"
