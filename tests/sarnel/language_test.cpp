// The sarnel language through the program: literals, ranges, indexing, operators, several
// outputs, strings, lists, blocks, and its errors with their messages and exit status.
#include <gtest/gtest.h>

#include "program.hpp"
#include "sarnel/host.hpp"

namespace {

using sarnel_test::run_code;
using sarnel_test::run_program;

// One row of the tables below: sarnel source and the exact text it must leave on standard output.
// Both members point at string literals, which live as long as the program, so gtest may copy a
// Case freely.
struct Case {
  const char* code;
  const char* out;
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter, so it has to
// stay in the namespace of Case. Without it a failing case would be listed as the raw bytes of two
// pointers.
void PrintTo(const Case& c, std::ostream* os) { *os << sarnel_test::brief(c.code); }

// Each case prints with disp or printf, so the expected text is the value itself.
class Values : public ::testing::TestWithParam<Case> {};

// The body runs once for each Case of the suites instantiated below, each time through a fresh
// run_code call, so no variable is carried from one case to the next.
TEST_P(Values, PrintAsExpected) {
  const auto r = run_code(GetParam().code);
  // A non-fatal check: when the status is wrong the output is still compared, and the report shows
  // both the error text and how far the code got.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, GetParam().out) << GetParam().code;
}

// The expected texts follow one layout rule: every column of a matrix is as wide as the longest
// number in the whole matrix plus three blanks. [1 -2] has a longest text of two characters, so
// each column takes five and the 1 gets four blanks before it. A case whose widest element changes
// needs all its columns respaced.
INSTANTIATE_TEST_SUITE_P(
    Literals, Values,
    ::testing::Values(
        Case{"disp([1 2 3; 4 5 6])", "   1   2   3\n   4   5   6\n"},
        Case{"disp([1 -2])", "    1   -2\n"},                       // a blank before a sign separates elements
        Case{"disp([1 - 2])", "-1\n"},                                // an operator with blanks on both sides does not
        Case{"disp([1, 2\n3, 4])", "   1   2\n   3   4\n"},          // a line break is a row break
        Case{"x = [1 2]; disp([x' x'])", "   1   1\n   2   2\n"},      // transpose inside brackets
        Case{"disp(size([]))", "   0   0\n"},
        Case{"beep([]); disp(1)", "1\n"},                              // a command that reads no inputs takes [] too
        Case{"printf('%d|%s|%s\\n', 1.5e3, 'it''s', \"a\\tb\")", "1500|it's|a\tb\n"},
        Case{"disp(['ab' \"cd\"])", "abcd\n"},
        Case{"l = {1, 'two', [3 4]}; disp(length(l)); disp(l{3}(2))", "3\n4\n"}));

// A descending range stops before it passes its limit: 5:-2:0 gives 5, 3, 1, as the next value
// would be -1. A range that cannot start is 1x0, still a row, and not the 0x0 of []. The 0:0.1:1
// case prints its last element with 17 digits, so an end of 0.99999999999999989 would fail.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Values,
    ::testing::Values(Case{"disp(1:4)", "   1   2   3   4\n"},
                      Case{"x = 0:0.1:1; printf('%d %.17g\\n', length(x), x(end))", "11 1\n"},  // rounding does not drop the end
                      Case{"disp(5:-2:0)", "   5   3   1\n"},
                      Case{"disp(size(3:1))", "   1   0\n"},
                      Case{"disp(size(1:0.5:1))", "   1   1\n"}));

// A single index counts down the columns: [10 20 30; 40 50 60] is stored as 10, 40, 20, 50, 30,
// 60, so x(4) is 50. Several mask cases are chosen so that a mask mistaken for positions gives
// another answer: with x = [5 6 7] and t turned into three ones, x(t) must show 5 6 7, where
// positions 1 1 1 would show 5 5 5. In the other direction (x > 5) + 1 is the numbers 1 2 2 and
// picks 5 6 6.
INSTANTIATE_TEST_SUITE_P(
    Indexing, Values,
    ::testing::Values(Case{"x = [10 20 30; 40 50 60]; disp(x(2, 3)); disp(x(4)); disp(x(end, 1))", "60\n50\n40\n"},
                      Case{"x = 10:10:50; disp(x(end:-1:4))", "   50   40\n"},
                      Case{"x = [1 2; 3 4]; disp(x(:, 2))", "   2\n   4\n"},
                      Case{"x = [1 2; 3 4]; disp(x(:)')", "   1   3   2   4\n"},
                      Case{"x = (1:3)'; disp(size(x([1 3])))", "   2   1\n"},  // a column indexed stays a column
                      Case{"x = []; x(3) = 7; disp(x)", "   0   0   7\n"},    // assignment grows a row
                      Case{"x = [1 2; 3 4]; x(2, :) = 0; x(3, 3) = 9; disp(x)", "   1   2   0\n   0   0   0\n   0   0   9\n"},
                      Case{"l = {}; l{2} = 'b'; disp(length(l)); disp(l{2})", "2\nb\n"},
                      // A mask (comparisons, !, ~, &, |, isfinite, isnan, true, false) selects where it is 1.
                      Case{"x = [10 20 30]; disp(x(isfinite([1 1 0/0]))); disp(x(~isnan([0/0 1 1])))", "   10   20\n   20   30\n"},
                      Case{"x = [-1 2 -3]; x(x < 0) = 0; disp(x)", "   0   2   0\n"},
                      Case{"f = [1 2 3]; g = [1 0/0 1]; ok = !isnan(g); disp(f(ok) - g(ok))", "   0   2\n"},
                      Case{"x = 1:5; x(x > 1 & x < 5) = []; disp(x); x(x == 1 | false) = []; disp(x)", "   1   5\n5\n"},
                      Case{"M = [1 2; 3 4]; disp(M(M > 1)'); disp(M([true false], :)); disp(M(:, [false true])')", "   3   2   4\n   1   2\n   2   4\n"},
                      Case{"l = {1, 'a', 3}; disp(length(l([true false true]))); l([false true false]) = []; disp(l{2})", "2\n3\n"},
                      Case{"x = [5 6 7]; t = x > 5; t(1) = 1; disp(x(t)); disp(x([t(1:2) false]))", "   5   6   7\n   5   6\n"},
                      // What is left of a mask after a deletion, or a mask reshaped, still selects.
                      Case{"x = [5 6]; t = [true false true]; t(2) = []; disp(x(t)); M = [true false; true true]; M(1, :) = []; disp(x(M))",
                           "   5   6\n   5   6\n"},
                      Case{"x = [1 2; 3 4]; disp(x(reshape([1 2 3 4] > 2, 2, 2))')", "   2   4\n"},
                      // Arithmetic on masks gives numbers, read as positions again.
                      Case{"x = [5 6 7]; n = (x > 5) + 1; disp(x(n)); disp(x(+(x > 6) + 2)); k = true; for k = [1 3], end; disp(x(k))",
                           "   5   6   6\n   6   6   7\n7\n"}));

// In 1:3 == [1 0 3] the range is complete before the comparison, which then gives 1 0 1 element by
// element. Two strings compare as wholes, with one result instead of one per character. sum works
// down each column of a matrix, and max reports the first of equal maxima: 9 stands at positions 2
// and 4, and 2 is expected.
INSTANTIATE_TEST_SUITE_P(
    Operators, Values,
    ::testing::Values(Case{"disp([1 2 3] + 1)", "   2   3   4\n"},
                      Case{"disp([1 2 3] .* [4 5 6])", "    4   10   18\n"},
                      Case{"disp([1 2] ./ [4 8])", "   0.25   0.25\n"},
                      Case{"disp(2 .^ [1 2 3])", "   2   4   8\n"},
                      Case{"disp(-2 ^ 2)", "-4\n"},                              // power binds tighter than the sign
                      Case{"disp(2 ^ -1)", "0.5\n"},
                      Case{"disp(1 + 2 * 3 - 4 / 2)", "5\n"},
                      Case{"disp([1 2; 3 4] * [1; 1])", "   3\n   7\n"},          // matrix product
                      Case{"disp(1:3 == [1 0 3])", "   1   0   1\n"},            // ranges bind looser than comparisons' operands
                      Case{"disp('ab' == 'ab')", "1\n"},
                      Case{"disp(log2([1 8]) + abs(-3) + exp(0))", "   4   7\n"},
                      Case{"disp(sum([1 2; 3 4])); disp(max([3 9 2])); disp(min([3 9 2]))", "   4   6\n9\n2\n"},
                      Case{"[m, k] = max([3 9 2 9]); printf('%g %g\\n', m, k)", "9 2\n"},
                      Case{"[r, c] = size(zeros(2, 5)); printf('%g %g %g\\n', r, c, length(zeros(2, 5)))", "2 5 5\n"}));

// The loop values tell a working break from an ignored one: k goes 3, 6 and stops there, while
// without the break it would go on to 9 and 12. In the if chain x = 2 fails the first test and
// passes the second, so the else branch must stay silent.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Values,
    ::testing::Values(Case{"s = 0; for k = 1:4, s = s + k; end, disp(s)", "10\n"},
                      Case{"k = 0; while k < 10, k = k + 3; if k == 6, break; end, end, disp(k)", "6\n"},
                      Case{"x = 2; if x > 3, disp('big'); elseif x > 1, disp('middle'); else, disp('small'); end", "middle\n"}));

// 5000050000 does not fit in 32 bits, so a display through a 32-bit integer would fail here.
// Non-finite values drop the precision of a conversion but keep its width and alignment: -Inf
// under %5.1f is padded to five characters, and Inf under %-4g is followed by one blank.
INSTANTIATE_TEST_SUITE_P(
    Displays, Values,
    ::testing::Values(Case{"disp(5000050000)", "5000050000\n"},  // whole numbers in full
                      Case{"disp([0/0 1/0 -1/0])", "    NaN    Inf   -Inf\n"},
                      Case{"printf('%f|%5.1f|%-4g|\\n', 0/0, -1/0, 1/0)", "NaN| -Inf|Inf |\n"},
                      Case{"x = 5;\nx\nwho", "x = 5\nargs  x\n"},  // a bare name shows itself and makes no ans
                      Case{"if \"\", disp(1), else, disp(0), end; if 'a', disp(1), end", "0\n1\n"}));

// Functions are defined after the statements that call them, so definitions must be known before
// the script runs. In x([1 end]) = [] both positions refer to the vector before the deletion: 1 3
// 4 5 loses its first and last elements together and leaves 3 4. A plain clear removes y but
// leaves args, which the program itself provides.
INSTANTIATE_TEST_SUITE_P(
    Syntax, Values,
    ::testing::Values(Case{"x = 1; % a comment\ny = 2; // another\n# and a third\ndisp(x + y)", "3\n"},
                      Case{"disp([true false])", "   1   0\n"},
                      Case{"z = (1 + 2i) * (3 - 1i); printf('%g %g\\n', real(z), imag(z)); disp(abs(3 + 4i))", "5 5\n5\n"},
                      Case{"z = [1 2i]; disp(z == [1 2i]); disp(2j / 1i)", "   1   1\n2 + 0i\n"},
                      Case{"z = [1+2i 3i]; printf('%g ', imag(z'), imag(z.'))", "-2 -3 2 3 "},  // ' conjugates, .' does not
                      Case{"x = 1:5; x(2) = []; disp(x); x([1 end]) = []; disp(x)", "   1   3   4   5\n   3   4\n"},
                      Case{"x = (1:3)'; x(1) = []; disp(size(x))", "   2   1\n"},  // a column stays a column
                      Case{"m = [1 2 3; 4 5 6]; m(:, 2) = []; disp(m); m(1, :) = []; disp(m)", "   1   3\n   4   6\n   4   6\n"},
                      Case{"l = {1, 'a', 3}; l(2) = []; disp(length(l)); disp(l{2})", "2\n3\n"},
                      Case{"[s, p] = sp(3, 4); printf('%g %g\\n', s, p); disp(fact(5))\n"
                           "function [a, b] = sp(x, y)\n  a = x + y;\n  b = x * y;\nend\n"
                           "function r = fact(n)\n  if n <= 1\n    r = 1;\n    return\n  end\n  r = n * fact(n - 1);\nend\n",
                           "7 12\n120\n"},
                      Case{"x = 1; f(); disp(x)\nfunction f()\n  x = 2;\nend", "1\n"},  // a function's variables are its own
                      Case{"x = 1; y = 2; clear x; who; clear; who", "args  y\nargs\n"}));

// Points the numbers settle: sort keeps equal elements in their order (the two 1s come from
// positions 2 and 5) and puts NaN last; mod takes the sign of its divisor, and mod(5, 0) is 5; min
// passes over NaN. std divides by n - 1: for 1 2 3 4 the squares sum to 5, and the root of 5/3 is
// 1.290994, while a single value gives 0. The 2000-wide sprintf would reveal a short fixed buffer:
// 2001 characters, doubled, plus two brackets make 4004.
INSTANTIATE_TEST_SUITE_P(
    Functions, Values,
    ::testing::Values(Case{"[s, i] = sort([3 1 2 0/0 1]); disp(s); disp(i)", "     1     1     2     3   NaN\n   2   5   3   1   4\n"},
                      Case{"disp(sort([3 1 2], 'descend')); disp(sort([3 1; 1 2]))", "   3   2   1\n   1   1\n   3   2\n"},
                      Case{"disp(find([0 1 0 1])); disp(size(find([0; 2; 3])))", "   2   4\n   2   1\n"},
                      Case{"disp(cumsum([1 2 3])); disp(diff([1 4 9 16])); disp(diff([1 2; 4 8]))", "   1   3   6\n   3   5   7\n   3   6\n"},
                      Case{"disp(mod([-1 5 7], 3)); disp(mod(-7, -3)); disp(mod(5, 0))", "   2   2   1\n-1\n5\n"},
                      Case{"disp(reshape(1:6, 2, 3)); disp(size(reshape(1:6, [3 2])))", "   1   3   5\n   2   4   6\n   3   2\n"},
                      Case{"disp(eye(2)); disp(eye(2, 3))", "   1   0\n   0   1\n   1   0   0\n   0   1   0\n"},
                      Case{"disp(linspace(0, 1, 3)); disp(logspace(0, 2, 3)); disp(length(logspace(0, 1)))", "     0   0.5     1\n     1    10   100\n50\n"},
                      Case{"disp(mean([1 2; 3 6])); printf('%.6f %g\\n', std([1 2 3 4]), std(5))", "   2   4\n1.290994 0\n"},
                      Case{"printf('%.6f ', std([1 2; 3 6]), std([1; 2; 4])); disp(size(std([1 2; 3 6])))", "1.414214 2.828427 1.527525    1   2\n"},
                      Case{"disp(max([1 5; 7 2], 3)); disp(min(0/0, [4 -1]))", "   3   5\n   7   3\n    4   -1\n"},
                      // rand and randn on the library's generator: a seed reproduces them.
                      Case{"rand('seed', 7); a = [rand(1, 3) randn(1, 2)]; rand('seed', 7); b = [rand(1, 3) randn(1, 2)];\n"
                           "disp(all(a == b)); r = rand(200, 1); disp(all(r >= 0 & r < 1)); disp(size(randn(2, 3)))",
                           "1\n1\n   2   3\n"},
                      Case{"t = sprintf('%2000d|', 5); s = sprintf('<%s>', [t t]); printf('%d %d\\n', length(t), length(s))", "2001 4004\n"}));

TEST(Display, AssignmentsShowUnlessSilenced) {
  const auto r = run_code("a = 1\nb = 2;\n[1 2]\n");
  // The value of b is absent because of its semicolon, and the bare expression is stored as ans. A
  // scalar is shown on the line of its name, a matrix on the lines below it.
  EXPECT_EQ(r.out, "a = 1\nans =\n   1   2\n");
}

// Outputs are matched to names by position. Stacking the four as rows of one matrix also checks
// their shapes, since rows of unequal length would stop the code with a concatenation error.
TEST(Commands, SeveralOutputsAsNamed) {
  // Points (0,0), (1,1), (2,0): already concave; slopes -1 0 1, values -2 -1 0.
  const auto r = run_code("[s, t, hx, hu] = linearlt([0 1 2], [0 1 0]); disp([s; t; hx; hu])");
  ASSERT_EQ(r.status, 0) << r.err;
  // Row two is the smallest s * x - y over the three points: for slope -1 the candidates are 0, -2
  // and -2, hence -2. The last two rows are the hull, here the input points themselves.
  EXPECT_EQ(r.out, "   -1    0    1\n   -2   -1    0\n    0    1    2\n    0    1    0\n");
  // A column is read as the same row; a discarded output is not assigned.
  const auto c = run_code("[~, hu] = bbch([0; 1; 2], [0; -1; 0]); disp(hu)");
  // The middle point (1, -1) lies below the line between its neighbours, so the concave hull drops
  // it and keeps the two end values, 0 and 0.
  EXPECT_EQ(c.out, "   0   0\n");
}

using sarnel_test::ErrorCase;
using sarnel_test::Errors;

// The fixture comes from the shared header, and pictures_test.cpp adds its own cases to it without
// a test body. When both files are linked into one program this body serves those cases too, so a
// change here affects them.
TEST_P(Errors, ReportedWithLineAndStatus) {
  const auto r = run_code(GetParam().code);
  // Status 1 means that the sarnel code failed; a wrong command line gives 2, as ProgramArguments
  // checks below.
  EXPECT_EQ(r.status, 1) << r.err;
  // The message is searched for as a part of the error text. A case therefore pins the line number
  // just when its text begins with the "<-e>:N:" location.
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Language, Errors,
    ::testing::Values(ErrorCase{"x = 1;\ny = z + 1", "<-e>:2: error: unknown variable or function 'z'"},
                      ErrorCase{"x = [1 2 3];\n\nx(4)", "<-e>:3: error: index 4 is out of bounds"},
                      ErrorCase{"x = [1 2 3]; x(0)", "index 0 is not a positive integer"},
                      ErrorCase{"x = [1 2 3]; x(1.5)", "index 1.5 is not a positive integer"},
                      ErrorCase{"[1 2] + [1 2 3]", "operator +: sizes 1x2 and 1x3 do not agree"},
                      ErrorCase{"mod([1 2], [1 2 3])", "mod: sizes 1x2 and 1x3 do not agree"},
                      ErrorCase{"max([1 2], [1; 2])", "max: sizes 1x2 and 2x1 do not agree"},
                      ErrorCase{"[1 2; 3]", "vertical concatenation"},
                      ErrorCase{"x = (1 + 2", "<-e>:1: error: unclosed '('"},
                      ErrorCase{"x = 'abc", "unterminated string"},
                      ErrorCase{"if 1\nx = 2\n", "'if' on line 1 has no 'end'"},
                      ErrorCase{"x = 1 2", "expected the end of the statement"},
                      ErrorCase{"[a, b] = 3", "only a call of a function or command gives several outputs"},
                      ErrorCase{"[a, b, c] = size(1)", "gives 2 value(s) for 3 name(s)"},
                      ErrorCase{"error('stop %d', 4)", "<-e>:1: error: stop 4"},
                      ErrorCase{"x = {1,2}; x{3}", "index 3 is out of bounds (the list has 2 items)"},
                      ErrorCase{"!\"a\"", "operator ! needs a numeric operand, not a string"},
                      ErrorCase{"zeros(1,4e8)", "zeros: a 1x400000000 matrix is beyond the 100000000 elements a value may hold"},
                      ErrorCase{"x = 1:1e-8:2", "a range of 100000001 elements is beyond the 100000000 elements"},
                      ErrorCase{"x = 1;\ncontinue", "<-e>:2: error: 'continue' outside a loop"},
                      ErrorCase{"printf(\"%5-3d|\\n\", 5)", "printf: malformed conversion '%5-3d'"},
                      ErrorCase{"x = f(1, 2)\nfunction y = f(a)\n  y = a;\nend", "<-e>:1: error: f: takes 1 argument(s), not 2"},
                      ErrorCase{"x = f()\nfunction y = f()\nend", "f: output 'y' was not set"},
                      ErrorCase{"x = f(1)\nfunction y = f(n)\n  y = f(n + 1);\nend", "f: calls nested more than 256 deep"},
                      ErrorCase{"if 1\nfunction f()\nend\nend", "a function is defined only at the top level"},
                      ErrorCase{"m = [1 2; 3 4]; m(1, 1) = []", "deleting from a matrix needs ':' as one of its two indices"},
                      ErrorCase{"x = 1 + 2i; x(1) = 3", "indexed assignment works on real matrices only"},
                      ErrorCase{"x = [1 2 3 4]; x(x(1:3) > 1)", "a 1x3 logical index does not fit the 1x4 real matrix"},
                      ErrorCase{"M = ones(2, 3); M([true false true], 1) = 5", "a 1x3 logical index does not fit the 2 rows of the 2x3 real matrix"},
                      ErrorCase{"x = 1:3; x([true false]) = []", "a 1x2 logical index does not fit the 1x3 real matrix"},
                      ErrorCase{"x = mch1d(1:8, [], 'log')", "mch1d: the command has no default for position 2"},
                      ErrorCase{"x = cwt(1:64, 0.1, 0.4, 4, [])", "cwt: the command has no default for position 5"},
                      // A required input given as [] is the command's to judge, in its own words.
                      ErrorCase{"x = fch1d([])", "fcfg1d: The size of function f_x: must be >0"},
                      ErrorCase{"l = {1, 2}; l(true)", "a 1x1 logical index does not fit the list of 2 items"}));

// Each of the three texts nests by another route: brackets, a left-associative chain in which
// every sum becomes the operand of the next, and repeated signs. A limit that counted brackets
// alone would let the other two through. An overflowing stack would end the program by a signal,
// so status 1 together with the message shows an orderly refusal.
TEST(Errors, DeepNestingIsRefusedNotACrash) {
  const std::string parens = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')');
  std::string chain = "x = 1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  const std::string signs = "x = " + std::string(5000, '-') + "1";
  for (const std::string& code : {parens, chain, signs}) {
    const auto r = run_code(code);
    EXPECT_EQ(r.status, 1) << sarnel_test::brief(code);
    EXPECT_NE(r.err.find("nested too deeply"), std::string::npos) << r.err;
  }
}

TEST(CommandErrors, ReportedAsTheHostDoesAndTheScriptStops) {
  const auto dir = sarnel_test::scratch("cmderr");
  const std::string csv = (dir / "kept.csv").string();
  sarnel_test::write_file(dir / "s.srn", "x = [1 2];\nprintf('before\\n');\nsave('" + csv +
                                              "', x);\n[a, b] = bbch([1 2 3], [1 2]);\nprintf('after\\n');\n");
  // Run from a file rather than with -e, so that the error location carries the script's name.
  const auto r = run_program({(dir / "s.srn").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "before\n");  // what ran before the error stays done
  EXPECT_NE(r.err.find("ERROR IN INTERFACE ROUTINE\nbbch: The abscissa: x and the function: u_x must be of the same size\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("s.srn:4"), std::string::npos) << r.err;
  EXPECT_EQ(sarnel_test::read_file(csv), "1,2\n");
  // A command's own refusal (here a Morlet wavelet wider than the signal) stops the script too.
  // A file the library cannot open: its own message, then the system's reason on a line of its own.
  const auto g = run_code("x = readgif('/nonexistent/none.gif')");
  EXPECT_EQ(g.status, 1);
  // Error 2 is ENOENT, and the next line gives the system's text for it. The closing part locates
  // the call in the sarnel code, after the two messages.
  EXPECT_NE(g.err.find("ERROR IN INTERFACE ROUTINE\nopen err 2 on /nonexistent/none.gif\n"
                       "readgif: '/nonexistent/none.gif': No such file or directory\n  (readgif called at <-e>:1)"),
            std::string::npos)
      << g.err;
  const auto p = run_code("x = cwt(1:8, 1, 2, 4, 100)");
  EXPECT_EQ(p.status, 1);
  // Just the heading and the command's name are matched, so the library may reword the rest of its
  // refusal.
  EXPECT_NE(p.err.find("ERROR IN INTERFACE ROUTINE\ncwt: "), std::string::npos) << p.err;
}

// Unlike a script, a session reports an error and reads the next statement, and it ends with
// status 0 at the end of its input even though statements failed.
TEST(Interactive, SessionGoesOnAfterErrorsAndKeepsVariables) {
  const auto r = run_program({"-i"}, "x = 5;\ny = bbch(1)\nz = nope\nfor k = 1:2\n  x = x + k;\nend\ndisp(x)\n");
  EXPECT_EQ(r.status, 0);
  // x starts at 5 and the loop adds 1 and 2, giving 8. The exact comparison also requires that no
  // prompt or echo of the input appears on standard output.
  EXPECT_EQ(r.out, "8\n");  // the block read over several lines, x kept across errors
  EXPECT_NE(r.err.find("bbch: You must give 2 input arguments"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("unknown variable or function 'nope'"), std::string::npos) << r.err;
  // A failed multi-output call assigns nothing.
  const auto k = run_program({"-i"}, "a = 1;\n[a, b] = bbch([1 2], [1]);\ndisp(a)\n");
  // The sizes 2 and 1 disagree, so the call fails; a must still hold its 1, not a partial result
  // or nothing.
  EXPECT_EQ(k.out, "1\n");
}

TEST(ProgramArguments, ExitStatusArgsAndUsage) {
  EXPECT_EQ(run_code("exit(3)").status, 3);
  // Words after the code become the list args, counted from 1: neither the program's name nor -e
  // and its code are in it, so the length is 2 and args{2} is the last word.
  const auto a = run_program({"-e", "printf('%d %s\\n', length(args), args{2})", "one", "two"});
  EXPECT_EQ(a.out, "2 two\n");
  const auto h = run_program({"--help"});
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("usage: sarnel"), std::string::npos);
  // An unknown option and a script that cannot be opened share status 2, which lets a caller tell
  // them from a script that ran and failed with 1.
  EXPECT_EQ(run_program({"--bogus"}).status, 2);
  EXPECT_EQ(run_program({"/nonexistent/script.srn"}).status, 2);
}

// The names come from the Host table and the descriptions from the running program, so the test
// ties the two together. Commands are numbered from 1; a command added after the 42nd is checked
// only once both loop bounds are raised.
TEST(Help, EveryCommandIsDescribed) {
  std::string code;
  for (int k = 1; k <= 42; ++k) code += "help(" + std::string(sarnel::Host::command_name(k)) + ")\n";
  const auto r = run_code(code);
  // All the help calls share one run, and the first failing one would stop the code. The test ends
  // here in that case, since the searches below would then just repeat the failure for each later
  // command.
  ASSERT_EQ(r.status, 0) << r.err;
  for (int k = 1; k <= 42; ++k) {
    // The expected heading holds both name and number, so two commands swapped in one of the
    // tables would be noticed even though each still has a description.
    const std::string head = std::string(sarnel::Host::command_name(k)) + " (library command " + std::to_string(k) + "): ";
    EXPECT_NE(r.out.find(head), std::string::npos) << head;
  }
  EXPECT_EQ(run_code("help('nosuch')").status, 1);
}

}  // namespace
