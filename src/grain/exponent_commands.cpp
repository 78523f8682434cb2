// Commands mch1d (coarse-grained Hoelder exponents of a measure) and fch1d (of a function).
//
// The engines write one block of exponents (and abscissae) per scale; the outputs have one row
// per scale. Over several scales the exponents go to a work array and are laid out in rows
// straight into their record; the abscissae, written into their own record, are laid out there
// through that same array, so that no more than one scale-major copy is ever held beside the
// outputs.
#include <cstddef>

#include "bridge/entry.hpp"
#include "grain/command_inputs.hpp"
#include "grain/scale_rows.hpp"
#include "vortane/bridge.h"
#include "vortane/commands.h"
#include "vortane/exponents.h"
#include "vortane/grids.h"

namespace {

using vortane::WorkArray;
using vortane::entry::Command;
using vortane::entry::Outputs;
using vortane::grain::blocks_to_rows;
using vortane::grain::blocks_to_rows_in_place;
using vortane::grain::read_keyword;
using vortane::grain::rows_failed;
using vortane::grain::read_oscillation;
using vortane::grain::read_scales;

}  // namespace

extern "C" {

VORTANE_API int VRT_mch1d(void) {
  Command cmd("mch1d");
  if (!cmd.inputs_between(1, 6, "mch1d: You must give at least 1 input argument\n",
                          "mch1d: You must give at most 6 input arguments\n"))
    return 0;
  if (!cmd.outputs_between(1, 3, "mch1d: You must give at least 1 output argument\n",
                           "mch1d: You must give at most 3 output arguments\n"))
    return 0;

  auto mu = cmd.real(0, "mch1d: The measure: mu_n must be a numeric matrix\n",
                     "mch1d: The measure: mu_n must be a real matrix\n");
  if (!mu) return 0;
  const std::size_t n = mu->length();
  if (n == 0) return cmd.fail("mch1d: The size of measure: mu_n must be >0\n");
  const auto N = static_cast<int>(n);

  const auto scales = read_scales(cmd, 1, {1.0, 1.0, 1});
  if (!scales) return 0;
  int prog = 1;
  if (!read_keyword(cmd, 2, "progstr", MFAM_progstr, &prog)) return 0;
  int ball = 0;
  if (!read_keyword(cmd, 3, "ballstr", MFAM_ballstr, &ball)) return 0;
  int M = N;
  if (cmd.present(4)) {
    auto points = cmd.scalar(4, "mch1d: The # of points: M must be a numeric matrix\n", nullptr,
                             "mch1d: The # of points: M must be a scalar\n");
    if (!points) return 0;
    M = vortane::entry::count32(*points);
  }
  const double* grid = nullptr;
  if (cmd.present(5)) {
    auto intervals = cmd.real(5, "mch1d: The intervals: I_n must be a numeric matrix\n",
                              "mch1d: The intervals: I_n must be a real matrix\n");
    if (!intervals) return 0;
    // N columns, and at least one row to hold the N left ends.
    if (intervals->width != N || intervals->height < 1)
      return cmd.fail("mch1d: The # of intervals: I_n & measures must be equal\n");
    grid = intervals->data;
  }

  // Fewer points than cells give no output shape: the engine refuses them on its own.
  if (M < N) {
    MFAG_mch1d(N, grid, mu->data, prog, ball, scales->J, scales->s_min, scales->s_max, M, nullptr, nullptr, nullptr);
    return cmd.engine_failed("MFAG_mch1d");
  }
  const auto J = static_cast<std::size_t>(scales->J);
  const auto m = static_cast<std::size_t>(M);
  Outputs out(cmd);
  double* alpha = out.real(scales->J, M);
  double* eta = out.row(J);
  // The abscissae are the third output: computed only when asked for.
  double* x = cmd.nout() >= 3 ? out.real(scales->J, M) : nullptr;
  if (!out) return cmd.malloc_error();
  // One scale's block is its row already.
  WorkArray<double> blocks(J > 1 ? J * m : 0);
  if (!blocks) return cmd.malloc_error();
  if (!MFAG_mch1d(N, grid, mu->data, prog, ball, scales->J, scales->s_min, scales->s_max, M, eta, x,
                  J > 1 ? blocks.data() : alpha))
    return cmd.engine_failed("MFAG_mch1d");
  if (J > 1 && !blocks_to_rows(blocks.data(), J, m, alpha)) return rows_failed(cmd);
  if (x != nullptr && !blocks_to_rows_in_place(x, J, m, blocks)) return rows_failed(cmd);
  out.push();
  return 1;
}

VORTANE_API int VRT_fch1d(void) {
  Command cmd("fch1d");
  if (!cmd.inputs_between(1, 4, "fch1d: You must give at least 1 input argument\n",
                          "fch1d: You must give at most 4 input arguments\n"))
    return 0;
  if (!cmd.outputs_between(1, 2, "fch1d: You must give at least 1 output argument\n",
                           "fch1d: You must give at most 2 output arguments\n"))
    return 0;

  auto f = cmd.real(0, "fch1d: The function: f_x must be a numeric matrix\n",
                    "fch1d: The function: f_x must be a real matrix\n");
  if (!f) return 0;
  const std::size_t n = f->length();
  // This one message has always named the sister command; callers match on its text.
  if (n == 0) return cmd.fail("fcfg1d: The size of function f_x: must be >0\n");
  const auto N = static_cast<int>(n);

  const auto scales = read_scales(cmd, 1, {5.0, 5.0, 1});
  if (!scales) return 0;
  int prog = 1;
  if (!read_keyword(cmd, 2, "progstr", MFAM_progstr, &prog)) return 0;
  int osc = 0;
  double p = 2.0;
  if (!read_oscillation(cmd, 3, &osc, &p)) return 0;
  if (!(p >= 1.0)) return cmd.fail("fch1d: The parameter: p must be >=1.\n");

  // The abscissae would be a third output, which this command never gives: not computed.
  const auto J = static_cast<std::size_t>(scales->J);
  Outputs out(cmd);
  double* alpha = out.real(scales->J, N);
  double* eta = out.row(J);
  if (!out) return cmd.malloc_error();
  WorkArray<double> blocks(J > 1 ? J * n : 0);
  if (!blocks) return cmd.malloc_error();
  if (!MFAG_fch1d(N, nullptr, f->data, scales->J, scales->s_min, scales->s_max, prog, osc, p,
                  J > 1 ? blocks.data() : alpha, eta))
    return cmd.engine_failed("MFAG_fch1d");
  if (J > 1 && !blocks_to_rows(blocks.data(), J, n, alpha)) return rows_failed(cmd);
  out.push();
  return 1;
}

}  // extern "C"
