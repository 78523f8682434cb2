// Conversions between the detail coefficients of a wavelet transform and GIFS coefficients.
#pragma once

#include <array>
#include <cstddef>

namespace vortane::ifs {

// Highest resolution m of a transform these conversions take (2^m GIFS coefficients).
inline constexpr int kMaxResolution = 30;

// 0-based offsets in the transform vector of the detail blocks d_1 ... d_h (entry s - 1 for
// d_s); d_s holds 2^(m-s) coefficients.
using DetailOffsets = std::array<std::size_t, kMaxResolution + 1>;

// Ci (2^m): levels 1 ... m-h-1 hold 1.0, level m-h the coefficients of d_h, level m-s the ratios
// d_s[l] / d_(s+1)[l/2] for s = h-1 ... 1 (1.0 for a zero parent; a ratio of modulus in (1, e)
// becomes sign 0.99), then h and m. first and count (h - 1 each, row s - 1 for scale s): the
// 1-based position in Ci of the scale's first ratio and the number of its ratios. Returns the
// percentages of zero parents and of ratios b with lo < |b| < hi.
struct RatioCounts {
  double zero_parents;
  double counted;
};
RatioCounts wavelet_to_gifs(const double* wt, const DetailOffsets& offset, int m, int h, double e, double lo,
                            double hi, double* Ci, double* first, double* count);

// out (a copy of wt) gets d_1 ... d_(h-1) rebuilt from the ratios of Ci and d_h of wt:
// d_(i+1)[j] = d_h[j / 2^(h-1-i)] times the ratios of the chain from level m-h+1 down to m-i-1.
void gifs_to_wavelet(const double* Ci, int m, int h, const double* wt, const DetailOffsets& offset, double* out);

}  // namespace vortane::ifs
