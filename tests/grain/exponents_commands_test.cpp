// The commands fch1d and mch1d through the stand-in host: defaults, outputs in order and shape
// (one row per scale), rows against columns, fewer outputs than produced, keywords, and every
// check with its message.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "command_checks.hpp"
#include "vortane/exponents.h"
#include "vortane/missing.h"

namespace {

using vortane::testing::Value;
using Vec = std::vector<double>;

// Stands in the results where no exponent can be computed. The tests compare it with plain
// equality, without a tolerance.
constexpr double kMarker = VORTANE_MISSING;

using grain_cases::Check;
using grain_cases::expect_rows_are_blocks;

// Adds nothing to the shared fixture; it only gives the two suites below a common base.
class ExponentCommand : public grain_cases::RefusalTest {};

// A bumpy function of n samples.
Vec bumps(int n) {
  // Growing oscillation with f[0] = 0 and f[10] = sin 3 + 1, about 1.14. It is not constant,
  // because a constant signal would give nothing but markers and could not show rows put in the
  // wrong order.
  Vec f(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) f[static_cast<std::size_t>(i)] = std::sin(0.3 * i) + 0.01 * i * i;
  return f;
}

// The engine's exponents (block-major, N per scale) and scales, for comparison.
void fch1d_engine(const Vec& f, double s_min, double s_max, short J, int prog, int osc, double p, Vec& alpha,
                  Vec& eta) {
  const int n = static_cast<int>(f.size());
  // The engine gets bare pointers, so both buffers need their full size before the call: 40
  // samples and 3 scales take 120 exponents and 3 scales.
  alpha.assign(f.size() * static_cast<std::size_t>(J), 0.0);
  eta.assign(static_cast<std::size_t>(J), 0.0);
  // ASSERT_EQ needs a void function and leaves only this helper when it fails. The calling test
  // then goes on with the zeros assigned above, or with whatever the engine had written.
  ASSERT_EQ(MFAG_fch1d(n, nullptr, f.data(), J, s_min, s_max, prog, osc, p, alpha.data(), eta.data()), 1);
}

class Fch1d : public ExponentCommand {};

TEST_F(Fch1d, DefaultsGiveOneScaleOfFiveSamples) {
  const Vec f = bumps(16);
  Vec alpha, eta;
  // Spells out the defaults in engine terms: sizes from 5 to 5 in one scale, progression code 1
  // ("log"), oscillation code 0 ("osc") and p = 2. A change of a default in the command has to be
  // repeated here.
  fch1d_engine(f, 5, 5, 1, 1, 0, 2, alpha, eta);
  // The orientation of the signal must not matter: the row and the column are both held to the
  // same 1 x 16 result.
  for (const Value& in : {Value::row(f), Value::column(f)}) {
    auto r = call("fch1d", {in}, 2);
    ASSERT_TRUE(r.ok()) << error_of(r);
    ASSERT_EQ(r.outputs.size(), 2u);
    expect_rows_are_blocks(r.outputs[0], alpha, 1, 16);
    // Sizes are given in samples but returned as fractions of the signal, so 5 of 16 samples come
    // back as 0.3125.
    EXPECT_EQ(r.outputs[1], Value::row({5.0 / 16}));
  }
  // Asking for one output must leave out the scales and keep the exponents unchanged.
  auto one = call("fch1d", {Value::row(f)}, 1);
  ASSERT_TRUE(one.ok()) << error_of(one);
  ASSERT_EQ(one.outputs.size(), 1u);
  expect_rows_are_blocks(one.outputs[0], alpha, 1, 16);
}

TEST_F(Fch1d, OneRowPerScaleForEachQuantity) {
  const Vec f = bumps(40);
  // S_min, S_max and J, in samples: three scales between 2 and 10 samples, which the engine
  // returns as fractions of 40.
  const Value scales = Value::row({2, 10, 3});
  struct Row {
    const char* prog;
    int prog_code;
    const char* osc;
    int osc_code;
    double p;
  } rows[] = {{"lin", 0, "osc", 0, 2},    {"log", 1, "oscdelta", 2, 2}, {"lin", 0, "linfty", 3, 2},
              {"log", 1, "l1.5", 4, 1.5}, {"lin", 0, "l3", 4, 3}};
  // Pairs the keywords with the codes the engine takes. "l1.5" and "l3" share code 4 and differ
  // only in the number after the l, which the command must pass on as p; the other rows run the
  // engine with p = 2.
  for (const Row& row : rows) {
    Vec alpha, eta;
    fch1d_engine(f, 2, 10, 3, row.prog_code, row.osc_code, row.p, alpha, eta);
    auto r = call("fch1d", {Value::column(f), scales, Value::string(row.prog), Value::string(row.osc)}, 2);
    ASSERT_TRUE(r.ok()) << error_of(r);
    expect_rows_are_blocks(r.outputs[0], alpha, 3, 40);
    EXPECT_EQ(r.outputs[1], Value::row(eta)) << row.osc;
  }
  // J is truncated toward zero and kept to 16 bits: 3.9 and 65539 both give 3 scales.
  for (double J : {3.9, 65539.0}) {
    // 65539 is 65536 + 3, so its low 16 bits hold 3. The same conversion turns 0.9 and 65536 into
    // 0, which the refusal table below expects to be rejected.
    auto r = call("fch1d", {Value::row(f), Value::column({2, 10, J})}, 2);
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_EQ(r.outputs[1].cols, 3) << J;
  }
  // On a constant function no exponent can be computed.
  auto flat = call("fch1d", {Value::row(Vec(20, 1.5)), Value::row({1, 4, 2})}, 1);
  ASSERT_TRUE(flat.ok()) << error_of(flat);
  // 20 samples at 2 scales give 40 entries, and a single one that is not the marker fails the
  // test.
  for (double a : flat.outputs[0].re) EXPECT_EQ(a, kMarker);
}

TEST_F(Fch1d, AGeometricLastScaleOfTheWholeSignalIsTheLinearOne) {
  // The running product ends at 1 - 5.6e-16 for 1024 samples: the whole signal all the same, so
  // its row is the linear progression's (markers, or the same exponents), not values of 1e16.
  const Vec f = bumps(1024);
  // Repeated for several kinds of oscillation, since a last scale that falls just short of 1 must
  // be treated as the whole signal in all of these.
  for (const char* osc : {"osc", "oscdelta", "linfty", "l2"}) {
    // Going from 1/1024 to 1 in four geometric scales takes a factor of 1024^(1/3), about 10.08.
    // It has no exact binary form, so the repeated product can miss 1 by rounding.
    auto geometric = call("fch1d", {Value::row(f), Value::row({1, 1024, 4}), Value::string("log"), Value::string(osc)}, 1);
    auto linear = call("fch1d", {Value::row(f), Value::row({1, 1024, 4}), Value::string("lin"), Value::string(osc)}, 1);
    ASSERT_TRUE(geometric.ok() && linear.ok()) << osc;
    // Values are stored column by column with 4 rows, so the last scale of sample i is at i * 4 +
    // 3: entries 3, 7, 11 and so on. Only this row is compared, because the two progressions
    // differ in the scales between.
    for (std::size_t i = 0; i < f.size(); ++i)
      EXPECT_EQ(geometric.outputs[0].re[i * 4 + 3], linear.outputs[0].re[i * 4 + 3]) << osc << " at " << i;
  }
}

TEST_F(Fch1d, ChecksAndMessages) {
  const Value f = Value::row(bumps(8));
  const Value text = Value::string("osc");
  // Three entries, the length of a scale vector, so that in that position the imaginary part is
  // what gets it refused and not the size.
  const Value cplx = Value::complex_matrix(1, 3, {1, 2, 1}, {0, 1, 0});
  // Valid for the 8 samples of f, so that the rows using it get past the scale checks and reach
  // the keyword checks.
  const Value ok = Value::row({1, 2, 2});
  // Each row holds the inputs, the number of outputs asked for and the expected message. Arguments
  // before the faulty one are valid, because the checks stop at the first failure. NaN is reported
  // as a bad S_min. J = 0.9 and J = 65536 both convert to 0. The last two rows pass the command's
  // own checks and fail in the engine, as 5 exceeds 4 samples and 9 exceeds 8.
  const std::vector<Check> checks = {
      {{}, 1, "fch1d: You must give at least 1 input argument\n"},
      {{f, ok, Value::string("log"), text, text}, 1, "fch1d: You must give at most 4 input arguments\n"},
      {{f}, 0, "fch1d: You must give at least 1 output argument\n"},
      {{f}, 3, "fch1d: You must give at most 2 output arguments\n"},
      {{text}, 1, "fch1d: The function: f_x must be a numeric matrix\n"},
      {{cplx}, 1, "fch1d: The function: f_x must be a real matrix\n"},
      {{Value::matrix(1, 0, {})}, 1, "fcfg1d: The size of function f_x: must be >0\n"},
      {{Value::matrix(0, 0, {})}, 1, "fcfg1d: The size of function f_x: must be >0\n"},
      {{f, text}, 1, "fch1d: The vector: [S_min S_max J] must be a numeric matrix\n"},
      {{f, cplx}, 1, "fch1d: The vector: [S_min S_max J] must be a real matrix\n"},
      {{f, Value::row({1, 2})}, 1, "fch1d: The vector: [S_min S_max J] is illegal\n"},
      {{f, Value::row({0.5, 2, 2})}, 1, "fch1d: The minimum size: S_min must be >=1.\n"},
      {{f, Value::row({NAN, 2, 2})}, 1, "fch1d: The minimum size: S_min must be >=1.\n"},
      {{f, Value::row({3, 2, 2})}, 1, "fch1d: The maximum size: S_max must be >=S_min\n"},
      {{f, Value::row({1, 2, 0.9})}, 1, "fch1d: The # of scales: J must be >=1\n"},
      {{f, Value::row({1, 2, 65536})}, 1, "fch1d: The # of scales: J must be >=1\n"},
      {{f, ok, ok}, 1, "fch1d: The string: progstr must be a string\n"},
      {{f, ok, Value::string("LOG")}, 1, "fch1d: The string: progstr is illegal\n"},
      {{f, ok, Value::string("log"), ok}, 1, "fch1d: The string: oscstr must be a string\n"},
      {{f, ok, Value::string("log"), Value::string("Osc")}, 1, "fch1d: The string: oscstr is illegal\n"},
      {{f, ok, Value::string("log"), Value::string("l0.5")}, 1, "fch1d: The parameter: p must be >=1.\n"},
      {{f, ok, Value::string("log"), Value::string("l")}, 1, "fch1d: The parameter: p must be >=1.\n"},
      // Four samples with the default [5 5 1]: the box size exceeds the signal.
      {{Value::row({1, 2, 3, 4})}, 1, "fch1d: Call of the C function MFAG_fch1d failed\n"},
      {{f, Value::row({2, 9, 2})}, 2, "fch1d: Call of the C function MFAG_fch1d failed\n"},
  };
  expect_refusals("fch1d", checks);
  // "linfty" leaves p at 2 and does not use it.
  auto r = call("fch1d", {f, ok, Value::string("log"), Value::string("linfty")}, 1);
  // "linfty" begins with the same letter as the "l" and number form, so it must be recognised as a
  // word of its own; read as a number, its tail would be refused as a bad p.
  EXPECT_TRUE(r.ok()) << error_of(r);
}

class Mch1d : public ExponentCommand {};

// Eight cells of total mass 1. The third is empty, so that the marker turns up among ordinary
// exponents.
const Vec kCells = {0.1, 0.2, 0.0, 0.3, 0.15, 0.05, 0.1, 0.1};

TEST_F(Mch1d, OnlyTheMeasureGivesTheCellExponents) {
  for (const Value& in : {Value::row(kCells), Value::column(kCells)}) {
    auto r = call("mch1d", {in}, 3);
    ASSERT_TRUE(r.ok()) << error_of(r);
    ASSERT_EQ(r.outputs.size(), 3u);
    ASSERT_EQ(r.outputs[0].rows, 1);
    ASSERT_EQ(r.outputs[0].cols, 8);
    // Without a scale vector the ball is one cell wide, 1/8 of the support.
    EXPECT_EQ(r.outputs[1], Value::row({1.0 / 8}));
    ASSERT_EQ(r.outputs[2].cols, 8);
    for (int i = 0; i < 8; ++i) {
      const double mu = kCells[static_cast<std::size_t>(i)];
      // The exponent is ln mu / ln eta with eta = 1/8: a cell of 0.2 gives 1.609 / 2.079, about
      // 0.774. The empty cell is tested first, since its logarithm is infinite.
      EXPECT_EQ(r.outputs[0].at(0, i), mu == 0 ? kMarker : -std::log(mu) / std::log(8.0)) << i;
      EXPECT_DOUBLE_EQ(r.outputs[2].at(0, i), i / 8.0);
    }
  }
  // Two cells per ball: the abscissae step by the scale.
  auto two = call("mch1d", {Value::row(kCells), Value::row({2, 2, 1})}, 3);
  ASSERT_TRUE(two.ok()) << error_of(two);
  // The first ball covers cells 0 and 1, with content 0.3 at scale 2/8: ln 0.3 / ln 0.25 is about
  // 0.868.
  EXPECT_DOUBLE_EQ(two.outputs[0].at(0, 0), std::log(0.1 + 0.2) / std::log(0.25));
  // The step is 0.25 here and not the cell width, so the eighth abscissa is 1.75.
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(two.outputs[2].at(0, i), 2.0 * i / 8);
}

TEST_F(Mch1d, OneRowPerScaleAsTheEngineComputes) {
  struct Row {
    const char* prog;
    int prog_code;
    const char* ball;
    int ball_code;
    Vec scales;
    int M;
  } rows[] = {{"lin", 0, "cent", 2, {1, 4, 3}, 20},
              {"log", 1, "star", 1, {1, 2, 2}, 8},
              {"log", 1, "asym", 0, {1, 6, 4}, 11},
              {"dec", 2, "asym", 0, {2, 4, 2}, 9}};
  // M is kept at 8 or more, as the engine refuses fewer points than cells. The star row stops at
  // size 2, because that ball is three times as wide: 6/8 fits in the support, while size 3 would
  // need 9/8.
  for (const Row& row : rows) {
    // J is read from the same vector that the command receives, so the buffers and the expected
    // row count cannot drift apart.
    const auto J = static_cast<short>(row.scales[2]);
    const auto size = static_cast<std::size_t>(row.M) * static_cast<std::size_t>(J);
    Vec alpha(size), eta(static_cast<std::size_t>(J)), x(size);
    ASSERT_EQ(MFAG_mch1d(8, nullptr, kCells.data(), row.prog_code, row.ball_code, J, row.scales[0], row.scales[1],
                         row.M, eta.data(), x.data(), alpha.data()),
              1);
    // The extra 0.7 shows that the number of points is truncated, not rounded: 20.7 must still
    // give rows of 20 values.
    const std::vector<Value> in = {Value::column(kCells), Value::row(row.scales), Value::string(row.prog),
                                   Value::string(row.ball), Value::scalar(row.M + 0.7)};
    // Fewer outputs than the engine computes must be accepted, and those returned must keep their
    // order: exponents, scales, abscissae.
    for (int nout = 1; nout <= 3; ++nout) {
      auto r = call("mch1d", in, nout);
      ASSERT_TRUE(r.ok()) << error_of(r);
      ASSERT_EQ(r.outputs.size(), static_cast<std::size_t>(nout));
      expect_rows_are_blocks(r.outputs[0], alpha, J, row.M);
      if (nout >= 2) {
        EXPECT_EQ(r.outputs[1], Value::row(eta)) << row.prog;
      }
      // Abscissae have the layout of the exponents, one row per scale, since the positions change
      // with the size of the ball.
      if (nout == 3) expect_rows_are_blocks(r.outputs[2], x, J, row.M);
    }
  }
}

TEST_F(Mch1d, GridOfLeftEnds) {
  // The grid is searched for the balls and gives the abscissae of the single-scale case.
  const Vec grid = {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875};
  auto r = call("mch1d", {Value::row(kCells), Value::row({1, 1, 1}), Value::string("log"), Value::string("asym"),
                          Value::scalar(8), Value::row(grid)},
                3);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.outputs[2], Value::row(grid));
  // Relies on the defaults "log", "asym" and one point per cell, which the gridded call has to
  // spell out to reach its sixth argument. The grid holds the same left ends k/8 that are implied
  // without one, so the exponents must agree up to rounding.
  auto plain = call("mch1d", {Value::row(kCells), Value::row({1, 3, 2})}, 1);
  auto gridded = call("mch1d", {Value::row(kCells), Value::row({1, 3, 2}), Value::string("log"),
                                Value::string("asym"), Value::scalar(8), Value::row(grid)},
                      1);
  ASSERT_TRUE(plain.ok() && gridded.ok()) << error_of(plain) << error_of(gridded);
  for (std::size_t k = 0; k < plain.outputs[0].re.size(); ++k)
    EXPECT_NEAR(gridded.outputs[0].re[k], plain.outputs[0].re[k], 1e-12) << k;
}

TEST_F(Mch1d, ChecksAndMessages) {
  const Value mu = Value::row(kCells);
  const Value text = Value::string("log");
  const Value cplx = Value::complex_matrix(1, 3, {1, 2, 1}, {0, 1, 0});
  // Fits the 8 cells, so that the rows using it reach the checks of the later arguments.
  const Value ok = Value::row({1, 2, 2});
  const Value log = Value::string("log"), asym = Value::string("asym"), eight = Value::scalar(8);
  // Same layout as the fch1d table. The intervals must match the shape of the measure: 8 values in
  // a column are refused against a row of 8 cells. The last five rows pass the command's checks
  // and are left to the engine: 7 points for 8 cells, a huge negative or NaN number of points, a
  // star ball of 3 x 3/8 = 9/8, wider than the support, and a size of 9 cells out of 8.
  const std::vector<Check> checks = {
      {{}, 1, "mch1d: You must give at least 1 input argument\n"},
      {{mu, ok, log, asym, eight, mu, mu}, 1, "mch1d: You must give at most 6 input arguments\n"},
      {{mu}, 0, "mch1d: You must give at least 1 output argument\n"},
      {{mu}, 4, "mch1d: You must give at most 3 output arguments\n"},
      {{text}, 1, "mch1d: The measure: mu_n must be a numeric matrix\n"},
      {{cplx}, 1, "mch1d: The measure: mu_n must be a real matrix\n"},
      {{Value::matrix(1, 0, {})}, 1, "mch1d: The size of measure: mu_n must be >0\n"},
      {{mu, text}, 1, "mch1d: The vector: [S_min S_max J] must be a numeric matrix\n"},
      {{mu, cplx}, 1, "mch1d: The vector: [S_min S_max J] must be a real matrix\n"},
      {{mu, Value::row({1, 2, 2, 2})}, 1, "mch1d: The vector: [S_min S_max J] is illegal\n"},
      {{mu, Value::row({0, 2, 2})}, 1, "mch1d: The minimum size: S_min must be >=1.\n"},
      {{mu, Value::row({2, 1.5, 2})}, 1, "mch1d: The maximum size: S_max must be >=S_min\n"},
      {{mu, Value::row({1, 2, -1})}, 1, "mch1d: The # of scales: J must be >=1\n"},
      {{mu, ok, ok}, 1, "mch1d: The string: progstr must be a string\n"},
      {{mu, ok, Value::string("Log")}, 1, "mch1d: The string: progstr is illegal\n"},
      {{mu, ok, log, ok}, 1, "mch1d: The string: ballstr must be a string\n"},
      {{mu, ok, log, Value::string("ball")}, 1, "mch1d: The string: ballstr is illegal\n"},
      {{mu, ok, log, asym, text}, 1, "mch1d: The # of points: M must be a numeric matrix\n"},
      {{mu, ok, log, asym, ok}, 1, "mch1d: The # of points: M must be a scalar\n"},
      {{mu, ok, log, asym, eight, text}, 1, "mch1d: The intervals: I_n must be a numeric matrix\n"},
      {{mu, ok, log, asym, eight, cplx}, 1, "mch1d: The intervals: I_n must be a real matrix\n"},
      {{mu, ok, log, asym, eight, Value::column(kCells)}, 1, "mch1d: The # of intervals: I_n & measures must be equal\n"},
      {{mu, ok, log, asym, eight, Value::matrix(0, 8, {})}, 1,
       "mch1d: The # of intervals: I_n & measures must be equal\n"},
      {{mu, ok, log, asym, Value::scalar(7)}, 1, "mch1d: Call of the C function MFAG_mch1d failed\n"},
      {{mu, ok, log, asym, Value::scalar(-1e300)}, 1, "mch1d: Call of the C function MFAG_mch1d failed\n"},
      {{mu, ok, log, asym, Value::scalar(NAN)}, 1, "mch1d: Call of the C function MFAG_mch1d failed\n"},
      {{mu, Value::row({3, 3, 1}), log, Value::string("star")}, 1, "mch1d: Call of the C function MFAG_mch1d failed\n"},
      {{mu, Value::row({1, 9, 2})}, 1, "mch1d: Call of the C function MFAG_mch1d failed\n"},
  };
  expect_refusals("mch1d", checks);
}

}  // namespace
