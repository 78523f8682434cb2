// Work arrays for engine and entry code: heap storage that never throws. An allocation failure
// leaves the array empty and false, so the caller takes its "malloc error" path; the storage is
// released when the array goes out of scope.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

#include "support/allocation.hpp"

namespace vortane {

template <class T>
class WorkArray {
  static_assert(std::is_trivially_copyable_v<T>, "work arrays hold plain numbers");

 public:
  WorkArray() noexcept = default;
  // n elements, zero-filled; a request for 0 elements still succeeds (with no storage used).
  explicit WorkArray(std::size_t n) noexcept { allocate(n); }
  // A copy of the given elements.
  explicit WorkArray(std::span<const T> from) noexcept {
    if (allocate(from.size(), false) && !from.empty()) std::memcpy(data_.get(), from.data(), from.size_bytes());
  }

  explicit operator bool() const noexcept { return ok_; }
  bool ok() const noexcept { return ok_; }
  T* data() noexcept { return data_.get(); }
  const T* data() const noexcept { return data_.get(); }
  std::size_t size() const noexcept { return size_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T* begin() noexcept { return data_.get(); }
  T* end() noexcept { return data_.get() + size_; }
  std::span<T> span() noexcept { return {data_.get(), size_}; }
  std::span<const T> span() const noexcept { return {data_.get(), size_}; }

 private:
  struct Free {
    void operator()(T* p) const noexcept { std::free(p); }
  };

  // zero: fill with zeros (a copy that overwrites every element does not need it).
  bool allocate(std::size_t n, bool zero = true) noexcept {
    size_ = 0;
    ok_ = false;
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) return false;
    const std::size_t count = n == 0 ? 1 : n;
    data_.reset(static_cast<T*>(vortane::allocate(count * sizeof(T), zero)));
    ok_ = data_ != nullptr;
    if (ok_) size_ = n;
    return ok_;
  }

  std::unique_ptr<T[], Free> data_;
  std::size_t size_ = 0;
  bool ok_ = false;
};

}  // namespace vortane
