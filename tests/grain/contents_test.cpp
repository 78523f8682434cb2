// Measure contents: box sums, partition contents, interpolated values, ball contents and the
// scan cursors behind them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vortane/contents.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> left_ends(int N) {
  std::vector<double> g(N);
  for (int i = 0; i < N; ++i) g[i] = static_cast<double>(i) / N;
  return g;
}

// A measure with distinct, exactly representable contents.
std::vector<double> ramp(int N) {
  std::vector<double> mu(N);
  for (int i = 0; i < N; ++i) mu[i] = 1.0 + i;
  return mu;
}

// Starts every scan afresh: one call of each scanning routine on another (one-cell) array, so
// the next call on the array under test rewinds its cursor, as a call on another array must.
void new_scan() {
  static const double other[1] = {1.0};
  MFAM_mu_P1d(1, other, 1);
  MFAM_mu_eta_x(1, nullptr, other, 1.0, 0, 1, 0);
  MFAM_mu_eta_star_x(1, nullptr, other, 1.0, 0, 1, 0);
  MFAM_mu_eta_c_x(1, nullptr, other, 1.0, 0, 1, 0);
  MFAM_mu_eta_b_x(1, nullptr, other, 1.0, 0, 1, 0, 0, 0);
}

// An array of exactly n doubles on the heap, so that a read past its end is caught by the
// sanitizer build.
std::unique_ptr<double[]> exact_copy(const std::vector<double>& v) {
  auto p = std::make_unique<double[]>(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) p[i] = v[i];
  return p;
}

TEST(BoxSums, WholeCellsIn1DAnd2D) {
  const std::vector<double> mu = {1, 2, 4, 8, 16, 32};
  EXPECT_EQ(MFAM_mu_S1d(mu.data(), 4), 15.0);
  EXPECT_EQ(MFAM_mu_S1d(mu.data(), 0), 0.0);
  EXPECT_EQ(MFAM_mu_S1d(mu.data(), -3), 0.0);
  // 2 rows of 3 values, stride 3: the 2 x 2 block at the start holds 1, 2, 8, 16.
  EXPECT_EQ(MFAM_mu_S2d(mu.data(), 2, 2, 3), 27.0);
  EXPECT_EQ(MFAM_mu_S2d(mu.data() + 1, 2, 1, 3), 6.0);
  EXPECT_EQ(MFAM_mu_S2d(mu.data(), 0, 2, 3), 0.0);
}

TEST(MuEta, WholeAndPartialCellsFromABoundary) {
  const int N = 8;
  const auto mu = ramp(N);
  const double h = 1.0 / N;
  struct Row {
    int i0;
    double eta, expected;
  } rows[] = {
      {2, h, 3.0},                 // one cell exactly
      {2, 1.5 * h, 3.0 + 0.5 * 4}, // half of the next one
      {2, 2 * h, 3.0 + 4.0},       // two cells, the third one not needed
      {0, 3.25 * h, 1 + 2 + 3 + 0.25 * 4},
      // Beyond the last cell the interval counts at the last cell's density.
      {7, 2 * h, 2 * 8.0},
      {6, 2.5 * h, 7 + 8 + 0.5 * 8},
  };
  for (const Row& r : rows) EXPECT_NEAR(MFAM_mu_eta(N, mu.data(), r.i0, r.eta), r.expected, 1e-12) << r.i0 << " " << r.eta;
}

TEST(MuEta, NeverReadsBeyondTheArray) {
  const int N = 4;
  auto mu = exact_copy({1, 2, 3, 4});
  EXPECT_NEAR(MFAM_mu_eta(N, mu.get(), 3, 1.0), 4.0 * 4, 1e-12);
  EXPECT_NEAR(MFAM_mu_eta(N, mu.get(), 2, 0.5), 3.0 + 4.0, 1e-12);
  EXPECT_EQ(MFAM_mu_eta(N, mu.get(), 0, HUGE_VAL), HUGE_VAL);
}

TEST(MuP1d, EqualIntervalsCarryTheStraddlingCell) {
  const std::vector<double> mu = {1, 2, 4, 8};
  auto partition = [&](int n) {
    std::vector<double> out;
    for (int k = 0; k < n; ++k) {
      if (k == 0) new_scan();
      out.push_back(MFAM_mu_P1d(4, mu.data(), n));
    }
    return out;
  };
  const auto two = partition(2);
  EXPECT_NEAR(two[0], 3.0, 1e-12);
  EXPECT_NEAR(two[1], 12.0, 1e-12);
  const auto three = partition(3);
  EXPECT_NEAR(three[0], 1.0 + 2.0 / 3, 1e-12);
  EXPECT_NEAR(three[1], 2.0 * 2 / 3 + 4.0 * 2 / 3, 1e-12);
  EXPECT_NEAR(three[2], 4.0 / 3 + 8.0, 1e-12);
  const auto four = partition(4);
  EXPECT_EQ(four, mu);
}

TEST(MuP1d, RestartsOnAnotherArray) {
  std::vector<double> long_mu(64, 1.0);
  new_scan();
  for (int k = 0; k < 7; ++k) MFAM_mu_P1d(64, long_mu.data(), 8);
  // A scan left deep into a longer array: the next partition of a short one starts afresh
  // instead of reading past the end of the short array.
  auto short_mu = exact_copy({1, 2, 4, 8});
  EXPECT_NEAR(MFAM_mu_P1d(4, short_mu.get(), 2), 3.0, 1e-12);
  EXPECT_NEAR(MFAM_mu_P1d(4, short_mu.get(), 2), 12.0, 1e-12);
}

// Ball contents of a uniform measure of total mass 1: the ball's length inside the support.
TEST(BallContents, UniformMeasureGivesTheLengthOfTheBall) {
  const int N = 64;
  const std::vector<double> mu(N, 1.0 / N);
  const auto grid = left_ends(N);
  const double eta = 5.0 / N;
  for (const double* g : {grid.data(), static_cast<const double*>(nullptr)}) {
    for (double x = 0.2; x < 0.7; x += 0.0371) {
      EXPECT_NEAR(MFAM_mu_eta_x(N, g, mu.data(), eta, 0, 1, x), eta, 1e-12) << x;
      EXPECT_NEAR(MFAM_mu_eta_c_x(N, g, mu.data(), eta, 0, 1, x), eta, 1e-12) << x;
      EXPECT_NEAR(MFAM_mu_eta_star_x(N, g, mu.data(), eta, 0, 1, x), 3 * eta, 1e-12) << x;
      for (int ball = 0; ball < 3; ++ball)
        for (int bord = 0; bord < 2; ++bord)
          EXPECT_NEAR(MFAM_mu_eta_b_x(N, g, mu.data(), eta, 0, 1, x, ball, bord), ball == 1 ? 3 * eta : eta, 1e-12);
    }
    // At the borders: nothing before 0; beyond 1 the last cell's density goes on.
    new_scan();
    EXPECT_NEAR(MFAM_mu_eta_c_x(N, g, mu.data(), eta, 0, 1, 0.0), eta / 2, 1e-12);
    EXPECT_NEAR(MFAM_mu_eta_c_x(N, g, mu.data(), eta, 0, 1, 1.0), eta, 1e-12);
    new_scan();
    EXPECT_NEAR(MFAM_mu_eta_x(N, g, mu.data(), eta, 0, 1, 1.0), eta, 1e-12);
  }
}

TEST(BallContents, HandComputedCases) {
  const int N = 8;
  const auto mu = ramp(N);
  const auto grid = left_ends(N);
  const double h = 1.0 / N;
  for (const double* g : {grid.data(), static_cast<const double*>(nullptr)}) {
    new_scan();
    EXPECT_NEAR(MFAM_mu_eta_x(N, g, mu.data(), h, 0, 1, 0.0), 1.0, 1e-12);
    EXPECT_NEAR(MFAM_mu_eta_x(N, g, mu.data(), h, 0, 1, 0.5 * h), 1.5, 1e-12);
    EXPECT_NEAR(MFAM_mu_eta_x(N, g, mu.data(), 2 * h, 0, 1, 1 - h), 16.0, 1e-12);
    // "star" of MFAM_mu_eta_b_x is [x - 1.5 eta, x + 1.5 eta]; MFAM_mu_eta_star_x is
    // [x - eta, x + 2 eta].
    new_scan();
    EXPECT_NEAR(MFAM_mu_eta_b_x(N, g, mu.data(), h, 0, 1, 4 * h, 1, 0), 0.5 * 3 + 4 + 5 + 0.5 * 6, 1e-12);
    new_scan();
    EXPECT_NEAR(MFAM_mu_eta_star_x(N, g, mu.data(), h, 0, 1, 4 * h), 4 + 5 + 6, 1e-12);
    new_scan();
    EXPECT_NEAR(MFAM_mu_eta_c_x(N, g, mu.data(), h, 0, 1, 4 * h), 0.5 * 4 + 0.5 * 5, 1e-12);
  }
}

TEST(BallContents, StarIsZeroWhereTheOwnBallIsEmpty) {
  const std::vector<double> mu = {1, 1, 0, 0, 1, 1, 1, 1};
  const auto grid = left_ends(8);
  new_scan();
  EXPECT_EQ(MFAM_mu_eta_star_x(8, grid.data(), mu.data(), 1.0 / 8, 0, 1, 2.0 / 8), 0.0);
  EXPECT_NEAR(MFAM_mu_eta_star_x(8, grid.data(), mu.data(), 1.0 / 8, 0, 1, 3.5 / 8), 1.5, 1e-12);
  new_scan();
  EXPECT_EQ(MFAM_mu_eta_star_x(8, nullptr, mu.data(), 1.0 / 8, 0, 1, 2.0 / 8), 0.0);
}

// A scan of increasing positions gives the values of fresh scans at each position; a scan that
// steps back, or moves to another array, is rewound rather than continued.
TEST(ScanCursors, ResumedScansEqualFreshOnesAndStepsBackRewind) {
  const int N = 256;
  std::vector<double> mu(N);
  for (int i = 0; i < N; ++i) mu[i] = std::fabs(std::sin(0.37 * i)) + 0.01 * (i % 5);
  const auto grid = left_ends(N);
  using Ball = double (*)(int, const double*, const double*, double, double, double, double);
  const Ball balls[] = {MFAM_mu_eta_x, MFAM_mu_eta_star_x, MFAM_mu_eta_c_x};
  const double eta = 3.3 / N;
  for (Ball f : balls) {
    for (const double* g : {grid.data(), static_cast<const double*>(nullptr)}) {
      std::vector<double> xs, scanned;
      new_scan();
      for (double x = 0.01; x < 0.99; x += 0.0173) {
        xs.push_back(x);
        scanned.push_back(f(N, g, mu.data(), eta, 0, 1, x));
      }
      for (std::size_t k = 0; k < xs.size(); ++k) {
        new_scan();
        EXPECT_EQ(f(N, g, mu.data(), eta, 0, 1, xs[k]), scanned[k]);
      }
      // Backwards without the flag.
      for (std::size_t k = xs.size(); k-- > 0;) EXPECT_EQ(f(N, g, mu.data(), eta, 0, 1, xs[k]), scanned[k]);
    }
  }
  std::vector<double> b_scan;
  new_scan();
  for (double x = 0.0; x < 1.0; x += 0.05) b_scan.push_back(MFAM_mu_eta_b_x(N, nullptr, mu.data(), eta, 0, 1, x, 2, 0));
  std::size_t k = 0;
  for (double x = 0.0; x < 1.0; x += 0.05, ++k) {
    new_scan();
    EXPECT_EQ(MFAM_mu_eta_b_x(N, nullptr, mu.data(), eta, 0, 1, x, 2, 0), b_scan[k]);
  }
}

TEST(ScanCursors, ACursorLeftByALongerArrayIsNotUsedOnAShorterOne) {
  const int N = 512;
  const std::vector<double> long_mu(N, 1.0);
  const auto long_grid = left_ends(N);
  auto short_mu = exact_copy({1, 2, 3, 4});
  auto short_grid = exact_copy(left_ends(4));
  for (const bool with_grid : {true, false}) {
    const double* lg = with_grid ? long_grid.data() : nullptr;
    const double* sg = with_grid ? short_grid.get() : nullptr;
    new_scan();
    MFAM_mu_eta_x(N, lg, long_mu.data(), 1.0 / N, 0, 1, 0.1);
    EXPECT_NEAR(MFAM_mu_eta_x(4, sg, short_mu.get(), 0.25, 0, 1, 0.95), 4.0, 1e-12);
    new_scan();
    MFAM_mu_eta_c_x(N, lg, long_mu.data(), 1.0 / N, 0, 1, 0.1);
    EXPECT_NEAR(MFAM_mu_eta_c_x(4, sg, short_mu.get(), 0.25, 0, 1, 0.5), 0.5 * 2 + 0.5 * 3, 1e-12);
    new_scan();
    MFAM_mu_eta_b_x(N, lg, long_mu.data(), 1.0 / N, 0, 1, 0.1, 0, 0);
    EXPECT_NEAR(MFAM_mu_eta_b_x(4, sg, short_mu.get(), 0.25, 0, 1, 0.5, 0, 0), 3.0, 1e-12);
    new_scan();
    MFAM_mu_eta_star_x(N, lg, long_mu.data(), 1.0 / N, 0, 1, 0.1);
    EXPECT_NEAR(MFAM_mu_eta_star_x(4, sg, short_mu.get(), 0.25, 0, 1, 0.25), 1 + 2 + 3, 1e-12);
  }
  // The interpolation cursors, which have no rewind of their own.
  MFAM_mu_n_x(N, long_mu.data(), long_grid.data(), 0.1);
  EXPECT_NEAR(MFAM_mu_n_x(4, short_mu.get(), short_grid.get(), 0.375), 0.5 * 2 + 0.5 * 3, 1e-12);
  std::vector<double> dyadic_mu(N, 1.0), dyadic_grid = long_grid;
  MFAM_mu_star_2_n_x(9, dyadic_grid.data(), dyadic_mu.data(), 0.1);
  EXPECT_NEAR(MFAM_mu_star_2_n_x(2, short_grid.get(), short_mu.get(), 0.25), 1 + 2 + 3, 1e-12);
  MFAM_mu_2_n_x(9, dyadic_mu.data(), dyadic_grid.data(), 0.1, 1);
  EXPECT_NEAR(MFAM_mu_2_n_x(2, short_mu.get(), short_grid.get(), 0.375, 0), 0.5 * 2 + 0.5 * 3, 1e-12);
}

TEST(Interpolation, DyadicAndRegularGrids) {
  const int n = 3, N = 8;
  const auto mu = ramp(N);
  const auto grid = left_ends(N);
  struct Row {
    double x, expected;
  } rows[] = {{0.0, 1.0}, {0.25, 3.0}, {0.3125, 3.5}, {0.3, 3.4}, {0.8, 7.4}, {0.875, 8.0}, {0.9, 8.0}, {1.0, 8.0}};
  MFAM_mu_2_n_x(n, mu.data(), grid.data(), 0.0, 1);
  for (const Row& r : rows) {
    EXPECT_NEAR(MFAM_mu_2_n_x(n, mu.data(), grid.data(), r.x, 0), r.expected, 1e-12) << r.x;
    EXPECT_NEAR(MFAM_mu_n_x(N, mu.data(), grid.data(), r.x), r.expected, 1e-12) << r.x;
  }
  // Stepping back: the regular-grid cursor rewinds by itself, the dyadic one on reset too.
  EXPECT_NEAR(MFAM_mu_n_x(N, mu.data(), grid.data(), 0.3), 3.4, 1e-12);
  EXPECT_NEAR(MFAM_mu_2_n_x(n, mu.data(), grid.data(), 0.3, 1), 3.4, 1e-12);
  // Star interpolation: the point and its two neighbours.
  EXPECT_NEAR(MFAM_mu_star_2_n_x(n, grid.data(), mu.data(), 0.25), 2 + 3 + 4, 1e-12);
  EXPECT_NEAR(MFAM_mu_star_2_n_x(n, grid.data(), mu.data(), 0.3125), 2.5 + 3.5 + 4.5, 1e-12);
  EXPECT_NEAR(MFAM_mu_star_2_n_x(n, grid.data(), mu.data(), 0.125), 1 + 2 + 3, 1e-12);
  EXPECT_NEAR(MFAM_mu_star_2_n_x(n, grid.data(), mu.data(), 0.75), 6 + 7 + 8, 1e-12);
}

TEST(Borders, MirrorAndPeriodicOnTheImplicitGrid) {
  const int N = 8;
  const double h = 1.0 / N;
  auto mu = exact_copy(ramp(N));
  // [-0.3 h, 0.7 h] under the mirror: 0.3 of cell 1 and 0.7 of cell 0.
  EXPECT_NEAR(MFAM_mu_eta_b_x(N, nullptr, mu.get(), h, 0, 1, 0.2 * h, 2, 1), 0.3 * 2 + 0.7 * 1, 1e-12);
  // [1 - 0.5 h, 1 + 0.5 h]: half of cell 7, then half of its mirror image cell 6.
  EXPECT_NEAR(MFAM_mu_eta_b_x(N, nullptr, mu.get(), h, 0, 1, 1.0, 2, 1), 0.5 * 8 + 0.5 * 7, 1e-12);
  // Overhanging both ends: mirrored on the left, the right overhang at the last cell's density.
  EXPECT_NEAR(MFAM_mu_eta_b_x(N, nullptr, mu.get(), 1 + h, 0, 1, 0.5, 2, 1), 0.5 * 2 + 36 + 0.5 * 8, 1e-12);
  // Periodic: the overhang is read from the other end.
  CaptureStderr();
  EXPECT_NEAR(MFAM_mu_eta_b_x(N, nullptr, mu.get(), h, 0, 1, 0.2 * h, 2, 2), 0.3 * 8 + 0.7 * 1, 1e-12);
  EXPECT_NEAR(MFAM_mu_eta_b_x(N, nullptr, mu.get(), h, 0, 1, 1.0, 2, 2), 0.5 * 8 + 0.5 * 1, 1e-12);
  EXPECT_NEAR(MFAM_mu_eta_b_x(N, nullptr, mu.get(), h, 0, 1, 0.5, 2, 2), 0.5 * 4 + 0.5 * 5, 1e-12);
  EXPECT_EQ(GetCapturedStderr(),
            "x-x_minus<x_min\n"
            "x-x_minus<x_min\ncase: x+x_plus>x_max\n"
            "x-x_minus<x_min\ncase: x-x_minus>=x_min && x+x_plus<=x_max\n");
  // Overhangs longer than the support stay inside the array; a uniform measure keeps its density.
  const std::vector<double> flat(N, 1.0);
  new_scan();
  EXPECT_NEAR(MFAM_mu_eta_b_x(N, nullptr, flat.data(), 3.0, 0, 1, 0.5, 2, 1), 3.0 * N, 1e-9);
  EXPECT_NEAR(MFAM_mu_eta_b_x(N, nullptr, flat.data(), 3.0, 0, 1, 0.9, 1, 1), 9.0 * N, 1e-9);
  CaptureStderr();
  EXPECT_NEAR(MFAM_mu_eta_b_x(N, nullptr, flat.data(), 3.0, 0, 1, 0.5, 2, 2), 3.0 * N, 1e-9);
  GetCapturedStderr();
  auto single = exact_copy({2.0});
  EXPECT_NEAR(MFAM_mu_eta_b_x(1, nullptr, single.get(), 2.0, 0, 1, 0.5, 2, 1), 4.0, 1e-12);
  // After a border walk, the common walk of the next position is still sound.
  EXPECT_NEAR(MFAM_mu_eta_b_x(N, nullptr, mu.get(), h, 0, 1, 0.5, 0, 1), 5.0, 1e-12);
}

TEST(Borders, WithAGridAnOverhangingBallIsEmpty) {
  const int N = 8;
  const auto mu = ramp(N);
  const auto grid = left_ends(N);
  EXPECT_EQ(MFAM_mu_eta_b_x(N, grid.data(), mu.data(), 0.25, 0, 1, 0.0, 2, 1), 0.0);
  EXPECT_EQ(MFAM_mu_eta_b_x(N, grid.data(), mu.data(), 0.25, 0, 1, 0.9, 0, 1), 0.0);
  CaptureStderr();
  EXPECT_EQ(MFAM_mu_eta_b_x(N, grid.data(), mu.data(), 0.25, 0, 1, 0.9, 0, 2), 0.0);
  GetCapturedStderr();
  EXPECT_NEAR(MFAM_mu_eta_b_x(N, grid.data(), mu.data(), 0.25, 0, 1, 0.5, 0, 1), 5 + 6, 1e-12);
}

TEST(Arguments, RefusalsPrintTheRoutinesLine) {
  const std::vector<double> ones(8, 1.0);
  const auto cells = left_ends(8);
  struct Row {
    std::string message;
    double (*call)(const double*, const double*);
  } rows[] = {
      {"MFAM_mu_P1d", [](const double* m, const double*) { return MFAM_mu_P1d(8, m, 9); }},
      {"MFAM_mu_P1d", [](const double*, const double*) { return MFAM_mu_P1d(8, nullptr, 2); }},
      {"MFAM_mu_2_n_x", [](const double* m, const double* g) { return MFAM_mu_2_n_x(3, m, g, 1.5, 0); }},
      {"MFAM_mu_2_n_x", [](const double* m, const double* g) { return MFAM_mu_2_n_x(3, m, nullptr, 0.5, 0); }},
      {"MFAM_mu_2_n_x", [](const double* m, const double* g) { return MFAM_mu_2_n_x(31, m, g, 0.5, 0); }},
      {"MFAM_mu_n_x", [](const double* m, const double* g) { return MFAM_mu_n_x(8, m, g, -0.1); }},
      {"MFAM_mu_n_x", [](const double* m, const double* g) { return MFAM_mu_n_x(8, m, g, kNaN); }},
      {"MFAM_mu_star_2_n_x", [](const double* m, const double* g) { return MFAM_mu_star_2_n_x(3, g, m, 0.1); }},
      {"MFAM_mu_star_2_n_x", [](const double* m, const double* g) { return MFAM_mu_star_2_n_x(3, g, m, 0.8); }},
      {"MFAM_mu_eta", [](const double* m, const double*) { return MFAM_mu_eta(8, m, 0, 0.1); }},
      {"MFAM_mu_eta", [](const double* m, const double*) { return MFAM_mu_eta(8, m, 8, 0.5); }},
      {"MFAM_mu_eta", [](const double* m, const double*) { return MFAM_mu_eta(8, m, -1, 0.5); }},
      {"MFAM_mu_eta_x", [](const double* m, const double* g) { return MFAM_mu_eta_x(8, g, m, 0.1, 0, 1, 0.5); }},
      {"MFAM_mu_eta_x", [](const double* m, const double* g) { return MFAM_mu_eta_x(8, g, m, 0.5, 0.2, 1, 0.1); }},
      {"MFAM_mu_eta_x", [](const double* m, const double* g) { return MFAM_mu_eta_x(8, g, m, 0.5, 0, 1, 1.001); }},
      {"MFAM_mu_eta_star_x", [](const double* m, const double* g) { return MFAM_mu_eta_star_x(0, g, m, 0.5, 0, 1, 0.5); }},
      {"MFAM_mu_eta_c_x", [](const double* m, const double* g) { return MFAM_mu_eta_c_x(8, g, m, 0.5, 0, 1, 1 + 1e-10); }},
      {"MFAM_mu_eta_b_x", [](const double* m, const double* g) { return MFAM_mu_eta_b_x(8, g, m, 0.5, 0, 1, 0.5, 3, 0); }},
      {"MFAM_mu_eta_b_x", [](const double* m, const double* g) { return MFAM_mu_eta_b_x(8, g, m, 0.5, 0, 1, 0.5, 0, -1); }},
      {"MFAM_mu_eta_b_x", [](const double* m, const double*) { return MFAM_mu_eta_b_x(8, nullptr, m, 0.5, 0, 1, kNaN, 0, 1); }},
      {"MFAM_mu_eta_b_x", [](const double* m, const double*) { return MFAM_mu_eta_b_x(8, nullptr, m, HUGE_VAL, 0, 1, 0.5, 1, 1); }},
  };
  for (const Row& r : rows) {
    CaptureStderr();
    EXPECT_EQ(r.call(ones.data(), cells.data()), 0.0) << r.message;
    EXPECT_EQ(GetCapturedStderr(), r.message + " arguments error\n");
  }
  // The asymmetric ball accepts the position that the centred one refuses.
  EXPECT_NEAR(MFAM_mu_eta_x(8, cells.data(), ones.data(), 0.5, 0, 1, 1 + 1e-10), 4.0, 1e-6);
}

}  // namespace
