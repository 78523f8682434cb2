// Work arrays for engine and entry code: heap storage that never throws. An allocation failure
// leaves the array empty and false, so the caller takes its "malloc error" path; the storage is
// released when the array goes out of scope.
//
// Blocks of 2 MiB and more get a mapping of their own, aligned to 2 MiB and marked for huge
// pages (unless vortane_set_huge_pages(0) turned that off): the kernel then hands the array out
// in 2 MiB pages, 512 times fewer faults than 4 KiB ones; and a few released ones are kept for
// the next large arrays, whose pages are then already there.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "support/allocation.hpp"

namespace vortane {

// Asks a work array for storage left unset: its user writes every element before reading it.
struct Unfilled {};
inline constexpr Unfilled unfilled{};

template <class T>
class WorkArray {
  static_assert(std::is_trivially_copyable_v<T>, "work arrays hold plain numbers");

 public:
  WorkArray() noexcept = default;
  // n elements, zero-filled; a request for 0 elements still succeeds (with no storage used).
  explicit WorkArray(std::size_t n) noexcept { allocate(n); }
  // n elements left unset (no pass over them before their first use).
  WorkArray(std::size_t n, Unfilled) noexcept { allocate(n, false); }
  // A copy of the given elements.
  explicit WorkArray(std::span<const T> from) noexcept {
    if (allocate(from.size(), false) && !from.empty()) std::memcpy(data_, from.data(), from.size_bytes());
  }
  WorkArray(WorkArray&& other) noexcept { take(other); }
  WorkArray& operator=(WorkArray&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;
  ~WorkArray() { release(); }

  explicit operator bool() const noexcept { return ok_; }
  bool ok() const noexcept { return ok_; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  std::span<T> span() noexcept { return {data_, size_}; }
  std::span<const T> span() const noexcept { return {data_, size_}; }

 private:
  // zero: fill with zeros (a copy that overwrites every element does not need it).
  bool allocate(std::size_t n, bool zero = true) noexcept {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) return false;
    const std::size_t count = n == 0 ? 1 : n;
    data_ = static_cast<T*>(allocate_block(count * sizeof(T), zero, &mapped_));
    ok_ = data_ != nullptr;
    if (ok_) size_ = n;
    return ok_;
  }

  void release() noexcept {
    if (data_ != nullptr) release_block(data_, mapped_);
    data_ = nullptr;
    mapped_ = 0;
    size_ = 0;
    ok_ = false;
  }

  void take(WorkArray& other) noexcept {
    data_ = std::exchange(other.data_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
    size_ = std::exchange(other.size_, 0);
    ok_ = std::exchange(other.ok_, false);
  }

  T* data_ = nullptr;
  std::size_t mapped_ = 0;  // length of the block's own mapping; 0 for a heap block
  std::size_t size_ = 0;
  bool ok_ = false;
};

}  // namespace vortane
