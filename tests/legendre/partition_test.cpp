// Partition functions, Renyi exponents and Legendre spectra on hand-computed measures and on
// deterministic binomial cascades, whose exponents are known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vortane/contents.h"
#include "vortane/legendre.h"

#include "binomial.hpp"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using Vec = std::vector<double>;

using test_measures::binomial;
using test_measures::binomial_tau;

// The 1e-9 of slack keeps the end point when repeated additions overshoot it slightly, so
// range(-4, 4, 0.5) has 17 values with 4 among them. The step must be positive, or the loop never
// ends.
Vec range(double from, double to, double step) {
  Vec v;
  for (double x = from; x <= to + 1e-9; x += step) v.push_back(x);
  return v;
}

TEST(PartitionFunction, BoxesOfWholeSamples) {
  const Vec mu = {1, 2, 0, 0, 3, 4, 5};
  const Vec sizes = {1, 2, 3};
  const Vec q = {0, 1, 2, -1};
  // One row per size and one column per exponent, so size i and exponent j meet at Z[4 * i + j].
  // The fill of -1 can be no sum of powers of these contents, so an entry left unwritten fails the
  // comparison.
  Vec Z(sizes.size() * q.size(), -1);
  ASSERT_EQ(MFAL_mdZSq1d(7, mu.data(), 3, sizes.data(), 4, q.data(), Z.data()), 1);
  // Rows are partitions: boxes {1,2,0,0,3,4,5}, {3,0,7,5}, {3,7,5} (the last box keeps what
  // remains); empty boxes are skipped, also for q < 0.
  const Vec expected = {5, 15, 1 + 4 + 9 + 16 + 25, 1 + 0.5 + 1.0 / 3 + 0.25 + 0.2,
                        3, 15, 9 + 49 + 25, 1.0 / 3 + 1.0 / 7 + 0.2,
                        3, 15, 9 + 49 + 25, 1.0 / 3 + 1.0 / 7 + 0.2};
  for (std::size_t i = 0; i < Z.size(); ++i) EXPECT_NEAR(Z[i], expected[i], 1e-12) << i;
}

TEST(PartitionFunction, EqualIntervalsShareTheCutCells) {
  const Vec mu = {1, 2, 4, 8};
  const Vec counts = {2, 3, 4};
  const Vec q = {1, 2};
  Vec Z(6);
  ASSERT_EQ(MFAL_mdZPq1d(4, mu.data(), 3, counts.data(), 2, q.data(), Z.data()), 1);
  // Each interval is 4/3 samples wide and a cut sample is shared in proportion: the first takes 1
  // and a third of 2, the second 2/3 of 2 plus 2/3 of 4, the third the last third of 4 plus 8. The
  // three add up to the total 15, as the q = 1 column requires.
  const double thirds[] = {1 + 2.0 / 3, 4.0, 4.0 / 3 + 8};
  const Vec expected = {15, 9 + 144, 15, thirds[0] * thirds[0] + thirds[1] * thirds[1] + thirds[2] * thirds[2],
                        15, 1 + 4 + 16 + 64};
  for (std::size_t i = 0; i < Z.size(); ++i) EXPECT_NEAR(Z[i], expected[i], 1e-12) << i;
}

TEST(PartitionFunction, SumsArePlainPowersBitForBit) {
  // Against the plain loop: every non-zero content raised with pow, in box order. Measures with
  // few distinct contents (a cascade, steps), with distinct ones and empty cells (a scrambled
  // one), for exponents of both signs, 0 and -0.
  const int N = 4096;
  Vec steps(N), scrambled(N);
  std::uint64_t state = 12345;
  for (int k = 0; k < N; ++k) {
    // Zero for k in 0 ... 299, 900 ... 1199 and so on; elsewhere the integer division gives only
    // the values 1 to 6, so many boxes have equal contents.
    steps[k] = (k / 300) % 3 == 0 ? 0.0 : 1.0 + (k / 700);
    // Unsigned arithmetic wraps modulo 2^64, so the sequence is the same on every run.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // A cell is empty when the top three bits are zero, about one in eight. Otherwise the top 53
    // bits become a fraction in [1/8, 1), which a double holds exactly.
    scrambled[k] = (state >> 61) == 0 ? 0.0 : static_cast<double>(state >> 11) * 0x1p-53;
  }
  const Vec measures[] = {binomial(12, 0.3), steps, scrambled};
  const Vec q = {-3.5, -1, -0.0, 0, 0.5, 1, 2, 7.25};
  const short Q = static_cast<short>(q.size());
  // Sizes 3 and 100 leave a shorter last box (4096 = 40 * 100 + 96), and counts 7 and 1000 put
  // interval ends inside cells. The powers of two fit exactly.
  const Vec sizes = {1, 2, 3, 16, 100, 4096}, counts = {1, 7, 512, 1000, 4096};
  for (const Vec& mu : measures) {
    // plain holds both reference tables, the sizes first and the counts after them, hence the
    // offset ZS.size() where the second is filled.
    Vec ZS(sizes.size() * Q), ZP(counts.size() * Q), plain(ZS.size() + ZP.size());
    ASSERT_EQ(MFAL_mdZSq1d(N, mu.data(), static_cast<short>(sizes.size()), sizes.data(), Q, q.data(), ZS.data()), 1);
    ASSERT_EQ(MFAL_mdZPq1d(N, mu.data(), static_cast<short>(counts.size()), counts.data(), Q, q.data(), ZP.data()), 1);
    for (std::size_t i = 0; i < sizes.size(); ++i)
      for (int j = 0; j < Q; ++j) {
        const int s = static_cast<int>(sizes[i]);
        double z = 0.0;
        for (int start = 0; start < N; start += s) {
          const double m = MFAM_mu_S1d(mu.data() + start, std::min(s, N - start));
          // An empty box must add nothing: pow(0, q) is infinite for q < 0 and 1 for q = 0, which
          // would count the box.
          if (m != 0.0) z += std::pow(m, q[j]);
        }
        plain[Q * i + j] = z;
      }
    for (std::size_t i = 0; i < counts.size(); ++i)
      for (int j = 0; j < Q; ++j) {
        const int n = static_cast<int>(counts[i]);
        double z = 0.0;
        const double other = 1.0;
        MFAM_mu_P1d(1, &other, 1);  // a scan of another array: the next call starts afresh
        for (int k = 0; k < n; ++k) {
          // The n calls have the same arguments but must return successive intervals, so the
          // function keeps its place between calls. All n have to be made, in order, for the sum
          // to cover the measure once.
          const double m = MFAM_mu_P1d(N, mu.data(), n);
          if (m != 0.0) z += std::pow(m, q[j]);
        }
        plain[ZS.size() + Q * i + j] = z;
      }
    ZS.insert(ZS.end(), ZP.begin(), ZP.end());
    // Comparing bytes allows no rounding difference, so the library has to add the same powers in
    // the same order as the loops above.
    EXPECT_EQ(std::memcmp(ZS.data(), plain.data(), plain.size() * sizeof(double)), 0);
    // The plane: square boxes of the measure read as 64 rows of 64 values.
    const Vec squares = {1, 2, 5, 64};
    Vec Z2(squares.size() * Q), plain2(Z2.size());
    ASSERT_EQ(MFAL_mdZSq2d(64, 64, mu.data(), 4, squares.data(), Q, q.data(), Z2.data()), 1);
    for (std::size_t i = 0; i < squares.size(); ++i)
      for (int j = 0; j < Q; ++j) {
        const int s = static_cast<int>(squares[i]);
        double z = 0.0;
        for (int y0 = 0; y0 < 64; y0 += s)
          for (int x0 = 0; x0 < 64; x0 += s) {
            // The arguments after the corner are width, height and row length. With s = 5 the
            // boxes starting at 60 are cut to 4 values, which stops them running into the next row
            // or past the array.
            const double m = MFAM_mu_S2d(mu.data() + 64 * y0 + x0, std::min(s, 64 - x0), std::min(s, 64 - y0), 64);
            if (m != 0.0) z += std::pow(m, q[j]);
          }
        plain2[Q * i + j] = z;
      }
    EXPECT_EQ(std::memcmp(Z2.data(), plain2.data(), plain2.size() * sizeof(double)), 0);
  }
}

TEST(RenyiExponents, FullSupportProbabilityMeasure) {
  // tau(1) = 0 (Z = total mass 1 at every scale) and tau(0) = -1 (Z counts the boxes).
  Vec mu = binomial(10, 0.3);
  for (int kind : {0, 1, 2, 3}) {
    const short J = 6;
    Vec scales(J), Z(J * 2), tau(2);
    const Vec q = {0, 1};
    ASSERT_EQ(MFAL_mdZq1d(1024, mu.data(), kind, J, 1, 32, 16, 512, scales.data(), 2, q.data(), Z.data()), 1) << kind;
    ASSERT_EQ(MFAL_dtq(J, scales.data(), 2, q.data(), Z.data(), 0, tau.data()), 1);
    // Kinds 0 and 3 step through powers of two here, sizes 1 ... 32 and counts 16 ... 512, so the
    // box count is exactly inverse to the scale and the slope is -1 up to rounding. The other two
    // kinds get a looser bound.
    EXPECT_NEAR(tau[0], -1.0, kind == 0 || kind == 3 ? 1e-12 : 2e-2) << kind;
    EXPECT_NEAR(tau[1], 0.0, 1e-12) << kind;
  }
}

TEST(RenyiExponents, BinomialCascadeOnDyadicPartitions) {
  const double p0 = 0.3;
  Vec mu = binomial(12, p0);
  const Vec q = range(-4, 4, 0.5);
  const short Q = static_cast<short>(q.size());
  struct Case {
    int kind;
    double lo, hi;
  } cases[] = {{0, 1, 2048}, {3, 2, 2048}};
  for (const Case& c : cases) {
    // The number of scales has to match the doublings: 1 ... 2048 holds 12 powers of two, 2 ...
    // 2048 holds 11.
    const short J = c.kind == 0 ? 12 : 11;
    Vec scales(J), Z(J * Q), tau(Q);
    // The same bounds go in as sizes and as counts; the kind decides which pair is used. Dyadic
    // boxes coincide with the cells of the cascade, which is why tau can be held to 1e-9 below.
    ASSERT_EQ(MFAL_mdZq1d(4096, mu.data(), c.kind, J, c.lo, c.hi, c.lo, c.hi, scales.data(), Q, q.data(), Z.data()), 1);
    // Sizes 1 ... 2048 relative to the smallest; counts 2 ... 2048 as 2048 / n.
    EXPECT_EQ(scales[0], c.kind == 0 ? 1.0 : 1024.0);
    EXPECT_EQ(scales[J - 1], c.kind == 0 ? 2048.0 : 1.0);
    ASSERT_EQ(MFAL_dtq(J, scales.data(), Q, q.data(), Z.data(), 0, tau.data()), 1);
    for (int j = 0; j < Q; ++j) EXPECT_NEAR(tau[j], binomial_tau(p0, q[j]), 1e-9) << "kind " << c.kind << " q " << q[j];
  }
  // Intervals at logarithmic counts cut cells; the estimate stays close.
  const short J = 10;
  Vec scales(J), Z(J * Q), tau(Q);
  ASSERT_EQ(MFAL_mdZq1d(4096, mu.data(), 2, J, 1, 2048, 4, 2048, scales.data(), Q, q.data(), Z.data()), 1);
  ASSERT_EQ(MFAL_dtq(J, scales.data(), Q, q.data(), Z.data(), 0, tau.data()), 1);
  for (int j = 0; j < Q; ++j) EXPECT_NEAR(tau[j], binomial_tau(p0, q[j]), 0.15) << q[j];
}

TEST(PartitionFunction, PlaneProductOfTwoCascades) {
  const int n = 6, N = 1 << n;
  const Vec a = binomial(n, 0.3), b = binomial(n, 0.4);
  Vec mu(N * N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) mu[N * y + x] = a[x] * b[y];
  const Vec q = {-2, 0, 1, 2.5};
  const short Q = 4;
  for (int kind : {0, 2}) {
    const short J = kind == 0 ? 6 : 5;
    Vec scales2(J), Z2(J * Q), scalesA(J), ZA(J * Q), scalesB(J), ZB(J * Q);
    ASSERT_EQ(MFAL_mdZq2d(N, N, mu.data(), kind, J, 1, 32, 2, 32, scales2.data(), Q, q.data(), Z2.data()), 1) << kind;
    ASSERT_EQ(MFAL_mdZq1d(N, a.data(), kind, J, 1, 32, 2, 32, scalesA.data(), Q, q.data(), ZA.data()), 1);
    ASSERT_EQ(MFAL_mdZq1d(N, b.data(), kind, J, 1, 32, 2, 32, scalesB.data(), Q, q.data(), ZB.data()), 1);
    EXPECT_EQ(scales2, scalesA);
    // The tolerance is relative because Z differs by orders of magnitude between q = -2 and q =
    // 2.5.
    for (int i = 0; i < J * Q; ++i) EXPECT_NEAR(Z2[i], ZA[i] * ZB[i], 1e-9 * std::fabs(ZA[i] * ZB[i])) << kind << " " << i;
  }
  // The spectrum of the plane measure: f(alpha) peaks at the dimension 2 (q = 0).
  const Vec qs = range(-3, 3, 1);
  // qw is the writable copy handed to the call; the expected exponents below are computed from qs,
  // which the call never sees.
  Vec qw = qs, scales(6), Z(6 * 7), tau(7), alpha(7), f(7);
  short m = 0;
  ASSERT_EQ(MFAL_mdfl2d(N, N, mu.data(), 0, 6, 1, 32, 2, 1024, scales.data(), 7, qw.data(), Z.data(), 0, tau.data(), &m,
                        alpha.data(), f.data()),
            1);
  ASSERT_EQ(m, 7);
  // Index 3 is q = 0, where f = q * alpha - tau reduces to -tau(0). All seven points being kept,
  // as checked just before, is what makes this index valid.
  EXPECT_NEAR(f[3], 2.0, 1e-9);
  for (int j = 0; j < 7; ++j) EXPECT_NEAR(tau[j], binomial_tau(0.3, qs[j]) + binomial_tau(0.4, qs[j]), 1e-9);
}

TEST(LegendreSpectrum, BinomialMeasureOfTenLevels) {
  const double p0 = 0.3;
  Vec mu = binomial(10, p0);
  const Vec q0 = range(-5, 5, 1);
  Vec q = q0, scales(10), Z(10 * 11), tau(11), alpha(11, -1), f(11, -1);
  short m = 0;
  // The unused pair of bounds (counts 2 ... 1024) is not checked for "decsize".
  ASSERT_EQ(MFAL_mdfl1d(1024, mu.data(), 0, 10, 1, 512, 2, 1024, scales.data(), 11, q.data(), Z.data(), 0, tau.data(),
                        &m, alpha.data(), f.data()),
            1);
  ASSERT_EQ(m, 11);
  EXPECT_EQ(q, q0);
  for (int k = 0; k < 11; ++k) {
    EXPECT_NEAR(tau[k], binomial_tau(p0, q0[k]), 1e-9);
    // The extreme exponents of the cascade come from always taking the heavier or the lighter
    // part: -log2(0.7) is about 0.515 and -log2(0.3) about 1.737.
    EXPECT_GE(alpha[k], -std::log2(1 - p0) - 1e-12);
    EXPECT_LE(alpha[k], -std::log2(p0) + 1e-12);
    if (k > 0) {
      // The slope of tau falls as q grows, so an increasing alpha runs against the order of the
      // exponents. The middle index 5 is q = 0 in either direction.
      EXPECT_GT(alpha[k], alpha[k - 1]);
    }
    EXPECT_LE(f[k], 1.0 + 1e-9);
  }
  EXPECT_NEAR(f[5], 1.0, 1e-9);
  // Concave in alpha: slopes between consecutive points decrease.
  for (int k = 1; k + 1 < 11; ++k)
    EXPECT_LT((f[k + 1] - f[k]) / (alpha[k + 1] - alpha[k]), (f[k] - f[k - 1]) / (alpha[k] - alpha[k - 1]));

  // Exponents in decreasing order: only the two end points stay on the hull.
  Vec down(q0.rbegin(), q0.rend());
  ASSERT_EQ(MFAL_mdfl1d(1024, mu.data(), 0, 10, 1, 512, 2, 1024, scales.data(), 11, down.data(), Z.data(), 0,
                        tau.data(), &m, alpha.data(), f.data()),
            1);
  EXPECT_EQ(m, 2);
}

TEST(PartitionArguments, RefusalsPrintTheirLines) {
  // The text expected on the error stream, and a call that must return 0 after printing it.
  struct Call {
    std::string lines;
    int (*run)();
  };
  // Static arrays, so that each call can be a plain function in the table.
  static const Vec smu(64, 1.0 / 64), sq = {1, 2};
  static Vec sscales(8), sZ(16), stau(2), salpha(2), sf(2), sqw;
  static short sm;
  // A zero size, a NaN count and a count above the 64 samples. NaN makes every ordered comparison
  // false, so a test such as "n < 1" alone would let it through.
  static const Vec szero = {1, 0}, snan = {2, NAN}, sbig = {2, 65};
  // Two lines mean that an inner function refused and its caller reported the failure. Sizes 1 to
  // 32 pass the first checks, for instance, but three doubling sizes end at 4, not 32.
  const Call calls[] = {
      {"MFAL_mdZSq1d arguments error\n", [] { return MFAL_mdZSq1d(64, smu.data(), 2, szero.data(), 2, sq.data(), sZ.data()); }},
      {"MFAL_mdZPq1d arguments error\n", [] { return MFAL_mdZPq1d(64, smu.data(), 2, snan.data(), 2, sq.data(), sZ.data()); }},
      {"MFAL_mdZPq1d arguments error\n", [] { return MFAL_mdZPq1d(64, smu.data(), 2, sbig.data(), 2, sq.data(), sZ.data()); }},
      {"MFAL_mdZSq2d arguments error\n",
       [] { return MFAL_mdZSq2d(8, 8, smu.data(), 2, szero.data(), 2, sq.data(), sZ.data()); }},
      {"MFAL_mdZq1d arguments error\n",
       [] { return MFAL_mdZq1d(64, smu.data(), 0, 3, 1, 64, 1, 8, sscales.data(), 2, sq.data(), sZ.data()); }},
      {"MFAL_mdZq1d arguments error\n",
       [] { return MFAL_mdZq1d(64, smu.data(), 2, 3, 1, 8, 4, 2, sscales.data(), 2, sq.data(), sZ.data()); }},
      {"MFAL_mdZq1d arguments error\n",
       [] { return MFAL_mdZq1d(64, smu.data(), 2, 3, 1, 8, 2, 8, sscales.data(), 0, sq.data(), sZ.data()); }},
      {"MFAM_decsizespace arguments error\nMFAM_decsizespace error\n",
       [] { return MFAL_mdZq1d(64, smu.data(), 0, 3, 1, 32, 1, 8, sscales.data(), 2, sq.data(), sZ.data()); }},
      {"MFAL_mdZq2d arguments error\n",
       [] { return MFAL_mdZq2d(32, 2, smu.data(), 2, 2, 1, 1, 2, 4, sscales.data(), 2, sq.data(), sZ.data()); }},
      {"MFAM_lslr arguments error\nMFAM_lslr error\n",
       [] { return MFAL_dtq(1, sscales.data(), 2, sq.data(), sZ.data(), 0, stau.data()); }},
      {"MFAM_mdfl1d arguments error\n",
       [] {
         // sqw starts empty, so it needs this assignment to hold two exponents, and each call
         // begins from the same values whatever an earlier one did to them.
         sqw = sq;
         return MFAL_mdfl1d(64, smu.data(), 0, 3, 1, 8, 1, 8, sscales.data(), 2, sqw.data(), sZ.data(), 0, stau.data(),
                            nullptr, salpha.data(), sf.data());
       }},
      {"MFAM_mdfl2d arguments error\n",
       [] {
         sqw = sq;
         return MFAL_mdfl2d(8, 0, smu.data(), 0, 3, 1, 4, 1, 4, sscales.data(), 2, sqw.data(), sZ.data(), 0,
                            stau.data(), &sm, salpha.data(), sf.data());
       }},
      {"MFAL_mdZq1d arguments error\nMFAL_mdZq1d error\n",
       [] {
         sqw = sq;
         // The null scales are refused by the partition step, not by the spectrum function itself,
         // so the lines name MFAL_mdZq1d.
         return MFAL_mdfl1d(64, smu.data(), 0, 3, 1, 8, 1, 8, nullptr, 2, sqw.data(), sZ.data(), 0, stau.data(), &sm,
                            salpha.data(), sf.data());
       }},
  };
  for (const Call& c : calls) {
    // Capturing has to start before the call and ends when the text is fetched. The whole text is
    // compared, so an additional line fails as much as a missing one.
    CaptureStderr();
    EXPECT_EQ(c.run(), 0) << c.lines;
    EXPECT_EQ(GetCapturedStderr(), c.lines);
  }
}

}  // namespace
