#include "support/allocation.hpp"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "vortane/runtime.h"

#ifdef VORTANE_TEST_HOOKS
// A test program that defines this function decides which allocations fail (non-zero: fail
// this one). Built with the tests only; the weak reference is null in every other process.
extern "C" __attribute__((weak)) int vortane_test_allocation_fails(void);
#endif

namespace vortane {

namespace {

std::atomic<bool> g_huge_pages{true};

bool refused() noexcept {
#ifdef VORTANE_TEST_HOOKS
  return vortane_test_allocation_fails != nullptr && vortane_test_allocation_fails() != 0;
#else
  return false;
#endif
}

#ifndef __SANITIZE_ADDRESS__
// Large mappings released and kept for the next large blocks that fit in them, so that a command
// called again and again (a host's loop) reuses its work arrays' pages instead of having the
// kernel fault in and zero fresh ones on every call. A few blocks, up to kKeptBytes in all, the
// oldest given back first; a larger block is unmapped at once.
constexpr std::size_t kKeptBlocks = 4;
constexpr std::size_t kKeptBytes = std::size_t{256} << 20;

struct Spare {
  void* block;
  std::size_t length;
};

struct Spares {
  std::mutex mutex;
  std::vector<Spare> kept;  // oldest first
};

Spares& spares() {
  static Spares* s = new Spares;  // never destroyed: blocks may be released during exit
  return *s;
}

// The smallest kept mapping of at least `length` bytes, taken out of the spares; null if none.
void* take_spare(std::size_t length, std::size_t* mapped) noexcept {
  Spares& s = spares();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto best = s.kept.end();
  for (auto it = s.kept.begin(); it != s.kept.end(); ++it)
    if (it->length >= length && (best == s.kept.end() || it->length < best->length)) best = it;
  if (best == s.kept.end()) return nullptr;
  void* block = best->block;
  *mapped = best->length;
  s.kept.erase(best);
  return block;
}

// Keeps a released mapping among the spares, or unmaps it; unmaps the oldest beyond the bounds.
void keep_spare(void* block, std::size_t length) noexcept {
  std::vector<Spare> dropped;
  {
    Spares& s = spares();
    std::lock_guard<std::mutex> lock(s.mutex);
    try {
      if (length <= kKeptBytes) {
        s.kept.push_back({block, length});
        block = nullptr;
      }
      std::size_t total = 0;
      for (const Spare& k : s.kept) total += k.length;
      while (!s.kept.empty() && (s.kept.size() > kKeptBlocks || total > kKeptBytes)) {
        total -= s.kept.front().length;
        dropped.push_back(s.kept.front());
        s.kept.erase(s.kept.begin());
      }
    } catch (...) {
      // No room to keep it: it is unmapped below.
    }
  }
  if (block != nullptr) munmap(block, length);
  for (const Spare& d : dropped) munmap(d.block, d.length);
}

void drop_spares() noexcept {
  std::vector<Spare> dropped;
  {
    Spares& s = spares();
    std::lock_guard<std::mutex> lock(s.mutex);
    dropped.swap(s.kept);
  }
  for (const Spare& d : dropped) munmap(d.block, d.length);
}

// A zero-filled mapping of its own for a large block (see allocate_block); null when it fails.
void* map_large(std::size_t bytes, std::size_t* mapped) noexcept {
  const std::size_t page = kLargeBlock;
  if (bytes > static_cast<std::size_t>(-1) - 2 * page) return nullptr;
  const std::size_t length = (bytes + page - 1) / page * page;
  const auto map = [](std::size_t n) {
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  };
  // A kernel that places whole huge pages on their boundary gives the block as it is; otherwise
  // map one page more than needed and trim to a page-aligned start.
  void* block = map(length);
  if (block == nullptr) return nullptr;
  if (reinterpret_cast<std::uintptr_t>(block) % page != 0) {
    munmap(block, length);
    void* raw = map(length + page);
    if (raw == nullptr) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + page - 1) / page * page;
    if (aligned > start) munmap(raw, aligned - start);
    const std::size_t tail = page - (aligned - start);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
    block = reinterpret_cast<void*>(aligned);
  }
  madvise(block, length, MADV_HUGEPAGE);  // advice only: without it the block still works
  *mapped = length;
  return block;
}
#endif

}  // namespace

void* allocate(std::size_t bytes, bool zeroed) noexcept {
  if (refused()) return nullptr;
  return zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
}

void* allocate_block(std::size_t bytes, bool zeroed, std::size_t* mapped) noexcept {
  *mapped = 0;
  if (refused()) return nullptr;
  // The address sanitizer checks the bounds of heap blocks only: its builds keep every block there.
#ifndef __SANITIZE_ADDRESS__
  if (bytes >= kLargeBlock && g_huge_pages.load(std::memory_order_relaxed)) {
    if (bytes <= static_cast<std::size_t>(-1) - kLargeBlock) {
      if (void* block = take_spare((bytes + kLargeBlock - 1) / kLargeBlock * kLargeBlock, mapped)) {
        if (zeroed) std::memset(block, 0, bytes);  // pages written by their last user
        return block;
      }
    }
    // None fits: the kept ones go back before a new mapping is made, so that they never add to
    // what a command holds at its peak.
    drop_spares();
    if (void* block = map_large(bytes, mapped)) return block;
    *mapped = 0;
  }
#endif
  return zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
}

void release_block(void* block, std::size_t mapped) noexcept {
  if (mapped != 0) {
#ifndef __SANITIZE_ADDRESS__
    keep_spare(block, mapped);
#else
    munmap(block, mapped);
#endif
  } else {
    std::free(block);
  }
}

}  // namespace vortane

extern "C" {

VORTANE_API void vortane_set_huge_pages(int on) {
  vortane::g_huge_pages.store(on != 0, std::memory_order_relaxed);
#ifndef __SANITIZE_ADDRESS__
  if (on == 0) vortane::drop_spares();  // no mappings of its own are kept once they are off
#endif
}

VORTANE_API int vortane_huge_pages(void) { return vortane::g_huge_pages.load(std::memory_order_relaxed) ? 1 : 0; }

}  // extern "C"
