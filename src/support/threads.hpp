// The engines' thread pool and its one loop, parallel_for.
//
// parallel_for(count, cost, body) runs body(i) for every i in [0, count), each item exactly as one
// thread would compute it: items must write disjoint outputs and read only shared inputs, so that
// the result is the same bit for bit whatever the number of threads. The calling thread takes
// part; the others are pool workers started on first use (std::jthread) and kept. No worker is
// woken when the whole loop's cost (count * cost, in rough element operations) is below the
// minimum worth a thread, nor when threads() is 1, nor inside another parallel_for: the loop then
// runs in order on the calling thread.
//
// From the calling thread the loop reports the fraction of items done through progress::report;
// when that answers false it hands out no more items, waits for those under way and returns false
// (the engine then returns its failure). An exception thrown by an item stops the loop too and is
// thrown again on the calling thread once every item under way has ended.
//
// An item may answer false, as a one-thread loop would return at it: no item after it is handed
// out, those under way are discarded, and the loop returns false. The lines of the items up to
// it (itself included) are written, as one thread would have written them.
//
// The diagnostic channel is not synchronised: while a loop runs on threads, the lines an item
// writes are kept with the item and written in item order after the loop, exactly as one thread
// would have written them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "support/work_array.hpp"

namespace vortane::threads {

// The number of threads the engines use: vortane_set_threads' count when set, else the
// VORTANE_THREADS environment variable when it holds a positive count, else the hardware's.
int count() noexcept;

// The calling thread's place in the loop it runs: 0 for the thread that called parallel_for (and
// outside any loop), 1 ... threads - 1 for the workers that joined it.
int slot() noexcept;

// Whether the calling thread is inside a parallel_for (a pool worker, or the caller of a loop
// under way): a loop started here runs in order on this thread.
bool in_loop() noexcept;

// A loop whose count * cost is below this runs on the calling thread alone.
inline constexpr double kMinimumWork = 1 << 15;

namespace detail {
using ItemFunction = bool (*)(void* body, std::size_t i);
bool run(std::size_t count, double cost, ItemFunction item, void* body);
}  // namespace detail

// Runs body(i) for i = 0 ... count - 1 (see above); false when the command was stopped or an
// item answered false. cost is the rough number of element operations of one item.
template <class Body>
bool parallel_for(std::size_t count, double cost, Body&& body) {
  using B = std::remove_reference_t<Body>;
  return detail::run(
      count, cost,
      [](void* b, std::size_t i) {
        if constexpr (std::is_void_v<std::invoke_result_t<B&, std::size_t>>) {
          (*static_cast<B*>(b))(i);
          return true;
        } else {
          return static_cast<bool>((*static_cast<B*>(b))(i));
        }
      },
      const_cast<void*>(static_cast<const void*>(std::addressof(body))));
}

// The positions per item of the loops over the blocks of a range.
inline constexpr std::size_t kBlock = std::size_t{1} << 16;

// The number of blocks of kBlock positions (the last one shorter) of [0, count).
constexpr std::size_t block_count(std::size_t count) noexcept { return (count + kBlock - 1) / kBlock; }

// body(b, first, last) for the blocks [first, last) of [0, count), one block per item of
// parallel_for; cost is the rough number of element operations per position. The body returns
// nothing, or false as an item of parallel_for may.
template <class Body>
bool for_each_block(std::size_t count, double cost, Body&& body) {
  return parallel_for(block_count(count), cost * static_cast<double>(kBlock), [&](std::size_t b) {
    return body(b, b * kBlock, std::min(count, (b + 1) * kBlock));
  });
}

// One work array of n elements per thread of the loops that follow, made on its thread's first
// use: each thread reuses its own from item to item, as a one-thread loop reuses one array.
template <class T>
class PerThread {
 public:
  explicit PerThread(std::size_t n) noexcept
      : n_(n), slots_(static_cast<std::size_t>(count())), arrays_(new (std::nothrow) WorkArray<T>[slots_]) {}

  // This thread's array, or null when memory is short.
  T* get() noexcept {
    const auto k = static_cast<std::size_t>(slot());
    if (!arrays_ || k >= slots_) return nullptr;
    WorkArray<T>& a = arrays_[k];
    if (!a) a = WorkArray<T>(n_);
    return a ? a.data() : nullptr;
  }

 private:
  std::size_t n_;
  std::size_t slots_;
  std::unique_ptr<WorkArray<T>[]> arrays_;
};

}  // namespace vortane::threads
