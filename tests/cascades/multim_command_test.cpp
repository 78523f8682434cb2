// The commands multim1d and multim2d through the stand-in host: outputs in order and shape, the
// 2D orientation (rows along y, columns along x), the measure forms, the closed forms, output
// counts that would leave an output unset, and the checks with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "host_fixture.hpp"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::Refusal;
using vortane::testing::Value;
using Vec = std::vector<double>;

// Runs the two commands by name through the fixture's call(), which takes the host values and the
// number of outputs asked for, and compares the results with numbers worked out from small sets of
// weights. Success is asserted before outputs are indexed; a refused call is judged by the text
// error_of() gives for it. The weights for base 3 and for the 2 by 3 grid are file constants that
// the tests share. The closing test of each command feeds a table of bad calls to
// expect_refusals(), then makes one call that gets past the command's own checks and fails in the
// library routine.
class Multim1d : public CommandTest {};
class Multim2d : public CommandTest {};

const Value kB3 = Value::scalar(3);
// Three different weights, so the mass of a cell shows which digits were multiplied to make it.
const Value kP3 = Value::row({0.2, 0.3, 0.5});

TEST_F(Multim1d, MeasureDensityAndCellEnds) {
  auto meas = call("multim1d", {kB3, kP3, Value::string("meas"), Value::scalar(2)}, 2);
  ASSERT_TRUE(meas.ok()) << error_of(meas);
  ASSERT_EQ(meas.outputs[0].cols, 9);
  // Two levels in base 3 give 9 cells. Index 5 is written 12 in base 3, so its mass is 0.3 * 0.5 =
  // 0.15.
  EXPECT_DOUBLE_EQ(meas.outputs[0].re[5], 0.15);
  EXPECT_NEAR(std::accumulate(meas.outputs[0].re.begin(), meas.outputs[0].re.end(), 0.0), 1.0, 1e-15);
  // The second output holds the left end of each cell, from 0 to 8/9; the right end of the
  // interval, 1, is not among them.
  Vec x(9);
  for (int i = 0; i < 9; ++i) x[i] = i / 9.0;
  EXPECT_EQ(meas.outputs[1], Value::row(x));
  // The weights are passed as a column here and as a row above: both shapes have to be read as the
  // same vector.
  auto pdf = call("multim1d", {kB3, Value::column({0.2, 0.3, 0.5}), Value::string("pdf"), Value::scalar(2)}, 1);
  ASSERT_TRUE(pdf.ok()) << error_of(pdf);
  // A cell is 1/9 wide, so its density is its mass times 9. The comparison is exact, which holds
  // the command to that one multiplication.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(pdf.outputs[0].re[i], meas.outputs[0].re[i] * 9);
  auto cdf = call("multim1d", {kB3, kP3, Value::string("cdf"), Value::scalar(2)}, 1);
  ASSERT_TRUE(cdf.ok()) << error_of(cdf);
  // The running sum takes in the cell's own mass, so the last entry is the total. Entry 1 is cells
  // 0 and 1 together: 0.04 + 0.06 = 0.10.
  EXPECT_NEAR(cdf.outputs[0].re[8], 1.0, 1e-15);
  EXPECT_DOUBLE_EQ(cdf.outputs[0].re[1], 0.2 * 0.2 + 0.2 * 0.3);

  // Shuffled and perturbed cascades conserve the mass; epsilon 0 is the deterministic cascade.
  for (const char* mode : {"shufmeas", "pertmeas"}) {
    // The perturbed mode takes epsilon as a fifth argument, the shuffled one stops at four. 0.1 is
    // in range for these weights: 0.2 - 0.1 stays above 0 and 0.5 + 0.1 stays below 1.
    std::vector<Value> in = {kB3, kP3, Value::string(mode), Value::scalar(5)};
    if (std::string(mode) == "pertmeas") in.push_back(Value::scalar(0.1));
    auto r = call("multim1d", in, 1);
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_NEAR(std::accumulate(r.outputs[0].re.begin(), r.outputs[0].re.end(), 0.0), 1.0, 1e-14) << mode;
  }
  auto zero = call("multim1d", {kB3, kP3, Value::string("pertmeas"), Value::scalar(2), Value::scalar(0)}, 1);
  ASSERT_TRUE(zero.ok()) << error_of(zero);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(zero.outputs[0].re[i], meas.outputs[0].re[i], 1e-16);
}

TEST_F(Multim1d, ClosedForms) {
  // The result has one row per exponent and one column per resolution. For q = 0 it counts cells,
  // 3 and then 9. For q = 2 at n = 2 it is the one-level sum of squares raised to the power n:
  // 0.38 * 0.38 = 0.1444.
  auto part = call("multim1d", {kB3, kP3, Value::string("part"), Value::row({1, 2}), Value::row({0, 1, 2})}, 1);
  ASSERT_TRUE(part.ok()) << error_of(part);
  const double s2 = 0.04 + 0.09 + 0.25;
  ASSERT_EQ(part.outputs[0].rows, 3);
  ASSERT_EQ(part.outputs[0].cols, 2);
  EXPECT_EQ(part.outputs[0].at(0, 0), 3.0);
  EXPECT_EQ(part.outputs[0].at(0, 1), 9.0);
  EXPECT_DOUBLE_EQ(part.outputs[0].at(2, 1), s2 * s2);

  // The first output is tau(q), the second the dimension tau(q) / (q - 1). At q = 0 these are -1
  // and 1, and at q = 2 both are -ln(0.38) / ln 3, about 0.881.
  auto reyni = call("multim1d", {kB3, kP3, Value::string("Reyni"), Value::row({0, 1, 2})}, 2);
  ASSERT_TRUE(reyni.ok()) << error_of(reyni);
  EXPECT_DOUBLE_EQ(reyni.outputs[0].re[0], -1.0);
  // At q = 1 the quotient is 0 / 0, so the command has to give its limit: the entropy of the
  // weights over ln 3, about 0.937 here.
  const double info = -(0.2 * std::log(0.2) + 0.3 * std::log(0.3) + 0.5 * std::log(0.5)) / std::log(3.0);
  EXPECT_DOUBLE_EQ(reyni.outputs[1].re[0], 1.0);
  EXPECT_NEAR(reyni.outputs[1].re[1], info, 1e-15);
  EXPECT_DOUBLE_EQ(reyni.outputs[1].re[2], -std::log(s2) / std::log(3.0));

  auto spec = call("multim1d", {kB3, kP3, Value::string("spec"), Value::scalar(31)}, 2);
  ASSERT_TRUE(spec.ok()) << error_of(spec);
  ASSERT_EQ(spec.outputs[1].cols, 31);
  // With 31 points the middle one, index 15, belongs to q = 0, where the spectrum reaches the
  // dimension of the interval, 1.
  EXPECT_EQ(spec.outputs[1].re[15], 1.0);
}

// The sum is compared with 1 exactly, adding from the first weight to the last. In doubles 0.1 +
// 0.2 + 0.7 rounds to 1, while 0.7 + 0.2 + 0.1 ends just below it, so the same weights are
// accepted in one order and refused in the other.
TEST_F(Multim1d, WeightsMustSumToOneInTheirOrder) {
  auto ok = call("multim1d", {kB3, Value::row({0.1, 0.2, 0.7}), Value::string("meas"), Value::scalar(1)}, 1);
  ASSERT_TRUE(ok.ok()) << error_of(ok);
  auto off = call("multim1d", {kB3, Value::row({0.7, 0.2, 0.1}), Value::string("meas"), Value::scalar(1)}, 1);
  EXPECT_EQ(error_of(off), "multim1d: the sum of weights: p must be equal to 1.\n");
  // A NaN makes the sum NaN, which compares unequal to 1, so it has to end in this same refusal
  // and not slip through to the cascade.
  auto nan = call("multim1d", {kB3, Value::row({NAN, 0.5, 0.5}), Value::string("meas"), Value::scalar(1)}, 1);
  EXPECT_EQ(error_of(nan), "multim1d: the sum of weights: p must be equal to 1.\n");
}

TEST_F(Multim1d, ChecksAndMessages) {
  const Value one = Value::scalar(1), n = Value::scalar(2), v2 = Value::row({1, 2}), text = Value::string("abc");
  // The real parts are the valid weights of kP3, so the one nonzero imaginary part is what the
  // refusal must come from.
  const Value cplx = Value::complex_matrix(1, 3, {0.2, 0.3, 0.5}, {0, 0, 1});
  const Value meas = Value::string("meas"), pert = Value::string("pertmeas"), part = Value::string("part"),
              reyni = Value::string("Reyni"), spec = Value::string("spec");
  // A row gives the inputs, the number of outputs asked for and the full message. The arguments
  // ahead of the bad one are kept valid, so that an earlier check does not answer first. Boundary
  // values are used where a range matters: epsilon 0.2 equals the smallest weight, and 0.2 - 0.2
  // is not above 0. A resolution of 20 asks for 3^20 = 3486784401 cells, which must be refused
  // before memory is requested.
  const std::vector<Refusal> cases = {
      {{kB3, kP3, meas}, 1, "multim1d: You must give at least 4 input arguments\n"},
      {{kB3, kP3, meas, n}, 0, "multim1d: You must give at least 1 output argument\n"},
      {{kB3, kP3, meas, n}, 3, "multim1d: You must give at most 2 output arguments\n"},
      {{text, kP3, meas, n}, 1, "multim1d: The base: b must be a numeric matrix\n"},
      {{v2, kP3, meas, n}, 1, "multim1d: The base: b must be a scalar\n"},
      {{kB3, text, meas, n}, 1, "multim1d: The weights: p must be a numeric matrix\n"},
      {{kB3, cplx, meas, n}, 1, "multim1d: The weights: p must be a real matrix\n"},
      {{kB3, Value::matrix_rows({{0.5, 0.5}, {0, 0}}), meas, n}, 1, "multim1d: The weights: p must be a real vector\n"},
      {{kB3, Value::matrix(1, 0, {}), meas, n}, 1, "multim1d: The weights: p must be a real vector\n"},
      {{kB3, Value::row({0.5, 0.5}), meas, n}, 1, "multim1d: The weights: p must be of size b\n"},
      {{kB3, kP3, one, n}, 1, "multim1d: The string: str must be a string\n"},
      {{kB3, kP3, Value::string("sumspec"), n}, 1, "multim1d: The string: str is not valid\n"},
      {{kB3, kP3, meas, n, one}, 1, "multim1d: You must give 4 input arguments\n"},
      {{kB3, kP3, pert, n}, 1, "multim1d: You must give 5 input arguments\n"},
      {{kB3, kP3, meas, text}, 1, "multim1d: The resolution: n must be a numeric matrix\n"},
      {{kB3, kP3, meas, v2}, 1, "multim1d: The resolution: n must be a scalar\n"},
      {{kB3, kP3, meas, Value::scalar(20)}, 1, "multim1d: The resolution: n is too large: the cells do not fit in memory\n"},
      {{kB3, kP3, meas, Value::scalar(-INFINITY)}, 1, "multim1d: The resolution: n must be finite\n"},
      {{kB3, kP3, pert, n, text}, 1, "multim1d: The pertubation around weight: epsilon must be a numeric matrix\n"},
      {{kB3, kP3, pert, n, cplx}, 1, "multim1d: The pertubation around weight: epsilon must be a real matrix\n"},
      {{kB3, kP3, pert, n, v2}, 1, "multim1d: The pertubation around weight: epsilon must be a scalar\n"},
      {{kB3, kP3, pert, n, Value::scalar(0.2)}, 1,
       "multim1d: epsilon must such that p(i)-epsilon>0., p(i)+epsilon<1. (i=1,...,b)\n"},
      {{kB3, kP3, part, v2}, 1, "multim1d: You must give 5 input arguments\n"},
      {{kB3, kP3, part, v2, v2}, 2, "multim1d: You must give 1 output argument\n"},
      {{kB3, kP3, part, text, v2}, 1, "multim1d: The resolutions: vn must be a numeric matrix\n"},
      {{kB3, kP3, part, Value::matrix(0, 0, {}), v2}, 1, "multim1d: The resolutions: vn must be a real vector\n"},
      {{kB3, kP3, part, v2, cplx}, 1, "multim1d: The exponents: q must be a real matrix\n"},
      {{kB3, kP3, reyni, v2, v2}, 1, "multim1d: You must give 4 input arguments\n"},
      {{kB3, kP3, reyni, text}, 1, "multim1d: The exponents q must be a numeric matrix\n"},
      {{kB3, kP3, reyni, Value::matrix_rows({{1, 2}, {3, 4}})}, 1, "multim1d: The exponents: q must be a real vector\n"},
      {{kB3, kP3, spec, n}, 1, "multim1d: You must give 2 output arguments\n"},
      {{kB3, kP3, spec, text}, 2, "multim1d: The # of Hoelder exponents: N must be a numeric matrix\n"},
      {{kB3, kP3, spec, v2}, 2, "multim1d: The # of Hoelder exponents: N must be a scalar\n"},
  };
  expect_refusals("multim1d", cases);
  // A resolution of 0 is a finite scalar and passes the command's checks, so the refusal comes
  // from MFAS_mm1d, which prints to stderr. The capture has to start before the call. The command
  // must then turn the routine's failure into a message of its own.
  testing::internal::CaptureStderr();
  auto refused = call("multim1d", {kB3, kP3, meas, Value::scalar(0)}, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MFAS_mm1d arguments error\n");
  EXPECT_EQ(error_of(refused), "multim1d: Call of the C function MFAS_mm1d failed\n");
}

// bx = 2, by = 3: the weights as a 3 x 2 matrix, rows along y and columns along x.
const Value kBx = Value::scalar(2), kBy = Value::scalar(3);
// Six different weights and unequal bases, so that swapping rows with columns, or bx with by,
// changes the result. Taken column by column they are 0.05, 0.1, 0.15, 0.2, 0.22, 0.28.
const Value kP23 = Value::matrix_rows({{0.05, 0.2}, {0.1, 0.22}, {0.15, 0.28}});

TEST_F(Multim2d, OrientationRowsAlongYColumnsAlongX) {
  auto one = call("multim2d", {kBx, kBy, kP23, Value::string("meas"), Value::scalar(1)}, 1);
  ASSERT_TRUE(one.ok()) << error_of(one);
  // With a single level a cell is just its weight, so the output must equal the input matrix
  // exactly, in shape and in order.
  EXPECT_EQ(one.outputs[0], kP23);
  auto two = call("multim2d", {kBx, kBy, kP23, Value::string("meas"), Value::scalar(2)}, 3);
  ASSERT_TRUE(two.ok()) << error_of(two);
  ASSERT_EQ(two.outputs.size(), 3u);
  const Value& mu = two.outputs[0];
  ASSERT_EQ(mu.rows, 9);
  ASSERT_EQ(mu.cols, 4);
  // The quotients pick the weight of the coarse block and the remainders the weight inside it. Row
  // 5, column 2 gives p(1, 1) * p(2, 0) = 0.22 * 0.15 = 0.033.
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(mu.at(r, c), kP23.at(r / 3, c / 2) * kP23.at(r % 3, c % 2), 1e-16);
  // The second output follows the 4 columns and the third the 9 rows. Both come back as row
  // vectors, the y positions included.
  EXPECT_EQ(two.outputs[1], Value::row({0, 0.25, 0.5, 0.75}));
  Vec y(9);
  for (int l = 0; l < 9; ++l) y[l] = l / 9.0;
  EXPECT_EQ(two.outputs[2], Value::row(y));

  auto pdf = call("multim2d", {kBx, kBy, kP23, Value::string("pdf"), Value::scalar(2)}, 1);
  ASSERT_TRUE(pdf.ok()) << error_of(pdf);
  // A cell covers 1/4 by 1/9, an area of 1/36, hence the factor 36.
  for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(pdf.outputs[0].re[i], mu.re[i] * 36);
}

TEST_F(Multim2d, DistributionFunctionIsTheTwoDimensionalRunningSum) {
  auto meas = call("multim2d", {kBx, kBy, kP23, Value::string("meas"), Value::scalar(2)}, 1);
  auto cdf = call("multim2d", {kBx, kBy, kP23, Value::string("cdf"), Value::scalar(2)}, 1);
  ASSERT_TRUE(meas.ok() && cdf.ok());
  const Value& mu = meas.outputs[0];
  const Value& F = cdf.outputs[0];
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 4; ++c) {
      // Each entry is summed afresh over the rectangle from the corner (0, 0) to (r, c), without
      // reusing neighbours, so an error in the command's accumulation cannot repeat itself in the
      // expected value.
      double s = 0;
      for (int rr = 0; rr <= r; ++rr)
        for (int cc = 0; cc <= c; ++cc) s += mu.at(rr, cc);
      EXPECT_NEAR(F.at(r, c), s, 1e-15) << r << " " << c;
      // The masses are positive, so the function may not drop along a row or a column. These
      // comparisons have no tolerance; the first row and column are held against 0.
      EXPECT_GE(F.at(r, c), r > 0 ? F.at(r - 1, c) : 0.0);
      EXPECT_GE(F.at(r, c), c > 0 ? F.at(r, c - 1) : 0.0);
    }
  EXPECT_NEAR(F.at(8, 3), 1.0, 1e-15);
  for (const char* mode : {"shufcdf", "pertcdf"}) {
    std::vector<Value> in = {kBx, kBy, kP23, Value::string(mode), Value::scalar(3)};
    // 0.01 lies below the smallest weight, 0.05, as the epsilon check demands.
    if (std::string(mode) == "pertcdf") in.push_back(Value::scalar(0.01));
    auto r = call("multim2d", in, 1);
    ASSERT_TRUE(r.ok()) << error_of(r);
    // The last stored element is the far corner in both directions, so it carries the whole mass
    // whatever order the shuffles or draws took.
    EXPECT_NEAR(r.outputs[0].re.back(), 1.0, 1e-14) << mode;
  }
}

TEST_F(Multim2d, ClosedFormsAndOutputCounts) {
  // Four equal weights spread the mass evenly over the square, which makes tau(q) = 2q - 2 and the
  // dimension 2 for every q, the limit at q = 1 included.
  const Value bx = Value::scalar(2), quarter = Value::matrix_rows({{0.25, 0.25}, {0.25, 0.25}});
  auto reyni = call("multim2d", {bx, bx, quarter, Value::string("Reyni"), Value::row({0, 1, 2})}, 2);
  ASSERT_TRUE(reyni.ok()) << error_of(reyni);
  EXPECT_EQ(reyni.outputs[0], Value::row({-2, 0, 2}));
  EXPECT_EQ(reyni.outputs[1], Value::row({2, 2, 2}));
  // A third output would be left unset: refused rather than reported as success.
  auto three = call("multim2d", {bx, bx, quarter, Value::string("Reyni"), Value::row({0, 1, 2})}, 3);
  EXPECT_EQ(error_of(three), "multim2d: You must give 1 or 2 output arguments\n");
  // The positions along x and y come as a pair: asking for the measure and one of them is refused.
  auto two = call("multim2d", {kBx, kBy, kP23, Value::string("meas"), Value::scalar(1)}, 2);
  EXPECT_EQ(error_of(two), "multim2d: You must give 1 or 3 output arguments\n");

  auto part = call("multim2d", {bx, bx, quarter, Value::string("part"), Value::row({1, 2}), Value::row({0, 3})}, 1);
  ASSERT_TRUE(part.ok()) << error_of(part);
  // At n levels there are 4^n cells of mass 4^-n. For q = 3 this gives 4 / 64 = 1/16 at n = 1 and
  // its square, 1/256, at n = 2.
  EXPECT_EQ(part.outputs[0], Value::matrix_rows({{4, 16}, {1.0 / 16, 1.0 / 256}}));
  auto spec = call("multim2d", {kBx, kBy, kP23, Value::string("spec"), Value::scalar(41)}, 2);
  ASSERT_TRUE(spec.ok()) << error_of(spec);
  // Index 20 is the middle of 41 points and stands for q = 0; the peak is now the dimension of the
  // square, 2.
  EXPECT_EQ(spec.outputs[1].re[20], 2.0);
}

TEST_F(Multim2d, ChecksAndMessages) {
  const Value one = Value::scalar(1), n = Value::scalar(2), v2 = Value::row({1, 2}), text = Value::string("abc");
  const Value meas = Value::string("meas"), pert = Value::string("pertmeas"), part = Value::string("part"),
              reyni = Value::string("Reyni"), spec = Value::string("spec");
  // Laid out like the 1D table. Exchanging the bases claims a width of 3 for a matrix with 2
  // columns, while passing bx twice gets the width right and leaves the height wrong, so the two
  // size checks are reached separately. The altered weights add up to 0.92. A resolution of 12
  // means 6^12 = 2176782336 cells, and epsilon 0.05 equals the smallest weight.
  const std::vector<Refusal> cases = {
      {{kBx, kBy, kP23}, 1, "multim2d: You must give at least 4 input arguments\n"},
      {{kBx, kBy, kP23, meas, n}, 0, "multim2d: You must give at least 1 output argument\n"},
      {{kBx, kBy, kP23, meas, n}, 4, "multim2d: You must give at most 3 output arguments\n"},
      {{text, kBy, kP23, meas, n}, 1, "multim2d: The base: bx must be a numeric matrix\n"},
      {{v2, kBy, kP23, meas, n}, 1, "multim2d: The base: bx must be a scalar\n"},
      {{kBx, text, kP23, meas, n}, 1, "multim2d: The base: by must be a numeric matrix\n"},
      {{kBx, v2, kP23, meas, n}, 1, "multim2d: The base: by must be a scalar\n"},
      {{kBx, kBy, text, meas, n}, 1, "multim2d: The weights: p must be a numeric matrix\n"},
      {{kBx, kBy, Value::complex_matrix(3, 2, {0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0}), meas, n}, 1,
       "multim2d: The weights: p must be a real matrix\n"},
      {{kBy, kBx, kP23, meas, n}, 1, "multim2d: The weights: p must be of width bx\n"},
      {{kBx, kBx, kP23, meas, n}, 1, "multim2d: The weights: p matrix must be of height by\n"},
      {{kBx, kBy, Value::matrix_rows({{0.05, 0.2}, {0.1, 0.22}, {0.15, 0.2}}), meas, n}, 1,
       "multim2d: sum of weights p must be equal to 1.\n"},
      {{kBx, kBy, kP23, one, n}, 1, "multim2d: The string: str must be a string\n"},
      {{kBx, kBy, kP23, Value::string("lumpmeas"), n}, 1, "multim2d: The string: str is not valid\n"},
      {{kBx, kBy, kP23, meas, n, one}, 1, "multim2d: You must give 5 input arguments\n"},
      {{kBx, kBy, kP23, pert, n}, 1, "multim2d: You must give 6 input arguments\n"},
      {{kBx, kBy, kP23, meas, text}, 1, "multim2d: The resolution: n must be a numeric matrix\n"},
      {{kBx, kBy, kP23, meas, v2}, 1, "multim2d: The resolution: n must be a scalar\n"},
      {{kBx, kBy, kP23, meas, Value::scalar(12)}, 1,
       "multim2d: The resolution: n is too large: the cells do not fit in memory\n"},
      {{kBx, kBy, kP23, pert, n, text}, 1, "multim1d: The pertubation around weight: epsilon must be a numeric matrix\n"},
      {{kBx, kBy, kP23, pert, n, v2}, 1, "multim1d: The pertubation around weight: epsilon must be a scalar\n"},
      {{kBx, kBy, kP23, pert, n, Value::scalar(0.05)}, 1,
       "multim2d: epsilon must such that p(i)-epsilon>0., p(i)+epsilon<1. (i=1,...,b)\n"},
      {{kBx, kBy, kP23, part, v2}, 1, "multim2d: You must give 6 input arguments\n"},
      {{kBx, kBy, kP23, part, v2, v2}, 2, "multim2d: You must give 1 output argument\n"},
      {{kBx, kBy, kP23, part, text, v2}, 1, "multim2d: The resolutions: vn must be a numeric matrix\n"},
      {{kBx, kBy, kP23, part, v2, text}, 1, "multim2d: The exponents: q must be a numeric matrix\n"},
      {{kBx, kBy, kP23, reyni, v2, v2}, 1, "multim2d: You must give 5 input arguments\n"},
      {{kBx, kBy, kP23, reyni, text}, 1, "multim2d: The exponents q must be a numeric matrix\n"},
      {{kBx, kBy, kP23, spec, n}, 1, "multim2d: You must give 2 output arguments\n"},
      {{kBx, kBy, kP23, spec, text}, 2, "multim2d: The # of Hoelder exponents: N must be a numeric matrix\n"},
  };
  expect_refusals("multim2d", cases);
  // As in 1D, a resolution of 0 is left for the library routine to refuse, and both its stderr
  // line and the command's own message are compared.
  testing::internal::CaptureStderr();
  auto refused = call("multim2d", {kBx, kBy, kP23, meas, Value::scalar(0)}, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MFAS_mm2d arguments error\n");
  EXPECT_EQ(error_of(refused), "mm2d: Call of the C function MFAS_mm2d failed\n");
}

}  // namespace
