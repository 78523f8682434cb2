// Inputs shared by the benchmark programs and the peer driver, so that a workload measured in
// both places is the same work: Daubechies' 8-tap filter, and the true-colour picture of the
// GIF workloads.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vortane/wavelets.h"

namespace vortane::bench {

// Daubechies' orthonormal filter of 8 taps, h(0) ... h(7).
inline filtre daubechies8() {
  static const double h[8] = {0.23037781330889656,  0.7148465705529159,   0.630880767929859,
                              -0.02798376941685991, -0.18703481171909317, 0.030841381835560764,
                              0.03288301166688521,  -0.010597401785069037};
  filtre f{};
  f.taille = 8;
  f.gauche = 0;
  f.droite = 7;
  for (int i = 0; i < 8; ++i) f.coef[i] = h[i];
  return f;
}

// A side x side true-colour picture (red, green, blue bytes per pixel, rows top to bottom): a
// smooth field with a disc and a little noise.
inline std::vector<unsigned char> true_colour_picture(int side) {
  std::vector<unsigned char> v(3 * static_cast<std::size_t>(side) * side);
  std::uint32_t x = 12345;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      x = x * 1664525u + 1013904223u;
      const double u = r / double(side), w = c / double(side);
      const int noise = static_cast<int>(x >> 29);  // 0 ... 7
      const int disc = (u - 0.4) * (u - 0.4) + (w - 0.6) * (w - 0.6) < 0.05 ? 60 : 0;
      const std::size_t p = 3 * (static_cast<std::size_t>(r) * side + c);
      v[p] = static_cast<unsigned char>(std::min(255.0, 200 * u + disc + noise));
      v[p + 1] = static_cast<unsigned char>(std::min(255.0, 128 + 100 * std::sin(6 * w) + noise));
      v[p + 2] = static_cast<unsigned char>(std::min(255.0, 255 * u * w + disc / 2 + noise));
    }
  return v;
}

}  // namespace vortane::bench
