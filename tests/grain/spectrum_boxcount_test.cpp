// Box-counting spectra on 2^m samples: the three ways of finding a level's positions, their
// covering lengths and dimensions, and the level positions on dyadic cells of a measure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vortane/spectra.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using Vec = std::vector<double>;

constexpr double kUnwritten = -777.0;

Vec positions(int M) {
  Vec x(M);
  for (int k = 0; k < M; ++k) x[k] = static_cast<double>(k) / M;
  return x;
}

struct Spectrum {
  Vec pc, fg;
  int result;
};

Spectrum box_count(short n, short m, const Vec& alpha, const Vec& levels, double eps, int interpol, int lr,
                   int normpc = 0, int normfg = 0) {
  const Vec x = positions(static_cast<int>(alpha.size()));
  Spectrum s{Vec(levels.size(), kUnwritten), Vec(levels.size(), kUnwritten), 0};
  s.result = MFAG_fgc_2_n_epsilon(n, m, x.data(), alpha.data(), static_cast<short>(levels.size()), levels.data(), eps,
                                  interpol, lr, normpc, normfg, s.pc.data(), s.fg.data(), 0);
  return s;
}

TEST(BoxCounting, CoveredLengthsAndDimensions) {
  // 8 samples at k/8, covering intervals of 1/8 (n = m = 3).
  const Vec all(8, 1.0);
  Spectrum s = box_count(3, 3, all, {1.0, 2.0}, 0.1, 0, 0);
  ASSERT_EQ(s.result, 1);
  EXPECT_DOUBLE_EQ(s.pc[0], 1.0);  // every sample within the tolerance
  EXPECT_DOUBLE_EQ(s.fg[0], 1.0);
  EXPECT_EQ(s.pc[1], 0.0);  // found nowhere
  EXPECT_EQ(s.fg[1], 0.0);

  // Found at one sample only: pc = 1/8, 8 pc = 1 is not above 1, so fg = 0 and pc stays as it
  // is even with normpc.
  const Vec one = {1, 1, 1, 2, 1, 1, 1, 1};
  s = box_count(3, 3, one, {2.0, 1.0}, 0.1, 0, 0, 1, 0);
  EXPECT_DOUBLE_EQ(s.pc[0], 0.125);
  EXPECT_EQ(s.fg[0], 0.0);
  EXPECT_DOUBLE_EQ(s.pc[1], 1.0);  // 7 samples: 1/8 + 6 capped gaps = 7/8, the maximum
  EXPECT_DOUBLE_EQ(s.fg[1], 1.0);

  // Two samples half the support apart, covered at n = 1 (intervals of 1/2): pc = 1, fg = 1;
  // at n = 3: 1/8 + 1/8, fg = 1 + log2(1/4) / 3.
  const Vec two = {2, 1, 1, 1, 2, 1, 1, 1};
  s = box_count(3, 3, two, {2.0}, 0.1, 0, 0);
  EXPECT_DOUBLE_EQ(s.pc[0], 0.25);
  EXPECT_NEAR(s.fg[0], 1.0 - 2.0 / 3.0, 1e-15);
  s = box_count(1, 3, two, {2.0}, 0.1, 0, 0);
  EXPECT_DOUBLE_EQ(s.pc[0], 1.0);

  // normfg: fg divided by its maximum, that of level 1 (6 samples: pc = 6/8); with every fg 0
  // nothing is divided.
  s = box_count(3, 3, two, {2.0, 1.0}, 0.1, 0, 0, 0, 1);
  EXPECT_DOUBLE_EQ(s.fg[1], 1.0);
  EXPECT_NEAR(s.fg[0], (1.0 / 3.0) / (1.0 + std::log2(0.75) / 3.0), 1e-15);
  s = box_count(3, 3, one, {2.0, 5.0}, 0.1, 0, 0, 0, 1);
  EXPECT_EQ(s.fg, (Vec{0.0, 0.0}));

  // No level: nothing written, success.
  const Vec x = positions(8);
  const double level = 1.0;
  double pc = kUnwritten, fg = kUnwritten;
  EXPECT_EQ(MFAG_fgc_2_n_epsilon(3, 3, x.data(), one.data(), 0, &level, 0.1, 0, 0, 1, 1, &pc, &fg, 0), 1);
  EXPECT_EQ(pc, kUnwritten);
  EXPECT_EQ(fg, kUnwritten);
}

TEST(BoxCounting, InterpolatedCrossings) {
  const Vec x = positions(4);
  int count = -1;
  Vec xe(4, kUnwritten);
  // Steep segments are interpolated; one of slope 0.05 reports its left sample.
  const Vec alpha = {0.0, 1.0, 1.0125, 0.5};
  ASSERT_EQ(MFAG_2_m_x_interpol(2, x.data(), alpha.data(), 0.5, &count, xe.data()), 1);
  ASSERT_EQ(count, 2);
  EXPECT_DOUBLE_EQ(xe[0], 0.125);
  // The last segment ends exactly at the level, which it does not cross (alpha[k+1] < a fails):
  // the last sample reports it, once.
  EXPECT_DOUBLE_EQ(xe[1], 0.75);
  ASSERT_EQ(MFAG_2_m_x_interpol(2, x.data(), alpha.data(), 1.005, &count, xe.data()), 1);
  ASSERT_EQ(count, 2);
  EXPECT_DOUBLE_EQ(xe[0], 0.25);  // |slope| = 0.05: the left sample
  EXPECT_GT(xe[1], 0.5);

  CaptureStderr();
  EXPECT_EQ(MFAG_2_m_x_interpol(2, x.data(), alpha.data(), 0.5, nullptr, xe.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_2_m_x_interpol error\n");
}

TEST(BoxCounting, RunsAndTheirEnds) {
  const Vec x = positions(8);
  // Runs at samples 1-2 and 6-7; the second lasts to the last sample and ends there.
  const Vec alpha = {0, 1, 1, 0, 0, 0, 1, 1};
  Vec xl(8, kUnwritten), xr(8, kUnwritten);
  int count = -1;
  ASSERT_EQ(MFAG_2_m_x_lr(3, x.data(), alpha.data(), 1.0, 0.1, xl.data(), xr.data(), &count), 1);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(xl[0], 0.125);
  EXPECT_EQ(xr[0], 0.375);  // the first sample after the run
  EXPECT_EQ(xl[1], 0.75);
  EXPECT_EQ(xr[1], 0.875);  // the last sample itself
  EXPECT_EQ(xl[2], kUnwritten);

  // Runs win over crossings when both flags are set: pc = c + min(c, 2/8) + min(c, 3/8).
  Spectrum both = box_count(3, 3, alpha, {1.0}, 0.1, 1, 1);
  Spectrum runs = box_count(3, 3, alpha, {1.0}, 0.1, 0, 1);
  EXPECT_DOUBLE_EQ(runs.pc[0], 0.375);
  EXPECT_EQ(both.pc, runs.pc);
  Spectrum crossings = box_count(3, 3, alpha, {1.0}, 0.1, 1, 0);
  EXPECT_NE(crossings.pc, runs.pc);

  // The runs and tolerance modes need a positive level.
  CaptureStderr();
  Spectrum bad = box_count(3, 3, alpha, {0.0}, 0.1, 0, 1);
  EXPECT_EQ(bad.result, 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_2_m_x_lr arguments error\nMFAG_2_m_x_lr error\n");
}

TEST(BoxCounting, VerboseTrace) {
  const Vec x = positions(2), alpha = {1.0, 2.0}, levels = {1.0, 2.0};
  Vec pc(2), fg(2);
  CaptureStderr();
  ASSERT_EQ(MFAG_fgc_2_n_epsilon(1, 1, x.data(), alpha.data(), 2, levels.data(), 0.1, 0, 0, 0, 0, pc.data(),
                                 fg.data(), 1),
            1);
  EXPECT_EQ(GetCapturedStderr(),
            "x_e_0:0.000000e+00\nalpha_0: 1.000000\n# of x_e: 1\npc_2_n_alpha:0.500000\ntwo_pow_m: 2\nsum_L: 0\n"
            "x_e_0:5.000000e-01\nalpha_1: 2.000000\n# of x_e: 1\npc_2_n_alpha:0.500000\ntwo_pow_m: 2\nsum_L: 1\n");
  CaptureStderr();
  ASSERT_EQ(MFAG_fgc_2_n_epsilon(1, 1, x.data(), alpha.data(), 1, levels.data(), 0.1, 0, 1, 0, 0, pc.data(),
                                 fg.data(), 1),
            1);
  EXPECT_EQ(GetCapturedStderr(),
            "[0.000000e+00,5.000000e-01]\n# of [x_l,x_r]: 1\npc_2_n_alpha:0.500000\ntwo_pow_m: 2\nsum_L: 0\n");
}

TEST(BoxCounting, ArgumentChecksAndPositionFailures) {
  const Vec x = positions(4), alpha(4, 1.0), levels = {1.0};
  Vec pc(1, kUnwritten), fg(1, kUnwritten);
  struct Row {
    short n, m;
    double eps;
    const double* xs;
    const char* message;
  } rows[] = {
      {0, 2, 0.1, x.data(), "MFAG_fgc_2_n_epsilon arguments error\n"},
      {2, 0, 0.1, x.data(), "MFAG_fgc_2_n_epsilon arguments error\n"},
      {2, 2, 0.0, x.data(), "MFAG_fgc_2_n_epsilon arguments error\n"},
      {2, 31, 0.1, x.data(), "MFAG_fgc_2_n_epsilon arguments error\n"},
      // x is not tested here: the position routine refuses it at the first level.
      {2, 2, 0.1, nullptr, "MFAG_2_m_x_epsilon arguments error\nMFAG_2_m_x_epsilon error\n"},
  };
  for (const Row& r : rows) {
    CaptureStderr();
    EXPECT_EQ(MFAG_fgc_2_n_epsilon(r.n, r.m, r.xs, alpha.data(), 1, levels.data(), r.eps, 0, 0, 0, 0, pc.data(),
                                   fg.data(), 0),
              0);
    EXPECT_EQ(GetCapturedStderr(), r.message);
  }
  EXPECT_EQ(fg[0], kUnwritten);
}

TEST(DyadicCells, LevelPositionsFromNeighbourContents) {
  // 8 cells (n = 3). Cell j within eps of the level is reported at j / 8; a strict crossing
  // between j and j + 1 at ((3/8)^a + j - S / D) / 8 with S = mu[j-1] + mu[j] + mu[j+1] and
  // D = mu[j+2] - mu[j].
  const Vec mu = {0.1, 0.2, 0.05, 0.15, 0.1, 0.2, 0.1, 0.1};
  const Vec alpha = {0.5, 1.5, 0.9, 1.0, 1.2, 0.8, 1.0, 1.0};
  Vec x(8, kUnwritten);
  int count = -1;
  ASSERT_EQ(MFAG_star_2_n_x(3, mu.data(), alpha.data(), 1.0, 0.01, &count, x.data()), 1);
  // j = 0 crosses (0.5 -> 1.5), with no cell left of it: S = 0 + 0.1 + 0.2, D = 0.05 - 0.1.
  // j = 1 crosses (1.5 -> 0.9). j = 3 is within eps. j = 4 crosses (1.2 -> 0.8): D = 0.1 - 0.1 = 0,
  // so it is reported at its left end. Cells 6 and 7 are never examined.
  ASSERT_EQ(count, 4);
  EXPECT_NEAR(x[0], (3.0 / 8 + 0 - 0.3 / -0.05) / 8, 1e-14);
  EXPECT_NEAR(x[1], (3.0 / 8 + 1 - 0.35 / -0.05) / 8, 1e-14);
  EXPECT_DOUBLE_EQ(x[2], 3.0 / 8);
  EXPECT_DOUBLE_EQ(x[3], 4.0 / 8);
  EXPECT_EQ(x[4], kUnwritten);

  // eps = 0: only strict crossings; the cell equal to the level is no longer reported.
  ASSERT_EQ(MFAG_star_2_n_x(3, mu.data(), alpha.data(), 1.0, 0.0, &count, x.data()), 1);
  EXPECT_EQ(count, 3);

  CaptureStderr();
  EXPECT_EQ(MFAG_star_2_n_x(3, mu.data(), alpha.data(), 0.0, 0.1, &count, x.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_star_2_n_x arguments error\n");
}

}  // namespace
