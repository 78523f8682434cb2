// Stable draws by the method of Chambers, Mallows and Stuck.
//
// With U uniform on [-pi/2, pi/2] and W exponential of mean 1, independent,
//   X = sin(alpha (U - g0)) / cos(U)^(1/alpha) * (cos(U - alpha (U - g0)) / W)^((1 - alpha)/alpha)
// is stable of exponent alpha, the shift g0 = -(pi/2) beta k / alpha (k = 1 - |1 - alpha|)
// setting its skewness. alpha = 2 reduces to 2 sqrt(W) sin U, a normal draw of variance 2;
// alpha = 1 has its own limit form. Each draw takes exactly two values of the generator,
// U first.
//
// The generator's two end values are taken half a step inside, so that U lies strictly inside
// (-pi/2, pi/2) and W is positive and finite (see inside() below).
//
// The generator has 32768 values, so U and W take 32768 values each. A long batch therefore
// computes once, for every generator value, the factors that depend on U alone and on W alone,
// and each draw combines two table entries with the one operation that needs both (a power or
// a logarithm). The factors are computed by the same expressions as in a single draw, so the
// batch gives the same values bit for bit.
#include "stable/draws.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "stable/blocks.hpp"
#include "support/progress.hpp"
#include "support/threads.hpp"
#include "support/work_array.hpp"
#include "vortane/random.h"
#include "vortane/stable.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = kPi / 2;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr int kValues = 32768;
// Half a step of the generator's grid of [0, 1].
constexpr double kHalfStep = 0.5 / 32767.0;

// The generator's values are a grid of [0, 1], both ends included. A draw stands for the cell
// around its grid value; at the ends the grid value is the cell's extreme point, where U = +-pi/2
// gives a stable draw of about 1e11 (the cell's typical values are a few hundred) and W = 0 or
// infinity an infinite one. The two end values are therefore taken half a step inside.
double inside(double d) {
  if (d == 0) return kHalfStep;
  if (d == 1) return 1 - kHalfStep;
  return d;
}

double uniform_of(double d) { return (inside(d) - 0.5) * kPi; }

double expo_of(double d) {
  double v = 1 - d;
  if (v == 0) v = kHalfStep;
  else if (v == 1) v = 1 - kHalfStep;
  return -std::log(v);
}

// The draw's parameters and the factors of one U.
struct Law {
  double alpha, beta, g0, e;
  explicit Law(double a, double b)
      : alpha(a), beta(b), g0(-kHalfPi * b * (1 - std::fabs(1 - a)) / a), e((1 - a) / a) {}
};

// alpha = 2: X = w2 * s with w2 = 2 sqrt(W), s = sin U.
// alpha = 1: X = 2/pi (p - beta log(hw * c / bu)), p = bu tan U, hw = (pi/2) W, c = cos U,
//            bu = beta U + pi/2 (positive, U being inside (-pi/2, pi/2)).
// other:     X = a * (b / W)^e, a = sin(alpha (U - g0)) / cos(U)^(1/alpha), b = cos(U - alpha (U - g0)).
struct UFactors {
  double f1, f2, f3;
};

UFactors u_factors(const Law& l, double u) {
  if (l.alpha == 2) return {std::sin(u), 0, 0};
  if (l.alpha == 1) {
    const double bu = l.beta * u + kHalfPi;
    return {bu * std::tan(u), std::cos(u), bu};
  }
  if (l.beta == 0) return {std::sin(l.alpha * u) / std::pow(std::cos(u), 1 / l.alpha), std::cos(u - l.alpha * u), 0};
  const double shifted = l.alpha * (u - l.g0);
  return {std::sin(shifted) / std::pow(std::cos(u), 1 / l.alpha), std::cos(u - shifted), 0};
}

// The W factor: 2 sqrt(W) at alpha 2, (pi/2) W at alpha 1, W otherwise.
double w_factor(const Law& l, double w) {
  if (l.alpha == 2) return 2 * std::sqrt(w);
  if (l.alpha == 1) return kHalfPi * w;
  return w;
}

double combine(const Law& l, const UFactors& u, double wf) {
  if (l.alpha == 2) return wf * u.f1;
  if (l.alpha == 1) {
    return kTwoOverPi * (u.f1 - l.beta * std::log(wf * u.f2 / u.f3));
  }
  return u.f1 * std::pow(u.f2 / wf, l.e);
}

}  // namespace

namespace vortane::stable {

bool draw_motion(double alpha, double beta, double mu, double gamma, int n, double* steps, double* path) noexcept {
  // The draws go by blocks of samples, with a progress report before each.
  constexpr int kBlock = 1 << 16;
  path[0] = 0;
  const Law law(alpha, beta);
  WorkArray<UFactors> ut;
  WorkArray<double> wt;
  if (n >= kValues) {
    ut = WorkArray<UFactors>(kValues);
    wt = WorkArray<double>(kValues);
  }
  if (ut && wt) {
    for (int d = 0; d < kValues; ++d) {
      ut[d] = u_factors(law, uniform_of(d / 32767.0));
      wt[d] = w_factor(law, expo_of(d / 32767.0));
    }
    // The generator is one sequence: its values are drawn first, in order, each draw's pair
    // kept in its own step's slot (that of the steps, or the path's slot it is added into when
    // only the path is wanted); the draws are then combined on the pool, and summed in order.
    double* const kept = steps != nullptr ? steps : path + 1;
    for (int i = 0; i < n; ++i) {
      const auto du = static_cast<std::uint64_t>(vortane_lrand48());
      const auto dw = static_cast<std::uint64_t>(vortane_lrand48());
      const std::uint64_t pair = du | dw << 32;
      std::memcpy(kept + i, &pair, sizeof pair);
    }
    const bool combined = vortane::threads::parallel_for(block_count(n), 40.0 * kSampleBlock, [&](std::size_t b) {
      const int begin = static_cast<int>(b) * kSampleBlock;
      const int end = std::min(n, begin + kSampleBlock);
      for (int i = begin; i < end; ++i) {
        std::uint64_t pair;
        std::memcpy(&pair, kept + i, sizeof pair);
        kept[i] = gamma * combine(law, ut[pair & 0xffffffffu], wt[pair >> 32]) + mu;
      }
    });
    if (!combined) return false;
    for (int i = 1; i <= n; ++i) path[i] = path[i - 1] + kept[i - 1];
    return true;
  }
  for (int first = 1; first <= n; first += kBlock) {
    if (!vortane::progress::report(static_cast<double>(first - 1) / n)) return false;
    const int last = n - first < kBlock ? n : first + kBlock - 1;
    for (int i = first; i <= last; ++i) {
      const double x = gamma * stable_s(alpha, beta) + mu;
      if (steps != nullptr) steps[i - 1] = x;
      path[i] = path[i - 1] + x;
    }
  }
  return true;
}

}  // namespace vortane::stable

extern "C" {

VORTANE_API double stable_uniform(void) { return uniform_of(vortane_drand48()); }

VORTANE_API double stable_expo(void) { return expo_of(vortane_drand48()); }

VORTANE_API double stable_s(double alpha, double beta) {
  const Law law(alpha, beta);
  const double u = stable_uniform();
  const double w = stable_expo();
  return combine(law, u_factors(law, u), w_factor(law, w));
}

}  // extern "C"
