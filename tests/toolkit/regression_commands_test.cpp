// The commands monolr and lepskiiap through the stand-in host: outputs in order and shape for
// each kind, optional inputs, rows against columns, fewer outputs than produced, and every
// check with its message.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host_fixture.hpp"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::Refusal;
using vortane::testing::Value;
using Vec = std::vector<double>;

// y = 3x - 1 plus the noise (1, -1, -1, 1), which is orthogonal to 1 and x: every fit is exact.
const Vec kX = {0, 1, 2, 3};
// The line gives -1, 2, 5, 8 at the four abscissae, and adding the noise yields 0, 1, 4, 9. The
// tests rely on these exact fitted values and on residuals of size 1.
const Vec kY = {0, 1, 4, 9};

// Points on y = 2x up to x = 3, then far off: Lepskii's choice is the fit on 4 points.
const Vec kKinkX = {0, 1, 2, 3, 4, 5};
// The line would reach 8 and 10 at the last two points, but the data has 40 and 80. The slope of
// the fit on five points jumps to 84 / 10 = 8.4, far from the 2 of the shorter fits.
const Vec kKinkY = {0, 2, 4, 6, 40, 80};

// The expected dimensions of one output, since equal element counts would not tell a row from a
// column.
struct Shape {
  int rows, cols;
};

// Compares the number of outputs and then each one's dimensions, numbering outputs from 1 in the
// failure text. The fatal check leaves only this helper and not the calling test, but it does keep
// the loop from indexing past the end of out.
void expect_shapes(const std::vector<Value>& out, const std::vector<Shape>& shapes, const char* what) {
  ASSERT_EQ(out.size(), shapes.size()) << what;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_EQ(out[i].rows, shapes[i].rows) << what << ", output " << i + 1;
    EXPECT_EQ(out[i].cols, shapes[i].cols) << what << ", output " << i + 1;
  }
}

// Groups the monolr tests; everything they need comes from the base fixture.
class Monolr : public CommandTest {};

// Three passes over the same data: two rows, two columns, then a row with a column and the kind
// "ls" spelled out. All must agree, which also shows that least squares is the default kind.
// Fitted values come back as a column and residuals as a row whatever the input layout.
TEST_F(Monolr, LeastSquaresFromRowsOrColumns) {
  std::vector<Value> first;
  for (int layout = 0; layout < 3; ++layout) {
    const Value x = layout == 1 ? Value::column(kX) : Value::row(kX);
    const Value y = layout >= 1 ? Value::column(kY) : Value::row(kY);
    auto r = layout == 2 ? call("monolr", {x, y, Value::string("ls")}, 5) : call("monolr", {x, y}, 5);
    ASSERT_TRUE(r.ok()) << error_of(r);
    expect_shapes(r.outputs, {{1, 1}, {1, 1}, {4, 1}, {1, 4}, {1, 1}}, "ls");
    EXPECT_EQ(r.outputs[0], Value::scalar(3));
    EXPECT_EQ(r.outputs[1], Value::scalar(-1));
    EXPECT_EQ(r.outputs[2], Value::column({-1, 2, 5, 8}));
    // Residuals are data minus fit: 0 - (-1) = 1 at the first point.
    EXPECT_EQ(r.outputs[3], Value::row({1, -1, -1, 1}));
    // The sum of squared residuals divided by the number of points, 4 / 4 = 1, with no correction
    // for the two fitted parameters.
    EXPECT_EQ(r.outputs[4], Value::scalar(1));
    // The first layout is the reference that the other two must equal in every output.
    if (layout == 0) first = r.outputs;
    EXPECT_EQ(r.outputs, first) << "layout " << layout;
  }
}

// The zero weight on the fourth point takes it out of the line, although fitted values and
// residuals are still returned for all four points. The intercept follows from the weighted means:
// 1.5 - 2 * 1 = -0.5.
TEST_F(Monolr, WeightedFitWithAndWithoutWeights) {
  // Weights on the first three points only: the fit through (0, 0), (1, 1), (2, 4) weighted
  // 1/4, 1/2, 1/4: mean x = 1, mean y = 1.5, slope (1/4 (-1)(-1.5) + 1/4 (1)(2.5)) / (1/2) = 2.
  auto r = call("monolr", {Value::row(kX), Value::row(kY), Value::string("wls"), Value::column({0.25, 0.5, 0.25, 0})},
                5);
  ASSERT_TRUE(r.ok()) << error_of(r);
  expect_shapes(r.outputs, {{1, 1}, {1, 1}, {4, 1}, {1, 4}, {1, 1}}, "wls");
  EXPECT_DOUBLE_EQ(r.outputs[0].re[0], 2.0);
  EXPECT_DOUBLE_EQ(r.outputs[1].re[0], -0.5);
  // Without weights: uniform ones, the least-squares line.
  auto u = call("monolr", {Value::row(kX), Value::row(kY), Value::string("wls")}, 2);
  ASSERT_TRUE(u.ok()) << error_of(u);
  EXPECT_DOUBLE_EQ(u.outputs[0].re[0], 3.0);
  EXPECT_DOUBLE_EQ(u.outputs[1].re[0], -1.0);
}

// Covers the optional inputs of "pls" in order: the number of iterations, then m and s of the
// normal weights. The iteration count sets the width of the first three outputs, while residuals
// and variance keep one set of values.
TEST_F(Monolr, IteratedFitOptionalInputs) {
  const Value x = Value::row(kX), y = Value::row(kY), pls = Value::string("pls");
  // Defaults: I = 20 iterations, one column of fitted values each.
  auto d = call("monolr", {x, y, pls}, 5);
  ASSERT_TRUE(d.ok()) << error_of(d);
  expect_shapes(d.outputs, {{1, 20}, {1, 20}, {4, 20}, {1, 4}, {1, 1}}, "pls defaults");
  // Balanced residuals about m = 0 keep the weights uniform: every iteration is y = 3x - 1.
  for (double a : d.outputs[0].re) EXPECT_DOUBLE_EQ(a, 3.0);
  // Row 3 is the last abscissa, x = 3, where the line gives 3 * 3 - 1 = 8 in each iteration's
  // column.
  for (int j = 0; j < 20; ++j) EXPECT_DOUBLE_EQ(d.outputs[2].at(3, j), 8.0);
  // I = 2.9 is truncated to 2; m and s given.
  auto g = call("monolr", {x, y, pls, Value::scalar(2.9), Value::scalar(0.5), Value::scalar(0.25)}, 5);
  ASSERT_TRUE(g.ok()) << error_of(g);
  expect_shapes(g.outputs, {{1, 2}, {1, 2}, {4, 2}, {1, 4}, {1, 1}}, "pls I = 2.9");
  // The check after this one looks at the intercept for a reason. The weights are equal at x = 0
  // and 3, and equal at x = 1 and 2, so by symmetry the slope stays 3 in the second iteration and
  // only the intercept moves.
  EXPECT_DOUBLE_EQ(g.outputs[0].re[0], 3.0) << "the first iteration has uniform weights";
  // m = 0.5 favours the points with residual 1 (x = 0 and 3) over those with -1: a new line.
  EXPECT_NE(g.outputs[1].re[1], -1.0);
  // 65538 keeps its low 16 bits: 2 iterations.
  auto wrap = call("monolr", {x, y, pls, Value::scalar(65538)}, 1);
  ASSERT_TRUE(wrap.ok()) << error_of(wrap);
  // 65538 - 65536 = 2, so the column count of the slopes shows how many iterations were run.
  EXPECT_EQ(wrap.outputs[0].cols, 2);
}

// The "mls" kind fits the first 2, 3 and 4 points. Slot k - 1 of the slopes, intercepts and
// variances belongs to the fit on k points. Fitted values and residuals are packed end to end, 2 +
// 3 + 4 = 9 of them, so the fit on all four points starts at offset 2 + 3 = 5.
TEST_F(Monolr, PartialAndVarianceWeightedFitsArePacked) {
  const Value x = Value::row(kX), y = Value::column(kY);
  auto m = call("monolr", {x, y, Value::string("mls")}, 5);
  ASSERT_TRUE(m.ok()) << error_of(m);
  expect_shapes(m.outputs, {{1, 4}, {1, 4}, {1, 9}, {1, 9}, {1, 4}}, "mls");
  EXPECT_DOUBLE_EQ(m.outputs[0].re[3], 3.0);  // the fit on all four points
  EXPECT_DOUBLE_EQ(m.outputs[2].re[8], 8.0);  // its last fitted value, at 5 + 3
  EXPECT_DOUBLE_EQ(m.outputs[4].re[3], 1.0);

  auto ml = call("monolr", {x, y, Value::string("ml")}, 5);
  ASSERT_TRUE(ml.ok()) << error_of(ml);
  expect_shapes(ml.outputs, {{1, 4}, {1, 4}, {1, 9}, {1, 9}, {1, 4}}, "ml");
  // The "ml" kind puts its combined fit in slot 0, which no partial fit uses, so the later slots
  // must equal those of "mls" exactly.
  EXPECT_EQ(ml.outputs[0].re[3], m.outputs[0].re[3]) << "the partial fits stay after the weighted fit";
  EXPECT_TRUE(std::isfinite(ml.outputs[0].re[0]));
}

// With six points there are five partial fits, on 2 to 6 points, and 2 + 3 + 4 + 5 + 6 = 20 packed
// values. The adaptive kind intersects intervals around the partial slopes, shortest fit first,
// and stops when the intersection becomes empty. The first three slopes are 2, and the fourth,
// 8.4, falls outside, so the fit on four points is chosen.
TEST_F(Monolr, AdaptiveFitGivesElevenOutputs) {
  const Value x = Value::column(kKinkX), y = Value::column(kKinkY);
  auto r = call("monolr", {x, y, Value::string("lapls")}, 11);
  ASSERT_TRUE(r.ok()) << error_of(r);
  expect_shapes(r.outputs, {{1, 6}, {1, 6}, {1, 20}, {1, 20}, {1, 6}, {1, 1}, {1, 1}, {1, 6}, {1, 6}, {1, 1}, {1, 1}},
                "lapls");
  // Slot 0 carries the slope of the chosen fit.
  EXPECT_DOUBLE_EQ(r.outputs[0].re[0], 2.0);
  EXPECT_EQ(r.outputs[6], Value::scalar(4)) << "fit on 4 points: a(4) in the host's counting";
  // By default the fits have variances 1, 1/2, 1/3, 1/4, 1/5. The last one divided by the number
  // of fits is 1/25, and 1 + sqrt(-2 ln(1/25)) equals 1 + 2 sqrt(ln 5).
  EXPECT_DOUBLE_EQ(r.outputs[5].re[0], 1 + 2 * std::sqrt(std::log(5.0)));
  // The interval bounds are stored from slot 0 for the fit on 2 points, one place earlier than the
  // slopes. Slot 3 therefore belongs to the fit on 5 points, where the search stopped, and is left
  // at 0.
  EXPECT_EQ(r.outputs[7].re[3], 0.0);
  // Five fits fill at most slots 0 to 4, so the sixth entry of the bounds stays 0.
  EXPECT_EQ(r.outputs[8].re[5], 0.0);
  // The fit on four points is the third one and has variance 1/3. With the default K of 1 its
  // interval 2 ± sqrt(1/3) is the narrowest so far and becomes the final intersection.
  EXPECT_DOUBLE_EQ(r.outputs[9].re[0], 2 - std::sqrt(1.0 / 3));
  EXPECT_DOUBLE_EQ(r.outputs[10].re[0], 2 + std::sqrt(1.0 / 3));

  // Given variances (sigma2[0] is not used) and K: a wide K keeps every fit, so the index is n.
  const Value s2 = Value::row({0, 1, 1, 1, 1, 1});
  auto k = call("monolr", {x, y, Value::string("lapls"), s2, Value::scalar(100)}, 7);
  ASSERT_TRUE(k.ok()) << error_of(k);
  EXPECT_EQ(k.outputs[6], Value::scalar(6));
  // The value depends on the variances and not on the K that was passed: with unit variances it is
  // 1 + sqrt(-2 ln(1/5)), although K is 100 here.
  EXPECT_DOUBLE_EQ(k.outputs[5].re[0], 1 + std::sqrt(2 * std::log(5.0)));
  // K = 0 passes the command, 0.5 too, but the procedure needs K >= 1.
  testing::internal::CaptureStderr();
  auto half = call("monolr", {x, y, Value::string("lapls"), s2, Value::scalar(0.5)}, 5);
  // Each level adds its own line on the way out, innermost first, and the command then reports the
  // failure to the host in a message of its own.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MFAM_lap arguments error\nMFAM_lap error\nMFAM_laplslr error\n");
  EXPECT_EQ(error_of(half), "monolr: Call of the C function MFAM_lr failed\n");
}

// Asking for fewer outputs must shorten the list without disturbing the order or the shapes of
// those that remain.
TEST_F(Monolr, FewerOutputsThanProduced) {
  auto r = call("monolr", {Value::row(kKinkX), Value::row(kKinkY), Value::string("lapls")}, 3);
  ASSERT_TRUE(r.ok()) << error_of(r);
  expect_shapes(r.outputs, {{1, 6}, {1, 6}, {1, 20}}, "lapls, 3 outputs");
  auto one = call("monolr", {Value::row(kX), Value::row(kY)}, 1);
  ASSERT_TRUE(one.ok()) << error_of(one);
  EXPECT_EQ(one.outputs, std::vector<Value>{Value::scalar(3)});
}

TEST_F(Monolr, LinesAloneAreTheWholeFitsLines) {
  // Asked for a and b only, the kinds whose lines do not depend on the fitted values skip those:
  // the lines must be the whole fit's, bit for bit, on data whose sums round.
  Vec x(37), y(37), w(37);
  // Logarithms, sines and weights from 1/3 to 1/7 are not exact in binary, so a sum taken in
  // another order is likely to differ in its last bits and show up in the exact comparison below.
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = std::log(1.0 + 0.37 * static_cast<double>(i));
    y[i] = std::sin(1.3 * static_cast<double>(i)) / 3.0 + 0.1 * static_cast<double>(i);
    w[i] = 1.0 / (3.0 + static_cast<double>(i % 5));
  }
  // Least squares, the weighted fit without and with weights, and the partial fits, in mixed row
  // and column layouts.
  const std::vector<std::vector<Value>> cases = {
      {Value::row(x), Value::row(y)},
      {Value::row(x), Value::column(y), Value::string("wls")},
      {Value::row(x), Value::row(y), Value::string("wls"), Value::row(w)},
      {Value::column(x), Value::row(y), Value::string("mls")},
  };
  for (const auto& in : cases) {
    auto whole = call("monolr", in, 5);
    ASSERT_TRUE(whole.ok()) << error_of(whole);
    // One output asks for the slope alone and two add the intercept; both are held against the
    // same call with all five outputs.
    for (int nout : {1, 2}) {
      auto lines = call("monolr", in, nout);
      ASSERT_TRUE(lines.ok()) << error_of(lines);
      ASSERT_EQ(lines.outputs.size(), static_cast<std::size_t>(nout));
      for (int k = 0; k < nout; ++k) EXPECT_EQ(lines.outputs[k], whole.outputs[k]) << in.size() << " inputs, output " << k;
    }
  }
}

// Two stages of refusal: MFAM_lr rejects empty data for the kinds tried here, while a single point
// gets past it and is rejected by MFAM_mlslr, whose shortest fit takes two points.
TEST_F(Monolr, EmptyInputsAreRefusedBeforeAnyOutput) {
  // The packed outputs would be (0 + 2)(0 - 1) / 2 = -1 wide.
  for (const char* kind : {"ls", "mls", "ml", "lapls"}) {
    // Only one capture of stderr can be open at a time, so each round collects its text before the
    // next begins.
    testing::internal::CaptureStderr();
    auto r = call("monolr", {Value::row({}), Value::matrix(0, 0, {}), Value::string(kind)}, 5);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error_of(r), "monolr: Call of the C function MFAM_lr failed\n") << kind;
    EXPECT_EQ(printed, "MFAM_lr arguments error\n") << kind;
  }
  testing::internal::CaptureStderr();
  auto one = call("monolr", {Value::scalar(1), Value::scalar(2), Value::string("mls")}, 5);
  // Both lines come from MFAM_mlslr and none from MFAM_lr, which shows that one point passed the
  // outer argument check.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MFAM_mlslr arguments error\nMFAM_mlslr error\n");
  EXPECT_EQ(error_of(one), "monolr: Call of the C function MFAM_lr failed\n");
}

// Each entry gives the inputs, the number of outputs asked for and the exact message, doubled
// blanks included.
TEST_F(Monolr, ChecksAndMessages) {
  const Value x = Value::row(kX), y = Value::row(kY), one = Value::scalar(1), v2 = Value::row({1, 2});
  // The complex value has the same length as x, so the size check cannot be what refuses it.
  const Value text = Value::string("abc"), cplx = Value::complex_matrix(1, 4, kX, {1, 1, 1, 1});
  const Value ls = Value::string("ls"), wls = Value::string("wls"), pls = Value::string("pls"),
              mls = Value::string("mls"), lapls = Value::string("lapls");
  // Some entries fix the order of the checks. Six outputs pass the general limit of 11 and fail
  // the limit of 5 for least squares. For "pls", the pair I = 1 and a text m reports I, so the
  // fourth argument is judged before the fifth. Iteration counts are truncated before the test, so
  // 1.9 becomes 1 and is refused. The kind is case sensitive: "LS" is illegal.
  const std::vector<Refusal> cases = {
      {{x}, 1, "monolr: You must give at least 2 input arguments\n"},
      {{x, y, pls, one, one, one, one}, 1, "monolr: You must give at most 6 input arguments\n"},
      {{x, y}, 0, "monolr: You must give at least 1 output argument\n"},
      {{x, y}, 12, "monolr: You must give at most 11 output arguments\n"},
      {{text, y}, 1, "monolr: The abscissa: x must be a numeric matrix\n"},
      {{cplx, y}, 1, "monolr: The abscissa: x must be a real matrix\n"},
      {{x, Value::list({})}, 1, "monolr: The ordinates: y must be a numeric matrix\n"},
      {{x, cplx}, 1, "monolr: The ordinates: y must be a real matrix\n"},
      {{x, Value::row({1, 2, 3})}, 1, "monolr: The abscissa: x & ordinates: y must be of same size\n"},
      {{x, y, one}, 1, "monolr: The string: lrstr must be a string\n"},
      {{x, y, Value::string_matrix(1, 2, {"ls", "ls"})}, 1, "monolr: The string: lrstr must be a string\n"},
      {{x, y, Value::string("LS")}, 1, "monolr: The string: lrstr is illegal\n"},
      {{x, y}, 6, "monolr: You must give at most 5 output arguments for this kind of regression\n"},
      {{x, y, mls}, 11, "monolr: You must give at most 5 output arguments for this kind of regression\n"},
      {{x, y, wls, text}, 1, "monolr: The weights: w must be a numeric matrix\n"},
      {{x, y, wls, Value::row({0.5, 0.5})}, 1, "monolr: The weights: w & abscissa: x must be of same size\n"},
      {{x, y, pls, text}, 1, "monolr: The # of iterations: I must be a numeric matrix\n"},
      {{x, y, pls, v2}, 1, "monolr: The # of iterations: I must be a scalar\n"},
      {{x, y, pls, Value::scalar(1.9)}, 1, "monolr: The # of iterations: I must be >=2\n"},
      {{x, y, pls, Value::scalar(-3)}, 1, "monolr: The # of iterations: I must be >=2\n"},
      {{x, y, pls, Value::scalar(NAN)}, 1, "monolr: The # of iterations: I must be >=2\n"},
      {{x, y, lapls, text}, 1, "monolr: The variance: sigma2_j must be a numeric matrix\n"},
      {{x, y, lapls, cplx}, 1, "monolr: The variance: sigma2_j must be a real matrix\n"},
      {{x, y, lapls, v2}, 1, "monolr: The variance: sigma2_j & ordinates: y must be of same size\n"},
      {{x, y, ls, one}, 1, "monolr: illegal fourth optional argument.\n"},
      {{x, y, mls, one}, 1, "monolr: illegal fourth optional argument.\n"},
      {{x, y, Value::string("ml"), one}, 1, "monolr: illegal fourth optional argument.\n"},
      {{x, y, pls, one, text}, 1, "monolr: The # of iterations: I must be >=2\n"},
      {{x, y, pls, Value::scalar(3), text}, 1, "monolr: The mean of the normal weights: m  must be a numeric matrix\n"},
      {{x, y, pls, Value::scalar(3), v2}, 1, "monolr: The mean of the normal weights: m must be a scalar\n"},
      {{x, y, lapls, x, text}, 1, "monolr: The confidence constant: K must be a numeric matrix\n"},
      {{x, y, lapls, x, v2}, 1, "monolr: The confidence constant: K must be a scalar\n"},
      {{x, y, lapls, x, Value::scalar(-0.1)}, 1, "monolr: The confidence constant: K must be >=0.\n"},
      {{x, y, wls, x, one}, 1, "monolr: illegal fifth optional argument.\n"},
      {{x, y, lapls, x, one, one}, 1, "monolr: illegal sixth optional argument.\n"},
      {{x, y, pls, Value::scalar(3), one, text}, 1,
       "monolr: The variance  of the normal weights: s must be a numeric matrix\n"},
      {{x, y, pls, Value::scalar(3), one, v2}, 1, "monolr: The variance of the normal weights: s must be a scalar\n"},
      {{x, y, pls, Value::scalar(3), one, Value::scalar(0)}, 1,
       "monolr: The variance of the normal weights: s must be >0.\n"},
  };
  expect_refusals("monolr", cases);
}

// Groups the lepskiiap tests, which reach the interval procedure directly, without a regression in
// front of it.
class Lepskiiap : public CommandTest {};

TEST_F(Lepskiiap, ChoosesFromTheHostsData) {
  // With K = 1 the intervals are 1 ± 1 = [0, 2], 1.2 ± 0.5 = [0.7, 1.7] and 5 ± 0.1 = [4.9, 5.1].
  // The first two intersect in [0.7, 1.7] and the third misses that range, so the second estimate
  // is chosen.
  const Vec theta = {1, 1.2, 5}, s2 = {1, 0.25, 0.01};
  for (bool columns : {false, true}) {
    auto make = [&](const Vec& v) { return columns ? Value::column(v) : Value::row(v); };
    auto r = call("lepskiiap", {make(theta), make(s2), Value::scalar(1)}, 6);
    ASSERT_TRUE(r.ok()) << error_of(r);
    expect_shapes(r.outputs, {{1, 1}, {1, 1}, {1, 3}, {1, 3}, {1, 1}, {1, 1}}, "lepskiiap");
    // The last variance divided by the number of estimates, 0.01 / 3, goes under the logarithm.
    EXPECT_DOUBLE_EQ(r.outputs[0].re[0], 1 + std::sqrt(-2 * std::log(0.01 / 3)));
    EXPECT_EQ(r.outputs[1], Value::scalar(2)) << "index 1, counted from 1";
    EXPECT_DOUBLE_EQ(r.outputs[2].re[1], 0.7);
    // The third estimate ended the search, so its lower and upper bounds are left at 0.
    EXPECT_EQ(r.outputs[2].re[2], 0.0);
    EXPECT_EQ(r.outputs[3].re[2], 0.0);
    // The last two outputs are the ends of the final intersection, which is here the whole
    // interval of the second estimate.
    EXPECT_DOUBLE_EQ(r.outputs[4].re[0], 0.7);
    EXPECT_DOUBLE_EQ(r.outputs[5].re[0], 1.7);
  }
}

TEST_F(Lepskiiap, DefaultsAndFewerOutputs) {
  // No variances: 1, 1/2, 1/3, 1/4 and Kc = 1 + 2 sqrt(ln 4); equal estimates: index n.
  auto r = call("lepskiiap", {Value::row({2, 2, 2, 2})}, 2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  ASSERT_EQ(r.outputs.size(), 2u);
  EXPECT_DOUBLE_EQ(r.outputs[0].re[0], 1 + 2 * std::sqrt(std::log(4.0)));
  EXPECT_EQ(r.outputs[1], Value::scalar(4));
  // Variances that are all zero are replaced by the defaults 1/j. The fourth estimate then has
  // variance 1/4, which gives the upper bound checked below; with zero variances taken literally
  // it would be 2.
  auto four = call("lepskiiap", {Value::row({2, 2, 2, 2}), Value::row({0, 0, 0, 0})}, 4);
  ASSERT_TRUE(four.ok()) << error_of(four);
  ASSERT_EQ(four.outputs.size(), 4u);
  EXPECT_DOUBLE_EQ(four.outputs[3].re[3], 2.5) << "2 + sqrt(1/4)";
}

// Here the command itself demands K >= 1, unlike monolr, which lets 0.5 through to the procedure.
TEST_F(Lepskiiap, ChecksAndMessages) {
  const Value t = Value::row({1, 2, 3}), text = Value::string("abc"), one = Value::scalar(1);
  const Value cplx = Value::complex_matrix(1, 3, {1, 2, 3}, {0, 0, 1});
  // The entries run in argument order: counts, estimates, variances, then K. A complex K is
  // reported as not being a scalar. The last two entries pass the command's own checks and fail in
  // MFAM_lap, which refuses a single estimate as well as none.
  const std::vector<Refusal> cases = {
      {{}, 2, "lepskiiap: You must give at least 1 input argument\n"},
      {{t, t, one, one}, 2, "lepskiiap: You must give at most 3 input arguments\n"},
      {{t}, 1, "lepskiiap: You must give at least 2 output argument\n"},
      {{t}, 7, "lepskiiap: You must give at most 6 output arguments\n"},
      {{text}, 2, "lepskiiap: The parameter: theta_hat_j must be a numeric matrix\n"},
      {{cplx}, 2, "lepskiiap: The parameter: theta_hat_j must be a real matrix\n"},
      {{t, text}, 2, "lepskiiap: The variance: sigma2_j must be a numeric matrix\n"},
      {{t, cplx}, 2, "lepskiiap: The variance: sigma2_j must be a real matrix\n"},
      {{t, Value::column({1, 1})}, 2, "lepskiiap: The parameter: theta_hat_j  & variance: sigma2_j must be of same size\n"},
      {{t, t, text}, 2, "lepskiiap: The confidence constant: K must be a numeric matrix\n"},
      {{t, t, Value::row({1, 2})}, 2, "lepskiiap: The confidence constant: K must be a scalar\n"},
      {{t, t, Value::complex_matrix(1, 1, {2}, {1})}, 2, "lepskiiap: The confidence constant: K must be a scalar\n"},
      {{t, t, Value::scalar(0.5)}, 2, "lepskiiap: The confidence constant: K must be >=1.\n"},
      {{Value::scalar(4)}, 2, "lepskiiap: Call of the C function MFAM_lap failed\n"},
      {{Value::row({})}, 2, "lepskiiap: Call of the C function MFAM_lap failed\n"},
  };
  expect_refusals("lepskiiap", cases);
}

}  // namespace
