// Pieces shared by the GIF reader and writer inside the library.
#pragma once

#include "vortane/gif.h"

namespace vortane::gif {

// A zeroed handle holding path as its name (none for a null path); null, with the message raised,
// when it cannot be allocated or the name does not fit.
gif_handle* new_handle(const char* path);

}  // namespace vortane::gif
