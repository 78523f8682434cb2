// McCulloch's quantile estimator, shared by the commands McCulloch, stable_test, stable_sm and
// stable_cov.
#pragma once

namespace vortane::stable {

// The shortest sample whose five quantile indices floor(n p + 0.5) all fall inside it.
constexpr int kMinQuantileSample = 11;

struct Quantiles {
  double q05, q25, q50, q75, q95;
};

// floor(n p + 0.5): the 0-based index of the p-quantile, halves going up.
int quantile_index(int n, double p) noexcept;

// The elements of x[0 ... n-1] that an ascending sort would put at the indices idx[0 ... m-1]
// (ascending), found by selection; x is reordered.
void select_ranks(double* x, int n, const int* idx, int m) noexcept;

// The five quantiles of x[0 ... n-1], n >= kMinQuantileSample, by selection (x is reordered).
Quantiles sample_quantiles(double* x, int n) noexcept;
// The same from finite x read in place (long samples are not copied); false when memory is
// short.
bool read_quantiles(const double* x, int n, Quantiles& q) noexcept;
// The same from an ascending x.
Quantiles sorted_quantiles(const double* x, int n) noexcept;

// nu_alpha and nu_beta, clamped into [2.439, 25] and [-1, 1].
struct Ratios {
  double nu_alpha, nu_beta;
};
Ratios quantile_ratios(const Quantiles& q) noexcept;
// alpha from psi1 at (nu_alpha, |nu_beta|).
double alpha_of(const Ratios& r) noexcept;

struct Estimate {
  double alpha, beta, delta, c;
  double sd_alpha, sd_beta, sd_delta, sd_c;
};

// The four parameters and their deviations from the quantiles of a sample of n values; mean
// is the sample mean, the location when alpha > 1. beta_zero_at_two sets beta to 0 when alpha
// is exactly 2 (the aggregation test does).
Estimate estimate(const Quantiles& q, int n, double mean, bool beta_zero_at_two) noexcept;

// No NaN nor infinity among x[0 ... n-1].
bool all_finite(const double* x, int n) noexcept;

// Why a sample cannot be estimated (fewer than 11 values, a NaN or an infinity), or none.
enum class SampleFault { none, too_short, not_finite };
SampleFault check_sample(const double* x, int n) noexcept;
// No spread once the quantiles are known.
inline bool no_spread(const Quantiles& q) noexcept { return !(q.q95 > q.q05); }

// Sum in order divided by n.
double mean_of(const double* x, int n) noexcept;

}  // namespace vortane::stable
