// Stable draws: their laws against reference quantiles, the normal case, the Cauchy case, the
// ends of the generator's range, and the command sim_stable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include "host_fixture.hpp"
#include "forced_clock.hpp"
#include "vortane/random.h"
#include "vortane/stable.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A seed after which the generator's next two draws are d1 and d2 (found by search over the
// states that give d1).
int seed_for(std::uint32_t d1, std::uint32_t d2) {
  for (std::uint32_t top = 0; top < 2; ++top)
    for (std::uint32_t low = 0; low < 65536; ++low) {
      const std::uint32_t s1 = (top << 31) | (d1 << 16) | low;
      const std::uint32_t s2 = s1 * 214013u + 2531011u;
      if (((s2 >> 16) & 0x7FFF) != d2) continue;
      // s1 = s0 * 214013 + 2531011: undo it with the inverse of 214013 modulo 2^32.
      std::uint32_t inv = 214013u;
      for (int i = 0; i < 5; ++i) inv *= 2 - 214013u * inv;
      return static_cast<int>((s1 - 2531011u) * inv);
    }
  return 0;
}

TEST(StableDraws, SeedSearchGivesTheDrawsAsked) {
  vortane_srand48(seed_for(32767, 0));
  EXPECT_EQ(vortane_lrand48(), 32767.0);
  EXPECT_EQ(vortane_lrand48(), 0.0);
}

TEST(StableDraws, AuxiliaryVariablesAndTheirEnds) {
  // U lies inside (-pi/2, pi/2): the ends of [0, 1] are taken half a step inside.
  vortane_srand48(seed_for(0, 32767));
  EXPECT_DOUBLE_EQ(stable_uniform(), (0.5 / 32767 - 0.5) * kPi);
  EXPECT_DOUBLE_EQ(stable_uniform(), (0.5 - 0.5 / 32767) * kPi);
  // W is never 0 nor infinite: the ends of [0, 1] are taken half a step inside.
  vortane_srand48(seed_for(0, 32767));
  EXPECT_DOUBLE_EQ(stable_expo(), -std::log(1 - 0.5 / 32767));
  EXPECT_DOUBLE_EQ(stable_expo(), -std::log(0.5 / 32767));
  vortane_srand48(1);  // first draw 41
  EXPECT_DOUBLE_EQ(stable_expo(), -std::log(1 - 41.0 / 32767));
}

// Every pair of extreme generator values (U at either end or the middle, W at either end) gives
// a finite draw for exponents near and at the special values and every sign of beta, and none
// beyond what the end cells stand for.
TEST(StableDraws, ExtremeDrawsStayFinite) {
  const std::uint32_t ends[] = {0, 1, 16383, 32766, 32767};
  for (double alpha : {0.026, 0.3, 0.5, 0.9, 1.0, 1.1, 1.5, 1.9, 1.999, 2.0})
    for (double beta : {-1.0, -0.5, 0.0, 0.5, 1.0})
      for (std::uint32_t du : ends)
        for (std::uint32_t dw : ends) {
          vortane_srand48(seed_for(du, dw));
          const double x = stable_s(alpha, beta);
          EXPECT_TRUE(std::isfinite(x)) << "alpha " << alpha << " beta " << beta << " U " << du << " W " << dw;
          // With a middle W, a tail probability of 1/32768 lies at |X| of the order of
          // 32768^(1/alpha).
          if (dw == 16383) {
            EXPECT_LT(std::fabs(x), 20 * std::pow(32768.0, 1 / alpha)) << "alpha " << alpha << " beta " << beta << " U " << du;
          }
        }
  // 0.026 is about the smallest exponent with every draw finite: a little below it, U at one of
  // its ends with the smallest W overflows.
  for (double beta : {-1.0, 0.0, 1.0}) {
    bool overflows = false;
    for (std::uint32_t du : {0u, 32767u}) {
      vortane_srand48(seed_for(du, 0));
      overflows = overflows || std::isinf(stable_s(0.024, beta));
    }
    EXPECT_TRUE(overflows) << beta;
  }
}

// Reference quantiles: scipy 1.10.1 (Debian python3-scipy), levy_stable.ppf in its default S1
// parametrisation at beta' = tan(pi/2 beta k) / tan(pi alpha / 2) and scale
// cos(pi/2 beta k)^(1/alpha) (k = 1 - |1 - alpha|; beta' = beta, scale 1 for alpha = 1): the law
// that stable_s(alpha, beta) draws. For 1 < alpha < 2, beta' has the opposite sign of beta.
struct LawCase {
  double alpha, beta;
  double q[7];  // at p = 0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99
};
const LawCase kLaws[] = {
    {1.5, 0.5, {-8.96863, -3.19356, -0.707228, 0.288468, 1.1632, 2.64831, 5.51852}},
    {0.8, -0.6, {-81.6599, -11.4071, -1.7414, -0.716065, -0.185525, 3.7388, 34.966}},
    {1.0, 0.5, {-15.168, -2.94046, -0.628686, 0.223492, 1.67916, 10.0646, 48.8283}},
    {1.2, 0.0, {-16.1601, -4.36868, -0.981537, 0, 0.981537, 4.36868, 16.1601}},
    {0.5, 1.0, {0.0753591, 0.130159, 0.377842, 1.09905, 4.9246, 127.157, 3182.93}},
    {1.8, -1.0, {-3.11838, -2.30743, -1.09723, -0.195992, 0.795249, 2.64851, 5.38708}},
};
constexpr double kP[7] = {0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99};

TEST(StableDraws, EmpiricalQuantilesFollowTheLaw) {
  constexpr int kDraws = 100000;
  for (const LawCase& c : kLaws) {
    vortane_srand48(20261222);
    int below[7] = {};
    for (int i = 0; i < kDraws; ++i) {
      const double x = stable_s(c.alpha, c.beta);
      for (int j = 0; j < 7; ++j) below[j] += x <= c.q[j];
    }
    for (int j = 0; j < 7; ++j) {
      const double f = below[j] / double(kDraws);
      const double sd = std::sqrt(kP[j] * (1 - kP[j]) / kDraws);
      EXPECT_NEAR(f, kP[j], 4.5 * sd) << "alpha " << c.alpha << " beta " << c.beta << " p " << kP[j];
    }
  }
}

TEST(StableDraws, NormalAtAlphaTwoWhateverBeta) {
  constexpr int kDraws = 100000;
  for (double beta : {0.0, 1.0}) {
    vortane_srand48(7);
    double s = 0, s2 = 0;
    for (int i = 0; i < kDraws; ++i) {
      const double x = stable_s(2.0, beta);
      s += x;
      s2 += x * x;
    }
    const double mean = s / kDraws, var = s2 / kDraws - mean * mean;
    EXPECT_NEAR(mean, 0.0, 4.5 * std::sqrt(2.0 / kDraws));
    EXPECT_NEAR(var, 2.0, 4.5 * 2.0 * std::sqrt(2.0 / kDraws));
  }
  // The same draws for any beta.
  vortane_srand48(3);
  const double a = stable_s(2.0, 0.0);
  vortane_srand48(3);
  EXPECT_EQ(stable_s(2.0, -0.7), a);
}

TEST(StableDraws, CauchyAtAlphaOneSymmetric) {
  for (int seed : {1, 2, 3}) {
    vortane_srand48(seed);
    const double u = stable_uniform();
    stable_expo();
    vortane_srand48(seed);
    EXPECT_NEAR(stable_s(1.0, 0.0), std::tan(u), 1e-12 * (1 + std::fabs(std::tan(u))));
  }
}

using vortane::testing::CommandTest;
using vortane::testing::Refusal;
using vortane::testing::Value;

class SimStable : public CommandTest {
 protected:
  void TearDown() override {
    vortane::testing::release_clock();
    CommandTest::TearDown();
  }
};

TEST_F(SimStable, PathIsTheRunningSumOfScaledDraws) {
  vortane::testing::force_clock(1700000000);
  auto r = call("sim_stable", {Value::scalar(1.5), Value::scalar(0.5), Value::scalar(2.0), Value::scalar(3.0),
                               Value::scalar(50.7)},
                2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  ASSERT_EQ(r.outputs.size(), 2u);
  const Value& path = r.outputs[0];
  const Value& x = r.outputs[1];
  ASSERT_EQ(path.rows, 51);
  ASSERT_EQ(path.cols, 1);
  ASSERT_EQ(x.rows, 50);
  ASSERT_EQ(x.cols, 1);
  vortane_srand48(1700000000);
  double sum = 0;
  EXPECT_EQ(path.re[0], 0.0);
  for (int i = 0; i < 50; ++i) {
    const double xi = 3.0 * stable_s(1.5, 0.5) + 2.0;
    EXPECT_EQ(x.re[i], xi) << i;
    sum += xi;
    EXPECT_EQ(path.re[i + 1], sum) << i;
  }
  // Within the same second the next sample draws on from the stream.
  auto again = call("sim_stable", {Value::scalar(1.5), Value::scalar(0.5), Value::scalar(2.0), Value::scalar(3.0),
                                   Value::scalar(50)},
                    2);
  ASSERT_TRUE(again.ok());
  vortane_srand48(1700000000);
  for (int i = 0; i < 50; ++i) stable_s(1.5, 0.5);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(again.outputs[1].re[i], 3.0 * stable_s(1.5, 0.5) + 2.0) << i;
}

// Long samples are drawn from tables of the factors of each generator value: the same values,
// bit for bit, as one stable_s call per draw.
TEST_F(SimStable, LongSamplesMatchSingleDrawsExactly) {
  constexpr int kN = 40000;
  for (double alpha : {0.7, 1.0, 1.5, 2.0})
    for (double beta : {0.0, -1.0, 0.5}) {
      vortane::testing::force_clock(1234567);
      auto r = call("sim_stable", {Value::scalar(alpha), Value::scalar(beta), Value::scalar(-1.0),
                                   Value::scalar(0.5), Value::scalar(kN)},
                    2);
      ASSERT_TRUE(r.ok()) << error_of(r);
      vortane_srand48(1234567);
      int differ = 0;
      for (int i = 0; i < kN; ++i) differ += r.outputs[1].re[i] != 0.5 * stable_s(alpha, beta) + -1.0;
      EXPECT_EQ(differ, 0) << "alpha " << alpha << " beta " << beta;
    }
}

// Asked for the path alone, the command draws the same stream and sums it into the same path,
// short samples (one draw at a time) and long ones (from the tables) alike.
TEST_F(SimStable, ThePathAloneIsThePathOfBothOutputs) {
  for (double n : {1.0, 777.0, 40000.0}) {
    const std::vector<Value> in = {Value::scalar(1.2), Value::scalar(-0.3), Value::scalar(0.5), Value::scalar(2.0),
                                   Value::scalar(n)};
    vortane::testing::force_clock(1600000000);
    auto both = call("sim_stable", in, 2);
    vortane::testing::force_clock(1600000000);
    auto alone = call("sim_stable", in, 1);
    ASSERT_TRUE(both.ok() && alone.ok()) << error_of(both) << error_of(alone);
    ASSERT_EQ(alone.outputs.size(), 1u);
    const std::vector<double>& a = alone.outputs[0].re;
    const std::vector<double>& b = both.outputs[0].re;
    ASSERT_EQ(a.size(), b.size()) << n;
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0) << n;
  }
}

TEST_F(SimStable, NoDrawsGivesTheSingleOrigin) {
  auto r = call("sim_stable", {Value::scalar(1.0), Value::scalar(0.0), Value::scalar(0.0), Value::scalar(1.0),
                               Value::scalar(0)},
                2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.outputs[0], Value::column({0.0}));
  EXPECT_EQ(r.outputs[1].rows, 0);
}

TEST_F(SimStable, ChecksAndMessages) {
  const Value one = Value::scalar(1);
  const std::vector<Refusal> cases = {
      {{one, one, one, one}, 2, "sim_stable : you must give 5 input parameters\n"},
      {{Value::string("a"), one, one, one, one}, 2, "sim_stable : alpha must be a number\n"},
      {{one, one, one, Value::matrix(0, 0, {}), one}, 2, "sim_stable : gamma must be a number\n"},
      {{Value::scalar(0), one, one, one, one}, 2, "sim_stable : alpha must lie in (0, 2]\n"},
      {{Value::scalar(2.5), one, one, one, one}, 2, "sim_stable : alpha must lie in (0, 2]\n"},
      {{Value::scalar(NAN), one, one, one, one}, 2, "sim_stable : alpha must lie in (0, 2]\n"},
      {{one, Value::scalar(-1.5), one, one, one}, 2, "sim_stable : beta must lie in [-1, 1]\n"},
      {{one, one, one, Value::scalar(0), one}, 2, "sim_stable : gamma must be positive\n"},
      {{one, one, one, one, Value::scalar(-1)}, 2, "sim_stable : N must be a number of draws from 0 to 2147483646\n"},
      {{one, one, one, one, Value::scalar(INFINITY)}, 2, "sim_stable : N must be a number of draws from 0 to 2147483646\n"},
  };
  auto more = call("sim_stable", {one, one, one, one, one}, 3);
  EXPECT_EQ(error_of(more), "sim_stable : you must give at most 2 output parameters\n");
  expect_refusals("sim_stable", cases);
  // Only the first element of each input counts.
  auto r = call("sim_stable", {Value::row({2, 9}), one, one, one, Value::row({3, -5})}, 2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.outputs[1].rows, 3);
}

}  // namespace
