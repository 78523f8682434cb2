// The command binom through the stand-in host: every mode's outputs in order and shape, the
// measure forms, the closed forms against hand values, and the checks with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "forced_clock.hpp"
#include "host_fixture.hpp"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::Refusal;
using vortane::testing::Value;
using Vec = std::vector<double>;

// Calls the command through the fixture with a list of inputs and a number of wanted outputs, then
// compares the returned values or the error text. The synthesis modes are judged by what must hold
// for them: total mass, order of the cells and the grid of left ends. The closed forms are
// compared with values worked out by hand. Refusals come in two layers: arguments the command
// itself turns down, and arguments that get past it to an engine routine, which prints its own
// line on stderr before the command raises an error. The tests build their own inputs, so their
// order does not matter.
class Binom : public CommandTest {};

TEST_F(Binom, MeasureDistributionAndDensityAtResolutionOne) {
  const Value p0 = Value::scalar(0.3), n = Value::scalar(1);
  // The three forms describe the same two cells. The distribution function is the running sum, 0.3
  // then 0.3 + 0.7 = 1.0. The density divides each mass by the cell width 1/2, so 0.3 becomes 0.6
  // and 0.7 becomes 1.4.
  struct {
    const char* mode;
    Vec mu;
  } rows[] = {{"meas", {0.3, 0.7}}, {"cdf", {0.3, 1.0}}, {"pdf", {0.6, 1.4}}};
  for (const auto& row : rows) {
    auto r = call("binom", {p0, Value::string(row.mode), n}, 2);
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_EQ(r.outputs[0], Value::row(row.mu)) << row.mode;
    // The second output holds k / 2^n for cell k, here 0/2 and 1/2, whichever form was asked for.
    EXPECT_EQ(r.outputs[1], Value::row({0, 0.5})) << row.mode;
  }
  auto three = call("binom", {p0, Value::string("meas"), Value::scalar(3.9)}, 1);
  ASSERT_TRUE(three.ok()) << error_of(three);
  // Only as many outputs come back as were wanted: with one, the grid of left ends is left out.
  ASSERT_EQ(three.outputs.size(), 1u);
  EXPECT_EQ(three.outputs[0].cols, 8);  // n truncated to 3
  // Cell 5 is 101 in binary: the two one bits each contribute 0.7 and the zero bit 0.3.
  EXPECT_DOUBLE_EQ(three.outputs[0].re[5], 0.3 * 0.7 * 0.7);
  // Only the low 16 bits of the resolution count: 65537 is 1.
  auto wrapped = call("binom", {p0, Value::string("meas"), Value::scalar(65537)}, 1);
  ASSERT_TRUE(wrapped.ok()) << error_of(wrapped);
  EXPECT_EQ(wrapped.outputs[0], Value::row({0.3, 0.7}));
}

// Every synthesis mode at n = 4: a row of 16 cells; the measure sums to 1, the distribution
// function rises to 1, the density averages 1, and x holds the left ends.
TEST_F(Binom, EverySynthesisModeConservesMass) {
  const Value p0 = Value::scalar(0.3), n = Value::scalar(4), q0 = Value::scalar(0.6), eps = Value::scalar(0.1);
  // The extra inputs follow n, with q0 before eps where a family takes both. The values stay
  // within the accepted ranges: with eps = 0.1 the weights move between 0.2 and 0.4 around p0 and
  // between 0.5 and 0.7 around q0. The resolution 4 is even, which the lump needs, since it
  // refuses an odd one.
  struct {
    const char* family;
    std::vector<Value> extra;
  } families[] = {{"", {}},           {"shuf", {}},          {"pert", {eps}},        {"lump", {q0}},
                  {"sum", {q0}},      {"lumppert", {q0, eps}}, {"sumpert", {q0, eps}}};
  Vec x(16);
  // Sixteenths are exact in binary, so the grid can be compared with plain equality further down.
  for (int i = 0; i < 16; ++i) x[i] = i / 16.0;
  for (const auto& fam : families) {
    for (const char* form : {"meas", "cdf", "pdf"}) {
      // The mode name is the family followed by the form, as in "lumppert" + "cdf"; the empty
      // family gives the plain cascade.
      const std::string mode = std::string(fam.family) + form;
      std::vector<Value> in = {p0, Value::string(mode), n};
      in.insert(in.end(), fam.extra.begin(), fam.extra.end());
      auto r = call("binom", in, 2);
      ASSERT_TRUE(r.ok()) << mode << ": " << error_of(r);
      ASSERT_EQ(r.outputs.size(), 2u);
      const Vec& mu = r.outputs[0].re;
      ASSERT_EQ(r.outputs[0].rows, 1);
      ASSERT_EQ(mu.size(), 16u) << mode;
      EXPECT_EQ(r.outputs[1], Value::row(x)) << mode;
      const double total = std::accumulate(mu.begin(), mu.end(), 0.0);
      if (std::string(form) == "meas") {
        EXPECT_NEAR(total, 1.0, 1e-14) << mode;
      }
      if (std::string(form) == "pdf") {
        // Each density cell is 16 times its mass, so the cells add up to 16 and their mean is 1.
        EXPECT_NEAR(total / 16, 1.0, 1e-14) << mode;
      }
      if (std::string(form) == "cdf") {
        // The last cell has gathered the whole mass. Since the weights are strictly between 0 and
        // 1, no cell is negative and the running sum can't fall, even where random draws shape the
        // cells.
        EXPECT_NEAR(mu.back(), 1.0, 1e-14) << mode;
        for (int i = 1; i < 16; ++i) EXPECT_GE(mu[i], mu[i - 1]) << mode;
      }
    }
  }
}

// With epsilon 0 the interval for each fraction shrinks to p0 itself, so the random draws have no
// effect. The comparison is relative and not exact, because the two engine routines may multiply
// the same factors in a different order.
TEST_F(Binom, PerturbationZeroIsTheDeterministicCascade) {
  const Value p0 = Value::scalar(0.3), n = Value::scalar(6);
  auto pure = call("binom", {p0, Value::string("meas"), n}, 1);
  auto pert = call("binom", {p0, Value::string("pertmeas"), n, Value::scalar(0.0)}, 1);
  // Both calls must have succeeded before the loop reads 64 cells from each result.
  ASSERT_TRUE(pure.ok() && pert.ok());
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(pert.outputs[0].re[i], pure.outputs[0].re[i], 1e-15 * pure.outputs[0].re[i]);
}

TEST_F(Binom, ClosedForms) {
  const Value half = Value::scalar(0.5);
  // For p0 = 0.5, tau(q) = -log2(2 * 0.5^q) = q - 1, which gives -1, 0, 1. The dimension is tau(q)
  // / (q - 1): -1 / -1 at q = 0 and 1 / 1 at q = 2. The exponents go in as a column and the
  // results come back as rows.
  auto reyni = call("binom", {half, Value::string("Reyni"), Value::column({0, 1, 2})}, 2);
  ASSERT_TRUE(reyni.ok()) << error_of(reyni);
  EXPECT_EQ(reyni.outputs[0], Value::row({-1, 0, 1}));
  // At q = 1 the generalized dimension is its limit, the information dimension (1 here).
  EXPECT_EQ(reyni.outputs[1], Value::row({1, 1, 1}));
  auto tau_only = call("binom", {half, Value::string("Reyni"), Value::column({0, 1, 2})}, 1);
  ASSERT_TRUE(tau_only.ok()) << error_of(tau_only);
  EXPECT_EQ(tau_only.outputs, std::vector<Value>{reyni.outputs[0]});
  // At p0 = 0.5 every dimension is 1, so a uneven weight is needed to tell the true limit at q = 1
  // from a constant. The entropy of 0.3 and 0.7 is about 0.881.
  auto d1 = call("binom", {Value::scalar(0.3), Value::string("Reyni"), Value::scalar(1)}, 2);
  ASSERT_TRUE(d1.ok()) << error_of(d1);
  EXPECT_NEAR(d1.outputs[1].re[0], -(0.3 * std::log2(0.3) + 0.7 * std::log2(0.7)), 1e-15);

  // Each entry is (p0^q + (1 - p0)^q)^n. The exponents run down the rows and the resolutions along
  // the columns: q = 0 counts the cells, 2 and 4, and q = 2 gives 0.5 and 0.25.
  auto part = call("binom", {half, Value::string("part"), Value::row({1, 2}), Value::row({0, 2})}, 1);
  ASSERT_TRUE(part.ok()) << error_of(part);
  EXPECT_EQ(part.outputs[0], Value::matrix_rows({{2, 4}, {0.5, 0.25}}));

  auto spec = call("binom", {Value::scalar(0.25), Value::string("spec"), Value::scalar(3)}, 2);
  ASSERT_TRUE(spec.ok()) << error_of(spec);
  // The exponents run evenly from -log2(0.75), about 0.415, up to -log2(0.25) = 2, so the middle
  // one of three is their mean, about 1.208.
  const double a = -std::log2(0.75);
  EXPECT_DOUBLE_EQ(spec.outputs[0].re[0], a);
  EXPECT_DOUBLE_EQ(spec.outputs[0].re[1], a + (2 - a) / 2);
  EXPECT_DOUBLE_EQ(spec.outputs[0].re[2], 2.0);
  // Each end of the spectrum belongs to a single address, all left or all right, hence 0. The
  // middle has equally many of both, the most frequent case, hence 1.
  EXPECT_EQ(spec.outputs[1].re[0], 0.0);
  EXPECT_NEAR(spec.outputs[1].re[1], 1.0, 1e-15);
  EXPECT_EQ(spec.outputs[1].re[2], 0.0);

  // The two weights are put in increasing order; the lump of a weight with itself is pure.
  auto lump = call("binom", {Value::scalar(0.4), Value::string("lumpspec"), Value::scalar(9), Value::scalar(0.2)}, 2);
  auto lump_sorted = call("binom", {Value::scalar(0.2), Value::string("lumpspec"), Value::scalar(9), Value::scalar(0.4)}, 2);
  ASSERT_TRUE(lump.ok() && lump_sorted.ok());
  EXPECT_EQ(lump.outputs, lump_sorted.outputs);
  auto self = call("binom", {Value::scalar(0.25), Value::string("lumpspec"), Value::scalar(3), Value::scalar(0.25)}, 2);
  ASSERT_TRUE(self.ok());
  EXPECT_EQ(self.outputs, spec.outputs);
  // Unlike the lump, the sum needs two different weights. The engine reports this on stderr, so
  // the capture has to begin before the call and be read after it.
  testing::internal::CaptureStderr();
  auto same = call("binom", {Value::scalar(0.25), Value::string("sumspec"), Value::scalar(3), Value::scalar(0.25)}, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MFAS_sumbm1ds arguments error\n");
  EXPECT_EQ(error_of(same), "binom: Call of the C function MFAS_sumbm1ds failed\n");
}

TEST_F(Binom, ChecksAndMessages) {
  // Every ordered comparison with NaN is false, so the rows using it show that the range checks
  // also refuse a value that is neither too small nor too large.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The row v2 fails wherever a scalar is required, yet is a valid vector of resolutions or
  // exponents for "part".
  const Value p0 = Value::scalar(0.3), n = Value::scalar(2), one = Value::scalar(1), v2 = Value::row({1, 2});
  // The complex value is 1 by 1, so for the weights and epsilon only its imaginary part is at
  // fault. The resolution n answers it with the scalar message instead.
  const Value text = Value::string("abc"), cplx = Value::complex_matrix(1, 1, {1}, {1});
  const Value meas = Value::string("meas"), pert = Value::string("pertmeas"), lump = Value::string("lumpmeas"),
              lumppert = Value::string("lumppertmeas"), part = Value::string("part"), reyni = Value::string("Reyni"),
              spec = Value::string("spec"), sumspec = Value::string("sumspec");
  // Each row gives the inputs, the number of wanted outputs and the full message. Some rows hold
  // two faults and so fix the order of the checks: "lumppertmeas" with q0 = 1 and no epsilon is
  // refused for its count, not its weight. Epsilon limits are strict: 0.3 around p0 = 0.3 leaves
  // 0, which is refused, and 0.2 around q0 = 0.9 reaches 1.1.
  const std::vector<Refusal> cases = {
      {{p0, meas}, 1, "binom: You must give at least 3 input arguments\n"},
      {{p0, meas, n}, 0, "binom: You must give at least 1 output argument\n"},
      {{p0, meas, n}, 3, "binom: You must give at most 2 output arguments\n"},
      {{text, meas, n}, 1, "binom: The weight: p0 must be a numeric matrix\n"},
      {{cplx, meas, n}, 1, "binom: The weight: p0 must be a real matrix\n"},
      {{v2, meas, n}, 1, "binom: The weight: p0 must be a scalar\n"},
      {{Value::scalar(0), meas, n}, 1, "binom: The weight: p0 must be >0. and <1.\n"},
      {{Value::scalar(1), meas, n}, 1, "binom: The weight: p0 must be >0. and <1.\n"},
      {{Value::scalar(nan), meas, n}, 1, "binom: The weight: p0 must be >0. and <1.\n"},
      {{p0, one, n}, 1, "binom: The string: str must be a string\n"},
      {{p0, Value::string("Meas"), n}, 1, "binom: The string: str is not valid\n"},
      {{p0, meas, n, one}, 1, "binom: You must give 3 input arguments\n"},
      {{p0, pert, n}, 1, "binom: You must give 4 input arguments\n"},
      {{p0, meas, text}, 1, "binom: The resolution: n must be a numeric matrix\n"},
      {{p0, meas, v2}, 1, "binom: The resolution: n must be a scalar\n"},
      {{p0, meas, cplx}, 1, "binom: The resolution: n must be a scalar\n"},
      // Resolutions whose 2^n cells do not fit are refused before anything is allocated.
      {{p0, meas, Value::scalar(nan)}, 1, "binom: The resolution: n must be finite\n"},
      {{p0, meas, Value::scalar(40)}, 1, "binom: The resolution: n is too large: the cells do not fit in memory\n"},
      {{p0, meas, Value::scalar(31)}, 1, "binom: The resolution: n is too large: the cells do not fit in memory\n"},
      {{p0, meas, Value::scalar(1e10)}, 1, "binom: The resolution: n is too large: the cells do not fit in memory\n"},
      {{p0, lump, Value::scalar(40), Value::scalar(0.5)}, 1,
       "binom: The resolution: n is too large: the cells do not fit in memory\n"},
      {{p0, pert, n, text}, 1, "binom: The pertubation around weight: epsilon must be a numeric matrix\n"},
      {{p0, pert, n, cplx}, 1, "binom: The pertubation around weight: epsilon must be a real matrix\n"},
      {{p0, pert, n, v2}, 1, "binom: The pertubation around weight: epsilon must be a scalar\n"},
      {{p0, pert, n, Value::scalar(0.3)}, 1, "binom: epsilon must such that p0-epsilon>0. and p0+epsilon<1.\n"},
      {{p0, pert, n, Value::scalar(nan)}, 1, "binom: epsilon must such that p0-epsilon>0. and p0+epsilon<1.\n"},
      {{p0, lump, n}, 1, "binom: You must give 4 input arguments\n"},
      {{p0, lumppert, n, one}, 1, "binom: You must give 5 input arguments\n"},
      {{p0, lump, n, text}, 1, "binom: The weight: q0 must be a numeric matrix\n"},
      {{p0, lump, n, cplx}, 1, "binom: The weight: q0 must be a real matrix\n"},
      {{p0, lump, n, v2}, 1, "binom: The weight: q0 must be a scalar\n"},
      {{p0, lump, n, one}, 1, "binom: The weight: q0 must be >0. and <1.\n"},
      {{p0, lumppert, n, Value::scalar(0.9), Value::scalar(0.2)}, 1,
       "binom: epsilon must such that p-epsilon>0. and p+epsilon<1. (p=p0 or q0)\n"},
      {{p0, part, v2}, 1, "binom: You must give 4 input arguments\n"},
      {{p0, part, v2, v2}, 2, "binom: You must give 1 output argument\n"},
      {{p0, part, text, v2}, 1, "binom: The resolutions: vn must be a numeric matrix\n"},
      {{p0, part, Value::complex_matrix(1, 2, {1, 2}, {0, 1}), v2}, 1, "binom: The resolutions: vn must be a real matrix\n"},
      {{p0, part, Value::matrix_rows({{1, 2}, {3, 4}}), v2}, 1, "binom: The resolutions: vn must be a real vector\n"},
      {{p0, part, v2, text}, 1, "binom: The exponents: q must be a numeric matrix\n"},
      {{p0, part, v2, Value::matrix(0, 0, {})}, 1, "binom: The exponents: q must be a real vector\n"},
      {{p0, reyni, v2, v2}, 1, "binom: You must give 3 input arguments\n"},
      {{p0, reyni, text}, 1, "binom: The exponents q must be a numeric matrix\n"},
      {{p0, reyni, cplx}, 1, "binom: The exponents q must be a real matrix\n"},
      {{p0, reyni, Value::matrix_rows({{1, 2}, {3, 4}})}, 1, "binom: The exponents: q must be a real vector\n"},
      {{p0, spec, n, one}, 2, "binom: You must give 3 input arguments\n"},
      {{p0, sumspec, n}, 2, "binom: You must give 4 input arguments\n"},
      {{p0, spec, n}, 1, "binom: You must give 2 output arguments\n"},
      {{p0, spec, text}, 2, "binom: The # of Hoelder exponents: N must be a numeric matrix\n"},
      {{p0, spec, v2}, 2, "binom: The # of Hoelder exponents: N must be a scalar\n"},
      {{p0, sumspec, n, Value::scalar(2)}, 2, "binom: The weight: q0 must be >0. and <1.\n"},
  };
  expect_refusals("binom", cases);
}

TEST_F(Binom, EngineRefusalsReachTheHost) {
  // These inputs satisfy the command's own checks. Epsilon -0.1, for instance, passes because 0.3
  // + 0.1 > 0 and 0.3 - 0.1 < 1, and only the engine insists on a value that isn't negative.
  struct {
    std::vector<Value> in;
    const char* engine;
    const char* message;
  } cases[] = {
      {{Value::scalar(0.3), Value::string("lumpmeas"), Value::scalar(3), Value::scalar(0.5)},
       "MFAS_lumpbm1d arguments error\n", "binom: Call of the C function MFAS_lumpbm1d failed\n"},
      {{Value::scalar(0.3), Value::string("meas"), Value::scalar(0)}, "MFAS_bm1d arguments error\n",
       "binom: Call of the C function MFAS_bm1d failed\n"},
      {{Value::scalar(0.3), Value::string("shufcdf"), Value::scalar(-2)}, "MFAS_sbm1d arguments error\n",
       "multim1d: Call of the C function MFAS_sbm1d failed\n"},
      {{Value::scalar(0.3), Value::string("pertmeas"), Value::scalar(3), Value::scalar(-0.1)},
       "MFAS_rbm1d arguments error\n", "binom: Call of the C function MFAS_rbm1d failed\n"},
      {{Value::scalar(0.3), Value::string("spec"), Value::scalar(NAN)}, "MFAS_bm1ds arguments error\n",
       "binom: Call of the C function MFAS_bm1ds failed\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    // The spectrum mode must be asked for two outputs, or the command would refuse the call before
    // reaching the engine. Only that row's message contains "bm1ds"; the others are called with
    // one output.
    auto r = call("binom", c.in, 1 + (std::string(c.message).find("bm1ds") != std::string::npos));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.engine);
    EXPECT_EQ(error_of(r), c.message);
  }
}

}  // namespace
