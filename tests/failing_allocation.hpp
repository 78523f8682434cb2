// Allocation failures on request: the library's work allocations (work arrays and the buffers
// of the GIF reader) ask this test program whether to fail.
#pragma once

#include <optional>

namespace vortane::testing {

// The nth allocation from now fails (1: the next one); 0 lets every allocation succeed.
void fail_allocation(int nth);
// Allocations asked for since the last fail_allocation.
int allocations_seen();

// Runs run() with its 1st, 2nd, ... allocation failing, handing each result to failed(result, nth),
// until a run asks for fewer allocations than the one that would fail: its result is returned
// (every allocation then tried), or nothing after `most` runs.
template <class Run, class Failed>
auto with_each_allocation_failing(Run run, Failed failed, int most = 1000) -> std::optional<decltype(run())> {
  for (int nth = 1; nth <= most; ++nth) {
    fail_allocation(nth);
    auto result = run();
    const int seen = allocations_seen();
    fail_allocation(0);
    if (seen < nth) return result;
    failed(result, nth);
  }
  return std::nullopt;
}

}  // namespace vortane::testing
