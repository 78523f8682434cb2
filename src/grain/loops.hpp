// The grain engines' loops over positions and over scales, whose outputs are independent, on the
// thread pool.
#pragma once

#include <cstddef>

#include "support/progress.hpp"
#include "support/threads.hpp"

namespace vortane::grain {

// Positions per item of the loops over positions: the pool's blocks.
inline constexpr std::size_t kStretch = threads::kBlock;

// The number of stretches of count positions.
inline std::size_t stretches_of(std::size_t count) { return threads::block_count(count); }

// body(first, last) for the stretches [first, last) of [0, count), on the pool; cost is the rough
// number of element operations per position. False when the command was stopped.
template <class Body>
bool for_each_stretch(std::size_t count, double cost, Body&& body) {
  return threads::for_each_block(count, cost, [&](std::size_t, std::size_t first, std::size_t last) {
    return body(first, last);
  });
}

// body(i) for every position i < count, in stretches on the pool.
template <class Body>
bool for_each_position(std::size_t count, double cost, Body&& body) {
  return for_each_stretch(count, cost, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) body(i);
  });
}

// body(j) for the J scales of N positions each, which are independent: side by side on the pool
// when they busy as many threads as one scale's stretches of positions would, each scale then
// holding its own work arrays (N values or two, so that they never total more than the
// exponents themselves); otherwise one after the other, each on every thread (its loops over
// positions and levels run on the pool). cost: the rough element operations of one scale. False
// when a scale answered false or the command was stopped.
template <class Body>
bool for_each_scale(short J, std::size_t N, double cost, Body&& body) {
  const auto scales = static_cast<std::size_t>(J > 0 ? J : 0);
  const auto workers = static_cast<std::size_t>(threads::count());
  if (threads::in_loop() || scales >= workers || scales >= stretches_of(N))
    return threads::parallel_for(scales, cost, body);
  for (std::size_t j = 0; j < scales; ++j) {
    const progress::Item item(static_cast<int>(j), static_cast<int>(scales));
    if (!item || !body(j)) return false;
  }
  return progress::report(1.0);
}

}  // namespace vortane::grain
