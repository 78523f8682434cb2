// Fuzz target: any bytes as a GIF file, read by opengif and readgif. Every input must end in an
// image or a raised error with the handle released, never a crash, a sanitizer report or a leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "sarnel/host.hpp"
#include "vortane/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader takes a path: the input goes to a file of this process in the working folder.
  static const std::string path = "gif_read_fuzz_" + std::to_string(::getpid()) + ".gif";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  gif_handle* h = opengif(path.c_str());
  // Images declared far larger than any input of this length only cost time to clear.
  if (h != nullptr && h->size <= (1 << 16)) {
    readgif(&h);
    if (h != nullptr) {
      // Touch every pixel: a pixel buffer shorter than its size would show here.
      unsigned sum = 0;
      for (int k = 0; k < h->size; ++k) sum += h->data[k];
      for (int k = 0; k < h->ncolors; ++k) sum += h->red[k] + h->green[k] + h->blue[k];
      if (h->ncolors < 0 || h->ncolors > 256 || sum == 0xFFFFFFFFu) __builtin_trap();
    }
  }
  fermgif(&h);
  sarnel::take_errors();
  sarnel::take_console();
  return 0;
}
