// Lengths of the coefficient vectors, for the engines and their commands alike. Counted in
// 128 bits and clamped, in time logarithmic in the sizes: once a size reaches its fixed point
// (1, or 0 and below) every further level adds the same amount.
#pragma once

#include <climits>

namespace vortane::wavelets {

inline long long clamp_count(__int128 v) { return v > LLONG_MAX ? LLONG_MAX : static_cast<long long>(v); }

// a_1 + ... + a_J + a_J with a_0 = N, a_l = (a_(l-1) + 1) / 2 (N when J <= 0); LLONG_MAX when
// larger.
inline long long coefficient_count(long long N, long long J) {
  __int128 a = N, sum = 0;
  for (long long l = 1; l <= J; ++l) {
    const __int128 next = (a + 1) / 2;
    if (next == a) return clamp_count(sum + static_cast<__int128>(J - l + 1) * a + a);
    a = next;
    sum += a;
  }
  return clamp_count(sum + a);
}

// 3 (e_1 + ... + e_J) + e_J, e_l = H_l W_l, both sizes halved as above (H W when J <= 0).
inline long long coefficient_count_2d(long long H, long long W, long long J) {
  __int128 a = H, b = W, sum = 0;
  for (long long l = 1; l <= J; ++l) {
    const __int128 na = (a + 1) / 2, nb = (b + 1) / 2;
    if (na == a && nb == b) return clamp_count(3 * (sum + static_cast<__int128>(J - l + 1) * (a * b)) + a * b);
    a = na;
    b = nb;
    sum += a * b;
  }
  return clamp_count(3 * sum + a * b);
}

}  // namespace vortane::wavelets
