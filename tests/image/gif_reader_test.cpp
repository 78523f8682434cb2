// The GIF reader and the command readgif: files written by giflib read back exactly, in every
// layout a writer may choose; streams assembled by hand reach the decoder's corners (the code
// used before its definition, a full table without clear, damaged codes, truncation); and every
// hostile file gives its message through the host and frees what it took.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "failing_allocation.hpp"
#include "gif_files.hpp"
#include "host_fixture.hpp"
#include "vortane/gif.h"

namespace {

using namespace gif_files;
using vortane::testing::CommandTest;
using vortane::testing::Refusal;
using vortane::testing::Value;

// The host matrices readgif gives for an indexed image.
Value image_value(const Indexed& im) {
  std::vector<double> cm(im.pixels.size());
  for (int r = 0; r < im.height; ++r)
    for (int c = 0; c < im.width; ++c)
      cm[static_cast<std::size_t>(c) * im.height + r] = im.pixels[static_cast<std::size_t>(r) * im.width + c];
  return Value::matrix(im.height, im.width, cm);
}
Value palette_value(const Bytes& palette) {
  const int n = static_cast<int>(palette.size() / 3);
  std::vector<double> cm(palette.size());
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < 3; ++j) cm[static_cast<std::size_t>(j) * n + k] = palette[3 * static_cast<std::size_t>(k) + j];
  return Value::matrix(n, 3, cm);
}

// Opens and decodes path with the library's routines; null handle on failure.
struct Read {
  gif_handle* h = nullptr;
  explicit Read(const std::string& path) {
    h = opengif(path.c_str());
    readgif(&h);
  }
  ~Read() { fermgif(&h); }
  Bytes pixels() const { return Bytes(h->data, h->data + h->size); }
  Bytes palette() const {
    Bytes p;
    for (int k = 0; k < h->ncolors; ++k) p.insert(p.end(), {h->red[k], h->green[k], h->blue[k]});
    return p;
  }
};

class GifReader : public CommandTest {
 protected:
  void TearDown() override {
    sarnel::take_errors();
    CommandTest::TearDown();
  }
};

TEST_F(GifReader, ReadsWhatGiflibWrites) {
  struct Case {
    int width, height, colours;
    GiflibOptions options;
  };
  const Case cases[] = {
      {37, 23, 256, {}},                           // a table that fills and restarts
      {300, 200, 256, {}},                         // many restarts, many sub-blocks
      {16, 16, 2, {}},                             // the smallest code size
      {1, 1, 2, {}},                               // one pixel
      {45, 19, 16, {.interlace = true}},           // interlaced, every pass
      {5, 7, 4, {.interlace = true, .gif89 = true}},
      {30, 12, 64, {.local_table = true}},         // a local table over the global one
      {24, 9, 8, {.interlace = true, .local_table = true, .extensions = true}},
      {64, 40, 128, {.extensions = true}},         // comment, graphic control, application blocks
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(i));
    const std::string path = scratch_file("giflib_" + std::to_string(i++) + ".gif");
    const Indexed im = pattern(c.width, c.height, c.colours, static_cast<unsigned>(i));
    ASSERT_TRUE(giflib_write(path, im, c.options));
    Indexed peer;
    ASSERT_TRUE(giflib_read(path, peer));
    ASSERT_EQ(peer.pixels, im.pixels) << "giflib itself must read its file back";

    Read r(path);
    ASSERT_NE(r.h, nullptr) << error_of({{}, sarnel::take_errors(), "", 0, 0});
    EXPECT_EQ(r.h->width, c.width);
    EXPECT_EQ(r.h->height, c.height);
    EXPECT_EQ(r.h->gif89, c.options.gif89 || c.options.extensions ? 1 : 0);
    EXPECT_EQ(r.pixels(), im.pixels);
    EXPECT_EQ(r.palette(), peer.palette);

    auto out = call("readgif", {Value::string(path)}, 2);
    ASSERT_TRUE(out.ok()) << error_of(out);
    ASSERT_EQ(out.outputs.size(), 2u);
    EXPECT_EQ(out.outputs[0], image_value(im));
    EXPECT_EQ(out.outputs[1], palette_value(peer.palette));
  }
}

// Each allocation of a read failing in turn, the reordering of interlaced rows included: the
// command fails with a malloc message every time and never gives an image; with none failing it
// gives the image in natural row order.
TEST_F(GifReader, EveryFailedAllocationFailsTheRead) {
  const std::string path = scratch_file("interlaced_allocations.gif");
  const Indexed im = pattern(45, 19, 16, 3);
  ASSERT_TRUE(giflib_write(path, im, {.interlace = true}));
  int failed = 0;
  const auto last = vortane::testing::with_each_allocation_failing(
      [&] { return call("readgif", {Value::string(path)}, 2); },
      [&](const sarnel::Result& r, int nth) {
        const std::string message = error_of(r);
        EXPECT_TRUE(message.ends_with("malloc error\n")) << "allocation " << nth << ": " << message;
        EXPECT_TRUE(r.outputs.empty()) << "allocation " << nth;
        ++failed;
      },
      100);
  ASSERT_TRUE(last);
  ASSERT_TRUE(last->ok()) << error_of(*last);
  EXPECT_EQ(last->outputs[0], image_value(im));
  EXPECT_GE(failed, 3) << "the handle, the pixels, the rows in order";
}

TEST_F(GifReader, StandardInputAndAFileWithoutColourTable) {
  // "<" reads the standard input; the file has no colour table at all and no trailer.
  CodePacker p(8);
  for (int code : {256, 10, 200, 258, 255, 257}) p.put(code);
  const std::string path = scratch_file("no_table.gif");
  write_file(path, concat(header(3, 2, 0, false, "GIF87a"), p.stream()));
  ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
  auto out = call("readgif", {Value::string("<")}, 2);
  ASSERT_TRUE(out.ok()) << error_of(out);
  EXPECT_EQ(out.outputs[0], Value::matrix_rows({{10, 200, 10}, {200, 255, 0}}));
  EXPECT_EQ(out.outputs[1].rows, 0);
  EXPECT_EQ(out.outputs[1].cols, 3);
  Read r(path);
  ASSERT_NE(r.h, nullptr);
  EXPECT_EQ(r.h->gif89, 0);
  EXPECT_EQ(r.h->ncolors, 0);
  EXPECT_EQ(r.h->bits, 8);
}

TEST_F(GifReader, DecoderCorners) {
  // Each stream with the pixels it must give in a 10 x 1 image (undecoded pixels are 0).
  struct Case {
    const char* what;
    std::vector<int> codes;
    Bytes expected;
    const char* message;  // on the standard error stream
  };
  const Case cases[] = {
      {"a code used as it is defined", {4, 1, 6, 7, 5}, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0}, ""},
      {"no leading clear code", {2, 3, 6, 5}, {2, 3, 2, 3, 0, 0, 0, 0, 0, 0}, ""},
      {"a clear code in the middle", {4, 1, 2, 6, 4, 3, 6, 5}, {1, 2, 1, 2, 3, 3, 3, 0, 0, 0}, ""},
      {"a code beyond the next entry", {4, 1, 7, 1}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "GIF LZW code 7 refers to no entry\n"},
      {"a first code that is no pixel", {4, 6, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "GIF LZW code 6 refers to no entry\n"},
      {"more pixels than the image", {4, 1, 6, 7, 8, 9, 5}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, ""},
      {"no end code", {4, 3, 2}, {3, 2, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    CodePacker p(2);
    for (int code : c.codes) p.put(code);
    const std::string path = scratch_file("corner.gif");
    write_file(path, concat(header(10, 1, 2), p.stream(2)));
    ::testing::internal::CaptureStderr();
    Read r(path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.what;
    ASSERT_NE(r.h, nullptr) << c.what;
    EXPECT_EQ(r.pixels(), c.expected) << c.what;
  }
}

TEST_F(GifReader, FullTableWithoutClearCode) {
  // 4090 codes fill the table to 4096 entries; the decoder keeps 12-bit codes after that.
  CodePacker p(2);
  p.put(4);
  Bytes expected;
  for (int k = 0; k < 4095; ++k) {
    p.put(k % 4);
    expected.push_back(static_cast<unsigned char>(k % 4));
  }
  for (int code : {3, 2, 1}) {
    p.put(code);
    expected.push_back(static_cast<unsigned char>(code));
  }
  p.put(5);
  const std::string path = scratch_file("full_table.gif");
  write_file(path, concat(header(static_cast<int>(expected.size()), 1, 2), p.stream()));
  Read r(path);
  ASSERT_NE(r.h, nullptr);
  EXPECT_EQ(r.pixels(), expected);
}

TEST_F(GifReader, TruncatedDataGivesZeros) {
  const Indexed im = pattern(40, 30, 16);
  const std::string full = scratch_file("whole.gif");
  ASSERT_TRUE(giflib_write(full, im));
  Bytes bytes = read_file(full);
  // Without the trailer the image is whole; cut into the data it keeps a decoded head.
  for (std::size_t cut : {std::size_t{1}, std::size_t{2}, bytes.size() / 2}) {
    const std::string path = scratch_file("cut.gif");
    write_file(path, Bytes(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(cut)));
    ::testing::internal::CaptureStderr();
    Read r(path);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(r.h, nullptr) << cut;
    // Cut inside a sub-block: the short block, then the missing count of the next, are reported.
    if (cut > 2) {
      EXPECT_EQ(err.rfind("GIF block read (", 0), 0u) << err;
    } else {
      EXPECT_EQ(err, cut == 2 ? "GIF block count read err 0\n" : "") << cut;
    }
    const Bytes got = r.pixels();
    ASSERT_EQ(got.size(), im.pixels.size());
    if (cut <= 2) {
      EXPECT_EQ(got, im.pixels) << cut;
    } else {
      std::size_t same = 0;
      while (same < got.size() && got[same] == im.pixels[same]) ++same;
      EXPECT_GT(same, 0u);
      EXPECT_LT(same, got.size());
      for (std::size_t k = same; k < got.size(); ++k) ASSERT_EQ(got[k], 0) << "pixel " << k;
    }
  }
}

TEST_F(GifReader, HostileFilesAreRefusedWithTheirMessage) {
  const std::string ok_path = scratch_file("valid.gif");
  ASSERT_TRUE(giflib_write(ok_path, pattern(8, 4, 4)));
  const Bytes valid = read_file(ok_path);  // header 6, screen 7, table 12, descriptor 10
  const auto prefix = [&](std::size_t n) { return Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n)); };
  const auto with_code_size = [](int s) {
    Bytes b = header(4, 4, 2);
    b.insert(b.end(), {static_cast<unsigned char>(s), 1, 0, 0});
    return b;
  };
  Bytes big = header(65535, 65535, 1), empty_width = header(0, 5, 1), empty_height = header(5, 0, 1);
  Bytes trailer_first = prefix(25), bad_block = prefix(25), bad_signature = valid, cut_ext = prefix(25);
  trailer_first.push_back(0x3B);
  bad_block.push_back(0x00);
  bad_signature[3] = '9';
  cut_ext.insert(cut_ext.end(), {0x21, 0xFE, 5, 'a', 'b'});

  struct Case {
    const char* name;
    Bytes bytes;
    std::string message;  // after the path, where the message names it
  };
  const std::string f = scratch_file("hostile.gif");
  const Case cases[] = {
      {"empty file", {}, f + ": not a GIF file\n"},
      {"bad signature", bad_signature, f + ": not a GIF file\n"},
      {"cut signature", prefix(4), f + ": not a GIF file\n"},
      {"cut screen descriptor", prefix(10), "incorrect GIF file " + f + "\n"},
      {"cut colour table", prefix(20), "could not read GIF colormap\n"},
      {"nothing after the table", prefix(25), "GIF read err 0\n"},
      {"cut extension", cut_ext, "GIF read err 0\n"},
      {"trailer before any image", trailer_first, "Terminator char found!!\n"},
      {"unknown block", bad_block, "bad info in GIF file\n"},
      {"cut image descriptor", prefix(30), "could not read GIF image format\n"},
      {"zero width", empty_width, "empty GIF image (0 x 5)\n"},
      {"zero height", empty_height, "empty GIF image (5 x 0)\n"},
      {"too many pixels", big, "GIF image too large (65535 x 65535)\n"},
      {"code size 1", with_code_size(1), "bad LZW code size 1 in GIF file\n"},
      {"code size 12", with_code_size(12), "bad LZW code size 12 in GIF file\n"},
      {"code size 255", with_code_size(255), "bad LZW code size 255 in GIF file\n"},
  };
  for (const Case& c : cases) {
    write_file(f, c.bytes);
    auto r = call("readgif", {Value::string(f)}, 2);
    EXPECT_EQ(error_of(r), c.message) << c.name;
    EXPECT_TRUE(r.outputs.empty()) << c.name;
    EXPECT_NE(r.console.find("ERROR IN INTERFACE ROUTINE"), std::string::npos) << c.name;
    // The routines themselves: null handle, the same message raised.
    gif_handle* h = opengif(f.c_str());
    readgif(&h);
    EXPECT_EQ(h, nullptr) << c.name;
    EXPECT_EQ(sarnel::take_errors(), std::vector<std::string>{c.message}) << c.name;
  }
}

TEST_F(GifReader, CommandArgumentsAndPaths) {
  const std::string long_name(256, 'a'), longest_name(255, 'a');
  const std::vector<Refusal> cases = {
      {{}, 1, "readgif : You must give the name of a GIF file\n"},
      {{Value::scalar(1)}, 1, "readgif : the image name must be a string\n"},
      {{Value::string("x.gif")}, 3, "readgif : You must give at most 2 output arguments\n"},
      {{Value::string("/nonexistent/file.gif")}, 1, "open err 2 on /nonexistent/file.gif\n"},
      {{Value::string(longest_name)}, 1, "open err 2 on " + longest_name + "\n"},
      {{Value::string(long_name)}, 1, "GIF file name too long (256 bytes)\n"},
  };
  expect_refusals("readgif", cases);
  // Releasing nothing is harmless.
  gif_handle* none = nullptr;
  fermgif(&none);
  fermgif(nullptr);
  un_interlace(nullptr);
  readgif(nullptr);
  EXPECT_EQ(LZWDecode(&none), 0);
  char buf[255];
  EXPECT_EQ(gif_rdblock(&none, buf), -1);
}

}  // namespace
