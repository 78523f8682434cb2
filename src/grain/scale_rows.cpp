// Scale-major blocks to rows, in tiles: a tile of kScales scales by kPositions positions reads
// kScales runs of contiguous values and writes kPositions runs of kScales contiguous ones, so
// that both sides stream through the cache whatever J is. The tiles of positions are independent
// copies and run on the pool.
#include "grain/scale_rows.hpp"

#include <algorithm>
#include <cstring>

#include "grain/loops.hpp"
#include "support/threads.hpp"

namespace vortane::grain {

namespace {

constexpr std::size_t kScales = 16;
constexpr std::size_t kPositions = 4096;

bool copy_on_pool(const double* from, double* to, std::size_t count) noexcept {
  return for_each_stretch(count, 1.0, [&](std::size_t lo, std::size_t hi) {
    std::memcpy(to + lo, from + lo, (hi - lo) * sizeof(double));
  });
}

// copy(j, k) for every scale j < J and position k < n, tile by tile, the tiles of positions on
// the pool; false when the command was stopped.
template <class Copy>
bool for_each_tile(std::size_t J, std::size_t n, Copy&& copy) {
  if (J == 0 || n == 0) return true;
  const std::size_t tiles = (n + kPositions - 1) / kPositions;
  return threads::parallel_for(tiles, static_cast<double>(kPositions * J), [&](std::size_t t) {
    const std::size_t k0 = t * kPositions, k1 = std::min(n, k0 + kPositions);
    for (std::size_t j0 = 0; j0 < J; j0 += kScales) {
      const std::size_t j1 = std::min(J, j0 + kScales);
      for (std::size_t k = k0; k < k1; ++k)
        for (std::size_t j = j0; j < j1; ++j) copy(j, k);
    }
  });
}

}  // namespace

bool blocks_to_rows(const double* blocks, std::size_t J, std::size_t n, double* rows) noexcept {
  if (J == 1) return copy_on_pool(blocks, rows, n);
  return for_each_tile(J, n, [&](std::size_t j, std::size_t k) { rows[k * J + j] = blocks[j * n + k]; });
}

bool rows_to_blocks(const double* rows, std::size_t stride, std::size_t J, std::size_t n, double* blocks) noexcept {
  return for_each_tile(J, n, [&](std::size_t j, std::size_t k) { blocks[j * n + k] = rows[k * stride + j]; });
}

bool blocks_to_rows_in_place(double* data, std::size_t J, std::size_t n, WorkArray<double>& scratch) noexcept {
  if (J <= 1 || n <= 1) return true;  // one block or one position: the layouts are the same
  if (!scratch) scratch = WorkArray<double>(J * n);
  if (!scratch || scratch.size() < J * n) return false;
  return blocks_to_rows(data, J, n, scratch.data()) && copy_on_pool(scratch.data(), data, J * n);
}

}  // namespace vortane::grain
