// Heap storage for the library's work arrays and buffers: malloc or calloc, from one place, so
// that a test build can make any of these allocations fail on purpose and prove its caller's
// "malloc error" path.
#pragma once

#include <cstddef>

namespace vortane {

// bytes of storage, zero-filled when asked; null on failure. Free it with std::free.
void* allocate(std::size_t bytes, bool zeroed = false) noexcept;

}  // namespace vortane
