// McCulloch's quantile estimator: the interpolation, the sort, the tables read through samples
// with chosen quantiles, recovery of the parameters from draws, and the command's checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host_fixture.hpp"
#include "vortane/random.h"
#include "vortane/stable.h"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::Refusal;
using vortane::testing::Value;
using Vec = std::vector<double>;

TEST(StableBilint, NodesCellsAndOutside) {
  double ra[] = {0, 1, 3}, ca[] = {0, 2};
  double r0[] = {1, 2}, r1[] = {3, 5}, r2[] = {7, 11};
  double* t[] = {r0, r1, r2};
  double out = -1;
  // Every node, inner ones included, returns its own value.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      stable_bilint(ra, ca, t, 3, 2, ra[i], ca[j], &out);
      EXPECT_EQ(out, t[i][j]) << i << "," << j;
    }
  stable_bilint(ra, ca, t, 3, 2, 2.0, 1.0, &out);  // mid-cell: mean of 3, 5, 7, 11
  EXPECT_DOUBLE_EQ(out, 6.5);
  stable_bilint(ra, ca, t, 3, 2, 0.25, 0.5, &out);
  EXPECT_DOUBLE_EQ(out, 0.75 * 0.75 * 1 + 0.25 * 0.75 * 3 + 0.25 * 0.25 * 5 + 0.75 * 0.25 * 2);
  // Outside the grid, or at a NaN, the output is left alone.
  for (auto [a, b] : {std::pair{-0.1, 1.0}, {3.1, 1.0}, {1.0, 2.5}, {NAN, 1.0}, {1.0, NAN}}) {
    out = -1;
    stable_bilint(ra, ca, t, 3, 2, a, b, &out);
    EXPECT_EQ(out, -1);
  }
}

TEST(StableSortAndMean, AscendingStableAndLinear) {
  Vec x = {3, -1, 2, -0.0, 0.0, 5, -7, 2};
  stable_sort(static_cast<int>(x.size()), x.data());
  EXPECT_EQ(x, (Vec{-7, -1, -0.0, 0.0, 2, 2, 3, 5}));
  EXPECT_TRUE(std::signbit(x[2]) && !std::signbit(x[3])) << "equal values keep their order";
  Vec y = {NAN, 2, 1};
  stable_sort(3, y.data());
  EXPECT_EQ(y[0], 1);
  EXPECT_EQ(y[1], 2);
  EXPECT_TRUE(std::isnan(y[2]));
  // A million values sort in n log n (an insertion sort would take minutes).
  Vec big(1000000);
  vortane_srand48(5);
  for (double& v : big) v = stable_s(1.5, 0.0);
  Vec ref = big;
  std::sort(ref.begin(), ref.end());
  stable_sort(static_cast<int>(big.size()), big.data());
  EXPECT_EQ(big, ref);
  double m[] = {1, 2, 4};
  EXPECT_DOUBLE_EQ(stable_E(m, 3), 7.0 / 3);
  EXPECT_TRUE(std::isnan(stable_E(m, 0)));
}

// A sample of 100 values, ascending apart from a shuffle, with the given values at the quantile
// indices 5, 25, 50, 75, 95 and the others in between.
Vec sample_with_quantiles(double q05, double q25, double q50, double q75, double q95) {
  Vec x(100);
  const int idx[] = {5, 25, 50, 75, 95};
  const double q[] = {q05, q25, q50, q75, q95};
  for (int i = 0; i < 100; ++i) {
    if (i < 5) x[i] = q05 - (5 - i);
    else if (i > 95) x[i] = q95 + (i - 95);
    else {
      int k = 0;
      while (idx[k + 1] < i) ++k;
      const double s = double(i - idx[k]) / (idx[k + 1] - idx[k]);
      x[i] = q[k] + s * (q[k + 1] - q[k]);
    }
  }
  std::reverse(x.begin(), x.end());  // the command must sort
  std::rotate(x.begin(), x.begin() + 37, x.end());
  return x;
}

double mean(const Vec& x) {
  double s = 0;
  for (double v : x) s += v;
  return s / x.size();
}

class McCulloch : public CommandTest {
 protected:
  Vec run(const Vec& x, Vec* sd = nullptr) {
    auto r = call("McCulloch", {Value::column(x)}, 2);
    EXPECT_TRUE(r.ok()) << error_of(r);
    if (!r.ok()) return {};
    EXPECT_EQ(r.outputs[0].rows, 4);
    EXPECT_EQ(r.outputs[1].rows, 4);
    if (sd) *sd = r.outputs[1].re;
    return r.outputs[0].re;
  }
};

// nu_alpha = 6, nu_beta = 0: alpha = psi1(6, 0) = 1.029, beta = 0, c = IQR / phi3(1.029, 0)
// with phi3 between 2.000 (alpha 1.0) and 1.980 (alpha 1.1), zeta = median, delta = the mean.
TEST_F(McCulloch, SymmetricSampleReadsTheTables) {
  const Vec x = sample_with_quantiles(-6, -1, 0, 1, 6);
  Vec sd;
  const Vec p = run(x, &sd);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_DOUBLE_EQ(p[0], 1.029);
  EXPECT_EQ(p[1], 0.0);
  const double s = (1.029 - 1.0) / 0.1;
  const double c = 2 / ((1 - s) * 2.000 + s * 1.980);
  EXPECT_DOUBLE_EQ(p[3], c);
  EXPECT_NEAR(p[2], mean(x), 1e-15);
  // Deviations from the tables at (1.029, 0): between the rows alpha = 1 and 1.25.
  const double t = (1.029 - 1.0) / 0.25;
  EXPECT_DOUBLE_EQ(sd[0], ((1 - t) * 1.42 + t * 1.65) / 10);
  EXPECT_DOUBLE_EQ(sd[1], ((1 - t) * 2.93 + t * 3.05) / 10);
  EXPECT_DOUBLE_EQ(sd[2], ((1 - t) * 1.70 + t * 6.71) * c / 10);
  EXPECT_DOUBLE_EQ(sd[3], ((1 - t) * 1.65 + t * 1.38) * c / 10);
}

// Telling table values: psi1(3.0, 0.3) = 1.548, psi2(3.0, 0.3) = 0.823; psi1(25, 1) = 0.513
// with psi2(25, 1) = 1.274 cut to 1; psi2 at nu_alpha <= 2.439 (alpha 2): 2.160 cut to 1.
TEST_F(McCulloch, SkewedSamplesReadTheTables) {
  struct Case {
    Vec q;
    double alpha, beta;
  };
  const Case cases[] = {
      {{-2.1, -1, 0, 1, 3.9}, 1.548, 0.823},   // nu_alpha 6 / 2 = 3, nu_beta 1.8 / 6 = 0.3
      {{-3.9, -1, 0, 1, 2.1}, 1.548, -0.823},  // nu_beta -0.3: beta negative
      {{0, 0.02, 0.04, 0.06, 1}, 0.513, 1.0},  // nu_alpha 25, nu_beta 0.92: between 0.7 and 1.0
      {{-1.8, -1, 0, 1, 2.6}, 2.0, 1.0},       // nu_alpha 2.2 (clamped to 2.439), nu_beta 0.1
  };
  for (const Case& c : cases) {
    const Vec x = sample_with_quantiles(c.q[0], c.q[1], c.q[2], c.q[3], c.q[4]);
    const Vec p = run(x);
    ASSERT_EQ(p.size(), 4u);
    if (c.q[4] == 1) {
      // nu_beta = 0.92: psi1 between 0.563 (0.7) and 0.513 (1.0) at the last row.
      const double t = (0.92 - 0.7) / 0.3;
      EXPECT_NEAR(p[0], (1 - t) * 0.563 + t * 0.513, 1e-12);
    } else {
      EXPECT_NEAR(p[0], c.alpha, 1e-9);
    }
    EXPECT_NEAR(p[1], c.beta, 1e-9);
  }
}

// nu_alpha = 16 / 2 = 8 and nu_beta = +-0.3: alpha = psi1(8, 0.3) = 0.883 below 1, so the
// location is zeta - beta c tan(pi alpha / 2); the mirrored quantiles mirror beta and the
// location (zeta then lies on the other side of the median).
TEST_F(McCulloch, MirroredQuantilesMirrorBetaAndLocation) {
  const Vec p = run(sample_with_quantiles(-5.6, -1, 0, 1, 10.4));
  const Vec q = run(sample_with_quantiles(-10.4, -1, 0, 1, 5.6));
  ASSERT_EQ(p.size(), 4u);
  ASSERT_EQ(q.size(), 4u);
  EXPECT_NEAR(p[0], 0.883, 1e-9);
  EXPECT_NEAR(p[1], 0.243, 1e-9);
  EXPECT_EQ(q[0], p[0]);
  EXPECT_EQ(q[1], -p[1]);
  EXPECT_EQ(q[3], p[3]);
  EXPECT_EQ(q[2], -p[2]);
  // By hand: c = 2 / phi3(0.883, 0.243), zeta = c phi5(0.883, 0.243).
  const double s = (0.883 - 0.8) / 0.1, t = 0.243 / 0.25;
  const double phi3 = (1 - s) * (1 - t) * 2.098 + s * (1 - t) * 2.040 + s * t * 2.149 + (1 - s) * t * 2.244;
  const double phi5 = s * t * -0.099 + (1 - s) * t * -0.096;
  const double c = 2 / phi3;
  EXPECT_NEAR(p[3], c, 1e-12);
  EXPECT_NEAR(p[2], c * phi5 - 0.243 * c * std::tan(3.1415926535 * 0.883 / 2), 1e-12);
  EXPECT_LT(p[2], 0.0);
}

// 10^4 draws of gamma stable_s + mu: the estimates fall within 4 of their standard deviations
// of the law's S1 parameters (beta' = tan(pi/2 beta k) / tan(pi alpha / 2), scale
// gamma cos(pi/2 beta k)^(1/alpha); location mu, which is the mean for alpha > 1 and, with the
// draws' zero shift, the S1 location for alpha < 1 as well).
TEST_F(McCulloch, RecoversTheParametersOfDraws) {
  struct Case {
    double alpha, beta, mu, gamma;
  };
  for (const Case& c : {Case{1.5, 0.5, 1.0, 2.0}, Case{0.8, 0.0, -3.0, 0.5}, Case{1.9, -0.5, 0.0, 1.0},
                        Case{0.6, 0.3, 1.0, 1.0}}) {
    vortane_srand48(99);
    Vec x(10000);
    for (double& v : x) v = c.gamma * stable_s(c.alpha, c.beta) + c.mu;
    const double k = 1 - std::fabs(1 - c.alpha);
    const double b1 = c.alpha == 1 ? c.beta : std::tan(M_PI / 2 * c.beta * k) / std::tan(M_PI * c.alpha / 2);
    const double s = c.alpha == 1 ? c.gamma : c.gamma * std::pow(std::cos(M_PI / 2 * c.beta * k), 1 / c.alpha);
    Vec sd;
    const Vec p = run(x, &sd);
    ASSERT_EQ(p.size(), 4u);
    const std::string what = "alpha " + std::to_string(c.alpha) + " beta " + std::to_string(c.beta);
    EXPECT_NEAR(p[0], c.alpha, 4 * sd[0]) << what;
    EXPECT_NEAR(p[1], b1, 4 * sd[1]) << what;
    EXPECT_NEAR(p[2], c.mu, 4 * sd[2]) << what;
    EXPECT_NEAR(p[3], s, 4 * sd[3]) << what;
  }
}

// Long samples are read in place through windows around each quantile, set from an evenly
// spaced subsample; a subsample that misrepresents the sample (here every 61st value, all of
// them far outliers) falls back to selection in a copy. Either way the quantiles are the
// sorted sample's: the same estimates as for the same values in another order.
TEST_F(McCulloch, LongSamplesGiveTheSortedSamplesQuantiles) {
  constexpr int kN = 16384 * 61;
  Vec x(kN);
  vortane_srand48(17);
  for (int i = 0; i < kN; ++i) x[i] = i % 61 == 0 ? 1e6 + i : stable_s(1.3, 0.4);
  Vec y = x;
  std::reverse(y.begin(), y.end());
  std::rotate(y.begin(), y.begin() + 12345, y.end());
  Vec sorted = x;
  std::sort(sorted.begin(), sorted.end());
  const Vec p = run(x), q = run(y);
  ASSERT_EQ(p.size(), 4u);
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(p[0], q[0]);
  EXPECT_EQ(p[1], q[1]);
  EXPECT_EQ(p[3], q[3]);
  EXPECT_NEAR(p[2], q[2], 1e-9 * std::fabs(p[2]));
  // And the values of a 100-value sample with those quantiles.
  auto at = [&](double f) { return sorted[static_cast<std::size_t>(std::floor(kN * f + 0.5))]; };
  const Vec small = sample_with_quantiles(at(0.05), at(0.25), at(0.5), at(0.75), at(0.95));
  const Vec r = run(small);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], p[0]);
  EXPECT_EQ(r[1], p[1]);
  EXPECT_EQ(r[3], p[3]);
}

TEST_F(McCulloch, ChecksAndMessages) {
  Vec eleven(11);
  for (int i = 0; i < 11; ++i) eleven[i] = i * i;
  Vec with_nan = eleven, with_inf = eleven;
  with_nan[3] = NAN;
  with_inf[10] = -INFINITY;
  const std::vector<Refusal> cases = {
      {{}, 2, "McCulloch : you must give 1 input parameters\n"},
      {{Value::row(eleven), Value::row(eleven)}, 2, "McCulloch : you must give 1 input parameters\n"},
      {{Value::string("abc")}, 2, "McCulloch : The first input must be a numeric matrix\n"},
      {{Value::matrix(2, 2, {1, 2, 3, 4})}, 2, " McCulloch : The dimension of the first input must be  n*1 or 1*n"},
      {{Value::matrix(0, 0, {})}, 2, " McCulloch : The dimension of the first input must be  n*1 or 1*n"},
      {{Value::matrix(1, 0, {})}, 2, "McCulloch : The sample must hold at least 11 values\n"},
      {{Value::row(Vec(eleven.begin(), eleven.end() - 1))}, 2, "McCulloch : The sample must hold at least 11 values\n"},
      {{Value::row(with_nan)}, 2, "McCulloch : The sample must hold finite numbers only\n"},
      {{Value::column(with_inf)}, 2, "McCulloch : The sample must hold finite numbers only\n"},
      {{Value::row(Vec(20, 3.0))}, 2, "McCulloch : The sample has no spread: its 0.05 and 0.95 quantiles are equal\n"},
  };
  auto more = call("McCulloch", {Value::row(eleven)}, 3);
  EXPECT_EQ(error_of(more), "McCulloch : you must give at most 2 output parameters\n");
  expect_refusals("McCulloch", cases);
  // Eleven values are enough; equal quartiles with a spread give nu_alpha = 25 and a zero scale.
  auto r = call("McCulloch", {Value::row(eleven)}, 2);
  EXPECT_TRUE(r.ok()) << error_of(r);
  Vec flat(20, 1.0);
  flat[0] = flat[1] = 0;
  flat[18] = flat[19] = 2;
  r = call("McCulloch", {Value::row(flat)}, 2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.outputs[0].re[0], 0.593);
  EXPECT_EQ(r.outputs[0].re[3], 0.0);
}

}  // namespace
