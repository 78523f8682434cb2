// The spectral measure of a bivariate stable vector from its largest observations, and the
// covariation computed from it.
//
// The direction of a stable vector, given that its modulus is large, follows its spectral
// measure. Among n pairs, the k - 1 largest moduli (those at least R[n-k+1] in the ascending
// moduli R) estimate it: the share of them whose angle is at most theta is the cumulative
// spectral measure Gamma(theta). k comes from the tail: the tail index
// log 2 / (log R[n-k+1] - log R[n-2k+1]) (the moduli's ratio between ranks k - 1 and 2k - 1 from
// the top is about 2^(1/alpha)) is computed for every k = 3 ... n/2 - 1 and the k whose index
// is closest to the exponent of the margins (McCulloch's estimate) is kept.
//
// The covariation of X1 on X2 is the integral of s1 sign(s2) |s2|^(alpha - 1) against the
// spectral measure (s = (cos theta, sin theta)); it is summed over 101 sectors of the circle,
// with the measure scaled to the moduli, R[n-k]^alpha #{...} / n.
#include "stable/spectral.hpp"

#include <algorithm>
#include <cmath>

#include "stable/blocks.hpp"
#include "support/diagnostics.hpp"
#include "support/sort.hpp"
#include "support/work_array.hpp"
#include "vortane/stable.h"

namespace vortane::stable {

WorkArray<double> sorted_moduli(double* x1, double* x2, int n) noexcept {
  WorkArray<double> R(static_cast<std::size_t>(n));
  if (!R) return R;
  if (!for_blocks(n, 4, [&](std::size_t, int begin, int end) {
        for (int i = begin; i < end; ++i) R[i] = stable_modu(x1, x2, i);
      }))
    return {};
  // Moduli are never -0 nor NaN: every sorted order of them is the one array.
  sort_values(R.begin(), R.end());
  return R;
}

int tail_count(double* R, int n, double alpha) noexcept {
  // stable_root over the tail indices A[q] = stable_alpha(R, q + 3, n), q = 0 ... count - 1,
  // keeps the first least distance |A[q] - alpha| from the distance of A[0] on: a distance that
  // is not a number never replaces one, and keeps q = 0 when it is A[0]'s. So the choice is that
  // of q = 0 when A[0] gives no number, and otherwise the first least among the distances that
  // are numbers: each block of q finds its own first least, and the blocks are taken in order.
  const int count = n / 2 - 3;
  if (count < 1) return 0;
  const auto at = [&](int q) { return std::fabs(stable_alpha(R, q + 3, n) - alpha); };
  if (std::isnan(at(0))) return 3;
  struct Least {
    double distance;
    int q;  // -1: no distance in the block is a number
  };
  const std::size_t blocks = block_count(count);
  WorkArray<Least> least(blocks);
  if (!least) return 0;
  if (!for_blocks(count, 40, [&](std::size_t b, int begin, int end) {
        Least best{0, -1};
        for (int q = begin; q < end; ++q) {
          const double d = at(q);
          if (best.q < 0 ? !std::isnan(d) : d < best.distance) best = {d, q};
        }
        least[b] = best;
      }))
    return 0;
  Least best = least[0];  // block 0 holds q = 0, whose distance is a number
  for (std::size_t b = 1; b < blocks; ++b)
    if (least[b].q >= 0 && least[b].distance < best.distance) best = least[b];
  return best.q + 3;
}

bool sector_counts(const double* x1, const double* x2, int n, const double* theta, int m, double rmin,
                   int* counts) {
  // Each pair in the tail falls in the first sector whose angle is at least its own; the counts
  // are then the running sums of these bins. Blocks of pairs bin on threads; integer sums do not
  // depend on their order.
  const std::size_t blocks = block_count(n);
  WorkArray<int> bins(blocks * static_cast<std::size_t>(m));
  if (!bins) return vortane::diag::malloc_error(), false;
  auto* px1 = const_cast<double*>(x1);
  auto* px2 = const_cast<double*>(x2);
  if (!for_blocks(n, 4, [&](std::size_t b, int begin, int end) {
        int* bin = bins.data() + b * m;
        for (int i = begin; i < end; ++i) {
          if (!(stable_modu(px1, px2, i) >= rmin)) continue;
          const double a = stable_arg(px1, px2, i);
          const double* first = std::lower_bound(theta, theta + m, a);
          if (first != theta + m && a <= *first) ++bin[first - theta];  // NaN angles count nowhere
        }
      }))
    return false;
  int running = 0;
  for (int j = 0; j < m; ++j) {
    for (std::size_t b = 0; b < blocks; ++b) running += bins[b * m + static_cast<std::size_t>(j)];
    counts[j] = running;
  }
  return true;
}

double block_mean(const double* x, int b, int j) noexcept {
  const double* block = x + static_cast<std::size_t>(b) * static_cast<std::size_t>(j - 1);
  double s = 0;
  for (int i = 0; i < b; ++i) s += block[i];
  return s / b;
}

}  // namespace vortane::stable

namespace {

// #{i : angle_i <= theta and r_i >= rmin}.
int sector_count(double* x1, double* x2, int n, double theta, double rmin) {
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (stable_arg(x1, x2, i) <= theta && stable_modu(x1, x2, i) >= rmin) ++count;
  return count;
}

}  // namespace

extern "C" {

VORTANE_API double stable_modu(double* x1, double* x2, int i) { return std::sqrt(x1[i] * x1[i] + x2[i] * x2[i]); }

VORTANE_API double stable_arg(double* x1, double* x2, int i) {
  const double a = std::acos(x1[i] / stable_modu(x1, x2, i));
  return x2[i] >= 0 ? a : 6.283185307 - a;
}

VORTANE_API double stable_alpha(double* R, int k, int n) {
  if (R == nullptr || k < 2 || 2LL * k - 1 > n) return vortane::diag::arguments_error("stable_alpha"), NAN;
  return std::log(2.0) / (std::log(R[n - k + 1]) - std::log(R[n - k + 1 - k]));
}

VORTANE_API void stable_root(double* v, int count, double target, double* dist, int* index) {
  if (v == nullptr || dist == nullptr || index == nullptr) {
    vortane::diag::arguments_error("stable_root");
    return;
  }
  int best = 0;
  double d = std::fabs(v[0] - target);
  for (int i = 1; i < count; ++i) {
    const double di = std::fabs(v[i] - target);
    if (di < d) {
      d = di;
      best = i;
    }
  }
  *index = best;
  *dist = d;
}

VORTANE_API double stable_mspect(double* x1, double* x2, int n, double theta, double* R, int k) {
  if (x1 == nullptr || x2 == nullptr || R == nullptr || k < 2 || k - 1 > n)
    return vortane::diag::arguments_error("stable_mspect"), NAN;
  return static_cast<double>(sector_count(x1, x2, n, theta, R[n - k + 1])) / k;
}

VORTANE_API double stable_dspect(double* x1, double* x2, int n, double theta, double* R, int k, double alpha) {
  if (x1 == nullptr || x2 == nullptr || R == nullptr || k < 2 || k > n)
    return vortane::diag::arguments_error("stable_dspect"), NAN;
  return std::pow(R[n - k], alpha) * sector_count(x1, x2, n, theta, R[n - k + 1]) / n;
}

VORTANE_API double stable_aggre(double* x, int b, int j) {
  if (x == nullptr || b < 1 || j < 1) return vortane::diag::arguments_error("stable_aggre"), NAN;
  return vortane::stable::block_mean(x, b, j);
}

VORTANE_API double stable_cov(double* x1, double* x2, int n, double* R, int k, double alpha) {
  if (x1 == nullptr || x2 == nullptr || R == nullptr || k < 2 || k > n)
    return vortane::diag::arguments_error("stable_cov"), NAN;
  using vortane::stable::kPiAngles;
  // The measure of the 102 sector bounds 2 pi i / 101, each as stable_dspect gives it.
  double bound[102];
  int count[102];
  bound[0] = 0.0;
  for (int i = 1; i <= 101; ++i) bound[i] = 2 * kPiAngles * i / 101;
  if (!vortane::stable::sector_counts(x1, x2, n, bound, 102, R[n - k + 1], count)) return NAN;
  const double scale = std::pow(R[n - k], alpha);
  double sum = 0;
  double next = scale * count[0] / n;
  for (int i = 0; i <= 100; ++i) {
    const double theta = 2 * kPiAngles * i / 101;
    const double here = next;
    next = scale * count[i + 1] / n;
    const double s = std::sin(theta);
    sum += (next - here) * std::cos(theta) * (s < 0 ? -1.0 : 1.0) * std::pow(std::fabs(s), alpha - 1);
  }
  return sum;
}

}  // extern "C"
