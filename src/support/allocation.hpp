// Heap storage for the library's work arrays and buffers: malloc or calloc, from one place, so
// that a test build can make any of these allocations fail on purpose and prove its caller's
// "malloc error" path; and the large blocks' own mappings.
#pragma once

#include <cstddef>

namespace vortane {

// bytes of storage, zero-filled when asked; null on failure. Free it with std::free.
void* allocate(std::size_t bytes, bool zeroed = false) noexcept;

// Blocks of this size and more get a mapping of their own.
inline constexpr std::size_t kLargeBlock = std::size_t{2} << 20;

// As allocate, but a block of kLargeBlock bytes or more gets its own mapping, aligned to 2 MiB
// and marked for huge pages, its length in *mapped (0 for a heap block, and when
// vortane_set_huge_pages(0) turned the mappings off). Release it with release_block, which keeps
// a few such mappings (256 MiB at most) for the next large blocks instead of unmapping them: a
// block may then come with the pages its last user wrote, zero-filled only when asked.
void* allocate_block(std::size_t bytes, bool zeroed, std::size_t* mapped) noexcept;
void release_block(void* block, std::size_t mapped) noexcept;

}  // namespace vortane
