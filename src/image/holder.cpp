// Pointwise Hölder exponents of an image from window capacities.
//
// Around each pixel a capacity is evaluated at the resolutions j = 0 ... C, over windows that
// grow with j. If the capacity behaves like (window side)^h, its logarithm is linear in
// x_j = ln(2j + 1) with slope h: the exponent is the least-squares slope of y_j = ln capacity_j
// against x_j,
//     h = (sum (y_j - mean y)(x_j - mean x) / (C + 1)) / (sum (x_j - mean x)^2 / (C + 1)).
// With a reference image the abscissae are instead z_j = ln of the reference capacity at the same
// pixel, and h = Cov(z, y) / Var(z) (0 when Var(z) <= 1e-10).
//
// A pixel takes part only where the capacity is above 1e-10 at resolution 0 and, without a
// reference, at resolution C (with one: where both capacities are above 1e-10 at resolution 0);
// elsewhere h = 0. The border pixels, whose windows at resolution C leave the image, never have
// that capacity written and so get 0. Two cases have no slope at all and also give 0: a single
// resolution (C = 0), and a pixel where some capacity in the regression is not positive, so that
// its logarithm is undefined. The capacities' rows and the pixels' regressions run on the pool.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "image_internal.hpp"
#include "support/progress.hpp"
#include "support/threads.hpp"
#include "support/work_array.hpp"
#include "vortane/image.h"

namespace vortane::image {

namespace {

constexpr double kFloor = 1e-10;

// ln of the capacities of pixel k at j = 0 ... C into y; false when one is not positive.
bool log_capacities(const double* caps, std::size_t n, std::size_t k, int C, double* y) {
  for (int j = 0; j <= C; ++j) {
    const double v = caps[static_cast<std::size_t>(j) * n + k];
    if (!(v > 0)) return false;
    y[j] = std::log(v);
  }
  return true;
}

double mean_of(const double* v, int C) {
  double s = 0.0;
  for (int j = 0; j <= C; ++j) s += v[j];
  return s / (C + 1);
}

}  // namespace

bool holder_exponents(const double* image, const double* reference, int width, int height, int C, int code,
                      int ref_code, double* h) {
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (n > 0) std::memset(h, 0, n * sizeof(double));
  if (n == 0 || C <= 0) return true;
  int top = largest_resolution(code, width, height);
  if (reference != nullptr) {
    const int ref_top = largest_resolution(ref_code, width, height);
    if (ref_top < top) top = ref_top;
  }
  if (C > top) return true;  // no pixel has a capacity at resolution C: every exponent is 0

  std::size_t total = 0;
  if (__builtin_mul_overflow(n, static_cast<std::size_t>(C) + 1, &total)) return false;
  WorkArray<double> caps(total);
  WorkArray<double> refs(reference != nullptr ? total : 0);
  if (!caps || !refs) return false;
  if (InitWin(C, 1, 1) == nullptr) return false;  // (2C + 1)^2 >= 2 (C + 1)^2 for C >= 1

  // Progress: one part per capacity map (twice as many with a reference). A map that could not
  // be computed (its storage short, or the command stopped) ends here.
  const int maps = (reference != nullptr ? 2 : 1) * (C + 1);
  for (int j = 0; j <= C; ++j) {
    progress::Phase part(static_cast<double>(j) / maps, static_cast<double>(j + 1) / maps);
    if (!capacity(code, image, caps.data() + static_cast<std::size_t>(j) * n, width, height, C, j)) return false;
  }
  if (reference != nullptr)
    for (int j = 0; j <= C; ++j) {
      progress::Phase part(static_cast<double>(C + 1 + j) / maps, static_cast<double>(C + 2 + j) / maps);
      if (!capacity(ref_code, reference, refs.data() + static_cast<std::size_t>(j) * n, width, height, C, j))
        return false;
    }
  if (progress::stopped()) return false;

  // The pixels' regressions, blocks of pixels on the pool, each with its own y and z.
  constexpr std::size_t kBlock = 4096;
  const std::size_t blocks = (n + kBlock - 1) / kBlock;
  const double cost = 8.0 * kBlock * (C + 1);
  const auto per_block = [&](auto&& pixel) {
    return threads::parallel_for(blocks, cost, [&](std::size_t b) {
      WorkArray<double> y(static_cast<std::size_t>(C) + 1), z(static_cast<std::size_t>(C) + 1);
      if (!y || !z) return false;
      const std::size_t end = std::min(n, (b + 1) * kBlock);
      for (std::size_t k = b * kBlock; k < end; ++k) pixel(k, y.data(), z.data());
      return true;
    });
  };

  const double* cap0 = caps.data();
  const double* capC = caps.data() + static_cast<std::size_t>(C) * n;
  if (reference == nullptr) {
    WorkArray<double> x(static_cast<std::size_t>(C) + 1);
    if (!x) return false;
    for (int j = 0; j <= C; ++j) x[static_cast<std::size_t>(j)] = std::log(2.0 * j + 1.0);
    const double xbar = mean_of(x.data(), C);
    double vx = 0.0;
    for (int j = 0; j <= C; ++j) vx += (x[j] - xbar) * (x[j] - xbar);
    vx /= C + 1;
    return per_block([&](std::size_t k, double* y, double*) {
      if (!(cap0[k] > kFloor && capC[k] > kFloor)) return;
      if (!log_capacities(caps.data(), n, k, C, y)) return;
      const double ybar = mean_of(y, C);
      double cov = 0.0;
      for (int j = 0; j <= C; ++j) cov += (y[j] - ybar) * (x[j] - xbar);
      h[k] = (cov / (C + 1)) / vx;
    });
  }

  const double* ref0 = refs.data();
  return per_block([&](std::size_t k, double* y, double* z) {
    if (!(cap0[k] > kFloor && ref0[k] > kFloor)) return;
    if (!log_capacities(caps.data(), n, k, C, y) || !log_capacities(refs.data(), n, k, C, z)) return;
    const double zbar = mean_of(z, C);
    const double ybar = mean_of(y, C);
    double vz = 0.0, cov = 0.0;
    for (int j = 0; j <= C; ++j) vz += (z[j] - zbar) * (z[j] - zbar);
    vz /= C + 1;
    for (int j = 0; j <= C; ++j) cov += (z[j] - zbar) * (y[j] - ybar);
    cov /= C + 1;
    h[k] = vz > kFloor ? cov / vz : 0.0;
  });
}

}  // namespace vortane::image
