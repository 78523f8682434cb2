// Loops over positions whose outputs are independent, in stretches on the thread pool.
#pragma once

#include <algorithm>
#include <cstddef>

#include "support/threads.hpp"

namespace vortane::grain {

// Positions per item of the loops over positions.
inline constexpr std::size_t kStretch = std::size_t{1} << 16;

// The number of stretches of count positions.
inline std::size_t stretches_of(std::size_t count) { return (count + kStretch - 1) / kStretch; }

// body(first, last) for the stretches [first, last) of [0, count), on the pool; cost is the rough
// number of element operations per position. False when the command was stopped.
template <class Body>
bool for_each_stretch(std::size_t count, double cost, Body&& body) {
  return threads::parallel_for(stretches_of(count), cost * static_cast<double>(kStretch), [&](std::size_t s) {
    return body(s * kStretch, std::min(count, (s + 1) * kStretch));
  });
}

// body(i) for every position i < count, in stretches on the pool.
template <class Body>
bool for_each_position(std::size_t count, double cost, Body&& body) {
  return for_each_stretch(count, cost, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) body(i);
  });
}

}  // namespace vortane::grain
