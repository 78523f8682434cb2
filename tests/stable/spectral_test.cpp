// The spectral measure, covariation and aggregation test: the engine routines on small cases,
// the commands on stable samples, and their checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "vortane/random.h"
#include "vortane/stable.h"

namespace {

using vortane::testing::CommandRefusal;
using vortane::testing::CommandTest;
using vortane::testing::Refusal;
using vortane::testing::Value;
using Vec = std::vector<double>;

// Seeding on every call makes a sample depend on its arguments alone, not on which tests ran
// before. The same seed with the same exponents repeats the same values, so samples meant to be
// independent need different seeds.
Vec draws(int n, double alpha, double beta, int seed, double scale = 1) {
  vortane_srand48(seed);
  Vec x(static_cast<std::size_t>(n));
  for (double& v : x) v = scale * stable_s(alpha, beta);
  return x;
}

TEST(StableSpectralRoutines, AnglesModuliAndCounts) {
  // The five pairs cover a case each: (3, 4) in the first quadrant, (-1, 0) on the negative axis,
  // (-2, -2) in the third quadrant, (0, -5) on the lower axis and (1, 0) at angle 0.
  double x1[] = {3, -1, -2, 0, 1};
  double x2[] = {4, 0, -2, -5, 0};
  EXPECT_DOUBLE_EQ(stable_modu(x1, x2, 0), 5.0);
  EXPECT_DOUBLE_EQ(stable_arg(x1, x2, 0), std::acos(0.6));
  EXPECT_DOUBLE_EQ(stable_arg(x1, x2, 1), M_PI);
  // Below the axis the angle is a full turn minus the arc cosine. The full turn is the ten-digit
  // constant: 2 * M_PI differs by about 2e-10, far more than EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(stable_arg(x1, x2, 2), 6.283185307 - std::acos(-2 / std::sqrt(8.0)));
  EXPECT_DOUBLE_EQ(stable_arg(x1, x2, 3), 6.283185307 - M_PI / 2);
  EXPECT_EQ(stable_arg(x1, x2, 4), 0.0);
  // Ascending moduli 1, 1, 2.83, 5, 5: the two largest (r >= R[5-3+1] = 5, k = 3).
  double R[] = {1, 1, std::sqrt(8.0), 5, 5};
  // Only (3, 4) and (0, -5) reach the modulus threshold 5, and the divisor is k = 3 rather than
  // that count of two. Up to angle 1.0 just the first qualifies, giving 1/3; up to 6.3 both do,
  // giving 2/3.
  EXPECT_DOUBLE_EQ(stable_mspect(x1, x2, 5, 1.0, R, 3), 1.0 / 3);  // angle acos(0.6) = 0.93
  EXPECT_DOUBLE_EQ(stable_mspect(x1, x2, 5, 6.3, R, 3), 2.0 / 3);
  // The factor is R[n - k]^alpha with n - k = 5 - 3 = 2, so sqrt(8)^1.5, times the two qualifying
  // points over n = 5.
  EXPECT_DOUBLE_EQ(stable_dspect(x1, x2, 5, 6.3, R, 3, 1.5), std::pow(std::sqrt(8.0), 1.5) * 2 / 5);
  // With k = 2 and n = 5 the logarithms are those of R[n - k + 1] = R[4] = 5 and R[n - 2k + 1] =
  // R[2] = sqrt(8). The same two indices explain the refusals below: k = 1 gives 5 and k = 4 gives
  // -2.
  EXPECT_DOUBLE_EQ(stable_alpha(R, 2, 5), std::log(2.0) / (std::log(5.0) - std::log(std::sqrt(8.0))));
  double v[] = {0.5, 1.4, 1.6, 1.4};
  double d = 0;
  int i = -1;
  stable_root(v, 4, 1.5, &d, &i);
  EXPECT_EQ(i, 1);  // the first of the equally close
  EXPECT_NEAR(d, 0.1, 1e-15);
  // A count of 0 yields index 0 and distance 1, which is also what v[0] would give: |0.5 - 1.5| =
  // 1. The result alone therefore does not tell an empty search from a real one.
  stable_root(v, 0, 1.5, &d, &i);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(d, 1.0);
  double x[] = {1, 2, 3, 4, 5, 6, 7};
  // The second argument is the block size and the third the block's number counted from 1: block 2
  // of size 3 is 4, 5, 6 with mean 5.
  EXPECT_DOUBLE_EQ(stable_aggre(x, 3, 2), 5.0);
  EXPECT_DOUBLE_EQ(stable_aggre(x, 1, 7), 7.0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(std::isnan(stable_alpha(R, 1, 5)));   // would read R[5]
  EXPECT_TRUE(std::isnan(stable_alpha(R, 4, 5)));   // would read R[-2]
  // k = 1 would put the threshold at R[5 - 1 + 1] = R[5], one past the end; k = 6 in the next call
  // would reach below R[0].
  EXPECT_TRUE(std::isnan(stable_mspect(x1, x2, 5, 1.0, R, 1)));
  EXPECT_TRUE(std::isnan(stable_dspect(x1, x2, 5, 1.0, R, 6, 1.0)));
  EXPECT_TRUE(std::isnan(stable_aggre(x, 0, 1)));
  // Bounds at the ends of the int range are refused without overflowing.
  EXPECT_TRUE(std::isnan(stable_alpha(R, INT_MAX, 5)));
  double a = -1, s = 0, sa = 0, sb = 0;
  stable_reg(x, x, INT_MIN, 1, &a, &s, &sa, &sb);
  // A refused regression leaves its outputs as they were, so the -1 set beforehand must survive.
  EXPECT_EQ(a, -1);
  // One capture spans all seven refused calls, so this checks their order as well as their
  // wording. A call added or moved above must be matched here.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "stable_alpha arguments error\nstable_alpha arguments error\nstable_mspect arguments error\n"
            "stable_dspect arguments error\nstable_aggre arguments error\nstable_alpha arguments error\n"
            "stable_reg arguments error\n");
}

class StableSm : public CommandTest {
 protected:
  // Passes one vector as a row and the other as a column, so both orientations are exercised, and
  // returns the cumulative measure at the 100 angles. After a refusal the result is empty, which
  // is why callers assert the size before indexing.
  Vec gamma(const Vec& a, const Vec& b) {
    auto r = call("stable_sm", {Value::row(a), Value::column(b)}, 2);
    EXPECT_TRUE(r.ok()) << error_of(r);
    if (!r.ok()) return {};
    EXPECT_EQ(r.outputs[0].rows, 100);
    EXPECT_EQ(r.outputs[1].rows, 100);
    // The grid runs from 0 to 99/100 of a turn, without the closing angle. The shortened pi is
    // needed here too, as M_PI would miss the tolerance.
    for (int j = 0; j < 100; ++j) EXPECT_DOUBLE_EQ(r.outputs[0].re[j], 2 * 3.1415926535 * j / 100);
    return r.outputs[1].re;
  }
};

// Share of the measure in the angle bins within two bins of the given ones (bin j holds the
// angles in (theta_{j-1}, theta_j]).
double share_near(const Vec& g, std::initializer_list<int> centres) {
  double near = 0;
  for (int j = 0; j < 100; ++j) {
    // The values are cumulative, so a bin's mass is the difference from its predecessor; bin 0 has
    // none and keeps all of g[0].
    const double step = g[j] - (j ? g[j - 1] : 0);
    // Distance between bins does not wrap round the circle. Centre 0 takes bins 0 to 2 and centre
    // 100 takes 98 and 99, so a caller interested in angle 0 passes both. The break counts a bin
    // once even when two centres are near it.
    for (int c : centres)
      if (std::abs(j - c) <= 2) {
        near += step;
        break;
      }
  }
  return near / g[99];
}

TEST_F(StableSm, CumulativeAndAtTheAxesForIndependentComponents) {
  const Vec g = gamma(draws(10000, 1.5, 0, 1), draws(10000, 1.5, 0, 2));
  ASSERT_EQ(g.size(), 100u);
  for (int j = 1; j < 100; ++j) EXPECT_GE(g[j], g[j - 1]);
  // Independent components are rarely large together, so the mass gathers on the axes. The five
  // centres cover 20 of the 100 bins: an even spread would score about 0.2.
  EXPECT_GT(share_near(g, {0, 25, 50, 75, 100}), 0.7);
  // Equal components: the mass at 45 and 225 degrees.
  const Vec a = draws(10000, 1.2, 0, 3);
  const Vec e = gamma(a, a);
  ASSERT_EQ(e.size(), 100u);
  // 45 degrees is 12.5 steps of the grid and falls in bin 13; 225 degrees is 62.5 steps and falls
  // in bin 63. Both lie within two bins of the centres given.
  EXPECT_GT(share_near(e, {12, 62}), 0.99);
}

TEST_F(StableSm, PairsOnThePositiveAxisHaveEveryAngleZero) {
  Vec a = draws(500, 1.5, 0, 4);
  // The added 0.1 keeps every first component strictly positive, so no pair sits at the origin,
  // where the angle is undefined.
  for (double& v : a) v = std::fabs(v) + 0.1;
  const Vec g = gamma(a, Vec(a.size(), 0.0));
  ASSERT_EQ(g.size(), 100u);
  EXPECT_GT(g[0], 0.0);
  // The whole mass is already counted at angle 0, so the cumulative curve is flat from its first
  // value. A constant second vector is accepted here, whereas two constant vectors are refused in
  // the checks below.
  for (double v : g) EXPECT_EQ(v, g[0]);
}

TEST_F(StableSm, MarginsMustShareTheirExponent) {
  const Vec a = draws(4000, 1.9, 0, 5), b = draws(4000, 0.8, 0, 6);
  auto r = call("stable_sm", {Value::row(a), Value::row(b)}, 2);
  EXPECT_EQ(error_of(r), " stable_sm : The data vectors have not the same characteristic exponent");
  // The covariation command reports this refusal under the name stable_sm, and the expected text
  // keeps that.
  r = call("stable_cov", {Value::row(a), Value::row(b)}, 1);
  EXPECT_EQ(error_of(r), " stable_sm : The data vectors have not the same characteristic exponent");
}

TEST_F(StableSm, ChecksAndMessages) {
  const Vec a = draws(50, 1.5, 0, 7), b = draws(50, 1.5, 0, 8);
  Vec with_nan = b;
  with_nan[7] = NAN;
  const std::vector<CommandRefusal> cases = {
      {"stable_sm", {Value::row(a)}, 2, "stable_sm : you must give 2 input parameters\n"},
      {"stable_cov", {Value::row(a)}, 1, "stable_sm : you must give 2 input parameters\n"},
      {"stable_sm", {Value::row(a), Value::row(b)}, 3, "stable_sm : you must give at most 2 output parameters\n"},
      {"stable_cov", {Value::row(a), Value::row(b)}, 2, "stable_cov : you must give at most 1 output parameters\n"},
      {"stable_sm", {Value::string("a"), Value::row(b)}, 2, "stable_sm : The inputs must be numeric matrices\n"},
      {"stable_sm",
       {Value::matrix(2, 2, {1, 2, 3, 4}), Value::row(b)},
       2,
       "stable_sm  : The dimension of the first input must be  n*1 or 1*n"},
      {"stable_cov",
       {Value::matrix(2, 2, {1, 2, 3, 4}), Value::row(b)},
       1,
       "stable_cov  : The dimension of the first input must be  n*1 or 1*n"},
      {"stable_sm", {Value::row(a), Value::row(Vec(b.begin(), b.end() - 1))}, 2,
       "stable_sm : The two inputs must be vectors of the same length\n"},
      {"stable_cov", {Value::row(Vec(a.begin(), a.end() - 1)), Value::row(b)}, 1,
       "stable_cov : The two inputs must be vectors of the same length\n"},
      {"stable_sm", {Value::row(Vec(a.begin(), a.begin() + 10)), Value::row(Vec(b.begin(), b.begin() + 10))}, 2,
       "stable_sm : The data vectors must hold at least 11 values\n"},
      {"stable_cov", {Value::row(a), Value::row(with_nan)}, 1, "stable_cov : The data vectors must hold finite numbers only\n"},
      {"stable_sm", {Value::row(Vec(50, 1.0)), Value::row(Vec(50, 2.0))}, 2,
       "stable_sm : The data vectors have no spread (equal 0.05 and 0.95 quantiles)\n"},
  };
  expect_refusals(cases);
  // Eleven pairs are enough.
  const Vec eleven(a.begin(), a.begin() + 11);
  // Using one vector twice gives both margins the same exponent, so the small sample cannot fail
  // on that check instead.
  auto r = call("stable_sm", {Value::row(eleven), Value::row(eleven)}, 2);
  EXPECT_TRUE(r.ok()) << error_of(r);
}

class StableCov : public CommandTest {
 protected:
  // NAN stands for a refused call: it makes every later comparison fail without reading an output
  // that is not there.
  double cov(const Vec& a, const Vec& b) {
    auto r = call("stable_cov", {Value::row(a), Value::row(b)}, 1);
    EXPECT_TRUE(r.ok()) << error_of(r);
    return r.ok() ? r.outputs[0].re[0] : NAN;
  }
};

TEST_F(StableCov, SignScaleAndIndependence) {
  const Vec a = draws(10000, 1.5, 0, 11), b = draws(10000, 1.5, 0, 12);
  Vec minus = a, twice = a, twice_b = b;
  for (double& v : minus) v = -v;
  for (double& v : twice) v = 2 * v;
  for (double& v : twice_b) v = 2 * v;
  const double same = cov(a, a);
  EXPECT_GT(same, 0.0);
  // The pairs (a, -a) lie along 135 and 315 degrees instead of 45 and 225, so the product changes
  // sign but not size.
  EXPECT_NEAR(cov(a, minus), -same, 0.05 * same);
  // Doubling both components multiplies the covariation by 2^alpha (alpha as estimated).
  const double ab = cov(a, b);
  // 2^1.5 is about 2.83, so a tenth of |ab| is roughly 3.5% of the expected value. The 1e-12 keeps
  // the tolerance above zero should ab vanish.
  EXPECT_NEAR(cov(twice, twice_b), ab * std::pow(2.0, 1.5), 0.1 * std::fabs(ab) + 1e-12);
  EXPECT_LT(std::fabs(ab), 0.1 * same) << "independent components";
  // Exponents below 1 are refused (the integrand is infinite at angle 0).
  auto r = call("stable_cov", {Value::row(draws(2000, 0.6, 0, 13)), Value::row(draws(2000, 0.6, 0, 14))}, 1);
  EXPECT_EQ(error_of(r), "stable_cov : The covariation needs a characteristic exponent of at least 1\n");
}

class StableTest : public CommandTest {};

TEST_F(StableTest, ParametersStableAcrossBlockSizes) {
  const Vec x = draws(20000, 1.6, 0.0, 21, 2.0);
  // A fractional M is cut to its whole part: 6.9 gives six rows, for block sizes 1 to 6.
  auto r = call("stable_test", {Value::scalar(6.9), Value::column(x)}, 2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  const Value& est = r.outputs[0];
  const Value& sd = r.outputs[1];
  ASSERT_EQ(est.rows, 6);
  ASSERT_EQ(est.cols, 4);
  ASSERT_EQ(sd.rows, 6);
  ASSERT_EQ(sd.cols, 4);
  for (int b = 0; b < 6; ++b) {
    // A block mean of b + 1 draws is stable with the same alpha and beta and the scale
    // (b + 1)^(1/alpha - 1) times the draws'.
    EXPECT_NEAR(est.at(b, 0), 1.6, 4 * sd.at(b, 0)) << "block " << b + 1;
    EXPECT_NEAR(est.at(b, 1), 0.0, 4 * sd.at(b, 1)) << "block " << b + 1;
    // For blocks of six the expected scale is 2 * 6^(-0.375), about 1.02. The allowance is four of
    // the deviations the command itself reports for that row.
    EXPECT_NEAR(est.at(b, 3), 2.0 * std::pow(b + 1.0, 1 / 1.6 - 1), 4 * sd.at(b, 3)) << "block " << b + 1;
  }
  // Block size 1 is McCulloch's estimate of the sample.
  auto m = call("McCulloch", {Value::column(x)}, 2);
  ASSERT_TRUE(m.ok());
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(est.at(0, c), m.outputs[0].re[c]) << c;
    EXPECT_EQ(sd.at(0, c), m.outputs[1].re[c]) << c;
  }
}

// The block means of one value are the sample's values with -0 made 0: the first row is
// McCulloch's estimate of that sample, to the bit, for short samples and for long ones (whose
// quantiles McCulloch reads in place), with and without zeros of both signs.
TEST_F(StableTest, TheFirstRowIsMcCullochsOnTheMeansOfOneValue) {
  for (int n : {5000, 300000})
    for (bool zeros : {false, true}) {
      Vec x = draws(n, 0.9, 0.2, 23, 2.0);
      // Every third value becomes a zero whose sign alternates: +0 at index 0, -0 at 3, +0 at 6.
      if (zeros)
        for (int i = 0; i < n; i += 3) x[i] = i % 2 ? -0.0 : 0.0;
      Vec means = x;
      // -0.0 == 0 holds, so both zeros become +0.0 while other values pass unchanged.
      for (double& v : means) v = v == 0 ? 0.0 : v;
      auto t = call("stable_test", {Value::scalar(3), Value::row(x)}, 2);
      auto m = call("McCulloch", {Value::row(means)}, 2);
      ASSERT_TRUE(t.ok() && m.ok()) << error_of(t) << error_of(m);
      for (int c = 0; c < 4; ++c) {
        const double est = t.outputs[0].at(0, c), sd = t.outputs[1].at(0, c);
        // Bytes are compared because == would accept 0.0 for -0.0 and so hide a difference in
        // sign.
        EXPECT_EQ(std::memcmp(&est, &m.outputs[0].re[c], sizeof est), 0) << n << " " << zeros << " " << c;
        EXPECT_EQ(std::memcmp(&sd, &m.outputs[1].re[c], sizeof sd), 0) << n << " " << zeros << " " << c;
      }
    }
}

TEST_F(StableTest, BetaIsZeroAtAlphaTwo) {
  // Quantiles with nu_alpha below 2.439 and nu_beta 0.1: McCulloch reads beta 2.16, cut to 1;
  // the aggregation test sets it to 0.
  // Ascending values through -1.8, -1, 0, 1, 2.6 at the quantile indices 5, 25, 50, 75, 95.
  const double idx[] = {0, 5, 25, 50, 75, 95, 99}, q[] = {-2.3, -1.8, -1, 0, 1, 2.6, 3.0};
  Vec x(100);
  for (int i = 0, k = 0; i < 100; ++i) {
    while (idx[k + 1] < i) ++k;
    x[i] = q[k] + (i - idx[k]) / (idx[k + 1] - idx[k]) * (q[k + 1] - q[k]);
  }
  auto m = call("McCulloch", {Value::row(x)}, 2);
  auto t = call("stable_test", {Value::scalar(1), Value::row(x)}, 2);
  ASSERT_TRUE(m.ok() && t.ok()) << error_of(m) << error_of(t);
  // Alpha must be exactly 2, or the two beta values below would not show the difference in
  // treatment.
  ASSERT_EQ(m.outputs[0].re[0], 2.0);
  EXPECT_EQ(m.outputs[0].re[1], 1.0);
  EXPECT_EQ(t.outputs[0].at(0, 0), 2.0);
  EXPECT_EQ(t.outputs[0].at(0, 1), 0.0);
}

TEST_F(StableTest, ChecksAndMessages) {
  // Forty values allow M up to 40 / 11 = 3: blocks of three leave 13 means, blocks of four only
  // 10, below the 11 needed.
  const Vec x = draws(40, 1.5, 0, 31);
  const std::vector<Refusal> cases = {
      // The count is checked before anything is read.
      {{Value::matrix(0, 0, {})}, 2, "stable_test : you must give 2 input parameters\n"},
      {{Value::scalar(1), Value::row(x), Value::row(x)}, 2, "stable_test : you must give 2 input parameters\n"},
      {{Value::scalar(1), Value::row(x)}, 3, "stable_test : you must give at most 2 output parameters\n"},
      {{Value::string("M"), Value::row(x)}, 2, "stable_test : The largest block size M must be a number\n"},
      {{Value::scalar(1), Value::string("x")}, 2, "stable_test : The sample must be a numeric matrix\n"},
      {{Value::scalar(1), Value::matrix(2, 2, {1, 2, 3, 4})}, 2,
       " stable_test : The dimension of the first input must be  n*1 or 1*n"},
      {{Value::scalar(1), Value::row(Vec(x.begin(), x.begin() + 10))}, 2,
       "stable_test : The sample must hold at least 11 values\n"},
      {{Value::scalar(4), Value::row(x)}, 2, "stable_test : The largest block size M must be from 1 to 3 (n / 11)\n"},
      {{Value::scalar(0.5), Value::row(x)}, 2, "stable_test : The largest block size M must be from 1 to 3 (n / 11)\n"},
      {{Value::scalar(NAN), Value::row(x)}, 2, "stable_test : The largest block size M must be from 1 to 3 (n / 11)\n"},
      {{Value::scalar(1), Value::row(Vec(30, 4.0))}, 2,
       "stable_test : The means of blocks of 1 values have no spread (equal 0.05 and 0.95 quantiles)\n"},
  };
  expect_refusals("stable_test", cases);
  // The fraction is dropped before the limit applies, so 3.99 counts as 3 and is accepted, just as
  // 0.5 above counts as 0 and is refused.
  auto r = call("stable_test", {Value::scalar(3.99), Value::row(x)}, 2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.outputs[0].rows, 3);
}

}  // namespace
