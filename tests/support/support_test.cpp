// The library's internal support layer, compiled into this program: the diagnostic channel and
// the keyword parser.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/diagnostics.hpp"
#include "support/keywords.hpp"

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

}  // namespace
