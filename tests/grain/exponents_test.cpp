// Coarse-grained exponents of partitions and functions, the windowed extrema, the exponent grid
// and the function engine: closed forms (Lebesgue measure, linear and power functions), the
// marker wherever an exponent cannot be computed, and the argument checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "vortane/exponents.h"
#include "vortane/missing.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using Vec = std::vector<double>;

constexpr double kMarker = VORTANE_MISSING;
constexpr double kUnwritten = -777.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PartitionExponents, LebesgueCellsHaveExponentOne) {
  const int n = 16;
  Vec mu(n, 1.0 / n), a(n), b(n);
  ASSERT_EQ(MFAG_alpha_n(n, mu.data(), a.data()), 1);
  ASSERT_EQ(MFAG_alpha_2_n(4, mu.data(), b.data()), 1);
  for (int i = 0; i < n; ++i) {
    EXPECT_DOUBLE_EQ(a[static_cast<std::size_t>(i)], 1.0);
    EXPECT_DOUBLE_EQ(b[static_cast<std::size_t>(i)], 1.0);
  }
  // The plane: 2 rows of 4 cells of mass 1/8 have exponent 2 with respect to the side
  // 1/sqrt(8); 4 x 4 cells of mass 1/16 have exponent 2 with respect to 1/4.
  Vec plane(8, 1.0 / 8), p(8);
  ASSERT_EQ(MFAG_alpha_n2d(4, 2, plane.data(), p.data()), 1);
  for (double v : p) EXPECT_DOUBLE_EQ(v, 2.0);
  Vec square(16, 1.0 / 16), s(16);
  ASSERT_EQ(MFAG_alpha_2_n2d(2, square.data(), s.data()), 1);
  for (double v : s) EXPECT_DOUBLE_EQ(v, 2.0);
}

TEST(PartitionExponents, MarkerWhereTheContentCannotGiveAnExponent) {
  // mu = 0 is the marker by definition; a negative or NaN content has no logarithm, and
  // neither gives an exponent (they get the marker too, never NaN).
  const Vec mu = {0.25, 0.0, -0.25, kNaN};
  Vec a(4, kUnwritten);
  ASSERT_EQ(MFAG_alpha_n(4, mu.data(), a.data()), 1);
  EXPECT_DOUBLE_EQ(a[0], 1.0);
  EXPECT_EQ(a[1], kMarker);
  EXPECT_EQ(a[2], kMarker);
  EXPECT_EQ(a[3], kMarker);
  // One cell: its size is 1, whose logarithm is 0.
  const double whole = 1.0;
  double one = kUnwritten;
  ASSERT_EQ(MFAG_alpha_n(1, &whole, &one), 1);
  EXPECT_EQ(one, kMarker);
}

TEST(PartitionExponents, StarExponentTakesTheLogarithmTwice) {
  // alpha[i] = -ln(-ln(mu[i-1] + mu[i] + mu[i+1])) / ln N, for 1 <= i <= N - 2 only.
  Vec mu = {0.1, 0.2, 0.3, 0.4}, a(4, kUnwritten);
  ASSERT_EQ(MFAG_alpha_star_2_n(2, mu.data(), a.data()), 1);
  EXPECT_EQ(a[0], kUnwritten);
  EXPECT_EQ(a[3], kUnwritten);
  EXPECT_EQ(a[1], -std::log(-std::log(0.1 + 0.2 + 0.3)) / std::log(4.0));
  EXPECT_EQ(a[2], -std::log(-std::log(0.2 + 0.3 + 0.4)) / std::log(4.0));
  // A neighbourhood of mass 1 (L = 0) and a zero centre give the marker.
  mu = {0.25, 0.5, 0.25, 0.0, 0.1, 0.1, 0.1, 0.1};
  a.assign(8, kUnwritten);
  ASSERT_EQ(MFAG_alpha_star_2_n(3, mu.data(), a.data()), 1);
  EXPECT_EQ(a[1], kMarker);
  EXPECT_EQ(a[3], kMarker);
  EXPECT_EQ(a[5], -std::log(-std::log(0.1 + 0.1 + 0.1)) / std::log(8.0));
}

TEST(PartitionExponents, ArgumentErrors) {
  Vec mu(4, 0.25), a(4);
  CaptureStdout();
  EXPECT_EQ(MFAG_alpha_n(0, mu.data(), a.data()), 0);
  EXPECT_EQ(MFAG_alpha_2_n(0, mu.data(), a.data()), 0);
  EXPECT_EQ(MFAG_alpha_2_n(31, mu.data(), a.data()), 0) << "2^31 cells do not fit a count";
  EXPECT_EQ(MFAG_alpha_2_n2d(2, nullptr, a.data()), 0);
  EXPECT_EQ(MFAG_alpha_star_2_n(2, mu.data(), nullptr), 0);
  EXPECT_EQ(GetCapturedStdout(),
            "MFAG_alpha_n arguments error\nMFAG_alpha_2_n arguments error\nMFAG_alpha_2_n arguments error\n"
            "MFAG_alpha_n_2d arguments error\nMFAG_alpha_star_2_n arguments error\n");
  // The plane routine on N x M cells reports on standard error.
  CaptureStderr();
  EXPECT_EQ(MFAG_alpha_n2d(2, 0, mu.data(), a.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_alpha_n2d arguments error\n");
}

TEST(WindowedExtrema, MarkersCountAsLargeValues) {
  const Vec a = {3, 1, kMarker, 2, 5};
  struct Row {
    double eta;
    Vec mins, maxs;
  } rows[] = {
      {2.0, {1, 1, 1, 2, 2}, {3, kMarker, kMarker, kMarker, 5}},  // r = 1
      {2.5, {1, 1, 1, 1, 2}, {kMarker, kMarker, kMarker, kMarker, kMarker}},  // r = 2
      {1e9, {1, 1, 1, 1, 1}, {kMarker, kMarker, kMarker, kMarker, kMarker}},  // wider than the data
  };
  for (const Row& r : rows) {
    Vec mins(5), maxs(5);
    ASSERT_EQ(MFAG_alpha_eta_x_extrema(5, 1.0, a.data(), r.eta, 0.1, mins.data(), maxs.data()), 1);
    EXPECT_EQ(mins, r.mins) << r.eta;
    EXPECT_EQ(maxs, r.maxs) << r.eta;
  }
  Vec mins(5), maxs(5);
  CaptureStderr();
  EXPECT_EQ(MFAG_alpha_eta_x_extrema(5, 1.0, a.data(), 0.5, 0.1, mins.data(), maxs.data()), 0);
  EXPECT_EQ(MFAG_alpha_eta_x_extrema(5, 1.0, a.data(), 2.0, 0.0, mins.data(), maxs.data()), 0);
  EXPECT_EQ(GetCapturedStderr(),
            "MFAG_alpha_eta_x_extrema arguments error\nMFAG_alpha_eta_x_extrema arguments error\n");
}

// The extremes follow the window; against a scan of each, with ties, zeros of both signs, values
// beyond +-1e6, and a NaN (which the scan skips).
TEST(WindowedExtrema, TheScanOfEveryWindow) {
  Vec a(200);
  unsigned x = 3;
  for (double& v : a) {
    x = x * 1664525u + 1013904223u;
    const int k = static_cast<int>(x >> 28);
    v = k == 0 ? -0.0 : k == 1 ? 0.0 : k == 2 ? 2e6 : k == 3 ? -3e6 : (k - 9) / 2.0;
  }
  for (bool with_nan : {false, true}) {
    if (with_nan) a[17] = NAN;
    for (double eta : {1.0, 3.0, 7.5, 40.0, 1e9}) {
      const long r = eta / 2 >= 200 ? 200 : static_cast<long>(std::ceil(eta / 2));
      Vec want_min(200), want_max(200), mins(200), maxs(200);
      for (long i = 0; i < 200; ++i) {
        double lo = 1e6, hi = -1e6;
        for (long j = std::max(0L, i - r); j <= std::min(199L, i + r); ++j) {
          if (a[j] < lo) lo = a[j];
          if (a[j] > hi) hi = a[j];
        }
        want_min[i] = lo;
        want_max[i] = hi;
      }
      ASSERT_EQ(MFAG_alpha_eta_x_extrema(200, 1.0, a.data(), eta, 0.1, mins.data(), maxs.data()), 1);
      EXPECT_EQ(std::memcmp(mins.data(), want_min.data(), 200 * sizeof(double)), 0) << eta << with_nan;
      EXPECT_EQ(std::memcmp(maxs.data(), want_max.data(), 200 * sizeof(double)), 0) << eta << with_nan;
    }
  }
}

TEST(FunctionExponents, LogarithmRatiosAndTheMarker) {
  const Vec q = {kMarker, 0.0, 0.25, 1.0};
  Vec a(4);
  ASSERT_EQ(MFAG_flh_eta(0.5, 4, q.data(), a.data()), 1);
  EXPECT_EQ(a, (Vec{kMarker, kMarker, 2.0, 0.0}));
  // At eta = 1 the logarithm of the size is 0: no exponent anywhere.
  ASSERT_EQ(MFAG_flh_eta(1.0, 4, q.data(), a.data()), 1);
  EXPECT_EQ(a, (Vec{kMarker, kMarker, kMarker, kMarker}));

  // Distances of 1 and 0 have logarithms 0 and -infinity: no exponent either.
  const Vec dX = {0.5, 0.25, 1.0, 0.5, 0.0}, osc = {0.25, kMarker, 0.5, 0.0, 0.5};
  a.resize(5);
  ASSERT_EQ(MFAG_fph_eta(0.1, 5, dX.data(), osc.data(), a.data()), 1);
  EXPECT_EQ(a, (Vec{2.0, kMarker, kMarker, kMarker, kMarker}));

  CaptureStderr();
  EXPECT_EQ(MFAG_flh_eta(0.0, 4, q.data(), a.data()), 0);
  EXPECT_EQ(MFAG_fph_eta(0.5, 4, nullptr, osc.data(), a.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_flh_eta arguments error\nMFAG_fph_eta arguments error\n");
}

TEST(ExponentGrid, SpansAllBlocksSkippingMarkers) {
  const Vec alpha = {0.5, 0.7, 0.6, kMarker};
  Vec grid(3);
  ASSERT_EQ(MFAG_hoelder(2, 2, alpha.data(), 3, grid.data()), 1);
  EXPECT_DOUBLE_EQ(grid[0], 0.5 - 1e-5);
  EXPECT_DOUBLE_EQ(grid[1], 0.6);
  EXPECT_DOUBLE_EQ(grid[2], 0.7 + 1e-5);

  // Every exponent missing: the extrema come back as 20 and -20 and the grid cannot be built.
  const Vec none = {kMarker, kMarker};
  CaptureStderr();
  EXPECT_EQ(MFAG_hoelder(2, 1, none.data(), 3, grid.data()), 0);
  EXPECT_EQ(MFAG_hoelder(2, 1, alpha.data(), 0, grid.data()), 0);
  EXPECT_EQ(GetCapturedStderr(),
            "MFAM_linspace arguments error\nMFAM_linspace error\nMFAG_hoelder arguments error\n");
}

// fch1d's engine on n samples of g(i / n) with the given scales and quantity.
struct FunctionRun {
  Vec alpha, eta, x;
  int ok;
};

FunctionRun run_fch1d(int n, double (*g)(double), double s_min, double s_max, short J, int prog, int osc,
                      double p = 2.0) {
  Vec f(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) f[static_cast<std::size_t>(i)] = g(static_cast<double>(i) / n);
  const std::size_t scales = J > 0 ? static_cast<std::size_t>(J) : 1;
  FunctionRun r{Vec(static_cast<std::size_t>(n) * scales, kUnwritten), Vec(scales, kUnwritten), Vec(static_cast<std::size_t>(n), kUnwritten), 0};
  r.ok = MFAG_fch1d(n, r.x.data(), f.data(), J, s_min, s_max, prog, osc, p, r.alpha.data(), r.eta.data());
  return r;
}

TEST(FunctionEngine, LinearFunctionHasExponentOne) {
  const int n = 256;
  // Oscillation: 1 wherever the window is two-sided (the one-sided edges see half of it).
  auto r = run_fch1d(n, [](double x) { return 2.0 * x; }, 4, 32, 4, 1, 0);
  ASSERT_EQ(r.ok, 1);
  for (short j = 0; j < 4; ++j) {
    const double eta = r.eta[static_cast<std::size_t>(j)];
    const int edge = static_cast<int>(eta * n / 2);
    for (int i = edge + 2; i < n - edge - 2; ++i)
      ASSERT_NEAR(r.alpha[static_cast<std::size_t>(j * n + i)], 1.0 + std::log(2.0) / std::log(eta), 1e-9)
          << "scale " << j << ", sample " << i;
  }
  // With the distance of the extremes, g(x) = x has oscillation equal to that distance at
  // every sample, edges included: exponent 1.
  auto d = run_fch1d(n, [](double x) { return x; }, 3, 17, 3, 0, 2);
  ASSERT_EQ(d.ok, 1);
  for (double a : d.alpha) ASSERT_NEAR(a, 1.0, 1e-9);
  // The abscissae are the left ends of the n sample intervals.
  for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(d.x[static_cast<std::size_t>(i)], static_cast<double>(i) / n);
}

TEST(FunctionEngine, PowerCuspGivesItsExponentAtThePoint) {
  // g = |x - 1/2|^H: at x = 1/2 the oscillation over a window of size eta is (eta/2)^H, so the
  // exponent is H (1 - ln 2 / ln eta), near H at small scales, and the log-log slope between
  // two scales is exactly H.
  const double H = 0.4;
  const int n = 1 << 14;
  auto r = run_fch1d(n, [](double x) { return std::pow(std::fabs(x - 0.5), 0.4); }, 4, 64, 2, 1, 0);
  ASSERT_EQ(r.ok, 1);
  const std::size_t mid = n / 2;
  const double a0 = r.alpha[mid], a1 = r.alpha[static_cast<std::size_t>(n) + mid];
  EXPECT_NEAR(a0, H * (1 - std::log(2.0) / std::log(r.eta[0])), 1e-9);
  EXPECT_NEAR(a0, H, 0.1 * H);
  const double slope = (a1 * std::log(r.eta[1]) - a0 * std::log(r.eta[0])) / (std::log(r.eta[1]) - std::log(r.eta[0]));
  EXPECT_NEAR(slope, H, 1e-9);
  // Away from the cusp the function is smooth: exponents near 1 at the smallest scale.
  EXPECT_NEAR(r.alpha[n / 4], 1.0, 0.15);
}

TEST(FunctionEngine, ConstantFunctionHasNoExponent) {
  for (int osc : {0, 2, 3, 4}) {
    auto r = run_fch1d(64, [](double) { return 3.0; }, 2, 8, 3, 0, osc);
    ASSERT_EQ(r.ok, 1) << osc;
    for (double a : r.alpha) ASSERT_EQ(a, kMarker) << osc;
  }
}

TEST(FunctionEngine, RefusedArgumentsAndScales) {
  auto line = [](double x) { return x; };
  CaptureStderr();
  EXPECT_EQ(run_fch1d(4, line, 5, 5, 1, 1, 0).ok, 0) << "S_max beyond the samples";
  EXPECT_EQ(run_fch1d(8, line, 1, 2, 0, 1, 0).ok, 0) << "no scale";
  EXPECT_EQ(run_fch1d(8, line, 0.5, 2, 1, 1, 0).ok, 0);
  EXPECT_EQ(run_fch1d(8, line, 1, 2, 1, 1, 1).ok, 0) << "code 1 names no quantity";
  EXPECT_EQ(GetCapturedStderr(),
            "MFAM_scale arguments error\nMFAM_scale error\nMFAM_scale arguments error\nMFAM_scale error\n"
            "MFAG_fch1d arguments error\nMFAG_fch1d arguments error\n");
}

}  // namespace
