// Kernels, bandwidth rules, kernel density, histograms and the sampled laws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vortane/density.h"
#include "vortane/random.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// NaN makes every ordered comparison false, so a range check has to be written with that in mind
// to catch it. It is used below as a kernel argument, as a sample and as a law parameter.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The triangle rows fit 1 - 2|u|: at 0.25 that is 0.5, and 0.6 lies outside. The boxcar includes
// both ends, so 0.5 counts and 0.51 does not. The epa rows fit c(1 - u*u/5) with c = 1.677051,
// which gives 0.8c at 1 and 0 at 3. At 0.5 mol is still positive, with 1 - 0.25 = 0.75 in its
// exponent, but it is already 0 at -0.7.
TEST(Kernels, ValuesAndSupports) {
  struct Row {
    const char* what;
    double (*K)(double);
    double u, expected;
  } rows[] = {
      {"triangle", MFAM_triangle, 0.25, 0.5},
      {"triangle", MFAM_triangle, -0.25, 0.5},
      {"triangle", MFAM_triangle, 0.0, 1.0},
      {"triangle", MFAM_triangle, 0.6, 0.0},
      {"boxcar", MFAM_boxcar, 0.5, 1.0},
      {"boxcar", MFAM_boxcar, -0.5, 1.0},
      {"boxcar", MFAM_boxcar, 0.51, 0.0},
      {"epa", MFAM_epa, 3.0, 0.0},
      {"epa", MFAM_epa, 0.0, 1.677051},
      {"epa", MFAM_epa, 1.0, 0.8 * 1.677051},
      {"gauss", MFAM_gauss, 0.0, 1 / 2.5066283},
      {"gauss", MFAM_gauss, 2.0, std::exp(-2.0) / 2.5066283},
      {"mol", MFAM_mol, 0.0, std::exp(-1.0) / 0.4439938162},
      {"mol", MFAM_mol, 0.5, std::exp(-1 / 0.75) / 0.4439938162},
      {"mol", MFAM_mol, -0.7, 0.0},
      {"boxcar NaN", MFAM_boxcar, kNaN, 0.0},
      {"triangle NaN", MFAM_triangle, kNaN, 0.0},
      {"mol NaN", MFAM_mol, kNaN, 0.0},
      {"epa NaN", MFAM_epa, kNaN, 0.0},
  };
  // EXPECT_DOUBLE_EQ tolerates only four units in the last place, so the rounded constants in the
  // table, such as 2.5066283, must be the ones the kernels use. A more precise constant on one
  // side alone would fail.
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(r.K(r.u), r.expected) << r.what << "(" << r.u << ")";
}

// The two parsers differ on a null text: MFAM_kernelstr refuses it silently, as it does an unknown
// word, while MFAM_widthstr prints a message. The table therefore holds only silent cases, and the
// null arguments of MFAM_widthstr are checked after the loop.
TEST(Kernels, Keywords) {
  struct Row {
    int (*parse)(const char*, int*);
    const char* text;
    int code;  // -1: refused
  } rows[] = {
      {MFAM_kernelstr, "integrated", 0}, {MFAM_kernelstr, "box", 1},    {MFAM_kernelstr, "tri", 2},
      {MFAM_kernelstr, "gau", 3},        {MFAM_kernelstr, "mol", 4},    {MFAM_kernelstr, "epa", 5},
      {MFAM_kernelstr, "GAU", -1},       {MFAM_kernelstr, "gauss", -1}, {MFAM_kernelstr, nullptr, -1},
      {MFAM_widthstr, "hns", 0},         {MFAM_widthstr, "mindev", 1},  {MFAM_widthstr, "maxdev", 2},
      {MFAM_widthstr, "meandev", 3},     {MFAM_widthstr, "adaptdev", 4}, {MFAM_widthstr, "Hns", -1},
      {MFAM_widthstr, "", -1},
  };
  for (const Row& r : rows) {
    // 99 is not a valid code, so finding it again after a refusal proves that the output was left
    // alone.
    int code = 99;
    CaptureStderr();
    EXPECT_EQ(r.parse(r.text, &code), r.code >= 0 ? 1 : 0) << (r.text ? r.text : "(null)");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(code, r.code >= 0 ? r.code : 99);
  }
  int code = 99;
  CaptureStderr();
  EXPECT_EQ(MFAM_widthstr(nullptr, &code), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAM_widthstr arguments error\n");
  CaptureStderr();
  EXPECT_EQ(MFAM_widthstr("hns", nullptr), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAM_widthstr arguments error\n");
}

// Sorted, the sample is 1, 2, 2, 3, which gives the classes 1, 2, 3 with counts 1, 2, 1. A class's
// width is its distance from the previous class, and the first class, having none, gets 0.
TEST(Histogram, DistinctValuesCountsWidths) {
  std::vector<double> x = {2, 1, 2, 3};
  // The arrays have room for one class per sample, as needed when no value repeats. Only the first
  // nb entries are compared, because the rest carry no result.
  std::vector<double> values(4), widths(4);
  std::vector<int> counts(4);
  int nb = 0;
  ASSERT_EQ(MFAM_histogram(4, x.data(), &nb, values.data(), counts.data(), widths.data()), 1);
  ASSERT_EQ(nb, 3);
  EXPECT_EQ(std::vector<double>(values.begin(), values.begin() + 3), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(std::vector<int>(counts.begin(), counts.begin() + 3), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(std::vector<double>(widths.begin(), widths.begin() + 3), (std::vector<double>{0, 1, 1}));
  EXPECT_EQ(x, (std::vector<double>{1, 2, 2, 3})) << "the sample is sorted in place";

  // The marker's class takes every sample from it upwards.
  std::vector<double> m = {1e6, 5, 2e6, 1e6};
  // Sorted, the sample is 5, 1e6, 1e6, 2e6. The class at 1e6 takes the last three, so 2e6 gets no
  // class of its own and the width is measured from 5.
  ASSERT_EQ(MFAM_histogram(4, m.data(), &nb, values.data(), counts.data(), widths.data()), 1);
  ASSERT_EQ(nb, 2);
  EXPECT_EQ(values[1], 1e6);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(widths[1], 1e6 - 5);
}

// points and expected run in parallel, with one bandwidth for each evaluation point. x has to be
// sorted because the gap rules work on neighbouring samples.
struct AdaptRow {
  const char* what;
  std::vector<double> x;  // sorted
  int rule;
  std::vector<double> points;
  std::vector<double> expected;
};

TEST(Adaptation, RulesWithoutBins) {
  // The mean is 1 and the squared deviations are 1, 1, 0 and 4, so the variance divides 6 by n = 4
  // and not by n - 1. The bandwidth comes to about 0.984.
  const double hns = 1.06 * std::sqrt(1.5) / std::pow(4.0, 0.2);  // sigma^2 of {0, 0, 1, 3} is 1.5
  const AdaptRow rows[] = {
      {"hns", {0, 0, 1, 3}, 0, {0, 3}, {hns, hns}},
      {"mindev ignores the zero gap", {0, 0, 1, 3}, 1, {0, 3}, {1, 1}},
      {"maxdev", {0, 0, 1, 3}, 2, {0, 3}, {2, 2}},
      {"meandev over non-zero gaps", {0, 0, 1, 3}, 3, {0, 3}, {1.5, 1.5}},
      // gaps 1 1 3 1: lo 1, hi 3, mid 2; the first gap above 2 ends at x = 5.
      {"adaptdev", {0, 1, 2, 5, 6}, 4, {0, 2.5, 4.9, 5, 6}, {3, 3, 3, 1, 1}},
      {"adaptdev, all gaps equal", {0, 1, 2}, 4, {0, 1, 2}, {1, 1, 1}},
  };
  // For {0, 0, 1, 3} the gaps are 0, 1, 2: mindev takes 1, maxdev 2 and meandev 3 / 2 = 1.5. In
  // the five-sample adaptdev row the points 4.9 and 5 fix the side of the split: just below 5 the
  // bandwidth is 3, and at 5 itself it is already 1.
  for (const AdaptRow& r : rows) {
    // A bandwidth of -1 cannot be a valid result, so an entry the routine skipped would show up.
    std::vector<double> h(r.points.size(), -1), check(r.points.size());
    CaptureStderr();
    ASSERT_EQ(MFAM_adaptation(int(r.x.size()), r.x.data(), 0, nullptr, int(h.size()), h.data(), r.rule,
                              r.points.data(), check.data()),
              1)
        << r.what;
    const std::string printed = GetCapturedStderr();
    for (std::size_t k = 0; k < h.size(); ++k) EXPECT_DOUBLE_EQ(h[k], r.expected[k]) << r.what << " at " << k;
    // Two rows use rule 4, and the sample size picks out the one with unequal gaps. The printed
    // numbers are its smallest gap, its largest gap and their middle, (1 + 3) / 2 = 2.
    if (r.rule == 4 && r.x.size() == 5) {
      EXPECT_EQ(printed, "1.000000 3.000000 2.000000\n");
    }
  }
  // A count nb given without bin widths only enters the meandev divisor; the largest int must
  // not overflow it: the gaps 0, 1, 2 sum to 3 over nb + 2 non-zero gaps.
  const double x[] = {0, 0, 1, 3};
  const double points[] = {0, 3};
  double h[2], check[2];
  ASSERT_EQ(MFAM_adaptation(4, x, 2147483647, nullptr, 2, h, 3, points, check), 1);
  EXPECT_EQ(h[0], 3 / (2147483647.0 + 2));
}

// The samples' own gap is 1, yet no expected bandwidth is 1, so the given widths replace the gaps.
// Entry 0 is left out: mindev finds 0.5, maxdev 3, and meandev (2 + 0.5 + 3) / 3, where counting
// entry 0 would divide by 4.
TEST(Adaptation, RulesWithBins) {
  const double x[] = {0, 1};
  const double points[] = {0, 1};
  double check[2];
  struct Row {
    int rule;
    double h;
  } rows[] = {{1, 0.5}, {2, 3}, {3, 5.5 / 3}};
  for (const Row& r : rows) {
    // The widths are rebuilt for each rule because the routine may write to them, as the adaptdev
    // case below shows.
    double bins[] = {0, 2, 0.5, 3};
    double h[2] = {-1, -1};
    ASSERT_EQ(MFAM_adaptation(2, x, 4, bins, 2, h, r.rule, points, check), 1) << r.rule;
    EXPECT_DOUBLE_EQ(h[0], r.h) << r.rule;
    EXPECT_DOUBLE_EQ(h[1], r.h) << r.rule;
  }
  // adaptdev: the widths become the extremes of binwidths[1 ...] split at their middle; h untouched.
  double bins[] = {0, 2, 0.5, 3};
  double h[2] = {-1, -1};
  CaptureStderr();
  ASSERT_EQ(MFAM_adaptation(2, x, 4, bins, 2, h, 4, points, check), 1);
  EXPECT_EQ(GetCapturedStderr(), "0.500000 3.000000 1.750000\n");
  // The extremes of entries 1 to 3 are 0.5 and 3, with the middle at 1.75. Widths below it become
  // 0.5 and those above it 3. Entry 0 has no part in finding the extremes but is rewritten too,
  // from 0 to 0.5.
  EXPECT_EQ(std::vector<double>(bins, bins + 4), (std::vector<double>{0.5, 3, 0.5, 3}));
  EXPECT_EQ(h[0], -1);
}

// A constant sample has zero variance and no non-zero gap, so each of the five rules is left
// without a positive bandwidth. A single sample has no gap at all.
TEST(Adaptation, NoUsableBandwidthIsRefused) {
  const double flat[] = {2, 2, 2};
  const double one[] = {7};
  const double with_nan[] = {0, kNaN, 1};
  // These points also serve as the sample in the last three rows. As a sample they are valid, so
  // the refusal there can only come from the argument the row names.
  const double points[] = {0, 1, 2};
  double h[3], check[3];
  struct Row {
    const char* what;
    // The calls are stored as lambdas and run inside the loop, after the capture has started. They
    // capture by reference, so the arrays above must stay in scope until the loop ends.
    std::function<int()> call;
  } rows[] = {
      {"constant sample, hns", [&] { return MFAM_adaptation(3, flat, 0, nullptr, 3, h, 0, points, check); }},
      {"constant sample, mindev", [&] { return MFAM_adaptation(3, flat, 0, nullptr, 3, h, 1, points, check); }},
      {"constant sample, maxdev", [&] { return MFAM_adaptation(3, flat, 0, nullptr, 3, h, 2, points, check); }},
      {"constant sample, meandev", [&] { return MFAM_adaptation(3, flat, 0, nullptr, 3, h, 3, points, check); }},
      {"constant sample, adaptdev", [&] { return MFAM_adaptation(3, flat, 0, nullptr, 3, h, 4, points, check); }},
      {"one sample", [&] { return MFAM_adaptation(1, one, 0, nullptr, 3, h, 2, points, check); }},
      {"NaN sample", [&] { return MFAM_adaptation(3, with_nan, 0, nullptr, 3, h, 1, points, check); }},
      {"unknown rule", [&] { return MFAM_adaptation(3, points, 0, nullptr, 3, h, 5, points, check); }},
      {"null check", [&] { return MFAM_adaptation(3, points, 0, nullptr, 3, h, 1, points, nullptr); }},
      {"J = 0", [&] { return MFAM_adaptation(3, points, 0, nullptr, 0, h, 1, points, check); }},
  };
  for (const Row& r : rows) {
    CaptureStderr();
    EXPECT_EQ(r.call(), 0) << r.what;
    EXPECT_EQ(GetCapturedStderr(), "MFAM_adaptation arguments error\n") << r.what;
  }
}

TEST(KernelDensity, BoundaryShrunkWindowsByHand) {
  // maxdev gives h = 3 at the points 0 ... 4. At t = 1 and 2 the window passes the left end
  // (left side rescaled by t); at t = 3 it passes the right end (right side rescaled by 1).
  std::vector<double> x = {4, 0, 3.5, 3};
  double h[5], points[5], density[5];
  // Kernel 1 is the boxcar and rule 2 is maxdev. The sorted sample 0, 3, 3.5, 4 has the gaps 3,
  // 0.5 and 0.5, hence h = 3 at each point.
  ASSERT_EQ(MFAM_kpdf(4, x.data(), 1, 5, h, 2, points, density), 1);
  EXPECT_EQ(x, (std::vector<double>{0, 3, 3.5, 4}));
  // Each counted sample adds 1 / (n h) = 1/12, even where a side has been shrunk. At t = 0 only
  // the sample 0 counts. At t = 1 it lies at 1/1, beyond 0.5, so nothing counts. At t = 2 the
  // samples 3 and 3.5 lie within 1.5, giving 2/12. At t = 3 the right side is 1 wide, so 3 and 3.5
  // count but 4 does not. At t = 4 three samples count, giving 3/12.
  const double expected[] = {1.0 / 12, 0, 1.0 / 6, 1.0 / 6, 0.25};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(points[k], k);
    EXPECT_EQ(h[k], 3);
    EXPECT_DOUBLE_EQ(density[k], expected[k]) << k;
  }
}

TEST(KernelDensity, PointRoundedOntoAnEndCountsTheSampleThere) {
  // Near 1e16 the grid's second point rounds onto x[0]: the shrunk left side of its window is 0
  // wide, and the sample at the point itself must count at distance 0, not as 0 / 0.
  std::vector<double> x = {1e16, 1e16 + 2, 1e16 + 4};
  // With 100 points over a range of 4 the step is about 0.04, while neighbouring doubles near 1e16
  // are 2 apart. That is why the first step is lost in rounding.
  std::vector<double> h(100), points(100), density(100);
  CaptureStderr();
  ASSERT_EQ(MFAM_kpdf(3, x.data(), 3, 100, h.data(), 2, points.data(), density.data()), 1);
  GetCapturedStderr();
  // This confirms the premise of the test. If the second point did not coincide with x[0], the
  // checks below would pass without reaching the zero-wide side.
  ASSERT_EQ(points[1], x[0]);
  for (int k = 0; k < 100; ++k) EXPECT_TRUE(std::isfinite(density[k])) << k;
  EXPECT_GT(density[1], 0.0);
}

TEST(KernelDensity, IntegratesToAboutOneOnASmoothSample) {
  struct Row {
    const char* what;
    int kernel, rule;
  } rows[] = {{"gauss, hns", 3, 0}, {"box, hns", 1, 0}};
  constexpr int n = 20000, J = 200;
  for (const Row& r : rows) {
    // Seeding again for each row gives both kernels the same sample, so a difference between them
    // comes from the kernel and not from the draw.
    vortane_srand48(7);
    std::vector<double> x(n), h(J), points(J), density(J);
    for (double& v : x) v = MFAM_normal(0, 1);
    CaptureStderr();
    ASSERT_EQ(MFAM_kpdf(n, x.data(), r.kernel, J, h.data(), r.rule, points.data(), density.data()), 1) << r.what;
    GetCapturedStderr();
    double integral = 0;
    // The trapezoid rule weights the mean of two neighbouring densities by the distance between
    // their points.
    for (int k = 1; k < J; ++k) integral += (points[k] - points[k - 1]) * (density[k] + density[k - 1]) / 2;
    EXPECT_NEAR(integral, 1.0, 0.03) << r.what;
    // Takes the first grid point at or above 0, where the standard normal density peaks at about
    // 0.399. The grid is fine enough for that point to lie close to the peak.
    const auto peak = std::lower_bound(points.begin(), points.end(), 0.0) - points.begin();
    EXPECT_NEAR(density[peak], 1 / std::sqrt(2 * 3.141592653589793), 0.03) << r.what;
  }
}

// The messages show how deep a call got. A failure in a nested routine prints that routine's own
// line, followed by an "error" line naming it. So kpdf refuses NaN itself with one line, while
// khistogram lets it through to MFAM_histogram and ends with two.
TEST(KernelDensity, Refusals) {
  std::vector<double> x = {0, 1, 3}, flat = {2, 2, 2}, with_nan = {0, kNaN, 1};
  double h[4], points[4], density[4];
  struct Row {
    const char* what;
    std::function<int()> call;
    const char* message;
  } rows[] = {
      {"kpdf integrated kernel", [&] { return MFAM_kpdf(3, x.data(), 0, 4, h, 0, points, density); },
       "MFAM_kpdf arguments error\n"},
      {"kpdf kernel 6", [&] { return MFAM_kpdf(3, x.data(), 6, 4, h, 0, points, density); },
       "MFAM_kpdf arguments error\n"},
      {"kpdf n = 0", [&] { return MFAM_kpdf(0, x.data(), 1, 4, h, 0, points, density); },
       "MFAM_kpdf arguments error\n"},
      {"kpdf null density", [&] { return MFAM_kpdf(3, x.data(), 1, 4, h, 0, points, nullptr); },
       "MFAM_kpdf arguments error\n"},
      {"kpdf NaN", [&] { return MFAM_kpdf(3, with_nan.data(), 1, 4, h, 0, points, density); },
       "MFAM_kpdf arguments error\n"},
      {"kpdf constant sample", [&] { return MFAM_kpdf(3, flat.data(), 1, 4, h, 0, points, density); },
       "MFAM_adaptation arguments error\nMFAM_adaptation error\n"},
      {"kpdf bad rule", [&] { return MFAM_kpdf(3, x.data(), 1, 4, h, 9, points, density); },
       "MFAM_adaptation arguments error\nMFAM_adaptation error\n"},
      {"khistogram integrated kernel", [&] { return MFAM_khistogram(3, x.data(), 0, 4, h, 0, points, density); },
       "MFAM_khistogram arguments error\n"},
      {"khistogram J = 0", [&] { return MFAM_khistogram(3, x.data(), 1, 0, h, 0, points, density); },
       "MFAM_khistogram arguments error\n"},
      {"khistogram NaN", [&] { return MFAM_khistogram(3, with_nan.data(), 1, 4, h, 0, points, density); },
       "MFAM_histogram arguments error\nMFAM_histogram error\n"},
      {"histogram null counts", [&] {
         // The other outputs get real storage, so the null counts pointer is the only reason for
         // the refusal.
         int nb;
         double v[3], w[3];
         return MFAM_histogram(3, x.data(), &nb, v, nullptr, w);
       },
       "MFAM_histogram arguments error\n"},
  };
  for (const Row& r : rows) {
    CaptureStderr();
    EXPECT_EQ(r.call(), 0) << r.what;
    EXPECT_EQ(GetCapturedStderr(), r.message) << r.what;
  }
}

TEST(KernelHistogram, InteriorClassesByHand) {
  // Classes 0 (1), 1 (2), 2 (3), 4 (1); the first and the last are left out. Points 0, 2, 4.
  const std::vector<double> sample = {2, 0, 1, 4, 2, 1, 2};
  {
    // maxdev over the widths 1, 1, 2: h = 2.
    std::vector<double> x = sample;
    double h[3], points[3], density[3];
    ASSERT_EQ(MFAM_khistogram(7, x.data(), 1, 3, h, 2, points, density), 1);
    EXPECT_EQ(points[1], 2);
    // The divisor is n h = 7 * 2 = 14. At point 0 the class at 1 lies at 1/2, just inside the
    // boxcar, and adds its count of 2. The class at 0 itself is left out.
    EXPECT_DOUBLE_EQ(density[0], 2.0 / 14);
    // At point 2 the classes at 1 and 2 add 2 + 3 = 5. At point 4 the class at 2 lies at 2/2,
    // outside the kernel, and the class at 4 is excluded as the last.
    EXPECT_DOUBLE_EQ(density[1], 5.0 / 14);
    EXPECT_EQ(density[2], 0);
  }
  {
    // adaptdev: the widths 1, 1, 2 split at 1.5; both interior classes get width 1, printed for
    // every point and class.
    std::vector<double> x = sample;
    double h[3], points[3], density[3];
    CaptureStderr();
    ASSERT_EQ(MFAM_khistogram(7, x.data(), 1, 3, h, 4, points, density), 1);
    std::string expected = "1.000000 2.000000 1.500000\n";
    // Three points times two interior classes make six lines.
    for (int i = 0; i < 6; ++i) expected += "1.000000\n";
    EXPECT_EQ(GetCapturedStderr(), expected);
    EXPECT_EQ(density[0], 0);
    // With width 1 the class at 1 lies a full width from both point 0 and point 2, outside the
    // boxcar. Only the class at 2 counts, at its own position, giving 3 / (7 * 1).
    EXPECT_DOUBLE_EQ(density[1], 3.0 / 7);
    EXPECT_EQ(density[2], 0);
  }
}

TEST(Laws, DrawsAndParameters) {
  constexpr int n = 50000;
  std::vector<double> out(n);
  ASSERT_EQ(MFAM_uniform_law(2, 3, n, out.data()), 1);
  for (double v : out) ASSERT_TRUE(v >= 2 && v < 3) << v;
  // The standard deviation handed to the variate is s squared: 0.5 gives 0.25.
  ASSERT_EQ(MFAM_normal_law(1, 0.5, n, out.data()), 1);
  double m = MFAM_mean(n, out.data());
  // The tolerance is wide for the sample size: the mean's standard error is 0.25 / sqrt(50000),
  // about 0.0011.
  EXPECT_NEAR(m, 1, 0.01);
  EXPECT_NEAR(std::sqrt(MFAM_variance(n, out.data(), m)), 0.25, 0.01);
  ASSERT_EQ(MFAM_lognormal_law(0, 0.5, n, out.data()), 1);
  // Taking logarithms in place turns the lognormal draws back into normal ones, so the same mean
  // and deviation checks apply. Each value has to be positive before its logarithm is taken.
  for (double& v : out) {
    ASSERT_GT(v, 0);
    v = std::log(v);
  }
  m = MFAM_mean(n, out.data());
  EXPECT_NEAR(m, 0, 0.01);
  EXPECT_NEAR(std::sqrt(MFAM_variance(n, out.data(), m)), 0.25, 0.01);
  ASSERT_EQ(MFAM_Rayleigh_law(2, n, out.data()), 1);
  // A Rayleigh law with scale 2 has the mean 2 sqrt(pi / 2), about 2.507.
  EXPECT_NEAR(MFAM_mean(n, out.data()), 2 * std::sqrt(3.141592653589793 / 2), 0.03);

  // One slot is enough, since no row asks for more than one value. The rows also fix the limits: a
  // negative location is refused, and so is a uniform range whose ends are equal.
  double one[1];
  struct Row {
    std::function<int()> call;
    const char* message;
  } rows[] = {
      {[&] { return MFAM_normal_law(-1, 1, 1, one); }, "MFAM_normal_law arguments error\n"},
      {[&] { return MFAM_normal_law(0, 0, 1, one); }, "MFAM_normal_law arguments error\n"},
      {[&] { return MFAM_normal_law(0, kNaN, 1, one); }, "MFAM_normal_law arguments error\n"},
      {[&] { return MFAM_Rayleigh_law(-2, 1, one); }, "MFAM_Rayleigh_law arguments error\n"},
      {[&] { return MFAM_Rayleigh_law(2, 0, one); }, "MFAM_Rayleigh_law arguments error\n"},
      {[&] { return MFAM_uniform_law(3, 3, 1, one); }, "MFAM_uniform_law arguments error\n"},
      {[&] { return MFAM_uniform_law(-1, 3, 1, one); }, "MFAM_uniform_law arguments error\n"},
      {[&] { return MFAM_lognormal_law(0, 1, 1, nullptr); }, "MFAM_lognormal_law arguments error\n"},
  };
  for (const Row& r : rows) {
    CaptureStderr();
    EXPECT_EQ(r.call(), 0) << r.message;
    EXPECT_EQ(GetCapturedStderr(), r.message);
  }
}

}  // namespace
