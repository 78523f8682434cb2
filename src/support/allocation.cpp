#include "support/allocation.hpp"

#include <cstdlib>

#ifdef VORTANE_TEST_HOOKS
// A test program that defines this function decides which allocations fail (non-zero: fail
// this one). Built with the tests only; the weak reference is null in every other process.
extern "C" __attribute__((weak)) int vortane_test_allocation_fails(void);
#endif

namespace vortane {

void* allocate(std::size_t bytes, bool zeroed) noexcept {
#ifdef VORTANE_TEST_HOOKS
  if (vortane_test_allocation_fails != nullptr && vortane_test_allocation_fails() != 0) return nullptr;
#endif
  return zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
}

}  // namespace vortane
