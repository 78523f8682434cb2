// Pieces shared by the GIF reader and writer inside the library.
#pragma once

#include "vortane/gif.h"

namespace vortane::gif {

// A zeroed handle holding path as its name (none for a null path); null, with the message raised,
// when it cannot be allocated or the name does not fit.
gif_handle* new_handle(const char* path);

// Asked once the first image's descriptor is read (sizes and colour table known), before its
// pixels are allocated; false stops the reading: the handle is released and open_gif returns
// null, the check having reported why.
struct DescriptorCheck {
  bool (*accept)(void* context, const gif_handle& h);
  void* context;
};

// opengif with a check of the descriptor (opengif itself checks nothing).
gif_handle* open_gif(const char* path, DescriptorCheck check);

}  // namespace vortane::gif
