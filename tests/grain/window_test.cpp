// Window estimators on exponents built by hand: the weight of a position for a level, its window
// share at the ends, windows wider than the data, the kernel weights and the spectrum driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vortane/density.h"
#include "vortane/spectra.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using Vec = std::vector<double>;

constexpr double kUnwritten = -777.0;

// 9 positions 0.1 apart; eta = 0.2 gives r = 2 positions on each side.
const Vec kAlpha = {1.0, 1.2, 0.9, 1.1, 1.0, 1.4, 0.6, 1.0, 1.05};
constexpr double kDx = 0.1, kEta = 0.2;

TEST(WindowWeight, IntersectionTimesShare) {
  struct Row {
    int j;
    double eps, y, expected;
  } rows[] = {
      // Interior j = 4: window 2 ... 6, range [0.6, 1.4] covers all of [0.9, 1.1]; share 1.
      {4, 0.1, 1.0, 0.2},
      // j = 0: window 0 ... 2, range [0.9, 1.2]; [0.95, 1.15] fully inside; share 2/4.
      {0, 0.1, 1.05, 0.2 * 0.5},
      // j = 0 with a level whose interval sticks out of the range: [0.9, 1.02] counts.
      {0, 0.1, 0.92, 0.12 * 0.5},
      // The last position, window 6 ... 8, range [0.6, 1.05]; share 1/2.
      {8, 0.1, 1.0, (1.05 - 0.9) * 0.5},
      // alpha[5] = 1.4 lies outside [0.9, 1.1]: nothing, whatever its window holds.
      {5, 0.1, 1.0, 0.0},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(MFAG_g_eta_epsilon_x_y(9, kDx, kAlpha.data(), r.j, kEta, r.eps, r.y), r.expected, 1e-15)
        << "j " << r.j << ", y " << r.y;

  // Without a kernel the kernel weight is the intersection alone; with one, 100 samples of
  // K((t - y) / eps)^5 over the window's range.
  EXPECT_NEAR(MFAG_kg_eta_epsilon_x_alpha(9, kDx, kAlpha.data(), 0, kEta, 0.1, nullptr, 1.05), 0.2, 1e-15);
  double sum = 0;
  const double D = (1.2 - 0.9) / 99;
  for (int i = 0; i < 100; ++i) sum += D * std::pow(MFAM_gauss((0.9 + i * D - 1.05) / 0.1), 5.0);
  EXPECT_NEAR(MFAG_kg_eta_epsilon_x_alpha(9, kDx, kAlpha.data(), 0, kEta, 0.1, MFAM_gauss, 1.05), sum, 1e-15);

  struct Bad {
    int j;
    double eta, eps;
  } bad[] = {{9, kEta, 0.1}, {-1, kEta, 0.1}, {0, 0.05, 0.1}, {0, kEta, 0.0}};
  for (const Bad& b : bad) {
    CaptureStderr();
    EXPECT_EQ(MFAG_g_eta_epsilon_x_y(9, kDx, kAlpha.data(), b.j, b.eta, b.eps, 1.0), 0.0);
    EXPECT_EQ(GetCapturedStderr(), "MFAG_g_eta_epsilon_x_y arguments error\n");
    CaptureStderr();
    EXPECT_EQ(MFAG_kg_eta_epsilon_x_alpha(9, kDx, kAlpha.data(), b.j, b.eta, b.eps, MFAM_gauss, 1.0), 0.0);
    EXPECT_EQ(GetCapturedStderr(), "MFAG_g_eta_epsilon_x_alpha arguments error\n");
  }
}

TEST(WindowProbability, ConstantExponentsAndWideWindows) {
  // A constant sequence: every window is constant (v = 1); at a level within eps of it,
  // pc = sum_j dx share_j / (2 eps), the shares being 2/4, 3/4, 1, ..., 1, 3/4, 2/4.
  const Vec flat(9, 1.0);
  const Vec a = {0.5, 0.95, 1.0};
  Vec pc(3, kUnwritten);
  ASSERT_EQ(MFAG_vpc_eta_epsilon_y(9, kDx, flat.data(), kEta, 3, 0.1, a.data(), pc.data()), 1);
  const double shares = 0.5 + 0.75 + 5 * 1.0 + 0.75 + 0.5;
  EXPECT_EQ(pc[0], 0.0);
  EXPECT_NEAR(pc[1], kDx * shares / 0.2, 1e-14);
  EXPECT_NEAR(pc[2], kDx * shares / 0.2, 1e-14);
  // The kernel variant without a kernel: the same intersections, no shares.
  ASSERT_EQ(MFAG_vkcpe(9, kDx, flat.data(), kEta, nullptr, 3, 0.1, a.data(), pc.data()), 1);
  EXPECT_NEAR(pc[2], 9 * kDx / 0.2, 1e-14);

  // A window wider than the data (r = 10 on 3 positions) covers the data and nothing beyond:
  // shares 2/20 at every position.
  const Vec three = {1.0, 1.0, 1.0};
  ASSERT_EQ(MFAG_vpc_eta_epsilon_y(3, kDx, three.data(), 1.0, 3, 0.1, a.data(), pc.data()), 1);
  EXPECT_NEAR(pc[2], 3 * kDx * (2.0 / 20) / 0.2, 1e-15);
  EXPECT_NEAR(MFAG_g_eta_epsilon_x_y(3, kDx, three.data(), 1, 1.0, 0.1, 1.0), 2.0 / 20, 1e-15);

  CaptureStderr();
  EXPECT_EQ(MFAG_vpc_eta_epsilon_y(9, kDx, flat.data(), kEta, 0, 0.1, a.data(), pc.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_vpc_eta_epsilon_y arguments error\n");
  CaptureStderr();
  EXPECT_EQ(MFAG_vkcpe(9, kDx, flat.data(), kEta, nullptr, 3, 0.0, a.data(), pc.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_vkcpe arguments error\n");
}

TEST(WindowSpectrum, PrecisionChosenWhenZero) {
  const int Na = 10;
  Vec a(Na), pc(Na), fg(Na, kUnwritten);
  Vec eps(Na, 0.0);
  ASSERT_EQ(MFAG_vcfge(9, kDx, kAlpha.data(), kEta, 1, Na, eps.data(), a.data(), pc.data(), fg.data()), 1);
  // maxdev: the largest half-gap of the sorted exponents 0.6 0.9 1 1 1 1.05 1.1 1.2 1.4.
  for (double e : eps) EXPECT_NEAR(e, 0.15, 1e-15);
  EXPECT_NEAR(a.front(), 0.6 - 1e-5, 1e-15);
  EXPECT_NEAR(a.back(), 1.4 + 1e-5, 1e-15);
  // suppdf: the best-covered level has dimension 1, the others no more.
  EXPECT_DOUBLE_EQ(*std::max_element(fg.begin(), fg.end()), 1.0);
  for (double f : fg) EXPECT_TRUE(std::isfinite(f));

  // A given precision stays, and a negative one is refused.
  Vec given(Na, 0.05);
  ASSERT_EQ(MFAG_vcfge(9, kDx, kAlpha.data(), kEta, 0, Na, given.data(), a.data(), pc.data(), fg.data()), 1);
  EXPECT_EQ(given, Vec(Na, 0.05));
  given[0] = -0.05;
  CaptureStderr();
  EXPECT_EQ(MFAG_vcfge(9, kDx, kAlpha.data(), kEta, 0, Na, given.data(), a.data(), pc.data(), fg.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_vcfge arguments error\n");
}

}  // namespace
