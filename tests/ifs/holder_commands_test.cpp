// The command alphagifs through the stand-in host: the working signal for each length, the three
// limits, and every refusal with its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.hpp"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::Refusal;
using vortane::testing::Value;
using Vec = std::vector<double>;

class Alphagifs : public CommandTest {};

// Keeps the first n samples of v and fills up with zeros to total. n must not exceed v.size(), or
// the copy would read past the end.
Vec first(const Vec& v, std::size_t n, std::size_t total) {
  Vec r(v.begin(), v.begin() + static_cast<long>(n));
  r.resize(total, 0.0);
  return r;
}

// The expected values come from the command itself, run on a signal that already has 2^J + 1
// samples, so the test pins which samples are used and not the estimates. Other lengths are cut or
// padded with zeros: 6 samples lose the last one and become 5, while 7 samples gain two zeros and
// become 9.
TEST_F(Alphagifs, WorkingSignalForEachLength) {
  const Vec y = {0.3, -1.2, 2.5, 0.7, -0.4, 1.9, -2.2, 0.1, 1.4};
  struct Case {
    std::size_t n;       // input samples
    std::size_t used;    // samples of the working signal taken from the input
    std::size_t length;  // 2^J + 1
  } cases[] = {{9, 9, 9}, {8, 8, 9}, {6, 5, 5}, {7, 7, 9}, {5, 5, 5}, {4, 4, 5}};
  for (const auto& c : cases) {
    const Vec in(y.begin(), y.begin() + static_cast<long>(c.n));
    const Vec working = first(y, c.used, c.length);
    const auto expected = call("alphagifs", {Value::row(working), Value::string("cesaro")}, 2);
    ASSERT_TRUE(expected.ok()) << error_of(expected);
    for (const Value& v : {Value::row(in), Value::column(in)}) {
      auto r = call("alphagifs", {v, Value::string("cesaro")}, 2);
      ASSERT_TRUE(r.ok()) << c.n << ": " << error_of(r);
      ASSERT_EQ(r.outputs.size(), 2u);
      // Nine working samples mean J = 3: 2^J = 8 exponents, with none for the last sample, and 2 +
      // 4 = 2^J - 2 = 6 coefficients.
      EXPECT_EQ(r.outputs[0].rows, static_cast<int>(c.length - 1)) << c.n;
      EXPECT_EQ(r.outputs[0].cols, 1);
      EXPECT_EQ(r.outputs[1].rows, static_cast<int>(c.length - 3)) << c.n;
      EXPECT_EQ(r.outputs, expected.outputs) << c.n;
    }
  }
}

TEST_F(Alphagifs, StraightLineHasExponentOneForEveryLimit) {
  Vec line(17);
  // Steps of 0.5 are exact in binary, so midpoints lie exactly on the line and the factor 0.25 can
  // be compared exactly below. Its log2 is -2, yet the exponent is 1, because these limits clip
  // the log2 of a factor to no less than -1.
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = 2.0 - 0.5 * static_cast<double>(i);
  for (const char* limit : {"slope", "cesaro", "nocesaro"}) {
    auto r = call("alphagifs", {Value::column(line), Value::string(limit)}, 2);
    ASSERT_TRUE(r.ok()) << error_of(r);
    ASSERT_EQ(r.outputs[0].rows, 16);
    // S_r = r: slope 1 up to the rounding of sqrt(var)^2.
    for (double a : r.outputs[0].re) EXPECT_NEAR(a, 1.0, 1e-12) << limit;
    EXPECT_EQ(r.outputs[1], Value::column(Vec(14, 0.25))) << limit;
  }
  // One output asked for: the exponents only.
  auto one = call("alphagifs", {Value::row(line), Value::string("slope")}, 1);
  ASSERT_TRUE(one.ok()) << error_of(one);
  ASSERT_EQ(one.outputs.size(), 1u);
  EXPECT_EQ(one.outputs[0].rows, 16);
}

// With J = 3 the deepest level has four factors, at positions 2 to 5, and each serves two samples.
// The 1.0 at position 2 gives exponent 0 to samples 0 and 1; averaging both levels would give them
// 0.5, so the result tells this limit apart from cesaro.
TEST_F(Alphagifs, NocesaroReadsTheDeepestLevelOnly) {
  // Deepest-level factors of the working signal {0, 1, 0, 0, 0, 0, 0, 0, 0} at J = 3: the bent
  // child (sample 1) under a flat-topped parent gives 1.0 (exponent 0), the rest 0.25.
  auto r = call("alphagifs", {Value::row({0, 1, 0, 0, 0, 0, 0, 0, 0}), Value::string("nocesaro")}, 2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.outputs[1], Value::column({0.25, 0.25, 1.0, 0.25, 0.25, 0.25}));
  EXPECT_EQ(r.outputs[0], Value::column({0, 0, 1, 1, 1, 1, 1, 1}));
}

TEST_F(Alphagifs, RefusalsAndTheirMessages) {
  const Value sig = Value::row({1, 2, 4, 3, 5, 2, 1, 0, 2});
  const Value lim = Value::string("slope");
  const std::vector<Refusal> cases = {
      {{sig}, 2, " alphagifs : You must give 2 input parameters"},
      {{sig, lim, lim}, 2, " alphagifs : You must give 2 input parameters"},
      {{sig, lim}, 3, " alphagifs : You must give at most 2 output parameters"},
      {{lim, lim}, 2, " alphagifs : The first Input must be a real matrix"},
      {{Value::complex_matrix(1, 5, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 1}), lim}, 2,
       " alphagifs : The first Input must be a real matrix"},
      {{sig, sig}, 2, " alphagifs : The second Input must be a string"},
      {{Value::matrix_rows({{1, 2, 3}, {4, 5, 6}}), lim}, 2,
       " alphagifs : The dimension of the input signal must be  n*1 or 1*n"},
      {{sig, Value::string("median")}, 2, " alphagifs : The limit type must be slope, cesaro or nocesaro"},
      {{Value::matrix(1, 0, {}), lim}, 2, " alphagifs : The input signal must have at least 4 samples"},
      {{Value::row({1, 2, 3}), lim}, 2, " alphagifs : The input signal must have at least 4 samples"},
      // The parent deviation overflows, so a vertical factor is exactly 0.
      {{Value::row({0, 0, 5e307, 0, -1e308}), lim}, 2,
       " alphagifs : A vertical factor is exactly 0: the signal has no exponent estimate"},
  };
  expect_refusals("alphagifs", cases);
}

}  // namespace
