// The pool's in-place sort.
//
// A piece of the range larger than its share (a quarter of the range per thread) is split by the
// median of an evenly spaced sample of it. The split runs on the pool: each chunk of the piece
// is partitioned on its own, which leaves low and high values interleaved chunk by chunk,
//
//     [ low | high ][ low | high ][ low | high ]          chunks partitioned alone
//     [ low  low  high | low  high  high ]               the low values belong left of `|`
//
// and the high values left of the boundary are then swapped with the low values right of it, as
// many of each, in equal shares. When no value lies below the pivot (the pivot is the piece's
// least value), the values equal to it are split off instead and need no sort. The pieces, now
// in value order, are finally sorted on the pool, largest first, each with std::sort.
#include "support/sort.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "support/progress.hpp"
#include "support/threads.hpp"
#include "support/work_array.hpp"

namespace vortane {

namespace {

// The least a thread partitions on its own.
constexpr std::size_t kChunk = std::size_t{1} << 16;

struct Piece {
  std::size_t begin, end;
  bool sorted;  // all its values are equal
  std::size_t size() const noexcept { return end - begin; }
};

// Positions [at, at + length) of the values to move, the count of them in the runs before it
// in `before`.
struct Run {
  std::size_t at, length, before;
};

// The median of an evenly spaced sample of a[0 ... n-1], n >= kSample.
constexpr std::size_t kSample = 255;
double pivot_of(const double* a, std::size_t n) noexcept {
  double s[kSample];
  for (std::size_t i = 0; i < kSample; ++i) s[i] = a[i * n / kSample];
  std::nth_element(s, s + kSample / 2, s + kSample);
  return s[kSample / 2];
}

// The run of runs[0 ... count-1] that holds the k-th value to move.
std::size_t run_of(const Run* runs, std::size_t count, std::size_t k) noexcept {
  const Run* r = std::upper_bound(runs, runs + count, k, [](std::size_t v, const Run& x) { return v < x.before; });
  return static_cast<std::size_t>(r - runs) - 1;
}

// Reorders a[0 ... n-1] so that the values for which low(v) holds come first; their count in
// split. false when the command was stopped: a[] then holds its values in some order.
template <class Low>
bool partition_on_pool(double* a, std::size_t n, Low low, std::size_t& split) noexcept {
  const auto threads = static_cast<std::size_t>(threads::count());
  const std::size_t chunks = std::min(4 * threads, n / kChunk);
  WorkArray<std::size_t> lows(chunks);
  WorkArray<Run> highs_left(chunks), lows_right(chunks);
  if (chunks < 2 || !lows || !highs_left || !lows_right) {
    split = static_cast<std::size_t>(std::partition(a, a + n, low) - a);
    return true;
  }
  const auto bound = [&](std::size_t c) { return n * c / chunks; };
  if (!threads::parallel_for(chunks, 4.0 * static_cast<double>(n / chunks), [&](std::size_t c) {
        double* const from = a + bound(c);
        lows[c] = static_cast<std::size_t>(std::partition(from, a + bound(c + 1), low) - from);
      }))
    return false;
  std::size_t total = 0;
  for (std::size_t c = 0; c < chunks; ++c) total += lows[c];
  // The high values before position total and the low values from it on: as many of each.
  std::size_t nh = 0, nl = 0, moves = 0, moves_right = 0;
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::size_t lo = bound(c), mid = lo + lows[c], hi = bound(c + 1);
    const std::size_t high_end = std::min(hi, total);
    if (high_end > mid) {
      highs_left[nh++] = {mid, high_end - mid, moves};
      moves += high_end - mid;
    }
    const std::size_t low_begin = std::max(lo, total);
    if (mid > low_begin) {
      lows_right[nl++] = {low_begin, mid - low_begin, moves_right};
      moves_right += mid - low_begin;
    }
  }
  const std::size_t shares = std::clamp<std::size_t>(moves / kChunk, 1, 4 * threads);
  if (!threads::parallel_for(shares, 3.0 * static_cast<double>(moves / shares + 1), [&](std::size_t p) {
        std::size_t k = moves * p / shares;
        const std::size_t end = moves * (p + 1) / shares;
        if (k == end) return;
        std::size_t i = run_of(highs_left.data(), nh, k), j = run_of(lows_right.data(), nl, k);
        while (k < end) {
          const Run& h = highs_left[i];
          const Run& l = lows_right[j];
          const std::size_t oh = k - h.before, ol = k - l.before;
          const std::size_t step = std::min({h.length - oh, l.length - ol, end - k});
          std::swap_ranges(a + h.at + oh, a + h.at + oh + step, a + l.at + ol);
          k += step;
          if (oh + step == h.length) ++i;
          if (ol + step == l.length) ++j;
        }
      }))
    return false;
  split = total;
  return true;
}

void sort_in_place(double* first, double* last) noexcept {
  const auto n = static_cast<std::size_t>(last - first);
  const auto threads = static_cast<std::size_t>(threads::count());
  // Pieces up to this size are sorted whole.
  const std::size_t share = std::max(n / (4 * threads), kChunk);
  const std::size_t capacity = 16 * threads + 2;
  if (threads < 2 || n <= 2 * share || progress::stopped()) {
    std::sort(first, last);
    return;
  }
  WorkArray<Piece> todo(capacity), pieces(capacity);
  if (!todo || !pieces) {
    std::sort(first, last);
    return;
  }
  std::size_t pending = 0, count = 0;
  todo[pending++] = {0, n, false};
  bool parallel = true;
  while (pending > 0) {
    const Piece p = todo[--pending];
    if (p.sorted || !parallel || p.size() <= share || pending + count + 3 > capacity) {
      pieces[count++] = p;
      continue;
    }
    double* const a = first + p.begin;
    const double pivot = pivot_of(a, p.size());
    std::size_t split = 0;
    parallel = partition_on_pool(a, p.size(), [pivot](double v) { return v < pivot; }, split);
    bool equal_left = false;
    if (parallel && split == 0) {
      // The pivot is the least value: the values equal to it go left, and are sorted.
      parallel = partition_on_pool(a, p.size(), [pivot](double v) { return !(pivot < v); }, split);
      equal_left = true;
    }
    if (!parallel) {
      pieces[count++] = p;
      continue;
    }
    if (split < p.size()) todo[pending++] = {p.begin + split, p.end, false};
    todo[pending++] = {p.begin, p.begin + split, equal_left};
  }
  std::sort(pieces.begin(), pieces.begin() + count,
            [](const Piece& x, const Piece& y) { return x.size() > y.size(); });
  const auto sort_piece = [&](std::size_t k) {
    if (!pieces[k].sorted) std::sort(first + pieces[k].begin, first + pieces[k].end);
  };
  const double cost = 3.0 * static_cast<double>(share) * std::log2(static_cast<double>(share));
  if (parallel && threads::parallel_for(count, cost, sort_piece)) return;
  // Stopped: the pieces are still in value order; each is sorted here.
  for (std::size_t k = 0; k < count; ++k) sort_piece(k);
}

}  // namespace

void sort_values(double* first, double* last) noexcept { sort_in_place(first, last); }

void stable_sort(double* first, double* last) noexcept {
  std::size_t negative = 0, positive = 0;
  for (const double* p = first; p != last; ++p)
    if (*p == 0) ++(std::signbit(*p) ? negative : positive);
  if (negative == 0 || positive == 0) {
    sort_in_place(first, last);
    return;
  }
  WorkArray<unsigned char> sign(negative + positive);
  if (!sign) {
    std::stable_sort(first, last);
    return;
  }
  std::size_t z = 0;
  for (const double* p = first; p != last; ++p)
    if (*p == 0) sign[z++] = std::signbit(*p) ? 1 : 0;
  sort_in_place(first, last);
  double* const zeros = std::lower_bound(first, last, 0.0);  // -0 is not below 0: the first zero
  for (std::size_t k = 0; k < z; ++k) zeros[k] = sign[k] != 0 ? -0.0 : 0.0;
}

}  // namespace vortane
