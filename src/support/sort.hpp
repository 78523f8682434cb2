// Sorts on the thread pool.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "support/progress.hpp"
#include "support/threads.hpp"
#include "support/work_array.hpp"

namespace vortane {

namespace detail {

// Blocks sorted on the pool, then merged pairwise, the left block's values first on ties
// (std::merge). A sort that cannot have its buffer, or whose loop is stopped, finishes on the
// calling thread: equal values are still in their first order then.
template <bool Stable>
void sort_on_pool(double* first, double* last) {
  const auto in_order = [](double* a, double* b) {
    if constexpr (Stable) std::stable_sort(a, b);
    else std::sort(a, b);
  };
  const auto n = static_cast<std::size_t>(last - first);
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  std::size_t blocks = 1;
  while (blocks < static_cast<std::size_t>(threads::count()) && n / (2 * blocks) >= kBlock) blocks *= 2;
  WorkArray<double> buffer(blocks > 1 && !progress::stopped() ? n : 0);
  if (blocks == 1 || !buffer) {
    in_order(first, last);
    return;
  }
  std::vector<std::size_t> bound(blocks + 1);
  for (std::size_t b = 0; b <= blocks; ++b) bound[b] = n * b / blocks;
  const double block_cost = 30.0 * static_cast<double>(n / blocks);
  double* from = first;
  double* to = buffer.data();
  bool whole = threads::parallel_for(blocks, block_cost, [&](std::size_t b) {
    in_order(first + bound[b], first + bound[b + 1]);
  });
  for (std::size_t width = 1; whole && width < blocks; width *= 2) {
    whole = threads::parallel_for(blocks / (2 * width), 2.0 * static_cast<double>(n / blocks) * width,
                                  [&](std::size_t p) {
                                    const std::size_t lo = bound[2 * p * width], mid = bound[(2 * p + 1) * width],
                                                      hi = bound[(2 * p + 2) * width];
                                    std::merge(from + lo, from + mid, from + mid, from + hi, to + lo);
                                  });
    if (whole) std::swap(from, to);
  }
  if (!whole) in_order(from, from + n);
  if (from != first) std::copy(from, from + n, first);
}

}  // namespace detail

// Sorts [first, last) into the order std::stable_sort gives: a stable order is the only one in
// which equal values keep their order, so the result is the same whatever the split. The values
// must be ordered by < (no NaN).
inline void stable_sort(double* first, double* last) { detail::sort_on_pool<true>(first, last); }

// Sorts values among which equal ones have the same bits (no zeros of both signs, no NaN): every
// sorted order of them is the same array, std::sort's included, which sorts the blocks.
inline void sort_values(double* first, double* last) { detail::sort_on_pool<false>(first, last); }

}  // namespace vortane
