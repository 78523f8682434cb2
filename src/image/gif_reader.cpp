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
// A code's string is always a stretch of the pixels decoded so far: a new entry is the previous
// string followed by the first pixel of the current one, and the two lie side by side in the
// output. The decoder therefore keeps, for each code, only where its string starts in the output
// and its length, and copies it from there. Every write is bounded by the pixel buffer, and the
// table by its 4096 entries, whatever the file holds.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gif_internal.hpp"
#include "support/allocation.hpp"
#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "vortane/gif.h"

namespace {

namespace diag = vortane::diag;
using vortane::gif::DescriptorCheck;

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
int read_image_descriptor(gif_handle** handle, DescriptorCheck check) {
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
  if (check.accept != nullptr && !check.accept(check.context, *h)) {
    fermgif(handle);
    return 0;
  }
  h->data = static_cast<unsigned char*>(vortane::allocate(static_cast<std::size_t>(h->size), true));
  if (h->data == nullptr) return gif_err(handle, 0, "malloc error\n");
  return 1;
}

// Each code's string as a stretch of the output already decoded: where it starts and its
// length (a pixel value stands for itself).
struct CodeTable {
  std::int64_t offset[kTableSize];
  std::uint16_t length[kTableSize];
};

// Copies len bytes from out[from] to out[to] (from + len <= to), keeping below size. Whole
// 16-byte pieces are moved, each loaded before it is stored, where they end inside the buffer:
// the bytes written past the string are overwritten by the strings that follow, or cleared at
// the end. A string that ends within 16 bytes of the buffer's end is copied byte by byte.
inline void copy_string(unsigned char* out, std::int64_t to, std::int64_t from, int len, std::int64_t size) {
  if (to + len > size) len = static_cast<int>(size - to);
  if (to + len + 15 > size) [[unlikely]] {
    std::memmove(out + to, out + from, static_cast<std::size_t>(len));
    return;
  }
  for (int k = 0; k < len; k += 16) {
    unsigned char piece[16];
    std::memcpy(piece, out + from + k, 16);
    std::memcpy(out + to + k, piece, 16);
  }
}

// The image data: every data sub-block, concatenated, read as codes least-significant bit first.
class CodeStream {
 public:
  ~CodeStream() { std::free(bytes_); }

  // Reads the sub-blocks up to the terminator or the end of the file; false when out of memory.
  bool read(gif_handle** handle) {
    char block[255];
    for (;;) {
      const int n = gif_rdblock(handle, block);
      if (n < 1) break;
      if (length_ + n + 8 > capacity_) {
        const std::size_t grown = capacity_ < 4096 ? 8192 : 2 * capacity_;
        auto* more = static_cast<unsigned char*>(std::realloc(bytes_, grown));
        if (more == nullptr) return false;
        bytes_ = more;
        capacity_ = grown;
      }
      std::memcpy(bytes_ + length_, block, static_cast<std::size_t>(n));
      length_ += static_cast<std::size_t>(n);
    }
    if (bytes_ == nullptr) {
      bytes_ = static_cast<unsigned char*>(std::malloc(8));
      if (bytes_ == nullptr) return false;
    }
    std::memset(bytes_ + length_, 0, 8);  // room to load 8 bytes at the end
    total_bits_ = 8 * static_cast<std::uint64_t>(length_);
    return true;
  }

  // The next code of width bits; false when the data ends before it.
  bool next(int width, int mask, int& code) {
    if (bit_ + static_cast<std::uint64_t>(width) > total_bits_) return false;
    std::uint64_t word;
    std::memcpy(&word, bytes_ + (bit_ >> 3), 8);
    code = static_cast<int>((word >> (bit_ & 7)) & static_cast<std::uint64_t>(mask));
    bit_ += static_cast<std::uint64_t>(width);
    return true;
  }

 private:
  unsigned char* bytes_ = nullptr;
  std::size_t length_ = 0, capacity_ = 0;
  std::uint64_t bit_ = 0, total_bits_ = 0;
};

// Reorders the decoded rows from interlace order (passes from rows 0, 4, 2, 1 by steps 8, 8, 4,
// 2) into a new buffer that replaces data. false, data untouched, when that buffer cannot be had.
bool rows_in_order(gif_handle* h) {
  auto* rows = static_cast<unsigned char*>(vortane::allocate(static_cast<std::size_t>(h->size)));
  if (rows == nullptr) return false;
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
  return true;
}

}  // namespace

extern "C" {

VORTANE_API gif_handle* opengif(const char* path) { return vortane::gif::open_gif(path, {nullptr, nullptr}); }

}  // extern "C"

gif_handle* vortane::gif::open_gif(const char* path, DescriptorCheck check) {
  gif_handle* h = vortane::gif::new_handle(path);
  if (h == nullptr) return nullptr;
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
        return read_image_descriptor(&h, check) ? h : nullptr;
      case 0x3B:
        return gif_err(&h, 0, "Terminator char found!!\n"), nullptr;
      default:
        return gif_err(&h, 0, "bad info in GIF file\n"), nullptr;
    }
  }
}

extern "C" {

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

  CodeStream in;
  if (!in.read(handle)) return gif_err(handle, 0, "malloc error\n");
  // The strings are decoded straight into the handle's pixel buffer.
  const std::int64_t size = h->size;
  unsigned char* out = h->data;

  CodeTable t;
  const int clear = 1 << s;
  const int end = clear + 1;
  for (int k = 0; k < clear; ++k) t.length[k] = 1;

  std::int64_t pos = 0;
  int width = s + 1;
  int mask = (1 << width) - 1;
  int next = clear + 2;
  int previous = -1;
  std::int64_t previous_pos = 0;  // where the previous code's string was written

  // Progress is reported every kReportPixels pixels decoded; a stop releases the buffer and the
  // handle, as a failed read does, so that no caller takes the undecoded image for the picture.
  constexpr std::int64_t kReportPixels = std::int64_t{1} << 20;
  std::int64_t report_at = 0;
  while (pos < size) {
    if (pos >= report_at) {
      if (!vortane::progress::report(static_cast<double>(pos) / static_cast<double>(size))) {
        fermgif(handle);
        return 0;
      }
      report_at = pos + kReportPixels;
    }
    int code;
    if (!in.next(width, mask, code)) break;
    if (code == clear) {
      width = s + 1;
      mask = (1 << width) - 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) break;
    // The first code after a reset must be a pixel value; any other may also be the next one.
    if (code > (previous < 0 ? clear : next)) {
      diag::writef(diag::Stream::error, "GIF LZW code %d refers to no entry\n", code);
      break;
    }
    if (previous < 0) {
      out[pos] = static_cast<unsigned char>(code);
      previous = code;
      previous_pos = pos++;
      continue;
    }
    // The string of the code: a pixel value, an earlier stretch of the output, or (for the code
    // being defined) the previous string followed by its own first pixel.
    int len;
    if (code < clear) {
      len = 1;
      out[pos] = static_cast<unsigned char>(code);
    } else if (code == next) {
      len = t.length[previous] + 1;
      copy_string(out, pos, previous_pos, len - 1, size);
      if (pos + len - 1 < size) out[pos + len - 1] = out[previous_pos];
    } else {
      len = t.length[code];
      copy_string(out, pos, t.offset[code], len, size);
    }
    if (next < kTableSize) {
      // The previous string and the first pixel of this one: they lie side by side in the output.
      t.offset[next] = previous_pos;
      t.length[next] = static_cast<std::uint16_t>(t.length[previous] + 1);
      ++next;
      if (next == mask + 1 && next < kTableSize) {
        ++width;
        mask = 2 * mask + 1;
      }
    }
    previous = code;
    previous_pos = pos;
    pos += len;
  }
  // Pixels that the stream does not supply are 0.
  if (pos < size) std::memset(out + pos, 0, static_cast<std::size_t>(size - pos));
  return 1;
}

VORTANE_API void un_interlace(gif_handle* h) {
  if (h != nullptr && h->data != nullptr && !rows_in_order(h)) diag::malloc_error();
}

// A failed reordering would leave the rows interlaced: the read fails instead.
VORTANE_API void readgif(gif_handle** handle) {
  if (handle == nullptr || *handle == nullptr || (*handle)->data == nullptr) return;
  if (!LZWDecode(handle) || *handle == nullptr) return;
  if ((*handle)->interlace && !rows_in_order(*handle)) gif_err(handle, 0, "malloc error\n");
}

}  // extern "C"
