// The deterministic binomial cascade, whose Renyi exponents are known in closed form.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace test_measures {

// The binomial cascade of `levels` dyadic levels: the left half of every interval gets the share
// p0 of its mass, the right half 1 - p0 (the first level splitting [0, 1] itself).
inline std::vector<double> binomial(int levels, double p0) {
  std::vector<double> mu(1u << levels);
  for (std::size_t k = 0; k < mu.size(); ++k) {
    double w = 1.0;
    for (int l = levels - 1; l >= 0; --l) w *= (k >> l) & 1u ? 1 - p0 : p0;
    mu[k] = w;
  }
  return mu;
}

// Its exponent tau(q) = -log2(p0^q + (1 - p0)^q).
inline double binomial_tau(double p0, double q) { return -std::log2(std::pow(p0, q) + std::pow(1 - p0, q)); }

}  // namespace test_measures
