// The commands cfg1d, mcfg1d and fcfg1d through the stand-in host: spectra with known answers
// (a uniform measure, a binomial cascade), one mcfg1d request from end to end against the
// engines, outputs in order and shape (one row per scale), fewer outputs than produced, and the
// checks with their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "command_checks.hpp"
#include "legendre/binomial.hpp"
#include "vortane/density.h"
#include "vortane/exponents.h"
#include "vortane/grids.h"
#include "vortane/spectra.h"

namespace {

using vortane::testing::Value;
using Vec = std::vector<double>;

using grain_cases::Check;
using grain_cases::expect_rows_are_blocks;

class SpectrumCommand : public grain_cases::RefusalTest {};

struct Shape {
  int rows, cols;
};

void expect_shapes(const std::vector<Value>& out, const std::vector<Shape>& shapes, const char* what) {
  ASSERT_EQ(out.size(), shapes.size()) << what;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_EQ(out[i].rows, shapes[i].rows) << what << ", output " << i + 1;
    EXPECT_EQ(out[i].cols, shapes[i].cols) << what << ", output " << i + 1;
  }
}

using test_measures::binomial;  // the binomial cascade of n dyadic levels

// Its spectrum: alpha = t a0 + (1 - t) a1 with a_i = -log2 p_i has f = the binary entropy of t.
double binomial_spectrum(double alpha, double p0) {
  const double a0 = -std::log2(p0), a1 = -std::log2(1 - p0);
  const double t = (alpha - a1) / (a0 - a1);
  if (t <= 0 || t >= 1) return t == 0 || t == 1 ? 0.0 : -HUGE_VAL;
  return -t * std::log2(t) - (1 - t) * std::log2(1 - t);
}

TEST_F(SpectrumCommand, UniformMeasureConcentratesAtOne) {
  const Vec mu(256, 1.0 / 256);
  auto r = call("mcfg1d", {Value::row(mu)}, 6);
  ASSERT_TRUE(r.ok()) << error_of(r);
  expect_shapes(r.outputs, {{1, 100}, {1, 100}, {1, 100}, {1, 100}, {1, 1}, {1, 256}}, "defaults");
  const Value& a = r.outputs[0];
  const Value& fg = r.outputs[1];
  EXPECT_DOUBLE_EQ(r.outputs[4].re[0], 1.0 / 256);
  for (double e : r.outputs[5].re) EXPECT_NEAR(e, 1.0, 1e-12);
  // The whole grid lies within 1e-5 of 1, and the spectrum reaches 1 there, never more.
  EXPECT_NEAR(a.re.front(), 1.0, 1.1e-5);
  EXPECT_NEAR(a.re.back(), 1.0, 1.1e-5);
  EXPECT_DOUBLE_EQ(*std::max_element(fg.re.begin(), fg.re.end()), 1.0);
  for (double f : fg.re) {
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_LE(f, 1.0);
  }
}

TEST_F(SpectrumCommand, BinomialCascadeUnderItsSpectrum) {
  const double p0 = 0.3;
  const Vec mu = binomial(12, p0);
  auto r = call("mcfg1d", {Value::row(mu)}, 2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  const Value& a = r.outputs[0];
  const Value& fg = r.outputs[1];
  // The exponents run from -log2(0.7) to -log2(0.3): so does the grid.
  EXPECT_NEAR(a.re.front(), -std::log2(1 - p0), 1e-4);
  EXPECT_NEAR(a.re.back(), -std::log2(p0), 1e-4);
  // The maximum, 1 after normalisation, sits at the most frequent exponent.
  const auto top = std::max_element(fg.re.begin(), fg.re.end());
  const double at = a.re[static_cast<std::size_t>(top - fg.re.begin())];
  EXPECT_NEAR(*top, 1.0, 1e-12);
  EXPECT_NEAR(at, -(std::log2(p0) + std::log2(1 - p0)) / 2, 0.05);
  // The estimate follows the spectrum within 0.03 over the central half of the exponent range,
  // and stays under it up to 0.2 towards the ends, where the spectrum falls to 0 with an infinite
  // slope and the kernel (one half-gap wide) spreads the counts of the neighbouring exponents.
  const double lo = -std::log2(1 - p0), hi = -std::log2(p0);
  for (std::size_t i = 0; i < a.re.size(); ++i) {
    ASSERT_TRUE(std::isfinite(fg.re[i])) << i;
    const double f = binomial_spectrum(std::clamp(a.re[i], lo, hi), p0);
    EXPECT_LE(fg.re[i], f + 0.2) << "alpha " << a.re[i];
    if (std::fabs(a.re[i] - (lo + hi) / 2) < (hi - lo) / 4) {
      EXPECT_NEAR(fg.re[i], f, 0.03) << "alpha " << a.re[i];
    }
  }
}

TEST_F(SpectrumCommand, EmptyCellsAreLeftOut) {
  // One empty cell has no exponent (the marker): it neither widens the precisions nor flattens
  // the spectrum, which keeps its maximum inside the exponent range.
  const double p0 = 0.3;
  Vec mu = binomial(10, p0);
  mu[4] = 0;
  auto r = call("mcfg1d", {Value::row(mu)}, 4);
  ASSERT_TRUE(r.ok()) << error_of(r);
  const Value& a = r.outputs[0];
  const Value& fg = r.outputs[1];
  EXPECT_NEAR(a.re.back(), -std::log2(p0), 1e-4);
  for (double e : r.outputs[3].re) EXPECT_LT(e, 0.1);
  const auto top = std::max_element(fg.re.begin(), fg.re.end());
  EXPECT_NEAR(a.re[static_cast<std::size_t>(top - fg.re.begin())], -(std::log2(p0) + std::log2(1 - p0)) / 2, 0.05);
  EXPECT_LT(fg.re.front(), 0.5);
  EXPECT_LT(fg.re.back(), 0.5);
}

TEST_F(SpectrumCommand, MeasureRequestFromEndToEnd) {
  // Every input given: the measure, three scales from 2 to 8 cells, the keywords and a grid of 40
  // values with adapted precisions; the exponents and the spectra against the engines.
  const Vec mu = binomial(8, 0.4);
  const int N = 256, J = 3, Na = 40;
  auto r = call("mcfg1d",
                {Value::row(mu), Value::row({2, 8, 3}), Value::string("log"), Value::string("asym"), Value::scalar(Na),
                 Value::row(Vec(Na, 0.0)), Value::string("hkern"), Value::string("maxdev"), Value::string("gau"),
                 Value::string("suppdf")},
                6);
  ASSERT_TRUE(r.ok()) << error_of(r);
  expect_shapes(r.outputs, {{1, Na}, {J, Na}, {J, Na}, {J, Na}, {1, J}, {J, N}}, "all inputs");

  Vec eta(J), alpha(static_cast<std::size_t>(J * N));
  ASSERT_EQ(MFAG_mch1d(N, nullptr, mu.data(), 1, 0, J, 2, 8, N, eta.data(), nullptr, alpha.data()), 1);
  EXPECT_EQ(r.outputs[4].re, eta);
  EXPECT_DOUBLE_EQ(eta[0], 2.0 / N);
  EXPECT_DOUBLE_EQ(eta[2], 8.0 / N);
  expect_rows_are_blocks(r.outputs[5], alpha, J, N, "alpha");

  Vec a(Na), pc(J * Na), fg(J * Na), eps_out(J * Na);
  const Vec zeros(Na, 0.0);
  ASSERT_EQ(MFAG_kcfge(J, eta.data(), N, nullptr, alpha.data(), 0, 3, 1, Na, zeros.data(), a.data(), pc.data(),
                       fg.data(), eps_out.data()),
            1);
  EXPECT_EQ(r.outputs[0].re, a);
  expect_rows_are_blocks(r.outputs[1], fg, J, Na, "fg");
  expect_rows_are_blocks(r.outputs[2], pc, J, Na, "pc");
  expect_rows_are_blocks(r.outputs[3], eps_out, J, Na, "eps");

  // Fewer outputs than produced: the first ones, the same.
  auto two = call("mcfg1d",
                  {Value::row(mu), Value::row({2, 8, 3}), Value::string("log"), Value::string("asym"), Value::scalar(Na)},
                  2);
  ASSERT_TRUE(two.ok()) << error_of(two);
  ASSERT_EQ(two.outputs.size(), 2u);
  EXPECT_EQ(two.outputs[1], r.outputs[1]);
}

TEST_F(SpectrumCommand, MeasureEstimators) {
  const Vec mu = binomial(3, 0.25);
  const Value m = Value::column(mu);
  // "h2": one scale 1/8, the per-cell exponents in row 0 of alpha.
  auto h2 = call("mcfg1d", {m, Value::row({1, 1, 1}), Value::string("log"), Value::string("asym"), Value::scalar(10),
                            Value::row(Vec(10, 0.0)), Value::string("h2")},
                 6);
  ASSERT_TRUE(h2.ok()) << error_of(h2);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(h2.outputs[5].at(0, k), -std::log(mu[k]) / std::log(8.0), 1e-15) << k;
  auto hany = call("mcfg1d", {m, Value::row({1, 1, 1}), Value::string("log"), Value::string("asym"), Value::scalar(10),
                              Value::row(Vec(10, 0.0)), Value::string("hany")},
                   6);
  ASSERT_TRUE(hany.ok()) << error_of(hany);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(hany.outputs[1].re[i], h2.outputs[1].re[i], 1e-14) << i;

  // The window estimators: one scale S_min / N, a row of pc and fg, the precision chosen. (The
  // kernel weights, sums of K^5, stay below the scale, so vkern with suppdf reads every level as
  // never crossed: fg = 0.)
  for (const char* estimator : {"vnokern", "vkern"}) {
    auto v = call("mcfg1d", {Value::row(binomial(6, 0.3)), Value::row({2, 2, 1}), Value::string("log"),
                             Value::string("asym"), Value::scalar(20), Value::row(Vec(20, 0.0)),
                             Value::string(estimator)},
                  3);
    ASSERT_TRUE(v.ok()) << estimator << ": " << error_of(v);
    expect_shapes(v.outputs, {{1, 20}, {1, 20}, {1, 20}}, estimator);
    // suppdf divides pc by its maximum.
    EXPECT_DOUBLE_EQ(*std::max_element(v.outputs[2].re.begin(), v.outputs[2].re.end()), 1.0) << estimator;
    for (double q : v.outputs[1].re) EXPECT_TRUE(std::isfinite(q) && q >= 0 && q <= 1) << estimator;
    if (std::string(estimator) == "vkern") {
      EXPECT_EQ(v.outputs[1].re, Vec(20, 0.0));
    }
  }
  // The crossing measure without kernel, over two scales.
  auto h = call("mcfg1d", {m, Value::row({1, 2, 2}), Value::string("lin"), Value::string("asym"), Value::scalar(10),
                           Value::row(Vec(10, 0.0)), Value::string("hnokern"), Value::string("maxdev"),
                           Value::string("gau"), Value::string("nonorm")},
                4);
  ASSERT_TRUE(h.ok()) << error_of(h);
  expect_shapes(h.outputs, {{1, 10}, {2, 10}, {2, 10}, {2, 10}}, "hnokern");
}

TEST_F(SpectrumCommand, MeasureOutputsAskedForAreThoseOfAllSix) {
  // Fewer outputs leave the exponents in a work array of the engine's own size, for every
  // estimator; what is returned must be the six-output call's, bit for bit.
  const Value m = Value::row(binomial(6, 0.3));
  for (const char* estimator : {"h2", "hany", "hnokern", "hkern", "vnokern", "vkern"}) {
    const std::vector<Value> in = {m, Value::row({2, 8, 3}), Value::string("log"), Value::string("asym"),
                                   Value::scalar(12), Value::row(Vec(12, 0.0)), Value::string(estimator)};
    auto all = call("mcfg1d", in, 6);
    ASSERT_TRUE(all.ok()) << estimator << ": " << error_of(all);
    for (int nout : {2, 4, 5}) {
      auto some = call("mcfg1d", in, nout);
      ASSERT_TRUE(some.ok()) << estimator << ": " << error_of(some);
      ASSERT_EQ(some.outputs.size(), static_cast<std::size_t>(nout));
      for (int k = 0; k < nout; ++k) EXPECT_EQ(some.outputs[k], all.outputs[k]) << estimator << ", output " << k;
    }
  }
}

TEST_F(SpectrumCommand, FunctionOutputsAskedForAreThoseOfAllSix) {
  // As for the measure: the exponents not asked for stay in a work array, over one scale or more.
  Vec f(300);
  for (std::size_t k = 0; k < f.size(); ++k) f[k] = std::sin(0.07 * k) + 0.3 * std::sin(1.3 * k * k);
  for (const char* estimator : {"hnokern", "hkern"})
    for (const Vec& scales : {Vec{5, 5, 1}, Vec{2, 12, 3}}) {
      const std::vector<Value> in = {Value::row(f), Value::row(scales), Value::string("log"), Value::string("osc"),
                                     Value::scalar(20), Value::row(Vec(20, 0.0)), Value::string(estimator)};
      auto all = call("fcfg1d", in, 6);
      ASSERT_TRUE(all.ok()) << estimator << ": " << error_of(all);
      ASSERT_EQ(all.outputs[5].rows, static_cast<int>(scales[2]));
      for (int nout : {2, 5}) {
        auto some = call("fcfg1d", in, nout);
        ASSERT_TRUE(some.ok()) << estimator << ": " << error_of(some);
        ASSERT_EQ(some.outputs.size(), static_cast<std::size_t>(nout));
        for (int k = 0; k < nout; ++k) EXPECT_EQ(some.outputs[k], all.outputs[k]) << estimator << ", output " << k;
      }
    }
}

TEST_F(SpectrumCommand, MeasureRefusals) {
  const Value mu = Value::row({0.25, 0.25, 0.25, 0.25});
  const Value mu6 = Value::row({0.1, 0.2, 0.1, 0.2, 0.3, 0.1});
  const Value mu1024 = Value::row(binomial(10, 0.3));
  const Value s = Value::row({1, 1, 1});
  const Value log = Value::string("log"), asym = Value::string("asym");
  const Value na = Value::scalar(4), eps = Value::row(Vec(4, 0.0));
  const char* failed = "mcfg1d: Call of the C function MFAG_mcfg1d failed\n";
  expect_refusals(
      "mcfg1d",
      {
          {{}, 2, "mcfg1d: You must give at least 1 input arguments\n"},
          {std::vector<Value>(11, mu), 2, "mcfg1d: You must give at most 10 input arguments\n"},
          {{mu}, 1, "mcfg1d: You must give at least 2 output arguments\n"},
          {{mu}, 7, "mcfg1d: You must give at most 6 output arguments\n"},
          {{Value::string("mu")}, 2, "mcfg1d: The measure: mu_n must be a numeric matrix\n"},
          {{Value::complex_matrix(1, 2, {1, 2}, {0, 1})}, 2, "mcfg1d: The measure: mu_n must be a real matrix\n"},
          {{Value::matrix(1, 0, {})}, 2, "mcfg1d: The size of measure: mu_n must be >=1\n"},
          {{mu, Value::row({1, 2})}, 2, "mcfg1d: The vector: [S_min S_max J] is illegal\n"},
          {{mu, Value::row({0.5, 2, 1})}, 2, "mcfg1d: The minimum size: S_min must be >=1.\n"},
          {{mu, Value::row({2, 1, 1})}, 2, "mcfg1d: The maximum size: S_max must be >=S_min\n"},
          {{mu, Value::row({1, 2, 0})}, 2, "mcfg1d: The # of scales: J must be >=1\n"},
          {{mu, s, Value::string("Log")}, 2, "mcfg1d: The string: progstr is illegal\n"},
          {{mu, s, log, Value::scalar(1)}, 2, "mcfg1d: The string: ballstr must be a string\n"},
          {{mu, s, log, Value::string("round")}, 2, "mcfg1d: The string: ballstr is illegal\n"},
          {{mu, s, log, asym, Value::string("4")}, 2, "mcfg1d: The # of Hoelder exponents: N  must be a numeric matrix\n"},
          {{mu, s, log, asym, Value::row({4, 4})}, 2, "mcfg1d: The # of Hoelder exponents: N  must be a scalar\n"},
          {{mu, s, log, asym, Value::scalar(0.9)}, 2, "mcfg1d: The # of Hoelder exponents: N must be >=1\n"},
          {{mu, s, log, asym, na, Value::row(Vec(3, 0.0))}, 2, "mcfg1d: The size of the precision: epsilon must be N\n"},
          {{mu, s, log, asym, na, eps, Value::string("kern")}, 2, "mcfg1d: The string: contstr is illegal\n"},
          {{mu, s, log, asym, na, eps, Value::string("hkern"), Value::string("dev")}, 2,
           "mcfg1d: The string: adapstr is illegal\n"},
          {{mu, s, log, asym, na, eps, Value::string("hkern"), Value::string("maxdev"), Value::string("gauss")}, 2,
           "mcfg1d: The string: kernstr is illegal\n"},
          {{mu, s, log, asym, na, eps, Value::string("hkern"), Value::string("maxdev"), Value::string("gau"),
            Value::string("sup")},
           2, "mcfg1d: The string: normstr is illegal\n"},
          // A scale range beyond the measure.
          {{mu, Value::row({2, 8, 2})}, 2, failed},
          // Scales up to the whole measure: the geometric progression's last scale ends a hair
          // below 1 and fails as the linear one's exact 1 does.
          {{mu1024, Value::row({1, 1024, 4})}, 2, failed},
          {{mu1024, Value::row({1, 1024, 4}), Value::string("lin")}, 2, failed},
          // More dyadic scales than the measure has (10 from 1 to 512 cells).
          {{mu1024, Value::row({1, 512, 14}), Value::string("dec")}, 2, failed},
          // "h2" on 6 cells: not a power of two, refused instead of an unwritten success.
          {{mu6, s, log, asym, na, eps, Value::string("h2")}, 2, failed},
          // One grid value gives the kernel estimator no grid step: refused, no 0/0 spectrum.
          {{mu, s, log, asym, Value::scalar(1), Value::row({0.0})}, 2, failed},
          // A one-cell measure has no scale below the whole support.
          {{Value::scalar(1), s, log, asym, na, eps, Value::string("hany")}, 2, failed},
      });
}

TEST_F(SpectrumCommand, GivenExponents) {
  // Two scales of 6 exponents as two rows.
  const Vec row0 = {1.0, 1.4, 0.8, 1.2, 1.0, 0.9}, row1 = {1.1, 1.2, 1.0, 1.1, 1.05, 1.0};
  const Value alpha = Value::matrix_rows({row0, row1});
  const Value eta = Value::row({1.0 / 8, 1.0 / 4});
  auto r = call("cfg1d", {alpha, eta}, 4);
  ASSERT_TRUE(r.ok()) << error_of(r);
  expect_shapes(r.outputs, {{1, 100}, {2, 100}, {2, 100}, {2, 100}}, "defaults");

  Vec blocks = row0;
  blocks.insert(blocks.end(), row1.begin(), row1.end());
  const Vec etas = {1.0 / 8, 1.0 / 4};
  Vec a(100), pc(200), fg(200), eps_out(200);
  const Vec zeros(100, 0.0);
  ASSERT_EQ(MFAG_kcfge(2, etas.data(), 6, nullptr, blocks.data(), 0, 3, 1, 100, zeros.data(), a.data(), pc.data(),
                       fg.data(), eps_out.data()),
            1);
  EXPECT_EQ(r.outputs[0].re, a);
  expect_rows_are_blocks(r.outputs[1], fg, 2, 100, "fg");
  expect_rows_are_blocks(r.outputs[3], eps_out, 2, 100, "eps");

  // Given abscissae and precisions: the eps output is left as created (zeros).
  const Value x = Value::row({0, 0.1, 0.2, 0.4, 0.6, 1.0});
  auto g = call("cfg1d", {alpha, eta, x, Value::scalar(5), Value::row(Vec(5, 0.05))}, 4);
  ASSERT_TRUE(g.ok()) << error_of(g);
  EXPECT_EQ(g.outputs[3].re, Vec(10, 0.0));

  const Value one = Value::row(row0);
  const Value e1 = Value::scalar(0.125);
  expect_refusals(
      "cfg1d",
      {
          {{one}, 2, "cfg1d: You must give at least 2 input arguments\n"},
          {std::vector<Value>(10, one), 2, "cfg1d: You must give at most 9 input arguments\n"},
          {{one, e1}, 1, "cfg1d: You must give at least 2 output arguments\n"},
          {{one, e1}, 5, "cfg1d: You must give at most 4 output arguments\n"},
          {{Value::string("a"), e1}, 2, "cfg1d: The coarse grain Hoelder exponents: alpha_eta_x must be a numeric matrix\n"},
          {{Value::matrix(1, 0, {}), e1}, 2, "cfg1d: The width of coarse grain Hoelder exponents: alpha_eta_x must be >=1\n"},
          {{Value::matrix(0, 3, {}), e1}, 2,
           "cfg1d: The height of coarse grain Hoelder exponents: alpha_eta_x must be >=1\n"},
          {{one, Value::row({0.1, 0.2})}, 2,
           "cfg1d: The size of scales: eta & height of coarse grain Hoelder exponent: alpha_eta_x must be equal\n"},
          {{one, e1, Value::row({0, 1})}, 2,
           "cfg1d: The width of abscissa: x & width of coarse grain Hoelder exponent: alpha_eta_x must be equal\n"},
          {{one, e1, Value::matrix(0, 6, {})}, 2,
           "cfg1d: The width of abscissa: x & width of coarse grain Hoelder exponent: alpha_eta_x must be equal\n"},
          {{one, e1, Value::row(row0), Value::scalar(-3)}, 2, "cfg1d: The # of Hoelder exponents: N must be >=1\n"},
          {{one, e1, Value::row(row0), Value::scalar(3), Value::row({0.1})}, 2,
           "cfg1d: The size of the precision: epsilon must be N\n"},
          {{one, e1, Value::row(row0), Value::scalar(3), Value::row(Vec(3, 0.0)), Value::string("vkern")}, 2,
           "cfg1d: Call of the C function MFAG_cfg1d failed\n"},
          {{one, e1, Value::row(row0), Value::scalar(3), Value::row(Vec(3, 0.0)), Value::string("h2")}, 2,
           "cfg1d: Call of the C function MFAG_cfg1d failed\n"},
          // An infinite exponent would spread the grid over the whole line: no NaN spectrum.
          {{Value::row({1.0, HUGE_VAL, 0.5}), e1}, 2, "cfg1d: Call of the C function MFAG_cfg1d failed\n"},
          {{Value::row({1.0, -HUGE_VAL, 0.5}), e1, Value::row({0, 1, 2}), Value::scalar(3), Value::row(Vec(3, 0.0)),
            Value::string("hnokern")},
           2, "cfg1d: Call of the C function MFAG_cfg1d failed\n"},
      });
}

TEST_F(SpectrumCommand, SampledFunction) {
  // |x - 1/2|^0.5 on 64 samples, one scale of 5 samples and the defaults.
  Vec f(64);
  for (int i = 0; i < 64; ++i) f[i] = std::sqrt(std::fabs(i / 64.0 - 0.5));
  auto r = call("fcfg1d", {Value::row(f)}, 6);
  ASSERT_TRUE(r.ok()) << error_of(r);
  expect_shapes(r.outputs, {{1, 100}, {1, 100}, {1, 100}, {1, 100}, {1, 1}, {1, 64}}, "defaults");
  EXPECT_DOUBLE_EQ(r.outputs[4].re[0], 5.0 / 64);
  Vec alpha(64), eta(1);
  ASSERT_EQ(MFAG_fch1d(64, nullptr, f.data(), 1, 5, 5, 1, 0, 1.0, alpha.data(), eta.data()), 1);
  EXPECT_EQ(r.outputs[5].re, alpha);
  for (double v : r.outputs[1].re) EXPECT_TRUE(std::isfinite(v));

  // Two scales with the crossing measure: one row per scale.
  auto h = call("fcfg1d", {Value::column(f), Value::row({2, 8, 2}), Value::string("lin"), Value::string("l2"),
                           Value::scalar(30), Value::row(Vec(30, 0.0)), Value::string("hnokern")},
                6);
  ASSERT_TRUE(h.ok()) << error_of(h);
  expect_shapes(h.outputs, {{1, 30}, {2, 30}, {2, 30}, {2, 30}, {1, 2}, {2, 64}}, "hnokern");

  const Value g = Value::row(f);
  const char* failed = "fcfg1d: Call of the C function MFAG_fcfg1d failed\n";
  expect_refusals(
      "fcfg1d",
      {
          {{}, 2, "fcfg1d: You must give at least 1 input arguments\n"},
          {{g}, 1, "fcfg1d: You must give at least 2 output arguments\n"},
          {{g}, 7, "fcfg1d: You must give at most 6 output arguments\n"},
          {{Value::matrix(0, 0, {})}, 2, "fcfg1d: The size of function f_x: must be >=1\n"},
          {{g, Value::row({1, 1})}, 2, "fcfg1d: The vector: [S_min S_max J] is illegal\n"},
          {{g, Value::row({5, 5, 1}), Value::string("log"), Value::string("l0.5")}, 2,
           "fcfg1d: The power: p must be >=1.\n"},
          {{g, Value::row({5, 5, 1}), Value::string("log"), Value::string("OSC")}, 2,
           "fcfg1d: The string: oscstr is illegal\n"},
          {{Value::row(Vec(8, 1.0))}, 2, failed},  // S_max = 5 > 8 / 2
          {{g, Value::row({5, 5, 1}), Value::string("log"), Value::string("osc"), Value::scalar(10),
            Value::row(Vec(10, 0.0)), Value::string("hany")},
           2, failed},
      });
}

}  // namespace
