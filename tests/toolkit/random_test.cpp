// The generator, its variates, the shuffle and the elementary statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include "forced_clock.hpp"
#include "vortane/random.h"
#include "vortane/runtime.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// After seeding with this value the next draw is 32767 (state 0x7FFF0002), the top draw.
constexpr int kSeedOfTopDraw = 1669486827;

class ForcedClock : public ::testing::Test {
 protected:
  // The forced time is global to the program. Releasing it here, which also happens after a failed
  // ASSERT, keeps it from leaking into later tests.
  void TearDown() override { vortane::testing::release_clock(); }
  static void set_clock(std::time_t t) { vortane::testing::force_clock(t); }
};

TEST(Generator, FirstDrawsAfterSeedOne) {
  vortane_srand48(1);
  for (double expected : {41.0, 18467.0, 6334.0, 26500.0, 19169.0}) EXPECT_EQ(vortane_lrand48(), expected);
  // Seeding again restarts the sequence, so the first draw is 41 once more.
  vortane_srand48(1);
  // This function divides by 32767, the top draw, and so can return exactly 1. The variates below
  // divide by 32768 and stay under 1.
  EXPECT_EQ(vortane_drand48(), 41.0 / 32767.0);
}

TEST(Generator, TopDrawReachesTheUpperEnds) {
  vortane_srand48(kSeedOfTopDraw);
  EXPECT_EQ(vortane_lrand48(), 32767.0);
  vortane_srand48(kSeedOfTopDraw);
  EXPECT_EQ(vortane_drand48(), 1.0);
  vortane_srand48(kSeedOfTopDraw);
  // The upper end is included: the top draw gives 7 for the argument 7, so the results run from 0
  // to 7. The shuffle has to cope with this extra value.
  EXPECT_EQ(MFAM_uniform_integer(7), 7);
  vortane_srand48(kSeedOfTopDraw);
  EXPECT_EQ(MFAM_uniform_integer(0), 0);
  vortane_srand48(kSeedOfTopDraw);
  // The top draw gives u = 32767/32768, so the result is 5 - 3/32768, about 4.9999, and the upper
  // bound is not reached.
  EXPECT_LT(MFAM_uniform(2.0, 5.0), 5.0);
}

// Each variate from the first draws of seed 1 (41, then 18467), by its definition, to the bit.
TEST(Variates, DrawOrderFromSeedOne) {
  const double u1 = 41 / 32768.0;
  const double u2 = 18467 / 32768.0;
  const double pi = 3.141592653589793;
  // The first draw sets the angle and the second the radius, so swapping them would change the
  // values. The angle covers only half a circle, which is enough because its sine has the same
  // distribution there as on the full one. As u2 stays below 1, the logarithm is finite.
  const double gauss = std::sqrt(2 * -std::log(1 - u2)) * std::sin((u1 - 0.5) * pi);
  struct Row {
    const char* what;
    std::function<double()> draw;
    double expected;
  } rows[] = {
      // Bounds and scale where a + u (b - a) or sqrt(-2 ln(1 - u)) s would round differently.
      {"uniform", [] { return MFAM_uniform(0.1, 0.7); }, (u1 - 0.5) * (0.7 - 0.1) + (0.1 + 0.7) * 0.5},
      {"Rayleigh", [] { return MFAM_Rayleigh(1.1); }, std::sqrt(std::log(1 - u1) * (-2 * 1.1 * 1.1))},
      {"normal", [] { return MFAM_normal(1, 3); }, gauss * 3 + 1},
      {"lognormal", [] { return MFAM_lognormal(1, 3); }, std::exp(gauss * 3 + 1)},
      {"uniform_integer", [] { return double(MFAM_uniform_integer(1000)); }, 1},
  };
  for (const Row& r : rows) {
    // Each row starts again from seed 1, otherwise it would see the draws left over by the row
    // before.
    vortane_srand48(1);
    EXPECT_EQ(r.draw(), r.expected) << r.what;  // same operations in the same order: same bits
  }
}

TEST(Variates, MomentsOfLargeSamples) {
  constexpr int n = 100000;
  const double pi = 3.141592653589793;
  struct Row {
    const char* what;
    std::function<double()> draw;
    // The tolerance applies to both mean and deviation. It is at least five standard errors of the
    // mean: for the first row 0.5 / sqrt(100000) is about 0.0016 against 0.01.
    double mean, sd, tolerance;
  } rows[] = {
      {"normal", [] { return MFAM_normal(2, 0.5); }, 2, 0.5, 0.01},
      {"uniform", [] { return MFAM_uniform(-1, 3); }, 1, 4 / std::sqrt(12.0), 0.02},
      {"Rayleigh", [] { return MFAM_Rayleigh(1.5); }, 1.5 * std::sqrt(pi / 2), 1.5 * std::sqrt(2 - pi / 2), 0.02},
      {"log of lognormal", [] { return std::log(MFAM_lognormal(-1, 0.25)); }, -1, 0.25, 0.01},
  };
  // Seeded once for the whole table, so the rows use successive stretches of one stream.
  // Reordering them or changing n changes the samples that are tested.
  vortane_srand48(12345);
  for (const Row& r : rows) {
    std::vector<double> x(n);
    for (double& v : x) v = r.draw();
    const double m = MFAM_mean(n, x.data());
    EXPECT_NEAR(m, r.mean, r.tolerance) << r.what;
    // The variance is taken about the mean that is passed in, so m has to be computed first.
    EXPECT_NEAR(std::sqrt(MFAM_variance(n, x.data(), m)), r.sd, r.tolerance) << r.what;
  }
  // Checks the half-open range [-1, 3) on fresh draws, where an ASSERT stops at the first value
  // outside.
  for (int i = 0; i < n; ++i) {
    const double u = MFAM_uniform(-1, 3);
    ASSERT_TRUE(u >= -1 && u < 3) << u;
  }
}

TEST_F(ForcedClock, RandomSeedUsesTheClock) {
  set_clock(424242);
  random_seed();
  // The draw must be taken before the explicit seeding below, which overwrites the generator's
  // state.
  const double first = vortane_lrand48();
  vortane_srand48(424242);
  EXPECT_EQ(first, vortane_lrand48());
}

// A clock reseed within the second it last seeded with continues the stream; a new second, or
// a return to clock seeding, starts it again. A fixed seed turns every clock reseed off.
TEST_F(ForcedClock, ClockReseedsOncePerSecondUnlessTheSeedIsFixed) {
  // The next draw is the draw after `skip` draws from `seed` (the replay leaves the generator
  // where the stream itself would be).
  auto expect_next = [](int seed, int skip, const char* what) {
    const double next = vortane_lrand48();
    vortane_srand48(seed);
    for (int i = 0; i < skip; ++i) vortane_lrand48();
    EXPECT_EQ(next, vortane_lrand48()) << what;
  };
  set_clock(1800000000);
  random_seed();
  expect_next(1800000000, 0, "the first reseed of a second");
  random_seed();
  expect_next(1800000000, 1, "the same second draws on");
  set_clock(1800000001);
  random_seed();
  expect_next(1800000001, 0, "a new second");
  double x = 1;
  MFAM_shuffle(1, &x);  // reseeds at every call, and keeps its second as the last
  vortane_lrand48();
  random_seed();
  expect_next(1800000001, 2, "after the shuffle's reseed");

  set_clock(1800000002);
  random_seed();
  EXPECT_EQ(vortane_seed_is_fixed(), 0);
  vortane_seed(4000000000u);
  EXPECT_EQ(vortane_seed_is_fixed(), 1);
  random_seed();
  MFAM_shuffle(1, &x);
  expect_next(static_cast<int>(4000000000u), 1, "no reseed while fixed");
  vortane_seed_from_clock();
  EXPECT_EQ(vortane_seed_is_fixed(), 0);
  random_seed();
  expect_next(1800000002, 0, "clock seeding again, in the second already used");
}

TEST_F(ForcedClock, ShuffleIsAPermutationFixedByTheSecond) {
  set_clock(1700000000);
  std::vector<double> x(257), y;
  // Each value equals its start position, so later checks can tell from a value alone where it
  // came from.
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = double(i);
  y = x;
  ASSERT_EQ(MFAM_shuffle(int(x.size()), x.data()), 1);
  // The shuffle seeds itself from the clock on each call. With the clock held still, the second
  // call repeats the first permutation and does not continue the stream.
  ASSERT_EQ(MFAM_shuffle(int(y.size()), y.data()), 1);
  EXPECT_EQ(x, y) << "same second, same input: same permutation";
  std::vector<double> sorted = x;
  std::sort(sorted.begin(), sorted.end());
  // After sorting, the values 0 to 256 must each appear once, so nothing was lost or doubled.
  for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], double(i));
  std::size_t moved = 0;
  for (std::size_t i = 0; i < x.size(); ++i) moved += x[i] != double(i);
  // A random permutation leaves one element in place on average, so asking for more than half of
  // 257 to move is a loose bound that still catches a shuffle that does nothing.
  EXPECT_GT(moved, x.size() / 2);
}

TEST_F(ForcedClock, ShuffleOfOneElementSeedsAndDrawsOnce) {
  set_clock(77);
  double x = 5.5;
  ASSERT_EQ(MFAM_shuffle(1, &x), 1);
  EXPECT_EQ(x, 5.5);
  // If the shuffle seeded with 77 and drew once, this is the second draw after that seed. The
  // lines below rebuild the same position by seeding and discarding one draw.
  const double next = vortane_lrand48();
  vortane_srand48(77);
  vortane_lrand48();
  EXPECT_EQ(next, vortane_lrand48());
}

// The top draw makes MFAM_uniform_integer(e + 1) name the slot just past the unshuffled prefix:
// the round must leave x[e] in place and touch nothing beyond x[n - 1].
TEST_F(ForcedClock, DrawPastThePrefixMovesOnlyThePrefix) {
  set_clock(kSeedOfTopDraw);
  // The length passed is 1, so -9 is a guard behind the array that a swap with slot 1 would
  // disturb.
  double one[2] = {1.0, -9.0};
  ASSERT_EQ(MFAM_shuffle(1, one), 1);
  EXPECT_EQ(one[0], 1.0);
  EXPECT_EQ(one[1], -9.0);

  // Four elements: the first round (e = 3) draws 32767, so x[3] stays last.
  std::vector<double> x = {0, 1, 2, 3, -9};
  // The call seeds from the same forced clock, so its first draw is the top one again. The fifth
  // element is the guard this time.
  ASSERT_EQ(MFAM_shuffle(4, x.data()), 1);
  EXPECT_EQ(x[3], 3.0);
  EXPECT_EQ(x[4], -9.0);
  std::vector<double> head(x.begin(), x.begin() + 3);
  // Later rounds may arrange the first three elements in any order, so only their set of values is
  // checked.
  std::sort(head.begin(), head.end());
  EXPECT_EQ(head, (std::vector<double>{0, 1, 2}));
}

TEST(Shuffle, BadArguments) {
  double x[1] = {0};
  // Zero and a negative count are refused alike, even though the array is valid.
  for (int n : {0, -3}) {
    CaptureStderr();
    EXPECT_EQ(MFAM_shuffle(n, x), 0);
    EXPECT_EQ(GetCapturedStderr(), "MFAM_shuffle arguments error\n");
  }
  CaptureStderr();
  EXPECT_EQ(MFAM_shuffle(3, nullptr), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAM_shuffle arguments error\n");
}

TEST(Statistics, ValuesByHand) {
  const double x[] = {1, 2, 3, 4};
  const double y[] = {2, 4, 6, 8};
  EXPECT_EQ(MFAM_mean(4, x), 2.5);
  // The sums are divided by n and not by n - 1: (2.25 + 0.25 + 0.25 + 2.25) / 4 = 1.25. The
  // covariance follows the same rule with (4.5 + 0.5 + 0.5 + 4.5) / 4 = 2.5.
  EXPECT_EQ(MFAM_variance(4, x, 2.5), 1.25);
  EXPECT_EQ(MFAM_covariance(4, x, y, 2.5, 5), 2.5);
  EXPECT_EQ(MFAM_bias(4, x, 2), 0.5);
  // The mean squared distance from the reference: (1 + 4 + 9 + 16) / 4 = 7.5. The plain bias above
  // is the signed difference 2.5 - 2.
  EXPECT_EQ(MFAM_generalized_bias(4, x, 0), 7.5);
}

TEST(Statistics, FailureValueAndMessages) {
  const double x[] = {1, 2};
  // M is both the value returned on failure and a value refused as a mean or reference. A failed
  // mean that is handed on to the variance therefore makes that fail too and does not produce a
  // plausible number.
  constexpr double M = 1000000.0;
  struct Row {
    std::function<double()> call;
    const char* message;
  } rows[] = {
      {[&] { return MFAM_mean(0, x); }, "MFAM_mean arguments error\n"},
      {[&] { return MFAM_mean(2, nullptr); }, "MFAM_mean arguments error\n"},
      {[&] { return MFAM_variance(2, x, M); }, "MFAM_variance arguments error\n"},
      {[&] { return MFAM_variance(-1, x, 0); }, "MFAM_variance arguments error\n"},
      {[&] { return MFAM_covariance(2, x, nullptr, 0, 0); }, "MFAM_covariance arguments error\n"},
      {[&] { return MFAM_covariance(2, x, x, 0, M); }, "MFAM_covariance arguments error\n"},
      {[&] { return MFAM_covariance(2, x, x, M, 0); }, "MFAM_covariance arguments error\n"},
      {[&] { return MFAM_bias(2, x, M); }, "MFAM_bias arguments error\n"},
      {[&] { return MFAM_bias(0, x, 1); }, "MFAM_bias arguments error\n"},
      {[&] { return MFAM_generalized_bias(2, x, M); }, "MFAM_generalized_bias arguments error\n"},
      {[&] { return MFAM_generalized_bias(2, nullptr, 1); }, "MFAM_generalized_bias arguments error\n"},
  };
  for (const Row& r : rows) {
    CaptureStderr();
    EXPECT_EQ(r.call(), M) << r.message;
    EXPECT_EQ(GetCapturedStderr(), r.message);
  }
}

}  // namespace
