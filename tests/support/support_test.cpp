// The library's internal support layer, compiled into this program: the diagnostic channel and
// the keyword parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "support/diagnostics.hpp"
#include "support/keywords.hpp"
#include "support/work_array.hpp"
#include "vortane/runtime.h"

namespace {

namespace diag = vortane::diag;

// Gathers redirected lines in the order they arrive, each with its stream, so a test can check the
// text, the channel and the sequence together.
struct Collected {
  std::vector<std::pair<diag::Stream, std::string>> lines;
};

// The context must point to a live Collected. emplace_back builds a std::string from the text, so
// the record does not depend on the caller's buffer afterwards.
void collect(void* context, diag::Stream stream, const char* text) {
  static_cast<Collected*>(context)->lines.emplace_back(stream, text);
}

TEST(Diagnostics, LinesGoToTheirStreamsUnlessRedirected) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(diag::arguments_error("MFAM_x"), 0);
  EXPECT_EQ(diag::error("MFAM_y"), 0);
  EXPECT_EQ(diag::malloc_error(), 0);
  diag::write(diag::Stream::output, "to stdout\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MFAM_x arguments error\nMFAM_y error\nmalloc error\n");
}

TEST(Diagnostics, ARedirectCollectsEveryLineAndIsUndoneByItsGuard) {
  Collected got;
  const std::string long_name(1000, 'n');
  testing::internal::CaptureStderr();
  {
    // The inner block sets the redirect's lifetime: the guard ends at its closing brace, before
    // "after" is written, and got is declared outside so that it outlives the guard.
    diag::ScopedRedirect guard(collect, &got);
    diag::fail("first\n");
    diag::writef(diag::Stream::output, "%d %s\n", 7, "x");
    diag::arguments_error(long_name.c_str());  // longer than any fixed line buffer
  }
  diag::fail("after\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "after\n");
  ASSERT_EQ(got.lines.size(), 3u);
  EXPECT_EQ(got.lines[0], std::make_pair(diag::Stream::error, std::string("first\n")));
  EXPECT_EQ(got.lines[1], std::make_pair(diag::Stream::output, std::string("7 x\n")));
  EXPECT_EQ(got.lines[2].second, long_name + " arguments error\n");
}

TEST(Keywords, ExactMatchInTableOrder) {
  // The second "lin" shows that the first entry wins, giving 0 and not 9. The empty keyword makes
  // "" a match with code 5.
  static constexpr vortane::Keyword table[] = {{"lin", 0}, {"log", 1}, {"lin", 9}, {"", 5}};
  struct Case {
    const char* text;
    int result;
    int code;
  } cases[] = {{"lin", 1, 0}, {"log", 1, 1}, {"", 1, 5}, {"li", 0, -1}, {"line", 0, -1}, {"LIN", 0, -1},
               {nullptr, 0, -1}};
  for (const Case& c : cases) {
    // No table entry has the code -1, so a refused text must leave it unchanged.
    int code = -1;
    EXPECT_EQ(vortane::parse_keyword(c.text, &code, table), c.result) << (c.text ? c.text : "null");
    EXPECT_EQ(code, c.code) << (c.text ? c.text : "null");
  }
  EXPECT_EQ(vortane::parse_keyword("lin", nullptr, table), 0);
}

// Work arrays small and large (their own 2 MiB-aligned mapping), with huge pages on and off:
// zero-filled or copied, moved without a copy, and released once.
TEST(WorkArray, SmallAndLargeBlocksHoldWhatTheyWereGiven) {
  for (int huge : {1, 0}) {
    vortane_set_huge_pages(huge);
    for (std::size_t n : {std::size_t{0}, std::size_t{1000}, (std::size_t{2} << 20) / sizeof(double),
                          (std::size_t{5} << 20) / sizeof(double) + 3}) {
      vortane::WorkArray<double> zeros(n);
      ASSERT_TRUE(zeros) << n;
      ASSERT_EQ(zeros.size(), n);
      std::size_t nonzero = 0;
      for (double v : zeros) nonzero += v != 0.0;
      EXPECT_EQ(nonzero, 0u) << n;
#ifndef __SANITIZE_ADDRESS__  // (the sanitizer's builds keep large blocks on its heap)
      if (huge == 1 && n * sizeof(double) >= (std::size_t{2} << 20)) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(zeros.data()) % (std::uintptr_t{2} << 20), 0u) << n;
      }
#endif

      std::vector<double> values(n);
      std::iota(values.begin(), values.end(), 0.5);
      vortane::WorkArray<double> copy{std::span<const double>(values)};
      ASSERT_TRUE(copy);
      EXPECT_TRUE(std::equal(values.begin(), values.end(), copy.begin())) << n;
      const double* where = copy.data();
      vortane::WorkArray<double> moved(std::move(copy));
      EXPECT_EQ(moved.data(), where);
      EXPECT_FALSE(copy);
      zeros = std::move(moved);  // releases the zeros' block, takes the copy's
      EXPECT_EQ(zeros.data(), where);
      EXPECT_TRUE(std::equal(values.begin(), values.end(), zeros.begin())) << n;
    }
  }
  vortane_set_huge_pages(1);
  EXPECT_EQ(vortane_huge_pages(), 1);
}

#ifndef __SANITIZE_ADDRESS__  // (the sanitizer's builds keep large blocks on its heap)
// A large block released is kept for the next one that fits in it: the same pages, written by
// their last user, and zero-filled again for an array that asks for zeros.
TEST(WorkArray, ALargeBlockReleasedIsReusedAndZeroedAgain) {
  vortane_set_huge_pages(0);  // gives back whatever was kept
  vortane_set_huge_pages(1);
  const std::size_t n = (std::size_t{4} << 20) / sizeof(double) + 5;
  const double* where = nullptr;
  {
    vortane::WorkArray<double> written(n, vortane::unfilled);
    ASSERT_TRUE(written);
    std::fill(written.begin(), written.end(), 1.5);
    where = written.data();
  }
  vortane::WorkArray<double> zeros(n);
  ASSERT_TRUE(zeros);
  EXPECT_EQ(zeros.data(), where);
  EXPECT_EQ(static_cast<std::size_t>(std::count(zeros.begin(), zeros.end(), 0.0)), n);
  // One larger than every kept block maps its own.
  vortane::WorkArray<double> larger(2 * n);
  ASSERT_TRUE(larger);
  EXPECT_NE(larger.data(), where);
}
#endif

}  // namespace
