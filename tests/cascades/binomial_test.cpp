// The binomial cascade routines: cells against the product of weights along their addresses,
// mass conservation of every variant, the closed forms against hand values and against the
// cascade itself, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "forced_clock.hpp"
#include "vortane/binomial.h"
#include "vortane/random.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using Vec = std::vector<double>;

// Calls the cascade and closed-form routines directly and compares their results with independent
// calculations. Most synthesis checks go through one helper that allocates 2^n cells, runs a
// routine on them and expects it to report success with 1. The random variants take their seed
// from the clock and share a stream that moves on with every draw, so those tests force the clock
// first and depend on the order of the calls that follow. Closed forms are checked against hand
// values or against sums over a synthesized cascade. Refused arguments must return 0 and print an
// exact text on stderr.
double sum(const Vec& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// mu[k] by its definition: p0 for every zero bit and 1 - p0 for every one bit of k's n bits.
double product_along_address(int n, double p0, int k) {
  double m = 1.0;
  // The highest bit is the first split, since it decides between the left and right half of the
  // whole row. For n = 3 and k = 5, binary 101, the factors are 1 - p0, p0, 1 - p0.
  for (int level = n - 1; level >= 0; --level) m *= ((k >> level) & 1) ? 1.0 - p0 : p0;
  return m;
}

// Equal up to the last bits (products of the same factors in another order).
void expect_close(const Vec& a, const Vec& b, const char* what) {
  // The loop indexes both vectors by the length of the first, so a difference in length has to end
  // the helper here.
  ASSERT_EQ(a.size(), b.size()) << what;
  // The tolerance is relative to the expected value; the tiny constant keeps it above zero where
  // that value is 0.
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-14 * std::fabs(b[i]) + 1e-300) << what << " " << i;
}

Vec cascade(const std::function<int(double*)>& build, int n) {
  // No mass can be negative, so a cell that a routine leaves unwritten stands out as -1.
  Vec mu(static_cast<std::size_t>(1) << n, -1.0);
  // A fatal ASSERT can't be used in a function that returns a value, so a failing routine is
  // recorded and the vector is still returned.
  EXPECT_EQ(build(mu.data()), 1);
  return mu;
}

TEST(BinomialCascade, CellsAreTheProductAlongTheirAddress) {
  for (double p0 : {0.3, 0.5, 0.82}) {
    for (short n : {1, 2, 5, 11}) {
      // The iterative and the recursive routine are held to the same definition, cell by cell.
      const Vec it = cascade([&](double* mu) { return MFAS_bm1d(n, p0, mu); }, n);
      const Vec rec = cascade([&](double* mu) { return MFAS_recursive_bm1d(n, p0, mu); }, n);
      for (int k = 0; k < (1 << n); ++k) {
        const double expected = product_along_address(n, p0, k);
        // Each cell is a product of n factors, so the permitted relative error grows with n. The
        // fatal form stops at the first bad cell instead of reporting up to 2048 of them.
        ASSERT_NEAR(it[k], expected, 1e-15 * n * expected) << "n " << n << " k " << k;
        ASSERT_NEAR(rec[k], expected, 1e-15 * n * expected) << "n " << n << " k " << k;
      }
      EXPECT_NEAR(sum(it), 1.0, 1e-13);
      EXPECT_NEAR(sum(rec), 1.0, 1e-13);
    }
  }
  const Vec three = cascade([](double* mu) { return MFAS_bm1d(3, 0.3, mu); }, 3);
  EXPECT_DOUBLE_EQ(three[5], 0.3 * 0.7 * 0.7);
  const Vec one = cascade([](double* mu) { return MFAS_bm1d(1, 0.3, mu); }, 1);
  EXPECT_EQ(one, (Vec{0.3, 0.7}));
}

// The shuffled cascade seeds once from the clock, then orders each split's pair from the
// stream: two draws per split, in pre-order, the first deciding (a draw up to 16383 moves p0 to
// the right half). So the splits differ from one another, and a second call within the same
// second continues the stream instead of repeating the first.
TEST(BinomialCascade, ShuffledCascadeShufflesEverySplit) {
  constexpr std::time_t now = 1766000000;
  vortane::testing::ForcedClock clock(now);
  // The test seeds the generator with the same second and draws the numbers itself, to predict
  // what the routine will do. The routine then seeds again from the forced clock, so the draws
  // used up here don't shift its own.
  vortane_srand48(static_cast<int>(now));
  Vec left(3);  // the left half's fraction at the root, its left child, its right child
  for (double& f : left) {
    f = vortane_lrand48() <= 16383 ? 0.75 : 0.25;
    // The second draw of a split decides nothing but must still be taken, or the prediction for
    // the next split would use the wrong number.
    vortane_lrand48();
  }
  // If the draws give left fractions 0.75, 0.25 and 0.75, the cells are 0.1875, 0.5625, 0.1875 and
  // 0.0625. Fractions of quarters multiply without rounding, so equality can be exact.
  EXPECT_EQ(cascade([](double* mu) { return MFAS_sbm1d(2, 0.25, mu); }, 2),
            (Vec{left[0] * left[1], left[0] * (1 - left[1]), (1 - left[0]) * left[2], (1 - left[0]) * (1 - left[2])}));

  const short n = 8;
  // These are the two rows that would result if one order were chosen for the whole cascade and
  // used at every split. A row shuffled split by split should match neither.
  const Vec of_p = cascade([&](double* mu) { return MFAS_recursive_bm1d(n, 0.25, mu); }, n);
  const Vec of_q = cascade([&](double* mu) { return MFAS_recursive_bm1d(n, 0.75, mu); }, n);
  // Twelve widely spaced seconds give twelve seeds, so the result does not hang on one lucky
  // stream.
  for (std::time_t second = now; second < now + 12 * 1000003; second += 1000003) {
    vortane::testing::force_clock(second);
    const Vec a = cascade([&](double* mu) { return MFAS_sbm1d(n, 0.25, mu); }, n);
    const Vec b = cascade([&](double* mu) { return MFAS_sbm1d(n, 0.25, mu); }, n);
    EXPECT_NE(a, b) << "the second call of a second draws on";
    EXPECT_NEAR(sum(a), 1.0, 1e-13);
    EXPECT_TRUE(a != of_p && a != of_q) << "second " << second;
    // Forcing the clock again, even to the same second, makes the next call seed afresh. Without
    // this step it would draw on from where b ended and differ from a.
    vortane::testing::force_clock(second);
    EXPECT_EQ(cascade([&](double* mu) { return MFAS_sbm1d(n, 0.25, mu); }, n), a) << "the first call is fixed by its second";
  }
}

TEST(BinomialCascade, PerturbedCascadeConservesMassAndStaysInItsBounds) {
  const short n = 10;
  vortane::testing::ForcedClock clock(123456);
  const Vec pure = cascade([&](double* mu) { return MFAS_recursive_bm1d(n, 0.3, mu); }, n);
  // At eps 0 the perturbed routine multiplies in the same order as the recursive one, so the cells
  // agree to the last bit.
  EXPECT_EQ(cascade([&](double* mu) { return MFAS_rbm1d(n, 0.3, 0.0, mu); }, n), pure);
  // The call above has already used this second's seed, so the clock is forced again to let the
  // next row start from the beginning of the stream.
  vortane::testing::force_clock(123456);
  const Vec a = cascade([&](double* mu) { return MFAS_rbm1d(n, 0.3, 0.1, mu); }, n);
  EXPECT_NE(cascade([&](double* mu) { return MFAS_rbm1d(n, 0.3, 0.1, mu); }, n), a) << "the same second draws on";
  vortane::testing::force_clock(123456);
  EXPECT_EQ(cascade([&](double* mu) { return MFAS_rbm1d(n, 0.3, 0.1, mu); }, n), a) << "seeded by the clock";
  EXPECT_NE(a, pure);
  EXPECT_NEAR(sum(a), 1.0, 1e-13);
  // Every fraction lies in [0.2, 0.4) on the left and (0.6, 0.8] on the right.
  for (int k = 0; k < (1 << n); ++k) {
    // A cell with a given number of one bits has that many right-hand factors and n minus that
    // many left-hand ones. With 3 ones out of 10 it lies between 0.2^7 * 0.6^3, about 2.8e-6, and
    // 0.4^7 * 0.8^3, about 8.4e-4. The small slack absorbs rounding.
    const int ones = __builtin_popcount(static_cast<unsigned>(k));
    EXPECT_GE(a[k], std::pow(0.2, n - ones) * std::pow(0.6, ones) * (1 - 1e-12));
    EXPECT_LE(a[k], std::pow(0.4, n - ones) * std::pow(0.8, ones) * (1 + 1e-12));
  }
}

TEST(BinomialCascade, SumAndLumpOfTwoCascades) {
  const short n = 6;
  const Vec p = cascade([&](double* mu) { return MFAS_bm1d(n, 0.2, mu); }, n);
  const Vec q = cascade([&](double* mu) { return MFAS_bm1d(n, 0.6, mu); }, n);
  const Vec sum_pq = cascade([&](double* mu) { return MFAS_sumbm1d(n, 0.2, 0.6, mu); }, n);
  // Halving is exact in binary and addition gives the same result in either order, so no tolerance
  // is needed.
  for (int k = 0; k < (1 << n); ++k) EXPECT_EQ(sum_pq[k], 0.5 * q[k] + 0.5 * p[k]);
  // The lump sets two cascades of n - 1 levels side by side, each with half the mass. For n = 6
  // that is 32 cells from weight 0.2 followed by 32 from weight 0.6.
  const Vec half_p = cascade([&](double* mu) { return MFAS_bm1d(n - 1, 0.2, mu); }, n - 1);
  const Vec half_q = cascade([&](double* mu) { return MFAS_bm1d(n - 1, 0.6, mu); }, n - 1);
  const Vec lump = cascade([&](double* mu) { return MFAS_lumpbm1d(n, 0.2, 0.6, mu); }, n);
  for (int k = 0; k < (1 << (n - 1)); ++k) {
    EXPECT_EQ(lump[k], half_p[k] / 2);
    EXPECT_EQ(lump[(1 << (n - 1)) + k], half_q[k] / 2);
  }
  EXPECT_NEAR(sum(sum_pq), 1.0, 1e-13);
  EXPECT_NEAR(sum(lump), 1.0, 1e-13);

  vortane::testing::ForcedClock clock(777);
  expect_close(cascade([&](double* mu) { return MFAS_sumrbm1d(n, 0.2, 0.6, 0.0, mu); }, n), sum_pq, "sum, eps 0");
  expect_close(cascade([&](double* mu) { return MFAS_lumprbm1d(n, 0.2, 0.6, 0.0, mu); }, n), lump, "lump, eps 0");
  // With eps 0.1 the cells depend on the draws, so only the total is checked. The weights stay
  // valid, from 0.1 up to 0.7.
  EXPECT_NEAR(sum(cascade([&](double* mu) { return MFAS_sumrbm1d(n, 0.2, 0.6, 0.1, mu); }, n)), 1.0, 1e-13);
  EXPECT_NEAR(sum(cascade([&](double* mu) { return MFAS_lumprbm1d(n, 0.2, 0.6, 0.1, mu); }, n)), 1.0, 1e-13);
}

TEST(BinomialClosedForms, PartitionFunctionIsTheCascadesMomentSum) {
  const double p0 = 0.3;
  const short vn[] = {1, 4, 9};
  const Vec q = {-2, 0, 1, 2.5};
  // The table has one block of q.size() values per resolution, with the exponent running fastest:
  // resolution i and exponent j are at i * 4 + j.
  Vec z(3 * q.size());
  ASSERT_EQ(MFAS_bm1d_Z_n_q(p0, 3, vn, 4, q.data(), z.data()), 1);
  for (int i = 0; i < 3; ++i) {
    const Vec mu = cascade([&](double* m) { return MFAS_bm1d(vn[i], p0, m); }, vn[i]);
    for (std::size_t j = 0; j < q.size(); ++j) {
      double moment = 0;
      for (double m : mu) moment += std::pow(m, q[j]);
      // The tolerance scales with the moment, because a negative exponent makes the sum huge: at q
      // = -2 the smallest cells dominate.
      EXPECT_NEAR(z[i * q.size() + j], moment, 1e-12 * moment) << "n " << vn[i] << " q " << q[j];
    }
  }
  Vec tau(q.size());
  ASSERT_EQ(MFAS_bm1d_tau_q(p0, 4, q.data(), tau.data()), 1);
  for (std::size_t j = 0; j < q.size(); ++j)
    EXPECT_DOUBLE_EQ(tau[j], -std::log2(std::pow(0.3, q[j]) + std::pow(0.7, q[j])));
  // At q = 0 both powers are 1, so tau is -log2(2) = -1. At q = 1 the weights add up to 1 and tau
  // is 0, which expresses conservation of mass.
  EXPECT_EQ(tau[1], -1.0);
  EXPECT_EQ(tau[2], 0.0);
}

TEST(BinomialClosedForms, SpectraReachOneAtTheMostFrequentExponent) {
  Vec alpha(3), f(3);
  ASSERT_EQ(MFAS_bm1ds(3, 0.25, alpha.data(), f.data()), 1);
  EXPECT_DOUBLE_EQ(alpha[0], -std::log2(0.75));
  EXPECT_DOUBLE_EQ(alpha[2], 2.0);
  EXPECT_DOUBLE_EQ(alpha[1], (alpha[0] + alpha[2]) / 2);
  EXPECT_EQ(f[0], 0.0);
  EXPECT_EQ(f[2], 0.0);
  EXPECT_NEAR(f[1], 1.0, 1e-15);

  // f = H(x) at the proportion x of right halves; the maximum 1 is at alpha = tau'(0).
  const int N = 101;
  // With 101 points, index i stands for the proportion i / 100, so index 50 is exactly one half.
  Vec a(N), s(N);
  ASSERT_EQ(MFAS_bm1ds(N, 0.3, a.data(), s.data()), 1);
  const double tau_prime_0 = -(std::log2(0.3) + std::log2(0.7)) / 2;
  EXPECT_NEAR(a[50], tau_prime_0, 1e-14);
  EXPECT_NEAR(s[50], 1.0, 1e-14);
  for (int i = 0; i < N; ++i) {
    const double x = (i / 100.0);
    // At x = 0 or 1 the formula would multiply 0 by an infinite logarithm and yield NaN, so the
    // limit 0 is put in by hand.
    const double h = (x < 1e-6 || x > 1 - 1e-6) ? 0 : -x * std::log2(x) - (1 - x) * std::log2(1 - x);
    EXPECT_NEAR(s[i], h, 1e-12) << i;
  }

  // The lump of a weight with itself is the pure spectrum; the sum needs p < q.
  Vec la(N), lf(N);
  ASSERT_EQ(MFAS_lumpbm1ds(N, 0.3, 0.3, la.data(), lf.data()), 1);
  expect_close(la, a, "lump alpha");
  for (int i = 0; i < N; ++i) EXPECT_NEAR(lf[i], s[i], 1e-12) << i;
  CaptureStderr();
  EXPECT_EQ(MFAS_sumbm1ds(N, 0.3, 0.3, la.data(), lf.data()), 0);
  EXPECT_EQ(GetCapturedStderr(), "MFAS_sumbm1ds arguments error\n");

  // Sum of 0.1 and 0.3: the support [a(0.1), b(0.3)], the maximum of the two spectra (1).
  Vec sa(N), sf(N, -1.0);
  ASSERT_EQ(MFAS_sumbm1ds(N, 0.1, 0.3, sa.data(), sf.data()), 1);
  EXPECT_DOUBLE_EQ(sa[0], -std::log2(0.9));
  // At an address of zeros only, the cells are 0.1^n and 0.3^n. The larger one governs the sum, so
  // the support ends at -log2(0.3), about 1.737, and not at -log2(0.1).
  EXPECT_NEAR(sa[N - 1], -std::log2(0.3), 1e-15);
  double top = 0;
  for (int i = 0; i < N; ++i) {
    EXPECT_GE(sf[i], 0.0);
    EXPECT_LE(sf[i], 1.0 + 1e-12);
    top = std::max(top, sf[i]);
  }
  // The 101 exponents need not include the exact position of the maximum, so the highest value
  // found may fall slightly short of 1.
  EXPECT_NEAR(top, 1.0, 1e-3);
}

TEST(BinomialClosedForms, DistributionFunctionAtDyadicPoints) {
  const int n = 7;
  // Both end points are included, so 2^7 cells need 129 entries. F[k] is the mass of the first k
  // cells, and F[1] is cell 0 alone.
  Vec F((1 << n) + 1, 0.0);
  ASSERT_EQ(MFAS_bm1dcdf(n, 0.3, F.data()), 1);
  const Vec mu = cascade([&](double* m) { return MFAS_bm1d(n, 0.3, m); }, n);
  double running = 0;
  EXPECT_EQ(F[0], 0.0);
  for (int k = 1; k <= (1 << n); ++k) {
    running += mu[k - 1];
    EXPECT_NEAR(F[k], running, 1e-14);
    EXPECT_GE(F[k], F[k - 1]);
  }
  EXPECT_EQ(F[1 << n], 1.0);
}

TEST(BinomialClosedForms, BitCountsAndHolderExponents) {
  struct {
    short n;
    int k;
    // Only the low n bits are counted: k = 8 is 1000 in binary, and with n = 3 its one bit lies
    // outside, giving 0.
    int ones;
  } counts[] = {{3, 5, 2}, {3, 8, 0}, {4, 15, 4}, {1, 1, 1}, {10, 1023, 10}};
  for (const auto& c : counts) {
    int out = -1;
    ASSERT_EQ(MFAS_phi_n_k_2(c.n, c.k, &out), 1);
    EXPECT_EQ(out, c.ones) << c.n << " " << c.k;
  }
  int out = -1;
  ASSERT_EQ(MFAS_phi_n_x_2(3, 0.7, &out), 1);  // cell 5 = 101
  EXPECT_EQ(out, 2);

  const Vec x = {0.0, 0.7, 1.0};
  Vec alpha(3);
  ASSERT_EQ(MFAS_bm1dch(3, 0.3, 3, x.data(), alpha.data()), 1);
  EXPECT_DOUBLE_EQ(alpha[0], -std::log2(0.3));
  // Cell 5 has one zero and two ones among 3 bits, so the exponent is the mean of the bit weights'
  // logarithms, about 0.922.
  EXPECT_NEAR(alpha[1], -(1.0 / 3) * std::log2(0.3) - (2.0 / 3) * std::log2(0.7), 1e-15);
  EXPECT_DOUBLE_EQ(alpha[2], -std::log2(0.3));  // x = 1 is cell 8: its 3 low bits are zeros
  double h = 0;
  // Here the second argument is itself the proportion of one bits: 0.75 * 1.737 + 0.25 * 0.515 is
  // about 1.431.
  ASSERT_EQ(MFAS_bm1dh(0.3, 0.25, &h), 1);
  EXPECT_NEAR(h, -0.75 * std::log2(0.3) - 0.25 * std::log2(0.7), 1e-15);

  double point = -1;
  ASSERT_EQ(MFAS_x_n_2(4, 0.5, &point), 1);  // m = 2 one-bits: 0011 / 16
  EXPECT_EQ(point, 3.0 / 16);
  // All 40 bits are ones, a number too large for a 32-bit integer but exact in a double, as is its
  // quotient by 2^40.
  ASSERT_EQ(MFAS_x_n_2(40, 1.0, &point), 1);
  EXPECT_EQ(point, (std::pow(2.0, 40) - 1) / std::pow(2.0, 40));
}

// For every N from 2 the tabulation writes only inside its N entries; from 7 on, at odd N,
// it fills all of them with the fixed end points.
TEST(BinomialClosedForms, FixedTabulationStaysInsideItsArrays) {
  const double sentinel = -12345.0;
  for (int N = 2; N <= 13; ++N) {
    // Two guard entries stand on each side of the N entries, and the routine is given the address
    // of the third, so its entry i is at i + 2 here.
    Vec alpha(N + 4, sentinel), f(N + 4, sentinel);
    ASSERT_EQ(MFAS_bmc3s(N, 0.2, alpha.data() + 2, f.data() + 2), 1) << N;
    for (int i : {0, 1, N + 2, N + 3}) {
      EXPECT_EQ(alpha[i], sentinel) << "N " << N << " index " << i - 2;
      EXPECT_EQ(f[i], sentinel) << "N " << N << " index " << i - 2;
    }
    for (int i = 2; i < N + 2; ++i) {
      // For even N, entry N - 4 is left out of the check; at N = 8 that is entry 4.
      if (N % 2 == 0 && i - 2 == N - 4) continue;
      EXPECT_NE(alpha[i], sentinel) << "N " << N << " index " << i - 2;
      // NaN differs from the sentinel too, so the comparison above would let it through.
      EXPECT_FALSE(std::isnan(alpha[i])) << "N " << N << " index " << i - 2;
    }
    if (N >= 7 && N % 2 == 1) {
      // The first and last of the N entries are the exponents of the weights 0.8 and 0.2, about
      // 0.322 and 2.322: the logarithm of the cube divided by 3.
      EXPECT_DOUBLE_EQ(alpha[2], -std::log2(0.8 * 0.8 * 0.8) / 3);
      EXPECT_DOUBLE_EQ(alpha[N + 1], -std::log2(0.2 * 0.2 * 0.2) / 3);
      EXPECT_EQ(f[N + 1], 0.0);
    }
  }
}

TEST(BinomialRoutines, RefusedArguments) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Sixteen cells are enough for the small resolutions in the table, including the row with q0 =
  // 0, where the refusal comes from a nested call.
  Vec big(1 << 4);
  double* mu = big.data();
  int count = 0;
  double out = 0;
  const Vec x = {0.5};
  // Each call is wrapped in a lambda so that it runs only in the loop below, while stderr is being
  // captured. Where a nested routine refuses, two lines are expected: the inner routine's
  // complaint about its arguments, then the caller's note that the inner routine failed.
  struct {
    const char* what;
    std::function<int()> call;
    const char* message;
  } rows[] = {
      {"n = 0", [&] { return MFAS_bm1d(0, 0.3, mu); }, "MFAS_bm1d arguments error\n"},
      {"2^31 cells", [&] { return MFAS_bm1d(31, 0.3, mu); }, "MFAS_bm1d arguments error\n"},
      {"p0 = 1", [&] { return MFAS_recursive_bm1d(3, 1.0, mu); }, "MFAS_recursive_bm1d arguments error\n"},
      {"NaN p0", [&] { return MFAS_sbm1d(3, nan, mu); }, "MFAS_sbm1d arguments error\n"},
      {"eps < 0", [&] { return MFAS_rbm1d(3, 0.3, -0.1, mu); }, "MFAS_rbm1d arguments error\n"},
      {"q0 > 1", [&] { return MFAS_sumbm1d(3, 0.3, 1.5, mu); }, "MFAS_sumbm1d arguments error\n"},
      {"q0 = 0", [&] { return MFAS_sumbm1d(3, 0.3, 0.0, mu); }, "MFAS_bm1d arguments error\nMFAS_bm1d error\n"},
      {"odd n", [&] { return MFAS_lumpbm1d(3, 0.3, 0.4, mu); }, "MFAS_lumpbm1d arguments error\n"},
      {"odd n, pert", [&] { return MFAS_lumprbm1d(3, 0.3, 0.4, 0.1, mu); }, "MFAS_lumprbm1d arguments error\n"},
      {"no output", [&] { return MFAS_sumrbm1d(3, 0.3, 0.4, 0.1, nullptr); }, "MFAS_sumrbm1d arguments error\n"},
      {"nq = 0", [&] { return MFAS_bm1d_tau_q(0.3, 0, x.data(), mu); }, "MFAS_bm1d_tau_q arguments error\n"},
      {"nn = 0", [&] { return MFAS_bm1d_Z_n_q(0.3, 0, nullptr, 1, x.data(), mu); }, "MFAS_bm1d_Z_n_q arguments error\n"},
      {"N = 0", [&] { return MFAS_bm1ds(0, 0.3, mu, mu); }, "MFAS_bm1ds arguments error\n"},
      {"q <= 0", [&] { return MFAS_lumpbm1ds(3, 0.3, 0.0, mu, mu); }, "MFAS_lumpbm1ds arguments error\n"},
      {"cdf n = 0", [&] { return MFAS_bm1dcdf(0, 0.3, mu); }, "MFAS_bm1dcdf arguments error\n"},
      {"k > 2^n", [&] { return MFAS_phi_n_k_2(3, 9, &count); }, "MFAS_phi_n_k_2 arguments error\n"},
      {"x > 1", [&] { return MFAS_phi_n_x_2(3, 1.5, &count); }, "MFAS_phi_n_x_2 arguments error\n"},
      {"cell beyond 2^31", [&] { return MFAS_phi_n_x_2(40, 0.9, &count); }, "MFAS_phi_n_x_2 arguments error\n"},
      {"no points", [&] { return MFAS_bm1dch(3, 0.3, 0, x.data(), mu); }, "MFAS_bm1dch arguments error\n"},
      {"inner cell beyond 2^31", [&] { return MFAS_bm1dch(40, 0.3, 1, x.data(), mu); },
       "MFAS_phi_n_x_2 arguments error\nMFAS_phi_n_x_2 error\n"},
      {"x < 0", [&] { return MFAS_bm1dh(0.3, -0.1, &out); }, "MFAS_bm1dh arguments error\n"},
      {"x NaN", [&] { return MFAS_x_n_2(3, nan, &out); }, "MFAS_x_n_2 arguments error\n"},
      {"p >= 1/2", [&] { return MFAS_bmc3s(9, 0.5, mu, mu); }, "MFAS_bm3cs arguments error\n"},
      {"N = 1", [&] { return MFAS_bmc3s(1, 0.2, mu, mu); }, "MFAS_bm3cs arguments error\n"},
  };
  for (const auto& row : rows) {
    CaptureStderr();
    EXPECT_EQ(row.call(), 0) << row.what;
    EXPECT_EQ(GetCapturedStderr(), row.message) << row.what;
  }
}

}  // namespace
