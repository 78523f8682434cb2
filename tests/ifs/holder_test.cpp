// The GIFS estimation routines called directly: the triangle map, the coefficients of a signal,
// and the three estimators on signals with a known exponent and against a per-sample loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "vortane/ifs.h"

namespace {

using Vec = std::vector<double>;

// 2^J + 1 samples by midpoint displacement: each interval of level j - 1 gets at its midpoint
// the mean of its ends plus dev / 2, where dev = sign * r^(j-1) * dev0; so every vertical factor
// is r (sign +1) or alternates -r, r (sign -1 on right children).
Vec self_affine(int J, double r, bool alternate) {
  const std::size_t A = std::size_t{1} << J;
  Vec y(A + 1, 0.0);
  y[A] = 1.0;
  // Once the midpoint is set, dev[k] equals 2*y[m] - y[l] - y[rr], the quantity whose
  // child-to-parent ratio is the vertical factor.
  std::vector<double> dev = {1.0};  // deviation of each interval of the current level
  for (int j = 1; j <= J; ++j) {
    const std::size_t span = A >> (j - 1);
    std::vector<double> next;
    for (std::size_t k = 0; k < dev.size(); ++k) {
      const std::size_t l = k * span, m = l + span / 2, rr = l + span;
      // Both ends were set at coarser levels, so the levels must run from coarse to fine. With J =
      // 2, r = 0.5 and no alternation: y[2] = 0.5 + 0.5 = 1, then y[1] = 0.5 + 0.25 = 0.75 and
      // y[3] = 1 + 0.25 = 1.25.
      y[m] = (y[l] + y[rr]) / 2 + dev[k] / 2;
      next.push_back(dev[k] * r);
      next.push_back(dev[k] * r * (alternate ? -1.0 : 1.0));
    }
    dev = next;
  }
  return y;
}

// log2|c| held within [-1, 0], which keeps the exponents averaged from it within [0, 1]. For
// example 0.25 and -0.5 both give -1, and 1.5 gives 0; a zero factor gives -1 without reaching
// log2.
double clipped(double c) {
  const double a = std::fabs(c);
  return a <= 0.5 ? -1.0 : a < 1.0 ? std::log2(a) : 0.0;
}

// Factors c and their signs s share one layout: level j, from 1 to J - 1, holds 2^j entries
// starting at 2^j - 2, which makes 2^J - 2 entries in each.
struct Coefficients {
  Vec c, s;
};

// y must hold 2^J + 1 samples. The routine returns 1 on success and writes into buffers that the
// caller has already sized.
Coefficients coefficients(const Vec& y, int J) {
  Coefficients k{Vec((std::size_t{1} << J) - 2), Vec((std::size_t{1} << J) - 2)};
  EXPECT_EQ(CoefandSigne_ifs(y.data(), J, k.c.data(), k.s.data()), 1);
  return k;
}

// c(j, k(j, i)) of sample i, read directly from the layout.
double factor(const Vec& c, int J, int j, std::size_t i) {
  // The shift finds the level-j interval that contains sample i. For J = 3, j = 2 and i = 5 the
  // position is 2 + (5 >> 1) = 4.
  return c[(std::size_t{1} << j) - 2 + (i >> (J - j))];
}

// Three pairs of points give six equations for the six coefficients, so the map is checked by
// applying it: x' = a*x + b*y + e and y' = c*x + d*y + f. The source abscissas 0, 1.5 and 4 are
// unevenly spaced, so the solution cannot rely on a midpoint.
TEST(TriangleMap, SolvedMapSendsTheSourcePointsOntoTheTarget) {
  const triangle from{0.0, 1.0, 1.5, -2.0, 4.0, 0.5};
  const triangle to{1.0, 3.0, 2.0, 0.25, 5.0, 2.0};
  affine_map m{};
  ASSERT_EQ(coef_triangle2triangle_map(&from, &to, &m), 1);
  const double src[3][2] = {{from.x0, from.y0}, {from.x1, from.y1}, {from.x2, from.y2}};
  const double dst[3][2] = {{to.x0, to.y0}, {to.x1, to.y1}, {to.x2, to.y2}};
  for (int p = 0; p < 3; ++p) {
    EXPECT_NEAR(m.a * src[p][0] + m.b * src[p][1] + m.e, dst[p][0], 1e-12) << p;
    EXPECT_NEAR(m.c * src[p][0] + m.d * src[p][1] + m.f, dst[p][1], 1e-12) << p;
  }
}

// Once either triangle is flat the system is not solved. A bent target under a flat source gets 1,
// and a flat target gets 0.25 whatever its source.
TEST(TriangleMap, FlatTrianglesSetOnlyTheVerticalFactor) {
  const triangle flat{0, 0, 1, 1, 2, 2}, bent{0, 0, 1, 3, 2, 0};
  struct Case {
    triangle from, to;
    double d;
  } cases[] = {{flat, bent, 1.0}, {bent, flat, 0.25}, {flat, flat, 0.25}};
  for (const auto& c : cases) {
    // The 7s are markers: any field other than d that the routine wrote would no longer be 7.
    affine_map m{7, 7, 7, 7, 7, 7};
    EXPECT_EQ(coef_triangle2triangle_map(&c.from, &c.to, &m), 1);
    EXPECT_EQ(m.d, c.d);
    EXPECT_EQ(m.a, 7);
    EXPECT_EQ(m.b, 7);
    EXPECT_EQ(m.e, 7);
    EXPECT_EQ(m.c, 7);
    EXPECT_EQ(m.f, 7);
  }
}

TEST(TriangleMap, ExactlyZeroFactorIsAFailureNotAnExit) {
  // The source's deviation overflows: d = finite / inf = 0.
  const triangle from{0, 0, 1, 1e308, 2, -1e308}, to{0, 0, 1, 1, 2, 0};
  affine_map m{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(coef_triangle2triangle_map(&from, &to, &m), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(m.d, 0.0);
  // rfind from position 0 tests for a prefix. Only the beginning of the message and the target's
  // ordinates near its end are fixed; the text between them is left open.
  EXPECT_EQ(err.rfind("J'ai un c_i nul 0.000000000000000\nJe mappe le triangle|0.000000,1.000000,2.000000| sur "
                      "le triangle|0.000000,1.000000,2.000000|\n",
                      0),
            0u)
      << err;
  EXPECT_NE(err.find("|0.000000,1.000000,0.000000|\n\n"), std::string::npos) << err;
}

TEST(Coefficients, StraightLinesAndFlatParents) {
  const Vec line = {3, 2, 1, 0, -1, -2, -3, -4, -5};
  const auto k = coefficients(line, 3);
  EXPECT_EQ(k.c, Vec(6, 0.25));
  EXPECT_EQ(k.s, Vec(6, 1.0));
  // A flat parent over a bent left child and a flat right one.
  const auto bent = coefficients({0, 1, 0, 0, 0}, 2);
  EXPECT_EQ(bent.c, (Vec{1.0, 0.25}));
  // Vertical factors are midpoint-deviation ratios; signs follow them.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  Vec y(17);
  for (auto& v : y) v = u(rng);
  const auto r = coefficients(y, 4);
  for (int j = 1; j <= 3; ++j) {
    // h is the width of a child interval and half the width of its parent. For j = 2 and n = 3: h
    // = 4, the parent starts at pl = 8 with points 8, 12, 16, the child starts at cl = 12 with
    // points 12, 14, 16, and the factor sits at 2 + 3 = 5.
    const std::size_t h = std::size_t{16} >> j;
    for (std::size_t n = 0; n < (std::size_t{1} << j); ++n) {
      const std::size_t pl = (n / 2) * 2 * h, cl = n * h;
      const double parent = 2 * y[pl + h] - y[pl] - y[pl + 2 * h];
      const double child = 2 * y[cl + h / 2] - y[cl] - y[cl + h];
      const std::size_t at = (std::size_t{1} << j) - 2 + n;
      EXPECT_NEAR(r.c[at], child / parent, 1e-9 * std::fabs(child / parent)) << j << "," << n;
      // Exactly the factor of the map between the two triangles.
      const auto x = [](std::size_t i) { return static_cast<double>(i); };
      const triangle from{x(pl), y[pl], x(pl + h), y[pl + h], x(pl + 2 * h), y[pl + 2 * h]};
      const triangle to{x(cl), y[cl], x(cl + h / 2), y[cl + h / 2], x(cl + h), y[cl + h]};
      affine_map m{};
      ASSERT_EQ(coef_triangle2triangle_map(&from, &to, &m), 1);
      // Equality here is exact, unlike the relative 1e-9 above: computing a whole signal must
      // round just as the single map does, with sample indices as abscissas.
      EXPECT_EQ(r.c[at], m.d) << j << "," << n;
      EXPECT_EQ(r.s[at], r.c[at] >= 0 ? 1.0 : -1.0);
    }
  }
}

TEST(Coefficients, RefusedLevelsAndZeroFactor) {
  Vec c(2), s(2);
  const Vec y = {0, 1, 2};
  testing::internal::CaptureStderr();
  // One level would leave no factor to compute, since 2^1 - 2 = 0, and it is refused.
  EXPECT_EQ(CoefandSigne_ifs(y.data(), 1, c.data(), s.data()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "CoefandSigne_ifs arguments error\n");
  // Parent deviation overflows to -inf: the left child's factor is exactly 0.
  const Vec big = {0, 0, 5e307, 0, -1e308};
  testing::internal::CaptureStderr();
  EXPECT_EQ(CoefandSigne_ifs(big.data(), 2, c.data(), s.data()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("J'ai un c_i nul", 0), 0u);
}

TEST(Estimators, SelfAffineSignalsGiveTheirExponentEverywhere) {
  const int J = 8;
  const std::size_t A = std::size_t{1} << J;
  // With r = 2^-a each |factor| is 2^-a, and a below 1 keeps it above 0.5, clear of the clipping.
  // The mean of the logs, the deepest log, the slope of the points (j, j*a) and the median of
  // equal running means are then all a. Alternating signs must change nothing, as only |c| counts.
  for (const double a : {0.3, 0.5, 0.8}) {
    for (const bool alternate : {false, true}) {
      const auto k = coefficients(self_affine(J, std::pow(2.0, -a), alternate), J);
      Vec cesaro(A), last(A), slope(A), median(A);
      ASSERT_EQ(alpha_ifs(k.c.data(), J, 0, cesaro.data()), 1);
      ASSERT_EQ(alpha_ifs(k.c.data(), J, 1, last.data()), 1);
      ASSERT_EQ(alpha_regression(k.c.data(), J, slope.data()), 1);
      ASSERT_EQ(alpha_mediane(k.c.data(), J, median.data()), 1);
      for (std::size_t i = 0; i < A; ++i) {
        EXPECT_NEAR(cesaro[i], a, 1e-9) << a << " at " << i;
        EXPECT_NEAR(last[i], a, 1e-9) << a << " at " << i;
        EXPECT_NEAR(slope[i], a, 1e-9) << a << " at " << i;
        EXPECT_NEAR(median[i], a, 1e-9) << a << " at " << i;
      }
    }
  }
  // Factors below 0.5 are clipped: the Cesaro estimate stops at 1, the median does not.
  const auto k = coefficients(self_affine(J, 0.25, false), J);
  Vec cesaro(A), median(A);
  alpha_ifs(k.c.data(), J, 0, cesaro.data());
  alpha_mediane(k.c.data(), J, median.data());
  // All factors are equal here, so one sample stands for the rest: log2 0.25 = -2 gives the
  // median's 2, and clipping to -1 gives 1.
  EXPECT_NEAR(cesaro[100], 1.0, 1e-12);
  EXPECT_NEAR(median[100], 2.0, 1e-9);
}

TEST(Estimators, MatchAPerSampleLoopOverTheChains) {
  std::mt19937 rng(11);
  std::normal_distribution<double> g;
  for (const int J : {2, 3, 6, 9}) {
    const std::size_t A = std::size_t{1} << J;
    Vec y(A + 1);
    for (auto& v : y) v = g(rng);
    const auto k = coefficients(y, J);
    Vec cesaro(A), last(A), slope(A), median(A);
    ASSERT_EQ(alpha_ifs(k.c.data(), J, 0, cesaro.data()), 1);
    ASSERT_EQ(alpha_ifs(k.c.data(), J, 1, last.data()), 1);
    ASSERT_EQ(alpha_regression(k.c.data(), J, slope.data()), 1);
    ASSERT_EQ(alpha_mediane(k.c.data(), J, median.data()), 1);
    for (std::size_t i = 0; i < A; ++i) {
      double log_sum = 0, plain_sum = 0;
      Vec r, s, m;
      // Coarse to fine, because s and m take the running sums after each level. The mean and the
      // regression use the clipped sum, the median the plain one.
      for (int j = 1; j <= J - 1; ++j) {
        const double c = factor(k.c, J, j, i);
        log_sum += clipped(c);
        plain_sum += std::log2(std::fabs(c));
        r.push_back(j);
        s.push_back(-log_sum);
        m.push_back(-(1.0 / j) * plain_sum);
      }
      // Compared exactly, so the loop has to repeat the routine's rounding: the same order of
      // additions, and a product with 1.0 / (J - 1) instead of a division.
      EXPECT_EQ(cesaro[i], -(1.0 / (J - 1)) * log_sum) << J << " at " << i;
      EXPECT_EQ(last[i], -clipped(factor(k.c, J, J - 1, i))) << J << " at " << i;
      EXPECT_GE(cesaro[i], 0.0);
      EXPECT_LE(cesaro[i], 1.0);
      double fit = -1, corr = 0;
      GIFS_slope(r.data(), s.data(), J - 1, &fit, &corr);
      EXPECT_EQ(slope[i], fit) << J << " at " << i;
      std::sort(m.begin(), m.end());
      // J - 1 running means are sorted and position (J - 1) / 2 is read. An even count gives the
      // upper of the two middle values: J = 9 has 8 means and reads position 4.
      EXPECT_EQ(median[i], m[(J - 1) / 2]) << J << " at " << i;
    }
    if (J == 2) {
      for (double v : slope) EXPECT_EQ(v, 0.0) << "one point: no slope";
    }
  }
}

// Samples 0 and 1 have m1 = 1 and m2 = (1 + 3) / 2 = 2, so position 1 holds 2. Samples 2 and 3
// have m1 = 1 and m2 = (1 + 0) / 2 = 0.5, which sort to 0.5, 1 and give 1; without the sort they
// would give 0.5.
TEST(Estimators, MedianIsTakenFromTheSortedRunningMeans) {
  // J = 3: m1 = -log2 c1, m2 = -(log2 c1 + log2 c2) / 2; the element at position 1 of the two.
  const Vec c = {0.5, 0.5, 0.125, 1.0, 0.125, 1.0};
  Vec alpha(8);
  ASSERT_EQ(alpha_mediane(c.data(), 3, alpha.data()), 1);
  EXPECT_EQ(alpha, (Vec{2, 2, 1, 1, 2, 2, 1, 1}));
}

TEST(Estimators, RefuseTooFewLevels) {
  const Vec c = {0.5, 0.5};
  // The 9s show that a refused call leaves the output as it was. The level counts 1, 0 and 31
  // cover both ends of the accepted range.
  Vec alpha(4, 9.0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(alpha_ifs(c.data(), 1, 0, alpha.data()), 0);
  EXPECT_EQ(alpha_regression(c.data(), 0, alpha.data()), 0);
  EXPECT_EQ(alpha_mediane(c.data(), 31, alpha.data()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "alpha_ifs arguments error\nalpha_regression arguments error\nalpha_mediane arguments error\n");
  EXPECT_EQ(alpha, Vec(4, 9.0));
}

TEST(Helpers, PowerSlopeComparatorAndAlignment) {
  EXPECT_EQ(GIFS_pow_nj(2, 10), 1024);
  EXPECT_EQ(GIFS_pow_nj(-3, 3), -27);
  EXPECT_EQ(GIFS_pow_nj(7, 0), 1);
  // An exponent of zero or below gives 1, not a fraction, since the result is an integer.
  EXPECT_EQ(GIFS_pow_nj(7, -2), 1);
  const double one = 1, two = 2;
  EXPECT_EQ(GIFS_compare(&two, &one), 1);
  EXPECT_EQ(GIFS_compare(&one, &two), -1);
  EXPECT_EQ(GIFS_compare(&one, &one), 0);

  const Vec x = {1, 2, 3, 4};
  double slope = 0, corr = 0;
  GIFS_slope(x.data(), Vec{1, 3, 5, 7}.data(), 4, &slope, &corr);
  EXPECT_DOUBLE_EQ(slope, 2.0);
  EXPECT_DOUBLE_EQ(corr, 1.0);
  GIFS_slope(x.data(), Vec{-1, -2, -3, -4}.data(), 4, &slope, &corr);
  EXPECT_DOUBLE_EQ(slope, -1.0);
  EXPECT_DOUBLE_EQ(corr, -1.0);
  // Constant ordinates have no variance, so the slope is 0 and the correlation is undefined, which
  // shows as NaN.
  GIFS_slope(x.data(), Vec{5, 5, 5, 5}.data(), 4, &slope, &corr);
  EXPECT_EQ(slope, 0.0);
  EXPECT_TRUE(std::isnan(corr));

  // The last argument is the tolerance: a middle point 1e-11 off the line counts as aligned under
  // 1e-10, and one 1e-9 off does not.
  EXPECT_EQ(aligne(0, 0, 1, 1 + 1e-11, 2, 2, 1e-10), 1);
  EXPECT_EQ(aligne(0, 0, 1, 1 + 1e-9, 2, 2, 1e-10), 0);
}

TEST(Helpers, PrintTriangleWritesThreePoints) {
  const triangle t{0, 1.5, 1, -2, 2, 0.25};
  testing::internal::CaptureStdout();
  print_triangle(&t);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0.000000 1.500000\n1.000000 -2.000000\n2.000000 0.250000\n");
}

}  // namespace
