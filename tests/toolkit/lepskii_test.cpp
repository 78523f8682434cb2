// Lepskii's procedure on plain arrays: where it stops, what it leaves in the intervals, the
// default variances and the suggested constant, the invariants of its choice, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vortane/lepskii.h"

namespace {

using Vec = std::vector<double>;
// The outputs start as NaN, which equals nothing, so a result that was never written fails its
// comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs the procedure in the constructor and keeps all it wrote, so that a test can read the
// results as fields. theta and s2 must have the same length, because only the length of theta is
// passed on.
struct Lap {
  Vec sigma2, lo, hi;
  double Kc = kNaN, idx = kNaN, L = kNaN, U = kNaN;
  // Success is 1 and refusal is 0, so -1 can be confused with neither.
  int result = -1;

  // s2 is taken by value because the procedure may overwrite it with default variances, and the
  // caller's vector must not change. The bounds start at -99, so the zeros expected behind the
  // stopping point prove that they were written and not just left alone.
  Lap(const Vec& theta, Vec s2, double K) : sigma2(std::move(s2)), lo(theta.size(), -99), hi(theta.size(), -99) {
    result = MFAM_lap(static_cast<int>(theta.size()), theta.data(), sigma2.data(), K, &Kc, &idx, lo.data(), hi.data(),
                      &L, &U);
  }
};

TEST(Lepskii, StopsAtTheFirstDisjointInterval) {
  // {theta, sigma2, K, idx, L, U, lo, hi}: intervals derived by hand.
  struct Case {
    const char* name;
    Vec theta, sigma2;
    double K;
    double idx, L, U;
    Vec lo, hi;
  };
  // Each interval is theta -/+ K sqrt(sigma2). For 1.2 with variance 0.25 and K = 1 that is 1.2
  // -/+ 0.5 = [0.7, 1.7]. L and U describe the running intersection, and the bounds of the first
  // interval that misses it are reported as 0, like those of the estimates after it.
  const Case cases[] = {
      // [0, 2], [0.7, 1.7], [4.9, 5.1]: the third misses [0.7, 1.7].
      {"third disjoint", {1, 1.2, 5}, {1, 0.25, 0.01}, 1, 1, 0.7, 1.7, {0, 0.7, 0}, {2, 1.7, 0}},
      // [-1, 3], [0, 2], [1.5, 2.5] -> [1.5, 2]; then [3, 5] misses: the rest is not examined.
      {"stop in the middle", {1, 1, 2, 4, 0, 0}, {1, 0.25, 0.0625, 0.25, 1, 1}, 2, 2, 1.5, 2, {-1, 0, 1.5, 0, 0, 0},
       {3, 2, 2.5, 0, 0, 0}},
      // The second interval misses the first at once: the first estimate is chosen.
      {"second disjoint", {0, 10, 0}, {1, 1, 1}, 1, 0, -1, 1, {-1, 0, 0}, {1, 0, 0}},
      // Nested intervals all overlap: the last estimate.
      {"all overlapping", {0, 0.5, 0.25, 0.3}, {4, 1, 0.25, 0.01}, 1, 3, 0.2, 0.4, {-2, -0.5, -0.25, 0.2},
       {2, 1.5, 0.75, 0.4}},
      // Intervals that touch (L' = U') still intersect.
      {"touching", {0, 2}, {1, 1}, 1, 1, 1, 1, {-1, 1}, {1, 3}},
  };
  for (const auto& c : cases) {
    Lap r(c.theta, c.sigma2, c.K);
    ASSERT_EQ(r.result, 1) << c.name;
    // The index counts from 0 and is returned as a double. Small integers are exact there, so
    // plain equality is right, while the bounds go through rounding and need the tolerant
    // comparison.
    EXPECT_EQ(r.idx, c.idx) << c.name;
    EXPECT_DOUBLE_EQ(r.L, c.L) << c.name;
    EXPECT_DOUBLE_EQ(r.U, c.U) << c.name;
    for (std::size_t i = 0; i < c.lo.size(); ++i) {
      EXPECT_DOUBLE_EQ(r.lo[i], c.lo[i]) << c.name << " lo[" << i << "]";
      EXPECT_DOUBLE_EQ(r.hi[i], c.hi[i]) << c.name << " hi[" << i << "]";
    }
    EXPECT_EQ(r.sigma2, c.sigma2) << c.name << ": given variances are kept";
  }
}

TEST(Lepskii, DefaultVariancesAndSuggestedConstant) {
  for (int n : {2, 4, 9}) {
    // Variances that are all zero ask for the defaults 1, 1/2, 1/3 and so on, which are written
    // back into the array that was passed.
    Lap r(Vec(static_cast<std::size_t>(n), 3.0), Vec(static_cast<std::size_t>(n), 0.0), 1);
    ASSERT_EQ(r.result, 1);
    for (int i = 0; i < n; ++i) EXPECT_EQ(r.sigma2[static_cast<std::size_t>(i)], 1.0 / (i + 1)) << "n = " << n;
    // This is the general formula with the default variances: the ratio is (1/n) / (n * 1) =
    // 1/n^2, and sqrt(-2 ln(1/n^2)) = 2 sqrt(ln n).
    EXPECT_DOUBLE_EQ(r.Kc, 1 + 2 * std::sqrt(std::log(static_cast<double>(n)))) << "n = " << n;
    EXPECT_EQ(r.idx, n - 1) << "equal estimates never separate";
    // The last interval is the narrowest and sets the bound. Its half-width is sqrt(1/n) with the
    // K = 1 that was passed in, so the suggested Kc is only reported and not applied.
    EXPECT_DOUBLE_EQ(r.L, 3 - std::sqrt(1.0 / n));
  }
  // With given variances: 1 + sqrt(-2 ln(sigma2[n-1] / (n sigma2[0]))).
  Lap g({1, 1.2, 5}, {1, 0.25, 0.01}, 1);
  EXPECT_DOUBLE_EQ(g.Kc, 1 + std::sqrt(-2 * std::log(0.01 / 3)));
}

TEST(Lepskii, ChoiceLiesInEveryExaminedInterval) {
  std::mt19937 gen(3);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (int trial = 0; trial < 50; ++trial) {
    // Lengths cycle through 2 to 16, starting at the shortest one the procedure accepts.
    const std::size_t n = 2 + static_cast<std::size_t>(trial % 15);
    Vec theta(n), sigma2(n);
    for (std::size_t i = 0; i < n; ++i) {
      sigma2[i] = 1.0 / static_cast<double>(i + 1);
      // The bias 0.05 i^2 grows while the noise shrinks: at i = 4 it is 0.8 against a deviation of
      // about 0.45. Longer arrays thus tend to stop in the middle, and short ones often run to the
      // end.
      theta[i] = 0.05 * static_cast<double>(i * i) + std::sqrt(sigma2[i]) * noise(gen);  // growing bias
    }
    Lap r(theta, sigma2, 1.5);
    ASSERT_EQ(r.result, 1);
    ASSERT_GE(r.idx, 0);
    ASSERT_LE(r.idx, static_cast<double>(n - 1));
    EXPECT_LE(r.L, r.U);
    const auto chosen = static_cast<std::size_t>(r.idx);
    for (std::size_t i = 0; i <= chosen; ++i) {
      // L is the largest lower bound and U the smallest upper bound up to the choice. They are
      // picked and not computed anew, so no tolerance is needed.
      EXPECT_LE(r.lo[i], r.L);
      EXPECT_GE(r.hi[i], r.U);
    }
    if (chosen + 1 < n) {  // the next interval, recomputed here, misses the intersection
      // The bounds have to be recomputed because the arrays hold 0 from this position on. The 1.5
      // must stay equal to the K given to Lap above.
      const double lo = theta[chosen + 1] - 1.5 * std::sqrt(sigma2[chosen + 1]);
      const double hi = theta[chosen + 1] + 1.5 * std::sqrt(sigma2[chosen + 1]);
      EXPECT_TRUE(lo > r.U || hi < r.L) << "trial " << trial;
    }
  }
}

TEST(Lepskii, Refusals) {
  const Vec theta = {1, 2, 3};
  Vec s2(3, 1), lo(3), hi(3);
  double Kc = 0, idx = 0, L = 0, U = 0;
  // Each row spoils a single argument and leaves the others valid, so a refusal can be traced to
  // that argument.
  struct Case {
    const char* name;
    int n;
    const double* theta;
    double* sigma2;
    double K;
    double* idx;
    double* lo;
  };
  // A single estimate is refused too, as there is nothing to compare it with. The NaN row matters
  // because K < 1 is false for NaN, so a check written only that way would let it pass.
  const Case cases[] = {
      {"one estimate", 1, theta.data(), s2.data(), 1, &idx, lo.data()},
      {"no estimate", 0, theta.data(), s2.data(), 1, &idx, lo.data()},
      {"negative length", -3, theta.data(), s2.data(), 1, &idx, lo.data()},
      {"K below 1", 3, theta.data(), s2.data(), 0.5, &idx, lo.data()},
      {"K not a number", 3, theta.data(), s2.data(), kNaN, &idx, lo.data()},
      {"null estimates", 3, nullptr, s2.data(), 1, &idx, lo.data()},
      {"null variances", 3, theta.data(), nullptr, 1, &idx, lo.data()},
      {"null index", 3, theta.data(), s2.data(), 1, nullptr, lo.data()},
      {"null bounds", 3, theta.data(), s2.data(), 1, &idx, nullptr},
  };
  for (const auto& c : cases) {
    // The capture is opened anew for each row, so the message must appear exactly once per refused
    // call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MFAM_lap(c.n, c.theta, c.sigma2, c.K, &Kc, c.idx, c.lo, hi.data(), &L, &U), 0) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MFAM_lap arguments error\n") << c.name;
  }
}

}  // namespace
