// Writes the seed files of the GIF fuzz targets: small images written by the library's writer and
// by giflib (interlaced, local colour table, extensions), and option blobs for the round trip.
// Not part of the build; from the repository root, after building the library in build/:
//   g++ -std=c++20 -Iinclude -Ihost/include fuzz/gif_seeds.cpp -Lbuild -lvortane -Lbuild/host -lsarnel -lgif \
//       -Wl,-rpath,$PWD/build:$PWD/build/host -o /tmp/gif_seeds && /tmp/gif_seeds fuzz/corpus
#include <gif_lib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vortane/gif.h"

namespace {

std::vector<unsigned char> pattern(int w, int h, int colours) {
  std::vector<unsigned char> p(static_cast<std::size_t>(w) * h);
  unsigned x = 7;
  for (std::size_t k = 0; k < p.size(); ++k) {
    x = x * 1103515245u + 12345u;
    p[k] = static_cast<unsigned char>(((k / 5) % 3 == 0 ? k / 7 : x >> 16) % colours);
  }
  return p;
}

void ours(const std::string& path, int w, int h, int colours, const char* comment, int transparent) {
  std::vector<unsigned char> px = pattern(w, h, colours);
  unsigned char r[256], g[256], b[256];
  for (int k = 0; k < 256; ++k) r[k] = static_cast<unsigned char>(k * 3), g[k] = static_cast<unsigned char>(255 - k), b[k] = static_cast<unsigned char>(k);
  gif_handle* handle = creategif(path.c_str(), px.data(), w, h, 0, 0, colours, transparent, comment, r, g, b);
  writegif(&handle);
  fermgif(&handle);
}

void theirs(const std::string& path, int w, int h, int colours, bool interlace, bool local, bool extensions) {
  int entries = 2;
  while (entries < colours) entries *= 2;
  std::vector<GifColorType> c(static_cast<std::size_t>(entries));
  for (int k = 0; k < entries; ++k) c[k] = GifColorType{static_cast<GifByteType>(k), static_cast<GifByteType>(k * 5), 9};
  int err = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
  EGifSetGifVersion(gif, extensions);
  ColorMapObject* map = GifMakeMapObject(entries, c.data());
  EGifPutScreenDesc(gif, w, h, 8, 0, local ? nullptr : map);
  if (extensions) {
    EGifPutComment(gif, "seed");
    const unsigned char control[4] = {1, 0, 0, 0};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  }
  EGifPutImageDesc(gif, 0, 0, w, h, interlace, local ? map : nullptr);
  std::vector<unsigned char> px = pattern(w, h, colours);
  for (int r = 0; r < h; ++r) EGifPutLine(gif, px.data() + static_cast<std::size_t>(r) * w, w);
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
}

void blob(const std::string& path, std::vector<unsigned char> bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "fuzz/corpus";
  const std::string read = dir + "/gif_read/", trip = dir + "/gif_roundtrip/";
  ours(read + "ours_2.gif", 9, 5, 2, "", -1);
  ours(read + "ours_16_comment.gif", 20, 12, 16, "a comment", 3);
  ours(read + "ours_256.gif", 40, 30, 256, "", -1);
  theirs(read + "giflib_4.gif", 12, 9, 4, false, false, false);
  theirs(read + "giflib_interlaced.gif", 17, 13, 8, true, false, true);
  theirs(read + "giflib_local.gif", 16, 10, 32, false, true, false);
  theirs(read + "giflib_256.gif", 48, 20, 256, true, true, true);
  // Round trip: width, height, options (quant, dither, transparency, colour count, comment), ...
  blob(trip + "indexed", {15, 9, 0, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  blob(trip + "few_colours", {20, 20, 1, 8, 0, 0, 0, 255, 255, 255, 10, 20, 30});
  blob(trip + "median_cut", {31, 17, 2 | 8 | 32, 5, 200, 4, 3, 77, 1, 250, 9, 128, 64, 32, 16, 8, 4, 2, 1});
  blob(trip + "dither_many", {40, 40, 1 | 16, 63, 0, 13, 250, 99, 180, 7, 66, 3, 211, 140, 15, 92, 240, 33});
  return 0;
}
