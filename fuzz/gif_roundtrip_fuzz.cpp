// Fuzz target: an image written by creategif and writegif and read back by opengif and readgif.
// The input gives the size, the options and the pixels. Indexed pixels must come back as they
// were, true colour with few colours too (the exact-colour shortcut), and any other true colour as
// indices within the palette written; an error may only be one of the writer's refusals.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sarnel/host.hpp"
#include "vortane/gif.h"

namespace {

// Reads bytes from the input, then zeros once it is used up.
struct Input {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  int byte() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "gif_roundtrip_fuzz_" + std::to_string(::getpid()) + ".gif";
  Input in{data, size};
  const int width = 1 + in.byte() % 64, height = 1 + in.byte() % 64;
  const int options = in.byte();
  const int quant = options % 3 == 0 ? 0 : (options % 3 == 1 ? 1 : -1);
  const int nodither = (options >> 2) & 1;
  const int transparent = (options >> 3) & 1 ? in.byte() : -1;
  const int ncolors = in.byte() + ((options >> 4) & 1 ? 1 : 0);  // 0 ... 256
  std::string comment((options >> 5) & 1 ? static_cast<std::size_t>(in.byte()) * 3 : 0, 'c');
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  std::vector<unsigned char> image(quant == 0 ? pixels : 3 * pixels);
  // Pixels repeat the rest of the input, so that few colours and long runs are common.
  const std::size_t rest = size > in.at ? size - in.at : 0;
  for (std::size_t k = 0; k < image.size(); ++k) image[k] = rest ? data[in.at + k % rest] : 0;
  if (quant == 0 && ncolors > 0)
    for (auto& p : image) p = static_cast<unsigned char>(p % ncolors);
  unsigned char red[256], green[256], blue[256];
  for (int k = 0; k < 256; ++k) red[k] = static_cast<unsigned char>(k), green[k] = static_cast<unsigned char>(255 - k), blue[k] = static_cast<unsigned char>(k * 7);
  const std::vector<unsigned char> given = image;

  gif_handle* w = creategif(path.c_str(), image.data(), width, height, quant, nodither, ncolors, transparent,
                            comment.c_str(), red, green, blue);
  if (image != given) __builtin_trap();  // the caller's pixels are only read
  if (w == nullptr) __builtin_trap();    // nothing here is a size or index the writer refuses
  const int table = w->ncolors;
  writegif(&w);
  fermgif(&w);
  if (!sarnel::take_errors().empty()) __builtin_trap();

  gif_handle* r = opengif(path.c_str());
  readgif(&r);
  if (r == nullptr || r->width != width || r->height != height || r->ncolors != table) __builtin_trap();
  if (quant == 0) {
    if (std::memcmp(r->data, given.data(), pixels) != 0) __builtin_trap();
  } else {
    std::set<std::uint32_t> distinct;
    for (std::size_t p = 0; p < pixels; ++p)
      distinct.insert((given[3 * p] << 16) | (given[3 * p + 1] << 8) | given[3 * p + 2]);
    const int wanted = ncolors > 256 ? 256 : ncolors;
    const bool exact = quant > 0 && static_cast<int>(distinct.size()) <= wanted;
    for (std::size_t p = 0; p < pixels; ++p) {
      const int k = r->data[p];
      if (k >= table) __builtin_trap();
      if (exact && (r->red[k] != given[3 * p] || r->green[k] != given[3 * p + 1] || r->blue[k] != given[3 * p + 2]))
        __builtin_trap();
    }
  }
  fermgif(&r);
  sarnel::take_errors();
  sarnel::take_console();
  return 0;
}
