// Sizes of the dyadic GIFS construction, shared by the engines and their commands.
#pragma once

#include <cstddef>

namespace vortane::ifs {

// Levels the engines accept: 2^J + 1 samples must fit an int count, and J >= 2 leaves at least
// one level of coefficients to estimate from.
inline constexpr int kMinLevels = 2;
inline constexpr int kMaxLevels = 30;

inline std::size_t pow2(int j) { return std::size_t{1} << j; }

// 2^J exponents, one per sample but the last.
inline std::size_t exponent_count(int J) { return pow2(J); }
// 2^J - 2 vertical factors: 2^j for each level j = 1 ... J-1.
inline std::size_t coefficient_count(int J) { return pow2(J) - 2; }
// Position of c(j, 0) in the coefficient array.
inline std::size_t level_start(int j) { return pow2(j) - 2; }

// How a signal of N samples becomes the working signal of 2^J + 1 samples: with M the largest
// power of two <= N, N = M + 1 is used as it is; N > M + M/2 is zero-padded to 2M + 1; any other
// N keeps its first M + 1 samples (M when N = M, the last sample then 0).
struct WorkingSignal {
  int levels = 0;            // J
  std::size_t samples = 0;   // 2^J + 1
  std::size_t copied = 0;    // input samples copied into the buffer
  bool as_given = false;     // the input itself is the working signal
};

inline WorkingSignal working_signal(std::size_t n) {
  WorkingSignal w;
  if (n == 0) return w;
  int j0 = 0;
  while ((std::size_t{2} << j0) <= n) ++j0;
  const std::size_t m = pow2(j0);
  if (n == m + 1) {
    w.levels = j0;
    w.as_given = true;
    w.copied = n;
  } else if (n > m + m / 2) {
    w.levels = j0 + 1;
    w.copied = n;
  } else {
    w.levels = j0;
    w.copied = n > m ? m + 1 : m;
  }
  w.samples = pow2(w.levels) + 1;
  return w;
}

}  // namespace vortane::ifs
