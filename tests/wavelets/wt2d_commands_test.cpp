// The commands FWT2D and IWT2D through the stand-in host: layout of the outputs, round trips,
// odd widths, and the refusals with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "reference.hpp"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::Refusal;
using vortane::testing::Value;
using Vec = std::vector<double>;
namespace ref = wavelets_reference;

const double kS = 1 / std::sqrt(2.0);
const Vec kHaar = {0, 1, kS, kS};

Value picture(int H, int W) {
  Vec v(static_cast<std::size_t>(H * W));
  // The term i % 5 adds jumps to the smooth sine, so the picture is not constant along rows or
  // columns.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::sin(0.7 * double(i)) + double(i % 5);
  return Value::matrix(H, W, v);
}

class Fwt2d : public CommandTest {};

TEST_F(Fwt2d, HaarLayoutOfAFourByFourImage) {
  auto r = call("FWT2D", {picture(4, 4), Value::scalar(1), Value::row(kHaar)}, 3);
  ASSERT_TRUE(r.ok()) << error_of(r);
  const Value& wt = r.outputs[0];
  EXPECT_EQ(wt.rows, 1);
  // Three header entries (height, width, levels), four for the QMF and as many coefficients as
  // pixels.
  EXPECT_EQ(wt.cols, 3 + 4 + 16);
  EXPECT_EQ(Vec(wt.re.begin(), wt.re.begin() + 7), (Vec{4, 4, 1, 0, 1, kS, kS}));
  // Positions count from 1, so the first block starts at 3 + 4 + 1 = 8. The four blocks of 2 x 2
  // values follow one another, the approximation last, at 20.
  EXPECT_EQ(r.outputs[1], Value::matrix(1, 4, {8, 12, 16, 20}));
  EXPECT_EQ(r.outputs[2], Value::matrix(1, 2, {2, 2}));
}

TEST_F(Fwt2d, PositionsAndSizesOverLevels) {
  // 5 x 3, J = 2: levels 3 x 2 (e = 6) and 2 x 1 (e = 2); q = 4.
  auto r = call("FWT2D", {picture(5, 3), Value::scalar(2), Value::column(kHaar)}, 3);
  ASSERT_TRUE(r.ok()) << error_of(r);
  // Three detail blocks per level and one final approximation: 3 * 6 + 3 * 2 + 2 = 26.
  EXPECT_EQ(r.outputs[0].cols, 3 + 4 + 26);
  // One row per level, given column by column: {8, 14, 20, 0} and {26, 28, 30, 32}. Level 2 starts
  // at 8 + 3 * 6 = 26. The last column is 0 for level 1 because the approximation is kept for the
  // deepest level alone.
  EXPECT_EQ(r.outputs[1], Value::matrix(2, 4, {8, 26, 14, 28, 20, 30, 0, 32}));
  EXPECT_EQ(r.outputs[2], Value::matrix(2, 2, {3, 2, 2, 1}));
}

TEST_F(Fwt2d, RoundTripsAndOddSizes) {
  for (int L = 0; L <= 3; ++L) {
    Vec q = {double(L), double(3 - L)};
    const Vec d4 = ref::daubechies4();
    q.insert(q.end(), d4.begin(), d4.end());
    // Three levels halve 16 to 2 and 8 to 1 without meeting an odd size on the way, so the values
    // can be compared and not just the shape.
    const Value x = picture(16, 8);
    auto f = call("FWT2D", {x, Value::scalar(3), Value::row(q)}, 1);
    ASSERT_TRUE(f.ok()) << error_of(f);
    auto i = call("IWT2D", {f.outputs[0]}, 1);
    ASSERT_TRUE(i.ok()) << error_of(i);
    ASSERT_EQ(i.outputs[0].rows, 16);
    ASSERT_EQ(i.outputs[0].cols, 8);
    for (std::size_t k = 0; k < x.re.size(); ++k) ASSERT_NEAR(i.outputs[0].re[k], x.re[k], 1e-12) << "L = " << L;
    auto j = call("IWT2D", {f.outputs[0], Value::row(q)}, 1);
    ASSERT_TRUE(j.ok()) << error_of(j);
    // Passing the stored filter explicitly must change nothing, down to the last bit.
    EXPECT_EQ(j.outputs[0], i.outputs[0]);
  }
  // Heights 5 and 6 both halve to 3, so the inverse needs the stored sizes to crop correctly.
  // Single rows and columns are included, and the shape alone is checked. Naming std::pair in the
  // first element is enough for the list to take its type.
  for (auto [H, W] : {std::pair{5, 7}, {1, 3}, {6, 1}, {9, 9}}) {
    auto f = call("FWT2D", {picture(H, W), Value::scalar(2), Value::row(kHaar)}, 1);
    ASSERT_TRUE(f.ok()) << error_of(f);
    auto i = call("IWT2D", {f.outputs[0]}, 1);
    ASSERT_TRUE(i.ok()) << error_of(i);
    EXPECT_EQ(i.outputs[0].rows, H);
    EXPECT_EQ(i.outputs[0].cols, W);
  }
}

TEST_F(Fwt2d, Refusals) {
  const Value x = picture(4, 4), one = Value::scalar(1), haar = Value::row(kHaar), text = Value::string("s");
  const Value square = Value::matrix(2, 2, {1, 2, 3, 4});
  // {1, 1, kS, kS} announces three coefficients and holds two, so the length rule refuses it.
  // {-55, 56, 1, 1} has a matching length and fails on its left extent instead. Messages are
  // compared literally, including the line break and the double space.
  const std::vector<Refusal> cases = {
      {{x, one}, 1, "FWT2D : You must give at least 3 input arguments\n"},
      {{x, one, haar, haar, haar}, 1, "FWT2D : You must give at most 4 input arguments\n"},
      {{x, one, haar}, 4, "FWT2D : You must give at most 4 output arguments\n"},
      {{text, one, haar}, 1, "FWT2D: The input signal must be a real matrix\n"},
      {{Value::matrix(0, 0, {}), one, haar}, 1, "FWT2D : The input signal must not be empty\n"},
      {{x, text, haar}, 1, "FWT2D : The Number of decomposition levels must be a real scalar\n"},
      {{x, Value::scalar(0), haar}, 1, "FWT2D : The Number of decomposition mevels must be >=1\n"},
      {{x, one, text}, 1, "FWT2D : The QMF must be a real matrix\n"},
      {{x, one, square}, 1, "FWT2D : The QMF must be a (1xN) or (Nx1) matrix\n"},
      {{x, one, haar, text}, 1, "FWT2D : The 2nd QMF must be a real matrix\n"},
      {{x, one, haar, square}, 1, "FWT2D  : The 2nd QMF must be a (1xN) or (Nx1) matrix\n"},
      {{x, one, Value::row({1, 1, kS, kS})}, 1,
       "FWT2D : The QMF is not defined correctly. \nIts size doesn't fit the first two parameters."},
      {{x, one, Value::row({-55, 56, 1, 1})}, 1, "FWT2D : The QMF must have 1 to 50 coefficients and extents L, R >= -50\n"},
  };
  expect_refusals("FWT2D", cases);
}

class Iwt2d : public CommandTest {};

TEST_F(Iwt2d, Refusals) {
  auto f = call("FWT2D", {picture(4, 6), Value::scalar(1), Value::row(kHaar)}, 1);
  ASSERT_TRUE(f.ok()) << error_of(f);
  // 31 entries: height 4, width 6, one level, the four of the Haar QMF, then 24 coefficients.
  const Vec wt = f.outputs[0].re;
  const char* incorrect = "IWT2D : Input Wavelet Transform is not correct\n";
  auto with = [&](std::size_t i, double v) {
    Vec w = wt;
    w[i] = v;
    return w;
  };
  // In turn: one coefficient missing, a NaN height, zero levels, a huge width, a huge negative R,
  // and a header that stops before R.
  for (const Vec& w : {Vec(wt.begin(), wt.end() - 1), with(0, std::nan("")), with(2, 0), with(1, 1e15),
                       with(4, -1e15), Vec{4, 6, 1, 0}})
    EXPECT_EQ(error_of(call("IWT2D", {Value::row(w)}, 1)), incorrect);
  // The first transform here is valid, so the last three cases reach the checks of the separate
  // QMF. {0, 2, 1} announces three coefficients and holds one.
  const std::vector<Refusal> cases = {
      {{}, 1, "IWT2D : You must give at least 1 input arguments\n"},
      {{f.outputs[0], f.outputs[0], f.outputs[0]}, 1, "IWT2D : You must give at most 2 input arguments\n"},
      {{Value::string("w")}, 1, "IWT2D: The input Wavelet transform must be a real matrix\n"},
      {{Value::matrix(2, 2, {1, 2, 3, 4})}, 1, "IWT2D : The input Wavelet transform must be a (1xN) or (Nx1) matrix\n"},
      {{f.outputs[0], Value::string("q")}, 1, "IWT2D : The QMF must be a real matrix\n"},
      {{f.outputs[0], Value::matrix(2, 2, {1, 2, 3, 4})}, 1, "DWT : The QMF must be a (1xN) or (Nx1) matrix\n"},
      {{f.outputs[0], Value::row({0, 2, 1})}, 1, "The QMF is not defined correctly. Its size doesn't fit the first two parameters."},
  };
  expect_refusals("IWT2D", cases);
}

}  // namespace
