// McCulloch's (1986) quantile estimator of the four stable parameters.
//
// The 0.05, 0.25, 0.5, 0.75 and 0.95 quantiles of a stable law depend on (alpha, beta) only
// through the two ratios nu_alpha = (x95 - x05) / (x75 - x25), which falls as alpha grows, and
// nu_beta = (x95 + x05 - 2 x50) / (x95 - x05), which measures the asymmetry. Tables psi1 and
// psi2 invert that map: alpha and beta are read from them by bilinear interpolation at the
// sample's ratios. The scale follows from the interquartile range, c = (x75 - x25) / phi3, and
// the shift of the median from zeta = x50 + c phi5; the location is zeta itself at alpha = 1,
// the sample mean above 1 (where the mean exists and is the better estimate), and
// zeta - beta c tan(pi alpha / 2) below. Asymptotic standard deviations come from four more
// tables.
//
// Only five order statistics are needed, so they are found by selection, not by a full sort.
// On a long sample the selection reads the sample in place: pivots a little below and above
// each wanted rank are taken from an evenly spaced subsample; one pass counts the values below
// each pivot, a second gathers the few values between the two pivots of each rank, and the
// rank is selected among those. When a rank falls outside its window (a subsample that
// misrepresents the sample), the sample is copied and the ranks are selected in the copy, each
// step partitioning the part between two ranks already placed. The passes run on the pool by
// chunks of the sample; each window keeps its values in sample order, as one pass would.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "stable/blocks.hpp"
#include "stable/mcculloch.hpp"
#include "stable/tables.hpp"
#include "support/diagnostics.hpp"
#include "support/sort.hpp"
#include "support/threads.hpp"
#include "support/work_array.hpp"
#include "vortane/stable.h"

namespace vortane::stable {

namespace {

constexpr double kPiLocation = 3.1415926535;

// Places the ranks idx[a ... b-1], all inside [lo, hi), middle one first.
void select_range(double* x, int lo, int hi, const int* idx, int a, int b) noexcept {
  while (a < b && idx[a] < lo) ++a;
  while (b > a && idx[b - 1] >= hi) --b;
  if (a >= b || hi - lo < 2) return;
  const int m = a + (b - a) / 2;
  const int k = idx[m];
  std::nth_element(x + lo, x + k, x + hi);
  select_range(x, lo, k, idx, a, m);
  select_range(x, k + 1, hi, idx, m + 1, b);
}

}  // namespace

int quantile_index(int n, double p) noexcept { return static_cast<int>(std::floor(n * p + 0.5)); }

void select_ranks(double* x, int n, const int* idx, int m) noexcept { select_range(x, 0, n, idx, 0, m); }

namespace {
void quantile_indices(int n, int (&idx)[5]) noexcept {
  idx[0] = quantile_index(n, 0.05);
  idx[1] = quantile_index(n, 0.25);
  idx[2] = quantile_index(n, 0.5);
  idx[3] = quantile_index(n, 0.75);
  idx[4] = quantile_index(n, 0.95);
}
}  // namespace

Quantiles sorted_quantiles(const double* x, int n) noexcept {
  int idx[5];
  quantile_indices(n, idx);
  return {x[idx[0]], x[idx[1]], x[idx[2]], x[idx[3]], x[idx[4]]};
}

Quantiles sample_quantiles(double* x, int n) noexcept {
  int idx[5];
  quantile_indices(n, idx);
  select_ranks(x, n, idx, 5);
  return sorted_quantiles(x, n);
}

namespace {

constexpr int kSubsample = 16384;

// The place of each of x[0 ... m-1] among the ten ascending pivots (the number of pivots at most
// the value) into place[], and the count at or above each pivot added to at_or_above[], four
// values at a time (the function is also built for AVX2, chosen at load time where the
// processor has it).
#if defined(__SANITIZE_THREAD__)  // its instrumented resolver would run before its start-up
#define VORTANE_QUANTILE_CLONES
#else
#define VORTANE_QUANTILE_CLONES __attribute__((target_clones("avx2", "default")))
#endif
VORTANE_QUANTILE_CLONES void place_values(const double* x, int m, const double (&pivot)[10], long* place,
                                          long (&at_or_above)[10]) noexcept {
  typedef double Pair __attribute__((vector_size(32)));
  typedef long Mask __attribute__((vector_size(32)));
  Mask at_or_above_pairs[10] = {};
  Pair pk[10];
  for (int k = 0; k < 10; ++k) pk[k] = Pair{pivot[k], pivot[k], pivot[k], pivot[k]};
  int e = 0;
  for (; e + 4 <= m; e += 4) {
    Pair v;
    std::memcpy(&v, x + e, sizeof v);
    Mask pl = {0, 0, 0, 0};
    for (int k = 0; k < 10; ++k) {
      const Mask ge = v >= pk[k];  // -1 where true
      pl -= ge;
      at_or_above_pairs[k] -= ge;
    }
    place[e] = pl[0];
    place[e + 1] = pl[1];
    place[e + 2] = pl[2];
    place[e + 3] = pl[3];
  }
  for (; e < m; ++e) {
    long pl = 0;
    for (int k = 0; k < 10; ++k) {
      const long ge = x[e] >= pivot[k];
      pl += ge;
      at_or_above[k] += ge;
    }
    place[e] = pl;
  }
  for (int k = 0; k < 10; ++k)
    at_or_above[k] += at_or_above_pairs[k][0] + at_or_above_pairs[k][1] + at_or_above_pairs[k][2] + at_or_above_pairs[k][3];
}

// The windowed selection of the five quantile ranks of x[0 ... n-1], read only; false when a
// rank is not inside its window (or memory is short) and the caller must select in a copy.
bool windowed_quantiles(const double* x, int n, const int (&idx)[5], double (&value)[5]) noexcept {
  WorkArray<double> sub(kSubsample);
  if (!sub) return false;
  const double stride = double(n) / kSubsample;
  for (int i = 0; i < kSubsample; ++i) sub[i] = x[static_cast<int>(i * stride)];
  // Pivot ranks in the subsample: 3.5 standard deviations of a subsample quantile either side.
  int ranks[10];
  for (int j = 0; j < 5; ++j) {
    const double p = double(idx[j]) / n;
    const double r = p * kSubsample;
    const double margin = 3.5 * std::sqrt(p * (1 - p) * kSubsample) + 2;
    ranks[2 * j] = std::max(0, static_cast<int>(r - margin));
    ranks[2 * j + 1] = std::min(kSubsample - 1, static_cast<int>(r + margin));
  }
  for (int j = 0; j + 1 < 10; ++j)
    if (ranks[j + 1] <= ranks[j]) return false;  // windows would overlap
  select_ranks(sub.data(), kSubsample, ranks, 10);
  // The ten pivots ascending; window j is [pivot[2j], pivot[2j+1]).
  double pivot[10];
  for (int k = 0; k < 10; ++k) pivot[k] = sub[ranks[k]];
  for (int j = 0; j < 5; ++j)
    if (!(pivot[2 * j] < pivot[2 * j + 1])) return false;
  // Room for each window: its expected share of the sample with a generous margin.
  long cap[5] = {};
  for (int j = 0; j < 5; ++j) {
    const double expected = double(ranks[2 * j + 1] - ranks[2 * j]) / kSubsample * n;
    cap[j] = static_cast<long>(expected * 1.25) + 1024;
  }
  // Calls window(j, value) for the values of [begin, end) in window j, in order; the counts at or
  // above the pivots are added to at_or_above.
  const auto places = [&](int begin, int end, long (&at_or_above)[10], auto&& window) {
    constexpr int kRun = 256;
    long place[kRun];
    for (int r = begin; r < end; r += kRun) {
      const int m = std::min(kRun, end - r);
      place_values(x + r, m, pivot, place, at_or_above);
      for (int e = 0; e < m; ++e)
        if (place[e] & 1) window(place[e] >> 1, x[r + e]);
    }
  };
  long at_or_above[10] = {}, fill[5] = {}, start[5];
  WorkArray<double> gathered;
  if (threads::count() == 1 || threads::in_loop()) {
    // One thread: one pass, each window filled in sample order up to its room.
    long total = 0;
    for (int j = 0; j < 5; ++j) {
      start[j] = total;
      total += cap[j];
    }
    gathered = WorkArray<double>(static_cast<std::size_t>(total), unfilled);
    if (!gathered) return false;
    places(0, n, at_or_above, [&](long j, double v) {
      if (fill[j] < cap[j]) gathered[static_cast<std::size_t>(start[j] + fill[j])] = v;
      ++fill[j];
    });
    for (int j = 0; j < 5; ++j)
      if (fill[j] > cap[j]) return false;
  } else {
    // Two passes over blocks of the sample on the pool: the first counts the values at or above
    // each pivot and in each window (those at odd places), the second copies each block's window
    // values into its own stretch of its window, so that a window holds its values in sample
    // order, as the one pass does.
    struct Counts {
      long at_or_above[10];
      long fill[5];
    };
    const std::size_t blocks = block_count(n);
    WorkArray<Counts> counts(blocks);
    if (!counts) return false;
    if (!for_blocks(n, 12, [&](std::size_t b, int begin, int end) {
          Counts k{};
          places(begin, end, k.at_or_above, [&](long j, double) { ++k.fill[j]; });
          counts[b] = k;
        }))
      return false;
    for (std::size_t b = 0; b < blocks; ++b) {
      for (int k = 0; k < 10; ++k) at_or_above[k] += counts[b].at_or_above[k];
      for (int j = 0; j < 5; ++j) fill[j] += counts[b].fill[j];
    }
    for (int j = 0; j < 5; ++j)
      if (fill[j] > cap[j]) return false;
    // Window j from start[j]; block b's values of it from its own offset on.
    long total = 0;
    for (int j = 0; j < 5; ++j) {
      start[j] = total;
      total += fill[j];
    }
    WorkArray<long> offset(blocks * 5);
    gathered = WorkArray<double>(static_cast<std::size_t>(total));
    if (!offset || !gathered) return false;
    for (int j = 0; j < 5; ++j) {
      long at = start[j];
      for (std::size_t b = 0; b < blocks; ++b) {
        offset[b * 5 + j] = at;
        at += counts[b].fill[j];
      }
    }
    if (!for_blocks(n, 12, [&](std::size_t b, int begin, int end) {
          long* const next = offset.data() + b * 5;
          long ignored[10] = {};
          places(begin, end, ignored, [&](long j, double v) { gathered[static_cast<std::size_t>(next[j]++)] = v; });
        }))
      return false;
  }
  // Values at place k: those at or above pivot k - 1 but not pivot k.
  long hist[11];
  for (int k = 0; k <= 10; ++k) hist[k] = (k == 0 ? n : at_or_above[k - 1]) - (k == 10 ? 0 : at_or_above[k]);
  long below = 0, rank[5];
  for (int k = 0; k < 11; ++k) {
    const long count = hist[k];
    if (k & 1) {
      const int j = k >> 1;
      rank[j] = idx[j] - below;
      if (rank[j] < 0 || rank[j] >= count) return false;
    }
    below += count;
  }
  // The five selections, each in its own window.
  const long windows = fill[0] + fill[1] + fill[2] + fill[3] + fill[4];
  return threads::parallel_for(5, 4.0 * static_cast<double>(windows) / 5, [&](std::size_t j) {
    double* w = gathered.data() + start[j];
    std::nth_element(w, w + rank[j], w + fill[j]);
    value[j] = w[rank[j]];
  });
}

}  // namespace

bool read_quantiles(const double* x, int n, Quantiles& q) noexcept {
  int idx[5];
  quantile_indices(n, idx);
  double v[5];
  if (n >= 8 * kSubsample && windowed_quantiles(x, n, idx, v)) {
    q = {v[0], v[1], v[2], v[3], v[4]};
    return true;
  }
  WorkArray<double> copy(std::span<const double>(x, static_cast<std::size_t>(n)));
  if (!copy) return false;
  q = sample_quantiles(copy.data(), n);
  return true;
}

Ratios quantile_ratios(const Quantiles& q) noexcept {
  double nu_alpha = (q.q95 - q.q05) / (q.q75 - q.q25);
  double nu_beta = (q.q95 + q.q05 - 2 * q.q50) / (q.q95 - q.q05);
  if (nu_alpha < 2.439) nu_alpha = 2.439;
  if (nu_alpha > 25) nu_alpha = 25;
  if (nu_beta > 1) nu_beta = 1;
  if (nu_beta < -1) nu_beta = -1;
  return {nu_alpha, nu_beta};
}

double alpha_of(const Ratios& r) noexcept { return interpolate(kPsi1, r.nu_alpha, std::fabs(r.nu_beta), NAN); }

Estimate estimate(const Quantiles& q, int n, double mean, bool beta_zero_at_two) noexcept {
  const Ratios r = quantile_ratios(q);
  Estimate e{};
  e.alpha = alpha_of(r);
  e.beta = interpolate(kPsi2, r.nu_alpha, std::fabs(r.nu_beta), NAN);
  if (beta_zero_at_two && e.alpha == 2) e.beta = 0;
  if (e.beta > 1) e.beta = 1;
  if (r.nu_beta < 0) e.beta = -e.beta;
  const double abs_beta = std::fabs(e.beta);
  const double nu_c = interpolate(kPhi3, e.alpha, abs_beta, NAN);
  e.c = (q.q75 - q.q25) / nu_c;
  double nu_zeta = interpolate(kPhi5, e.alpha, abs_beta, NAN);
  if (e.beta < 0) nu_zeta = -nu_zeta;
  const double zeta = q.q50 + e.c * nu_zeta;
  if (e.alpha == 1) e.delta = zeta;
  else if (e.alpha > 1) e.delta = mean;
  else e.delta = zeta - e.beta * e.c * std::tan(kPiLocation * e.alpha / 2);
  const double root_n = std::sqrt(static_cast<double>(n));
  e.sd_alpha = interpolate(kSdAlpha, e.alpha, abs_beta, NAN) / root_n;
  e.sd_beta = interpolate(kSdBeta, e.alpha, abs_beta, NAN) / root_n;
  e.sd_delta = interpolate(kSdLocation, e.alpha, abs_beta, NAN) * e.c / root_n;
  e.sd_c = interpolate(kSdScale, e.alpha, abs_beta, NAN) * e.c / root_n;
  return e;
}

bool all_finite(const double* x, int n) noexcept {
  std::atomic<bool> finite{true};
  const bool finished = for_blocks(n, 1, [&](std::size_t, int begin, int end) {
    bool all = true;
    for (int i = begin; i < end; ++i) all &= std::isfinite(x[i]);
    if (!all) finite.store(false, std::memory_order_relaxed);
  });
  return finished && finite.load(std::memory_order_relaxed);
}

SampleFault check_sample(const double* x, int n) noexcept {
  if (n < kMinQuantileSample) return SampleFault::too_short;
  return all_finite(x, n) ? SampleFault::none : SampleFault::not_finite;
}

double mean_of(const double* x, int n) noexcept {
  double s = 0;
  for (int i = 0; i < n; ++i) s += x[i];
  return s / n;
}

}  // namespace vortane::stable

extern "C" {

VORTANE_API double stable_E(double* x, int n) {
  if (x == nullptr || n <= 0) return vortane::diag::arguments_error("stable_E"), NAN;
  return vortane::stable::mean_of(x, n);
}

VORTANE_API void stable_sort(int n, double* x) {
  if (x == nullptr || n <= 1) return;
  // NaNs go last, in their order; the partition is skipped (with its buffer) when there is none.
  double* end = x + n;
  if (std::any_of(x, x + n, [](double v) { return std::isnan(v); }))
    end = std::stable_partition(x, x + n, [](double v) { return !std::isnan(v); });
  vortane::stable_sort(x, end);
}

VORTANE_API void stable_bilint(double* rowaxis, double* colaxis, double** table, int nr, int nc, double a,
                               double b, double* out) {
  if (rowaxis == nullptr || colaxis == nullptr || table == nullptr || out == nullptr) {
    vortane::diag::arguments_error("stable_bilint");
    return;
  }
  vortane::stable::bilinear(rowaxis, colaxis, table, nr, nc, a, b, out);
}

}  // extern "C"
