// The GIF writer and its colour quantiser: files it writes read back identically with giflib
// and with the library's reader, the header bytes it chooses for 1, 2, 3 and 256 colours, the
// comment and transparency blocks, the caller's pixels left alone, the exact-colour shortcut,
// the median cut and dithering, and the errors it raises.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gif_files.hpp"
#include "host_fixture.hpp"
#include "vortane/gif.h"

namespace {

using namespace gif_files;
using vortane::testing::CommandTest;

// Writes an indexed image with the library; the raised errors, empty on success.
std::vector<std::string> write_indexed(const std::string& path, Indexed im, int ncolors = -1, const char* comment = "",
                                       int transparent = -1) {
  Bytes r(256), g(256), b(256);
  for (int k = 0; k < im.colours(); ++k) r[k] = im.palette[3 * k], g[k] = im.palette[3 * k + 1], b[k] = im.palette[3 * k + 2];
  gif_handle* h = creategif(path.c_str(), im.pixels.data(), im.width, im.height, 0, 0,
                            ncolors < 0 ? im.colours() : ncolors, transparent, comment, r.data(), g.data(), b.data());
  if (h != nullptr) writegif(&h);
  fermgif(&h);
  return sarnel::take_errors();
}

// Writes a true-colour image (3 bytes per pixel); the palette size chosen.
struct TrueColour {
  int width, height;
  Bytes rgb;
};
int write_rgb(const std::string& path, const TrueColour& im, int quant, int nodither, int ncolors) {
  Bytes copy = im.rgb;
  gif_handle* h = creategif(path.c_str(), copy.data(), im.width, im.height, quant, nodither, ncolors, -1, nullptr,
                            nullptr, nullptr, nullptr);
  EXPECT_NE(h, nullptr);
  if (h == nullptr) return 0;
  const int n = h->ncolors;
  writegif(&h);
  fermgif(&h);
  EXPECT_EQ(copy, im.rgb) << "the caller's pixels must not change";
  return n;
}

// The colour of every pixel of a file, as the library reads it.
Bytes colours_read(const std::string& path) {
  gif_handle* h = opengif(path.c_str());
  readgif(&h);
  Bytes out;
  if (h == nullptr) return out;
  for (int p = 0; p < h->size; ++p) out.insert(out.end(), {h->red[h->data[p]], h->green[h->data[p]], h->blue[h->data[p]]});
  fermgif(&h);
  return out;
}

TrueColour gradient(int width, int height) {
  TrueColour im{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      im.rgb.insert(im.rgb.end(), {static_cast<unsigned char>(x * 255 / (width - 1)),
                                   static_cast<unsigned char>(y * 255 / (height - 1)),
                                   static_cast<unsigned char>((x + y) * 127 / (width + height))});
  return im;
}

class GifWriter : public CommandTest {
 protected:
  void TearDown() override {
    sarnel::take_errors();
    CommandTest::TearDown();
  }
};

TEST_F(GifWriter, IndexedImagesReadBackIdenticallyWithGiflibAndTheReader) {
  struct Case {
    int width, height, colours;
    unsigned char flags;  // the screen descriptor's flags byte
    int code_size;
  };
  const Case cases[] = {
      {13, 7, 2, 0xF0, 2}, {9, 9, 3, 0xF1, 2}, {20, 11, 5, 0xF2, 3}, {33, 17, 16, 0xF3, 4},
      {300, 200, 256, 0xF7, 8},  // tables that fill and restart
      {1, 1, 2, 0xF0, 2},        {4097, 3, 256, 0xF7, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.colours) + " colours");
    const std::string path = scratch_file("written.gif");
    const Indexed im = pattern(c.width, c.height, c.colours, 7);
    ASSERT_EQ(write_indexed(path, im), std::vector<std::string>{});
    const Bytes file = read_file(path);
    const int entries = 2 << (c.flags & 7);
    ASSERT_GT(file.size(), static_cast<std::size_t>(13 + 3 * entries + 11));
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 6), Bytes({'G', 'I', 'F', '8', '7', 'a'}));
    EXPECT_EQ(file[10], c.flags);
    EXPECT_EQ(file[13 + 3 * entries + 10], c.code_size);
    EXPECT_EQ(file.back(), 0x3B);

    Indexed peer;
    ASSERT_TRUE(giflib_read(path, peer));
    EXPECT_EQ(peer.pixels, im.pixels);
    Bytes padded = im.palette;
    padded.resize(static_cast<std::size_t>(3 * entries), 0);
    EXPECT_EQ(peer.palette, padded);

    gif_handle* h = opengif(path.c_str());
    readgif(&h);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h->data, h->data + h->size), im.pixels);
    EXPECT_EQ(h->ncolors, entries);
    fermgif(&h);
  }
}

TEST_F(GifWriter, OneColourCommentTransparencyAndNoTable) {
  // A single colour is written with a 2-entry table.
  const std::string path = scratch_file("one.gif");
  Indexed flat{6, 4, Bytes(24, 0), {10, 20, 30}};
  ASSERT_EQ(write_indexed(path, flat), std::vector<std::string>{});
  Bytes file = read_file(path);
  EXPECT_EQ(file[10], 0xF0);
  EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 19), Bytes({10, 20, 30, 0, 0, 0}));
  Indexed peer;
  ASSERT_TRUE(giflib_read(path, peer));
  EXPECT_EQ(peer.pixels, flat.pixels);

  // A comment of 300 characters: GIF89a, sub-blocks of 255 and 45 bytes; then transparency.
  const std::string comment(300, 'c');
  const Indexed im = pattern(8, 8, 4);
  ASSERT_EQ(write_indexed(path, im, -1, comment.c_str(), 3), std::vector<std::string>{});
  file = read_file(path);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 6), Bytes({'G', 'I', 'F', '8', '9', 'a'}));
  std::size_t at = 13 + 12;
  EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 3), Bytes({0x21, 0xFE, 255}));
  at += 3 + 255;
  EXPECT_EQ(file[at], 45);
  at += 1 + 45;
  EXPECT_EQ(file[at], 0);
  EXPECT_EQ(Bytes(file.begin() + at + 1, file.begin() + at + 9), Bytes({0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 3, 0x00}));
  EXPECT_EQ(file[at + 9], 0x2C);
  ASSERT_TRUE(giflib_read(path, peer));
  EXPECT_EQ(peer.pixels, im.pixels);

  // No palette: no global table, 8 bits per pixel; the reader gives a 0 x 3 table.
  Indexed bare = pattern(10, 5, 256);
  ASSERT_EQ(write_indexed(path, bare, 0), std::vector<std::string>{});
  file = read_file(path);
  EXPECT_EQ(file[10], 0x07);
  gif_handle* h = opengif(path.c_str());
  readgif(&h);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->ncolors, 0);
  EXPECT_EQ(Bytes(h->data, h->data + h->size), bare.pixels);
  fermgif(&h);
}

TEST_F(GifWriter, StandardOutput) {
  // ">" writes to the standard output, which the handle flushes and leaves open.
  const Indexed im = pattern(21, 8, 16);
  const std::string to_file = scratch_file("named.gif"), to_stdout = scratch_file("stdout.gif");
  ASSERT_EQ(write_indexed(to_file, im), std::vector<std::string>{});
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int fd = ::open(to_stdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ::dup2(fd, 1);
  const auto errors = write_indexed(">", im);
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(fd);
  ::close(saved);
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_EQ(read_file(to_stdout), read_file(to_file));
}

TEST_F(GifWriter, TheHandleOwnsACopyOfIndexedPixels) {
  Indexed im = pattern(16, 16, 4);
  const Bytes before = im.pixels;
  Bytes r(256, 1), g(256, 2), b(256, 3);
  gif_handle* h = creategif(scratch_file("owned.gif").c_str(), im.pixels.data(), 16, 16, 0, 0, 4, -1, "", r.data(),
                            g.data(), b.data());
  ASSERT_NE(h, nullptr);
  EXPECT_NE(h->data, im.pixels.data());
  writegif(&h);
  fermgif(&h);  // frees the copy; the sanitizer build would catch a free of the caller's buffer
  EXPECT_EQ(im.pixels, before);
}

TEST_F(GifWriter, QuantiserKeepsFewColoursExactly) {
  // Three colours given out of order: the palette holds them sorted by their 24-bit value.
  TrueColour im{5, 2, {}};
  const unsigned char colours[3][3] = {{200, 1, 1}, {3, 250, 7}, {3, 250, 6}};
  const int order[10] = {0, 1, 2, 2, 1, 0, 0, 0, 1, 2};
  for (int k : order) im.rgb.insert(im.rgb.end(), colours[k], colours[k] + 3);
  Bytes out(10), r(256, 9), g(256, 9), b(256, 9);
  int n = 0;
  quantize(im.rgb.data(), out.data(), 5, 2, 8, &n, 0, r.data(), g.data(), b.data());
  ASSERT_EQ(n, 3);
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 9), Bytes({3, 3, 200, 0, 0, 0, 0, 0, 9}));
  EXPECT_EQ(Bytes(g.begin(), g.begin() + 3), Bytes({250, 250, 1}));
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), Bytes({6, 7, 1}));
  EXPECT_EQ(out, Bytes({2, 1, 0, 0, 1, 2, 2, 2, 1, 0}));
  // Asking for fewer colours than the image has goes to the median cut.
  quantize(im.rgb.data(), out.data(), 5, 2, 2, &n, 0, r.data(), g.data(), b.data());
  EXPECT_EQ(n, 2);

  // Through the writer, exactly 256 colours survive a round trip; a single colour too.
  for (int colours_wanted : {256, 1}) {
    TrueColour many{32, 16, {}};
    for (int p = 0; p < 512; ++p) {
      const int k = (p * 37) % colours_wanted;
      many.rgb.insert(many.rgb.end(), {static_cast<unsigned char>(k), static_cast<unsigned char>(255 - k),
                                       static_cast<unsigned char>(k * 3)});
    }
    const std::string path = scratch_file("exact.gif");
    EXPECT_EQ(write_rgb(path, many, 1, 0, 256), colours_wanted == 256 ? 256 : 2);
    EXPECT_EQ(colours_read(path), many.rgb) << colours_wanted;
  }
}

TEST_F(GifWriter, MedianCutAndDithering) {
  // Two clusters at opposite corners: the first split separates them exactly.
  TrueColour two{8, 8, {}};
  for (int p = 0; p < 64; ++p) {
    const unsigned char v = (p / 3) % 2 ? 255 : 0;
    two.rgb.insert(two.rgb.end(), {v, v, v});
  }
  const std::string path = scratch_file("cut.gif");
  for (int nodither : {0, 1}) {
    EXPECT_EQ(write_rgb(path, two, -1, nodither, 2), 2);
    EXPECT_EQ(colours_read(path), two.rgb) << nodither;
  }
  // One colour under the median cut: one box, coloured by its cell's centre, 255 / 31 per cell.
  TrueColour flat{3, 3, {}};
  for (int p = 0; p < 9; ++p) flat.rgb.insert(flat.rgb.end(), {100, 150, 200});
  EXPECT_EQ(write_rgb(path, flat, -1, 1, 16), 2);
  const Bytes got = colours_read(path);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), Bytes({12 * 255 / 31, 18 * 255 / 31, 25 * 255 / 31}));

  // Grey between a black and a white column, to 2 colours: the cut puts black and grey in one
  // box (cells 0 ... 16, colour 8 * 255 / 31 = 65) and white in the other (255). Mapped, the grey
  // becomes 65; dithered, it becomes a mixture of 65 and 255 whose mean is the grey.
  TrueColour grey{40, 40, {}};
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const unsigned char v = x == 0 ? 0 : (x == 39 ? 255 : 128);
      grey.rgb.insert(grey.rgb.end(), {v, v, v});
    }
  for (int nodither : {1, 0}) {
    EXPECT_EQ(write_rgb(path, grey, 1, nodither, 2), 2);
    const Bytes back = colours_read(path);
    ASSERT_EQ(back.size(), grey.rgb.size());
    double sum = 0;
    int count = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 2; x < 38; ++x) {
        const unsigned char v = back[3 * static_cast<std::size_t>(y * 40 + x)];
        EXPECT_TRUE(v == 65 || v == 255) << int(v);
        sum += v, ++count;
      }
    if (nodither) {
      EXPECT_EQ(sum / count, 65.0);
    } else {
      EXPECT_NEAR(sum / count, 128.0, 3.0);
    }
  }

  // A smooth gradient of 4096 colours: at most the colours asked for, each of them used, and
  // without dithering every pixel near its colour.
  const TrueColour grad = gradient(64, 64);
  for (int nodither : {0, 1}) {
    for (int wanted : {16, 200}) {
      const int n = write_rgb(path, grad, 1, nodither, wanted);
      EXPECT_LE(n, wanted <= 16 ? 16 : 256);
      Indexed peer;
      ASSERT_TRUE(giflib_read(path, peer));
      int distinct = 0;
      std::vector<bool> used(256, false);
      for (unsigned char k : peer.pixels)
        if (!used[k]) used[k] = true, ++distinct;
      EXPECT_LE(distinct, wanted);
      EXPECT_GT(distinct, wanted / 2);
      const Bytes back = colours_read(path);
      ASSERT_EQ(back.size(), grad.rgb.size());
      double worst = 0;
      for (std::size_t i = 0; i < back.size(); ++i) worst = std::max(worst, std::fabs(double(back[i]) - grad.rgb[i]));
      if (nodither) {
        EXPECT_LT(worst, wanted <= 16 ? 100 : 40);
      }
    }
  }
}

TEST_F(GifWriter, ErrorsAreRaisedAndTheHandleReleased) {
  Indexed im = pattern(4, 4, 4);
  Bytes r(256), g(256), b(256);
  const auto create = [&](const std::string& path, int w, int h, unsigned char* px, int ncolors, int transparent = -1) {
    gif_handle* handle = creategif(path.c_str(), px, w, h, 0, 0, ncolors, transparent, "", r.data(), g.data(), b.data());
    fermgif(&handle);
    return sarnel::take_errors();
  };
  const std::string ok = scratch_file("e.gif");
  using Errors = std::vector<std::string>;
  EXPECT_EQ(create(ok, 0, 4, im.pixels.data(), 4), Errors{"creategif: bad image size 0 x 4\n"});
  EXPECT_EQ(create(ok, 70000, 1, im.pixels.data(), 4), Errors{"creategif: bad image size 70000 x 1\n"});
  EXPECT_EQ(create(ok, 65535, 65535, im.pixels.data(), 4), Errors{"creategif: bad image size 65535 x 65535\n"});
  EXPECT_EQ(create(ok, 4, 4, nullptr, 4), Errors{"creategif: bad image size 4 x 4\n"});
  EXPECT_EQ(create(std::string(256, 'x'), 4, 4, im.pixels.data(), 4), Errors{"GIF file name too long (256 bytes)\n"});
  EXPECT_EQ(create("/nonexistent/dir/x.gif", 4, 4, im.pixels.data(), 4), Errors{"create err 2 on /nonexistent/dir/x.gif\n"});
  EXPECT_EQ(create(ok, 4, 4, im.pixels.data(), -1), Errors{"creategif: bad number of colors\n"});
  EXPECT_EQ(create(ok, 4, 4, im.pixels.data(), 4, 256), Errors{"creategif: bad transparent index 256\n"});
  im.pixels[5] = 9;
  EXPECT_EQ(create(ok, 4, 4, im.pixels.data(), 4), Errors{"creategif: pixel index 9 beyond the 4 colours\n"});

  // A full device: the failure comes out at the latest when the buffer goes, and is raised.
  const Indexed big = pattern(512, 512, 256);
  Bytes px = big.pixels;
  gif_handle* h = creategif("/dev/full", px.data(), 512, 512, 0, 0, 256, -1, "", r.data(), g.data(), b.data());
  if (h != nullptr) writegif(&h);
  EXPECT_EQ(h, nullptr);
  const auto errors = sarnel::take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0] == "write err 28\n" || errors[0].rfind("GIF Truncated write", 0) == 0) << errors[0];
  // Nothing happens through a released handle.
  EXPECT_EQ(writegif(&h), 0);
  EXPECT_EQ(gif_write(&h, px.data(), 4), 0);
  EXPECT_EQ(LZWEncode(&h), 0);
}

TEST_F(GifWriter, StepRoutinesOutsideAQuantisationDoNothing) {
  EXPECT_EQ(tstnbcols(4), 0);
  EXPECT_EQ(biggestcube(), -1);
  EXPECT_EQ(nearest(1, 2, 3), -1);
  makehisto();
  splitcubes();
  splitcube(0);
  rsplit(0);
  gsplit(0);
  bsplit(0);
  cubmmx(0);
  makecmap();
  findcolor(0);
  applycmap();
  dither();
  tstcub();
  int n = 5;
  quantize(nullptr, nullptr, 1, 1, 4, &n, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(n, 0);
}

}  // namespace
