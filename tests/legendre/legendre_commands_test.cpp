// The commands mdzq1d, mdzq2d, reynitq and mdfl1d through the stand-in host: defaults, output
// shapes, the chain mdzq1d -> reynitq, and the checks with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host_fixture.hpp"

#include "binomial.hpp"

namespace {

using vortane::testing::CommandRefusal;
using vortane::testing::CommandTest;
using vortane::testing::Value;
using Vec = std::vector<double>;

using test_measures::binomial;
using test_measures::binomial_tau;

// Adds nothing to CommandTest; it gives these tests their own suite name while call, error_of and
// expect_refusals stay reachable unqualified.
class Legendre : public CommandTest {};

// With no bounds given, the partition is derived from the length alone: 1024 = 2^10 gives 10 rows
// in Z, one per partition, and one column per exponent.
TEST_F(Legendre, Mdzq1dDefaultsFromTheNaturalBase) {
  // 1024 cells of full support: base 2, J = 10 partitions.
  const Vec mu = binomial(10, 0.3);
  const Value q = Value::row({0, 1, 2});
  // The same 1024 cells as a row and as a column must give identical shapes and sums, so the
  // orientation of the measure does not matter.
  for (const Value& m : {Value::row(mu), Value::column(mu)}) {
    auto r = call("mdzq1d", {m, q}, 2);
    ASSERT_TRUE(r.ok()) << error_of(r);
    // Both references point into r, so r has to stay alive and its outputs untouched while they
    // are read.
    const Value &Z = r.outputs[0], &scales = r.outputs[1];
    // The shape checks are ASSERTs because the element reads below would run past the data if a
    // dimension were smaller than expected.
    ASSERT_EQ(Z.rows, 10);
    ASSERT_EQ(Z.cols, 3);
    ASSERT_EQ(scales.rows, 1);
    ASSERT_EQ(scales.cols, 10);
    // logpart: counts from 1 to 512 (floored), scales 512 / n.
    EXPECT_EQ(scales.re[0], 512.0);
    EXPECT_EQ(scales.re[9], 1.0);
    // A scale is the largest count over the current one, so 512 / scale gives the count back:
    // scale 512 means 1 interval, scale 1 means 512. The cascade has no zero cell, hence q = 0
    // counts each interval, and its mass is (0.3 + 0.7)^10 = 1.
    for (int i = 0; i < 10; ++i) {
      EXPECT_NEAR(Z.at(i, 0), 512.0 / scales.re[i], 1e-9) << i;  // q = 0 counts the intervals
      EXPECT_NEAR(Z.at(i, 1), 1.0, 1e-12) << i;                  // q = 1: the total mass
    }
  }
  // With "decsize" the bounds are interval sizes in cells, so the rows run the other way, from
  // finest to coarsest: size 1 leaves 1024 intervals in row 0, size 512 leaves 2 in row 9.
  auto d = call("mdzq1d", {Value::row(mu), q, Value::row({1, 512, 10}), Value::string("decsize")}, 2);
  ASSERT_TRUE(d.ok()) << error_of(d);
  EXPECT_EQ(d.outputs[1], Value::row({1, 2, 4, 8, 16, 32, 64, 128, 256, 512}));
  EXPECT_EQ(d.outputs[0].at(0, 0), 1024.0);
  EXPECT_EQ(d.outputs[0].at(9, 0), 2.0);
  // With one output requested, the scales must not be returned at all, even though the call
  // computes over the same partitions.
  auto one = call("mdzq1d", {Value::row(mu), q}, 1);
  ASSERT_TRUE(one.ok()) << error_of(one);
  ASSERT_EQ(one.outputs.size(), 1u);
}

TEST_F(Legendre, Mdzq1dExplicitBoundsUseOnlyTheirPair) {
  const Vec mu = binomial(10, 0.3);
  // "decsize" with sizes 2 ... 64: the counts pair keeps 2 ... 1024, which does not fit 1024
  // cells but is not used, so the call runs.
  auto r = call("mdzq1d", {Value::row(mu), Value::row({1}), Value::row({2, 64, 6}), Value::string("decsize")}, 2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  // Sizes are reported relative to the smallest one: 2, 4, ..., 64 divided by 2 gives 1, 2, ...,
  // 32.
  EXPECT_EQ(r.outputs[1], Value::row({1, 2, 4, 8, 16, 32}));
  // Here the bounds are interval counts, 4 to 256 in 7 steps, and the first scale is the largest
  // count over the smallest, 256 / 4 = 64.
  auto l = call("mdzq1d", {Value::row(mu), Value::row({1}), Value::row({4, 256, 7}), Value::string("linpart")}, 2);
  ASSERT_TRUE(l.ok()) << error_of(l);
  EXPECT_EQ(l.outputs[1].cols, 7);
  EXPECT_EQ(l.outputs[1].re[0], 64.0);
}

// Feeds Z and the scales of one command straight into the other, which also pins that their
// layouts agree: Z is 10 x 5, with one row per scale and one column per exponent.
TEST_F(Legendre, ReynitqOnTheOutputOfMdzq1d) {
  const double p0 = 0.3;
  const Vec mu = binomial(10, p0);
  const Vec q = {-2, 0, 1, 2, 3};
  auto z = call("mdzq1d", {Value::row(mu), Value::row(q), Value::row({1, 512, 10}), Value::string("decsize")}, 2);
  ASSERT_TRUE(z.ok()) << error_of(z);
  auto r = call("reynitq", {z.outputs[0], Value::row(q), z.outputs[1], Value::string("ls")}, 2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  const Value &tau = r.outputs[0], &D = r.outputs[1];
  ASSERT_EQ(tau.rows, 5);
  ASSERT_EQ(tau.cols, 1);
  ASSERT_EQ(D.rows, 1);
  ASSERT_EQ(D.cols, 5);
  // For intervals of 2^j cells the cascade gives Z = (0.3^q + 0.7^q)^(10 - j), so log2 Z is
  // exactly linear in j with slope tau(q) and the fit has only rounding error. For q = 2, 0.09 +
  // 0.49 = 0.58 and tau is about 0.786.
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(tau.re[j], binomial_tau(p0, q[j]), 1e-9) << q[j];
  EXPECT_NEAR(tau.re[2], 0.0, 1e-12);
  // The dimensions are D(q) = tau(q) / (q - 1), so the divisors are -3 for q = -2 and 2 for q = 3.
  // At q = 1 this would be 0 / 0, which is why that entry needs a marker.
  EXPECT_NEAR(D.re[0], tau.re[0] / -3, 1e-12);
  EXPECT_EQ(D.re[2], 1e6);  // no value at q = 1: the missing-value marker
  EXPECT_NEAR(D.re[4], tau.re[4] / 2, 1e-12);
}

TEST_F(Legendre, Mdzq2dOnAProductMeasure) {
  const int N = 64;
  const Vec a = binomial(6, 0.3), b = binomial(6, 0.4);
  // The masses of a and b each sum to 1, so the product does too. Swapping r and c would only
  // transpose the grid, which leaves the sums over square boxes unchanged.
  Vec mu(N * N);
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) mu[r + N * c] = a[r] * b[c];
  const Vec q = {0, 1, 2};
  auto d = call("mdzq2d", {Value::matrix(N, N, mu), Value::row(q)}, 2);
  ASSERT_TRUE(d.ok()) << error_of(d);
  ASSERT_EQ(d.outputs[0].rows, 6);
  ASSERT_EQ(d.outputs[0].cols, 3);
  // Unlike the one-dimensional command, the default here lists sizes: 64 = 2^6 gives six squares
  // with sides from 1 to 32 cells, finest first.
  EXPECT_EQ(d.outputs[1], Value::row({1, 2, 4, 8, 16, 32}));
  for (int i = 0; i < 6; ++i) {
    // A side of 2^i cells cuts the grid into (64 / 2^i)^2 = 4^(6 - i) squares: 4096 for i = 0, 4
    // for i = 5.
    const double boxes = std::pow(4.0, 6 - i);
    EXPECT_EQ(d.outputs[0].at(i, 0), boxes);
    EXPECT_NEAR(d.outputs[0].at(i, 1), 1.0, 1e-12);
    // Box masses are products of an interval mass of a and one of b, so the sum of squares splits
    // into two one-dimensional sums. For i = 5 it is 0.58 * 0.52 = 0.3016.
    const double s = std::pow(0.3 * 0.3 + 0.7 * 0.7, 6 - i) * std::pow(0.4 * 0.4 + 0.6 * 0.6, 6 - i);
    EXPECT_NEAR(d.outputs[0].at(i, 2), s, 1e-12);
  }
  // Equal squares are computed too, not left unwritten.
  auto l = call("mdzq2d", {Value::matrix(N, N, mu), Value::row(q), Value::row({2, 32, 5}), Value::string("logpart")}, 2);
  ASSERT_TRUE(l.ok()) << error_of(l);
  for (int i = 0; i < 5; ++i) {
    // The number of squares per side, recovered from the scale 32 / n: the first partition has n =
    // 2, scale 16 and 4 squares in total.
    const double n = 32 / l.outputs[1].re[i];
    EXPECT_NEAR(l.outputs[0].at(i, 0), n * n, 1e-9);
    EXPECT_NEAR(l.outputs[0].at(i, 1), 1.0, 1e-12);
  }
}

// Checks the spectrum together with the three optional outputs behind it: the partition sums (10
// scales by 11 exponents), the scales and tau.
TEST_F(Legendre, Mdfl1dBinomialSpectrum) {
  const double p0 = 0.3;
  const Vec mu = binomial(10, p0);
  Vec q;
  // Entry k of q holds k - 5, so index 5 is q = 0 in each per-exponent output below.
  for (int k = -5; k <= 5; ++k) q.push_back(k);
  auto r = call("mdfl1d", {Value::row(mu), Value::row(q), Value::row({1, 512, 10}), Value::string("decsize"),
                           Value::string("ls")},
                5);
  ASSERT_TRUE(r.ok()) << error_of(r);
  const Value &alpha = r.outputs[0], &f = r.outputs[1];
  ASSERT_EQ(alpha.cols, 11);
  ASSERT_EQ(f.cols, 11);
  EXPECT_EQ(r.outputs[2].rows, 10);
  EXPECT_EQ(r.outputs[2].cols, 11);
  EXPECT_EQ(r.outputs[3].cols, 10);
  ASSERT_EQ(r.outputs[4].cols, 11);
  for (int k = 0; k < 11; ++k) {
    EXPECT_NEAR(r.outputs[4].re[k], binomial_tau(p0, q[k]), 1e-9);
    // The exact alpha(q) is a weighted mean of -log2(0.7), about 0.515, and -log2(0.3), about
    // 1.737, with positive weights. It therefore stays strictly between them for each finite q.
    EXPECT_GT(alpha.re[k], -std::log2(1 - p0));
    EXPECT_LT(alpha.re[k], -std::log2(p0));
  }
  // At q = 0 the Legendre transform q * alpha - tau reduces to -tau(0) = log2(2) = 1, the
  // dimension of the full support and the top of the spectrum.
  EXPECT_NEAR(f.re[5], 1.0, 1e-9);
  // The default (logpart, counts from the natural base) on the same measure: a concave
  // spectrum whose top is near 1.
  auto d = call("mdfl1d", {Value::row(mu), Value::row(q)}, 2);
  ASSERT_TRUE(d.ok()) << error_of(d);
  // The maximum is searched for instead of read at q = 0, and the tolerance is much wider than for
  // the explicit sizes above.
  double top = -1;
  for (double v : d.outputs[1].re) top = std::max(top, v);
  EXPECT_NEAR(top, 1.0, 0.05);
  EXPECT_EQ(d.outputs.size(), 2u);
}

TEST_F(Legendre, AnEmptyMeasureHasNoNaturalBase) {
  // Without bounds the natural base of the length is asked for, also for no cells at all:
  // MFAM_base refuses 0 on the standard output, J stays 0 and the engine refuses the call.
  const struct {
    const char* name;
    // mdfl1d needs at least 2 outputs; asking for 1 would be refused by the argument check before
    // the engine is reached.
    int nout;
    const char* message;
  } rows[] = {{"mdzq1d", 1, "mdzq1d: Call of the C function MFAL_mdZq1d error\n"},
              {"mdzq2d", 1, "mdzq2d: Call of the C function MFAL_mdZq2d error\n"},
              {"mdfl1d", 2, "mdfl1d: Call of the C function MFAL_mdfl1d failed\n"}};
  for (const auto& row : rows) {
    // Capture must be started and fetched once per row, since Google Test allows one stdout
    // capture at a time. The exact comparison also requires the line to be printed once, with
    // nothing else around it.
    testing::internal::CaptureStdout();
    auto r = call(row.name, {Value::matrix(0, 0, {}), Value::row({0, 1})}, row.nout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MFAM_base arguments error\n") << row.name;
    EXPECT_EQ(error_of(r), row.message);
  }
}

TEST_F(Legendre, ChecksAndMessages) {
  // A valid measure and two valid exponents, so that a row changing one argument reaches the check
  // meant for that argument.
  const Value mu = Value::row(Vec(1024, 1.0 / 1024)), q = Value::row({0, 1});
  const Value cplx = Value::complex_matrix(1, 2, {1, 2}, {0, 1}), text = Value::string("x");
  // Each row gives the command, its arguments, the number of outputs and the expected text.
  // Prefixes are part of that text and need not match the command called: mdzq2d with a bad
  // partition string reports under mcfg1d. In the reynitq rows q has 2 values, so a 2 x 3 Z trips
  // the exponent check, a 3 x 2 Z the scale check, and 2 x 2 passes both. A single scale passes
  // them too but gives one point, too few for a slope.
  const std::vector<CommandRefusal> rows = {
      {"mdzq1d", {mu}, 1, "mdzq1d: You must give at least 2 input arguments\n"},
      {"mdzq1d", {mu, q, Value::row({1, 8, 3}), Value::string("logpart"), q}, 1,
       "mdzq1d: You must give at least 4 input arguments\n"},
      {"mdzq1d", {mu, q}, 0, "mdzq1d: You must give at most 1 output argument\n"},
      {"mdzq1d", {mu, q}, 3, "mdzq1d: You must give at most 2 output arguments\n"},
      {"mdzq1d", {text, q}, 1, "mdzq1d: The measure: mu_n must be a numeric matrix\n"},
      {"mdzq1d", {cplx, q}, 1, "mdzq1d: The measure: mu_n must be a real matrix\n"},
      {"mdzq1d", {mu, text}, 1, "mdzq1d: The exponents: q must be a numeric matrix\n"},
      {"mdzq1d", {mu, cplx}, 1, "mdzq1d: The exponents: q must be a real matrix\n"},
      {"mdzq1d", {mu, q, text}, 1, "mdzq1d: The vector: [min max J] must be a numeric matrix\n"},
      {"mdzq1d", {mu, q, Value::row({1, 8})}, 1, "mdzq1d: The vector: [min max J] is illegal\n"},
      {"mdzq1d", {mu, q, Value::row({2, 64, -3})}, 1, "mdzq1d: The vector: [min max J] is illegal\n"},
      {"mdzq1d", {mu, q, Value::row({2, 64, 6}), Value::scalar(1)}, 1, "mcfg1d: The string: partstr must be a string\n"},
      {"mdzq1d", {mu, q, Value::row({2, 64, 6}), Value::string("lin")}, 1, "mcfg1d: The string: partstr is illegal\n"},
      {"mdzq1d", {mu, Value::matrix(1, 0, {})}, 1, "mdzq1d: The exponents: q must hold 1 to 32767 values\n"},
      {"mdzq1d", {Value::row(Vec(1000, 1.0)), q}, 1, "mdzq1d: Call of the C function MFAL_mdZq1d error\n"},
      {"mdzq1d", {Value::matrix(1, 0, {}), q}, 1, "mdzq1d: Call of the C function MFAL_mdZq1d error\n"},
      {"mdzq1d", {mu, q, Value::row({2, 1024, 6})}, 1, "mdzq1d: Call of the C function MFAL_mdZq1d error\n"},
      {"mdzq2d", {mu}, 1, "mdzq2d: You must give at least 2 input arguments\n"},
      {"mdzq2d", {mu, q}, 3, "mdzq2d: You must give at most 2 output arguments\n"},
      {"mdzq2d", {cplx, q}, 1, "mdzq2d: The measure: mu_n must be a real matrix\n"},
      {"mdzq2d", {mu, q, Value::row({1, 8})}, 1, "mdzq2d: The vector: [min max J] is illegal\n"},
      {"mdzq2d", {mu, q, Value::row({1, 8, 4}), Value::string("nope")}, 1, "mcfg1d: The string: partstr is illegal\n"},
      // A 1 x 1024 row has one row: it cannot be cut into 2 x 2 equal squares or more.
      {"mdzq2d", {mu, q, Value::row({2, 8, 3}), Value::string("logpart")}, 1,
       "mdzq2d: Call of the C function MFAL_mdZq2d error\n"},
      {"reynitq", {mu, q}, 1, "reynitq: You must give at least 3 input arguments\n"},
      {"reynitq", {mu, q, q, text, text}, 1, "reynitq: You must give at most 4 input arguments\n"},
      {"reynitq", {mu, q, q}, 0, "reynitq: You must give at least 1 output argument\n"},
      {"reynitq", {mu, q, q}, 3, "reynitq: You must give at most 2 output arguments\n"},
      {"reynitq", {text, q, q}, 1, "reynitq: The Partition function: Z_a_q must be a numeric matrix\n"},
      {"reynitq", {cplx, q, q}, 1, "reynitq: The input Partition function Z_a_q must be a real matrix\n"},
      {"reynitq", {Value::matrix(2, 3, Vec(6, 1)), q, q}, 1,
       "reynitq: The Partition function: Z_a_q must be of height equal to the size of exponents vector: q\n"},
      {"reynitq", {Value::matrix(2, 2, Vec(4, 1)), q, text}, 1, "reynitq: The scales: a  must be a numeric matrix\n"},
      {"reynitq", {Value::matrix(3, 2, Vec(6, 1)), q, q}, 1,
       "reynitq: The Partition function: Z_a_q must be of width equal to the size of scale vector: a\n"},
      {"reynitq", {Value::matrix(2, 2, Vec(4, 1)), q, q, Value::string("lsq")}, 1,
       "reynitq: The string: lrstr is illegal\n"},
      {"reynitq", {Value::matrix(1, 2, Vec(2, 1)), q, Value::row({1})}, 1,
       "reynitq: Call of the C function MFAL_dtq failed\n"},
      {"mdfl1d", {mu}, 2, "mdfl1d: You must give at least 2 input arguments\n"},
      {"mdfl1d", {mu, q, q, text, text, text}, 2, "mdzq1d: You must give at most 5 input arguments\n"},
      {"mdfl1d", {mu, q}, 1, "mdfl1d: You must give at least 2 output arguments\n"},
      {"mdfl1d", {mu, q}, 6, "mdfl1d: You must give at most 5 output arguments\n"},
      {"mdfl1d", {cplx, q}, 2, "mdfl1d: The measure: mu_n must be a real matrix\n"},
      {"mdfl1d", {mu, cplx}, 2, "mdzq1d: The exponents: q must be a real matrix\n"},
      {"mdfl1d", {mu, q, cplx}, 2, "mdzq1d: The vector: [min max J] must be a real matrix\n"},
      {"mdfl1d", {mu, q, Value::row({1, 8, 3}), Value::string("decsize"), Value::scalar(2)}, 2,
       "dtq: The string: lrstr must be a string\n"},
      {"mdfl1d", {mu, q, Value::row({1, 8, 3}), Value::string("decsize"), Value::string("least")}, 2,
       "dtq: The string: lrstr is illegal\n"},
      {"mdfl1d", {mu, Value::matrix(0, 0, {})}, 2, "mdfl1d: The exponents: q must hold 1 to 32767 values\n"},
      {"mdfl1d", {Value::row(Vec(1000, 1.0)), q}, 2, "mdfl1d: Call of the C function MFAL_mdfl1d failed\n"},
  };
  expect_refusals(rows);
}

}  // namespace
