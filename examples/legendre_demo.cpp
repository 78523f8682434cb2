// Runs bbch and linearlt through the stand-in host on a sampled concave curve: the Renyi
// exponents tau(q) = -log2(p^q + (1-p)^q) of a binomial measure with a few samples pushed below
// the curve. The hull drops the low samples and the transform gives the multifractal spectrum
// f(alpha), printed beside its closed form.
#include <cmath>
#include <cstdio>
#include <vector>

#include "sarnel/host.hpp"

int main() {
  using sarnel::Value;
  const double p = 0.25;
  std::vector<double> q, tau;
  for (int i = 0; i <= 32; ++i) {
    const double qi = -4.0 + 0.25 * i;
    double t = -std::log2(std::pow(p, qi) + std::pow(1 - p, qi));
    if (i % 7 == 3) t -= 0.2;  // samples below the curve, as a noisy estimate would give
    q.push_back(qi);
    tau.push_back(t);
  }

  try {
    sarnel::Host host;
    auto hull = host.call("bbch", {Value::row(q), Value::row(tau)}, 2);
    auto spectrum = host.call("linearlt", {Value::row(q), Value::row(tau)}, 2);
    for (const auto* r : {&hull, &spectrum})
      for (const auto& e : r->errors) std::fprintf(stderr, "ERROR IN INTERFACE ROUTINE\n%s", e.c_str());
    if (!hull.ok() || !spectrum.ok()) return 1;

    std::printf("Binomial measure, p = %.2f: %zu samples of tau(q), %zu on the concave hull\n\n", p, q.size(),
                hull.outputs[0].size());
    std::printf("%10s %12s %12s %12s\n", "alpha", "f(alpha)", "exact f", "difference");
    const Value& alpha = spectrum.outputs[0];
    const Value& f = spectrum.outputs[1];
    for (std::size_t i = 0; i < alpha.size(); ++i) {
      // Closed form of the binomial spectrum at alpha, through the share x of the weight p.
      const double a = alpha.re[i];
      const double lo = -std::log2(1 - p), hi = -std::log2(p);
      double exact = NAN;
      if (a >= lo && a <= hi) {
        const double x = (a - lo) / (hi - lo);
        exact = (x <= 0 || x >= 1) ? 0.0 : -(x * std::log2(x) + (1 - x) * std::log2(1 - x));
      }
      std::printf("%10.5f %12.5f %12.5f %12.2e\n", a, f.re[i], exact, f.re[i] - exact);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
