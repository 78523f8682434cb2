// The indexed image of the GIF rows, made the same way on both sides: a 2048 x 2048 picture of
// 256 colours, stored as the 768 bytes of its palette (red, green, blue planes) then one index
// per pixel, rows top to bottom.
#pragma once

#include <cstddef>

namespace vortane::peers {

inline constexpr int kGifSide = 2048;
inline constexpr std::size_t kGifPalette = 3 * 256;
inline constexpr std::size_t kGifInput = kGifPalette + static_cast<std::size_t>(kGifSide) * kGifSide;

}  // namespace vortane::peers
