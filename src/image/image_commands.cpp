// Commands of the image subsystem: readgif (the first image of a GIF file and its colour table).
#include "bridge/entry.hpp"
#include "vortane/commands.h"
#include "vortane/gif.h"

namespace {

using vortane::entry::Command;
using vortane::entry::Outputs;

}  // namespace

extern "C" {

VORTANE_API int VRT_readgif(void) {
  Command cmd("readgif", " : ");
  if (!cmd.present(0)) return cmd.fail("readgif : You must give the name of a GIF file\n");
  gif_handle* h = nullptr;
  {
    auto path = cmd.string(0, "readgif : the image name must be a string\n");
    if (!path) return 0;
    h = opengif(path.get());
  }
  if (h == nullptr) return 0;  // the error has been raised
  readgif(&h);
  if (h == nullptr) return 0;

  Outputs out(cmd);
  double* image = out.real(h->height, h->width);
  double* colours = out.real(h->ncolors, 3);
  if (!out) {
    fermgif(&h);
    return cmd.malloc_error();
  }
  // Host matrices are column-major: element (i, j) of the image is pixel j of row i.
  const std::size_t height = static_cast<std::size_t>(h->height);
  const std::size_t width = static_cast<std::size_t>(h->width);
  for (std::size_t i = 0; i < height; ++i) {
    const unsigned char* row = h->data + i * width;
    for (std::size_t j = 0; j < width; ++j) image[j * height + i] = row[j];
  }
  const std::size_t n = static_cast<std::size_t>(h->ncolors);
  for (std::size_t k = 0; k < n; ++k) {
    colours[k] = h->red[k];
    colours[n + k] = h->green[k];
    colours[2 * n + k] = h->blue[k];
  }
  fermgif(&h);
  out.push();
  return 1;
}

}  // extern "C"
