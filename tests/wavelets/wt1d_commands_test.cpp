// The commands FWT, IWT, WTDwnHi and WTDwnLo through the stand-in host: outputs and layouts,
// round trips, the refusals with their messages, and transform vectors that lie.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
// A QMF vector is L, R and then the L + R + 1 coefficients h(-L) ... h(R); here L = 0, R = 1 and
// h(0) = h(1) = 1 / sqrt(2).
const Vec kHaar = {0, 1, kS, kS};
const char* kSizeMessage = "The QMF is not defined correctly. Its size doesn't fit the first two parameters.";

// Prepends the extents to the coefficients, with L choosing which one is h(0): qmf(1, h) on four
// taps gives L = 1, R = 2 and h(-1) ... h(2). The size is cast to int so that the subtraction
// stays signed.
Vec qmf(int L, const Vec& h) {
  Vec q = {double(L), double(int(h.size()) - 1 - L)};
  q.insert(q.end(), h.begin(), h.end());
  return q;
}

class Fwt : public CommandTest {};

TEST_F(Fwt, HaarOnFourSamplesWithItsLayout) {
  for (const Value& x : {Value::row({1, 2, 3, 4}), Value::column({1, 2, 3, 4})}) {
    auto r = call("FWT", {x, Value::scalar(1), Value::row(kHaar)}, 3);
    ASSERT_TRUE(r.ok()) << error_of(r);
    ASSERT_EQ(r.outputs.size(), 3u);
    // The vector describes itself: N = 4, J = 1, the QMF with its extents, the two details, then
    // the two approximation values. This header is what lets IWT work without further arguments.
    const Vec expected = {4, 1, 0, 1, kS, kS, (1 - 2) * kS, (3 - 4) * kS, 3 * kS, 7 * kS};
    EXPECT_EQ(r.outputs[0].rows, 1);
    ASSERT_EQ(r.outputs[0].re.size(), expected.size());
    // A tolerance of a few units in the last place is needed because 3 * kS and kS + 2 * kS may
    // round differently.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(r.outputs[0].re[i], expected[i]) << i;
    // Positions count from 1: two header entries and four of the QMF put the details at 7 and the
    // approximation at 9.
    EXPECT_EQ(r.outputs[1], Value::row({7, 9}));
    EXPECT_EQ(r.outputs[2], Value::row({2, 2}));
  }
}

TEST_F(Fwt, PositionsAndSizesWithAStoredSecondQmf) {
  // N = 5, J = 2: sizes 3, 2, 2; the stored QMF (length 6) shifts every position.
  const Vec stored = qmf(1, ref::daubechies4());
  // The level count 2.7 is truncated to 2. The first QMF does the filtering, while the second is
  // merely stored in the result for the inverse.
  auto r = call("FWT", {Value::row({1, 2, 3, 4, 5}), Value::scalar(2.7), Value::row(kHaar), Value::column(stored)}, 3);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.outputs[0].re.size(), 2 + stored.size() + 7);
  // The header carries the extents 1 and 2 of the stored filter, not the 0 and 1 of the Haar
  // filter used for the analysis.
  EXPECT_EQ(Vec(r.outputs[0].re.begin(), r.outputs[0].re.begin() + 8), (Vec{5, 2, 1, 2, stored[2], stored[3], stored[4], stored[5]}));
  // The details of level 1 start at 2 + 6 + 1 = 9; adding their 3 values gives 12, and the 2 of
  // level 2 give 14 for the approximation.
  EXPECT_EQ(r.outputs[1], Value::row({9, 12, 14}));
  EXPECT_EQ(r.outputs[2], Value::row({3, 2, 2}));
}

TEST_F(Fwt, RoundTripForEveryCentrePlacement) {
  const Vec d4 = ref::daubechies4(), d8 = ref::daubechies8();
  std::vector<Vec> qmfs = {kHaar, {1, 0, kS, kS}};
  for (int L = 0; L <= 3; ++L) qmfs.push_back(qmf(L, d4));
  for (int L : {0, 4, 7}) qmfs.push_back(qmf(L, d8));
  // 64 is divisible by 2^4, so the lengths 64, 32, 16 and 8 that get halved are all even and the
  // signal can be recovered to rounding. At the last levels the 8-tap filters span the whole
  // signal, which exercises the periodic wrapping too.
  Vec x(64);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::cos(0.37 * double(i)) + 0.01 * double(i);
  for (const Vec& q : qmfs) {
    auto f = call("FWT", {Value::row(x), Value::scalar(4), Value::row(q)}, 1);
    ASSERT_TRUE(f.ok()) << error_of(f);
    // With a single argument the inverse takes its filter from the header of the transform.
    auto i = call("IWT", {f.outputs[0]}, 1);
    ASSERT_TRUE(i.ok()) << error_of(i);
    ASSERT_EQ(i.outputs[0].rows, 1);
    ASSERT_EQ(i.outputs[0].cols, 64);
    for (std::size_t k = 0; k < x.size(); ++k) ASSERT_NEAR(i.outputs[0].re[k], x[k], 1e-12) << "L = " << q[0];
    // The synthesis filter given apart gives the same signal.
    auto j = call("IWT", {f.outputs[0], Value::column(q)}, 1);
    ASSERT_TRUE(j.ok()) << error_of(j);
    // Both calls use the same coefficients, so the results must agree exactly, whatever the
    // orientation of the QMF.
    EXPECT_EQ(j.outputs[0], i.outputs[0]);
  }
}

// Coefficient counts cannot tell N from N + 1 when N is odd: 13 and 14 both halve to 7. The output
// length has to come from the stored N, and the shape is what is checked here, not the values.
TEST_F(Fwt, InverseOfOddLengthsReturnsExactlyN) {
  for (int N : {1, 3, 7, 13}) {
    Vec x(static_cast<std::size_t>(N));
    for (int k = 0; k < N; ++k) x[k] = k * k;
    auto f = call("FWT", {Value::row(x), Value::scalar(3), Value::row(qmf(2, ref::daubechies4()))}, 1);
    ASSERT_TRUE(f.ok()) << error_of(f);
    auto i = call("IWT", {f.outputs[0]}, 1);
    ASSERT_TRUE(i.ok()) << error_of(i);
    EXPECT_EQ(i.outputs[0].rows, 1);
    EXPECT_EQ(i.outputs[0].cols, N);
  }
}

TEST_F(Fwt, Refusals) {
  const Value x = Value::row({1, 2, 3, 4}), one = Value::scalar(1), haar = Value::row(kHaar);
  const Value text = Value::string("a"), matrix = Value::matrix(2, 2, {1, 2, 3, 4});
  // A single nonzero imaginary part is present, at the second entry.
  const Value complex = Value::complex_matrix(1, 4, {1, 2, 3, 4}, {0, 1, 0, 0});
  // Most cases spoil one argument of a valid call. For the QMF two rules are told apart: the
  // length must equal L + R + 3, and then the count and extents must be in range. {0, -1} has the
  // right length for zero coefficients and {-60, 60, 1} for one, so both reach the second rule, as
  // do the 51 taps.
  const std::vector<Refusal> cases = {
      {{x, one}, 3, "DWT : You must give at least 3 input arguments\n"},
      {{x, one, haar, haar, haar}, 3, "DWT : You must give at most 4 input arguments\n"},
      {{text, one, haar}, 3, "DWT: The input signal must be a real matrix\n"},
      {{complex, one, haar}, 3, "DWT: The input signal must be a real matrix\n"},
      {{matrix, one, haar}, 3, "DWT : The input signal must be a (1xN) or (Nx1) matrix\n"},
      {{Value::matrix(1, 0, {}), one, haar}, 3, "DWT : The input signal must be a (1xN) or (Nx1) matrix\n"},
      {{x, Value::row({1, 2}), haar}, 3, "DWT : The Number of decomposition levels must be a real scalar\n"},
      {{x, Value::scalar(0.5), haar}, 3, "DWT : The Number of decomposition mevels must be >=1\n"},
      {{x, Value::scalar(std::nan("")), haar}, 3, "DWT : The Number of decomposition mevels must be >=1\n"},
      {{x, Value::scalar(1e300), haar}, 3, "DWT : The Number of decomposition levels is too large\n"},
      {{x, one, text}, 3, "DWT: The QMF must be a real matrix\n"},
      {{x, one, matrix}, 3, "DWT : The QMF must be a (1xN) or (Nx1) matrix\n"},
      {{x, one, Value::matrix(0, 1, {})}, 3, "DWT : The QMF must be a (1xN) or (Nx1) matrix\n"},
      {{x, one, haar, complex}, 3, "DWT: The 2nd QMF must be a real matrix\n"},
      {{x, one, haar, matrix}, 3, "DWT : The 2nd QMF must be a (1xN) or (Nx1) matrix\n"},
      {{x, one, Value::row({0, 1, kS})}, 3, kSizeMessage},
      {{x, one, Value::row({0})}, 3, kSizeMessage},
      {{x, one, Value::row({std::nan(""), 1, kS, kS})}, 3, kSizeMessage},
      {{x, one, Value::row({-1e300, 1e300, kS, kS})}, 3, kSizeMessage},
      {{x, one, Value::row({0, -1})}, 3, "DWT : The QMF must have 1 to 50 coefficients and extents L, R >= -50\n"},
      {{x, one, Value::row(qmf(0, Vec(51, 0.1)))}, 3, "DWT : The QMF must have 1 to 50 coefficients and extents L, R >= -50\n"},
      {{x, one, Value::row({-60, 60, 1})}, 3, "DWT : The QMF must have 1 to 50 coefficients and extents L, R >= -50\n"},
  };
  expect_refusals("FWT", cases);
}

class Iwt : public CommandTest {};

TEST_F(Iwt, RefusesTransformsThatLie) {
  auto f = call("FWT", {Value::row({1, 2, 3, 4, 5, 6, 7, 8}), Value::scalar(2), Value::row(kHaar)}, 1);
  ASSERT_TRUE(f.ok()) << error_of(f);
  const Vec wt = f.outputs[0].re;  // 8, 2, 0, 1, s, s, then 4 + 2 + 2 coefficients
  // Copies the valid transform and changes one entry, so each lie made this way has a single
  // cause.
  auto with = [&](std::size_t i, double v) {
    Vec w = wt;
    w[i] = v;
    return w;
  };
  Vec shorter(wt.begin(), wt.end() - 1);
  // J = 0 with a length that fits siz_tab_sortie(N, 0) = N: 8 + 0 + 1 + 5 = 14 entries.
  Vec j0 = {8, 0, 0, 1, kS, kS, 1, 2, 3, 4, 5, 6, 7, 8};
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // The stored QMF has no coefficient of its own: L + R + 1 = 0 would place the coefficients on
  // the header; 52 coefficients would not fit a filter record.
  Vec empty_qmf = {1, 1, 0, -1, 9, 9};
  // The length is consistent, 4 + 52 + 2 entries for N = 1 and J = 1, which leaves the coefficient
  // count as the sole reason to refuse. The same holds for empty_qmf, with 4 + 0 + 2.
  Vec big_qmf = {1, 1, 0, 51};
  big_qmf.insert(big_qmf.end(), 52 + 2, 0.1);
  // The altered entries cover N, J, L and R with NaN, infinite, negative and huge values, some of
  // them beyond a 32-bit int. {8, 2, 0} ends before R, so the length must be checked before the
  // header is read.
  const std::vector<Vec> lies = {shorter,      j0,           with(0, nan),  with(1, nan),  with(2, nan),
                                 with(3, inf), with(0, 1e12), with(1, 1e12), with(0, -8),  with(1, 4e9),
                                 {8, 2, 0},    empty_qmf,    big_qmf};
  for (const Vec& w : lies) {
    auto r = call("IWT", {Value::row(w)}, 1);
    EXPECT_EQ(error_of(r), "IWT : Input Wavelet Transform is not correct\n") << w.size();
  }
}

TEST_F(Iwt, CountsAndTypes) {
  // Written by hand: N = 4, J = 1, the Haar QMF, two details and two approximation values.
  const Value wt = Value::row({4, 1, 0, 1, kS, kS, 1, 2, 3, 4});
  const std::vector<Refusal> cases = {
      {{}, 1, "IWT : You must give at least 1 input arguments\n"},
      {{wt, wt, wt}, 1, "IWT : You must give at most 2 input arguments\n"},
      {{Value::string("x")}, 1, "IWT: The input Wavelet transform must be a real matrix\n"},
      {{Value::matrix(2, 5, Vec(10, 1.0))}, 1, "IWT : The input Wavelet transform must be a (1xN) or (Nx1) matrix\n"},
      {{wt, Value::string("x")}, 1, "DWT: The QMF must be a real matrix\n"},
      {{wt, Value::matrix(2, 2, Vec(4, 1.0))}, 1, "DWT : The QMF must be a (1xN) or (Nx1) matrix\n"},
      {{wt, Value::row({0, 1, 1})}, 1, kSizeMessage},
  };
  expect_refusals("IWT", cases);
  // The unspoiled vector is accepted, so the refusals above come from what each case changes.
  auto ok = call("IWT", {wt}, 1);
  ASSERT_TRUE(ok.ok()) << error_of(ok);
  EXPECT_EQ(ok.outputs[0].cols, 4);
}

class WtDown : public CommandTest {};

TEST_F(WtDown, OneStepEachWayAndRefusals) {
  // Haar on (1, 2, 3, 4, 5), periodic: low s (x[2k] + x[2k + 1]); the conjugate of
  // [0, 1, s, s] is g(0) = s, g(1) = -s, so high s (x[2k] - x[2k + 1]).
  const Value x = Value::row({1, 2, 3, 4, 5});
  auto lo = call("WTDwnLo", {x, Value::row(kHaar)}, 1);
  auto hi = call("WTDwnHi", {x, Value::column(kHaar)}, 1);
  ASSERT_TRUE(lo.ok() && hi.ok()) << error_of(lo) << error_of(hi);
  // Five samples give three outputs, and the last pair wraps round: 5 + 1 = 6 here and 5 - 1 = 4
  // in the high-pass result.
  EXPECT_EQ(lo.outputs[0], Value::row({3 * kS, 7 * kS, 6 * kS}));
  EXPECT_EQ(hi.outputs[0], Value::row({-kS, -kS, 4 * kS}));

  // A centre far right of the coefficients, h(-99) ... h(-50): the conjugate's left extent is
  // -51, below the QMF's own bound, and must still filter.
  Vec far = {99, -50}, y(37);
  for (int i = 0; i < 50; ++i) far.push_back(0.01 * (i + 1));
  for (int i = 0; i < 37; ++i) y[static_cast<std::size_t>(i)] = std::sin(0.3 * i) + i;
  // The same coefficients without their two header entries. With 37 samples the tap at -99 wraps
  // more than twice: for k = 0 it reads index 12.
  const ref::Filter h{99, -50, Vec(far.begin() + 2, far.end())};
  auto far_hi = call("WTDwnHi", {Value::row(y), Value::row(far)}, 1);
  auto far_lo = call("WTDwnLo", {Value::row(y), Value::row(far)}, 1);
  ASSERT_TRUE(far_hi.ok() && far_lo.ok()) << error_of(far_hi) << error_of(far_lo);
  EXPECT_EQ(far_hi.outputs[0].re, ref::analyse(y, ref::conjugate(h)));
  EXPECT_EQ(far_lo.outputs[0].re, ref::analyse(y, h));

  // Both commands answer with the same texts, so one table serves for the two.
  for (const char* name : {"WTDwnHi", "WTDwnLo"}) {
    const std::vector<Refusal> cases = {
        {{x}, 1, "WTUpLow : You must give 2 input arguments\n"},
        {{Value::string("x"), Value::row(kHaar)}, 1, "WTUpLow : The input signal must be a real matrix\n"},
        {{Value::matrix(2, 2, Vec(4, 1.0)), Value::row(kHaar)}, 1, "WTUpLow : The input signal must be a (1xN) or (Nx1) matrix\n"},
        {{x, Value::string("q")}, 1, "WTUpLow : The QMF must be a real matrix\n"},
        {{x, Value::matrix(2, 2, Vec(4, 1.0))}, 1, "WTUpLow : The QMF must be a (1xN) or (Nx1) matrix\n"},
        {{x, Value::row({0, 2, 1})}, 1, kSizeMessage},
    };
    expect_refusals(name, cases);
  }
}

}  // namespace
