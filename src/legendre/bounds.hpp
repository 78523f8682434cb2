// The bounds check shared by the partition-function and spectrum drivers.
#pragma once

namespace vortane::legendre {

// The pair of bounds that the partition kind uses, against a length N: the box sizes
// 1 <= smin <= smax <= N/2 for "decsize" (kind 0), the interval counts 1 <= pmin <= pmax <= N/2
// for the others. The pair a kind does not use is not looked at.
inline bool bounds_valid(int N, int kind, double smin, double smax, double pmin, double pmax) {
  if (kind == 0) return smin >= 1 && smin <= smax && smax <= N / 2;
  return pmin >= 1 && pmin <= pmax && pmax <= N / 2;
}

}  // namespace vortane::legendre
