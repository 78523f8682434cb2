// Data in and out: load/save round trips and bad files, SVG plots, and a script run end to end
// compared with the same commands made through the host API.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "host_fixture.hpp"
#include "program.hpp"
#include "svg_check.hpp"

namespace {

using sarnel_test::read_file;
using sarnel_test::run_code;
using sarnel_test::run_program;
using sarnel_test::scratch;
using sarnel_test::write_file;

// Splits one line of a saved file at its commas and reads each field with strtod, so the doubles
// can be compared bit for bit with computed ones. Text that is no number reads as 0 and raises no
// error.
std::vector<double> parse_csv_row(const std::string& line) {
  std::vector<double> out;
  std::size_t i = 0;
  // The bound includes line.size() so that a field after a final comma still counts: "1," has size
  // 2 and gives 1, then an empty field read as 0. After the last field j is line.size(), so i goes
  // one past it and the loop ends. An empty line gives a single 0.
  while (i <= line.size()) {
    const std::size_t j = std::min(line.find(',', i), line.size());
    out.push_back(std::strtod(line.substr(i, j - i).c_str(), nullptr));
    i = j + 1;
  }
  return out;
}

TEST(LoadSave, RoundTripIsExact) {
  const auto dir = scratch("roundtrip");
  const std::string f = (dir / "m.csv").string();
  // Values that need all 17 digits, tiny and huge ones, a negative zero.
  const auto r = run_code("x = [0.1 -2/3 1e-300; 123456789.123456789 -0 6.02214076e23];\nsave('" + f + "', x);\ny = load('" + f +
                          "');\nprintf('%d %d %d\\n', size(y, 1), size(y, 2), all(all(x == y)));");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 3 1\n");
  // Row 1, column 2 is read from the file's own text, so the digits written are checked apart from
  // what load makes of them.
  EXPECT_EQ(parse_csv_row(read_file(f).substr(0, read_file(f).find('\n')))[1], -2.0 / 3.0);
}

TEST(LoadSave, ReadsBlankAndCommaSeparatedText) {
  const auto dir = scratch("formats");
  // Each data row uses another separator: runs of blanks, a tab with a CRLF ending, then commas
  // with blanks around them. The comment line and the blank line must add no rows.
  write_file(dir / "a.txt", "# a comment\n1 2   3\n\n4\t5 6\r\n 7, 8 ,9\n");
  const auto r = run_code("disp(load('" + (dir / "a.txt").string() + "'))");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "   1   2   3\n   4   5   6\n   7   8   9\n");
}

struct BadFile {
  const char* text;
  const char* message;  // after "load: <path>:"
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadFile.
// Without it a parameter is printed as the raw bytes of its two pointers.
void PrintTo(const BadFile& c, std::ostream* os) { *os << sarnel_test::brief(c.message); }

class LoadErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(LoadErrors, NameTheFileAndLine) {
  const auto dir = scratch("bad");
  const std::string f = (dir / "bad.csv").string();
  write_file(f, GetParam().text);
  const auto r = run_code("x = load('" + f + "')");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("load: " + f + ":" + GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Files, LoadErrors,
                         ::testing::Values(BadFile{"1,2\n3,4\n5,x\n", "3: 'x' is not a number"},
                                           BadFile{"1 2\n\n3 4\n5 6 7\n", "4: 3 values where the rows above have 2"},
                                           BadFile{"1,,2\n", "1: an empty field"},
                                           BadFile{"1,2,\n", "1: a comma without a value after it"},
                                           BadFile{"1e999\n", "1: '1e999' is too large"}));

TEST(LoadSave, MissingFileAndUnsavableValues) {
  auto r = run_code("x = load('/nonexistent/none.csv')");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("load: cannot open '/nonexistent/none.csv'"), std::string::npos) << r.err;
  r = run_code("save('/tmp/never.csv', 'text')");
  EXPECT_NE(r.err.find("save: only a real matrix can be saved"), std::string::npos) << r.err;
}

using sarnel_test::well_formed;

TEST(Plot, WellFormedSvgWithOnePathPerCurve) {
  const auto dir = scratch("plot");
  const std::string f = (dir / "p.svg").string();
  const auto r = run_code("x = 0:0.1:1;\nplot('" + f +
                          "', x, x .^ 2, 'squares <&>', x, sqrt(x), x, [1 nan 3 4 5 6 7 8 9 10 1e6], 'gaps', 'title', 'a \"title\"', 'xlabel', 'x')");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = read_file(f);
  std::map<std::string, int> tags;
  std::string why;
  ASSERT_TRUE(well_formed(svg, tags, why)) << why;
  EXPECT_EQ(tags["svg"], 1);
  EXPECT_EQ(tags["path"], 3);
  EXPECT_NE(svg.find("squares &lt;&amp;&gt;"), std::string::npos);
  EXPECT_NE(svg.find("a &quot;title&quot;"), std::string::npos);
  // The curve with a NaN and a missing-value marker is broken into pieces, not drawn through them.
  const std::size_t third = svg.rfind("<path d=\"");
  // The 9 is the length of the opening text up to and including its quote, so the search finds the
  // closing one.
  const std::string d = svg.substr(third, svg.find('"', third + 9) - third);
  // Each piece starts with one M. The NaN in second place leaves the point 1 alone and starts a
  // new piece at 3; the closing 1e6 must not start a third.
  EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 2) << d;
  const auto bad = run_code("plot('" + f + "', [1 2 3], [1 2])");
  EXPECT_NE(bad.err.find("plot: curve 1 has 3 abscissae and 2 values"), std::string::npos) << bad.err;
}

// The fixture supplies call, which runs a command in the test's process, while run_program runs
// the script in its own.
class EndToEnd : public vortane::testing::CommandTest {};

// A script as a user writes it, run by the program, against the same commands made directly
// through the host API: the files it saves hold exactly the host's results.
TEST_F(EndToEnd, ScriptMatchesTheHostApi) {
  const auto dir = scratch("e2e");
  write_file(dir / "run.srn",
             "q = -4:0.5:4;\n"
             "tau = -log2(0.3 .^ q + 0.7 .^ q) - 0.05 * abs(sin(3 * q));\n"
             "[a, f, hx, hu] = linearlt(q, tau);\n"
             "save(args{1}, [a; f; hx; hu]);\n"
             "printf('%d vertices\\n', length(hx));\n");
  const std::string out = (dir / "result.csv").string();
  const auto r = run_program({(dir / "run.srn").string(), out});
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<double> q, tau;
  for (int k = 0; k <= 16; ++k) q.push_back(-4 + k * 0.5);
  // The operations follow the script's order, because the results are compared for exact equality
  // and another order could round differently.
  for (double x : q) tau.push_back(-std::log2(std::pow(0.3, x) + std::pow(0.7, x)) - 0.05 * std::fabs(std::sin(3 * x)));
  const auto res = call("linearlt", {sarnel::Value::row(q), sarnel::Value::row(tau)}, 4);
  ASSERT_TRUE(res.ok());
  const std::string text = read_file(out);
  std::size_t start = 0;
  for (int k = 0; k < 4; ++k) {
    const std::size_t end = text.find('\n', start);
    // Row k is output k because the script stacks a, f, hx and hu in the order linearlt returns
    // them.
    EXPECT_EQ(parse_csv_row(text.substr(start, end - start)), res.outputs[static_cast<std::size_t>(k)].re) << "row " << k;
    start = end + 1;
  }
  EXPECT_EQ(r.out, std::to_string(res.outputs[2].size()) + " vertices\n");
}

TEST(Examples, MainRunsAndWritesItsFiles) {
  const auto dir = scratch("example");
  const auto r = run_program({std::string(VORTANE_SOURCE_DIR) + "/examples/main.srn", (dir / "out").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The expected texts are prefixes of the printed numbers, so digits after 1.12 are left free.
  for (const char* line : {"theory                : f = 1 at alpha0 = 1.1258", "large deviations      : f = 1.0000",
                           "Legendre              : f = 1.0000 at alpha = 1.12"})
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  for (const char* f : {"spectrum_legendre.csv", "spectrum_large_deviations.csv", "tau.svg", "spectrum.svg"})
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / f)) << f;
}

}  // namespace
