// Koutrouvelis' estimator: the complex helpers, the empirical characteristic function, the
// regression, recovery of the parameters from draws, and the command's checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "vortane/random.h"
#include "vortane/stable.h"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::Refusal;
using vortane::testing::Value;
using Vec = std::vector<double>;

TEST(StableComplex, ArithmeticAndScaledModulus) {
  // The operands are exact in binary (1 + 0.5 = 1.5, -2 + 4 = 2, then the halves 0.75 and 1), so
  // exact equality holds and a tolerance would only hide an error.
  const stable_complex z = stable_Cadd(stable_Complex(1, -2), stable_Complex(0.5, 4));
  EXPECT_EQ(z.re, 1.5);
  EXPECT_EQ(z.im, 2.0);
  const stable_complex q = stable_Cquo(z, 2);
  EXPECT_EQ(q.re, 0.75);
  EXPECT_EQ(q.im, 1.0);
  EXPECT_EQ(stable_Cabs(stable_Complex(0, -3)), 3.0);
  EXPECT_EQ(stable_Cabs(stable_Complex(-4, 0)), 4.0);
  EXPECT_DOUBLE_EQ(stable_Cabs(stable_Complex(3, -4)), 5.0);   // |re| <= |im|
  EXPECT_DOUBLE_EQ(stable_Cabs(stable_Complex(-4, 3)), 5.0);   // |re| > |im|
  // Squaring 1e300 gives 1e600, beyond the largest double (about 1.8e308), so a plain sqrt(re^2 +
  // im^2) would return infinity here.
  EXPECT_DOUBLE_EQ(stable_Cabs(stable_Complex(1e300, 1e300)), std::sqrt(2.0) * 1e300);  // no overflow
}

TEST(StablePhiemp, MeanOfTheUnitVectors) {
  double x[] = {0, M_PI / 2, M_PI};
  // At u = 1 the angles 0, 90 and 180 degrees give the vectors (1, 0), (0, 1) and (-1, 0), whose
  // sum is (0, 1) and mean (0, 1/3). The cosine of M_PI / 2 is about 6e-17 rather than zero, hence
  // the absolute tolerance.
  const stable_complex phi = stable_phiemp(1.0, x, 3);
  EXPECT_NEAR(phi.re, (1 + 0 - 1) / 3.0, 1e-15);
  EXPECT_NEAR(phi.im, (0 + 1 + 0) / 3.0, 1e-15);
  const stable_complex half = stable_phiemp(0.5, x, 2);
  EXPECT_DOUBLE_EQ(half.re, (1 + std::cos(M_PI / 4)) / 2);
  EXPECT_DOUBLE_EQ(half.im, std::sin(M_PI / 4) / 2);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(std::isnan(stable_phiemp(1.0, x, 0).re));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "stable_phiemp arguments error\n");
}

TEST(StableReg, FitOverARangeWithItsFactors) {
  // y = 2 + 3x on indices 1 ... 4 (end 5, start 1); the points outside the range are far off.
  double x[] = {100, 0, 1, 2, 3, -50};
  double y[] = {-7, 2, 5, 8, 11, 1e6};
  double a = 0, b = 0, sa = 0, sb = 0;
  // Sxx is the centred sum: 0 + 1 + 4 + 9 = 14, less 36 / 4 = 9, leaves 5. The points lie exactly
  // on the line, so the residuals are zero; sa and sb still come out positive, which shows that
  // they are bare factors, not yet multiplied by a residual deviation.
  stable_reg(x, y, 5, 1, &a, &b, &sa, &sb);
  EXPECT_DOUBLE_EQ(a, 2.0);
  EXPECT_DOUBLE_EQ(b, 3.0);
  // m = 4, Sx = 6, Sxx = 5: sqrt((1 + 36 / 20) / 4) and sqrt(1 / 5).
  EXPECT_DOUBLE_EQ(sa, std::sqrt((1 + 36.0 / 20) / 4));
  EXPECT_DOUBLE_EQ(sb, std::sqrt(1 / 5.0));
  testing::internal::CaptureStderr();
  // End equal to start is an empty range. The marker -1 shows that a refused call leaves its
  // output as it was.
  a = -1;
  stable_reg(x, y, 1, 1, &a, &b, &sa, &sb);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "stable_reg arguments error\n");
  EXPECT_EQ(a, -1);
}

class Koutrouvelis : public CommandTest {
 protected:
  // Gives the outputs in the order alpha, beta, location, scale. A failed call yields an empty
  // vector, so callers must assert the size before they index; a fatal assertion is not possible
  // in here because the function returns a value.
  Vec run(const Vec& x) {
    auto r = call("Koutrouvelis", {Value::row(x)}, 4);
    EXPECT_TRUE(r.ok()) << error_of(r);
    if (!r.ok()) return {};
    Vec p;
    for (const Value& v : r.outputs) {
      EXPECT_EQ(v.rows, 1);
      EXPECT_EQ(v.cols, 1);
      p.push_back(v.re[0]);
    }
    return p;
  }
};

// 10^4 draws of gamma stable_s + mu. The scale is the law's (gamma cos(pi/2 beta k)^(1/alpha));
// beta is the raw coefficient of |u|^alpha, b' tan(pi alpha / 2) = tan(pi/2 beta k) for these
// draws; the location is the sample mean for alpha > 1, and mu (the draws' S1 location) below.
TEST_F(Koutrouvelis, RecoversTheParametersOfDraws) {
  struct Case {
    double alpha, beta, mu, gamma;
  };
  // Exponents lie on both sides of 1 because the location is checked differently there. With beta
  // = 0 the raw coefficient is 0 and the scale is gamma itself; the skewed cases exercise the
  // conversions.
  for (const Case& c : {Case{1.5, 0.0, 1.0, 2.0}, Case{0.8, 0.0, 5.0, 2.0}, Case{1.5, 0.5, 0.0, 1.0},
                        Case{0.7, 0.5, -2.0, 1.0}, Case{1.9, -0.8, 0.0, 3.0}}) {
    vortane_srand48(4242);
    Vec x(10000);
    double mean = 0;
    for (double& v : x) {
      v = c.gamma * stable_s(c.alpha, c.beta) + c.mu;
      mean += v;
    }
    mean /= x.size();
    // k is alpha below 1 and 2 - alpha above it. For alpha 1.5, beta 0.5, gamma 1: k = 0.5, the
    // angle is pi/8, raw_beta = tan(pi/8) = 0.414 and scale = cos(pi/8)^(2/3) = 0.949.
    const double k = 1 - std::fabs(1 - c.alpha);
    const double raw_beta = std::tan(M_PI / 2 * c.beta * k);
    const double scale = c.gamma * std::pow(std::cos(M_PI / 2 * c.beta * k), 1 / c.alpha);
    const Vec p = run(x);
    ASSERT_EQ(p.size(), 4u);
    const std::string what = "alpha " + std::to_string(c.alpha) + " beta " + std::to_string(c.beta);
    EXPECT_NEAR(p[0], c.alpha, 0.05) << what;
    EXPECT_NEAR(p[1], raw_beta, 0.1) << what;
    // Above 1 the estimate must equal the sample mean up to rounding, with the 1 + |mean| term
    // keeping the tolerance usable near zero. Below 1 the law has no mean, so mu is only
    // approached statistically, in units of gamma.
    if (c.alpha > 1) EXPECT_NEAR(p[2], mean, 1e-9 * (1 + std::fabs(mean))) << what;
    else EXPECT_NEAR(p[2], c.mu, 0.15 * c.gamma) << what;
    EXPECT_NEAR(p[3], scale, 0.1 * scale) << what;
  }
}

TEST_F(Koutrouvelis, ShortSamplesRunOnTheirColumnOfTheTables) {
  vortane_srand48(8);
  Vec x(150);
  for (double& v : x) v = stable_s(1.2, 0.0);
  const Vec p = run(x);
  ASSERT_EQ(p.size(), 4u);
  for (double v : p) EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(p[0], 1.2, 0.4);
}

TEST_F(Koutrouvelis, ChecksAndMessages) {
  Vec ok = {1, 5, 2, 8, 3};
  // Quartiles 1e-300 apart and one value of 1e10: standardised, that value overflows.
  Vec overflow(50, 0.0);
  overflow.insert(overflow.end(), 49, 1e-300);
  overflow.push_back(1e10);
  const std::vector<Refusal> cases = {
      {{}, 4, "Koutrouvelis : you must give 1 input parameters\n"},
      {{Value::row(ok), Value::row(ok)}, 4, "Koutrouvelis : you must give 1 input parameters\n"},
      {{Value::string("x")}, 4, "Koutrouvelis : The first input must be a numeric matrix\n"},
      {{Value::matrix(2, 3, {1, 2, 3, 4, 5, 6})}, 4, " Koutrouvelis : The dimension of the first input must be  n*1 or 1*n"},
      {{Value::scalar(3)}, 4, "Koutrouvelis : The sample must hold at least 2 values\n"},
      {{Value::row({1, NAN, 3})}, 4, "Koutrouvelis : The sample must hold finite numbers only\n"},
      {{Value::row({1, 2, INFINITY})}, 4, "Koutrouvelis : The sample must hold finite numbers only\n"},
      {{Value::column(Vec(30, -2.0))}, 4, "Koutrouvelis : The sample has no spread: its 0.28 and 0.72 quantiles are equal\n"},
      {{Value::row(overflow)}, 4, "Koutrouvelis : The regression on the characteristic function gives no exponent\n"},
  };
  auto more = call("Koutrouvelis", {Value::row(ok)}, 5);
  EXPECT_EQ(error_of(more), "Koutrouvelis : you must give at most 4 output parameters\n");
  expect_refusals("Koutrouvelis", cases);
}

}  // namespace
