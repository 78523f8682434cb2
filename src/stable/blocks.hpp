// Loops of the stable-law engines over a sample cut into blocks, one block per item of the pool.
#pragma once

#include <algorithm>
#include <cstddef>

#include "support/threads.hpp"

namespace vortane::stable {

constexpr int kSampleBlock = 1 << 16;

// body(b, begin, end) for the blocks [begin, end) of kSampleBlock values (the last one shorter)
// of [0, n), on the pool; cost is the rough number of operations per value. false when stopped.
template <class Body>
bool for_blocks(int n, double cost, Body&& body) {
  const auto blocks = static_cast<std::size_t>((n + kSampleBlock - 1) / kSampleBlock);
  return threads::parallel_for(blocks, cost * kSampleBlock, [&](std::size_t b) {
    const int begin = static_cast<int>(b) * kSampleBlock;
    body(b, begin, std::min(n, begin + kSampleBlock));
  });
}

// The number of blocks for_blocks cuts [0, n) into.
constexpr std::size_t block_count(int n) { return static_cast<std::size_t>((n + kSampleBlock - 1) / kSampleBlock); }

}  // namespace vortane::stable
