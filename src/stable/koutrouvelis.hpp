// Koutrouvelis' regression estimator, for the command Koutrouvelis.
#pragma once

namespace vortane::stable {

// The shortest sample whose 0.72-quantile index floor(0.72 n + 0.5) falls inside it.
constexpr int kMinKoutrouvelisSample = 2;

struct KoutrouvelisEstimate {
  double alpha, beta, location, scale;
};

enum class KoutrouvelisFault { none, too_short, not_finite, no_spread, no_exponent, singular, memory, stopped };

// Estimates from sample[0 ... n-1] (read only). beta is the raw coefficient of |u|^alpha in the
// second regression, cut into [-1, 1]; the location is the sample mean when alpha > 1.
// no_spread: equal 0.28 and 0.72 quantiles; singular: the second regression has no unique
// solution (alpha exactly 1, where |u|^alpha is u); no_exponent: a regression on log|t| gives
// no number for alpha (the standardised sample overflows); stopped: the progress handler asked to stop.
KoutrouvelisFault koutrouvelis(const double* sample, int n, KoutrouvelisEstimate& e) noexcept;

}  // namespace vortane::stable
