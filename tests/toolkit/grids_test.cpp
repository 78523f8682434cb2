// Sampling grids, keywords, natural base, extrema and the interactive weight entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vortane/grids.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Used to check that the routines refuse or skip a value for which every ordered comparison is
// false.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// No expected grid contains this value, so a slot that still holds it was not written.
constexpr double kUnwritten = -777.0;

// Both exponents are included: powers(2, -10, 0) holds 11 values, from 1/1024 to 1. A range with
// from above to gives an empty vector.
std::vector<double> powers(double base, int from, int to) {
  std::vector<double> v;
  for (int k = from; k <= to; ++k) v.push_back(std::pow(base, k));
  return v;
}

// The return value does not say whether a base was found: 1000 also returns 1 and leaves the base
// alone. A caller has to set a recognisable value first and look at it afterwards. The length 1
// gets base 2, since 2^0 = 1.
TEST(NaturalBase, ExactPowerTestInFloatingPoint) {
  // 0 marks "none fits": the base must be left as it was. 125 = 5^3, but ln 125 / ln 5 rounds
  // just above 3, so the test asks for 5^4 and no base fits; 243 = 3^5 rounds below 5.
  struct Row {
    int n;
    short base;
  } rows[] = {{1024, 2}, {729, 3}, {243, 3}, {1, 2}, {4, 2}, {9, 3}, {3125, 5}, {117649, 7},
              {1000, 0}, {125, 0}, {6, 6}, {10, 0}, {2147483647, 0}};
  for (const Row& r : rows) {
    short base = 0;
    EXPECT_EQ(MFAM_base(r.n, &base), 1) << r.n;
    EXPECT_EQ(base, r.base) << r.n;
  }
}

// These messages are expected on standard output, unlike the others in these tests, so the capture
// has to be on stdout.
TEST(NaturalBase, BadArgumentsReportOnStandardOutput) {
  short base = 5;
  for (int n : {0, -8}) {
    CaptureStdout();
    EXPECT_EQ(MFAM_base(n, &base), 0);
    EXPECT_EQ(GetCapturedStdout(), "MFAM_base arguments error\n");
  }
  CaptureStdout();
  EXPECT_EQ(MFAM_base(8, nullptr), 0);
  EXPECT_EQ(GetCapturedStdout(), "MFAM_base arguments error\n");
  // The three refused calls must not have touched the caller's base.
  EXPECT_EQ(base, 5);
}

// The codes of MFAM_partstr are not those of MFAM_progstr: "lin" is 0 but "linpart" is 1, because
// 0 belongs to "decsize". Each parser also refuses the words of the others, and a trailing blank
// is enough to spoil a match.
TEST(Keywords, ExactCaseSensitiveWholeText) {
  using Parser = int (*)(const char*, int*);
  struct Row {
    Parser parse;
    const char* text;
    int code;  // -1: refused
  } rows[] = {
      {MFAM_ballstr, "asym", 0},    {MFAM_ballstr, "star", 1},    {MFAM_ballstr, "cent", 2},
      {MFAM_bordstr, "nobord", 0},  {MFAM_bordstr, "mir", 1},     {MFAM_bordstr, "per", 2},
      {MFAM_progstr, "lin", 0},     {MFAM_progstr, "log", 1},     {MFAM_progstr, "dec", 2},
      {MFAM_partstr, "linpart", 1}, {MFAM_partstr, "logpart", 2}, {MFAM_partstr, "decpart", 3},
      {MFAM_partstr, "decsize", 0}, {MFAM_progstr, "LIN", -1},    {MFAM_progstr, "Lin", -1},
      {MFAM_progstr, "lin ", -1},   {MFAM_progstr, "li", -1},     {MFAM_progstr, "", -1},
      {MFAM_ballstr, "lin", -1},    {MFAM_partstr, "lin", -1},    {MFAM_bordstr, "MIR", -1},
      {MFAM_progstr, nullptr, -1},
  };
  for (const Row& r : rows) {
    // 99 is outside every keyword's code, so it shows whether a refused text left the output
    // unchanged.
    int code = 99;
    CaptureStderr();
    const int ok = r.parse(r.text, &code);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(ok, r.code >= 0 ? 1 : 0) << (r.text ? r.text : "(null)");
    EXPECT_EQ(code, r.code >= 0 ? r.code : 99) << (r.text ? r.text : "(null)");
  }
}

// The comparison takes addresses, as a qsort comparator does, and its sign gives ascending order.
// The test fixes the exact values -1, 1 and 0.
TEST(Compare, AscendingOrder) {
  const double one = 1.0, two = 2.0;
  EXPECT_EQ(MFAM_compare(&one, &two), -1);
  EXPECT_EQ(MFAM_compare(&two, &one), 1);
  EXPECT_EQ(MFAM_compare(&two, &two), 0);
}

TEST(Zeros, FillAndTest) {
  std::vector<double> x = {1, 2, 3};
  EXPECT_EQ(MFAM_zeros(3, x.data()), 1);
  EXPECT_EQ(MFAM_iszeros(3, x.data()), 1);
  const double some[] = {0, 5, 0};
  EXPECT_EQ(MFAM_iszeros(3, some), 0);
  // An empty length and a null array also give 0, so 0 does not by itself mean that a non-zero
  // value was found.
  EXPECT_EQ(MFAM_iszeros(0, some), 0);
  EXPECT_EQ(MFAM_iszeros(3, nullptr), 0);
}

// Each row's build callback must ask for as many values as expected holds, because check_grids
// sizes the buffer from that vector. A tolerance of 0 demands exact equality.
struct GridRow {
  const char* what;
  std::function<int(double*)> build;
  std::vector<double> expected;  // values followed by untouched slots
  double tolerance;
};

void check_grids(const std::vector<GridRow>& rows) {
  for (const GridRow& r : rows) {
    // The extra slot at the end acts as a guard: a routine that writes one value too many
    // overwrites the marker there.
    std::vector<double> x(r.expected.size() + 1, kUnwritten);
    ASSERT_EQ(r.build(x.data()), 1) << r.what;
    for (std::size_t i = 0; i < r.expected.size(); ++i)
      EXPECT_NEAR(x[i], r.expected[i], r.tolerance) << r.what << " at " << i;
    EXPECT_EQ(x.back(), kUnwritten) << r.what << " wrote past its grid";
  }
}

// The linear step is (10 - 1) / 3 = 3. In the five-point geometric grid the ratio is the fourth
// root of 16, which is 2, so exact values can be expected. A grid of one value consists of the
// lower end alone.
TEST(Grids, LinearAndGeometric) {
  check_grids({
      {"linspace 4 in [1, 10]", [](double* x) { return MFAM_linspace(4, 1, 10, x); }, {1, 4, 7, 10}, 0},
      {"linspace of one value", [](double* x) { return MFAM_linspace(1, 3, 5, x); }, {3}, 0},
      {"logspace 3 in [1, 100]", [](double* x) { return MFAM_logspace(3, 1, 100, x); }, {1, 10, 100}, 0},
      {"logspace 5 in [1/16, 1]", [](double* x) { return MFAM_logspace(5, 0.0625, 1, x); },
       {0.0625, 0.125, 0.25, 0.5, 1}, 0},
      {"logspace of one value", [](double* x) { return MFAM_logspace(1, 2, 9, x); }, {2}, 0},
  });
}

// MFAM_scale divides its limits by the length: 10 to 40 on 1000 gives 0.01 to 0.04, and 1 to 1024
// on 1024 gives 2^-10 to 2^0. The two size routines keep absolute sizes, so decsizespace from 1 to
// 512 yields 2^0 to 2^9.
TEST(Grids, DyadicScalesAndBoxSizes) {
  check_grids({
      {"scale dec on 1024", [](double* x) { return MFAM_scale(1024, 1, 1024, 11, x, 2); }, powers(2, -10, 0), 0},
      // -ln(3/729) / ln 3 rounds to 4.999...: truncation toward zero makes the first exponent 4.
      {"scale dec on 729", [](double* x) { return MFAM_scale(729, 3, 243, 4, x, 2); }, powers(3, -4, -1), 0},
      {"scale lin", [](double* x) { return MFAM_scale(1000, 10, 40, 4, x, 0); }, {0.01, 0.02, 0.03, 0.04}, 1e-16},
      {"scale log", [](double* x) { return MFAM_scale(100, 1, 100, 3, x, 1); }, {0.01, 0.1, 1}, 1e-16},
      {"scale equal exponents", [](double* x) { return MFAM_scale(1024, 3, 3, 1, x, 2); }, {3.0 / 1024}, 0},
      {"partspace dec", [](double* x) { return MFAM_partspace(1024, 3, 11, 1, 1024, x); }, powers(2, 0, 10), 0},
      {"partspace lin", [](double* x) { return MFAM_partspace(1024, 1, 4, 1, 10, x); }, {1, 4, 7, 10}, 0},
      {"partspace log", [](double* x) { return MFAM_partspace(1024, 2, 3, 1, 100, x); }, {1, 10, 100}, 0},
      // (1000)^(1/3) rounds below 10: the running products sit just below 10, 100, 1000 and floor
      // down by one.
      {"partspace log floors", [](double* x) { return MFAM_partspace(1024, 2, 4, 1, 1000, x); },
       {1, 9, 99, 999}, 0},
      {"partspace one size", [](double* x) { return MFAM_partspace(1024, 2, 1, 7.5, 100, x); }, {7.5}, 0},
      {"decsizespace", [](double* x) { return MFAM_decsizespace(1024, 10, 1, 512, x); }, powers(2, 0, 9), 0},
      {"decsizespace base 3", [](double* x) { return MFAM_decsizespace(729, 3, 9, 81, x); }, {9, 27, 81}, 0},
      {"decsizespace one size", [](double* x) { return MFAM_decsizespace(1024, 1, 5, 7, x); }, {7}, 0},
  });
}

TEST(Grids, UnknownProgressionWritesNothing) {
  double x[3] = {kUnwritten, kUnwritten, kUnwritten};
  // Progression 7 is not one of the known codes. The call still returns 1 but leaves the array as
  // it was, so its result alone does not tell a caller that a grid exists.
  EXPECT_EQ(MFAM_scale(1024, 1, 1024, 3, x, 7), 1);
  for (double v : x) EXPECT_EQ(v, kUnwritten);
}

TEST(Grids, BilogspaceBothHalves) {
  // n = 3: ratio 10; lower half geometric from the centre, upper half mapped onto [s, b].
  double x[3];
  ASSERT_EQ(MFAM_bilogspace(3, 2, 0, 5, x), 1);
  EXPECT_DOUBLE_EQ(x[0], 10);
  EXPECT_DOUBLE_EQ(x[1], 2);
  EXPECT_DOUBLE_EQ(x[2], 5);
  // n = 4 (even): ratio 100^(1/3) on both sides of x[2] = 1, nothing mapped, ends printed.
  double y[4];
  CaptureStderr();
  ASSERT_EQ(MFAM_bilogspace(4, 2, 0, 5, y), 1);
  const std::string printed = GetCapturedStderr();
  const double r = std::cbrt(100.0);
  // The centre sits at index n / 2 = 2. That leaves two steps on its left, ending at r * r, about
  // 21.54, and one step on its right, ending at r, about 4.64.
  EXPECT_NEAR(y[0], r * r, 1e-12);
  EXPECT_NEAR(y[1], r, 1e-12);
  EXPECT_EQ(y[2], 1.0);
  EXPECT_NEAR(y[3], r, 1e-12);
  // The three printed numbers are the first value, the centre and the last value, in that order.
  EXPECT_EQ(printed, "21.544347 1.000000 4.641589\n");
}

// Every refusal: return 0 and the routine's own line, never a crash.
TEST(Grids, RefusalsAndTheirMessages) {
  // Every row shares this buffer. None reads a result from it, because each call has to be
  // refused.
  double x[16];
  // Each row breaks one rule and keeps the rest valid. From 1 to 512 there are ten powers of 2, so
  // J = 9 is too small, while J = 11 does match 1 to 1024 and fails only on the limit N/2 = 512.
  // Where a routine relies on another, the message names the inner one: a missing base reaches
  // MFAM_scale as a base line followed by a decspace line, and bilogspace reports through
  // logspace.
  struct Row {
    const char* what;
    std::function<int()> call;
    const char* message;
  } rows[] = {
      {"linspace n = 0", [&] { return MFAM_linspace(0, 0, 1, x); }, "MFAM_linspace arguments error\n"},
      {"linspace a > b", [&] { return MFAM_linspace(3, 5, 3, x); }, "MFAM_linspace arguments error\n"},
      {"linspace NaN", [&] { return MFAM_linspace(3, kNaN, 3, x); }, "MFAM_linspace arguments error\n"},
      {"linspace null", [&] { return MFAM_linspace(3, 0, 3, nullptr); }, "MFAM_linspace arguments error\n"},
      {"logspace n < 0", [&] { return MFAM_logspace(-2, 1, 3, x); }, "MFAM_logspace arguments error\n"},
      {"decspace n = 0", [&] { return MFAM_decspace(1024, 0, 0.1, 1, x); }, "MFAM_decspace arguments error\n"},
      {"decspace a < 0", [&] { return MFAM_decspace(1024, 3, -1, 1, x); }, "MFAM_decspace arguments error\n"},
      {"decspace a = 0", [&] { return MFAM_decspace(1024, 3, 0, 1, x); }, "MFAM_decspace arguments error\n"},
      // Lengths with no natural base used to give a one-value grid from ln 0.
      {"decspace no base", [&] { return MFAM_decspace(1000, 3, 0.01, 1, x); }, "MFAM_base error\n"},
      {"scale dec no base", [&] { return MFAM_scale(1000, 1, 1000, 4, x, 2); },
       "MFAM_base error\nMFAM_decspace error\n"},
      {"partspace dec no base", [&] { return MFAM_partspace(1000, 3, 4, 1, 1000, x); },
       "MFAM_base error\nMFAM_decspace error\n"},
      {"decsizespace no base", [&] { return MFAM_decsizespace(1000, 4, 1, 8, x); }, "MFAM_base error\n"},
      {"scale smin < 1", [&] { return MFAM_scale(1024, 0.5, 4, 3, x, 0); }, "MFAM_scale arguments error\n"},
      {"scale smax > N", [&] { return MFAM_scale(1024, 1, 2048, 3, x, 0); }, "MFAM_scale arguments error\n"},
      {"scale N = 0", [&] { return MFAM_scale(0, 1, 1, 3, x, 0); }, "MFAM_scale arguments error\n"},
      {"scale J = 0", [&] { return MFAM_scale(1024, 1, 4, 0, x, 0); }, "MFAM_scale arguments error\n"},
      {"scale NaN", [&] { return MFAM_scale(1024, 1, kNaN, 3, x, 0); }, "MFAM_scale arguments error\n"},
      {"partspace kind 0", [&] { return MFAM_partspace(1024, 0, 3, 1, 8, x); }, "MFAM_partspace arguments error\n"},
      {"partspace lowest kind",
       [&] { return MFAM_partspace(1024, std::numeric_limits<int>::min(), 3, 1, 8, x); },
       "MFAM_partspace arguments error\n"},
      {"partspace smin > smax", [&] { return MFAM_partspace(1024, 1, 3, 9, 8, x); },
       "MFAM_partspace arguments error\n"},
      {"decsizespace J too small", [&] { return MFAM_decsizespace(1024, 9, 1, 512, x); },
       "MFAM_decsizespace arguments error\n"},
      {"decsizespace smax > N/2", [&] { return MFAM_decsizespace(1024, 11, 1, 1024, x); },
       "MFAM_decsizespace arguments error\n"},
      {"decsizespace smin = 0", [&] { return MFAM_decsizespace(1024, 10, 0, 512, x); },
       "MFAM_decsizespace arguments error\n"},
      {"bilogspace n = 0", [&] { return MFAM_bilogspace(0, 1, 0, 1, x); }, "MFAM_logspace arguments error\n"},
      {"zeros null", [&] { return MFAM_zeros(3, nullptr); }, "MFAM_zeros arguments error\n"},
      {"min_max n = 0", [&] {
         // Real addresses are passed for both results, which leaves the zero length as the only
         // fault.
         double lo, hi;
         return MFAM_min_max(0, x, &lo, &hi);
       },
       "MFAM_min_max arguments error\n"},
      {"min_max_dev null", [&] {
         double lo;
         return MFAM_min_max_dev(3, x, &lo, nullptr);
       },
       "MFAM_min_max_dev arguments error\n"},
      {"norm null", [&] { return MFAM_norm(3, nullptr, x); }, "MFAM_norm arguments error\n"},
  };
  for (const Row& r : rows) {
    CaptureStderr();
    const int ok = r.call();
    EXPECT_EQ(GetCapturedStderr(), r.message) << r.what;
    EXPECT_EQ(ok, 0) << r.what;
  }
}

// The search behaves as if the minimum started at 20 and the maximum at -20. So {25, 30} gives the
// minimum 20, and a sample holding only the marker 1000000 gives 20 and -20, with the minimum
// above the maximum. NaN is passed over like the marker.
TEST(Extrema, ClampedAndSkippingTheMarker) {
  struct Row {
    std::vector<double> x;
    double min, max;
  } rows[] = {
      {{25, 30}, 20, 30}, {{1000000, 3}, 3, 3}, {{-25, 5, 1}, -25, 5}, {{1000000}, 20, -20}, {{0.5, kNaN}, 0.5, 0.5},
  };
  for (const Row& r : rows) {
    // The zeros must not influence the result: MFAM_min_max sets both outputs itself, whereas
    // MFAM_min_max_dev below continues from what the caller stored.
    double lo = 0, hi = 0;
    ASSERT_EQ(MFAM_min_max(static_cast<int>(r.x.size()), r.x.data(), &lo, &hi), 1);
    EXPECT_EQ(lo, r.min);
    EXPECT_EQ(hi, r.max);
  }
  // Increments: pairs touching the marker are skipped; the caller's start values are kept.
  const double walk[] = {1, 4, 1000000, 10, 8, 8.5};
  // Start values outside the range of the increments, so that both get replaced.
  double lo = 100, hi = -1;
  // The pairs that count are 1 to 4, 10 to 8 and 8 to 8.5, with absolute increments 3, 2 and 0.5.
  // The pairs 4 to 1000000 and 1000000 to 10 are skipped.
  ASSERT_EQ(MFAM_min_max_dev(6, walk, &lo, &hi), 1);
  EXPECT_EQ(lo, 0.5);
  EXPECT_EQ(hi, 3);
  // 0.1 is already below the smallest increment, 0.5, so it has to survive the call.
  lo = 0.1;
  ASSERT_EQ(MFAM_min_max_dev(6, walk, &lo, &hi), 1);
  EXPECT_EQ(lo, 0.1);

  const double x[] = {2, 4, 6, 1000000};
  double y[4];
  // The range comes from 2 to 6 without the marker, so 4 maps to (4 - 2) / 4 = 0.5. The marker is
  // left out of the range but still goes through the same formula, and lands far above 1.
  ASSERT_EQ(MFAM_norm(4, x, y), 1);
  EXPECT_EQ(y[0], 0);
  EXPECT_EQ(y[1], 0.5);
  EXPECT_EQ(y[2], 1);
  EXPECT_EQ(y[3], (1000000.0 - 2) / 4);
}

// The weight entry reads the standard input: each case feeds it from a file.
class WeightEntry : public ::testing::Test {
 protected:
  // The file must be closed before stdin is reopened on it, so that the text has been written out.
  // Reopening also drops unread input and the end-of-file state of an earlier feed, which lets one
  // test feed several times. A failed ASSERT here leaves only this helper, not the test that
  // called it.
  void feed(const std::string& text) {
    std::FILE* f = std::fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    ASSERT_NE(std::freopen(path_.c_str(), "r", stdin), nullptr);
  }
  void TearDown() override {
    // stdin is moved off the file before the file is removed, so that later reads find an empty
    // input.
    std::freopen("/dev/null", "r", stdin);
    std::remove(path_.c_str());
  }
  // One file per process: the cases run as parallel processes.
  std::string path_ = ::testing::TempDir() + "vortane_weights_input_" + std::to_string(getpid()) + ".txt";
};

TEST_F(WeightEntry, OneDimensionalPromptsAndLastWeight) {
  feed("0.25\n0.5\n");
  double w[3] = {-1, -1, -1};
  CaptureStderr();
  // Base 3 reads two numbers and computes the last weight as 1 - 0.25 - 0.5 = 0.25. It is still
  // prompted for, but the program prints its value instead of reading it.
  ASSERT_EQ(MFAM_weights(3, w), 1);
  EXPECT_EQ(GetCapturedStderr(),
            "The chosen base is: b = 3\nEnter the 2 weights: \n"
            "\tweight # 1: p_0 = \tweight # 2: p_1 = \tweight # 3: p_2 = 0.250000\n");
  EXPECT_EQ(w[0], 0.25);
  EXPECT_EQ(w[1], 0.5);
  EXPECT_EQ(w[2], 0.25);
}

TEST_F(WeightEntry, TwoDimensionalRowByRow) {
  feed("0.125 0.25 0.5\n");
  double w[4] = {-1, -1, -1, -1};
  CaptureStderr();
  ASSERT_EQ(MFAM_weights2d(2, 2, w), 1);
  EXPECT_EQ(GetCapturedStderr(),
            "The chosen bases are: bx = 2, by = 2\nEnter the 3 weights: \n"
            "\tweight # 1: p_00 = \tweight # 2: p_01 = \tweight # 3: p_10 = "
            "\tweight # 4: p_11 = 0.125000\n");
  EXPECT_EQ(w[3], 0.125);
}

TEST_F(WeightEntry, SumOfExactlyOneIsAcceptedAboveOneRefused) {
  // Halves and quarters are exact in binary, so the first sum is exactly 1 and leaves 0 for the
  // last weight. The second sum is 1.25 and must be refused.
  feed("0.5 0.5\n");
  double w[3];
  CaptureStderr();
  EXPECT_EQ(MFAM_weights(3, w), 1);
  GetCapturedStderr();
  EXPECT_EQ(w[2], 0);
  feed("0.75 0.5\n");
  CaptureStderr();
  EXPECT_EQ(MFAM_weights(3, w), 0);
  // The prompts come before the message in the captured text, so it is searched for and not
  // compared as a whole.
  EXPECT_NE(GetCapturedStderr().find("The sum of the weights can't be equal to 1.\n"), std::string::npos);
}

TEST_F(WeightEntry, MissingNumberOrEndOfInputFails) {
  // The inputs are empty, one number short, not a number, and broken after the first number. The
  // two-dimensional entry needs three numbers, so each of them fails there as well.
  for (const char* input : {"", "0.25\n", "abc\n", "0.1 x 0.2\n"}) {
    feed(input);
    double w[3];
    double w2[4];
    CaptureStderr();
    EXPECT_EQ(MFAM_weights(3, w), 0) << input;
    EXPECT_NE(GetCapturedStderr().find("MFAM_weights read error"), std::string::npos) << input;
    // The first call has consumed the input, so the text must be fed again before the second
    // routine reads.
    feed(input);
    CaptureStderr();
    EXPECT_EQ(MFAM_weights2d(2, 2, w2), 0) << input;
    EXPECT_NE(GetCapturedStderr().find("MFAM_weights2d read error"), std::string::npos) << input;
  }
  double w[2];
  // A base below 2 is refused before any prompt appears, so the message is the whole output and no
  // input has to be fed.
  for (short b : {1, 0, -3}) {
    CaptureStderr();
    EXPECT_EQ(MFAM_weights(b, w), 0);
    EXPECT_EQ(GetCapturedStderr(), "MFAM_weights arguments error\n");
  }
  CaptureStderr();
  // One base below 2 is enough for a refusal, even when the other is valid.
  EXPECT_EQ(MFAM_weights2d(2, 1, w), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAM_weights2d arguments error\n");
}

}  // namespace
