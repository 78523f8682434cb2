// Oscillations of sampled functions: the window zones and their interpolated end points, the
// four quantities on monotone and constant functions, windows wider than the data, the 2D
// oscillation, the keyword parser and the argument checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "vortane/oscillation.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using Vec = std::vector<double>;

constexpr double kUnwritten = -777.0;

Vec squares(int n) {
  Vec f(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) f[static_cast<std::size_t>(i)] = i * i;
  return f;
}

void expect_near_all(const Vec& got, const Vec& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " at " << i;
}

// f = i^2 on 6 samples, dx = 1, eta = 3: r = 1 whole sample per side and phi = 1/2, so the end
// points lie half-way to the next samples out. Worked by hand:
//   i  zone      samples  end points          osc          sup |f_i - f_j|  dX
//   0  left      0 1      right 2.5 (at 1.5)   2.5 - 0      1                1.5
//   1  interior  0 1 2    right 6.5 (at 2.5)   6.5 - 0      3                2.5
//   2  interior  1 2 3    0.5 (0.5), 12.5 (3.5) 12.5 - 0.5  5                3
//   3  interior  2 3 4    2.5 (1.5), 20.5 (4.5) 20.5 - 2.5  7                3
//   4  interior  3 4 5    left 6.5 (2.5)      25 - 6.5     9                2.5
//   5  right     4 5      left 12.5 (3.5)     25 - 12.5    9                1.5
TEST(Oscillation, MonotoneFunctionThroughTheThreeZones) {
  const Vec f = squares(6);
  Vec osc(6), dX(6), osc2(6), sup(6);
  ASSERT_EQ(MFAM_osc_eta_x(6, 1.0, f.data(), 3.0, osc.data()), 1);
  ASSERT_EQ(MFAM_osc_eta_deltax(6, 1.0, f.data(), 3.0, dX.data(), osc2.data()), 1);
  ASSERT_EQ(MFAM_Linfty_eta_x(6, 1.0, f.data(), 3.0, sup.data()), 1);
  expect_near_all(osc, {2.5, 6.5, 12, 18, 18.5, 12.5}, "osc");
  EXPECT_EQ(osc2, osc) << "the oscillation does not depend on recording the abscissae";
  expect_near_all(dX, {1.5, 2.5, 3, 3, 2.5, 1.5}, "dX");
  expect_near_all(sup, {1, 3, 5, 7, 9, 9}, "sup norm");

  // Turned upside down, a decreasing function has the same oscillations and distances.
  Vec down(6), down_osc(6), down_dX(6);
  for (std::size_t i = 0; i < 6; ++i) down[i] = -f[i];
  ASSERT_EQ(MFAM_osc_eta_deltax(6, 1.0, down.data(), 3.0, down_dX.data(), down_osc.data()), 1);
  expect_near_all(down_osc, osc, "decreasing osc");
  expect_near_all(down_dX, dX, "decreasing dX");
}

TEST(Oscillation, LinearFunctionWithOnlyEndPoints) {
  // eta < 2 dx: r = 0, every sample is interior and sees the end points at +-1/2 sample:
  // |a| inside, |a|/2 at the two ends where one end point is missing.
  const int n = 8;
  const double dx = 1.0 / n;
  Vec f(n), osc(n);
  for (int i = 0; i < n; ++i) f[static_cast<std::size_t>(i)] = -3.0 * i;
  ASSERT_EQ(MFAM_osc_eta_x(n, dx, f.data(), dx, osc.data()), 1);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(osc[static_cast<std::size_t>(i)], i == 0 || i == n - 1 ? 1.5 : 3.0, 1e-12) << i;
}

TEST(Oscillation, LpNormDoublesTheEdgesAndCountsEndPointsInTheInterior) {
  // p = 1, weight 1/3, f = i^2, dx = 1, eta = 3 (table above).
  const Vec f = squares(6);
  Vec lp(6);
  ASSERT_EQ(MFAM_Lp_eta_x(6, 1.0, f.data(), 1.0, 3.0, lp.data()), 1);
  EXPECT_NEAR(lp[0], 2.0 * (1.0 / 3.0), 1e-12) << "left edge: (2 S)^(1/p), no end point";
  EXPECT_NEAR(lp[1], (1 + 0 + 3 + 5.5) / 3.0, 1e-12) << "interior: samples 0..2 and the right end point";
  EXPECT_NEAR(lp[5], 2.0 * (9.0 / 3.0), 1e-12) << "right edge";
  // p = 2 at sample 2: samples 1, 2, 3 and the end points 0.5 and 12.5.
  ASSERT_EQ(MFAM_Lp_eta_x(6, 1.0, f.data(), 2.0, 3.0, lp.data()), 1);
  EXPECT_NEAR(lp[2], std::sqrt((9 + 0 + 25 + 3.5 * 3.5 + 8.5 * 8.5) / 3.0), 1e-12);

  // phi = 0 (f = i, dx = 1, eta = 2): the end points coincide with the outermost samples,
  // which then count twice: S = (1 + 0 + 1 + 1 + 1) / 2.
  const Vec line = {0, 1, 2, 3, 4};
  Vec out(5);
  ASSERT_EQ(MFAM_Lp_eta_x(5, 1.0, line.data(), 1.0, 2.0, out.data()), 1);
  EXPECT_NEAR(out[2], 2.0, 1e-12);
}

TEST(Oscillation, ExtremesKeepTheFirstOfEqualValues) {
  // f = (0, 1, 0, 0, ...), dx = 1/8, eta = 2/8: r = 1, phi = 0. At sample 1 the maximum is at
  // 1/8 and the minimum is the first 0 met, at 0.
  const int n = 8;
  Vec f(n, 0.0), dX(n), osc(n);
  f[1] = 1.0;
  ASSERT_EQ(MFAM_osc_eta_deltax(n, 1.0 / n, f.data(), 2.0 / n, dX.data(), osc.data()), 1);
  EXPECT_DOUBLE_EQ(dX[1], 1.0 / n);
  EXPECT_DOUBLE_EQ(osc[1], 1.0);
  EXPECT_DOUBLE_EQ(dX[2], 1.0 / n) << "at sample 2: the 1 of sample 1 against its own 0";
  EXPECT_DOUBLE_EQ(dX[4], 0.0) << "a flat window: both extremes at its first sample";
}

// The extremes follow the windows instead of scanning each; against a scan of every window (the
// zones, the end points, equal values of both signs of zero, windows as wide as the data).
TEST(Oscillation, RunningExtremesAreThoseOfAScanOfEveryWindow) {
  const int n = 300;
  Vec f(n);
  unsigned x = 7;
  for (int i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    f[i] = static_cast<double>(static_cast<int>(x >> 28) - 8) / 4;  // few values: many ties
    if (f[i] == 0 && i % 2) f[i] = -0.0;
  }
  const double dx = 1.0 / n;
  for (double eta : {dx, 2.5 * dx, 7 * dx, 40.3 * dx, 0.5, 0.9, 3.0}) {
    // The scan: a window's samples in order, then its end points, each replacing an extreme only
    // when strictly beyond it.
    const double half = eta / (2 * dx);
    const long r = half >= n ? n : static_cast<long>(std::floor(half));
    const double phi = half >= n ? 0.0 : half - std::floor(half);
    Vec osc(n), dX(n), sup(n);
    for (long i = 0; i < n; ++i) {
      long lo, hi;
      bool left = false, right = false;
      if (i < r) lo = i, hi = std::min(i + r, n - 1L), right = i + r + 1 <= n - 1;
      else if (i < n - r) lo = i - r, hi = i + r, left = i - r - 1 >= 0, right = i + r + 1 <= n - 1;
      else lo = std::max(i - r, 0L), hi = i, left = i - r - 1 >= 0;
      double mx = f[lo], mn = f[lo], amx = lo * dx, amn = lo * dx, s = 0;
      const auto add = [&](double v, double at) {
        if (v > mx) mx = v, amx = at;
        if (v < mn) mn = v, amn = at;
      };
      for (long j = lo; j <= hi; ++j) {
        add(f[j], j * dx);
        s = std::max(s, std::fabs(f[i] - f[j]));
      }
      if (phi != 0) {
        if (left) add(f[i - r] + phi * (f[i - r - 1] - f[i - r]), i * dx - eta / 2);
        if (right) add(f[i + r] + phi * (f[i + r + 1] - f[i + r]), i * dx + eta / 2);
      }
      osc[i] = std::fabs(mx - mn);
      dX[i] = std::fabs(amx - amn);
      sup[i] = s;
    }
    Vec got_osc(n), got_dX(n), got_osc2(n), got_sup(n);
    ASSERT_EQ(MFAM_osc_eta_x(n, dx, f.data(), eta, got_osc.data()), 1);
    ASSERT_EQ(MFAM_osc_eta_deltax(n, dx, f.data(), eta, got_dX.data(), got_osc2.data()), 1);
    ASSERT_EQ(MFAM_Linfty_eta_x(n, dx, f.data(), eta, got_sup.data()), 1);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(std::memcmp(&got_osc[i], &osc[i], sizeof(double)), 0) << eta << " osc at " << i;
      EXPECT_EQ(std::memcmp(&got_osc2[i], &osc[i], sizeof(double)), 0) << eta << " oscdelta at " << i;
      EXPECT_EQ(std::memcmp(&got_dX[i], &dX[i], sizeof(double)), 0) << eta << " dX at " << i;
      EXPECT_EQ(std::memcmp(&got_sup[i], &sup[i], sizeof(double)), 0) << eta << " linfty at " << i;
    }
  }
}

TEST(Oscillation, ConstantFunctionGivesZeroEverywhere) {
  const int n = 10;
  const Vec f(n, 4.25);
  for (double eta : {0.1, 0.15, 0.3, 0.55, 1.0}) {
    Vec osc(n, kUnwritten), dX(n, kUnwritten), osc2(n, kUnwritten), sup(n, kUnwritten), lp(n, kUnwritten);
    ASSERT_EQ(MFAM_osc_eta_x(n, 0.1, f.data(), eta, osc.data()), 1);
    ASSERT_EQ(MFAM_osc_eta_deltax(n, 0.1, f.data(), eta, dX.data(), osc2.data()), 1);
    ASSERT_EQ(MFAM_Linfty_eta_x(n, 0.1, f.data(), eta, sup.data()), 1);
    ASSERT_EQ(MFAM_Lp_eta_x(n, 0.1, f.data(), 2.0, eta, lp.data()), 1);
    for (const Vec* v : {&osc, &dX, &osc2, &sup, &lp})
      for (double value : *v) EXPECT_EQ(value, 0.0) << "eta " << eta;
  }
}

TEST(Oscillation, WindowsWiderThanTheDataStayInsideTheArray) {
  // 2r > N: the windows are cut at the ends of the array (checked for reads by the sanitizer
  // build). f = i^2 on 4 samples, dx = 1. With eta = 100 every window runs from its sample to
  // the end: osc = 9 - f[i].
  const Vec f = squares(4);
  Vec osc(4), dX(4), sup(4), lp(4);
  ASSERT_EQ(MFAM_osc_eta_x(4, 1.0, f.data(), 100.0, osc.data()), 1);
  expect_near_all(osc, {9, 8, 5, 0}, "eta 100");
  // r = 3 on 5 samples, phi = 1/2: the zones overlap; every quantity stays finite.
  const Vec g = squares(5);
  Vec o5(5), d5(5), s5(5), l5(5);
  ASSERT_EQ(MFAM_osc_eta_x(5, 1.0, g.data(), 7.0, o5.data()), 1);
  Vec o5b(5);
  ASSERT_EQ(MFAM_osc_eta_deltax(5, 1.0, g.data(), 7.0, d5.data(), o5b.data()), 1);
  ASSERT_EQ(MFAM_Linfty_eta_x(5, 1.0, g.data(), 7.0, s5.data()), 1);
  ASSERT_EQ(MFAM_Lp_eta_x(5, 1.0, g.data(), 2.0, 7.0, l5.data()), 1);
  for (const Vec* v : {&o5, &o5b, &d5, &s5, &l5})
    for (double value : *v) EXPECT_TRUE(std::isfinite(value));
  EXPECT_DOUBLE_EQ(o5[0], 9 + 0.5 * 7) << "sample 0: samples 0..3 and the end point half-way to 4";
  // An infinite window behaves as the widest one.
  ASSERT_EQ(MFAM_osc_eta_x(4, 1.0, f.data(), HUGE_VAL, osc.data()), 1);
  expect_near_all(osc, {9, 8, 5, 0}, "eta infinite");
}

TEST(Oscillation, TwoDimensionalInteriorOnly) {
  // 4 rows of 6 values, eta = 1/3: rx = floor(4/6) = 0 (single rows), ry = floor(1) = 1.
  const int rows = 4, cols = 6;
  Vec along_columns(rows * cols), along_rows(rows * cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      along_columns[static_cast<std::size_t>(i * cols + j)] = j;
      along_rows[static_cast<std::size_t>(i * cols + j)] = 10.0 * i;
    }
  Vec a(rows * cols, kUnwritten), b(rows * cols, kUnwritten);
  ASSERT_EQ(MFAM_osc_eta_xy(rows, cols, along_columns.data(), 1.0 / 3.0, a.data()), 1);
  ASSERT_EQ(MFAM_osc_eta_xy(rows, cols, along_rows.data(), 1.0 / 3.0, b.data()), 1);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const auto k = static_cast<std::size_t>(i * cols + j);
      const bool interior = j >= 1 && j < cols - 1;
      EXPECT_EQ(a[k], interior ? 2.0 : kUnwritten) << i << "," << j;
      EXPECT_EQ(b[k], interior ? 0.0 : kUnwritten) << "single rows see no change along rows";
    }
  // A window of the whole surface leaves no interior point.
  Vec c(rows * cols, kUnwritten);
  ASSERT_EQ(MFAM_osc_eta_xy(rows, cols, along_columns.data(), 1.0, c.data()), 1);
  for (double v : c) EXPECT_EQ(v, kUnwritten);
}

TEST(Oscillation, KeywordParser) {
  struct Row {
    const char* name;
    int ok, code;
    double p;
  } rows[] = {{"osc", 1, 0, -1},   {"oscdelta", 1, 2, -1}, {"linfty", 1, 3, -1}, {"l1.5", 1, 4, 1.5},
              {"l2", 1, 4, 2},     {"l", 1, 4, 0},         {"lx", 1, 4, 0},      {"Osc", 0, -9, -1},
              {"osc ", 0, -9, -1}, {"", 0, -9, -1},        {"L2", 0, -9, -1}};
  for (const Row& r : rows) {
    int code = -9;
    double p = -1;
    EXPECT_EQ(MFAM_oscstr(r.name, &code, &p), r.ok) << r.name;
    EXPECT_EQ(code, r.code) << r.name;
    EXPECT_EQ(p, r.p) << r.name;
  }
  int code = -9;
  double p = -1;
  EXPECT_EQ(MFAM_oscstr(nullptr, &code, &p), 0);
}

TEST(Oscillation, ArgumentErrorsWriteNothing) {
  const Vec f = squares(4);
  struct Row {
    int n;
    double dx;
    const double* f;
    double eta;
    bool out;
  } rows[] = {{0, 1, f.data(), 1, true},   {4, 0, f.data(), 1, true},  {4, 1, nullptr, 1, true},
              {4, 1, f.data(), 0.5, true}, {4, 1, f.data(), NAN, true}, {4, 1, f.data(), 1, false}};
  for (const Row& r : rows) {
    Vec a(4, kUnwritten), b(4, kUnwritten);
    double* out = r.out ? a.data() : nullptr;
    CaptureStderr();
    EXPECT_EQ(MFAM_osc_eta_x(r.n, r.dx, r.f, r.eta, out), 0);
    EXPECT_EQ(MFAM_osc_eta_deltax(r.n, r.dx, r.f, r.eta, b.data(), out), 0);
    EXPECT_EQ(MFAM_Linfty_eta_x(r.n, r.dx, r.f, r.eta, out), 0);
    EXPECT_EQ(MFAM_Lp_eta_x(r.n, r.dx, r.f, 2.0, r.eta, out), 0);
    EXPECT_EQ(GetCapturedStderr(),
              "MFAM_osc_eta_x arguments error\nMFAM_osc_eta_deltax arguments error\n"
              "MFAM_Linfty_eta_x arguments error\nMFAM_Lp_eta_x arguments error\n");
    for (double v : a) EXPECT_EQ(v, kUnwritten);
    for (double v : b) EXPECT_EQ(v, kUnwritten);
  }
  Vec surface(16, 1.0), out(16);
  CaptureStderr();
  EXPECT_EQ(MFAM_osc_eta_xy(4, 4, surface.data(), 0.2, out.data()), 0) << "eta below one cell";
  EXPECT_EQ(MFAM_osc_eta_xy(4, 0, surface.data(), 1.0, out.data()), 0);
  EXPECT_EQ(MFAM_osc_eta_xy(4, 4, surface.data(), 1.0, nullptr), 0);
  EXPECT_EQ(GetCapturedStderr(),
            "MFAM_osc_eta_xy arguments error\nMFAM_osc_eta_xy arguments error\nMFAM_osc_eta_xy arguments error\n");
}

}  // namespace
