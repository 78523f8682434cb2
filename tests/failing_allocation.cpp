#include "failing_allocation.hpp"

#include <atomic>

namespace {
// Pool workers allocate too: the count is shared by every thread.
std::atomic<int> fail_at{0}, seen{0};
}  // namespace

extern "C" __attribute__((visibility("default"))) int vortane_test_allocation_fails(void) {
  return ++seen == fail_at.load() ? 1 : 0;
}

namespace vortane::testing {

void fail_allocation(int nth) {
  fail_at = nth;
  seen = 0;
}
int allocations_seen() { return seen; }

}  // namespace vortane::testing
