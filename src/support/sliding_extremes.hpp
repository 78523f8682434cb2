// The extremes of sliding windows in amortised constant time per window.
#pragma once

#include <bit>
#include <cstddef>

#include "support/work_array.hpp"

namespace vortane {

// The largest and smallest of f[lo ... hi] over windows whose ends never move back, each the
// first of its equal values, as a scan in index order that replaces an extreme only when
// strictly beyond it finds them (max and min do not round). Queues of the candidates: each
// sample enters and leaves them once. f must hold no NaN, which no comparison orders. A window
// move may hold `span` candidates: the widest window plus one.
class SlidingExtremes {
 public:
  SlidingExtremes(const double* f, std::size_t span) noexcept
      : f_(f), max_(std::bit_ceil(span)), min_(std::bit_ceil(span)), mask_(std::bit_ceil(span) - 1) {}
  explicit operator bool() const noexcept { return max_ && min_; }

  // Starts a new zone whose first window begins at lo.
  void restart(std::ptrdiff_t lo) noexcept {
    max_head_ = max_tail_ = min_head_ = min_tail_ = 0;
    next_ = lo;
  }
  void move_to(std::ptrdiff_t lo, std::ptrdiff_t hi) noexcept {
    for (; next_ <= hi; ++next_) {
      const double v = f_[next_];
      while (max_tail_ > max_head_ && f_[at(max_, max_tail_ - 1)] < v) --max_tail_;
      at(max_, max_tail_++) = next_;
      while (min_tail_ > min_head_ && f_[at(min_, min_tail_ - 1)] > v) --min_tail_;
      at(min_, min_tail_++) = next_;
    }
    while (at(max_, max_head_) < lo) ++max_head_;
    while (at(min_, min_head_) < lo) ++min_head_;
  }
  std::ptrdiff_t largest() noexcept { return at(max_, max_head_); }
  std::ptrdiff_t smallest() noexcept { return at(min_, min_head_); }

 private:
  // The queues are rings of a power of two entries.
  std::ptrdiff_t& at(WorkArray<std::ptrdiff_t>& q, std::size_t k) noexcept { return q[k & mask_]; }

  const double* f_;
  WorkArray<std::ptrdiff_t> max_, min_;
  std::size_t mask_;
  std::size_t max_head_ = 0, max_tail_ = 0, min_head_ = 0, min_tail_ = 0;
  std::ptrdiff_t next_ = 0;
};

}  // namespace vortane
