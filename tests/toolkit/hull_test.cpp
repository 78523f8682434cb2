// Upper concave hull and discrete Legendre transform: the engines, then bbch and linearlt
// through the stand-in host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "host_fixture.hpp"
#include "vortane/hull.h"

namespace {

using vortane::testing::CommandRefusal;
using vortane::testing::CommandTest;
using vortane::testing::Value;
using Vec = std::vector<double>;

// One row of the hull table: the sampled curve (x, u), the vertices that must survive, and the
// transform (s, t) expected at those vertices. The vectors s and t run from the last vertex to the
// first, so that the slopes of a concave hull come out ascending. For the triangle, the vertex (2,
// 0) has slope -1 and value -1 * 2 - 0 = -2, which is why -1 and -2 lead their lists.
struct HullCase {
  const char* name;
  Vec x, u;
  Vec hull_x, hull_u;
  Vec s, t;
};

// Each t is s * x - u at its vertex, so a hull that is a single line gives one repeated pair. On
// the last row the kept points (-1, -2), (1, 0), (2, 1) have slope 1 and value 1 * -1 + 2 = 1 * 1
// - 0 = 1 * 2 - 1 = 1. The collinear row pins down ties: a point lying exactly on the chord stays.
const HullCase kHullCases[] = {
    {"concave triangle", {0, 1, 2}, {0, 1, 0}, {0, 1, 2}, {0, 1, 0}, {-1, 0, 1}, {-2, -1, 0}},
    {"dip removed", {0, 1, 2}, {0, -1, 0}, {0, 2}, {0, 0}, {0, 0}, {0, 0}},
    {"collinear kept", {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {1, 1, 1}, {0, 0, 0}},
    // Two dips: the leftmost goes first, then the next one appears.
    {"two dips", {0, 1, 2, 3, 4}, {0, -1, 1, 0, 2}, {0, 2, 4}, {0, 1, 2}, {0.5, 0.5, 0.5}, {0, 0, 0}},
    // tau(q) = q - 1 sampled with one point pushed below: the hull is the line.
    {"line with a low point", {-1, 0, 1, 2}, {-2, -1.5, 0, 1}, {-1, 1, 2}, {-2, 0, 1}, {1, 1, 1}, {1, 1, 1}},
};

TEST(Hull, TableOfCases) {
  for (const auto& c : kHullCases) {
    // The engine packs the hull into the front of the arrays it is given, so each case works on
    // copies and the shared table stays intact.
    Vec x = c.x, u = c.u;
    int m = -1;
    ASSERT_EQ(MFAM_bb_concave_hull(static_cast<int>(x.size()), x.data(), u.data(), &m), 1) << c.name;
    // This has to be fatal: m bounds the ranges built below and the sizes of s and t.
    ASSERT_EQ(m, static_cast<int>(c.hull_x.size())) << c.name;
    EXPECT_EQ(Vec(x.begin(), x.begin() + m), c.hull_x) << c.name;
    EXPECT_EQ(Vec(u.begin(), u.begin() + m), c.hull_u) << c.name;
    Vec s(static_cast<std::size_t>(m)), t(static_cast<std::size_t>(m));
    // The transform reads the first m entries, which now hold the hull and not the samples.
    ASSERT_EQ(MFAM_llt(m, x.data(), u.data(), s.data(), t.data()), 1) << c.name;
    EXPECT_EQ(s, c.s) << c.name;
    EXPECT_EQ(t, c.t) << c.name;
  }
}

// Checks a single removal pass on the curve with two dips. Slopes that rise from one segment to
// the next mark a point under the hull; here that happens at x = 1 (-1 then 2) and again at x = 3
// (-1 then 2). One pass drops x = 1 alone, and x = 3 is left for a later pass with fresh slopes.
TEST(Hull, RemovalPassTakesOnlyTheLeftmostOffender) {
  Vec x = {0, 1, 2, 3, 4}, u = {0, -1, 1, 0, 2};
  Vec s(4);
  MFAM_slope(5, x.data(), u.data(), s.data());
  EXPECT_EQ(s, (Vec{-1, 2, -1, 2}));
  int scan = 1;
  EXPECT_EQ(MFAM_bb(s.data(), 5, x.data(), u.data(), &scan), 4);
  // The flag goes in as 1 and comes back as 0 when a point was removed, which tells a caller to
  // recompute the slopes and go round again.
  EXPECT_EQ(scan, 0);
  EXPECT_EQ(Vec(x.begin(), x.begin() + 4), (Vec{0, 2, 3, 4}));
  scan = 0;  // a cleared scan stops the pass at once
  EXPECT_EQ(MFAM_bb(s.data(), 4, x.data(), u.data(), &scan), 4);
}

// The two engines treat zero points differently: the hull accepts them, even with null arrays, and
// reports m = 0, while the transform refuses them. A caller that chains the two has to expect a
// failure on empty input.
TEST(Hull, DegenerateCounts) {
  double x = 3, u = 4;
  int m = -1;
  EXPECT_EQ(MFAM_bb_concave_hull(0, nullptr, nullptr, &m), 1);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(MFAM_bb_concave_hull(1, &x, &u, &m), 1);
  EXPECT_EQ(m, 1);
  // Starting from NaN shows that the call really writes both results, since a NaN left in place
  // would fail the comparisons.
  double s = NAN, t = NAN;
  EXPECT_EQ(MFAM_llt(1, &x, &u, &s, &t), 1);  // one vertex: slope 0, value -u
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(t, -4.0);
  testing::internal::CaptureStderr();
  // Both refusals print the same line, so the captured text must hold it twice: once for the zero
  // count and once for the null abscissa.
  EXPECT_EQ(MFAM_llt(0, &x, &u, &s, &t), 0);
  EXPECT_EQ(MFAM_llt(2, nullptr, &u, &s, &t), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MFAM_llt arguments error\nMFAM_llt arguments error\n");
}

TEST(Hull, ConcaveCurveKeepsEveryPointAndTransformsToItsSpectrum) {
  // tau(q) = -log2(p^q + (1-p)^q) is concave; its transform at a vertex is
  // alpha q - tau(q) with alpha the centred slope.
  const double p = 0.3;
  // The grid has 41 points from -5 to -5 + 0.25 * 40 = 5.
  Vec q, tau;
  for (int i = 0; i <= 40; ++i) {
    q.push_back(-5 + 0.25 * i);
    tau.push_back(-std::log2(std::pow(p, q.back()) + std::pow(1 - p, q.back())));
  }
  // The copies start as the samples, and as nothing may be removed from a concave curve, m must
  // equal the full 41.
  Vec x = q, u = tau;
  int m = 0;
  ASSERT_EQ(MFAM_bb_concave_hull(41, x.data(), u.data(), &m), 1);
  ASSERT_EQ(m, 41);
  Vec s(41), t(41);
  ASSERT_EQ(MFAM_llt(m, x.data(), u.data(), s.data(), t.data()), 1);
  // The slope of a strictly concave curve falls as q grows, so strictly ascending s also confirms
  // that the output starts at the largest q.
  for (int i = 1; i < 41; ++i) EXPECT_GT(s[i], s[i - 1]);
  // The 1e-12 leaves room for rounding where the transform comes close to its upper bound of 1.
  for (int i = 0; i < 41; ++i) EXPECT_LE(t[i], 1.0 + 1e-12);  // a spectrum never exceeds the dimension
}

// Comparisons with NaN are false and differences of infinities are NaN, so no particular hull is
// expected here. The test only asks that the call succeeds and that the count stays between the
// two end points and the four samples.
TEST(Hull, NonFiniteValuesDoNotLeaveTheArrays) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  Vec x = {0, 1, 2, 3}, u = {0, nan, inf, 1};
  int m = 0;
  ASSERT_EQ(MFAM_bb_concave_hull(4, x.data(), u.data(), &m), 1);
  EXPECT_GE(m, 2);
  EXPECT_LE(m, 4);
}

// Adds nothing to the base fixture; it groups the command tests under a name of their own.
class HullCommands : public CommandTest {};

// The input is the two-dip curve of the table. The outputs are rows for both layouts, so the shape
// of the input must not carry over to the result.
TEST_F(HullCommands, BbchRowsAndColumnsGiveTheSameHull) {
  for (bool columns : {false, true}) {
    auto make = [&](Vec v) { return columns ? Value::column(v) : Value::row(v); };
    auto r = call("bbch", {make({0, 1, 2, 3, 4}), make({0, -1, 1, 0, 2})}, 2);
    ASSERT_TRUE(r.ok()) << error_of(r);
    ASSERT_EQ(r.outputs.size(), 2u);
    EXPECT_EQ(r.outputs[0], Value::row({0, 2, 4}));
    EXPECT_EQ(r.outputs[1], Value::row({0, 1, 2}));
  }
}

// With four outputs the order is slopes, transform values, hull abscissae, hull ordinates. The
// first call mixes a row with a column, so only the element counts have to agree. The second asks
// for two outputs on the curve with one dip, whose hull is flat, so slopes and values are all 0.
TEST_F(HullCommands, LinearltGivesTransformThenHull) {
  auto r = call("linearlt", {Value::row({0, 1, 2}), Value::column({0, 1, 0})}, 4);
  ASSERT_TRUE(r.ok()) << error_of(r);
  ASSERT_EQ(r.outputs.size(), 4u);
  EXPECT_EQ(r.outputs[0], Value::row({-1, 0, 1}));
  EXPECT_EQ(r.outputs[1], Value::row({-2, -1, 0}));
  EXPECT_EQ(r.outputs[2], Value::row({0, 1, 2}));
  EXPECT_EQ(r.outputs[3], Value::row({0, 1, 0}));
  auto two = call("linearlt", {Value::row({0, 1, 2}), Value::row({0, -1, 0})}, 2);
  ASSERT_TRUE(two.ok()) << error_of(two);
  EXPECT_EQ(two.outputs, (std::vector<Value>{Value::row({0, 0}), Value::row({0, 0})}));
}

bool same_bits(const Vec& a, const Vec& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The commands scan their inputs in place: their hull and transform are the engines' on copies,
// bit for bit, on curves with ties, collinear runs, equal abscissae and NaNs.
TEST_F(HullCommands, TheCommandsGiveTheEnginesHullAndTransform) {
  unsigned state = 777;
  // A linear congruential step in wrapping unsigned arithmetic, so every run sees the same curves.
  // The shift drops the low bits, which repeat with short periods and would spoil the small
  // remainders taken below.
  auto next = [&] { return (state = state * 1103515245u + 12345u) >> 8; };
  for (int trial = 0; trial < 60; ++trial) {
    const int n = 1 + static_cast<int>(next() % 300);
    Vec x(static_cast<std::size_t>(n)), u(x.size());
    double xi = 0;
    for (int i = 0; i < n; ++i) {
      // About one step in seven is zero, giving equal abscissae. The others are 0.25, 0.5 or 0.75,
      // which are exact in binary, so points on 0.5 * xi are exactly collinear.
      xi += next() % 7 == 0 ? 0.0 : 0.25 * (1 + next() % 3);
      x[i] = xi;
      u[i] = next() % 50 == 0 ? std::nan("") : next() % 4 == 0 ? 0.5 * xi : -0.01 * xi * xi + (next() % 100) / 50.0;
    }
    Vec hx = x, hu = u;
    int m = 0;
    ASSERT_EQ(MFAM_bb_concave_hull(n, hx.data(), hu.data(), &m), 1);
    // Cut to m because the engine leaves the vectors at length n, while the command's outputs are
    // compared by size as well as by content.
    hx.resize(static_cast<std::size_t>(m));
    hu.resize(static_cast<std::size_t>(m));
    Vec s(hx.size()), t(hx.size());
    ASSERT_EQ(MFAM_llt(m, hx.data(), hu.data(), s.data(), t.data()), 1);
    auto hull = call("bbch", {Value::row(x), Value::column(u)}, 2);
    ASSERT_TRUE(hull.ok()) << error_of(hull);
    EXPECT_TRUE(same_bits(hull.outputs[0].re, hx) && same_bits(hull.outputs[1].re, hu)) << trial;
    // The transform must be the same whether or not the hull is also requested, so both output
    // counts are run on each curve.
    for (int nout : {2, 4}) {
      auto lt = call("linearlt", {Value::column(x), Value::row(u)}, nout);
      ASSERT_TRUE(lt.ok()) << error_of(lt);
      EXPECT_TRUE(same_bits(lt.outputs[0].re, s) && same_bits(lt.outputs[1].re, t)) << trial << " " << nout;
      if (nout == 4) {
        EXPECT_TRUE(same_bits(lt.outputs[2].re, hx) && same_bits(lt.outputs[3].re, hu)) << trial;
      }
    }
  }
}

// A 0 by 0 and a 1 by 0 matrix pass as the same size, and bbch answers with a 1 by 0 row. A single
// point gets slope 0, so its value is 0 * 2 - 5 = -5. For linearlt, empty input ends in an error
// because the transform engine refuses a count of zero.
TEST_F(HullCommands, EmptyAndSinglePointInputs) {
  auto empty = call("bbch", {Value::matrix(0, 0, {}), Value::matrix(1, 0, {})}, 2);
  ASSERT_TRUE(empty.ok()) << error_of(empty);
  EXPECT_EQ(empty.outputs[0], Value::matrix(1, 0, {}));
  auto one = call("linearlt", {Value::scalar(2), Value::scalar(5)}, 2);
  ASSERT_TRUE(one.ok()) << error_of(one);
  EXPECT_EQ(one.outputs[1], Value::scalar(-5));
  auto none = call("linearlt", {Value::row({}), Value::row({})}, 2);
  EXPECT_EQ(error_of(none), "linearlt: Call of the C function MFAM_llt failed\n");
}

// Each entry gives the command, its inputs, the number of outputs asked for and the full message.
// Spacing is part of the text: some messages have two blanks before "must" and others one, so they
// cannot be merged into a shared form without changing this table.
TEST_F(HullCommands, ChecksAndMessages) {
  const Value v3 = Value::row({0, 1, 2});
  const Value text = Value::string("abc");
  const Value cplx = Value::complex_matrix(1, 3, {0, 1, 2}, {1, 1, 1});
  const std::vector<CommandRefusal> cases = {
      {"bbch", {v3}, 2, "bbch: You must give 2 input arguments\n"},
      {"bbch", {v3, v3, v3}, 2, "bbch: You must give 2 input arguments\n"},
      {"bbch", {v3, v3}, 1, "bbch: You must give 2 output arguments\n"},
      {"bbch", {v3, v3}, 3, "bbch: You must give 2 output arguments\n"},
      {"bbch", {text, v3}, 2, "bbch: The abscissa: x  must be a numeric matrix\n"},
      {"bbch", {cplx, v3}, 2, "bbch: The abscissa: x must be a real matrix\n"},
      {"bbch", {v3, Value::list({})}, 2, "bbch: The function: u_x  must be a numeric matrix\n"},
      {"bbch", {v3, cplx}, 2, "bbch: The function: u_x must be a real matrix\n"},
      {"bbch", {Value::row({0, 1, 2, 3, 4}), Value::row({0, 1, 2, 3})}, 2,
       "bbch: The abscissa: x and the function: u_x must be of the same size\n"},
      {"linearlt", {}, 2, "linearlt: You must give 2 input arguments\n"},
      {"linearlt", {v3, v3}, 3, "linearlt: You must give 2 or 4 output arguments\n"},
      {"linearlt", {v3, v3}, 1, "linearlt: You must give 2 or 4 output arguments\n"},
      {"linearlt", {text, v3}, 2, "linearlt: The abscissa: x  must be a numeric matrix\n"},
      {"linearlt", {cplx, v3}, 2, "linearlt: The abscissa: x must be a real matrix\n"},
      {"linearlt", {v3, text}, 2, "linearlt: The function: u_x must be a numeric matrix\n"},
      {"linearlt", {v3, cplx}, 2, "linearlt: The function: u_x must be a real matrix\n"},
      {"linearlt", {v3, Value::row({1})}, 4, "linearlt: The abscissa: x and the function: u_x must be of the same size\n"},
  };
  expect_refusals(cases);
}

}  // namespace

namespace {

// The hull by its definition: removal passes until a pass removes nothing.
int hull_by_passes(std::vector<double>& x, std::vector<double>& u) {
  // On the two-dip curve the count goes 5, 4, 3, and a third pass removes nothing and ends the
  // loop. Both vectors keep their length; only their first m entries are the hull.
  int m = static_cast<int>(x.size());
  std::vector<double> s(x.size() + 1);
  int scan = 0;
  do {
    // Set again before each pass, because a pass entered with 0 stops at once and the loop would
    // never end.
    scan = 1;
    // A removal joins two segments into one, so the old slopes no longer match the points and must
    // be recomputed before the next pass.
    MFAM_slope(m, x.data(), u.data(), s.data());
    m = MFAM_bb(s.data(), m, x.data(), u.data(), &scan);
  } while (scan == 0);
  return m;
}

TEST(Hull, OnePassScanMatchesRepeatedRemovalPasses) {
  // Random curves with ties, repeated values, collinear runs, near-collinear rounding cases,
  // equal abscissae and non-finite values: the kept points must be the same, bit for bit.
  unsigned state = 12345;
  auto next = [&] { return (state = state * 1103515245u + 12345u) >> 8; };
  for (int trial = 0; trial < 400; ++trial) {
    const int n = 1 + static_cast<int>(next() % 60);
    std::vector<double> x(static_cast<std::size_t>(n)), u(static_cast<std::size_t>(n));
    double xi = 0;
    for (int i = 0; i < n; ++i) {
      // Unlike steps of 0.25, multiples of 0.1 are inexact in binary, so the sums drift and points
      // meant to be collinear may fall a rounding error to either side.
      xi += (next() % 5 == 0) ? 0.0 : 0.1 * (1 + next() % 3);
      x[i] = xi;
      // Half the draws reach the default, a noisy falling trend. The constant and the line through
      // the origin supply the ties, and NaN comes up in about one of forty draws of case 2.
      switch (next() % 6) {
        case 0: u[i] = 1.0; break;
        case 1: u[i] = 0.1 * xi; break;
        case 2: u[i] = (next() % 40 == 0) ? std::nan("") : -xi * xi; break;
        default: u[i] = static_cast<double>(next() % 1000) / 100.0 - xi;
      }
    }
    // Both methods edit their arrays in place, so each gets its own copy of the samples.
    std::vector<double> x1 = x, u1 = u, x2 = x, u2 = u;
    int m1 = 0;
    ASSERT_EQ(MFAM_bb_concave_hull(n, x1.data(), u1.data(), &m1), 1);
    const int m2 = hull_by_passes(x2, u2);
    ASSERT_EQ(m1, m2) << "trial " << trial;
    for (int i = 0; i < m1; ++i) {
      // Compared as bytes because a kept NaN would fail an ordinary equality test even when both
      // methods kept the same one.
      EXPECT_EQ(std::memcmp(&x1[i], &x2[i], sizeof(double)), 0) << "trial " << trial << " point " << i;
      EXPECT_EQ(std::memcmp(&u1[i], &u2[i], sizeof(double)), 0) << "trial " << trial << " point " << i;
    }
  }
}

}  // namespace
