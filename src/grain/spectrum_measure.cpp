// The measure side of the spectrum engines: the dispatcher of mcfg1d, the chains that compute
// the coarse-grained exponents of a measure (MFAG_mch1d) before an estimator, and the window
// estimators on the exponents of centred balls.
#include <cmath>

#include "grain/spectrum_internal.hpp"
#include "support/diagnostics.hpp"
#include "support/work_array.hpp"
#include "vortane/exponents.h"
#include "vortane/spectra.h"

namespace {

namespace diag = vortane::diag;
using vortane::WorkArray;

// The scale bounds are tested as conditions to hold, so a NaN in S_min or S_max compares false and
// is refused. M may exceed N but never fall below it.
bool measure_chain_arguments(int N, const double* mu, short J, double S_min, double S_max, int M) {
  return N > 0 && mu != nullptr && J > 0 && S_min >= 1.0 && S_min <= S_max && M >= N;
}

// Na > 0 and the null test stand before eps[0] is read, and && stops at the first failure. eps[0]
// = 0 is accepted because it asks for an adapted precision; a negative or NaN value is refused.
bool measure_arguments(int N, const double* mu, int M, double S, short Na, const double* eps, const double* a,
                       const double* pc, const double* fg) {
  return N > 0 && mu != nullptr && M > 0 && S >= 1.0 && Na > 0 && eps != nullptr && eps[0] >= 0.0 && a != nullptr &&
         pc != nullptr && fg != nullptr;
}

// The M exponents of the centred balls of size eta = S / N, at eta / 2 + k (1 - eta) / (M - 1).
bool centred_exponents(int N, const double* I_n, const double* mu, int M, double eta, WorkArray<double>& alpha) {
  // The first and last centres lie half a ball inside 0 and 1, so no ball sticks out of the unit
  // interval. With N = 8, S = 2 and M = 7, eta is 0.25 and the centres run from 0.125 to 0.875 in
  // steps of 0.75 / 6 = 0.125.
  return MFAG_alpha_eta_c_x(N, I_n, mu, eta, M, eta / 2.0, 1.0 - eta / 2.0, (1.0 - eta) / static_cast<double>(M - 1),
                            alpha.data()) != 0;
}

}  // namespace

extern "C" {

// Computes the exponents at the single scale S / N into its own work array, then leaves the grid,
// the precision and the normalisation to MFAG_vcfge.
VORTANE_API int MFAG_mvcfge(int N, const double* I_n, const double* mu, int M, double S, int /*unused*/, int norm,
                            short Na, double* eps, double* a, double* pc, double* fg) {
  if (!measure_arguments(N, mu, M, S, Na, eps, a, pc, fg)) return diag::arguments_error("MFAG_mvcfge");
  const double eta = S / static_cast<double>(N);
  WorkArray<double> alpha(static_cast<std::size_t>(M));
  if (!alpha) return diag::malloc_error();
  if (!centred_exponents(N, I_n, mu, M, eta, alpha)) return diag::error("MFAG_alpha_eta_x");
  // Must stay the same step as in centred_exponents, since the estimator takes it as the spacing
  // of the exponents.
  const double dx = (1.0 - eta) / static_cast<double>(M - 1);
  if (!MFAG_vcfge(M, dx, alpha.data(), eta, norm, Na, eps, a, pc, fg)) return diag::error("MFAG_vcfge");
  return 1;
}

// Unlike MFAG_mvcfge, this runs the estimator's steps itself, and their order matters: exponents,
// grid a, precision, density pc on that grid, then the spectrum fg from pc.
VORTANE_API int MFAG_mvkcfge(int N, const double* I_n, const double* mu, int M, double S, int kernel, int norm,
                             short Na, double* eps, double* a, double* pc, double* fg) {
  if (!measure_arguments(N, mu, M, S, Na, eps, a, pc, fg)) return diag::arguments_error("MFAG_mvkcfge");
  const double eta = S / static_cast<double>(N);
  WorkArray<double> alpha(static_cast<std::size_t>(M));
  if (!alpha) return diag::malloc_error();
  if (!centred_exponents(N, I_n, mu, M, eta, alpha)) return diag::error("MFAG_alpha_eta_x");
  const double dx = (1.0 - eta) / static_cast<double>(M - 1);
  // The scale count is 1 because alpha holds one scale. A grid with an infinite end fails here,
  // before the precision or the density is computed from it.
  if (!vortane::grain::exponent_grid(M, 1, alpha.data(), Na, a)) return diag::error("MFAG_hoelder");
  // A zero first precision means none was given, so one is chosen from the exponents and the grid
  // and written into the caller's eps. Only eps[0] goes on to the density below.
  if (eps[0] == 0.0 && !MFAG_adaptation(M, alpha.data(), Na, a, eps, 0)) return diag::error("MFAG_adaptation");
  if (!MFAG_vkcpe(M, dx, alpha.data(), eta, vortane::grain::kernel_of(kernel), Na, eps[0], a, pc))
    return diag::error("MFAG_vkcpe");
  if (!MFAG_norm(norm, eta, Na, nullptr, pc, fg)) return diag::error("MFAG_norm");
  return 1;
}

VORTANE_API int MFAG_mcfg1d(int N, const double* I_n, const double* mu, double S_min, double S_max, short J, int prog,
                            int ball, double* eta, int M, double* x, double* alpha, short Na, double* eps,
                            int estimator, int rule, int kernel, int norm, double* a, double* pc, double* fg,
                            double* eps_out) {
  // The negated comparisons also refuse NaN scales, which S_min < 1.0 would let through.
  if (N <= 0 || mu == nullptr || !(S_min >= 1.0) || !(S_min <= S_max) || !(S_max <= N) || J <= 0 || M < N ||
      eta == nullptr || alpha == nullptr || Na <= 0 || eps == nullptr || a == nullptr || pc == nullptr ||
      fg == nullptr || eps_out == nullptr || estimator < 0 || estimator > 5)
    return diag::arguments_error("MFAG_mcfg1d");
  switch (estimator) {
    case 0: {
      // N = 1024 gives n = 10; N = 1000 also rounds up to 10, but 2^10 differs from 1000, so the
      // result is -1 and the call is refused.
      const int n = vortane::grain::dyadic_resolution(N);
      if (n < 0) return diag::arguments_error("MFAG_mcfg1d");
      if (!MFAG_mcfg2(static_cast<short>(n), mu, alpha, norm, Na, a, pc, fg)) return diag::error("MFAG_mcfg2");
      return 1;
    }
    case 1:
      if (!MFAG_mcfgn(N, mu, alpha, norm, Na, a, pc, fg)) return diag::error("MFAG_mcfgn");
      return 1;
    case 2:
      if (!MFAG_mcfg(N, I_n, mu, prog, ball, J, S_min, S_max, M, eta, x, alpha, norm, Na, a, pc, fg))
        return diag::error("MFAG_mcfg");
      return 1;
    case 3:
      // ball comes before prog here, while MFAG_mcfg above takes prog first. Both are int, so a
      // swap would compile silently.
      if (!MFAG_mkcfge(N, I_n, mu, ball, prog, J, S_min, S_max, M, eta, x, alpha, rule, kernel, norm, Na, eps, a, pc,
                       fg, eps_out))
        return diag::error("MFAG_mkcfge");
      return 1;
    case 4:
      // The window estimators work at S_min alone and keep their exponents to themselves, so the
      // caller's alpha is left unwritten.
      if (!MFAG_mvcfge(N, I_n, mu, M, S_min, kernel, norm, Na, eps, a, pc, fg)) return diag::error("MFAG_mvcfge");
      return 1;
    default:
      if (!MFAG_mvkcfge(N, I_n, mu, M, S_min, kernel, norm, Na, eps, a, pc, fg)) return diag::error("MFAG_mvkcfge");
      return 1;
  }
}

VORTANE_API int MFAG_mcfg(int N, const double* I_n, const double* mu, int prog, int ball, short J, double S_min,
                          double S_max, int M, double* eta, double* x, double* alpha, int norm, short Na, double* a,
                          double* pc, double* fg) {
  if (!measure_chain_arguments(N, mu, J, S_min, S_max, M) || alpha == nullptr || Na <= 0 || a == nullptr ||
      pc == nullptr || fg == nullptr)
    return diag::arguments_error("MFAG_mcfg");
  {
    // The braces end this phase, the first quarter of the progress, before the estimator's phase
    // starts at 0.25.
    vortane::grain::ExponentPhase phase;
    if (!MFAG_mch1d(N, I_n, mu, prog, ball, J, S_min, S_max, M, eta, x, alpha)) return diag::error("MFAG_mch1d");
  }
  vortane::grain::EstimatorPhase phase;
  // The width passed on is M, not N: the chain holds M exponents for each of the J scales.
  if (!MFAG_cfg(J, eta, M, x, alpha, norm, Na, a, pc, fg)) return diag::error("MFAG_cfg");
  return 1;
}

VORTANE_API int MFAG_mkcfge(int N, const double* I_n, const double* mu, int ball, int prog, short J, double S_min,
                            double S_max, int M, double* eta, double* x, double* alpha, int rule, int kernel,
                            int norm, short Na, double* eps, double* a, double* pc, double* fg, double* eps_out) {
  if (!measure_chain_arguments(N, mu, J, S_min, S_max, M) || eta == nullptr || alpha == nullptr || Na <= 0 ||
      eps == nullptr || a == nullptr || pc == nullptr || fg == nullptr || eps_out == nullptr)
    return diag::arguments_error("MFAG_mkcfge");
  {
    vortane::grain::ExponentPhase phase;
    if (!MFAG_mch1d(N, I_n, mu, prog, ball, J, S_min, S_max, M, eta, x, alpha)) return diag::error("MFAG_mch1d");
  }
  vortane::grain::EstimatorPhase phase;
  // eps carries the precisions asked for, while eps_out receives those of each scale.
  if (!MFAG_kcfge(J, eta, M, x, alpha, rule, kernel, norm, Na, eps, a, pc, fg, eps_out))
    return diag::error("MFAG_kcfge");
  return 1;
}

}  // extern "C"
