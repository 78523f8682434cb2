// Mistakes a user makes must give an error with its line, never a crash, whatever the build:
// indices into empty values or beyond any size, numbers that no integer can hold, outputs a
// command did not give, growth past the size caps, and nesting as deep as the parser allows
// on a small stack.
#include <gtest/gtest.h>

#include <string>

#include "program.hpp"

namespace {

using sarnel_test::ErrorCase;
using sarnel_test::Errors;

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
        ErrorCase{"[h,u] = bbch(1:3,[1 2 1]); [a,b] = beep(); disp(a)", "<-e>:1: error: beep gave 0 of the 2 outputs asked for"},
        ErrorCase{"a = beep(7, 8)", "beep gave 0 of the 1 outputs asked for"}));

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
