// Pieces shared by the GIF reader and writer inside the library.
#pragma once

#include <cstdio>

namespace vortane::gif {

// The standard streams are borrowed, never closed.
bool is_standard_stream(const std::FILE* stream);

}  // namespace vortane::gif
