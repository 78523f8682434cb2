// GIFS synthesis: the two laws, sgifs and prescalpha read back by alphagifs, fif on the graph
// through its points, seeded reproducibility, and every refusal with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "vortane/ifs.h"
#include "forced_clock.hpp"
#include "vortane/random.h"

namespace {

using vortane::testing::CommandRefusal;
using vortane::testing::CommandTest;
using vortane::testing::Value;
using Vec = std::vector<double>;

// Each row is one point (x, y). The abscissas 0, 0.5 and 1 are evenly spaced, so on a grid of 2^N
// + 1 samples the three points fall on the first, middle and last sample, which the tests below
// rely on.
const Value kPoints = Value::matrix_rows({{0, 0}, {0.5, 1}, {1, 0.2}});

// The extremes start far outside the range of the laws tested here, so the first draw replaces
// both.
struct Moments {
  double mean = 0, variance = 0, lo = 1e300, hi = -1e300;
};

// Calls draw exactly n times, in order, so a seeded generator gives the same figures on each run.
// The variance divides by n, not n - 1, and n must be positive.
template <class Draw>
Moments moments(int n, Draw draw) {
  Moments m;
  Vec v(static_cast<std::size_t>(n));
  for (auto& x : v) {
    x = draw();
    m.mean += x / n;
    m.lo = std::min(m.lo, x);
    m.hi = std::max(m.hi, x);
  }
  // A second pass over the stored values, since the deviations need the finished mean.
  for (double x : v) m.variance += (x - m.mean) * (x - m.mean) / n;
  return m;
}

// The seed is fixed, so the outcome does not vary between runs. The margins are wide for 40000
// independent draws: the mean of the uniform sample has a standard error of sqrt(0.75) / 200,
// about 0.0043, against a tolerance of 0.02.
TEST(Laws, MeanAndVarianceAsAsked) {
  vortane_srand48(3);
  const auto u = moments(40000, [] { return uniform(2.0, 0.75); });
  EXPECT_NEAR(u.mean, 2.0, 0.02);
  EXPECT_NEAR(u.variance, 0.75, 0.02);
  // Support [mean - s, mean + s], s = sqrt(12 * 0.75) / 2 = 1.5, both ends reachable.
  EXPECT_GE(u.lo, 0.5);
  EXPECT_LE(u.hi, 3.5);
  // The second argument is a variance, not a standard deviation: read as a deviation, 4.0 would
  // give a variance near 16.
  const auto g = moments(40000, [] { return normal(-1.0, 4.0); });
  EXPECT_NEAR(g.mean, -1.0, 0.05);
  EXPECT_NEAR(g.variance, 4.0, 0.15);
}

TEST(Laws, DrawCountsFromTheLibrarysGenerator) {
  // Seed 1 draws 41, 18467, 6334, ...: uniform takes one draw, normal two.
  vortane_srand48(1);
  // The half width is sqrt(12 * 3) / 2 = 3, so a draw k becomes -3 + 6 * k / 32767. With k = 41
  // that is about -2.9925, compared exactly.
  EXPECT_EQ(uniform(0.0, 3.0), -3.0 + 6.0 * (41.0 / 32767));
  // The generator's next value tells how many draws have been used: the second of the sequence
  // here means that uniform took one.
  EXPECT_EQ(vortane_lrand48(), 18467.0);
  vortane_srand48(1);
  // The value is dropped because only the count matters: 41 and 18467 are consumed, so 6334 must
  // come next.
  normal(0.0, 1.0);
  EXPECT_EQ(vortane_lrand48(), 6334.0);
  // This seed draws 25474, 32767, 15408, 2583: the second uniform value is 1, drawn again.
  vortane_srand48(-1643219128);
  // A second uniform value of 1 would put log(1 - 1), minus infinity, under the root. Replacing it
  // costs a third draw, so the generator stands at the fourth value afterwards.
  const double z = normal(0.0, 1.0);
  EXPECT_EQ(vortane_lrand48(), 2583.0);
  // The Box-Muller form, with the first draw as the angle and 15408 as the radius, gives about
  // 0.863 here. An angle over half a turn is enough, because its sine has the same distribution as
  // over a full turn.
  EXPECT_DOUBLE_EQ(z, std::sin((25474.0 / 32767 - 0.5) * 3.141592653589793) * std::sqrt(-2 * std::log(1 - 15408.0 / 32767)));
}

class Synthesis : public CommandTest {
 protected:
  // alphagifs on y: {exponents, coefficients}.
  std::vector<Value> read_back(const Value& y, const char* limit) {
    auto r = call("alphagifs", {y, Value::string(limit)}, 2);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns one.
    EXPECT_TRUE(r.ok()) << error_of(r);
    return r.outputs;
  }
};

// The first call leaves out the number of levels and so relies on a default of 10, the only value
// that fits 1022 exponents. The second call passes the number itself.
TEST_F(Synthesis, PrescribedExponentsAreReadBackByAlphagifs) {
  const int N = 10;
  // Level j has 2^j factors for j = 1 to N - 1, and 2 + 4 + ... + 512 = 1022.
  const std::size_t count = (std::size_t{1} << N) - 2;
  // A constant exponent: every vertical factor is +-2^-0.6, and alphagifs finds 0.6 throughout.
  auto r = call("prescalpha", {kPoints, Value::row(Vec(count, 0.6))}, 2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  ASSERT_EQ(r.outputs.size(), 2u);
  // 2^10 + 1 samples: index 512 is the middle point, at x = 0.5, and index 1024 the last, at y =
  // 0.2.
  EXPECT_EQ(r.outputs[0].rows, 1025);
  EXPECT_EQ(r.outputs[0].at(0, 0), 0.0);
  EXPECT_EQ(r.outputs[0].at(512, 0), 0.5);
  EXPECT_EQ(r.outputs[1].at(1024, 0), 0.2);
  for (const char* limit : {"cesaro", "slope", "nocesaro"}) {
    const auto back = read_back(r.outputs[1], limit);
    for (double a : back[0].re) ASSERT_NEAR(a, 0.6, 1e-9) << limit;
  }
  // Exponents varying from factor to factor come back as the factors (-1)^k 2^-alpha.
  Vec alpha(count);
  // The exponents stay within [0.2, 0.9], so the factors have moduli between about 0.54 and 0.87,
  // clear of both 0 and 1.
  for (std::size_t g = 0; g < count; ++g) alpha[g] = 0.2 + 0.7 * std::fabs(std::sin(1.3 * static_cast<double>(g)));
  // The fraction of 10.7 must be dropped: 11 levels would need 2046 exponents and the call would
  // be refused.
  auto v = call("prescalpha", {kPoints, Value::column(alpha), Value::scalar(N + 0.7)}, 2);
  ASSERT_TRUE(v.ok()) << error_of(v);
  const auto back = read_back(v.outputs[1], "cesaro");
  // g runs through the flat list, coarse levels first, so level j starts at 2^j - 2 (level 3 at
  // 6). It is carried across levels and not reset.
  std::size_t g = 0;
  for (int j = 1; j < N; ++j)
    for (std::size_t k = 0; k < (std::size_t{1} << j); ++k, ++g) {
      // For j = 2, k = 1, g is 3: alpha is about 0.681, and the odd position makes the factor
      // about -0.624.
      const double d = (k % 2 == 0 ? 1.0 : -1.0) * std::pow(2.0, -alpha[g]);
      ASSERT_NEAR(back[1].re[g], d, 1e-9) << j << "," << k;
    }
}

TEST_F(Synthesis, SgifsDrawsItsFactorsFromTheLibrarysLaws) {
  // One mean factor per map: three points give two maps, the left with 0.7 and the right with
  // -0.6.
  const Value c = Value::row({0.7, -0.6});
  for (const char* law : {"uniform", "normal"}) {
    // sgifs draws from wherever the generator stands, so the same seed is set before each run that
    // is to be compared.
    vortane_srand48(5);
    auto r = call("sgifs", {kPoints, c, Value::scalar(8), Value::string(law), Value::scalar(2)}, 3);
    ASSERT_TRUE(r.ok()) << error_of(r);
    ASSERT_EQ(r.outputs.size(), 3u);
    EXPECT_EQ(r.outputs[0].rows, 257);
    EXPECT_EQ(r.outputs[2].rows, 254);
    // The same seed, the same function.
    vortane_srand48(5);
    auto again = call("sgifs", {kPoints, c, Value::scalar(8), Value::string(law), Value::scalar(2)}, 3);
    EXPECT_EQ(again.outputs, r.outputs) << law;
    // The drawn factors, in generation order: the first two from variance 1, the next from 1/2^2.
    vortane_srand48(5);
    const bool is_uniform = std::string(law) == "uniform";
    // Each of these calls advances the generator, so they must stay separate statements in this
    // order. The third value opens level 2, where the mean returns to the left factor and the
    // exponent 2 lowers the variance to 2^-2 = 0.25.
    const double d0 = is_uniform ? uniform(0.7, 1.0) : normal(0.7, 1.0);
    const double d1 = is_uniform ? uniform(-0.6, 1.0) : normal(-0.6, 1.0);
    const double d2 = is_uniform ? uniform(0.7, 0.25) : normal(0.7, 0.25);
    EXPECT_EQ(r.outputs[2].re[0], d0) << law;
    EXPECT_EQ(r.outputs[2].re[1], d1) << law;
    EXPECT_EQ(r.outputs[2].re[2], d2) << law;
    // And they are the vertical factors of the function (where no triangle is flat).
    const auto back = read_back(r.outputs[1], "cesaro");
    // A drawn factor can exceed 1 in modulus, so the tolerance grows with it: a factor of 2 is
    // allowed 3e-9.
    for (std::size_t g = 0; g < 254; ++g)
      EXPECT_NEAR(back[1].re[g], r.outputs[2].re[g], 1e-9 * (1 + std::fabs(r.outputs[2].re[g]))) << law << " " << g;
  }
}

TEST_F(Synthesis, SgifsDefaultsLargeVarianceExponentAndOneLevel) {
  auto d = call("sgifs", {kPoints, Value::column({0.5, 0.5})}, 3);
  ASSERT_TRUE(d.ok()) << error_of(d);
  EXPECT_EQ(d.outputs[0].rows, 1025);  // N = 10
  // h = 60: from level 2 on the variance is at most 2^-60, the factors are c0 and c1.
  auto h = call("sgifs", {kPoints, Value::row({0.7, -0.6}), Value::scalar(5), Value::string("normal"), Value::scalar(60)}, 3);
  ASSERT_TRUE(h.ok()) << error_of(h);
  // Each level starts at an even index, so the parity of g alone tells a left factor from a right
  // one.
  for (std::size_t g = 2; g < 30; ++g) EXPECT_NEAR(h.outputs[2].re[g], g % 2 == 0 ? 0.7 : -0.6, 1e-8) << g;
  // One level: the three points, no factor.
  auto one = call("sgifs", {kPoints, Value::row({0.7, -0.6}), Value::scalar(1.9)}, 3);
  ASSERT_TRUE(one.ok()) << error_of(one);
  EXPECT_EQ(one.outputs[0], Value::column({0, 0.5, 1}));
  EXPECT_EQ(one.outputs[1], Value::column({0, 1, 0.2}));
  EXPECT_EQ(one.outputs[2].size(), 0u);
}

// The broken line through the points at x.
double broken_line(const Vec& X, const Vec& Y, double x) {
  // Takes the first piece whose right end reaches x, so X must increase. With the points of the
  // next test, x = 2 lies in [1, 2.5] and gives -1 + 3 * 1 / 1.5 = 1.
  for (std::size_t i = 1; i < X.size(); ++i)
    if (x <= X[i]) return Y[i - 1] + (Y[i] - Y[i - 1]) * (x - X[i - 1]) / (X[i] - X[i - 1]);
  // Reached when x lies beyond the last abscissa, where the last ordinate is held.
  return Y.back();
}

TEST_F(Synthesis, FifPointsLieOnTheGraphThroughThePoints) {
  const Vec X = {0, 1, 2.5, 3, 5}, Y = {1, -1, 2, 0.5, 3};
  // The values are listed by column: the five abscissas, then the five ordinates.
  const Value points = Value::matrix(5, 2, {0, 1, 2.5, 3, 5, 1, -1, 2, 0.5, 3});
  // Zero vertical factors: the attractor is the broken line itself.
  auto r = call("fif", {points, Value::row({0, 0, 0, 0}), Value::scalar(500)}, 2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  ASSERT_EQ(r.outputs[0].rows, 500);
  std::size_t pieces[4] = {};
  for (int t = 0; t < 500; ++t) {
    const double x = r.outputs[0].re[static_cast<std::size_t>(t)], y = r.outputs[1].re[static_cast<std::size_t>(t)];
    ASSERT_GE(x, 0.0);
    ASSERT_LE(x, 5.0);
    ASSERT_NEAR(y, broken_line(X, Y, x), 1e-9) << t;
    // Both ends are included, so a sample exactly on an inner point counts for both neighbouring
    // pieces.
    for (std::size_t i = 0; i < 4; ++i)
      if (x >= X[i] && x <= X[i + 1]) ++pieces[i];
  }
  // The clock seeds fif and is left free here, so counts change from run to run. The bound is
  // therefore loose: an even share of 500 samples would be 125 per piece.
  for (std::size_t p : pieces) EXPECT_GT(p, 50u) << "every map is drawn";
  // Non-zero factors: a continuous function through the points, so each point's images under the
  // maps are on it too; the first point is the image of (X0, Y0), an interpolation point.
  for (const char* kind : {"affine", "sinusoidal"}) {
    auto s = call("fif", {points, Value::column({0.4, -0.3, 0.5, 0.2}), Value::scalar(50), Value::string(kind)}, 2);
    ASSERT_TRUE(s.ok()) << error_of(s);
    bool found = false;
    // Map i takes the first point to the left end of its piece, so the last point is not a
    // candidate. Both coordinates must match for the same i.
    for (std::size_t i = 0; i + 1 < X.size(); ++i)
      found |= std::fabs(s.outputs[0].re[0] - X[i]) < 1e-12 && std::fabs(s.outputs[1].re[0] - Y[i]) < 1e-12;
    EXPECT_TRUE(found) << kind;
  }
}

// The order of calls matters. A call in a new second seeds the generator, while another in that
// same second goes on with the sequence. The call at 1700000001 therefore has to come before the
// last one: without it, a_again would continue after b and not restart.
TEST_F(Synthesis, FifIsSeededByTheClock) {
  const Value points = Value::matrix_rows({{0, 0}, {1, 1}, {2, 0}});
  const Value d = Value::row({0.5, -0.5});
  vortane::testing::force_clock(1700000000);
  auto a = call("fif", {points, d, Value::scalar(64)}, 2);
  auto b = call("fif", {points, d, Value::scalar(64)}, 2);
  vortane::testing::force_clock(1700000001);
  auto c = call("fif", {points, d, Value::scalar(64)}, 2);
  vortane::testing::force_clock(1700000000);
  auto a_again = call("fif", {points, d, Value::scalar(64)}, 2);
  // The clock is released before the assertions, since a failing ASSERT leaves the test at once
  // and later tests would then run with a forced time.
  vortane::testing::release_clock();
  ASSERT_TRUE(a.ok() && b.ok() && c.ok() && a_again.ok());
  EXPECT_NE(a.outputs, b.outputs) << "the same second draws on";
  EXPECT_NE(a.outputs, c.outputs);
  EXPECT_EQ(a.outputs, a_again.outputs) << "the first call is fixed by its second";
  // Two points: the one map n = 1; no points asked for: empty columns.
  auto two = call("fif", {Value::matrix_rows({{0, 0}, {1, 1}}), Value::scalar(0.5), Value::scalar(3)}, 2);
  ASSERT_TRUE(two.ok()) << error_of(two);
  EXPECT_EQ(two.outputs[0], Value::column({0, 0, 0}));
  auto none = call("fif", {points, d, Value::scalar(0)}, 2);
  ASSERT_TRUE(none.ok()) << error_of(none);
  EXPECT_EQ(none.outputs[0].size(), 0u);
}

TEST_F(Synthesis, RefusalsAndTheirMessages) {
  // s does two jobs: a valid law name for sgifs, and a string where a matrix or a scalar is
  // required.
  const Value p = kPoints, two = Value::row({0.5, 0.5}), s = Value::string("uniform");
  // Six exponents fit three levels, 2^3 - 2 = 6. With the default of ten levels the same vector is
  // refused for its length.
  const Value a6 = Value::row(Vec(6, 0.5));
  // The repeated 0.5 breaks the strict order while the matrix keeps its valid 3 by 2 shape, so the
  // shape check lets it through.
  const Value bad_x = Value::matrix_rows({{0, 0}, {0.5, 1}, {0.5, 0.2}});
  const Value m23 = Value::matrix_rows({{1, 2, 3}, {4, 5, 6}});
  const Value cx = Value::complex_matrix(1, 2, {1, 2}, {0, 1});
  // Each entry gives the command, its inputs, the number of outputs asked for and the expected
  // message. Where an entry has two faults, as with a bad abscissa and an unknown map type
  // together, the message fixes which check comes first, so reordering the checks in a command can
  // fail these cases.
  const std::vector<CommandRefusal> cases = {
      {"sgifs", {p}, 3, " sgifs : You must give at least 2 input parameters"},
      {"sgifs", {p, two, Value::scalar(3), s, Value::scalar(1), Value::scalar(1)}, 3,
       " sgifs : You must give at most 5 input parameters"},
      {"sgifs", {p, two}, 4, " sgifs : You must give at most 3 output parameters"},
      {"sgifs", {s, two}, 3, " sgifs : The first Input must be a real matrix"},
      {"sgifs", {p, cx}, 3, " sgifs : The second Input must be a real matrix"},
      {"sgifs", {m23, two}, 3, "sgifs : The dimension of the first input must be 3*2"},
      {"sgifs", {p, Value::matrix_rows({{1, 2}, {3, 4}})}, 3, "gifs : The dimension of the second input must be n*1 or 1*n"},
      {"sgifs", {p, Value::row({1, 2, 3})}, 3,
       "sgifs : The number of interpolation points must equal the number of contraction coefficients plus 1"},
      {"sgifs", {p, two, two}, 3, " sgifs : The third input must be a real scalar"},
      {"sgifs", {p, two, Value::scalar(3), Value::scalar(1)}, 3, "sgifs : The fourth Input must be a string"},
      {"sgifs", {p, two, Value::scalar(3), s, s}, 3, " sgifs : The fifth input must be a real scalar"},
      {"sgifs", {p, two, Value::scalar(3), Value::string("cauchy")}, 3, "sgifs : The law type must be uniform or normal"},
      {"sgifs", {bad_x, two}, 3, " sgifs : The abscissa of the interpolation points must be in a strict increasing order"},
      {"sgifs", {p, two, Value::scalar(0.9)}, 3, "sgifs : The number of levels must be at least 1"},
      {"sgifs", {p, two, Value::scalar(std::nan(""))}, 3, "sgifs : The number of levels must be at least 1"},
      {"sgifs", {p, two, Value::scalar(1e9)}, 3, "Sorry, No more Stack free"},
      {"prescalpha", {p}, 2, " prescalpha : You must give at least 2 input parameters"},
      {"prescalpha", {p, a6, Value::scalar(3), Value::scalar(3)}, 2, " prescalpha : You must give at most 3 input parameters"},
      {"prescalpha", {p, a6}, 3, " prescalpha : You must give at most 2 output parameters"},
      {"prescalpha", {cx, a6}, 2, " prescalpha : The first Input must be a real matrix"},
      {"prescalpha", {p, s}, 2, " prescalpha : The second Input must be a real vector"},
      {"prescalpha", {m23, a6}, 2, "prescalpha : The dimension of the first input must be 3*2"},
      {"prescalpha", {p, m23}, 2, "presclapha : The dimension of the second input must be n*1 or 1*n"},
      {"prescalpha", {p, a6, a6}, 2, " prescalpha : The third input must be a real scalar"},
      {"prescalpha", {bad_x, a6, Value::scalar(3)}, 2,
       "prescalpha : The abscissa of the interpolation points must be in a strict increasing order"},
      {"prescalpha", {p, a6}, 2, "prescalpha : The length of the coefficients matrix must be 2^Iter - 2"},
      {"prescalpha", {p, a6, Value::scalar(0)}, 2, "prescalpha : The length of the coefficients matrix must be 2^Iter - 2"},
      {"prescalpha", {p, a6, Value::scalar(1e300)}, 2, "prescalpha : The length of the coefficients matrix must be 2^Iter - 2"},
      {"fif", {p}, 2, " fif : You must give at least 2 input parameters"},
      {"fif", {p, two, Value::scalar(3), s, s}, 2, " fif : You must give at most 4 input parameters"},
      {"fif", {p, two}, 3, " fif : You must give at most 2 output parameters"},
      {"fif", {s, two}, 2, " fif : The first Input must be a real matrix"},
      {"fif", {p, s}, 2, " fif : The second Input must be a real matrix"},
      {"fif", {m23, two}, 2, "fif : The dimension of the first input must be n*2"},
      {"fif", {Value::row({0, 1}), Value::matrix(1, 0, {})}, 2, "fif : The number of interpolation points must be at least 2"},
      {"fif", {p, Value::matrix_rows({{1, 2}, {3, 4}})}, 2, "fif : The dimension of the second input must be n*1 or 1*n"},
      {"fif", {p, Value::row({1, 2, 3})}, 2,
       "fif : The number of interpolation points must equal the number of contraction coefficients plus 1"},
      {"fif", {p, two, two}, 2, " fif : The third input must be a real scalar"},
      {"fif", {p, two, Value::scalar(3), Value::scalar(3)}, 2, "fif : The fourth Input must be a string"},
      {"fif", {p, two, Value::scalar(3), Value::string("sine")}, 2, "fif : The map type must be affine or sinusoidal"},
      {"fif", {bad_x, two}, 2, "fif : The abscissa of the interpolation points must be in a strict increasing order"},
      // The refusals of an unknown kind and of a single point come after every other check.
      {"fif", {bad_x, two, Value::scalar(3), Value::string("sine")}, 2,
       "fif : The abscissa of the interpolation points must be in a strict increasing order"},
      {"fif", {Value::row({0, 1}), m23}, 2, "fif : The dimension of the second input must be n*1 or 1*n"},
      {"fif", {Value::row({0, 1}), Value::matrix(1, 0, {}), two}, 2, " fif : The third input must be a real scalar"},
      {"fif", {p, two, Value::scalar(-1)}, 2, "fif : The number of points must not be negative"},
  };
  expect_refusals(cases);
}

}  // namespace
