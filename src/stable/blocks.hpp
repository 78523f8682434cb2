// Loops of the stable-law engines over a sample cut into blocks, one block per item of the pool.
#pragma once

#include <cstddef>

#include "support/threads.hpp"

namespace vortane::stable {

constexpr int kSampleBlock = static_cast<int>(threads::kBlock);

// body(b, begin, end) for the blocks [begin, end) of kSampleBlock values (the last one shorter)
// of [0, n), on the pool; cost is the rough number of operations per value. false when stopped.
template <class Body>
bool for_blocks(int n, double cost, Body&& body) {
  return threads::for_each_block(static_cast<std::size_t>(n), cost, [&](std::size_t b, std::size_t begin, std::size_t end) {
    body(b, static_cast<int>(begin), static_cast<int>(end));
  });
}

// The number of blocks for_blocks cuts [0, n) into.
constexpr std::size_t block_count(int n) { return threads::block_count(static_cast<std::size_t>(n)); }

}  // namespace vortane::stable
