// GIF reader: the first image of a GIF87a or GIF89a file, as colour indices and a colour table.
//
// A GIF file is a signature ("GIF87a" / "GIF89a"), a logical screen descriptor (7 bytes, of
// which only the flags byte matters here: bits per pixel and the global colour table), then a
// sequence of blocks: extensions (0x21, a type byte, data sub-blocks up to an empty one), image
// descriptors (0x2C, 9 bytes, an optional local colour table, then the LZW-compressed pixels in
// data sub-blocks) and the trailer (0x3B). opengif walks the blocks up to the first image
// descriptor, skipping every extension; readgif decodes that image.
//
// The pixels are compressed with variable-length LZW. With an initial code size s, codes 0 ...
// 2^s - 1 stand for themselves, 2^s is the clear code, 2^s + 1 the end code, and every further
// code is defined, as it is read, as the string of the previous code followed by the first pixel
// of the current one. Codes start s + 1 bits wide and grow by one bit each time the table fills
// the current width, up to 12 bits (4096 entries). The only code that may be used before it is
// defined is the very next one (the string of the previous code followed by its own first
// pixel); any code beyond it is damage.
//
// The decoder keeps, for each code, its prefix code, its last pixel, its first pixel and its
// length, so that a code's string is written straight into the image from its end backwards,
// without an intermediate stack. Every write is bounded by the pixel buffer, and the table by its
// 4096 entries, whatever the file holds.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gif_internal.hpp"
#include "support/diagnostics.hpp"
#include "vortane/gif.h"

namespace {

namespace diag = vortane::diag;

constexpr int kTableSize = 4096;

// Reads count bytes; the number read (0 for a count <= 0). errno is cleared first, so that a
// message about a short read shows 0 at the end of the file and the error number otherwise.
int gif_read(gif_handle* h, void* buf, int count) {
  if (count <= 0) return 0;
  errno = 0;
  return static_cast<int>(std::fread(buf, 1, static_cast<std::size_t>(count), h->stream));
}

// Reads ncolors triples into the colour table; 0 after an error (the handle is then released).
int gif_rdcmap(gif_handle** handle) {
  gif_handle* h = *handle;
  unsigned char table[3 * 256];
  const int n = h->ncolors;
  if (gif_read(h, table, 3 * n) != 3 * n) return gif_err(handle, 0, "could not read GIF colormap\n");
  for (int k = 0; k < n; ++k) {
    h->red[k] = table[3 * k];
    h->green[k] = table[3 * k + 1];
    h->blue[k] = table[3 * k + 2];
  }
  return 1;
}

// Skips data sub-blocks up to and including the terminator; 0 after an error.
int gif_skip_blocks(gif_handle** handle) {
  gif_handle* h = *handle;
  unsigned char block[255];
  for (;;) {
    unsigned char count;
    if (gif_read(h, &count, 1) != 1) return gif_err(handle, 0, "GIF read err %d\n", errno);
    if (count == 0) return 1;
    if (gif_read(h, block, count) != count) return gif_err(handle, 0, "GIF read err %d\n", errno);
  }
}

// Reads the image descriptor after its 0x2C; 0 after an error.
int read_image_descriptor(gif_handle** handle) {
  gif_handle* h = *handle;
  unsigned char d[9];
  if (gif_read(h, d, 9) != 9) return gif_err(handle, 0, "could not read GIF image format\n");
  h->width = d[4] | (d[5] << 8);
  h->height = d[6] | (d[7] << 8);
  h->interlace = static_cast<int16_t>(d[8] & 0x40);
  if (d[8] & 0x80) {
    h->ncolors = 1 << ((d[8] & 7) + 1);
    if (!gif_rdcmap(handle)) return 0;
  }
  if (h->width == 0 || h->height == 0) return gif_err(handle, 0, "empty GIF image (%d x %d)\n", h->width, h->height);
  const std::int64_t pixels = static_cast<std::int64_t>(h->width) * h->height * ((h->bits + 7) / 8);
  if (pixels > VORTANE_GIF_MAX_PIXELS)
    return gif_err(handle, 0, "GIF image too large (%d x %d)\n", h->width, h->height);
  h->size = static_cast<int32_t>(pixels);
  h->data = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(h->size), 1));
  if (h->data == nullptr) return gif_err(handle, 0, "malloc error\n");
  return 1;
}

// The string of each code, as the decoder needs it.
struct CodeTable {
  std::uint16_t prefix[kTableSize];
  std::uint16_t length[kTableSize];
  unsigned char last[kTableSize];
  unsigned char first[kTableSize];
};

// Writes the string of code (length len) at out[pos ...], keeping only what falls below size.
inline void expand(const CodeTable& t, int code, unsigned char* out, std::int64_t pos, int len, std::int64_t size) {
  std::int64_t at = pos + len - 1;
  if (at < size) {
    while (len-- > 1) {
      out[at--] = t.last[code];
      code = t.prefix[code];
    }
    out[at] = t.last[code];
    return;
  }
  while (len-- > 0) {
    if (at < size) out[at] = t.last[code];
    --at;
    code = t.prefix[code];
  }
}

}  // namespace

extern "C" {

VORTANE_API gif_handle* opengif(const char* path) {
  gif_handle* h = static_cast<gif_handle*>(std::calloc(1, sizeof(gif_handle)));
  if (h == nullptr) return gif_err(&h, 0, "malloc error\n"), nullptr;
  if (path != nullptr) {
    const std::size_t len = std::strlen(path);
    if (len >= sizeof h->name) return gif_err(&h, 0, "GIF file name too long (%zu bytes)\n", len), nullptr;
    std::memcpy(h->name, path, len + 1);
  }
  if (path == nullptr || std::strcmp(path, "<") == 0) {
    h->stream = stdin;
  } else {
    h->stream = std::fopen(path, "rb");
    if (h->stream == nullptr) return gif_err(&h, 0, "open err %d on %s\n", errno, path), nullptr;
  }

  unsigned char signature[6];
  if (gif_read(h, signature, 6) != 6 || std::memcmp(signature, "GIF8", 4) != 0)
    return gif_err(&h, 0, "%s: not a GIF file\n", h->name), nullptr;
  h->gif89 = signature[4] == '9' ? 1 : 0;

  unsigned char screen[7];
  if (gif_read(h, screen, 7) != 7) return gif_err(&h, 0, "incorrect GIF file %s\n", h->name), nullptr;
  h->bits = (screen[4] & 7) + 1;
  if (screen[4] & 0x80) {
    h->ncolors = 1 << h->bits;
    if (!gif_rdcmap(&h)) return nullptr;
  }

  for (;;) {
    unsigned char c;
    if (gif_read(h, &c, 1) != 1) return gif_err(&h, 0, "GIF read err %d\n", errno), nullptr;
    switch (c) {
      case 0x21: {
        unsigned char type;
        if (gif_read(h, &type, 1) != 1) return gif_err(&h, 0, "GIF read err %d\n", errno), nullptr;
        if (!gif_skip_blocks(&h)) return nullptr;
        break;
      }
      case 0x2C:
        return read_image_descriptor(&h) ? h : nullptr;
      case 0x3B:
        return gif_err(&h, 0, "Terminator char found!!\n"), nullptr;
      default:
        return gif_err(&h, 0, "bad info in GIF file\n"), nullptr;
    }
  }
}

VORTANE_API int gif_rdblock(gif_handle** handle, char buf[255]) {
  if (handle == nullptr || *handle == nullptr || (*handle)->stream == nullptr || buf == nullptr) return -1;
  gif_handle* h = *handle;
  unsigned char count;
  if (gif_read(h, &count, 1) != 1) {
    diag::writef(diag::Stream::error, "GIF block count read err %d\n", errno);
    return -1;
  }
  const int got = gif_read(h, buf, count);
  if (got < count) diag::writef(diag::Stream::error, "GIF block read (%d) errno %d\n", got, errno);
  return got;
}

VORTANE_API int LZWDecode(gif_handle** handle) {
  if (handle == nullptr || *handle == nullptr || (*handle)->stream == nullptr || (*handle)->data == nullptr) return 0;
  gif_handle* h = *handle;
  unsigned char size_byte;
  if (gif_read(h, &size_byte, 1) != 1) {
    // No data at all: the image stays 0, as for any truncated image.
    diag::writef(diag::Stream::error, "GIF block count read err %d\n", errno);
    return 1;
  }
  const int s = size_byte;
  if (s < 2 || s > 11) return gif_err(handle, 0, "bad LZW code size %d in GIF file\n", s);

  CodeTable t;
  const int clear = 1 << s;
  const int end = clear + 1;
  for (int k = 0; k < clear; ++k) {
    t.prefix[k] = 0;
    t.length[k] = 1;
    t.last[k] = t.first[k] = static_cast<unsigned char>(k);
  }

  unsigned char* out = h->data;
  const std::int64_t size = h->size;
  std::int64_t pos = 0;

  int width = s + 1;
  int mask = (1 << width) - 1;
  int next = clear + 2;
  int previous = -1;

  char block[255];
  int block_len = 0, block_pos = 0;
  std::uint32_t bits = 0;
  int nbits = 0;

  while (pos < size) {
    while (nbits < width) {
      if (block_pos == block_len) {
        block_len = gif_rdblock(handle, block);
        block_pos = 0;
        if (block_len < 1) goto done;
      }
      bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(block[block_pos++])) << nbits;
      nbits += 8;
    }
    const int code = static_cast<int>(bits & static_cast<std::uint32_t>(mask));
    bits >>= width;
    nbits -= width;

    if (code == clear) {
      width = s + 1;
      mask = (1 << width) - 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) break;
    if (previous < 0) {
      // The first code after a reset must be a pixel value.
      if (code > clear) {
        diag::writef(diag::Stream::error, "GIF LZW code %d refers to no entry\n", code);
        break;
      }
      out[pos++] = t.last[code];
      previous = code;
      continue;
    }
    if (code > next) {
      diag::writef(diag::Stream::error, "GIF LZW code %d refers to no entry\n", code);
      break;
    }
    unsigned char first;
    if (code == next) {
      // The string of the previous code followed by its own first pixel.
      const int len = t.length[previous];
      first = t.first[previous];
      expand(t, previous, out, pos, len, size);
      if (pos + len < size) out[pos + len] = first;
      pos += len + 1;
    } else {
      const int len = t.length[code];
      first = t.first[code];
      expand(t, code, out, pos, len, size);
      pos += len;
    }
    if (next < kTableSize) {
      t.prefix[next] = static_cast<std::uint16_t>(previous);
      t.last[next] = first;
      t.first[next] = t.first[previous];
      t.length[next] = static_cast<std::uint16_t>(t.length[previous] + 1);
      ++next;
      if (next == mask + 1 && next < kTableSize) {
        ++width;
        mask = 2 * mask + 1;
      }
    }
    previous = code;
  }
done:
  return 1;
}

VORTANE_API void un_interlace(gif_handle* h) {
  if (h == nullptr || h->data == nullptr) return;
  auto* rows = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(h->size)));
  if (rows == nullptr) {
    diag::malloc_error();
    return;
  }
  const std::size_t width = static_cast<std::size_t>(h->width);
  const unsigned char* from = h->data;
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int row = kStart[pass]; row < h->height; row += kStep[pass]) {
      std::memcpy(rows + static_cast<std::size_t>(row) * width, from, width);
      from += width;
    }
  }
  std::free(h->data);
  h->data = rows;
}

VORTANE_API void readgif(gif_handle** handle) {
  if (handle == nullptr || *handle == nullptr || (*handle)->data == nullptr) return;
  if (!LZWDecode(handle) || *handle == nullptr) return;
  if ((*handle)->interlace) un_interlace(*handle);
}

}  // extern "C"
