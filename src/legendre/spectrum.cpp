// Legendre spectra: f(alpha) = min over q of (q alpha - tau(q)).
//
// The chain: the partition functions and their Renyi exponents tau(q) on the given exponents,
// then the upper concave hull of the points (q, tau(q)) (the exponents must increase: they are
// the abscissae), then the discrete Legendre transform of the hull. Each hull vertex gives one
// point of the spectrum: alpha is the slope of tau there (centred between the two neighbouring
// vertices, one-sided at the ends) and f = alpha q - tau. The transform walks the vertices from
// the last to the first, so alpha comes out increasing.
#include <cstring>

#include "legendre/bounds.hpp"
#include "support/diagnostics.hpp"
#include "support/work_array.hpp"
#include "vortane/hull.h"
#include "vortane/legendre.h"

namespace {

namespace diag = vortane::diag;
using vortane::legendre::bounds_valid;


// Steps 3 to 7 of both chains, once the partition function is in Z.
int spectrum_of(short J, const double* scales, short Q, double* q, const double* Z, int lrkind, double* tau,
                short* m, double* alpha, double* f) {
  if (!MFAL_dtq(J, scales, Q, q, Z, lrkind, tau)) return diag::error("MFAL_dtq");
  vortane::WorkArray<double> hull_tau(std::span<const double>(tau, static_cast<std::size_t>(Q)));
  if (!hull_tau) return diag::malloc_error();
  int vertices = 0;
  if (!MFAM_bb_concave_hull(Q, q, hull_tau.data(), &vertices)) return diag::error("MFAM_bb_concave_hull");
  if (!MFAM_llt(vertices, q, hull_tau.data(), alpha, f)) return diag::error("MFAS_llt");
  *m = static_cast<short>(vertices);
  return 1;
}

}  // namespace

extern "C" {

VORTANE_API int MFAL_mdfl1d(int N, const double* mu, int kind, short J, double smin, double smax, double pmin,
                            double pmax, double* scales, short Q, double* q, double* Z, int lrkind, double* tau,
                            short* m, double* alpha, double* f) {
  if (N <= 0 || mu == nullptr || J <= 0 || !bounds_valid(N, kind, smin, smax, pmin, pmax) || Q <= 0 ||
      q == nullptr || Z == nullptr || tau == nullptr || m == nullptr || alpha == nullptr || f == nullptr)
    return diag::arguments_error("MFAM_mdfl1d");
  if (!MFAL_mdZq1d(N, mu, kind, J, smin, smax, pmin, pmax, scales, Q, q, Z)) return diag::error("MFAL_mdZq1d");
  return spectrum_of(J, scales, Q, q, Z, lrkind, tau, m, alpha, f);
}

VORTANE_API int MFAL_mdfl2d(int Nx, int Ny, const double* mu, int kind, short J, double smin, double smax,
                            double pmin, double pmax, double* scales, short Q, double* q, double* Z, int lrkind,
                            double* tau, short* m, double* alpha, double* f) {
  if (Nx <= 0 || Ny <= 0 || J <= 0 || !bounds_valid(Nx, kind, smin, smax, pmin, pmax) || Q <= 0 ||
      q == nullptr || Z == nullptr || tau == nullptr || m == nullptr || alpha == nullptr || f == nullptr)
    return diag::arguments_error("MFAM_mdfl2d");
  if (!MFAL_mdZq2d(Nx, Ny, mu, kind, J, smin, smax, pmin, pmax, scales, Q, q, Z))
    return diag::error("MFAL_mdZq2d");
  return spectrum_of(J, scales, Q, q, Z, lrkind, tau, m, alpha, f);
}

}  // extern "C"
