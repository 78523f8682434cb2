// Detail coefficients to GIFS coefficients and back.
//
// A detail coefficient d_s[l] of scale s has its parent d_(s+1)[l/2] one scale coarser, just as
// a GIFS interval has its parent one level up; the GIFS coefficient of level m - s is the ratio
// of the two. Rebuilding multiplies the ratios down the chain from the coarsest details d_h:
//
//     d_(i+1)[j] = d_h[q] * prod_{k=i}^{h-2} Ci(level m-k-1, position j / 2^(k-i)),  q = j / 2^(h-1-i)
//
// so that without clipping and zero parents the two conversions undo each other.
#include "ifs/wavelet_gifs.hpp"

#include <cmath>

#include "ifs/gifs_layout.hpp"
#include "vortane/wsaf.h"

namespace vortane::ifs {

RatioCounts wavelet_to_gifs(const double* wt, const DetailOffsets& offset, int m, int h, double e, double lo,
                            double hi, double* Ci, double* first, double* count) {
  std::size_t at = 0;
  for (int l = 1; l <= m - h - 1; ++l)
    for (std::size_t k = 0; k < pow2(l); ++k) Ci[at++] = 1.0;
  const double* dh = wt + offset[static_cast<std::size_t>(h - 1)];
  for (std::size_t k = 0; k < pow2(m - h); ++k) Ci[at++] = dh[k];

  std::size_t zero_parents = 0, counted = 0;
  for (int s = h - 1; s >= 1; --s) {
    const std::size_t ratios = pow2(m - s);
    first[s - 1] = static_cast<double>(ratios - 1);
    count[s - 1] = static_cast<double>(ratios);
    const double* d = wt + offset[static_cast<std::size_t>(s - 1)];
    const double* parent = wt + offset[static_cast<std::size_t>(s)];
    for (std::size_t l = 0; l < ratios; ++l) {
      double b = 1.0;
      if (parent[l / 2] == 0.0) {
        ++zero_parents;
      } else {
        b = d[l] / parent[l / 2];
        if (treated(b, lo, hi)) ++counted;
      }
      const double a = std::fabs(b);
      Ci[at++] = a > 1 && a < e ? signe(b) * 0.99 : b;
    }
  }
  Ci[pow2(m) - 2] = h;
  Ci[pow2(m) - 1] = m;
  const double total = static_cast<double>(pow2(m) - pow2(m - h + 1));
  return {100.0 * static_cast<double>(zero_parents) / total, 100.0 * static_cast<double>(counted) / total};
}

void gifs_to_wavelet(const double* Ci, int m, int h, const double* wt, const DetailOffsets& offset, double* out) {
  const double* dh = wt + offset[static_cast<std::size_t>(h - 1)];
  for (int i = h - 2; i >= 0; --i) {
    const std::size_t n = pow2(m - i - 1);
    double* d = out + offset[static_cast<std::size_t>(i)];
    for (std::size_t j = 0; j < n; ++j) {
      double product = 1;
      std::size_t q = j;
      for (int k = i; k <= h - 2; ++k) {
        product *= Ci[pow2(m - k - 1) - 2 + q];
        q /= 2;
      }
      d[j] = product * dh[q];
    }
  }
}

}  // namespace vortane::ifs
