// Stable draws by the method of Chambers, Mallows and Stuck.
//
// With U uniform on [-pi/2, pi/2] and W exponential of mean 1, independent,
//   X = sin(alpha (U - g0)) / cos(U)^(1/alpha) * (cos(U - alpha (U - g0)) / W)^((1 - alpha)/alpha)
// is stable of exponent alpha, the shift g0 = -(pi/2) beta k / alpha (k = 1 - |1 - alpha|)
// setting its skewness. alpha = 2 reduces to 2 sqrt(W) sin U, a normal draw of variance 2;
// alpha = 1 has its own limit form. Each draw takes exactly two values of the generator,
// U first.
#include <cmath>

#include "vortane/random.h"
#include "vortane/stable.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = kPi / 2;
constexpr double kTwoOverPi = 0.6366197723675814;
// Half a step of the generator's grid of [0, 1].
constexpr double kHalfStep = 0.5 / 32767.0;

}  // namespace

extern "C" {

VORTANE_API double stable_uniform(void) { return (vortane_drand48() - 0.5) * kPi; }

VORTANE_API double stable_expo(void) {
  // 1 - drand48() is 0 once in 32768 draws and 1 once: W would be infinite or 0, and either
  // makes the stable draw infinite. Those two values are taken half a step inside.
  double v = 1 - vortane_drand48();
  if (v == 0) v = kHalfStep;
  else if (v == 1) v = 1 - kHalfStep;
  return -std::log(v);
}

VORTANE_API double stable_s(double alpha, double beta) {
  const double k = 1 - std::fabs(1 - alpha);
  const double g0 = -kHalfPi * beta * k / alpha;
  const double u = stable_uniform();
  const double w = stable_expo();
  if (alpha == 2) return 2 * std::sqrt(w) * std::sin(u);
  if (alpha == 1) {
    const double bu = beta * u + kHalfPi;
    // bu is 0 only for beta = +-1 at the end U = -+pi/2, where bu tan U tends to -beta and
    // cos U / bu to 1: the limit replaces the 0/0 that would give an infinite draw.
    if (bu == 0) return kTwoOverPi * (-beta - beta * std::log(kHalfPi * w));
    return kTwoOverPi * (bu * std::tan(u) - beta * std::log(kHalfPi * w * std::cos(u) / bu));
  }
  const double e = (1 - alpha) / alpha;
  if (beta == 0) return std::sin(alpha * u) / std::pow(std::cos(u), 1 / alpha) * std::pow(std::cos(u - alpha * u) / w, e);
  const double shifted = alpha * (u - g0);
  return std::sin(shifted) / std::pow(std::cos(u), 1 / alpha) * std::pow(std::cos(u - shifted) / w, e);
}

}  // extern "C"
