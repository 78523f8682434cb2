// The constant tables of the stable-law estimators, held once and read by every command:
// McCulloch's quantile tables and asymptotic deviations, and Koutrouvelis' regression sizes.
#pragma once

namespace vortane::stable {

// A table over two ascending axes, with its rows reachable as row pointers.
struct Table {
  const double* rows_axis;
  int nr;
  const double* cols_axis;
  int nc;
  const double* const* rows;
};

// McCulloch: alpha and beta from (nu_alpha, |nu_beta|); nu_c and nu_zeta from (alpha, |beta|).
extern const Table kPsi1, kPsi2, kPhi3, kPhi5;
// Asymptotic deviations times sqrt(n) (scale and location: also divided by c), at (alpha, |beta|).
extern const Table kSdAlpha, kSdBeta, kSdScale, kSdLocation;
// Koutrouvelis: points of the first and second regressions at (alpha, n).
extern const Table kKouK, kKouL;

// The bilinear interpolate of t at (a, b) as stable_bilint computes it; fallback outside.
double interpolate(const Table& t, double a, double b, double fallback) noexcept;

// The interpolation itself, over plain row pointers.
void bilinear(const double* rows_axis, const double* cols_axis, const double* const* rows, int nr, int nc,
              double a, double b, double* out) noexcept;

}  // namespace vortane::stable
