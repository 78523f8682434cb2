// The 1D transform routines: the blocked, vectorised loops against the plain formulas to the
// bit, perfect reconstruction, energy, the sizes and tree, and the inverse writing exactly N
// values whatever N.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "reference.hpp"
#include "vortane/wavelets.h"

namespace {

namespace ref = wavelets_reference;
using Vec = std::vector<double>;

// The samples come from a fixed formula, so a failing size shows the same numbers on each run. A
// larger seed makes them vary faster from one index to the next.
Vec signal(std::size_t n, double seed = 0.3) {
  Vec x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(seed * double(i) + 0.1) + 0.25 * std::cos(1.7 * double(i) * seed);
  return x;
}

// Filters with every placement of the centre, a one-tap filter, and one longer than short signals.
std::vector<ref::Filter> filters() {
  // Each entry is {L, R, taps} with the taps at positions -L to R, so L + R + 1 must equal the
  // number of taps.
  std::vector<ref::Filter> f;
  const double s = 1 / std::sqrt(2.0);
  f.push_back({0, 1, {s, s}});
  f.push_back({1, 0, {s, s}});
  for (int L = 0; L <= 3; ++L) f.push_back({L, 3 - L, ref::daubechies4()});
  // L = -2 gives R = 9: the eight taps sit at positions 2 to 9 and none falls on the current
  // sample.
  for (int L : {0, 3, 7, -2}) f.push_back({L, 7 - L, ref::daubechies8()});
  // The single tap has energy 1.5 * 1.5 = 2.25, so this filter suits the exact comparison but not
  // the energy test, which skips it.
  f.push_back({0, 0, {1.5}});
  return f;
}

// Whole vectors are compared with ==, without a tolerance. Floating-point sums depend on the order
// of their terms, so a loop that regroups additions fails here even if it is just as accurate.
TEST(WT1D, MatchesThePlainFormulasToTheBit) {
  for (const auto& hf : filters()) {
    const filtre h = ref::record(hf);
    for (int N : {1, 2, 3, 5, 7, 16, 33, 1000, 2051}) {
      // J = 12 goes on long after short signals have shrunk to one sample. Such a level still
      // stores one detail, so N = 1 with J = 12 needs 12 + 1 = 13 values.
      for (int J : {1, 2, 3, 12}) {
        const Vec x = signal(static_cast<std::size_t>(N));
        const int size = siz_tab_sortie(N, J);
        Vec c(static_cast<std::size_t>(size)), work(static_cast<std::size_t>(size));
        std::vector<noeudWT> tree(static_cast<std::size_t>(J));
        ASSERT_EQ(WT1D(tree.data(), x.data(), c.data(), work.data(), &h, J, N, WT_Periodisation), 1);
        const Vec expected = ref::forward(x, hf, J);
        ASSERT_EQ(c, expected) << "forward, L = " << hf.L << ", N = " << N << ", J = " << J;

        Vec out(static_cast<std::size_t>(N)), w(static_cast<std::size_t>(N));
        // The inverse is not given c: it reaches the coefficients through the pointers that WT1D
        // left in tree. So c must stay alive and must not be resized between the two calls.
        ASSERT_EQ(WT1DInverse(tree.data(), out.data(), w.data(), &h, J, N, WT_Periodisation), 1);
        ASSERT_EQ(out, ref::inverse(c, hf, N, J)) << "inverse, L = " << hf.L << ", N = " << N << ", J = " << J;
      }
    }
  }
}

// When each level has an even length, the coefficients number exactly N: 8 samples with J = 3 give
// 4 + 2 + 1 details and 1 approximation. An odd level rounds up and stores an extra value, so the
// energy equality is asked only for sizes such as 96 = 3 * 2^5.
TEST(WT1D, PerfectReconstructionAndEnergyWhen2PowJDividesN) {
  for (const auto& hf : filters()) {
    if (hf.c.size() == 1) continue;
    const double sum2 = std::inner_product(hf.c.begin(), hf.c.end(), hf.c.begin(), 0.0);
    ASSERT_NEAR(sum2, 1.0, 1e-14) << "orthonormal filter";
    const filtre h = ref::record(hf);
    for (auto [N, J] : {std::pair{8, 3}, {64, 4}, {1024, 10}, {96, 5}}) {
      const Vec x = signal(static_cast<std::size_t>(N), 0.77);
      Vec c(static_cast<std::size_t>(siz_tab_sortie(N, J))), work(c.size());
      std::vector<noeudWT> tree(static_cast<std::size_t>(J));
      ASSERT_EQ(WT1D(tree.data(), x.data(), c.data(), work.data(), &h, J, N, WT_Periodisation), 1);
      const double ex = std::inner_product(x.begin(), x.end(), x.begin(), 0.0);
      const double ec = std::inner_product(c.begin(), c.end(), c.begin(), 0.0);
      // The bound scales with the signal's energy, because the rounding error of a sum of squares
      // grows with its size.
      EXPECT_NEAR(ec, ex, 1e-12 * ex) << "energy, L = " << hf.L << ", N = " << N;
      Vec out(static_cast<std::size_t>(N)), w(out.size());
      ASSERT_EQ(WT1DInverse(tree.data(), out.data(), w.data(), &h, J, N, WT_Periodisation), 1);
      for (int i = 0; i < N; ++i) ASSERT_NEAR(out[i], x[i], 1e-12) << "L = " << hf.L << ", N = " << N << ", i = " << i;
    }
  }
}

// The conjugate of (s, s) at positions 0 and 1 is (s, -s), so a detail is the first sample of a
// pair minus the second. Details come first in c, followed by the approximation.
TEST(WT1D, HaarOnFourSamples) {
  const double s = 1 / std::sqrt(2.0);
  const filtre h = ref::record({0, 1, {s, s}});
  const Vec x = {1, 2, 3, 4};
  Vec c(4);
  noeudWT tree[1];
  // A single level must run with a null work pointer.
  ASSERT_EQ(WT1D(tree, x.data(), c.data(), nullptr, &h, 1, 4, WT_Periodisation), 1);
  const Vec expected = {(1 - 2) * s, (3 - 4) * s, 3 * s, 7 * s};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(c[i], expected[i]);
  // The tree points into c rather than at copies, with two values in each block.
  EXPECT_EQ(tree[0].detail, c.data());
  EXPECT_EQ(tree[0].approx, c.data() + 2);
  EXPECT_EQ(tree[0].taille, 2);
}

TEST(WT1D, ConjugateFilter) {
  // g(j) = (-1)^j h(1 - j): for h(0 ... 3) = (a, b, c, d), g over j = -2 ... 1 is (d, -c, b, -a).
  const Vec d4 = ref::daubechies4();
  filtre h = ref::record({0, 3, d4}), g{};
  calcul_filtre_conjugue(&h, &g);
  EXPECT_EQ(g.taille, 4);
  // The conjugate swaps the extents with a shift of one: left is R - 1 = 2 and right is L + 1 = 1,
  // which keeps the count at 4.
  EXPECT_EQ(g.gauche, 2);
  EXPECT_EQ(g.droite, 1);
  EXPECT_EQ(Vec(g.coef, g.coef + 4), (Vec{d4[3], -d4[2], d4[1], -d4[0]}));
  // The sign starts at -1 when R - 1 is odd: h(-1 ... 2), g over j = -1 ... 2 is (-d, c, -b, a).
  h = ref::record({1, 2, d4});
  // g still holds the previous result, so this call must overwrite the extents and the
  // coefficients.
  calcul_filtre_conjugue(&h, &g);
  EXPECT_EQ(g.gauche, 1);
  EXPECT_EQ(g.droite, 2);
  EXPECT_EQ(Vec(g.coef, g.coef + 4), (Vec{-d4[3], d4[2], -d4[1], d4[0]}));
}

TEST(WT1D, PeriodisationSizesAndTree) {
  struct {
    int i, n, expected;
  } const wraps[] = {{-1, 5, 4}, {7, 5, 2}, {0, 5, 0}, {-5, 5, 0}, {-6, 5, 4}, {-11, 5, 4}, {4, 1, 0}, {-3, 1, 0}};
  // Negative indices must wrap into 0 to n - 1, where the C++ remainder would stay negative: -6 %
  // 5 is -1, but 4 is expected. -11 needs more than one added period, as -11 + 5 is still -6.
  for (const auto& w : wraps) EXPECT_EQ(WT_Periodisation(w.i, w.n), w.expected) << w.i << " mod " << w.n;

  struct {
    int N, J, expected;
  } const sizes[] = {{5, 2, 7},     {4, 1, 4},   {5, 0, 5},    {7, -3, 7},          {1, 3, 4},
                     {1, 1000000000, 1000000001}, {1024, 10, 1024}, {1000000, 2147000000, -1}, {0x7fffffff, 1, -1}};
  // The size adds the rounded-up halves and the last approximation: 5 with J = 2 gives 3 + 2 + 2 =
  // 7. J <= 0 gives N itself. A total beyond int gives -1: 0x7fffffff with one level needs twice
  // 2^30, which is 2^31.
  for (const auto& s : sizes) EXPECT_EQ(siz_tab_sortie(s.N, s.J), s.expected) << s.N << ", " << s.J;

  double base[7];
  noeudWT tree[2];
  // Only addresses are checked, so base needs no values. The approximation pointer is null except
  // at the last level, where it follows that level's details: 3 + 2 = 5.
  const_arbreWT(base, tree, 5, 2);
  EXPECT_EQ(tree[0].detail, base);
  EXPECT_EQ(tree[0].taille, 3);
  EXPECT_EQ(tree[0].approx, nullptr);
  EXPECT_EQ(tree[1].detail, base + 3);
  EXPECT_EQ(tree[1].taille, 2);
  EXPECT_EQ(tree[1].approx, base + 5);
}

// Upsampling yields an even number of samples, so an odd level has one too many: 5 samples are
// stored as 3 pairs, which would rebuild 6.
TEST(WT1D, InverseOfOddLevelsWritesOnlyTheirSamples) {
  // Guards around out and work: the inverse must leave them alone for every N, odd ones included.
  const filtre h = ref::record({1, 2, ref::daubechies4()});
  constexpr double kGuard = -7777.0;
  for (int N : {1, 3, 5, 9, 17, 35}) {
    for (int J : {1, 2, 4}) {
      const Vec x = signal(static_cast<std::size_t>(N));
      Vec c(static_cast<std::size_t>(siz_tab_sortie(N, J))), work(c.size());
      std::vector<noeudWT> tree(static_cast<std::size_t>(J));
      ASSERT_EQ(WT1D(tree.data(), x.data(), c.data(), work.data(), &h, J, N, WT_Periodisation), 1);
      // Passing the address of element 1 leaves one guard on each side of the N usable values.
      Vec out(static_cast<std::size_t>(N) + 2, kGuard), w(static_cast<std::size_t>(N) + 2, kGuard);
      ASSERT_EQ(WT1DInverse(tree.data(), out.data() + 1, w.data() + 1, &h, J, N, WT_Periodisation), 1);
      for (const Vec* v : {&out, &w}) {
        EXPECT_EQ(v->front(), kGuard) << "N = " << N << ", J = " << J;
        EXPECT_EQ(v->back(), kGuard) << "N = " << N << ", J = " << J;
      }
    }
  }
}

TEST(WT1D, SingleStepsAndPhases) {
  const ref::Filter hf{3, 4, ref::daubechies8()};
  const filtre h = ref::record(hf);
  for (int n : {1, 2, 6, 7, 1500}) {
    const Vec x = signal(static_cast<std::size_t>(n));
    // The extra last element is a sentinel. It is checked first and then removed, so that y has
    // the reference's length.
    Vec y(static_cast<std::size_t>((n + 1) / 2) + 1, -1.0);
    Filtrage(x.data(), y.data(), n, &h, WT_Periodisation);
    EXPECT_EQ(y.back(), -1.0) << "wrote past (n + 1) / 2";
    y.pop_back();
    EXPECT_EQ(y, ref::analyse(x, hf)) << n;

    // y[e + 2i] = sum_j f(j) x[(i + j) mod n]: written, then added.
    for (int e : {0, 1}) {
      // The writes land on indices e to e + 2(n - 1). The other phase and the final element must
      // keep 0.5, which the comparison with expected also checks.
      Vec z(static_cast<std::size_t>(2 * n + 1), 0.5), expected = z;
      FiltrageInverse(x.data(), z.data(), n, &h, WT_Periodisation, e);
      FiltrageInverse_sum(x.data(), z.data(), n, &h, WT_Periodisation, e);
      for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = -hf.L; j <= hf.R; ++j) s = s + hf.at(j) * x[static_cast<std::size_t>(ref::wrap(i + j, n))];
        // Doubling a double is exact here, so writing s and then adding s gives the same bits as s
        // + s.
        expected[static_cast<std::size_t>(e + 2 * i)] = s + s;
      }
      EXPECT_EQ(z, expected) << "n = " << n << ", e = " << e;
    }
  }
}

TEST(WT1D, RefusesWhatItCannotRun) {
  filtre h = ref::record({0, 1, {1, 1}});
  Vec x(4, 1.0), c(8), w(8);
  noeudWT tree[2];
  testing::internal::CaptureStderr();
  EXPECT_EQ(WT1D(tree, x.data(), c.data(), w.data(), &h, 0, 4, WT_Periodisation), 0);
  EXPECT_EQ(WT1D(tree, x.data(), c.data(), w.data(), &h, 1, 0, WT_Periodisation), 0);
  // Only the count is changed, to one above the 50 coefficients that FWT2D names as its limit. The
  // refusal must come from this field.
  h.taille = 51;
  EXPECT_EQ(WT1D(tree, x.data(), c.data(), w.data(), &h, 1, 4, WT_Periodisation), 0);
  // Three refused calls must print exactly three lines, one each.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("WT1D arguments error\nWT1D arguments error\nWT1D arguments error\n"));
}

}  // namespace
