// The number of cells of a cascade, shared by the engines (which fill that many) and by the
// commands (which create outputs of that size). Counts are powers computed in floating point and
// truncated, as every cascade routine does; they must fit the routines' 32-bit cell indices.
#pragma once

#include <cmath>
#include <cstdint>

namespace vortane::cascades {

// A count beyond the 32-bit cell indices (b^n > 2^31 - 1 cells).
inline constexpr std::int64_t kTooManyCells = -1;

// b^n, truncated: the cells along one axis of a cascade of resolution n in base b. A power below
// 1 (n < 0, b < 1) gives 0 cells; more than 2^31 - 1 gives kTooManyCells.
inline std::int64_t cell_count(int n, int b) noexcept {
  const double cells = std::pow(static_cast<double>(b), static_cast<double>(n));
  if (!(cells < 2147483648.0)) return kTooManyCells;
  if (!(cells >= 1.0)) return 0;
  return static_cast<std::int64_t>(cells);
}

// bx^n by^n: the cells of a 2D cascade, by^n rows of bx^n columns; kTooManyCells when the product
// (the cells' linear index) exceeds 2^31 - 1.
inline std::int64_t cell_count_2d(int n, int bx, int by) noexcept {
  const std::int64_t cx = cell_count(n, bx), cy = cell_count(n, by);
  if (cx == kTooManyCells || cy == kTooManyCells) return kTooManyCells;
  if (cx * cy > 2147483647) return kTooManyCells;
  return cx * cy;
}

// The shape of a cascade as an engine fills it: cx = bx^n columns (the x index) and cy = by^n
// rows (a 1D cascade has by = 1: one row). ok is false when n < 1, a base is below 1, or the
// cells exceed 2^31 - 1, all of which the engines refuse.
struct CascadeGrid {
  std::int64_t cx = 0, cy = 0;
  bool ok = false;
};

inline CascadeGrid cascade_grid(int n, int bx, int by) noexcept {
  CascadeGrid g;
  if (n < 1 || bx < 1 || by < 1) return g;
  g.cx = cell_count(n, bx);
  g.cy = cell_count(n, by);
  g.ok = cell_count_2d(n, bx, by) > 0;
  return g;
}

}  // namespace vortane::cascades
