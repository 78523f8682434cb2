// Large-deviation spectra from exponent blocks built by hand: keywords, the crossing measure,
// the normalisations, the choice of precisions, the kernel estimator and the drivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "vortane/density.h"
#include "vortane/missing.h"
#include "vortane/spectra.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using Vec = std::vector<double>;

constexpr double kMarker = VORTANE_MISSING;
constexpr double kUnwritten = -777.0;

TEST(SpectrumKeywords, ExactTablesInOrder) {
  using Parser = int (*)(const char*, int*);
  struct Row {
    Parser parse;
    const char* text;
    int code;  // -1: refused
  } rows[] = {
      {MFAG_contstr, "h2", 0},           {MFAG_contstr, "hany", 1},          {MFAG_contstr, "hnokern", 2},
      {MFAG_contstr, "hkern", 3},        {MFAG_contstr, "vnokern", 4},       {MFAG_contstr, "vkern", 5},
      {MFAG_adapstr, "maxdev", 0},       {MFAG_adapstr, "mindev", 1},        {MFAG_adapstr, "meandev", 2},
      {MFAG_adapstr, "meanadaptdev", 3}, {MFAG_adapstr, "maxadaptdev", 4},   {MFAG_adapstr, "onemodadaptdev", 5},
      {MFAG_normstr, "nonorm", 0},       {MFAG_normstr, "suppdf", 1},        {MFAG_normstr, "supfg", 2},
      {MFAG_normstr, "infsuppdf", 3},    {MFAG_normstr, "infsupfg", 4},      {MFAG_contstr, "HKERN", -1},
      {MFAG_contstr, "h", -1},           {MFAG_adapstr, "maxdev ", -1},      {MFAG_normstr, "", -1},
      {MFAG_normstr, "hkern", -1},       {MFAG_contstr, nullptr, -1},
  };
  for (const Row& r : rows) {
    int code = 99;
    EXPECT_EQ(r.parse(r.text, &code), r.code >= 0 ? 1 : 0) << (r.text ? r.text : "(null)");
    EXPECT_EQ(code, r.code >= 0 ? r.code : 99) << (r.text ? r.text : "(null)");
  }
}

TEST(CrossingMeasure, UnionOfIntervalsAtTheCrossings) {
  struct Row {
    const char* what;
    double eta;
    Vec x;  // empty: regular positions k (1 - eta) / (N - 1)
    Vec alpha;
    double level, expected;
  } rows[] = {
      // Crossings at 0.25 and 0.75, further apart than eta: 0.1 + min(0.5, 0.1).
      {"two crossings", 0.1, {0, 0.5, 1}, {0.2, 0.4, 0.2}, 0.3, 0.2},
      // The same crossings with eta = 0.6: the second adds its gap 0.5.
      {"close crossings", 0.6, {0, 0.5, 1}, {0.2, 0.4, 0.2}, 0.3, 1.1},
      {"flat curve, its own level", 0.1, {0, 0.5, 1}, {0.3, 0.3, 0.3}, 0.3, 0.1},
      {"never crossed", 0.1, {0, 0.5, 1}, {0.2, 0.4, 0.2}, 0.5, 0.1},
      // The level at a sample counts on the segment leaving it (alpha[k] <= a) only once.
      {"level at a sample", 0.1, {0, 0.5, 1}, {0.2, 0.4, 0.6}, 0.4, 0.1},
      // Regular positions with eta = 0.2, N = 5: spacing 0.2; crossings at 0.1 and 0.5.
      {"regular positions", 0.2, {}, {0, 1, 2, 1, 0}, 0.5, 0.4},
      // A segment that starts at a marker is not tested; the one ending at it is.
      {"segment from a marker", 0.1, {0, 0.5, 1}, {0.2, kMarker, 0.2}, 0.3, 0.1},
      {"two markers", 0.1, {0, 0.5, 1, 1.5}, {kMarker, 0.2, kMarker, 0.2}, 0.3, 0.1},
      {"one sample", 0.5, {}, {0.7}, 0.7, 0.5},
  };
  for (const Row& r : rows) {
    double pc = kUnwritten;
    const double a = r.level;
    const int N = static_cast<int>(r.alpha.size());
    ASSERT_EQ(MFAG_cp(r.eta, N, r.x.empty() ? nullptr : r.x.data(), r.alpha.data(), 1, &a, &pc), 1) << r.what;
    EXPECT_NEAR(pc, r.expected, 1e-15) << r.what;
  }
  // A segment ending at a marker rises to 1e6: every level above its start is crossed there.
  const Vec x = {0, 0.5, 1, 1.5}, alpha = {0.2, 0.3, kMarker, 0.4};
  const Vec levels = {0.25, 0.5};
  Vec pc(2);
  ASSERT_EQ(MFAG_cp(0.1, 4, x.data(), alpha.data(), 2, levels.data(), pc.data()), 1);
  EXPECT_DOUBLE_EQ(pc[0], 0.1);  // crossed once, at 0.25
  EXPECT_DOUBLE_EQ(pc[1], 0.1);  // crossed once, on the way up to the marker
}

TEST(CrossingMeasure, AnyGridOrderGivesTheSameMeasure) {
  // An increasing grid is walked segment by segment, any other grid level by level: the measure
  // of each level must be the same to the bit, markers and levels at samples included.
  Vec alpha(300);
  for (int k = 0; k < 300; ++k) alpha[k] = 1 + 0.5 * std::sin(0.37 * k) * std::cos(0.051 * k);
  alpha[40] = alpha[41] = kMarker;
  alpha[100] = alpha[99];
  Vec grid(64);
  for (int i = 0; i < 64; ++i) grid[i] = 0.5 + i / 63.0;
  grid[10] = alpha[1];  // levels met exactly at a sample on a rise
  grid[11] = alpha[7];  // and on a fall
  grid[12] = grid[11];  // and a repeated level
  alpha[299] = alpha[298] + 0.01;
  grid[13] = alpha[299];  // a level that the last segment rises to
  std::sort(grid.begin(), grid.end());
  const Vec reversed(grid.rbegin(), grid.rend());
  Vec x(300);
  for (int k = 0; k < 300; ++k) x[k] = std::pow(k / 299.0, 1.3);
  for (const double* abscissae : {static_cast<const double*>(nullptr), static_cast<const double*>(x.data())}) {
    Vec forward(64), backward(64);
    ASSERT_EQ(MFAG_cp(0.01, 300, abscissae, alpha.data(), 64, grid.data(), forward.data()), 1);
    ASSERT_EQ(MFAG_cp(0.01, 300, abscissae, alpha.data(), 64, reversed.data(), backward.data()), 1);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(forward[i], backward[63 - i]) << i;
    EXPECT_GT(*std::max_element(forward.begin(), forward.end()), 0.1);
  }
  Vec forward(64), backward(64);
  ASSERT_EQ(MFAG_cpn(300, nullptr, alpha.data(), 64, grid.data(), forward.data()), 1);
  ASSERT_EQ(MFAG_cpn(300, nullptr, alpha.data(), 64, reversed.data(), backward.data()), 1);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(forward[i], backward[63 - i]) << i;
}

TEST(CrossingMeasure, RegularPartitionsAndChecks) {
  // 4 cells: crossings of 1.5 at (0 + 0.5) / 4 and (2 + 0.5) / 4, more than eta = 1/4 apart.
  const Vec alpha = {1, 2, 2, 1};
  const double level = 1.5;
  double pc2 = kUnwritten, pcn = kUnwritten;
  ASSERT_EQ(MFAG_cp2(2, nullptr, alpha.data(), 1, &level, &pc2), 1);
  ASSERT_EQ(MFAG_cpn(4, nullptr, alpha.data(), 1, &level, &pcn), 1);
  EXPECT_DOUBLE_EQ(pc2, 0.5);
  EXPECT_DOUBLE_EQ(pcn, 0.5);

  double pc = kUnwritten;
  struct Bad {
    const char* message;
    int (*call)(double*);
  } bad[] = {
      {"MFAG_cp arguments error\n", [](double* p) { const double a = 1; return MFAG_cp(0.0, 4, nullptr, &a, 1, &a, p); }},
      {"MFAG_cp arguments error\n", [](double* p) { const double a = 1; return MFAG_cp(0.1, 4, nullptr, &a, 0, &a, p); }},
      {"MFAG_cp2 arguments error\n", [](double* p) { const double a = 1; return MFAG_cp2(0, nullptr, &a, 1, &a, p); }},
      {"MFAG_cp2 arguments error\n", [](double* p) { const double a = 1; return MFAG_cp2(31, nullptr, &a, 1, &a, p); }},
      {"MFAG_cpn arguments error\n", [](double* p) { const double a = 1; return MFAG_cpn(0, nullptr, &a, 1, &a, p); }},
  };
  for (const Bad& b : bad) {
    CaptureStderr();
    EXPECT_EQ(b.call(&pc), 0);
    EXPECT_EQ(GetCapturedStderr(), b.message);
  }
  EXPECT_EQ(pc, kUnwritten);
}

double F(double p, double eta) { return 1.0 - std::log(p) / std::log(eta); }

TEST(Normalisation, EachCodeOnOneVector) {
  const double eta = 0.1;
  const Vec pc = {0.1, 0.4, 0.2, 0.0};  // the first level never crossed, the last empty
  struct Row {
    int norm;
    Vec pc_after, fg;
  } rows[] = {
      {0, pc, {0, F(0.4, eta), F(0.2, eta), 0}},
      {1, {0.25, 1, 0.5, 0}, {0, 1, F(0.5, eta), 0}},
      {2, pc, {0, 1, F(0.2, eta) / F(0.4, eta), 0}},
      {3, {eta + 0.25, eta + 1, eta + 0.5, eta}, {F(0.35, eta), F(1.1, eta), F(0.6, eta), F(0.1, eta)}},
      {4, pc, {kUnwritten, kUnwritten, kUnwritten, kUnwritten}},
      {9, pc, {kUnwritten, kUnwritten, kUnwritten, kUnwritten}},
  };
  for (const Row& r : rows) {
    Vec p = pc, fg(4, kUnwritten);
    ASSERT_EQ(MFAG_norm(r.norm, eta, 4, nullptr, p.data(), fg.data()), 1) << r.norm;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(p[i], r.pc_after[i], 1e-15) << "norm " << r.norm << ", pc " << i;
      EXPECT_NEAR(fg[i], r.fg[i], 1e-15) << "norm " << r.norm << ", fg " << i;
    }
  }
  // nonorm: a level crossed nowhere (pc = eta) has dimension 0, one crossed everywhere 1.
  Vec p = {eta, 1.0}, fg(2);
  ASSERT_EQ(MFAG_norm(0, eta, 2, nullptr, p.data(), fg.data()), 1);
  EXPECT_EQ(fg, (Vec{0.0, 1.0}));
}

TEST(Normalisation, TwoPrecisionGroupsAndDegenerateCases) {
  const double eta = 0.25;
  // eps[0] and eps[Na-1] agree within 1e-5: the grid values split into two precision groups.
  const Vec eps = {0.1, 0.3, 0.3, 0.1};
  Vec pc = {0.2, 0.5, 0.25, 0.4}, fg(4, kUnwritten);
  ASSERT_EQ(MFAG_norm(1, eta, 4, eps.data(), pc.data(), fg.data()), 1);
  EXPECT_EQ(pc, (Vec{0.5, 1.0, 0.5, 1.0}));
  EXPECT_DOUBLE_EQ(fg[0], F(0.5, eta));
  EXPECT_DOUBLE_EQ(fg[1], 1.0);

  pc = {0.2, 0.5, 0.25, 0.4};
  ASSERT_EQ(MFAG_norm(3, eta, 4, eps.data(), pc.data(), fg.data()), 1);
  EXPECT_NEAR(pc[0], eta, 1e-15);
  EXPECT_NEAR(pc[3], eta + 1, 1e-15);
  EXPECT_NEAR(pc[2], eta, 1e-15);
  EXPECT_NEAR(pc[1], eta + 1, 1e-15);

  // Nothing to normalise by: fg keeps what it held.
  struct Row {
    int norm;
    Vec eps, pc;
  } keep[] = {
      {1, {0.1, 0.3, 0.1}, {0.0, 0.5, 0.0}},  // a group whose maximum is 0
      {3, {0.1, 0.3, 0.1}, {0.2, 0.5, 0.2}},  // a group of no range
      {3, {}, {0.2, 0.2, 0.2}},               // no range at all
  };
  for (const Row& r : keep) {
    Vec p = r.pc, f(3, kUnwritten);
    ASSERT_EQ(MFAG_norm(r.norm, eta, 3, r.eps.empty() ? nullptr : r.eps.data(), p.data(), f.data()), 1);
    EXPECT_EQ(f, Vec(3, kUnwritten)) << r.norm;
    EXPECT_EQ(p, r.pc) << r.norm;
  }
  // suppdf with nothing measured anywhere: fg = 0.
  Vec zero(3, 0.0), f(3, kUnwritten);
  ASSERT_EQ(MFAG_norm(1, eta, 3, nullptr, zero.data(), f.data()), 1);
  EXPECT_EQ(f, Vec(3, 0.0));
}

TEST(Normalisation, ScaleOneOrMoreHasNoSpectrum) {
  // ln 1 = 0: every F(p) would be infinite or undefined; above 1 (the marker of a missing scale
  // among them) F would lie between 1 and 2. Both are refused.
  Vec pc = {1.0, 0.5}, fg(2, kUnwritten);
  for (double eta : {1.0, 1.5, 1e6, -0.5}) {
    CaptureStderr();
    EXPECT_EQ(MFAG_norm(0, eta, 2, nullptr, pc.data(), fg.data()), 0) << eta;
    EXPECT_EQ(GetCapturedStderr(), "MFAG_norm arguments error\n");
  }
  EXPECT_EQ(fg, Vec(2, kUnwritten));
}

TEST(Precisions, GlobalRules) {
  const Vec alpha = {0.7, 0.3, 0.1, 0.3};  // sorted 0.1 0.3 0.3 0.7: half-gaps 0.1, 0, 0.2
  const Vec a = {0.0, 0.5, 1.0};
  struct Row {
    int rule;
    double expected;
  } rows[] = {{0, 0.2}, {1, 0.1}, {2, 0.15}};
  for (const Row& r : rows) {
    Vec eps(3, kUnwritten);
    ASSERT_EQ(MFAG_adaptation(4, alpha.data(), 3, a.data(), eps.data(), r.rule), 1);
    for (double e : eps) EXPECT_NEAR(e, r.expected, 1e-15) << "rule " << r.rule;
  }
  // Markers (and values that are no finite numbers) are no exponents: their distance to the
  // others is no gap.
  const Vec marked = {0.7, kMarker, 0.3, std::nan(""), 0.1, kMarker, 0.3, HUGE_VAL};
  for (const Row& r : rows) {
    Vec eps(3, kUnwritten);
    ASSERT_EQ(MFAG_adaptation(8, marked.data(), 3, a.data(), eps.data(), r.rule), 1);
    for (double e : eps) EXPECT_NEAR(e, r.expected, 1e-15) << "rule " << r.rule << " with markers";
  }
  // No non-zero gap (equal exponents, or a single one): half the grid's span for every rule.
  for (int rule = 0; rule <= 3; ++rule) {
    const Vec same = {1.0, 1.0, 1.0};
    const Vec grid = {1 - 1e-5, 1 + 1e-5};
    Vec eps(2, kUnwritten);
    ASSERT_EQ(MFAG_adaptation(3, same.data(), 2, grid.data(), eps.data(), rule), 1);
    EXPECT_NEAR(eps[0], 1e-5, 1e-15) << rule;
    EXPECT_EQ(eps[1], eps[0]) << rule;
  }
  CaptureStderr();
  Vec eps(3, kUnwritten);
  EXPECT_EQ(MFAG_adaptation(4, alpha.data(), 3, a.data(), eps.data(), 6), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_adaptation arguments error\n");
}

TEST(Precisions, AdaptiveRulesPerGridCell) {
  // Grid 0, 1, 2, 3: cells end at 0.5, 1.5, 2.5. Sorted exponents with their half-gaps:
  // 0.1 (0.05)  0.2 (0.4)  1.0 (0)  1.0 (0.5)  2.0 (0) | 2.0 is last and has no gap.
  const Vec alpha = {2.0, 1.0, 0.1, 1.0, 0.2, 2.0};
  const Vec a = {0, 1, 2, 3};
  struct Row {
    int rule;
    Vec expected;
  } rows[] = {
      {3, {0.225, 0.5, 0.5, 0.5}},  // cell 2 holds only a zero gap, cell 3 nothing
      {4, {0.4, 0.5, 0.0, 0.0}},    // largest half-gap with zeros; cell 3 empty takes cell 2's
      {5, {0.5, 0.5, 0.0, 0.0}},    // two values: above (0 + 0.5) / 2 becomes 0.5
  };
  for (const Row& r : rows) {
    Vec eps(4, kUnwritten);
    ASSERT_EQ(MFAG_adaptation(6, alpha.data(), 4, a.data(), eps.data(), r.rule), 1);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(eps[i], r.expected[i], 1e-15) << "rule " << r.rule << ", cell " << i;
  }
  // Cell 0 empty: maxadaptdev gives it 0; meanadaptdev the mean of all non-zero half-gaps.
  const Vec high = {2.0, 2.5, 3.0};
  Vec eps(4, kUnwritten);
  ASSERT_EQ(MFAG_adaptation(3, high.data(), 4, a.data(), eps.data(), 4), 1);
  EXPECT_EQ(eps, (Vec{0, 0, 0.25, 0.25}));
  ASSERT_EQ(MFAG_adaptation(3, high.data(), 4, a.data(), eps.data(), 3), 1);
  EXPECT_EQ(eps, (Vec{0.25, 0.25, 0.25, 0.25}));
}

TEST(KernelEstimator, SumOverTheGridWithEachRule) {
  // Exponents 0, 1, 0 at 0, 0.5, 1 with eta = 0.1 on the grid 0, 0.25, ..., 1.
  const Vec x = {0, 0.5, 1}, alpha = {0, 1, 0};
  const Vec a = {0, 0.25, 0.5, 0.75, 1};
  const double eta = 0.1;
  Vec q(5);
  ASSERT_EQ(MFAG_cp(eta, 3, x.data(), alpha.data(), 5, a.data(), q.data()), 1);
  const Vec eps = {0.3, 0.3, 0.2, 0.3, 0.3};
  Vec pc(5, kUnwritten);
  ASSERT_EQ(MFAG_kcpe(eta, 3, x.data(), alpha.data(), MFAM_gauss, 5, eps.data(), a.data(), pc.data()), 1);
  for (int i = 0; i < 5; ++i) {
    double sum = 0;
    for (int j = 0; j < 5; ++j) sum += 0.25 * q[j] * MFAM_gauss((a[i] - 0.25 * j) / eps[i]) / (2 * eps[i]);
    EXPECT_NEAR(pc[i], sum, 1e-15) << i;
  }
  EXPECT_DOUBLE_EQ(MFAG_ke(MFAM_boxcar, 0.5, 1.0, 0.8), 1.0);
  EXPECT_DOUBLE_EQ(MFAG_ke(MFAM_boxcar, 0.5, 1.0, 0.7), 0.0);

  // Integrated rule: the grid values strictly within eps[0] = 0.3 of a[i], each weighted
  // -ln eta / (eta^-0.3 - eta^0.3).
  ASSERT_EQ(MFAG_kcpe(eta, 3, x.data(), alpha.data(), nullptr, 5, eps.data(), a.data(), pc.data()), 1);
  const double w = -std::log(eta) / (std::pow(eta, -0.3) - std::pow(eta, 0.3));
  EXPECT_NEAR(pc[0], 0.25 * w * (q[0] + q[1]), 1e-13);
  EXPECT_NEAR(pc[2], 0.25 * w * (q[1] + q[2] + q[3]), 1e-13);
}

TEST(KernelEstimator, NoNaNFromDegenerateGridsOrPrecisions) {
  const Vec alpha = {0, 1, 0};
  const Vec a = {0, 0.5, 1};
  // A precision of 0 is a window of no width: pc = 0 there, not 0/0.
  const Vec eps = {0.0, 0.2, 0.2};
  Vec pc(3, kUnwritten);
  ASSERT_EQ(MFAG_kcpe(0.1, 3, nullptr, alpha.data(), MFAM_gauss, 3, eps.data(), a.data(), pc.data()), 1);
  EXPECT_EQ(pc[0], 0.0);
  EXPECT_GT(pc[1], 0.0);
  // One grid value has no step: refused rather than a 0/0 spectrum.
  CaptureStderr();
  EXPECT_EQ(MFAG_kcpe(0.1, 3, nullptr, alpha.data(), MFAM_gauss, 1, eps.data(), a.data(), pc.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_kcpe arguments error\n");
  double one = kUnwritten, f = kUnwritten, e = kUnwritten, out = kUnwritten, grid = kUnwritten;
  const double eta = 0.1;
  CaptureStderr();
  EXPECT_EQ(MFAG_kcfge(1, &eta, 3, nullptr, alpha.data(), 0, 3, 1, 1, &e, &grid, &one, &f, &out), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_kcpe arguments error\nMFAG_kcpe error\n");
}

// The exponents of a uniform measure are 1 at every position and scale.
TEST(KernelEstimator, UniformExponentsConcentrateAtOne) {
  const int N = 64, J = 2, Na = 20;
  const Vec eta = {1.0 / 64, 4.0 / 64};
  const Vec alpha(static_cast<std::size_t>(N * J), 1.0);
  Vec a(Na), pc(J * Na), fg(J * Na), eps(Na, 0.0), eps_out(J * Na, kUnwritten);
  ASSERT_EQ(MFAG_kcfge(J, eta.data(), N, nullptr, alpha.data(), 0, 3, 1, Na, eps.data(), a.data(), pc.data(),
                       fg.data(), eps_out.data()),
            1);
  EXPECT_NEAR(a.front(), 1.0, 1.1e-5);
  EXPECT_NEAR(a.back(), 1.0, 1.1e-5);
  for (int j = 0; j < J; ++j) {
    const auto top = std::max_element(fg.begin() + j * Na, fg.begin() + (j + 1) * Na);
    EXPECT_DOUBLE_EQ(*top, 1.0) << "scale " << j;
    for (int i = 0; i < Na; ++i) {
      EXPECT_TRUE(std::isfinite(fg[j * Na + i]));
      EXPECT_LE(fg[j * Na + i], 1.0);
    }
    EXPECT_GT(eps_out[j * Na], 0.0) << "precisions adapted for scale " << j;
  }
  // The crossing-measure estimator: the flat curve crosses nothing, pc = eta, fg = 0 (suppdf).
  ASSERT_EQ(MFAG_cfg(J, eta.data(), N, nullptr, alpha.data(), 0, Na, a.data(), pc.data(), fg.data()), 1);
  EXPECT_DOUBLE_EQ(pc[0], eta[0]);
  EXPECT_DOUBLE_EQ(pc[Na], eta[1]);
}

TEST(KernelEstimator, GivenPrecisionsLeaveTheOutputAlone) {
  const int N = 5, Na = 4;
  const double eta = 0.2;
  const Vec alpha = {0.5, 1.0, 1.5, 1.0, 0.5};
  const Vec eps(Na, 0.3);
  Vec a(Na), pc(Na), fg(Na), eps_out(Na, kUnwritten);
  ASSERT_EQ(MFAG_kcfge(1, &eta, N, nullptr, alpha.data(), 0, 3, 0, Na, eps.data(), a.data(), pc.data(), fg.data(),
                       eps_out.data()),
            1);
  EXPECT_EQ(eps_out, Vec(Na, kUnwritten));
  // The same with the precisions chosen by maxdev (the largest half-gap, 0.25): eps_out holds them.
  const Vec zeros(Na, 0.0);
  ASSERT_EQ(MFAG_kcfge(1, &eta, N, nullptr, alpha.data(), 0, 3, 0, Na, zeros.data(), a.data(), pc.data(), fg.data(),
                       eps_out.data()),
            1);
  EXPECT_EQ(eps_out, Vec(Na, 0.25));
}

TEST(SingleScale, RegularCellsAndTheirNormalisations) {
  // 8 cells on the grid 1 - 1e-5, 2, 3 + 1e-5.
  const Vec alpha = {1, 2.5, 3, 2.5, 1, 2.5, 3, 2.5};
  Vec a(3), pc2(3), fg2(3), pcn(3), fgn(3);
  for (int norm : {0, 1, 2, 3, 4}) {
    ASSERT_EQ(MFAG_cfg2(3, nullptr, alpha.data(), norm, 3, a.data(), pc2.data(), fg2.data()), 1) << norm;
    ASSERT_EQ(MFAG_cfgn(8, nullptr, alpha.data(), norm, 3, a.data(), pcn.data(), fgn.data()), 1) << norm;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(fg2[i], fgn[i], 1e-14) << "norm " << norm << ", " << i;
      EXPECT_TRUE(std::isfinite(fg2[i]));
    }
  }
  // The middle level 2 is crossed three times, more than a cell apart: pc = 3/8.
  ASSERT_EQ(MFAG_cfg2(3, nullptr, alpha.data(), 0, 3, a.data(), pc2.data(), fg2.data()), 1);
  EXPECT_DOUBLE_EQ(pc2[1], 0.375);
  EXPECT_NEAR(fg2[1], 1 + std::log(0.375) / (3 * std::log(2.0)), 1e-15);

  CaptureStderr();
  EXPECT_EQ(MFAG_cfg2(3, nullptr, alpha.data(), 5, 3, a.data(), pc2.data(), fg2.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_cfg2 arguments error\n");
  // One cell is the whole support: no scale to take a logarithm at.
  CaptureStderr();
  EXPECT_EQ(MFAG_cfgn(1, nullptr, alpha.data(), 0, 3, a.data(), pcn.data(), fgn.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_cfgn arguments error\n");
}

TEST(Drivers, FailuresNameTheirStep) {
  const Vec alpha = {kMarker, kMarker};
  const double eta = 0.5;
  Vec a(2), pc(2), fg(2), eps(2, 0.0), out(2);
  // Every exponent missing: no grid.
  CaptureStderr();
  EXPECT_EQ(MFAG_cfg(1, &eta, 2, nullptr, alpha.data(), 0, 2, a.data(), pc.data(), fg.data()), 0);
  const std::string cfg = GetCapturedStderr();
  EXPECT_NE(cfg.find("MFAG_hoelder error\n"), std::string::npos) << cfg;
  CaptureStderr();
  EXPECT_EQ(MFAG_cfg(0, &eta, 2, nullptr, alpha.data(), 0, 2, a.data(), pc.data(), fg.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_cfg arguments error\n");
  CaptureStderr();
  EXPECT_EQ(MFAG_kcfge(1, &eta, 2, nullptr, alpha.data(), 0, 3, 0, 2, eps.data(), a.data(), pc.data(), fg.data(),
                       nullptr),
            0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_kcfge arguments error\n");
  // A scale of 1 reaches the normalisation, which refuses it.
  const Vec ok = {0.5, 1.0};
  const double one = 1.0;
  CaptureStderr();
  EXPECT_EQ(MFAG_cfg(1, &one, 2, nullptr, ok.data(), 0, 2, a.data(), pc.data(), fg.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAG_norm arguments error\nMFAG_norm error\n");
}

}  // namespace
