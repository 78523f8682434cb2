// Coarse-grained exponents of measures and the measure engine: the Lebesgue measure through
// every placement of the balls, a binomial cascade by dyadic blocks, the marker where the
// content is 0 and where a placement does not reach, the abscissae, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vortane/exponents.h"
#include "vortane/missing.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using Vec = std::vector<double>;

constexpr double kMarker = VORTANE_MISSING;
constexpr double kUnwritten = -777.0;

struct MeasureRun {
  Vec alpha, eta, x;
  int ok;
};

MeasureRun mch1d(const Vec& mu, int prog, int ball, double s_min, double s_max, short J, int M = 0,
          const double* grid = nullptr) {
  const int n = static_cast<int>(mu.size());
  if (M == 0) M = n;
  const auto size = static_cast<std::size_t>(M) * static_cast<std::size_t>(J);
  MeasureRun r{Vec(size, kUnwritten), Vec(static_cast<std::size_t>(J), kUnwritten), Vec(size, kUnwritten), 0};
  r.ok = MFAG_mch1d(n, grid, mu.data(), prog, ball, J, s_min, s_max, M, r.eta.data(), r.x.data(), r.alpha.data());
  return r;
}

TEST(MeasureEngine, LebesgueExponentsAreOneAtEveryScale) {
  const int n = 64;
  const Vec mu(n, 1.0 / n);
  struct Row {
    int prog, ball;
    double s_min, s_max;
    short J;
    int M;
  } rows[] = {
      {1, 0, 1, 1, 1, 0},   // per cell, eta = 1/N
      {1, 0, 2, 2, 1, 0},   // per cell, eta = 2/N, the last cell's ball counted at its density
      {1, 0, 1.5, 1.5, 1, 0},
      {0, 0, 2, 16, 4, 0},  // asymmetric balls along positions
      {1, 0, 2, 16, 3, 100},
      {1, 2, 3, 20, 3, 0},  // centred balls
      {2, 0, 2, 16, 3, 0},  // dyadic blocks
      {2, 1, 1, 32, 6, 0},  // dyadic blocks ignore the ball
  };
  for (const Row& row : rows) {
    const MeasureRun r = mch1d(mu, row.prog, row.ball, row.s_min, row.s_max, row.J, row.M);
    ASSERT_EQ(r.ok, 1) << row.prog << " " << row.ball << " " << row.s_min;
    for (double a : r.alpha) ASSERT_NEAR(a, 1.0, 1e-9) << row.prog << " " << row.ball << " " << row.s_min;
  }
  // The star ball is three balls wide: 1 + ln 3 / ln eta.
  const MeasureRun star = mch1d(mu, 1, 1, 1, 8, 3);
  ASSERT_EQ(star.ok, 1);
  for (short j = 0; j < 3; ++j)
    for (int k = 0; k < n; ++k)
      ASSERT_NEAR(star.alpha[static_cast<std::size_t>(j * n + k)], 1 + std::log(3.0) / std::log(star.eta[j]), 1e-9);
}

TEST(MeasureEngine, BinomialCascadeByDyadicBlocks) {
  // A deterministic binomial cascade of 2^10 cells, weight p0 on the left half of every split:
  // the block of the first j digits b has content p0^zeros p1^ones, so its exponent is
  // -(zeros log2 p0 + ones log2 p1) / j.
  const double p0 = 0.3, p1 = 0.7;
  const int depth = 10, n = 1 << depth;
  Vec mu(n, 1.0);
  for (int i = 0; i < n; ++i)
    for (int d = 0; d < depth; ++d) mu[static_cast<std::size_t>(i)] *= (i >> d) & 1 ? p1 : p0;
  const MeasureRun r = mch1d(mu, 2, 0, 2, 256, 8);
  ASSERT_EQ(r.ok, 1);
  for (short j = 0; j < 8; ++j) {
    const int level = depth - 1 - j;  // scales 2^-9 ... 2^-2
    EXPECT_DOUBLE_EQ(r.eta[j], std::pow(2.0, -level));
    for (int i = 0; i < n; ++i) {
      const int block = i >> (depth - level);
      int ones = 0;
      for (int d = 0; d < level; ++d) ones += (block >> d) & 1;
      const double want = -((level - ones) * std::log2(p0) + ones * std::log2(p1)) / level;
      ASSERT_NEAR(r.alpha[static_cast<std::size_t>(j * n + i)], want, 1e-9) << "scale " << j << ", cell " << i;
    }
    // The abscissae of the dyadic case run evenly from 0 to 1 - eta.
    EXPECT_EQ(r.x[static_cast<std::size_t>(j * n)], 0.0);
    EXPECT_DOUBLE_EQ(r.x[static_cast<std::size_t>(j * n + n - 1)], 1.0 - r.eta[j]);
  }
}

TEST(MeasureEngine, SingleScaleCellsAndAbscissae) {
  const Vec mu = {0.1, 0.2, 0.0, 0.3, 0.15, 0.05, 0.1, 0.1};
  // Only the measure: eta = 1/N, -ln mu / ln N, abscissae i/N, the marker at the empty cell.
  MeasureRun r = mch1d(mu, 1, 0, 1, 1, 1);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.eta[0], 1.0 / 8);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(r.alpha[i], i == 2 ? kMarker : -std::log(mu[i]) / std::log(8.0)) << i;
    EXPECT_DOUBLE_EQ(r.x[i], i / 8.0);
  }
  // eta = 2/N: each cell with its right neighbour; the abscissae step by eta. The cell before the
  // empty one still has mass; the empty cell is the marker whatever its neighbour holds.
  r = mch1d(mu, 1, 0, 2, 2, 1);
  ASSERT_EQ(r.ok, 1);
  for (std::size_t i = 0; i < 7; ++i)
    EXPECT_DOUBLE_EQ(r.alpha[i], i == 2 ? kMarker : std::log(mu[i] + mu[i + 1]) / std::log(0.25)) << i;
  EXPECT_DOUBLE_EQ(r.alpha[7], std::log(2 * mu[7]) / std::log(0.25)) << "counted at the last cell's density";
  for (std::size_t i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(r.x[i], 2.0 * i / 8);
  // A grid gives the abscissae.
  const Vec grid = {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875};
  r = mch1d(mu, 1, 0, 1, 1, 1, 0, grid.data());
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.x, grid);
}

TEST(MeasureEngine, MarkerWhereTheBallIsEmpty) {
  // Mass only on the right half: asymmetric balls of 2 cells are empty up to x = 2/8, star balls
  // are 0 wherever their middle ball is.
  const Vec mu = {0, 0, 0, 0, 0.25, 0.25, 0.25, 0.25};
  const MeasureRun asym = mch1d(mu, 0, 0, 2, 2, 1, 13);  // M > N: positions k (1 - 1/4) / 12
  ASSERT_EQ(asym.ok, 1);
  for (int k = 0; k < 13; ++k) {
    const double x = asym.x[static_cast<std::size_t>(k)];
    EXPECT_DOUBLE_EQ(x, k * 0.75 / 12);
    const bool empty = x + 0.25 <= 0.5;
    EXPECT_EQ(asym.alpha[static_cast<std::size_t>(k)] == kMarker, empty) << x;
  }
  const MeasureRun star = mch1d(mu, 1, 1, 1, 1, 1, 9);
  ASSERT_EQ(star.ok, 1);
  EXPECT_EQ(star.x.front(), 1.0 / 8);
  EXPECT_DOUBLE_EQ(star.x.back(), 1.0 - 2.0 / 8);
  EXPECT_EQ(star.alpha[0], kMarker);
  EXPECT_NE(star.alpha[8], kMarker);
}

TEST(MeasureEngine, DyadicBlocksAndScalesBeyondTheGridHoldTheMarker) {
  const Vec mu = {0.1, 0.1, 0.2, 0.2, 0.05, 0.15, 0.1, 0.1};
  // eta = 1/4: four blocks of two equal exponents; M = 11 leaves 3 entries per row unreached.
  const MeasureRun r = mch1d(mu, 2, 0, 2, 4, 2, 11);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.eta, (Vec{0.25, 0.5}));
  for (int b = 0; b < 4; ++b) {
    const double want = std::log(mu[2 * b] + mu[2 * b + 1]) / std::log(0.25);
    EXPECT_DOUBLE_EQ(r.alpha[static_cast<std::size_t>(2 * b)], want);
    EXPECT_EQ(r.alpha[static_cast<std::size_t>(2 * b + 1)], r.alpha[static_cast<std::size_t>(2 * b)]);
  }
  for (int k = 8; k < 11; ++k) EXPECT_EQ(r.alpha[static_cast<std::size_t>(k)], kMarker);
  // Five scales asked between 1/4 and 1/2: the dyadic grid has two; the rest is the marker.
  const MeasureRun more = mch1d(mu, 2, 0, 2, 4, 5);
  ASSERT_EQ(more.ok, 1);
  EXPECT_EQ(more.eta, (Vec{0.25, 0.5, kMarker, kMarker, kMarker}));
  for (std::size_t k = 16; k < 40; ++k) {
    EXPECT_EQ(more.alpha[k], kMarker);
    EXPECT_EQ(more.x[k], kMarker);
  }
}

TEST(MeasureEngine, RefusalsAndFailedScales) {
  const Vec mu(8, 0.125);
  struct Row {
    int prog, ball;
    double s_min, s_max;
    short J;
    int M;
    const char* message;
  } rows[] = {
      {1, 0, 1, 1, 1, 7, "MFAG_mch1d arguments error\n"},  // fewer points than cells
      {1, 0, 0.5, 1, 1, 0, "MFAG_mch1d arguments error\n"},
      {1, 0, 2, 1, 1, 0, "MFAG_mch1d arguments error\n"},
      {1, 3, 1, 2, 2, 0, "MFAG_mch1d arguments error\n"},  // no such ball
      {1, 0, 1, 9, 2, 0, "MFAM_scale arguments error\nMFAM_scale error\n"},
      // Star balls of a third of the support or more cannot lie inside it.
      {1, 1, 3, 3, 1, 0, "MFAG_alpha_eta_star_x arguments error\nMFAG_alpha_eta_star_x error\n"},
      // A scale of 1 leaves no room to move any ball.
      {0, 0, 4, 8, 2, 0, "MFAG_alpha_eta_x arguments error\nMFAG_alpha_eta_x error\n"},
      {0, 2, 8, 8, 2, 0, "MFAG_alpha_eta_c_x arguments error\nMFAG_alpha_eta_c_x error\n"},
  };
  for (const Row& row : rows) {
    CaptureStderr();
    const MeasureRun r = mch1d(mu, row.prog, row.ball, row.s_min, row.s_max, row.J, row.M);
    EXPECT_EQ(r.ok, 0) << row.message;
    EXPECT_EQ(GetCapturedStderr(), row.message);
  }
}

TEST(PositionExponents, ArgumentChecks) {
  const Vec mu(8, 0.125);
  Vec a(8, kUnwritten);
  CaptureStderr();
  EXPECT_EQ(MFAG_alpha_eta_x(8, nullptr, mu.data(), 1.5, 8, 0, 0.875, 0.125, a.data()), 0);
  EXPECT_EQ(MFAG_alpha_eta_star_x(8, nullptr, mu.data(), 0.125 - 5e-11, 2, 0.2, 0.75, 0.1, a.data()), 0);
  EXPECT_EQ(MFAG_alpha_eta_c_x(8, nullptr, mu.data(), 0.125, 2, 0.5, 0.5, 0.1, a.data()), 0);
  EXPECT_EQ(MFAG_alpha_eta_c_x(8, nullptr, mu.data(), 0.125, 2, 0.1, 0.5, 0.0, a.data()), 0);
  EXPECT_EQ(MFAG_alpha_eta_x(8, nullptr, mu.data(), 0.125, 0, 0, 0.875, 0.125, a.data()), 0);
  EXPECT_EQ(MFAG_alpha_eta(8, mu.data(), 0.1, a.data()), 0);
  EXPECT_EQ(MFAG_alpha_eta_j(8, mu.data(), 0.1, a.data()), 0);
  EXPECT_EQ(MFAG_alpha_eta_j(8, mu.data(), 1.5, a.data()), 0) << "no block fits a scale above 1";
  EXPECT_EQ(GetCapturedStderr(),
            "MFAG_alpha_eta_x arguments error\nMFAG_alpha_eta_star_x arguments error\n"
            "MFAG_alpha_eta_c_x arguments error\nMFAG_alpha_eta_c_x arguments error\n"
            "MFAG_alpha_eta_x arguments error\nMFAG_alpha_eta arguments error\n"
            "MFAG_alpha_eta_j arguments error\nMFAG_alpha_eta_j arguments error\n");
}

}  // namespace
