// Commands lepskiiap (Lepskii's adaptive choice) and monolr (straight-line fits of every kind).
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

#include "bridge/entry.hpp"
#include "support/diagnostics.hpp"
#include "toolkit/lines.hpp"
#include "toolkit/partial_fits.hpp"
#include "vortane/commands.h"
#include "vortane/lepskii.h"
#include "vortane/regression.h"

namespace {

using vortane::WorkArray;
using vortane::entry::Command;
using vortane::entry::Outputs;
using vortane::entry::RealInput;

// A working vector of n doubles: a copy of the first n values of an input, or zeros.
WorkArray<double> working(std::size_t n, const std::optional<RealInput>& from) {
  WorkArray<double> v(n);
  if (v && from && n > 0) std::memcpy(v.data(), from->data, n * sizeof(double));
  return v;
}

enum Kind { kLs = 0, kWls = 1, kPls = 2, kMls = 3, kMl = 4, kLapls = 5 };

}  // namespace

extern "C" {

VORTANE_API int VRT_lepskiiap(void) {
  Command cmd("lepskiiap");
  if (!cmd.inputs_between(1, 3, "lepskiiap: You must give at least 1 input argument\n",
                          "lepskiiap: You must give at most 3 input arguments\n"))
    return 0;
  if (!cmd.outputs_between(2, 6, "lepskiiap: You must give at least 2 output argument\n",
                           "lepskiiap: You must give at most 6 output arguments\n"))
    return 0;

  auto theta = cmd.real(0, "lepskiiap: The parameter: theta_hat_j must be a numeric matrix\n",
                        "lepskiiap: The parameter: theta_hat_j must be a real matrix\n");
  if (!theta) return 0;
  const std::size_t n = theta->length();

  std::optional<RealInput> sigma2_in;
  if (cmd.present(1)) {
    sigma2_in = cmd.real(1, "lepskiiap: The variance: sigma2_j must be a numeric matrix\n",
                         "lepskiiap: The variance: sigma2_j must be a real matrix\n");
    if (!sigma2_in) return 0;
    if (sigma2_in->length() != n)
      return cmd.fail("lepskiiap: The parameter: theta_hat_j  & variance: sigma2_j must be of same size\n");
  }
  double K = 1.0;
  if (cmd.present(2)) {
    auto k = cmd.scalar(2, "lepskiiap: The confidence constant: K must be a numeric matrix\n", nullptr,
                            "lepskiiap: The confidence constant: K must be a scalar\n");
    if (!k) return 0;
    K = *k;
    if (!(K >= 1.0)) return cmd.fail("lepskiiap: The confidence constant: K must be >=1.\n");
  }

  // The engine writes the default variances into its array: never into the input.
  WorkArray<double> sigma2 = working(n, sigma2_in);
  if (!sigma2) return cmd.malloc_error();

  Outputs out(cmd);
  double* Kc = out.row(1);
  double* idx = out.row(1);
  double* lo = out.row(n);
  double* hi = out.row(n);
  double* L = out.row(1);
  double* U = out.row(1);
  if (!out) return cmd.malloc_error();  // outputs start zero-filled: entries an engine leaves read 0

  if (!MFAM_lap(static_cast<int>(n), theta->data, sigma2.data(), K, Kc, idx, lo, hi, L, U))
    return cmd.engine_failed("MFAM_lap");
  idx[0] += 1.0;  // the host counts from 1
  out.push();
  return 1;
}

VORTANE_API int VRT_monolr(void) {
  Command cmd("monolr");
  if (!cmd.inputs_between(2, 6, "monolr: You must give at least 2 input arguments\n",
                          "monolr: You must give at most 6 input arguments\n"))
    return 0;
  if (!cmd.outputs_between(1, 11, "monolr: You must give at least 1 output argument\n",
                           "monolr: You must give at most 11 output arguments\n"))
    return 0;

  auto x = cmd.real(0, "monolr: The abscissa: x must be a numeric matrix\n",
                    "monolr: The abscissa: x must be a real matrix\n");
  if (!x) return 0;
  auto y = cmd.real(1, "monolr: The ordinates: y must be a numeric matrix\n",
                    "monolr: The ordinates: y must be a real matrix\n");
  if (!y) return 0;
  const std::size_t n = x->length();
  if (y->length() != n) return cmd.fail("monolr: The abscissa: x & ordinates: y must be of same size\n");

  int kind = kLs;
  if (cmd.present(2)) {
    auto text = cmd.string(2, "monolr: The string: lrstr must be a string\n");
    if (!text) return 0;
    if (!MFAM_lrstr(text.get(), &kind)) return cmd.fail("monolr: The string: lrstr is illegal\n");
  }
  // Only lapls has outputs beyond the fifth: asking another kind for more would leave the host
  // with variables that were never written.
  if (kind != kLapls && cmd.nout() > 5)
    return cmd.fail("monolr: You must give at most 5 output arguments for this kind of regression\n");

  // Optional inputs 4 to 6, whose meaning depends on the kind.
  std::optional<RealInput> w_in, sigma2_in;
  short iterations = 20;
  double mean = 0.0, variance = 1.0, K = 1.0;
  if (cmd.present(3)) {
    if (kind == kWls) {
      w_in = cmd.numeric(3, "monolr: The weights: w must be a numeric matrix\n");
      if (!w_in) return 0;
      if (w_in->length() != n) return cmd.fail("monolr: The weights: w & abscissa: x must be of same size\n");
    } else if (kind == kPls) {
      auto it = cmd.scalar(3, "monolr: The # of iterations: I must be a numeric matrix\n", nullptr,
                            "monolr: The # of iterations: I must be a scalar\n");
      if (!it) return 0;
      iterations = vortane::entry::count16(*it);
      if (iterations < 2) return cmd.fail("monolr: The # of iterations: I must be >=2\n");
    } else if (kind == kLapls) {
      sigma2_in = cmd.real(3, "monolr: The variance: sigma2_j must be a numeric matrix\n",
                           "monolr: The variance: sigma2_j must be a real matrix\n");
      if (!sigma2_in) return 0;
      if (sigma2_in->length() != n)
        return cmd.fail("monolr: The variance: sigma2_j & ordinates: y must be of same size\n");
    } else {
      return cmd.fail("monolr: illegal fourth optional argument.\n");
    }
  }
  if (cmd.present(4)) {
    if (kind == kPls) {
      auto m = cmd.scalar(4, "monolr: The mean of the normal weights: m  must be a numeric matrix\n", nullptr,
                            "monolr: The mean of the normal weights: m must be a scalar\n");
      if (!m) return 0;
      mean = *m;
    } else if (kind == kLapls) {
      auto k = cmd.scalar(4, "monolr: The confidence constant: K must be a numeric matrix\n", nullptr,
                            "monolr: The confidence constant: K must be a scalar\n");
      if (!k) return 0;
      K = *k;
      if (!(K >= 0.0)) return cmd.fail("monolr: The confidence constant: K must be >=0.\n");
    } else {
      return cmd.fail("monolr: illegal fifth optional argument.\n");
    }
  }
  if (cmd.present(5)) {
    if (kind != kPls) return cmd.fail("monolr: illegal sixth optional argument.\n");
    auto s = cmd.scalar(5, "monolr: The variance  of the normal weights: s must be a numeric matrix\n", nullptr,
                            "monolr: The variance of the normal weights: s must be a scalar\n");
    if (!s) return 0;
    variance = *s;
    if (!(variance > 0.0)) return cmd.fail("monolr: The variance of the normal weights: s must be >0.\n");
  }

  // Nothing to fit: the engine's refusal, said before any output exists (the packed outputs of
  // the partial fits have no length for 0 points).
  if (n == 0) {
    vortane::diag::arguments_error("MFAM_lr");
    return cmd.engine_failed("MFAM_lr");
  }

  // Only the lines asked for, of a kind whose lines do not depend on the fitted values: neither
  // those nor the residuals are computed or stored.
  const bool partial = kind == kMls || kind == kMl || kind == kLapls;
  if (cmd.nout() <= 2 && n >= 2 && (kind == kLs || kind == kWls || kind == kMls)) {
    WorkArray<double> w = kind == kWls ? working(n, w_in) : WorkArray<double>();
    if (kind == kWls && !w) return cmd.malloc_error();
    Outputs out(cmd);
    double* a = out.row(partial ? n : 1);
    double* b = out.row(partial ? n : 1);
    if (!out) return cmd.malloc_error();
    if (!vortane::lines_only(static_cast<int>(n), x->data, y->data, kind, w.data(), a, b))
      return cmd.engine_failed("MFAM_lr");
    out.push();
    return 1;
  }

  // Working weights and variances, zero unless given (the engines then take their defaults);
  // copies, since the engines write into them. Only the kinds that read them have them.
  const bool weighted = kind == kWls || kind == kPls || kind == kMl;
  const bool with_variances = kind == kMl || kind == kLapls;
  WorkArray<double> w = weighted ? working(n, w_in) : WorkArray<double>();
  WorkArray<double> sigma2 = with_variances ? working(n, sigma2_in) : WorkArray<double>();
  if ((weighted && !w) || (with_variances && !sigma2)) return cmd.malloc_error();

  const std::size_t fits = kind == kPls ? static_cast<std::size_t>(iterations) : 1;
  const std::size_t packed = vortane::packed_length(n);
  // The plain and weighted fits write every value of their five outputs.
  Outputs out(cmd, kind == kLs || kind == kWls ? Outputs::Data::unset : Outputs::Data::zeroed);
  double* a = out.row(partial ? n : fits);
  double* b = out.row(partial ? n : fits);
  double* yhat = partial ? out.row(packed) : out.real(static_cast<int>(n), static_cast<int>(fits));
  double* resid = out.row(partial ? packed : n);
  double* mse = out.row(partial ? n : 1);
  double *Kc = nullptr, *idx = nullptr, *lo = nullptr, *hi = nullptr, *L = nullptr, *U = nullptr;
  if (kind == kLapls) {
    Kc = out.row(1);
    idx = out.row(1);
    lo = out.row(n);
    hi = out.row(n);
    L = out.row(1);
    U = out.row(1);
  }
  if (!out) return cmd.malloc_error();  // outputs start zero-filled: entries an engine leaves read 0

  if (!MFAM_lr(static_cast<int>(n), x->data, y->data, kind, K, sigma2.data(), w.data(), iterations, mean, variance,
               a, b, yhat, resid, mse, Kc, idx, lo, hi, L, U))
    return cmd.engine_failed("MFAM_lr");
  if (idx != nullptr) idx[0] += 1.0;  // the host counts from 1
  out.push();
  return 1;
}

}  // extern "C"
