// The engines behind cfg1d and fcfg1d, and the single-scale chains of mcfg1d: a dispatcher per
// command picks the estimator by its code, and the chains compute the coarse-grained exponents
// of a measure or a function and hand them to an estimator. The estimators by code:
//
//   code  keyword   estimator                           exponents (mcfg1d / fcfg1d)
//   0     h2        one scale, 2^n regular cells         per cell, -ln mu / ln N
//   1     hany      one scale, N regular cells           per cell
//   2     hnokern   crossing measure, every scale        MFAG_mch1d / MFAG_fch1d
//   3     hkern     kernel estimator, every scale        MFAG_mch1d / MFAG_fch1d
//   4     vnokern   windows, one scale S_min / N         centred balls (mcfg1d only)
//   5     vkern     windows with a kernel                centred balls (mcfg1d only)
#include <cmath>

#include "grain/spectrum_internal.hpp"
#include "support/diagnostics.hpp"
#include "vortane/exponents.h"
#include "vortane/spectra.h"

namespace {

namespace diag = vortane::diag;

bool function_chain_arguments(int N, const double* f, double p, double S_min, double S_max, short J,
                              const double* eta, const double* alpha, short Na, const double* a, const double* pc,
                              const double* fg) {
  return N > 0 && f != nullptr && p >= 1.0 && S_min >= 1.0 && S_min <= S_max && S_max <= N / 2 && J > 0 &&
         eta != nullptr && alpha != nullptr && Na > 0 && a != nullptr && pc != nullptr && fg != nullptr;
}

}  // namespace

extern "C" {

VORTANE_API int MFAG_cfg1d(short J, const double* eta, int N, const double* x, const double* alpha, short Na,
                           double* eps, int estimator, int rule, int kernel, int norm, double* a, double* pc,
                           double* fg, double* eps_out) {
  if (J <= 0 || eta == nullptr || N <= 0 || alpha == nullptr || Na <= 0 || eps == nullptr || a == nullptr ||
      pc == nullptr || fg == nullptr || eps_out == nullptr || estimator < 0 || estimator > 3)
    return diag::arguments_error("MFAG_cfg1d");
  switch (estimator) {
    case 0: {
      // The dyadic estimator has nothing to compute on another length: refused, not skipped.
      const int n = vortane::grain::dyadic_resolution(N);
      if (n < 0) return diag::arguments_error("MFAG_cfg1d");
      if (!MFAG_cfg2(static_cast<short>(n), alpha, alpha, norm, Na, a, pc, fg)) return diag::error("MFAG_cfg2");
      return 1;
    }
    case 1:
      if (!MFAG_cfgn(N, alpha, alpha, norm, Na, a, pc, fg)) return diag::error("MFAG_cfgn");
      return 1;
    case 2:
      if (!MFAG_cfg(J, eta, N, x, alpha, norm, Na, a, pc, fg)) return diag::error("MFAG_cfg");
      return 1;
    default:
      if (!MFAG_kcfge(J, eta, N, x, alpha, rule, kernel, norm, Na, eps, a, pc, fg, eps_out))
        return diag::error("MFAG_kcfge");
      return 1;
  }
}

VORTANE_API int MFAG_fcfg1d(int N, double* x, const double* f, int prog, int osc, double p, double S_min,
                            double S_max, short J, double* eta, double* alpha, short Na, double* eps, int estimator,
                            int rule, int kernel, int norm, double* a, double* pc, double* fg, double* eps_out) {
  if (N <= 0 || f == nullptr || !(S_min >= 1.0) || !(S_min <= S_max) || !(S_max <= N / 2) || J <= 0 ||
      eta == nullptr || alpha == nullptr || Na <= 0 || eps == nullptr || a == nullptr || pc == nullptr ||
      fg == nullptr || eps_out == nullptr || (estimator != 2 && estimator != 3))
    return diag::arguments_error("MFAG_fcfg1d");
  if (estimator == 2) {
    if (!MFAG_fcfg(N, x, f, prog, osc, p, S_min, S_max, J, eta, alpha, norm, Na, a, pc, fg))
      return diag::error("MFAG_fcfg");
    return 1;
  }
  if (!MFAG_fkcfge(N, x, f, prog, osc, p, S_min, S_max, J, eta, alpha, Na, eps, rule, kernel, norm, a, pc, fg,
                   eps_out))
    return diag::error("MFAG_fkcfge");
  return 1;
}

VORTANE_API int MFAG_fcfg(int N, double* x, const double* f, int prog, int osc, double p, double S_min, double S_max,
                          short J, double* eta, double* alpha, int norm, short Na, double* a, double* pc, double* fg) {
  if (!function_chain_arguments(N, f, p, S_min, S_max, J, eta, alpha, Na, a, pc, fg))
    return diag::arguments_error("MFAG_fcfg");
  {
    vortane::grain::ExponentPhase phase;
    if (!MFAG_fch1d(N, x, f, J, S_min, S_max, prog, osc, p, alpha, eta)) return diag::error("MFAG_fch1d");
  }
  vortane::grain::EstimatorPhase phase;
  if (!MFAG_cfg(J, eta, N, x, alpha, norm, Na, a, pc, fg)) return diag::error("MFAG_cfg");
  return 1;
}

VORTANE_API int MFAG_fkcfge(int N, double* x, const double* f, int prog, int osc, double p, double S_min,
                            double S_max, short J, double* eta, double* alpha, short Na, double* eps, int rule,
                            int kernel, int norm, double* a, double* pc, double* fg, double* eps_out) {
  if (!function_chain_arguments(N, f, p, S_min, S_max, J, eta, alpha, Na, a, pc, fg) || eps == nullptr ||
      eps_out == nullptr)
    return diag::arguments_error("MFAG_fkcfge");
  {
    vortane::grain::ExponentPhase phase;
    if (!MFAG_fch1d(N, x, f, J, S_min, S_max, prog, osc, p, alpha, eta)) return diag::error("MFAG_fch1d");
  }
  vortane::grain::EstimatorPhase phase;
  if (!MFAG_kcfge(J, eta, N, x, alpha, rule, kernel, norm, Na, eps, a, pc, fg, eps_out))
    return diag::error("MFAG_kcfge");
  return 1;
}

VORTANE_API int MFAG_mcfg2(short n, const double* mu, double* alpha, int norm, short Na, double* a, double* pc,
                           double* fg) {
  if (n <= 0 || mu == nullptr || alpha == nullptr || Na <= 0 || a == nullptr || pc == nullptr || fg == nullptr)
    return diag::arguments_error("MFAG_mcfg2");
  if (!MFAG_alpha_2_n(n, mu, alpha)) return diag::error("MFAG_alpha_n");
  if (!MFAG_cfg2(n, mu, alpha, norm, Na, a, pc, fg)) return diag::error("MFAG_cfg2");
  return 1;
}

VORTANE_API int MFAG_mcfgn(int N, const double* mu, double* alpha, int norm, short Na, double* a, double* pc,
                           double* fg) {
  if (N <= 0 || mu == nullptr || Na <= 0 || pc == nullptr || fg == nullptr) return diag::arguments_error("MFAG_mcfgn");
  if (!MFAG_alpha_n(N, mu, alpha)) return diag::error("MFAG_alpha_n");
  if (!MFAG_cfgn(N, mu, alpha, norm, Na, a, pc, fg)) return diag::error("MFAG_cfgn");
  return 1;
}

}  // extern "C"
