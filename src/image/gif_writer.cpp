// GIF writer: one image with a global colour table, LZW-compressed.
//
// creategif writes the file up to the image data (signature, screen descriptor, colour table,
// optional comment and transparency extensions, image descriptor); writegif adds the compressed
// pixels and the trailer; fermgif closes the file.
//
// The compressor is the classic hashed LZW of GIF. The string table maps (prefix code, next
// pixel) to a code; the current string grows pixel by pixel while the table knows it, and when
// it does not, the code of the current string is written, the extended string becomes a new
// code, and the pixel starts a new string. Codes start one bit wider than the pixels (at least
// 3 bits), grow by one bit when the next free code no longer fits (up to 12 bits), and when the
// table would reach 4096 codes a clear code is written and the table starts again. Codes are
// packed least-significant bit first into data sub-blocks of 254 bytes.
//
// The string table is an open-addressing hash of 8192 slots, probed linearly from a
// multiplicative hash of the key (pixel << 12) + prefix code. At most 4096 strings are held, so
// it is never more than half full and a failed search (one per code written) ends after a slot
// or two; each slot packs the key and its code in 32 bits, so the table stays in the first-level
// cache. Which table finds the strings does not change a byte of the output.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "gif_internal.hpp"
#include "vortane/gif.h"

namespace {

constexpr int kHashBits = 13;
constexpr int kHashSize = 1 << kHashBits;  // at most half full: 4096 strings at a time
constexpr int kMaxCodes = 4096;
constexpr int kMaxBits = 12;

// Bytes on their way to the file: sub-blocks gathered into one buffer, written in large pieces.
class BlockWriter {
 public:
  explicit BlockWriter(gif_handle** handle) : handle_(handle) {}
  bool ok() const { return *handle_ != nullptr; }

  __attribute__((always_inline)) void byte(unsigned char c) {
    block_[count_++] = c;
    if (count_ >= 254) flush_block();
  }
  // Writes the pending sub-block, if any.
  void flush_block() {
    if (count_ == 0) return;
    out_[used_++] = static_cast<unsigned char>(count_);
    std::memcpy(out_ + used_, block_, static_cast<std::size_t>(count_));
    used_ += count_;
    count_ = 0;
    if (used_ > kBuffer - 256) flush();
  }
  void flush() {
    if (used_ > 0 && ok()) gif_write(handle_, out_, used_);
    used_ = 0;
  }

 private:
  static constexpr int kBuffer = 1 << 16;
  gif_handle** handle_;
  unsigned char block_[256];
  int count_ = 0;
  unsigned char out_[kBuffer];
  int used_ = 0;
};

class Encoder {
 public:
  Encoder(gif_handle** handle, int bits) : out_(handle) {
    init_bits_ = (bits < 2 ? 2 : bits) + 1;
    clear_ = 1 << (init_bits_ - 1);
    eof_ = clear_ + 1;
  }

  void run(const unsigned char* data, std::int64_t size) {
    reset_table();
    n_bits_ = init_bits_;
    maxcode_ = (1 << n_bits_) - 1;
    output(clear_);
    int ent = data[0];
    for (std::int64_t i = 1; i < size; ++i) {
      const int c = data[i];
      const std::uint32_t key = static_cast<std::uint32_t>((c << kMaxBits) + ent);
      int slot = static_cast<int>((key * 2654435761u) >> (32 - kHashBits));
      std::uint32_t entry;
      bool found = false;
      while ((entry = table_[slot]) != kFree) {
        if ((entry >> kMaxBits) == key) {
          found = true;
          break;
        }
        slot = (slot + 1) & (kHashSize - 1);
      }
      if (found) {
        ent = static_cast<int>(entry & 0xFFF);
        continue;
      }
      output(ent);
      ent = c;
      if (free_ent_ < kMaxCodes) {
        table_[slot] = (key << kMaxBits) | static_cast<std::uint32_t>(free_ent_++);
      } else {
        // The table is full: start again.
        reset_table();
        clear_flag_ = true;
        output(clear_);
      }
      if (!out_.ok()) return;
    }
    output(ent);
    output(eof_);
    out_.flush();
  }

 private:
  void reset_table() {
    for (std::uint32_t& slot : table_) slot = kFree;
    free_ent_ = clear_ + 2;
  }

  __attribute__((always_inline)) void output(int code) {
    accum_ |= static_cast<std::uint32_t>(code) << cur_bits_;
    cur_bits_ += n_bits_;
    while (cur_bits_ >= 8) {
      out_.byte(static_cast<unsigned char>(accum_ & 0xff));
      accum_ >>= 8;
      cur_bits_ -= 8;
    }
    // The width for the codes that follow.
    if (free_ent_ > maxcode_ || clear_flag_) {
      if (clear_flag_) {
        n_bits_ = init_bits_;
        maxcode_ = (1 << n_bits_) - 1;
        clear_flag_ = false;
      } else {
        ++n_bits_;
        maxcode_ = n_bits_ == kMaxBits ? kMaxCodes : (1 << n_bits_) - 1;
      }
    }
    if (code == eof_) {
      while (cur_bits_ > 0) {
        out_.byte(static_cast<unsigned char>(accum_ & 0xff));
        accum_ >>= 8;
        cur_bits_ -= 8;
      }
      out_.flush_block();
    }
  }

  BlockWriter out_;
  int init_bits_, clear_, eof_;
  int n_bits_ = 0, maxcode_ = 0, free_ent_ = 0;
  bool clear_flag_ = false;
  std::uint32_t accum_ = 0;
  int cur_bits_ = 0;
  // A slot: the key (pixel << 12) + prefix code in the high 20 bits, the code of that string in
  // the low 12. The key of a free slot, all ones, is never stored: no string extends the
  // longest code 4095 before the table restarts.
  static constexpr std::uint32_t kFree = 0xFFFFFFFF;
  std::uint32_t table_[kHashSize];
};

void put16(std::vector<unsigned char>& b, int v) {
  b.push_back(static_cast<unsigned char>(v & 0xff));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

}  // namespace

extern "C" {

VORTANE_API int gif_write(gif_handle** handle, const unsigned char* buf, int len) {
  if (handle == nullptr || *handle == nullptr || (*handle)->stream == nullptr || buf == nullptr || len <= 0) return 0;
  errno = 0;
  const int written = static_cast<int>(std::fwrite(buf, 1, static_cast<std::size_t>(len), (*handle)->stream));
  if (written < len) {
    if (written == 0) gif_err(handle, 0, "write err %d\n", errno);
    else gif_err(handle, 0, "GIF Truncated write (%d -> %d)\n", len, written);
  }
  return written;
}

VORTANE_API int LZWEncode(gif_handle** handle) {
  if (handle == nullptr || *handle == nullptr || (*handle)->data == nullptr || (*handle)->size < 1) return 0;
  auto* encoder = new (std::nothrow) Encoder(handle, (*handle)->bits);
  if (encoder == nullptr) return gif_err(handle, 0, "malloc error\n");
  encoder->run((*handle)->data, (*handle)->size);
  delete encoder;
  return 0;
}

VORTANE_API int writegif(gif_handle** handle) {
  if (handle == nullptr || *handle == nullptr) return 0;
  const unsigned char code_size = static_cast<unsigned char>((*handle)->bits < 2 ? 2 : (*handle)->bits);
  gif_write(handle, &code_size, 1);
  if (*handle == nullptr) return 0;
  LZWEncode(handle);
  if (*handle == nullptr) return 0;
  const unsigned char end[2] = {0x00, 0x3B};
  gif_write(handle, end, 2);
  if (*handle == nullptr) return 0;
  // A buffered write that fails shows only when the buffer goes out: the file would be lost
  // without a word if this were left to the close.
  errno = 0;
  if (std::fflush((*handle)->stream) != 0) gif_err(handle, 0, "write err %d\n", errno);
  return 0;
}

VORTANE_API gif_handle* creategif(const char* path, unsigned char* pixels, int width, int height, int quant,
                                  int nodither, int ncolors, int transparent, const char* comment,
                                  unsigned char red[], unsigned char green[], unsigned char blue[]) {
  gif_handle* h = vortane::gif::new_handle(path);
  if (h == nullptr) return nullptr;
  // Sizes are 16-bit fields in the file, and the pixel count is held in 32 bits.
  if (pixels == nullptr || width < 1 || height < 1 || width > 65535 || height > 65535 ||
      static_cast<std::int64_t>(width) * height > VORTANE_GIF_MAX_PIXELS)
    return gif_err(&h, 0, "creategif: bad image size %d x %d\n", width, height), nullptr;
  if (quant == 0 && ncolors > 0 && (red == nullptr || green == nullptr || blue == nullptr))
    return gif_err(&h, 0, "creategif: bad number of colors\n"), nullptr;
  // The transparent index is one byte of the file: a larger one would name another colour.
  if (transparent > 255) return gif_err(&h, 0, "creategif: bad transparent index %d\n", transparent), nullptr;

  if (path == nullptr || std::strcmp(path, ">") == 0) {
    h->stream = stdout;
  } else {
    h->stream = std::fopen(path, "w+b");
    if (h->stream == nullptr) return gif_err(&h, 0, "create err %d on %s\n", errno, path), nullptr;
  }
  h->width = width;
  h->height = height;
  h->size = width * height;
  h->gif89 = comment != nullptr && comment[0] != '\0' ? 1 : 0;
  const std::size_t size = static_cast<std::size_t>(h->size);
  h->data = static_cast<unsigned char*>(std::malloc(size));
  if (h->data == nullptr) return gif_err(&h, 0, "malloc error\n"), nullptr;

  int n = 0;
  if (quant != 0) {
    const int flags = (nodither != 0 ? 1 : 0) | (quant < 0 ? 2 : 0);
    quantize(pixels, h->data, width, height, ncolors, &n, flags, h->red, h->green, h->blue);
    if (n < 1) return gif_err(&h, 0, "malloc error\n"), nullptr;
  } else {
    // A negative count is a bad number of colours, like a single colour in the bare count test.
    if (ncolors < 0) return gif_err(&h, 0, "creategif: bad number of colors\n"), nullptr;
    // The handle keeps a copy: the caller's pixels stay the caller's.
    std::memcpy(h->data, pixels, size);
    n = ncolors > 256 ? 256 : ncolors;
    if (n > 0) {
      std::memcpy(h->red, red, static_cast<std::size_t>(n));
      std::memcpy(h->green, green, static_cast<std::size_t>(n));
      std::memcpy(h->blue, blue, static_cast<std::size_t>(n));
    }
  }

  unsigned char flags;
  if (n == 0) {
    // No colour table: 8 bits per pixel, any index.
    flags = 0x07;
    h->bits = 8;
    h->ncolors = 0;
  } else {
    // The smallest table of 2^(b + 1) entries that holds n colours; one colour needs 2 entries
    // like two do.
    if (n > 256) n = 256;
    if (n < 2) n = 2;
    int v = 256, b = 8;
    while (v != 0 && v >= n) {
      v /= 2;
      --b;
    }
    flags = static_cast<unsigned char>(0xF0 | b);
    h->bits = b + 1;
    h->ncolors = 1 << h->bits;
  }
  if (quant == 0 && h->ncolors > 0) {
    for (std::size_t k = 0; k < size; ++k)
      if (h->data[k] >= h->ncolors)
        return gif_err(&h, 0, "creategif: pixel index %d beyond the %d colours\n", h->data[k], h->ncolors), nullptr;
  }

  std::vector<unsigned char> head(h->gif89 ? "GIF89a" : "GIF87a", (h->gif89 ? "GIF89a" : "GIF87a") + 6);
  put16(head, width);
  put16(head, height);
  head.insert(head.end(), {flags, 0, 0});
  for (int k = 0; k < h->ncolors; ++k) head.insert(head.end(), {h->red[k], h->green[k], h->blue[k]});
  if (h->gif89) {
    head.insert(head.end(), {0x21, 0xFE});
    const std::size_t len = std::strlen(comment);
    for (std::size_t at = 0; at < len; at += 255) {
      const std::size_t piece = len - at < 255 ? len - at : 255;
      head.push_back(static_cast<unsigned char>(piece));
      head.insert(head.end(), comment + at, comment + at + piece);
    }
    head.push_back(0);
  }
  if (transparent >= 0)
    head.insert(head.end(), {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, static_cast<unsigned char>(transparent), 0x00});
  head.push_back(0x2C);
  put16(head, 0);
  put16(head, 0);
  put16(head, width);
  put16(head, height);
  head.push_back(0);
  gif_write(&h, head.data(), static_cast<int>(head.size()));
  return h;  // null when the write failed
}

}  // extern "C"
