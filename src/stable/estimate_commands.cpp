// Commands McCulloch (quantile estimates of the four stable parameters with their asymptotic
// deviations), Koutrouvelis (characteristic-function regression) and stable_test (McCulloch's
// estimates on the block means of a sample, for growing block sizes).
#include <algorithm>
#include <cmath>

#include "bridge/entry.hpp"
#include "stable/koutrouvelis.hpp"
#include "stable/mcculloch.hpp"
#include "stable/sample_input.hpp"
#include "stable/spectral.hpp"
#include "vortane/commands.h"
#include "vortane/stable.h"

namespace {

using vortane::WorkArray;
using vortane::entry::Command;
using vortane::entry::Outputs;
namespace st = vortane::stable;

}  // namespace

extern "C" {

VORTANE_API int VRT_McCulloch(void) {
  Command cmd("McCulloch", " : ");
  if (!cmd.inputs_exactly(1, "McCulloch : you must give 1 input parameters\n")) return 0;
  if (cmd.nout() > 2) return cmd.fail("McCulloch : you must give at most 2 output parameters\n");
  auto in = cmd.numeric_vector(0, "McCulloch : The first input must be a numeric matrix\n",
                             " McCulloch : The dimension of the first input must be  n*1 or 1*n");
  if (!in) return 0;
  const int n = static_cast<int>(in->length());
  if (!st::check_quantile_sample(cmd, in->data, n, "The sample")) return 0;

  Outputs out(cmd);
  double* param = out.real(4, 1);
  double* sd = out.real(4, 1);
  st::Quantiles q{};
  if (!out || !st::read_quantiles(in->data, n, q)) return cmd.malloc_error();
  if (st::no_spread(q)) return cmd.fail("McCulloch : The sample has no spread: its 0.05 and 0.95 quantiles are equal\n");
  // The mean is needed only as the location for alpha > 1; it is taken over the sample in its
  // given order.
  const st::Ratios r = st::quantile_ratios(q);
  const double mean = st::alpha_of(r) > 1 ? st::mean_of(in->data, n) : 0.0;
  const st::Estimate e = st::estimate(q, n, mean, false);
  param[0] = e.alpha;
  param[1] = e.beta;
  param[2] = e.delta;
  param[3] = e.c;
  sd[0] = e.sd_alpha;
  sd[1] = e.sd_beta;
  sd[2] = e.sd_delta;
  sd[3] = e.sd_c;
  out.push();
  return 1;
}

VORTANE_API int VRT_Koutrouvelis(void) {
  Command cmd("Koutrouvelis", " : ");
  if (!cmd.inputs_exactly(1, "Koutrouvelis : you must give 1 input parameters\n")) return 0;
  if (cmd.nout() > 4) return cmd.fail("Koutrouvelis : you must give at most 4 output parameters\n");
  auto in = cmd.numeric_vector(0, "Koutrouvelis : The first input must be a numeric matrix\n",
                             " Koutrouvelis : The dimension of the first input must be  n*1 or 1*n");
  if (!in) return 0;
  const int n = static_cast<int>(in->length());
  Outputs out(cmd);
  double* alpha = out.real(1, 1);
  double* beta = out.real(1, 1);
  double* location = out.real(1, 1);
  double* scale = out.real(1, 1);
  if (!out) return cmd.malloc_error();
  st::KoutrouvelisEstimate e{};
  switch (st::koutrouvelis(in->data, n, e)) {
    case st::KoutrouvelisFault::too_short:
      return cmd.fail("Koutrouvelis : The sample must hold at least 2 values\n");
    case st::KoutrouvelisFault::not_finite:
      return cmd.fail("Koutrouvelis : The sample must hold finite numbers only\n");
    case st::KoutrouvelisFault::no_spread:
      return cmd.fail("Koutrouvelis : The sample has no spread: its 0.28 and 0.72 quantiles are equal\n");
    case st::KoutrouvelisFault::no_exponent:
      return cmd.fail("Koutrouvelis : The regression on the characteristic function gives no exponent\n");
    case st::KoutrouvelisFault::singular:
      return cmd.fail("Koutrouvelis : The second regression is singular (alpha is exactly 1)\n");
    case st::KoutrouvelisFault::memory:
      return cmd.malloc_error();
    case st::KoutrouvelisFault::stopped:
      return cmd.interrupted();
    case st::KoutrouvelisFault::none:
      break;
  }
  *alpha = e.alpha;
  *beta = e.beta;
  *location = e.location;
  *scale = e.scale;
  out.push();
  return 1;
}

VORTANE_API int VRT_stable_test(void) {
  Command cmd("stable_test", " : ");
  if (!cmd.inputs_exactly(2, "stable_test : you must give 2 input parameters\n")) return 0;
  if (cmd.nout() > 2) return cmd.fail("stable_test : you must give at most 2 output parameters\n");
  auto m_in = st::first_number(cmd, 0, "stable_test : The largest block size M must be a number\n");
  if (!m_in) return 0;
  auto in = cmd.numeric_vector(1, "stable_test : The sample must be a numeric matrix\n",
                             " stable_test : The dimension of the first input must be  n*1 or 1*n");
  if (!in) return 0;
  const int n = static_cast<int>(in->length());
  if (!st::check_quantile_sample(cmd, in->data, n, "The sample")) return 0;
  // Every block size must leave at least 11 block means.
  const double m_trunc = std::trunc(*m_in);
  const int m_max = n / st::kMinQuantileSample;
  if (!(m_trunc >= 1 && m_trunc <= m_max))
    return cmd.failf("stable_test : The largest block size M must be from 1 to %d (n / 11)\n", m_max);
  const int M = static_cast<int>(m_trunc);

  Outputs out(cmd);
  double* est = out.real(M, 4);
  double* sd = out.real(M, 4);
  if (!out) return out.failure();
  // The means of blocks of one value are the sample's values, except that a -0 becomes 0: a
  // sample without -0 is its own series of block means, read in place; the longer blocks need
  // room for half the sample at most.
  const bool own_means = std::none_of(in->data, in->data + n, [](double v) { return v == 0 && std::signbit(v); });
  WorkArray<double> y(static_cast<std::size_t>(!own_means ? n : M >= 2 ? n / 2 : 0));
  if (!y) return cmd.malloc_error();
  for (int b = 1; b <= M; ++b) {
    const int K = n / b;
    // The mean of the block means, taken in their order, as McCulloch takes the sample's.
    double mean = 0;
    st::Quantiles q{};
    if (b == 1 && own_means) {
      mean = st::mean_of(in->data, n);
      if (!st::read_quantiles(in->data, n, q)) return cmd.malloc_error();
    } else {
      // The block means straight from the sample, which they only read.
      for (int j = 1; j <= K; ++j) y[j - 1] = st::block_mean(in->data, b, j);
      mean = st::mean_of(y.data(), K);
      q = st::sample_quantiles(y.data(), K);
    }
    if (st::no_spread(q))
      return cmd.failf("stable_test : The means of blocks of %d values have no spread (equal 0.05 and 0.95 quantiles)\n",
                       b);
    const st::Estimate e = st::estimate(q, K, mean, true);
    const int r = b - 1;
    est[r] = e.alpha;
    est[r + M] = e.beta;
    est[r + 2 * M] = e.delta;
    est[r + 3 * M] = e.c;
    sd[r] = e.sd_alpha;
    sd[r + M] = e.sd_beta;
    sd[r + 2 * M] = e.sd_delta;
    sd[r + 3 * M] = e.sd_c;
  }
  out.push();
  return 1;
}

}  // extern "C"
