// GIF files for the image tests: images written and read by giflib (the peer the reader and the
// writer are compared with), GIF files assembled byte by byte with an LZW code packer of their
// own (for damaged and unusual streams), and a scratch folder.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gif_files {

using Bytes = std::vector<unsigned char>;

// An indexed image with its palette (3 bytes per colour).
struct Indexed {
  int width = 0, height = 0;
  Bytes pixels;   // row-major
  Bytes palette;  // r, g, b per entry
  int colours() const { return static_cast<int>(palette.size() / 3); }
};

// A palette of n colours that differ in every component.
inline Bytes palette_of(int n) {
  Bytes p;
  for (int k = 0; k < n; ++k) {
    p.push_back(static_cast<unsigned char>(k * 7 + 3));
    p.push_back(static_cast<unsigned char>(255 - k));
    p.push_back(static_cast<unsigned char>((k * 91) & 255));
  }
  return p;
}

// Indices that mix long runs (long LZW strings) and noise (a table that fills and restarts).
inline Indexed pattern(int width, int height, int colours, unsigned seed = 1) {
  Indexed im{width, height, Bytes(static_cast<std::size_t>(width) * height), palette_of(colours)};
  std::uint32_t x = seed;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      x = x * 1664525u + 1013904223u;
      const int v = (r / 3 + c / 5) % 2 == 0 ? (r + c / 7) : static_cast<int>(x >> 24);
      im.pixels[static_cast<std::size_t>(r) * width + c] = static_cast<unsigned char>(v % colours);
    }
  return im;
}

// A folder of its own for this test program's files.
inline std::filesystem::path scratch() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("vortane_image_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}
inline std::string scratch_file(const std::string& name) { return (scratch() / name).string(); }

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- giflib ---------------------------------------------------------------------------------

struct GiflibOptions {
  bool interlace = false;
  bool local_table = false;   // the palette as a local table (the global one then differs)
  bool gif89 = false;
  bool extensions = false;    // comment, graphic control and application extensions first
};

inline ColorMapObject* giflib_map(const Bytes& palette, int entries) {
  std::vector<GifColorType> colours(static_cast<std::size_t>(entries));
  for (std::size_t k = 0; k < palette.size() / 3; ++k)
    colours[k] = GifColorType{palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]};
  return GifMakeMapObject(entries, colours.data());
}

// Writes im with giflib (palette size a power of two, at least 2). True on success.
inline bool giflib_write(const std::string& path, const Indexed& im, const GiflibOptions& o = {}) {
  int entries = 2;
  while (entries < im.colours()) entries *= 2;
  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  if (g == nullptr) return false;
  EGifSetGifVersion(g, o.gif89 || o.extensions);
  ColorMapObject* global = giflib_map(o.local_table ? palette_of(0) : im.palette, entries);
  ColorMapObject* local = o.local_table ? giflib_map(im.palette, entries) : nullptr;
  bool ok = EGifPutScreenDesc(g, im.width, im.height, 8, 0, global) == GIF_OK;
  if (ok && o.extensions) {
    ok = EGifPutComment(g, "written by giflib for the reader's tests") == GIF_OK;
    const unsigned char control[4] = {0x01, 0x00, 0x00, 0x02};
    ok = ok && EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
    const unsigned char app[11] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const unsigned char loop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(g, 11, app) == GIF_OK && EGifPutExtensionBlock(g, 3, loop) == GIF_OK &&
         EGifPutExtensionTrailer(g) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(g, 0, 0, im.width, im.height, o.interlace, local) == GIF_OK;
  std::vector<int> order;
  if (o.interlace) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int r = start[p]; r < im.height; r += step[p]) order.push_back(r);
  } else {
    for (int r = 0; r < im.height; ++r) order.push_back(r);
  }
  for (int r : order) {
    if (!ok) break;
    Bytes line(im.pixels.begin() + static_cast<std::ptrdiff_t>(r) * im.width,
               im.pixels.begin() + static_cast<std::ptrdiff_t>(r + 1) * im.width);
    ok = EGifPutLine(g, line.data(), im.width) == GIF_OK;
  }
  GifFreeMapObject(global);
  if (local != nullptr) GifFreeMapObject(local);
  return EGifCloseFile(g, &err) == GIF_OK && ok;
}

// Reads the first image with giflib (rows in natural order) and the palette in use.
inline bool giflib_read(const std::string& path, Indexed& im) {
  int err = 0;
  GifFileType* g = DGifOpenFileName(path.c_str(), &err);
  if (g == nullptr) return false;
  bool ok = DGifSlurp(g) == GIF_OK && g->ImageCount >= 1;
  if (ok) {
    const SavedImage& s = g->SavedImages[0];
    im.width = s.ImageDesc.Width;
    im.height = s.ImageDesc.Height;
    im.pixels.assign(s.RasterBits, s.RasterBits + static_cast<std::size_t>(im.width) * im.height);
    const ColorMapObject* map = s.ImageDesc.ColorMap != nullptr ? s.ImageDesc.ColorMap : g->SColorMap;
    im.palette.clear();
    for (int k = 0; map != nullptr && k < map->ColorCount; ++k) {
      im.palette.push_back(map->Colors[k].Red);
      im.palette.push_back(map->Colors[k].Green);
      im.palette.push_back(map->Colors[k].Blue);
    }
  }
  DGifCloseFile(g, &err);
  return ok;
}

// ---- files byte by byte ----------------------------------------------------------------------

// Packs LZW codes least-significant bit first with the widths a decoder expects: after the
// first code following a clear, every code defines an entry, and the width grows when the next
// entry reaches 2^width, up to 12 bits.
class CodePacker {
 public:
  explicit CodePacker(int code_size) : size_(code_size) { reset(); }
  // Appends a code at the current width and advances the decoder's table like the decoder does.
  void put(int code) {
    bits_ |= static_cast<std::uint64_t>(code) << nbits_;
    nbits_ += width_;
    while (nbits_ >= 8) {
      data_.push_back(static_cast<unsigned char>(bits_ & 255));
      bits_ >>= 8;
      nbits_ -= 8;
    }
    const int clear = 1 << size_;
    if (code == clear) return reset();
    if (!first_ && next_ < 4096) {
      ++next_;
      if (next_ == (1 << width_) && next_ < 4096) ++width_;
    }
    first_ = false;
  }
  // The data: code size byte, sub-blocks of block bytes, terminator.
  Bytes stream(std::size_t block = 255) const {
    Bytes bytes = data_;
    if (nbits_ > 0) bytes.push_back(static_cast<unsigned char>(bits_ & 255));
    Bytes out{static_cast<unsigned char>(size_)};
    for (std::size_t i = 0; i < bytes.size(); i += block) {
      const std::size_t n = std::min(block, bytes.size() - i);
      out.push_back(static_cast<unsigned char>(n));
      out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.push_back(0);
    return out;
  }

 private:
  void reset() {
    width_ = size_ + 1;
    next_ = (1 << size_) + 2;
    first_ = true;
  }
  int size_, width_ = 0, next_ = 0;
  bool first_ = true;
  Bytes data_;
  std::uint64_t bits_ = 0;
  int nbits_ = 0;
};

// Header, screen descriptor with a global table of 2^bits entries (none when bits is 0: the
// size field is then 7), and an image descriptor (no local table).
inline Bytes header(int width, int height, int bits, bool interlace = false, const char* signature = "GIF89a") {
  Bytes b(signature, signature + 6);
  const unsigned char flags = bits > 0 ? static_cast<unsigned char>(0xF0 | (bits - 1)) : 0x07;
  Bytes screen = {static_cast<unsigned char>(width & 255), static_cast<unsigned char>(width >> 8),
                  static_cast<unsigned char>(height & 255), static_cast<unsigned char>(height >> 8), flags, 0, 0};
  b.insert(b.end(), screen.begin(), screen.end());
  if (bits > 0) {
    Bytes table = palette_of(1 << bits);
    b.insert(b.end(), table.begin(), table.end());
  }
  Bytes desc = {0x2C, 0, 0, 0, 0, static_cast<unsigned char>(width & 255), static_cast<unsigned char>(width >> 8),
                static_cast<unsigned char>(height & 255), static_cast<unsigned char>(height >> 8),
                static_cast<unsigned char>(interlace ? 0x40 : 0)};
  b.insert(b.end(), desc.begin(), desc.end());
  return b;
}

inline Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace gif_files
