// Commands cfg1d (large-deviation spectrum of given coarse-grained exponents), mcfg1d (of a
// measure) and fcfg1d (of a sampled function).
//
// The engines work on scale-major blocks (block j: the Na values, or the N exponents, of scale
// j). Each J-row output is created as a J x Na (J x N) record; the engine writes its blocks into
// the record's storage, or, for the exponents over several scales, into a work array, and the
// blocks are then laid out in rows, so that row j is scale j. Exponents that are not asked for
// stay in their work array and are never laid out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "bridge/entry.hpp"
#include "grain/command_inputs.hpp"
#include "grain/scale_rows.hpp"
#include "support/threads.hpp"
#include "vortane/bridge.h"
#include "vortane/commands.h"
#include "vortane/density.h"
#include "vortane/grids.h"
#include "vortane/spectra.h"

namespace {

using vortane::WorkArray;
using vortane::entry::Command;
using vortane::entry::Outputs;
using vortane::entry::RealInput;
using vortane::grain::Message;
using vortane::grain::read_keyword;
using vortane::grain::read_oscillation;
using vortane::grain::read_scales;
using vortane::grain::blocks_to_rows_in_place;
using vortane::grain::rows_failed;

// The choices shared by the three commands: grid size, precisions and the four keywords.
struct Estimation {
  short Na = 100;
  WorkArray<double> eps;  // Na values, zeros unless given (zeros: precisions adapted)
  int estimator = 3;      // "hkern"
  int rule = 0;           // "maxdev"
  int kernel = 3;         // "gau"
  int norm = 1;           // "suppdf"
};

// Inputs first ... first + 5: N (grid size), epsilon, contstr, adapstr, kernstr, normstr.
bool read_estimation(const Command& cmd, int first, Estimation& e) {
  if (cmd.present(first)) {
    auto na = cmd.scalar(first, Message(cmd, "The # of Hoelder exponents: N  must be a numeric matrix\n"), nullptr,
                         Message(cmd, "The # of Hoelder exponents: N  must be a scalar\n"));
    if (!na) return false;
    e.Na = vortane::entry::count16(*na);
  }
  if (e.Na < 1) return cmd.fail(Message(cmd, "The # of Hoelder exponents: N must be >=1\n")), false;

  std::optional<RealInput> given;
  if (cmd.present(first + 1)) {
    given = cmd.real(first + 1, Message(cmd, "The precision: epsilon must be a numeric matrix\n"),
                     Message(cmd, "The precision: epsilon must be a real matrix\n"));
    if (!given) return false;
    if (given->length() != static_cast<std::size_t>(e.Na))
      return cmd.fail(Message(cmd, "The size of the precision: epsilon must be N\n")), false;
  }
  // A copy either way: the window estimators write the precision they choose into it.
  e.eps = given ? vortane::entry::work_copy(*given) : WorkArray<double>(static_cast<std::size_t>(e.Na));
  if (!e.eps) return cmd.malloc_error(), false;

  return read_keyword(cmd, first + 2, "contstr", MFAG_contstr, &e.estimator) &&
         read_keyword(cmd, first + 3, "adapstr", MFAG_adapstr, &e.rule) &&
         read_keyword(cmd, first + 4, "kernstr", MFAM_kernelstr, &e.kernel) &&
         read_keyword(cmd, first + 5, "normstr", MFAG_normstr, &e.norm);
}

// The four spectrum outputs a (1 x Na), fg, pc, eps (J x Na).
struct SpectrumOutputs {
  double* a;
  double* fg;
  double* pc;
  double* eps;
};

SpectrumOutputs add_spectrum(Outputs& out, short Na, short J) {
  return {out.row(static_cast<std::size_t>(Na)), out.real(J, Na), out.real(J, Na), out.real(J, Na)};
}

// Lays out in rows the J blocks of Na values that the engine wrote into fg, pc and eps.
bool spectrum_rows(const SpectrumOutputs& s, short Na, short J) {
  const auto na = static_cast<std::size_t>(Na), j = static_cast<std::size_t>(J);
  WorkArray<double> scratch;
  return blocks_to_rows_in_place(s.fg, j, na, scratch) && blocks_to_rows_in_place(s.pc, j, na, scratch) &&
         blocks_to_rows_in_place(s.eps, j, na, scratch);
}

// The J x N exponents of mcfg1d and fcfg1d: their output when asked for, made with the others,
// into whose storage the engine writes its blocks, laid out in rows afterwards (through a scratch
// copy made only then, once the engine's own work arrays are gone). Not asked for, they are a
// work array alone, which must still fit the host's stack as their output would.
class Exponents {
 public:
  // Adds the output (asked for) or checks its size (not asked for); false when refused.
  bool add(const Command& cmd, Outputs& out, int N, short J) {
    n_ = static_cast<std::size_t>(N);
    J_ = static_cast<std::size_t>(J);
    if (cmd.nout() >= 6) {
      output_ = out.real(J, N);
      return output_ != nullptr;
    }
    return out.room_for(J, N);
  }
  // The work array of `needed` exponents when they are not asked for; false when it cannot be
  // had.
  bool make(std::size_t needed) {
    if (output_ != nullptr) return true;
    work_ = WorkArray<double>(needed);
    return work_.ok();
  }
  double* engine() { return output_ != nullptr ? output_ : work_.data(); }
  // Lays the blocks out in rows in the output, when there is one.
  bool rows() {
    if (output_ == nullptr) return true;
    WorkArray<double> scratch;
    return blocks_to_rows_in_place(output_, J_, n_, scratch);
  }

 private:
  std::size_t n_ = 0;
  std::size_t J_ = 0;
  double* output_ = nullptr;
  WorkArray<double> work_;
};

// Exponents the measure engine writes for an estimator (codes of MFAG_contstr): J x n for the
// chains over the scales, n for the one-scale "h2" and "hany", none for the windows.
std::size_t exponents_needed(int estimator, std::size_t J, std::size_t n) {
  if (estimator == 0 || estimator == 1) return n;
  if (estimator == 2 || estimator == 3) return J * n;
  return 0;
}

}  // namespace

extern "C" {

VORTANE_API int VRT_cfg1d(void) {
  Command cmd("cfg1d");
  if (!cmd.inputs_between(2, 9, "cfg1d: You must give at least 2 input arguments\n",
                          "cfg1d: You must give at most 9 input arguments\n"))
    return 0;
  if (!cmd.outputs_between(2, 4, "cfg1d: You must give at least 2 output arguments\n",
                           "cfg1d: You must give at most 4 output arguments\n"))
    return 0;

  auto alpha_in = cmd.real(0, "cfg1d: The coarse grain Hoelder exponents: alpha_eta_x must be a numeric matrix\n",
                           "cfg1d: The coarse grain Hoelder exponents: alpha_eta_x must be a real matrix\n");
  if (!alpha_in) return 0;
  const int N = alpha_in->width;
  if (N < 1) return cmd.fail("cfg1d: The width of coarse grain Hoelder exponents: alpha_eta_x must be >=1\n");
  const auto J = static_cast<short>(static_cast<std::uint16_t>(alpha_in->height));
  if (J < 1) return cmd.fail("cfg1d: The height of coarse grain Hoelder exponents: alpha_eta_x must be >=1\n");

  auto eta = cmd.real(1, "cfg1d: The scales: eta must be a numeric matrix\n", "cfg1d: The scales: eta must be a real matrix\n");
  if (!eta) return 0;
  if (eta->length() != static_cast<std::size_t>(J))
    return cmd.fail(
        "cfg1d: The size of scales: eta & height of coarse grain Hoelder exponent: alpha_eta_x must be equal\n");

  const double* x = nullptr;
  if (cmd.present(2)) {
    auto xin = cmd.real(2, "cfg1d: The abscissa: x must be a numeric matrix\n", "cfg1d: The abscissa: x must be a real matrix\n");
    if (!xin) return 0;
    // Width N with no rows holds no abscissa at all.
    if (xin->width != N || xin->count() < static_cast<std::size_t>(N))
      return cmd.fail(
          "cfg1d: The width of abscissa: x & width of coarse grain Hoelder exponent: alpha_eta_x must be equal\n");
    x = xin->data;
  }

  Estimation e;
  if (!read_estimation(cmd, 3, e)) return 0;

  // Row j of the input (stored column-major, rows `height` apart) as block j; a single row
  // stored alone is its block already.
  const auto n = static_cast<std::size_t>(N);
  const auto rows = static_cast<std::size_t>(alpha_in->height);
  const auto scale_count = static_cast<std::size_t>(J);
  const bool in_place = rows == 1;
  WorkArray<double> alpha(in_place ? 0 : scale_count * n);
  if (!alpha) return cmd.malloc_error();
  if (!in_place && !vortane::grain::rows_to_blocks(alpha_in->data, rows, scale_count, n, alpha.data()))
    return cmd.interrupted();

  Outputs out(cmd);
  const SpectrumOutputs s = add_spectrum(out, e.Na, J);
  if (!out) return cmd.malloc_error();
  if (!MFAG_cfg1d(J, eta->data, N, x, in_place ? alpha_in->data : alpha.data(), e.Na, e.eps.data(), e.estimator,
                  e.rule, e.kernel, e.norm, s.a, s.pc, s.fg, s.eps))
    return cmd.engine_failed("MFAG_cfg1d");
  if (!spectrum_rows(s, e.Na, J)) return rows_failed(cmd);
  out.push();
  return 1;
}

VORTANE_API int VRT_mcfg1d(void) {
  Command cmd("mcfg1d");
  if (!cmd.inputs_between(1, 10, "mcfg1d: You must give at least 1 input arguments\n",
                          "mcfg1d: You must give at most 10 input arguments\n"))
    return 0;
  if (!cmd.outputs_between(2, 6, "mcfg1d: You must give at least 2 output arguments\n",
                           "mcfg1d: You must give at most 6 output arguments\n"))
    return 0;

  auto mu = cmd.real(0, "mcfg1d: The measure: mu_n must be a numeric matrix\n",
                     "mcfg1d: The measure: mu_n must be a real matrix\n");
  if (!mu) return 0;
  // An empty matrix has length 0 here, so a 1 x 0 measure is refused too.
  const std::size_t n = mu->length();
  if (n < 1 || n > 0x7fffffff) return cmd.fail("mcfg1d: The size of measure: mu_n must be >=1\n");
  const auto N = static_cast<int>(n);

  const auto scales = read_scales(cmd, 1, {1.0, 1.0, 1});
  if (!scales) return 0;
  int prog = 1, ball = 0;
  if (!read_keyword(cmd, 2, "progstr", MFAM_progstr, &prog)) return 0;
  if (!read_keyword(cmd, 3, "ballstr", MFAM_ballstr, &ball)) return 0;
  Estimation e;
  if (!read_estimation(cmd, 4, e)) return 0;

  // The engine writes J scales and J x N exponents (N for the one-scale estimators, none for
  // the windows); the scales into a work array of their own, made once the outputs are known to
  // fit, as are the exponents' work arrays.
  const auto J = static_cast<std::size_t>(scales->J);
  Outputs out(cmd);
  const SpectrumOutputs s = add_spectrum(out, e.Na, scales->J);
  double* eta_out = out.row(J);
  Exponents alpha;
  if (!out || !alpha.add(cmd, out, N, scales->J)) return out.failure();
  WorkArray<double> eta(J);
  if (!eta || !alpha.make(exponents_needed(e.estimator, J, n))) return cmd.malloc_error();
  if (!MFAG_mcfg1d(N, nullptr, mu->data, scales->s_min, scales->s_max, scales->J, prog, ball, eta.data(), N, nullptr,
                   alpha.engine(), e.Na, e.eps.data(), e.estimator, e.rule, e.kernel, e.norm, s.a, s.pc, s.fg,
                   s.eps))
    return cmd.engine_failed("MFAG_mcfg1d");
  std::memcpy(eta_out, eta.data(), J * sizeof(double));
  if (!spectrum_rows(s, e.Na, scales->J) || !alpha.rows()) return rows_failed(cmd);
  out.push();
  return 1;
}

VORTANE_API int VRT_fcfg1d(void) {
  Command cmd("fcfg1d");
  if (!cmd.inputs_between(1, 10, "fcfg1d: You must give at least 1 input arguments\n",
                          "fcfg1d: You must give at most 10 input arguments\n"))
    return 0;
  if (!cmd.outputs_between(2, 6, "fcfg1d: You must give at least 2 output arguments\n",
                           "fcfg1d: You must give at most 6 output arguments\n"))
    return 0;

  auto f = cmd.real(0, "fcfg1d: The function: f_x must be a numeric matrix\n",
                    "fcfg1d: The function: f_x must be a real matrix\n");
  if (!f) return 0;
  const std::size_t n = f->length();
  if (n < 1 || n > 0x7fffffff) return cmd.fail("fcfg1d: The size of function f_x: must be >=1\n");
  const auto N = static_cast<int>(n);

  const auto scales = read_scales(cmd, 1, {5.0, 5.0, 1});
  if (!scales) return 0;
  int prog = 1;
  if (!read_keyword(cmd, 2, "progstr", MFAM_progstr, &prog)) return 0;
  int osc = 0;
  double p = 1.0;
  if (!read_oscillation(cmd, 3, &osc, &p)) return 0;
  if (!(p >= 1.0)) return cmd.fail("fcfg1d: The power: p must be >=1.\n");
  Estimation e;
  e.norm = 3;  // "infsuppdf"
  if (!read_estimation(cmd, 4, e)) return 0;

  // The abscissae, which the exponent engine rewrites as the left ends k/N of the samples.
  WorkArray<double> x(n);
  if (!x) return cmd.malloc_error();
  if (!MFAM_linspace(N, 0.0, 1.0, x.data())) return cmd.engine_failed("MFAM_linspace");

  const auto J = static_cast<std::size_t>(scales->J);
  Outputs out(cmd);
  const SpectrumOutputs s = add_spectrum(out, e.Na, scales->J);
  double* eta = out.row(J);
  Exponents alpha;
  if (!out || !alpha.add(cmd, out, N, scales->J)) return out.failure();
  if (!alpha.make(J * n)) return cmd.malloc_error();
  if (!MFAG_fcfg1d(N, x.data(), f->data, prog, osc, p, scales->s_min, scales->s_max, scales->J, eta, alpha.engine(),
                   e.Na, e.eps.data(), e.estimator, e.rule, e.kernel, e.norm, s.a, s.pc, s.fg, s.eps))
    return cmd.engine_failed("MFAG_fcfg1d");
  x = WorkArray<double>();  // released before the layout's scratch copy is made
  if (!spectrum_rows(s, e.Na, scales->J) || !alpha.rows()) return rows_failed(cmd);
  out.push();
  return 1;
}

}  // extern "C"
