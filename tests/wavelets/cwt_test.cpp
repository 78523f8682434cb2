// The continuous transform: sampled wavelets, the correlation against its plain formula to the
// bit, the whole transform scale by scale, and the command cwt (its layout, the scale and
// frequency grids, the peak of a sinusoid, the refusals).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "vortane/cwt.h"
#include "vortane/wavelets.h"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::Refusal;
using vortane::testing::Value;
using Vec = std::vector<double>;

// The frequency f is in cycles per sample, so f = 0.05 gives a period of 20 samples.
Vec tone(std::size_t n, double f, double phase = 0.3) {
  Vec x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(6.283185307179586 * f * double(i) + phase);
  return x;
}

// y[i] = sum_j f(j) x[(i + j) mod N], j increasing.
Vec correlate(const Vec& x, const filtreCWT& f) {
  const long N = static_cast<long>(x.size());
  Vec y(x.size());
  for (long i = 0; i < N; ++i) {
    double s = 0.0;
    for (int k = 0; k < f.taille; ++k) {
      // coef[k] holds f(k - gauche). The remainder is taken twice because % keeps the sign of a
      // negative operand: with N = 5, gauche = 8 and i = k = 0, -8 % 5 is -3, which becomes 2. A
      // filter longer than the signal wraps round it several times.
      const long r = ((i + k - f.gauche) % N + N) % N;
      // Floating-point addition depends on its order, so the terms are added one by one in
      // increasing k; another order could break the exact comparisons below.
      s = s + f.coef[k] * x[static_cast<std::size_t>(r)];
    }
    y[static_cast<std::size_t>(i)] = s;
  }
  return y;
}

// The wavelet parameters belong to the library: a Morlet call of cwt sets cwt_sigma to
// Size / sqrt(2 ln 1000) and cwt_f0 to Fmax, and they stay until the next call.
void set_morlet_parameters(double size, double fmax) {
  // Called for its side effect alone: the transform of the 100 ones is discarded. ASSERT_TRUE
  // returns from the function it stands in, which is why this helper must return void.
  auto r = vortane::testing::host().call(
      "cwt", {Value::row(Vec(100, 1.0)), Value::scalar(0.9 * fmax), Value::scalar(fmax), Value::scalar(1), Value::scalar(size)}, 1);
  ASSERT_TRUE(r.ok());
}

TEST(Cwt1d, WaveletsAndSampling) {
  // At a distance Size from the centre the Gaussian exp(-x^2 / (2 sigma^2)) has fallen to 1/1000.
  // This Size, about 7.43, makes sigma 2.
  const double size = 2 * std::sqrt(2 * std::log(1000.0));
  set_morlet_parameters(size, 0.1);
  const double s = size / std::sqrt(2 * std::log(1000.0));  // the library's cwt_sigma, about 2
  const double x = 1.5, g = std::exp(-x * x / (2 * s * s));
  // With s = 2 and x = 1.5 the bracket is 0.5625 - 1 = -0.4375 and the value about -0.136: this
  // hat is negative at its centre and changes sign at |x| = s.
  EXPECT_NEAR(CWT1D_MexHat(x), g * std::sqrt(std::exp(1.0)) / (2 * s) * (x * x / (s * s) - 1), 1e-15);
  // The constant is 2 pi cut short. Its digits matter, since a tolerance of 1e-15 would notice the
  // difference of 4e-9 from the full value.
  EXPECT_NEAR(CWT1D_MorletReel(x), g / (std::sqrt(6.283185303) * s) * std::cos(6.283185303 * 0.1 * x), 1e-15);
  EXPECT_NEAR(CWT1D_MorletComplexe(x), g / (std::sqrt(6.283185303) * s) * std::sin(6.283185303 * 0.1 * x), 1e-15);

  static filtreCWT f;
  const ondelette w{-1.3, 2.2, CWT1D_MexHat, CWT1D_MorletComplexe};
  ASSERT_EQ(CWT1D_CreerFiltreReel(&w, &f, 2.0), 1);  // t = floor(-2.6) ... ceil(4.4) = -3 ... 5
  EXPECT_EQ(f.gauche, 3);
  EXPECT_EQ(f.droite, 5);
  EXPECT_EQ(f.taille, 9);
  // Coefficient 0 samples the wavelet at -1.5, outside its bound of -1.3: the bounds are rounded
  // outwards to whole samples and the function is evaluated there without clipping. Every sample
  // carries the factor 1/a.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(f.coef[k], CWT1D_MexHat((k - 3) / 2.0) * (1 / 2.0)) << k;
  // At scale 1 the left end is floor(-1.3) = -2, and the second function of the wavelet is the one
  // sampled.
  ASSERT_EQ(CWT1D_CreerFiltreComplexe(&w, &f, 1.0), 1);
  EXPECT_EQ(f.coef[0], CWT1D_MorletComplexe(-2.0));

  // A support beyond the record is refused before anything is written; NaN bounds likewise.
  f.taille = -7;
  testing::internal::CaptureStderr();
  EXPECT_EQ(CWT1D_CreerFiltreReel(&w, &f, 3000.0), 0);
  // The second function is null, so the complex builder has to refuse on the bounds before it
  // would call it.
  const ondelette bad{std::nan(""), 1, CWT1D_MexHat, nullptr};
  EXPECT_EQ(CWT1D_CreerFiltreReel(&bad, &f, 1.0), 0);
  EXPECT_EQ(CWT1D_CreerFiltreComplexe(&bad, &f, 1.0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "CWT1D_CreerFiltreReel arguments error\nCWT1D_CreerFiltreReel arguments error\n"
            "CWT1D_CreerFiltreComplexe arguments error\n");
  // The marker set before the three refused calls is still there, so none of them touched the
  // size.
  EXPECT_EQ(f.taille, -7);
  EXPECT_EQ(CWT1D_Taille_WT(4096, 64), 4096 * 64);
  // The product is 2^32, beyond a 32-bit signed int, and is reported as -1 instead of a wrapped
  // size.
  EXPECT_EQ(CWT1D_Taille_WT(1 << 20, 1 << 12), -1);
}

TEST(Cwt1d, TransformMatchesThePlainCorrelationToTheBit) {
  // The engine and the filters rebuilt below both evaluate the Morlet functions, which read these
  // parameters. They must be set first and stay unchanged until the last comparison.
  set_morlet_parameters(4, 0.2);
  const ondelette w{-4, 4, CWT1D_MorletReel, CWT1D_MorletComplexe};
  static filtreCWT f;
  for (int N : {1, 5, 37, 300, 2500}) {  // 2500: times in blocks, the last one short
    const Vec x = tone(static_cast<std::size_t>(N), 0.07);
    const int Nscales = 9;  // scales 1 ... 30: filters from 9 to 241 coefficients, longer than short signals
    // One block of N values per scale: scale i occupies [i N, (i + 1) N).
    Vec re(static_cast<std::size_t>(N * Nscales)), im(re.size());
    ASSERT_EQ(CWT1D_WT(x.data(), N, re.data(), im.data(), &w, &f, 1.0, 30.0, Nscales), 1);
    double u = 0;
    const double step = std::log(30.0) / (Nscales - 1);
    // u is summed step by step because i * step could round differently and shift exp(u) in its
    // last bit, which would alter the coefficients. The step is ln 30 / 8, about 0.425, so each
    // scale is about 1.53 times the one before.
    for (int i = 0; i < Nscales; ++i, u += step) {
      const double a = std::exp(u);
      for (int part = 0; part < 2; ++part) {
        ASSERT_EQ(part == 0 ? CWT1D_CreerFiltreReel(&w, &f, a) : CWT1D_CreerFiltreComplexe(&w, &f, a), 1);
        const Vec expected = correlate(x, f);
        const Vec& got = part == 0 ? re : im;
        ASSERT_EQ(Vec(got.begin() + i * N, got.begin() + (i + 1) * N), expected) << "N = " << N << ", scale " << i;
        Vec y(static_cast<std::size_t>(N));
        // The record f still holds the filter built for this part and scale, so the single-filter
        // routine must reproduce the same expected values.
        CWT1D_Filtrage(x.data(), y.data(), N, &f, CWT1D_Periodisation);
        ASSERT_EQ(y, expected) << "CWT1D_Filtrage, N = " << N << ", scale " << i;
      }
    }
  }
}

TEST(Cwt1d, ConstantSignalGivesTheFilterSum) {
  set_morlet_parameters(1.2, 0.3);
  // A real wavelet has no second function, and the imaginary output passed to CWT1D_WT below is
  // null to match.
  const ondelette w{-3, 3, CWT1D_MexHat, nullptr};
  static filtreCWT f;
  const Vec x(50, 2.5);
  Vec re(50 * 3);
  ASSERT_EQ(CWT1D_WT(x.data(), 50, re.data(), nullptr, &w, &f, 1.0, 16.0, 3), 1);
  const double step = std::log(16.0) / 2;
  ASSERT_EQ(CWT1D_CreerFiltreReel(&w, &f, std::exp(step + step)), 1);  // the third scale of the walk
  double sum = 0;
  // Multiplying each coefficient by 2.5 before adding repeats the roundings of the correlation;
  // 2.5 times the plain sum might differ in the last bit.
  for (int k = 0; k < f.taille; ++k) sum = sum + f.coef[k] * 2.5;
  for (int t = 0; t < 50; ++t) EXPECT_EQ(re[static_cast<std::size_t>(100 + t)], sum);
  // The Mexican hat integrates to zero, so a constant signal leaves little more than sampling
  // error.
  EXPECT_LT(std::fabs(sum), 0.05);
}

// googletest requires one fixture class per suite, so the command tests cannot share the name
// Cwt1d with the plain TESTs above.
class Cwt : public CommandTest {};

// Index of the row with the largest mean modulus away from the ends.
int peak_row(const Value& wt) {
  int best = -1;
  // Starting below zero lets even an all-zero row win, so -1 comes back when there are no rows or
  // every sum is NaN. The strict comparison further down keeps the first of equal rows.
  double top = -1;
  for (int i = 0; i < wt.rows; ++i) {
    double s = 0;
    for (int t = wt.cols / 4; t < 3 * wt.cols / 4; ++t) {
      // Values are stored column by column: time t picks the column and scale i the row.
      const std::size_t k = static_cast<std::size_t>(t) * static_cast<std::size_t>(wt.rows) + static_cast<std::size_t>(i);
      s += std::abs(std::complex<double>(wt.re[k], wt.complex ? wt.im[k] : 0.0));
    }
    if (s > top) top = s, best = i;
  }
  return best;
}

TEST_F(Cwt, SinusoidPeaksAtItsFrequencyForBothWavelets) {
  const double f = 0.05;
  const Value x = Value::row(tone(1024, f));
  for (double size : {0.0, 3.0}) {
    // The 41 frequencies run geometrically from 0.2 down to 0.01, neighbours differing by a factor
    // 20^(1/40), about 1.078. The nearest row therefore lies well within the 10 % allowed below.
    auto r = call("cwt", {x, Value::scalar(0.01), Value::scalar(0.2), Value::scalar(41), Value::scalar(size)}, 3);
    ASSERT_TRUE(r.ok()) << error_of(r);
    const Value& wt = r.outputs[0];
    EXPECT_EQ(wt.rows, 41);
    EXPECT_EQ(wt.cols, 1024);
    EXPECT_EQ(wt.complex, size != 0);
    const int row = peak_row(wt);
    ASSERT_GE(row, 0);
    EXPECT_NEAR(r.outputs[2].re[static_cast<std::size_t>(row)], f, 0.1 * f) << "Size " << size;
    // Scale times frequency equals Fmax on every row: the row at 0.05 has scale 4.
    EXPECT_NEAR(r.outputs[1].re[static_cast<std::size_t>(row)] * r.outputs[2].re[static_cast<std::size_t>(row)], 0.2, 1e-12);
  }
}

TEST_F(Cwt, RowsAreTheEngineScalesAndTheParametersStay) {
  const Vec x = tone(200, 0.1);
  auto r = call("cwt", {Value::column(x), Value::scalar(0.1), Value::scalar(0.4), Value::scalar(3)}, 3);
  ASSERT_TRUE(r.ok()) << error_of(r);
  // Without Size the command takes the Mexican hat and derives sigma from Fmax, here about 0.563.
  // The shortened digits of pi are kept because the rows are later compared exactly.
  const double sigma = 1 / (std::sqrt(2.0) * 3.1415926515 * 0.4);
  EXPECT_NEAR(CWT1D_MexHat(0.0), -std::sqrt(std::exp(1.0)) / (2 * sigma), 1e-15) << "cwt_sigma stays";
  const double l = std::sqrt(2.5 * std::log(300.0)) * sigma;
  const ondelette w{-l, l, CWT1D_MexHat, nullptr};
  static filtreCWT f;
  Vec re(600);
  // This call must follow the command, whose cwt_sigma CWT1D_MexHat still reads. The largest scale
  // is Fmax / Fmin = 0.4 / 0.1 = 4, and l, about 2.125, is the half-width of the support at scale
  // 1.
  ASSERT_EQ(CWT1D_WT(x.data(), 200, re.data(), nullptr, &w, &f, 1.0, 4.0, 3), 1);
  const Value& wt = r.outputs[0];
  ASSERT_EQ(wt.rows, 3);
  for (int i = 0; i < 3; ++i)
    for (int t = 0; t < 200; ++t) ASSERT_EQ(wt.at(i, t), re[static_cast<std::size_t>(i * 200 + t)]);
  const Vec scales = {1, 2, 4}, freqs = {0.4, 0.2, 0.1};
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_NEAR(r.outputs[1].re[j], scales[j], 1e-14);
    EXPECT_NEAR(r.outputs[2].re[j], freqs[j], 1e-15);
  }
  // Nscales is truncated, so 1.9 gives a single row, at scale 1 and frequency Fmax.
  auto one = call("cwt", {Value::row(x), Value::scalar(0.1), Value::scalar(0.4), Value::scalar(1.9)}, 3);
  ASSERT_TRUE(one.ok()) << error_of(one);
  EXPECT_EQ(one.outputs[0].rows, 1);
  EXPECT_EQ(one.outputs[1], Value::row({1}));
  EXPECT_NEAR(one.outputs[2].re[0], 0.4, 1e-16);
}

TEST_F(Cwt, Refusals) {
  const Value x = Value::row(tone(100, 0.1)), lo = Value::scalar(0.01), hi = Value::scalar(0.4), n = Value::scalar(8);
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  const char* too_big = "cwt: The maximum scale is too big. Decrease the wavelet size or the lower frequency.\n";
  // Each case gives the inputs, the number of outputs asked for and the exact message. NaN has its
  // own cases because every ordered comparison with it is false, so a check such as x <= 0 would
  // let it through. An infinite Fmax passes the check against Fmin and is stopped by the maximum
  // scale.
  const std::vector<Refusal> cases = {
      {{x, lo, hi}, 1, "cwt : you must give at least 4 input parameters\n"},
      {{x, lo, hi, n}, 4, "cwt : you must give at most 3 output parameter\n"},
      {{Value::string("x"), lo, hi, n}, 1, "cwt : Input signal must be a real matrix\n"},
      {{Value::matrix(2, 3, Vec(6, 1.0)), lo, hi, n}, 1, "cwt : Input signal must be a one_dimensional matrix\n"},
      {{Value::matrix(1, 0, {}), lo, hi, n}, 1, "cwt : Input signal must be a one_dimensional matrix\n"},
      {{x, Value::row({1, 2}), hi, n}, 1, "cwt : Fmin and Fmax must be real scalars\n"},
      {{x, lo, Value::string("s"), n}, 1, "cwt : Fmin and Fmax must be real scalars\n"},
      {{x, Value::scalar(0), hi, n}, 1, "cwt : Fmin and Fmax must be positive\n"},
      {{x, Value::scalar(nan), hi, n}, 1, "cwt : Fmin and Fmax must be positive\n"},
      {{x, lo, Value::scalar(nan), n}, 1, "cwt : Fmin and Fmax must be positive\n"},
      {{x, hi, lo, n}, 1, "cwt : Fmax must be strictly bigger than Fmin\n"},
      {{x, lo, hi, Value::string("n")}, 1, "cwt : Nscales must be a real scalar\n"},
      {{x, lo, hi, Value::scalar(0.9)}, 1, "cwt : Nscales must be positive\n"},
      {{x, lo, hi, Value::scalar(nan)}, 1, "cwt : Nscales must be positive\n"},
      {{x, lo, hi, Value::scalar(1e9)}, 1, "cwt : Nscales * length of the signal is too large\n"},
      {{x, lo, hi, Value::scalar(inf)}, 1, "cwt : Nscales * length of the signal is too large\n"},
      {{x, lo, hi, n, Value::row({1, 2})}, 1, "cwt : Size must be a real scalar\n"},
      {{x, lo, hi, n, Value::scalar(-1)}, 1, "cwt : Size must not be negative\n"},
      {{x, lo, hi, n, Value::scalar(nan)}, 1, "cwt : Size must not be negative\n"},
      {{x, lo, hi, n, Value::scalar(3)}, 1, too_big},  // Size G = 120 > 100 samples
      {{Value::row(tone(20000, 0.1)), lo, hi, n, Value::scalar(130)}, 1, too_big},  // 2 * 5200 + 1 coefficients
      {{x, Value::scalar(1e-5), hi, n}, 1, too_big},  // Mexican hat at scale 40000
      {{x, Value::scalar(1e-5), hi, Value::scalar(1)}, 1, too_big},  // G l is too large, one scale or many
      {{x, lo, Value::scalar(inf), n}, 1, too_big},
  };
  expect_refusals("cwt", cases);
}

}  // namespace
