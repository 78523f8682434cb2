// Mistakes a user makes must give an error with its line, never a crash, whatever the build:
// indices into empty values or beyond any size, numbers that no integer can hold, outputs a
// command did not give, growth past the size caps, and nesting as deep as the parser allows
// on a small stack.
#include <gtest/gtest.h>

#include <string>

#include "program.hpp"
#include "sarnel/host.hpp"

namespace {

using sarnel_test::ErrorCase;
using sarnel_test::Errors;
using sarnel_test::run_code;

INSTANTIATE_TEST_SUITE_P(
    Mistakes, Errors,
    ::testing::Values(
        ErrorCase{"a = args{1}", "<-e>:1: error: index 1 is out of bounds"},
        ErrorCase{"x = [];\ny = x(1)", "<-e>:2: error: index 1 is out of bounds"},
        ErrorCase{"x = {}; y = x{1}", "index 1 is out of bounds"},
        ErrorCase{"x = zeros(0,3); y = x(2,1)", "index 2 is out of bounds"},
        ErrorCase{"x = [1 2 3]; y = x(inf)", "index Inf is out of bounds"},
        ErrorCase{"x = [1 2 3]; y = x(1e300)", "index 1e+300 is out of bounds"},
        ErrorCase{"x(1e300) = 5", "index 1e+300 is beyond the 100000000 elements a value may hold"},
        ErrorCase{"l{1e300} = 3", "index 1e+300 is beyond"},
        ErrorCase{"x(1, 2147483648) = 1", "is beyond the 100000000 elements"},
        ErrorCase{"x(20000, 20000) = 1", "a 20000x20000 matrix is beyond the 100000000 elements"},
        ErrorCase{"x(4e8) = 1", "index 400000000 is beyond"},
        ErrorCase{"l{2e7} = 1", "item 20000000 is beyond the 1000000 items a list may hold"},
        ErrorCase{"printf(\"%c\", 0/0)", "the character code of %c must be a whole number"},
        ErrorCase{"printf(\"%c\", 1e20)", "the character code of %c must be a whole number"},
        ErrorCase{"exit(nan)", "exit: the status must be a whole number from 0 to 255"},
        ErrorCase{"exit(1e10)", "exit: the status must be a whole number from 0 to 255"},
        ErrorCase{"[h,u] = bbch(1:3,[1 2 1]); [a,b] = beep(); disp(a)", "beep: You must give no output argument\n  (beep called at <-e>:1)"},
        ErrorCase{"a = beep(7, 8)", "beep: You must give no output argument"},
        ErrorCase{"x = load('/dev/zero')", "load: /dev/zero:1: a line longer than the 67108864 characters load reads"}));

// A large value shows its size and its first and last rows and columns; disp shows all of it.
TEST(Display, LargeValuesShowInPart) {
  const auto r = run_code("x = reshape(1:2000, 40, 50)\ndisp(x)");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string part = r.out.substr(0, r.out.find("\n  columns"));
  EXPECT_EQ(part,
            "x = 40x50 real matrix, shown in part (disp shows it all):\n"
            "      1     41     81    121   ...   1841   1881   1921   1961\n"
            "      2     42     82    122   ...   1842   1882   1922   1962\n"
            "      3     43     83    123   ...   1843   1883   1923   1963\n"
            "      4     44     84    124   ...   1844   1884   1924   1964\n"
            "      5     45     85    125   ...   1845   1885   1925   1965\n"
            "  ...\n"
            "     36     76    116    156   ...   1876   1916   1956   1996\n"
            "     37     77    117    157   ...   1877   1917   1957   1997\n"
            "     38     78    118    158   ...   1878   1918   1958   1998\n"
            "     39     79    119    159   ...   1879   1919   1959   1999\n"
            "     40     80    120    160   ...   1880   1920   1960   2000");
  const std::string all = r.out.substr(part.size() + 1);
  EXPECT_EQ(all.find("..."), std::string::npos);
  EXPECT_NE(all.find("   1000   1040"), std::string::npos) << all.substr(0, 400);
  // A list of many items shows its first and last ones.
  const auto l = run_code("l = {}; for k = 1:1001, l{k} = k; end\nl");
  EXPECT_NE(l.out.find("l = (list of 1001 items, shown in part: disp shows them all) {\n  [1] = 1\n"), std::string::npos) << l.out.substr(0, 200);
  EXPECT_NE(l.out.find("  [5] = 5\n  ...\n  [997] = 997\n"), std::string::npos);
}

#if !defined(__SANITIZE_ADDRESS__)
// An address-space limit (ulimit -v) that leaves `kib` KiB beside the range the host reserves for
// its stack, which counts against the limit as soon as the program is loaded.
std::string address_limit(std::size_t kib) {
  return "ulimit -v " + std::to_string(sarnel::Host::kStackRangeWords * 8 / 1024 + kib);
}

// What the program may take beside its stack's range in the tests below: 441 MiB.
constexpr std::size_t kBesideTheStack = 451424;

// Showing a value of 22 million elements holds no text of its size (an address-space limit
// that the value itself fits in twice, but not its whole text).
TEST(Display, ALargeValueTakesNoMemoryForItsText) {
  const auto r = sarnel_test::run_shell(address_limit(kBesideTheStack) + " && exec " + std::string(SARNEL_PROGRAM_PATH) + " -e '2:22220022'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ans = 1x22220021 real matrix, shown in part (disp shows it all):\n"
                   "          2          3          4          5   ...   22220019   22220020   22220021   22220022\n");
}

// A file of six million one-value lines (12 MB) loads within the same limit: its values are kept
// as they are read, not as a vector per line, which cost several times the values themselves.
TEST(Load, AFileOfShortLinesTakesLittleMoreThanItsValues) {
  const auto dir = sarnel_test::scratch("load_lines");
  std::string lines;
  for (int i = 0; i < 6000000; ++i) lines += i % 2 ? "2\n" : "1\n";
  sarnel_test::write_file(dir / "lines.txt", lines);
  const auto r = sarnel_test::run_shell(address_limit(kBesideTheStack) + " && exec " + std::string(SARNEL_PROGRAM_PATH) + " -e \"x = load('" +
                                        (dir / "lines.txt").string() + "'); disp(size(x)); disp(x(end - 1:end)')\"");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "   6000000         1\n   1   2\n");
  std::filesystem::remove_all(dir);
}
#endif

// As deep as the parser allows, and one step deeper, on a 2 MiB stack.
TEST(Nesting, LimitsHoldOnASmallStack) {
  std::string sum = "x = 1", primes = "x = 1";
  for (int i = 0; i < 1990; ++i) sum += "+1";
  primes += std::string(1990, '\'');
  std::string deeper = "x = 1";
  for (int i = 0; i < 5000; ++i) deeper += "+1";
  const auto dir = sarnel_test::scratch("nesting");
  struct Script {
    std::string code;
    int status;
    const char* text;
  } scripts[] = {{sum + "; disp(x)", 0, "1991"}, {primes + "; disp(x)", 0, "1"}, {deeper, 1, "nested too deeply"}};
  int k = 0;
  for (const Script& s : scripts) {
    const auto path = dir / ("deep" + std::to_string(k++) + ".srn");
    sarnel_test::write_file(path, s.code + "\n");
    // Through the shell, so that the stack limit applies to the program alone.
    const std::string command = "ulimit -s 2048 && exec " + std::string(SARNEL_PROGRAM_PATH) + " " + path.string();
    const auto limited = sarnel_test::run_shell(command);
    EXPECT_EQ(limited.status, s.status) << limited.err;
    EXPECT_NE((limited.out + limited.err).find(s.text), std::string::npos) << limited.out << limited.err;
  }
}

}  // namespace
