// The stochastic cascades: the order of their draws (a seed fixes every cell), mass
// conservation of the uniform ones, bounds, the two spectra; and the commands sbinom,
// smultim1d and smultim2d with their shapes, forms and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "forced_clock.hpp"
#include "host_fixture.hpp"
#include "vortane/random.h"
#include "vortane/stochastic.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using vortane::testing::CommandRefusal;
using vortane::testing::CommandTest;
using vortane::testing::Value;
using Vec = std::vector<double>;

// The double start value matters: with an int 0, std::accumulate would truncate every partial sum.
double sum(const Vec& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// The expected cells are recomputed from the generator, so they are not tied to this second, but
// it must fit in an int because draws() casts it to a seed: 1766400000 is below 2147483647.
constexpr std::time_t kNow = 1766400000;

// Runs one cascade routine on a fresh buffer and returns its cells. The routine gets only a
// pointer, so cells must match the number it writes, such as 4 for b = 2 and n = 2; a smaller
// buffer would be overrun.
Vec build(std::size_t cells, const std::function<int(double*)>& f) {
  // Cells of a measure are not negative, so a leftover -1 stands out in the comparisons if a
  // routine leaves a cell unwritten.
  Vec mu(cells, -1.0);
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. A refused call
  // is recorded as a failure and the buffer is still returned.
  EXPECT_EQ(f(mu.data()), 1);
  return mu;
}

// The draws of the first clock-seeded call in the second kNow.
Vec draws(int count, const std::function<double()>& draw) {
  // Forcing the clock again makes the library's next clock reseed start from kNow, even when an
  // earlier block of the same test already used that second. The explicit seed below gives this
  // list the same starting point, so the cascade built next should consume the same sequence.
  vortane::testing::force_clock(kNow);
  vortane_srand48(static_cast<int>(kNow));
  Vec d(static_cast<std::size_t>(count));
  // Filled in index order, so d[i] is the i-th draw after seeding, which the expected products
  // rely on.
  for (double& v : d) v = draw();
  return d;
}

TEST(StochasticCascades, DrawsAreMadeSplitBySplitInDepthFirstOrder) {
  // The guard's destructor releases the clock on every way out of the test, so later tests do not
  // inherit the forced second.
  vortane::testing::ForcedClock clock(kNow);
  // Uniform, b = 2, n = 2: the root's two draws, then those of its left child, then the right.
  const Vec u = draws(6, [] { return MFAM_uniform(0.1, 0.9); });
  // Four cells take six draws: two at the root and two for each of its two children.
  const Vec mu = build(4, [](double* m) { return MFAS_umm1d(2, 2, 0.1, m); });
  // Each pair of draws is divided by its sum, so a split hands on the mass it received: 0.3 and
  // 0.6 would give 1/3 and 2/3. The cells are compared for exact equality, so the order of
  // products and divisions here matters; regrouping them can change the last bit.
  const double root0 = 1.0 * u[0] / (u[0] + u[1]), root1 = 1.0 * u[1] / (u[0] + u[1]);
  EXPECT_EQ(mu, (Vec{root0 * u[2] / (u[2] + u[3]), root0 * u[3] / (u[2] + u[3]), root1 * u[4] / (u[4] + u[5]),
                     root1 * u[5] / (u[4] + u[5])}));
  // Dyadic uniform: one fraction per split.
  const Vec v = draws(3, [] { return MFAM_uniform(0.2, 0.8); });
  // The left part takes the fraction and the right part the rest, so no division is needed. Three
  // splits make four cells: v[0] divides the root, v[1] its left half and v[2] its right half.
  EXPECT_EQ(build(4, [](double* m) { return MFAS_ubm1d(2, 0.2, m); }),
            (Vec{v[0] * v[1], v[0] * (1 - v[1]), (1 - v[0]) * v[2], (1 - v[0]) * (1 - v[2])}));
  // Log-normal: each child's weight is drawn just before that child is split.
  const Vec w = draws(6, [] { return MFAM_lognormal(0.5, 0.3); });
  // The left child's weight w[0] is followed at once by its own children's w[1] and w[2], and only
  // then comes the right child's w[3]. If both weights were drawn up front, the first cell would
  // be w[0] * w[2] instead. Nothing is normalised, so the total mass is random.
  EXPECT_EQ(build(4, [](double* m) { return MFAS_lnm1d(2, 2, 0.5, 0.3, m); }),
            (Vec{w[0] * w[1], w[0] * w[2], w[3] * w[4], w[3] * w[5]}));
  // 2D, bx = 2, by = 1, n = 1: two cells in one row, x digit order.
  const Vec w2 = draws(2, [] { return MFAM_lognormal(0.25, 0.5); });
  EXPECT_EQ(build(2, [](double* m) { return MFAS_lnm2d(1, 2, 1, 0.25, 0.5, m); }), (Vec{w2[0], w2[1]}));
}

TEST(StochasticCascades, UniformCascadesConserveMassWithinTheirBounds) {
  vortane::testing::ForcedClock clock(kNow);
  const short n = 10;
  // Ten dyadic levels give 2^10 = 1024 cells.
  const Vec mu = build(1024, [&](double* m) { return MFAS_ubm1d(n, 0.49, m); });
  EXPECT_NEAR(sum(mu), 1.0, 1e-13);
  // Every cell is a product of ten fractions between 0.49 and 0.51, so it lies between about
  // 0.000798 and 0.00119, around the even share 1/1024. The factors 1 -/+ 1e-12 leave room for
  // rounding only.
  for (double c : mu) {
    EXPECT_GE(c, std::pow(0.49, n) * (1 - 1e-12));
    EXPECT_LE(c, std::pow(0.51, n) * (1 + 1e-12));
  }
  // Four levels give b^4 cells: 16, 81 and 625. The sum is tested with a tolerance because each
  // normalised split rounds.
  for (short b : {2, 3, 5}) EXPECT_NEAR(sum(build(static_cast<std::size_t>(std::pow(b, 4)), [&](double* m) {
                                          return MFAS_umm1d(4, b, 0.1, m);
                                        })),
                                        1.0, 1e-13);
  // The calls above have moved the generator on, so the clock is forced again to start the next
  // cascade from the seed kNow.
  vortane::testing::force_clock(kNow);
  // The arguments are n = 2, bx = 2, by = 3: each level multiplies the cells by 6, which gives 36.
  // This first cascade is the reference for the two comparisons below.
  const Vec two = build(6 * 6, [](double* m) { return MFAS_umm2d(2, 2, 3, 0.2, m); });
  EXPECT_NEAR(sum(two), 1.0, 1e-14);
  // No force_clock comes before this call: within one second the library must not reseed, or
  // successive cascades would be identical.
  EXPECT_NE(build(6 * 6, [](double* m) { return MFAS_umm2d(2, 2, 3, 0.2, m); }), two) << "the same second draws on";
  vortane::testing::force_clock(kNow);
  EXPECT_EQ(build(6 * 6, [](double* m) { return MFAS_umm2d(2, 2, 3, 0.2, m); }), two) << "one seed, one cascade";
}

TEST(StochasticSpectra, ClosedForms) {
  Vec alpha(2), f(2);
  ASSERT_EQ(MFAS_ubm1ds(2, alpha.data(), f.data()), 1);
  // With two points, the first is the start of the exponent range and the second lies one step of
  // 3.0518 further on.
  EXPECT_EQ(alpha, (Vec{0.3346, 0.3346 + 3.0518}));
  // This curve reaches its top, 1, at alpha = 1 / ln 2, about 1.44. At the first point, 0.3346,
  // the terms nearly cancel: -2.108 - 0.335 + 1.443 + 1 is about 0.
  for (int i = 0; i < 2; ++i)
    EXPECT_DOUBLE_EQ(f[i], std::log2(std::log(2.0) * alpha[i]) - alpha[i] + 1 / std::log(2.0) + 1);
  Vec a(11), g(11);
  ASSERT_EQ(MFAS_lnm1ds(11, 1.0, a.data(), g.data()), 1);
  for (int i = 0; i < 11; ++i) {
    // Eleven points from -3 to 7 are one unit apart, so the exponents are whole numbers and can be
    // compared exactly.
    EXPECT_EQ(a[i], i - 3.0);
    // The spectrum is the line f = alpha below 0 and a parabola from there on. They meet at 0 with
    // the same value, 1 - 4/4 = 0, and the same slope, 1. At alpha = 4 the parabola is back at 0,
    // and at 7 it is -5.25.
    const double expected = a[i] < 0 ? a[i] : 1 - (a[i] - 2) * (a[i] - 2) / 4;
    EXPECT_DOUBLE_EQ(g[i], expected) << a[i];
  }
  EXPECT_EQ(g[5], 1.0);  // the top at alpha = 1 + a
}

TEST(StochasticRoutines, RefusedArguments) {
  // A valid buffer, so that a refusal comes from the argument named in the row and not from the
  // pointer. The row with too many cells asks for 4^16 = 4294967296 of them, far more than these
  // 16, so it must be refused before anything is written.
  Vec mu(16);
  double* m = mu.data();
  struct {
    const char* what;
    // Stored as a callable so that the routine runs inside the loop, while stderr is being
    // captured.
    std::function<int()> call;
    const char* message;
  } rows[] = {
      {"n = 0", [&] { return MFAS_ubm1d(0, 0.1, m); }, "MFAS_rbm1d arguments error\n"},
      {"eps < 0", [&] { return MFAS_umm1d(2, 2, -0.1, m); }, "MFAS_umm1d arguments error\n"},
      {"too many cells", [&] { return MFAS_umm2d(16, 2, 2, 0.1, m); }, "MFAS_umm2d arguments error\n"},
      {"s = 0", [&] { return MFAS_lnm1d(2, 2, 0.5, 0.0, m); }, "MFAS_lnm1d arguments error\n"},
      {"m = 0", [&] { return MFAS_lnm2d(2, 2, 2, 0.0, 1.0, m); }, "MFAS_lnm2d error\n"},
      {"N = 0", [&] { return MFAS_ubm1ds(0, m, m); }, "MFAS_ubm1ds arguments error\n"},
      {"a = 0", [&] { return MFAS_lnm1ds(3, 0.0, m, m); }, "MFAS_lnm1ds arguments error\n"},
  };
  for (const auto& row : rows) {
    // GoogleTest allows one stderr capture at a time, so each row must collect its text before the
    // next one starts.
    CaptureStderr();
    EXPECT_EQ(row.call(), 0) << row.what;
    EXPECT_EQ(GetCapturedStderr(), row.message) << row.what;
  }
}

// Adds nothing to the fixture; it gives the command tests a suite name of their own.
class StochasticCommands : public CommandTest {};

TEST_F(StochasticCommands, SbinomModes) {
  // The last argument of call is the number of outputs requested. Resolution 6 gives 2^6 = 64
  // cells.
  auto unif = call("sbinom", {Value::string("unifmeas"), Value::scalar(6), Value::scalar(0.49)}, 2);
  // ASSERT stops the test here on a refusal, before the outputs are indexed.
  ASSERT_TRUE(unif.ok()) << error_of(unif);
  ASSERT_EQ(unif.outputs[0].cols, 64);
  for (double c : unif.outputs[0].re) {
    EXPECT_GE(c, std::pow(0.49, 6) * (1 - 1e-12));
    EXPECT_LE(c, std::pow(0.51, 6) * (1 + 1e-12));
  }
  // The second output holds the cells' left ends, i / 64, so entry 32 is exactly 0.5.
  EXPECT_EQ(unif.outputs[1].re[32], 0.5);
  auto cdf = call("sbinom", {Value::string("unifcdf"), Value::scalar(6)}, 1);
  ASSERT_TRUE(cdf.ok()) << error_of(cdf);
  // The last value of the cumulated form is the total mass. Epsilon is omitted here, which the
  // uniform forms accept.
  EXPECT_NEAR(cdf.outputs[0].re.back(), 1.0, 1e-14);

  // Log-normal weights exp(0.5 + sigma^2 Z): with a small sigma every cell is near e^(0.5 n).
  auto logn = call("sbinom", {Value::string("lognpdf"), Value::scalar(4), Value::scalar(1e-4)}, 1);
  ASSERT_TRUE(logn.ok()) << error_of(logn);
  // The density form is the mass divided by the cell width 1/16, so dividing by 16 gives the mass
  // back: four weights near e^0.5 multiply to about e^2 = 7.389.
  for (double c : logn.outputs[0].re) EXPECT_NEAR(c / 16, std::exp(2.0), 1e-5);
  // A zero sigma passes the command's own checks and is refused by the routine, so two messages
  // are expected: the routine's on stderr and the command's as its error.
  CaptureStderr();
  auto zero = call("sbinom", {Value::string("lognmeas"), Value::scalar(4), Value::scalar(0)}, 1);
  EXPECT_EQ(GetCapturedStderr(), "MFAS_lnm1d arguments error\n");
  EXPECT_EQ(error_of(zero), "sbinom: Call of the C routine MFAS_lnm1d failed\n");

  auto us = call("sbinom", {Value::string("unifspec"), Value::scalar(2)}, 2);
  ASSERT_TRUE(us.ok()) << error_of(us);
  EXPECT_EQ(us.outputs[0], Value::row({0.3346, 0.3346 + 3.0518}));
  auto ls = call("sbinom", {Value::string("lognspec"), Value::scalar(11), Value::scalar(1)}, 2);
  ASSERT_TRUE(ls.ok()) << error_of(ls);
  EXPECT_EQ(ls.outputs[0], Value::row({-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(StochasticCommands, Smultim1dAndSmultim2dShapes) {
  auto unif = call("smultim1d", {Value::scalar(3), Value::string("unifmeas"), Value::scalar(4), Value::scalar(0.3)}, 2);
  ASSERT_TRUE(unif.ok()) << error_of(unif);
  ASSERT_EQ(unif.outputs[0].cols, 81);
  EXPECT_NEAR(sum(unif.outputs[0].re), 1.0, 1e-14);
  // Entry 27 of 81 is the position 27/81 = 1/3, which has no exact double, hence the comparison
  // within a few units in the last place.
  EXPECT_DOUBLE_EQ(unif.outputs[1].re[27], 1.0 / 3);
  auto logn = call("smultim1d", {Value::scalar(3), Value::string("lognmeas"), Value::scalar(2), Value::scalar(0.5)}, 1);
  ASSERT_TRUE(logn.ok()) << error_of(logn);
  for (double c : logn.outputs[0].re) EXPECT_GT(c, 0.0);
  auto spec = call("smultim1d", {Value::scalar(2), Value::string("lognspec"), Value::scalar(11), Value::scalar(1)}, 2);
  ASSERT_TRUE(spec.ok()) << error_of(spec);
  EXPECT_EQ(spec.outputs[0], Value::row({-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7}));
  // The spectrum at base 2 must match the one from sbinom, which takes no base.
  EXPECT_EQ(spec.outputs, (call("sbinom", {Value::string("lognspec"), Value::scalar(11), Value::scalar(1)}, 2).outputs));

  // bx = 2, by = 3, n = 2: 9 rows (y) by 4 columns (x), then x and y.
  auto two = call("smultim2d", {Value::scalar(2), Value::scalar(3), Value::string("unifcdf"), Value::scalar(2)}, 3);
  ASSERT_TRUE(two.ok()) << error_of(two);
  ASSERT_EQ(two.outputs.size(), 3u);
  EXPECT_EQ(two.outputs[0].rows, 9);
  EXPECT_EQ(two.outputs[0].cols, 4);
  // The last row and column cumulate over both axes, so this corner holds the whole mass.
  EXPECT_NEAR(two.outputs[0].at(8, 3), 1.0, 1e-14);
  EXPECT_EQ(two.outputs[1], Value::row({0, 0.25, 0.5, 0.75}));
  EXPECT_EQ(two.outputs[2].cols, 9);
  auto lognormal = call("smultim2d", {Value::scalar(2), Value::scalar(2), Value::string("lognmeas"), Value::scalar(3),
                                      Value::scalar(0.5)},
                        1);
  ASSERT_TRUE(lognormal.ok()) << error_of(lognormal);
  EXPECT_EQ(lognormal.outputs[0].rows, 8);
  // Two outputs would leave y unset: refused.
  auto pair = call("smultim2d", {Value::scalar(2), Value::scalar(2), Value::string("unifmeas"), Value::scalar(3)}, 2);
  EXPECT_EQ(error_of(pair), "smultim2d: You must give 1 or 3 output arguments\n");
}

TEST_F(StochasticCommands, ChecksAndMessages) {
  // Shared arguments for the rows below: n serves as a valid base or resolution, v2 fails the
  // scalar checks and text the numeric ones.
  const Value one = Value::scalar(1), n = Value::scalar(2), v2 = Value::row({1, 2}), text = Value::string("abc");
  // The real part 0.1 would be accepted as epsilon or sigma, so only the imaginary part can cause
  // the refusal.
  const Value cplx = Value::complex_matrix(1, 1, {0.1}, {1});
  const Value unif = Value::string("unifmeas"), logn = Value::string("lognmeas"), us = Value::string("unifspec"),
              ls = Value::string("lognspec");
  // Each row gives the command, its arguments, the number of outputs requested and the full
  // message. The oversized resolutions ask for 2^40, 3^20 = 3486784401 and 4^16 = 4294967296
  // cells. Epsilon is tried below 0, above .5 and at .5 itself, the excluded end. Rows with a zero
  // sigma expect the message for a failed routine call, not one from an argument check.
  const std::vector<CommandRefusal> cases = {
      {"sbinom", {unif}, 1, "sbinom: You must give at least 2 input arguments\n"},
      {"sbinom", {unif, n, one, one}, 1, "sbinom: You must give at most 3 input arguments\n"},
      {"sbinom", {unif, n}, 0, "sbinom: You must give at least 1 output argument\n"},
      {"sbinom", {unif, n}, 3, "sbinom: You must give at most 2 output arguments\n"},
      {"sbinom", {one, n}, 1, "sbinom: The string: str must be a string\n"},
      {"sbinom", {Value::string("meas"), n}, 1, "sbinom: The string: str is not valid\n"},
      {"sbinom", {unif, text}, 1, "sbinom: The resolution: n must be a numeric matrix\n"},
      {"sbinom", {unif, v2}, 1, "sbinom: The resolution: n must be a scalar\n"},
      {"sbinom", {unif, Value::scalar(40)}, 1, "sbinom: The resolution: n is too large: the cells do not fit in memory\n"},
      {"sbinom", {unif, n, text}, 1, "sbinom: The perturbation around weight .5: epsilon must be a numeric matrix\n"},
      {"sbinom", {unif, n, cplx}, 1, "sbinom: The perturbation around weight .5: epsilon must be a real matrix\n"},
      {"sbinom", {unif, n, v2}, 1, "sbinom: The perturbation around weight .5: epsilon must be a scalar\n"},
      {"sbinom", {unif, n, Value::scalar(0.5)}, 1, "sbinom: The perturbation around weight .5: epsilon must be >= 0. and < .5\n"},
      {"sbinom", {logn, n}, 1, "sbinom: You must give 3 input arguments\n"},
      {"sbinom", {logn, n, text}, 1, "sbinom: The standard-deviation: sigma must be a numeric matrix\n"},
      {"sbinom", {logn, n, cplx}, 1, "sbinom: The standard-deviation: sigma must be a real matrix\n"},
      {"sbinom", {logn, n, v2}, 1, "sbinom: The standard-deviation: sigma must be a scalar\n"},
      {"sbinom", {us, n}, 1, "sbinom: You must give 2 output arguments\n"},
      {"sbinom", {us, text}, 2, "sbinom: The # of Hoelder exponents: N must be a numeric matrix\n"},
      {"sbinom", {us, v2}, 2, "sbinom: The # of Hoelder exponents: N must be a scalar\n"},
      {"sbinom", {us, n, one}, 2, "sbinom: You must give 2 input arguments\n"},
      {"sbinom", {ls, n}, 2, "sbinom: You must give 3 input arguments\n"},
      {"sbinom", {ls, n, text}, 2, "sbinom: The standard-deviation: sigma must be a numeric matrix\n"},
      {"sbinom", {ls, n, Value::scalar(0)}, 2, "sbinom: Call of the C function MFAS_lnm1ds failed\n"},
      {"smultim1d", {one, unif}, 1, "smultim1d: You must give at least 3 input arguments\n"},
      {"smultim1d", {one, unif, n, one, one}, 1, "smultim1d: You must give at most 4 input arguments\n"},
      {"smultim1d", {one, unif, n}, 0, "smultim1d: You must give at least 1 output argument\n"},
      {"smultim1d", {one, unif, n}, 3, "smultim1d: You must give at most 2 output arguments\n"},
      {"smultim1d", {text, unif, n}, 1, "smultim1d: The base: b must be a numeric matrix\n"},
      {"smultim1d", {v2, unif, n}, 1, "smultim1d: The base: b must be a scalar\n"},
      {"smultim1d", {n, one, n}, 1, "smultim1d: The string: str must be a string\n"},
      {"smultim1d", {n, us, n}, 1, "smultim1d: The string: str is not valid\n"},
      {"smultim1d", {n, unif, text}, 1, "smultim1d: The resolution: n must be a numeric matrix\n"},
      {"smultim1d", {n, unif, v2}, 1, "smultim1d: The resolution: n must be a scalar\n"},
      {"smultim1d", {Value::scalar(3), unif, Value::scalar(20)}, 1,
       "smultim1d: The resolution: n is too large: the cells do not fit in memory\n"},
      {"smultim1d", {n, unif, n, text}, 1, "smultim1d: The perturbation around weight .5: epsilon must be a numeric matrix\n"},
      {"smultim1d", {n, unif, n, cplx}, 1, "smultim1d: The perturbation around weight .5: epsilon must be a real matrix\n"},
      {"smultim1d", {n, unif, n, v2}, 1, "smultim1d: The perturbation around weight .5: epsilon must be a scalar\n"},
      {"smultim1d", {n, unif, n, Value::scalar(-0.1)}, 1,
       "smultim1d: The perturbation around weight .5: epsilon must be >= 0. and < .5\n"},
      {"smultim1d", {n, logn, n}, 1, "smultim1d: You must give 4 input arguments\n"},
      {"smultim1d", {n, logn, n, text}, 1, "smultim1d: The standard-deviation: sigma must be a numeric matrix\n"},
      {"smultim1d", {n, logn, n, cplx}, 1, "smultim1d: The standard-deviation: sigma must be a real matrix\n"},
      {"smultim1d", {n, logn, n, v2}, 1, "smultim1d: The standard-deviation: sigma must be a scalar\n"},
      {"smultim1d", {n, logn, n, Value::scalar(0)}, 1, "smultim1d: Call of the C routine MFAS_lnm1d failed\n"},
      {"smultim1d", {n, ls, n}, 2, "smultim1d: You must give 4 input arguments\n"},
      {"smultim1d", {n, ls, n, one}, 1, "smultim1d: You must give 2 output arguments\n"},
      {"smultim1d", {n, ls, text, one}, 2, "smultim1d: The # of Hoelder exponents: N must be a numeric matrix\n"},
      {"smultim1d", {n, ls, v2, one}, 2, "smultim1d: The # of Hoelder exponents: N must be a scalar\n"},
      {"smultim1d", {n, ls, n, text}, 2, "smultim1d: The standard-deviation: sigma must be a numeric matrix\n"},
      {"smultim2d", {n, n, unif}, 1, "smultim2d: You must give at least 4 input arguments\n"},
      {"smultim2d", {n, n, unif, n, one, one}, 1, "multim2d: You must give at most 5 input arguments\n"},
      {"smultim2d", {n, n, unif, n}, 0, "smultim2d: You must give at least 1 output argument\n"},
      {"smultim2d", {n, n, unif, n}, 4, "smultim2d: You must give at most 3 output arguments\n"},
      {"smultim2d", {text, n, unif, n}, 1, "smultim2d: The base: bx must be a numeric matrix\n"},
      {"smultim2d", {v2, n, unif, n}, 1, "smultim2d: The base: bx must be a scalar\n"},
      {"smultim2d", {n, text, unif, n}, 1, "smultim2d: The base: by must be a numeric matrix\n"},
      {"smultim2d", {n, v2, unif, n}, 1, "smultim2d: The base: by must be a scalar\n"},
      {"smultim2d", {n, n, one, n}, 1, "smultim2d: The string: str must be a string\n"},
      {"smultim2d", {n, n, ls, n}, 1, "smultim2d: The string: str is not valid\n"},
      {"smultim2d", {n, n, unif, text}, 1, "smultim2d: The resolution: n must be a numeric matrix\n"},
      {"smultim2d", {n, n, unif, v2}, 1, "smultim2d: The resolution: n must be a scalar\n"},
      {"smultim2d", {n, n, unif, Value::scalar(16)}, 1,
       "smultim2d: The resolution: n is too large: the cells do not fit in memory\n"},
      {"smultim2d", {n, n, unif, n, text}, 1, "smultim2d: The perturbation around weight .5: epsilon must be a numeric matrix\n"},
      {"smultim2d", {n, n, unif, n, cplx}, 1, "smultim2d: The perturbation around weight .5: epsilon must be a real matrix\n"},
      {"smultim2d", {n, n, unif, n, v2}, 1, "smultim2d: The perturbation around weight .5: epsilon must be a scalar\n"},
      {"smultim2d", {n, n, unif, n, Value::scalar(0.7)}, 1,
       "smultim2d: The perturbation around weight .5: epsilon must be >= 0. and < .5\n"},
      {"smultim2d", {n, n, logn, n}, 1, "smultim2d: You must give 5 input arguments\n"},
      {"smultim2d", {n, n, logn, n, text}, 1, "smultim2d: The standard-deviation: sigma must be a numeric matrix\n"},
      {"smultim2d", {n, n, logn, n, cplx}, 1, "smultim2d: The standard-deviation: sigma must be a real matrix\n"},
      {"smultim2d", {n, n, logn, n, v2}, 1, "smultim2d: The standard-deviation: sigma must be a scalar\n"},
  };
  expect_refusals(cases);
}

}  // namespace
