// The multinomial cascade routines: cells against the product of the weights of their digits
// (1D) and of their (x, y) digit pairs (2D), the two forms against each other, mass
// conservation of the shuffled and perturbed cascades, the closed forms, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "forced_clock.hpp"
#include "vortane/binomial.h"
#include "vortane/multinomial.h"
#include "vortane/random.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using Vec = std::vector<double>;

// Calls the library's cascade routines directly and compares the cells they write with values
// computed here the slow, plain way. build() supplies the buffer, checks the return code and hands
// the cells back, so most tests reduce to comparing vectors. The random cascades depend on the
// clock and on state the library keeps between calls: a test that wants the same draws again must
// call force_clock() just before the cascade. The last test goes through refused arguments,
// expecting a return of 0 and the exact text printed.
double sum(const Vec& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

int ipow(int b, int n) {
  // The result has to fit in an int; the largest power formed here is 4^5 = 1024. An exponent of 0
  // gives 1.
  int r = 1;
  while (n-- > 0) r *= b;
  return r;
}

// The product of w over the n base-b digits of k.
double product_of_digits(int n, int b, const Vec& w, int k) {
  // Takes the lowest digit first and always n digits, so leading zeros count too. For n = 2, b =
  // 3, k = 5 it multiplies w[2] * w[1] = 0.5 * 0.3; for k = 1 it multiplies w[1] * w[0].
  double m = 1.0;
  for (int i = 0; i < n; ++i, k /= b) m *= w[k % b];
  return m;
}

void expect_close(const Vec& a, const Vec& b, const std::string& what) {
  // A fatal failure leaves this helper and not the calling test. It keeps the loop from indexing
  // vectors of unequal length.
  ASSERT_EQ(a.size(), b.size()) << what;
  // The tolerance is relative because cell masses shrink quickly with depth, and the factors may
  // be multiplied in a different order. The tiny constant keeps the bound above zero when the
  // expected value is 0.
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-14 * std::fabs(b[i]) + 1e-300) << what << " " << i;
}

Vec build(std::size_t cells, const std::function<int(double*)>& f) {
  // The masses are positive, so a cell the routine forgot to write would still show -1.
  Vec mu(cells, -1.0);
  // The routines return 1 on success. The check is non-fatal because googletest's ASSERT macros
  // need a function returning void, so after a failure the buffer is still returned.
  EXPECT_EQ(f(mu.data()), 1);
  return mu;
}

const Vec kW3 = {0.2, 0.3, 0.5};

TEST(MultinomialCascade1D, CellsAreTheProductOfTheirDigitWeights) {
  const Vec w4 = {0.1, 0.4, 0.2, 0.3};
  // Bases 3 and 4 are both run, the second with weights out of order, so that a routine relying on
  // sorted weights or on one fixed base would be noticed.
  for (const Vec& w : {kW3, w4}) {
    const short b = static_cast<short>(w.size());
    for (short n : {1, 2, 5}) {
      const std::size_t cells = static_cast<std::size_t>(ipow(b, n));
      const Vec it = build(cells, [&](double* mu) { return MFAS_mm1d(n, b, w.data(), mu); });
      const Vec rec = build(cells, [&](double* mu) { return MFAS_recursive_mm1d(n, b, w.data(), mu); });
      Vec expected(cells);
      for (std::size_t k = 0; k < cells; ++k) expected[k] = product_of_digits(n, b, w, static_cast<int>(k));
      expect_close(it, expected, "iterative");
      expect_close(rec, expected, "recursive");
      EXPECT_NEAR(sum(it), 1.0, 1e-14);
    }
  }
  const Vec nine = build(9, [](double* mu) { return MFAS_mm1d(2, 3, kW3.data(), mu); });
  // The digits of 5 in base 3 are 1 and 2, which gives 0.15.
  EXPECT_DOUBLE_EQ(nine[5], 0.3 * 0.5);
  // A base of 1: one cell of mass w^n, in both forms (the depth-first form counts levels).
  const Vec half = {0.5};
  // 0.5^4 = 0.0625 is exact in binary, so plain equality will do. The lone weight does not add up
  // to 1: the routines take it, whereas the command multim1d would refuse such a sum.
  EXPECT_EQ(build(1, [&](double* mu) { return MFAS_mm1d(4, 1, half.data(), mu); }), Vec{0.0625});
  EXPECT_EQ(build(1, [&](double* mu) { return MFAS_recursive_mm1d(4, 1, half.data(), mu); }), Vec{0.0625});
}

TEST(MultinomialCascade1D, ShuffledAndPerturbedCascades) {
  const short n = 4, b = 3;
  const Vec w = kW3;
  // The cascade without randomness, 3^4 = 81 cells, which the perturbed one must match at epsilon
  // 0 and leave at a positive epsilon.
  const Vec pure = build(81, [&](double* mu) { return MFAS_recursive_mm1d(n, b, w.data(), mu); });
  for (std::time_t now : {1766000000, 1766123457, 1767000001}) {
    // The guard lives for one pass of the loop, so each of the three times starts from a newly
    // forced clock.
    vortane::testing::ForcedClock clock(now);
    const Vec s = build(81, [&](double* mu) { return MFAS_smm1d(n, b, w.data(), mu); });
    // Shuffling reorders weights at each split, so this holds the routine to working on a copy of
    // the caller's array.
    EXPECT_EQ(w, kW3) << "the caller's weights are left as they were";
    EXPECT_NEAR(sum(s), 1.0, 1e-14);
    // Each split draws its own order: no one permutation of w gives the cascade.
    Vec perm = w;
    // next_permutation stops after the last order in sorting sequence, so the loop has to start
    // from the sorted one to visit the six orders.
    std::sort(perm.begin(), perm.end());
    do {
      EXPECT_NE(build(81, [&](double* mu) { return MFAS_recursive_mm1d(n, b, perm.data(), mu); }), s) << now;
    } while (std::next_permutation(perm.begin(), perm.end()));
    // A further call within the same second must carry on the random sequence; seeding again from
    // an unchanged clock would repeat the cascade.
    EXPECT_NE(build(81, [&](double* mu) { return MFAS_smm1d(n, b, w.data(), mu); }), s) << "the same second draws on";
    // Forcing the clock again, even to the same time, makes the next call count as the first of
    // its second, so it seeds anew and reproduces s.
    vortane::testing::force_clock(now);
    EXPECT_EQ(build(81, [&](double* mu) { return MFAS_smm1d(n, b, w.data(), mu); }), s) << "the first call is fixed by its second";

    EXPECT_EQ(build(81, [&](double* mu) { return MFAS_rmm1d(n, b, w.data(), 0.0, mu); }), pure);
    // The shuffled and perturbed calls above have already used this second, so the clock is forced
    // again for r to start from the seed.
    vortane::testing::force_clock(now);
    const Vec r = build(81, [&](double* mu) { return MFAS_rmm1d(n, b, w.data(), 0.15, mu); });
    EXPECT_NE(build(81, [&](double* mu) { return MFAS_rmm1d(n, b, w.data(), 0.15, mu); }), r);
    vortane::testing::force_clock(now);
    EXPECT_EQ(build(81, [&](double* mu) { return MFAS_rmm1d(n, b, w.data(), 0.15, mu); }), r);
    EXPECT_NE(r, pure);
    // The draws at a split are divided by their sum, so the mass passed down is preserved however
    // far the weights moved.
    EXPECT_NEAR(sum(r), 1.0, 1e-14);
  }
}

// The perturbed cascades draw split by split in pre-order: the root's draws, then those of its
// first child's subtree, then the next child's.
TEST(MultinomialCascade1D, PerturbedDrawsAreMadeInPreOrder) {
  constexpr std::time_t now = 1766400000;
  vortane::testing::ForcedClock clock(now);
  // The draws of the first clock-seeded call in the second now.
  auto draws = [&](int count, double lo, double hi) {
    // Seeding by hand repeats what a library call does in its first use of the second. The clock
    // is forced in here as well, so the cascade called after this helper still counts as that
    // first use and makes the same draws.
    vortane::testing::force_clock(now);
    vortane_srand48(static_cast<int>(now));
    Vec d(static_cast<std::size_t>(count));
    for (double& v : d) v = MFAM_uniform(lo, hi);
    return d;
  };
  // Two binary levels have three splits: u[0] belongs to the root, u[1] to its first half and u[2]
  // to its second. One draw in 0.2 to 0.4 serves a split, as the other child takes the remainder.
  const Vec u = draws(3, 0.3 - 0.1, 0.3 + 0.1);
  EXPECT_EQ(build(4, [](double* mu) { return MFAS_rbm1d(2, 0.3, 0.1, mu); }),
            (Vec{u[0] * u[1], u[0] * (1 - u[1]), (1 - u[0]) * u[2], (1 - u[0]) * (1 - u[2])}));
  // b = 2, weights (0.3, 0.7), eps 0.1: u_0 around 0.3 and u_1 around 0.7 at each split.
  const Vec w = {0.3, 0.7};
  // The binomial cascade above has used up the first seeding of this second, so the clock must be
  // forced again before the next comparison.
  vortane::testing::force_clock(now);
  vortane_srand48(static_cast<int>(now));
  Vec v(6);
  // Here a split of two children takes two draws: v[0] and v[1] for the root, v[2] and v[3] under
  // its first child, v[4] and v[5] under its second.
  for (int i = 0; i < 6; ++i) v[i] = MFAM_uniform(w[i % 2] - 0.1, w[i % 2] + 0.1);
  // The comparison is exact, so these expressions keep one order of operations: parent mass times
  // draw, then divided by the sum of the pair. Regrouping them could change the last bit and fail
  // the test.
  const double r0 = 1.0 * v[0] / (v[0] + v[1]), r1 = 1.0 * v[1] / (v[0] + v[1]);
  const Vec expected = {r0 * v[2] / (v[2] + v[3]), r0 * v[3] / (v[2] + v[3]), r1 * v[4] / (v[4] + v[5]),
                        r1 * v[5] / (v[4] + v[5])};
  EXPECT_EQ(build(4, [&](double* mu) { return MFAS_rmm1d(2, 2, w.data(), 0.1, mu); }), expected);
  vortane::testing::force_clock(now);
  // With by = 1 the grid is a single row and the 2D cascade has the same splits as the 1D one, so
  // it must give the same cells from the same seed.
  EXPECT_EQ(build(4, [&](double* mu) { return MFAS_rmm2d(2, 2, 1, w.data(), 0.1, mu); }), expected);
}

TEST(MultinomialCascade2D, CellsFollowTheColumnMajorLayout) {
  // bx = 2 columns, by = 3 rows of weights; p(m, k) = w[3 k + m].
  const short bx = 2, by = 3;
  const Vec w = {0.05, 0.1, 0.15, 0.2, 0.22, 0.28};
  const Vec one = build(6, [&](double* mu) { return MFAS_mm2d(1, bx, by, w.data(), mu); });
  // One level copies the weights, which pins the layout: the column index moves in steps of by =
  // 3, so w[4] = 0.22 sits in column 1, row 1.
  EXPECT_EQ(one, w);
  for (short n : {2, 3}) {
    const int cols = ipow(bx, n), rows = ipow(by, n);
    const std::size_t cells = static_cast<std::size_t>(cols) * rows;
    const Vec it = build(cells, [&](double* mu) { return MFAS_mm2d(n, bx, by, w.data(), mu); });
    const Vec rec = build(cells, [&](double* mu) { return MFAS_recursive_mm2d(n, bx, by, w.data(), mu); });
    Vec expected(cells);
    for (int j = 0; j < cols; ++j)
      for (int l = 0; l < rows; ++l) {
        double m = 1.0;
        // One digit of x and one of y are taken together per level. For n = 2, column 2, row 5 the
        // pairs are (0, 2) and (1, 1), so m = w[2] * w[4] = 0.15 * 0.22 = 0.033, stored at 9 * 2 +
        // 5 = 23.
        for (int level = 0, x = j, y = l; level < n; ++level, x /= bx, y /= by) m *= w[by * (x % bx) + y % by];
        expected[static_cast<std::size_t>(rows) * j + l] = m;
      }
    expect_close(it, expected, "iterative");
    expect_close(rec, expected, "recursive");
    EXPECT_NEAR(sum(it), 1.0, 1e-14);
  }
  // n = 2: row r, column c holds p(r div 3, c div 2) p(r mod 3, c mod 2).
  const Vec two = build(36, [&](double* mu) { return MFAS_mm2d(2, bx, by, w.data(), mu); });
  auto p = [&](int m, int k) { return w[3 * k + m]; };
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(two[9 * c + r], p(r / 3, c / 2) * p(r % 3, c % 2), 1e-16);

  vortane::testing::ForcedClock clock(1766000000);
  const Vec pure = build(36, [&](double* mu) { return MFAS_recursive_mm2d(2, bx, by, w.data(), mu); });
  EXPECT_NEAR(sum(build(36, [&](double* mu) { return MFAS_smm2d(2, bx, by, w.data(), mu); })), 1.0, 1e-14);
  EXPECT_EQ(build(36, [&](double* mu) { return MFAS_rmm2d(2, bx, by, w.data(), 0.0, mu); }), pure);
  // 0.04 stays below the smallest weight, 0.05, so the perturbed weights remain positive.
  const Vec r = build(36, [&](double* mu) { return MFAS_rmm2d(2, bx, by, w.data(), 0.04, mu); });
  EXPECT_NE(r, pure);
  EXPECT_NEAR(sum(r), 1.0, 1e-14);
}

TEST(MultinomialClosedForms, PartitionFunctionAndExponents) {
  const short vn[] = {1, 3};
  const Vec q = {-1.5, 0, 1, 2};
  // Two resolutions by four exponents. The exponents run fastest, so resolution i and exponent j
  // are at 4 * i + j.
  Vec z(8);
  ASSERT_EQ(MFAS_mm1d_Z_n_q(3, kW3.data(), 2, vn, 4, q.data(), z.data()), 1);
  for (int i = 0; i < 2; ++i) {
    const Vec mu = build(static_cast<std::size_t>(ipow(3, vn[i])), [&](double* m) { return MFAS_mm1d(vn[i], 3, kW3.data(), m); });
    for (int j = 0; j < 4; ++j) {
      double moment = 0;
      for (double m : mu) moment += std::pow(m, q[j]);
      // The closed form is held against the q-th powers summed over a cascade actually built. The
      // tolerance scales with the moment, since q = -1.5 gives sums far larger than those of the
      // positive exponents.
      EXPECT_NEAR(z[4 * i + j], moment, 1e-12 * moment);
    }
  }
  Vec tau(4);
  ASSERT_EQ(MFAS_mm1d_tau_q(3, kW3.data(), 4, q.data(), tau.data()), 1);
  // tau(0) is -1 because three weights are counted in base 3, and tau(1) is 0 because they add up
  // to 1.
  EXPECT_DOUBLE_EQ(tau[1], -1.0);
  EXPECT_NEAR(tau[2], 0.0, 1e-16);
  EXPECT_DOUBLE_EQ(tau[3], -std::log(0.04 + 0.09 + 0.25) / std::log(3.0));

  // Four weights 1/4 in 2D: tau(q) = -2 ln(4 0.25^q) / ln 4 = 2q - 2.
  const Vec quarter(4, 0.25);
  const Vec q2 = {0, 1, 3};
  Vec tau2(3), z2(3);
  ASSERT_EQ(MFAS_mm2d_tau_q(2, 2, quarter.data(), 3, q2.data(), tau2.data()), 1);
  EXPECT_EQ(tau2, (Vec{-2, 0, 4}));
  const short n2[] = {2};
  ASSERT_EQ(MFAS_mm2d_Z_n_q(2, 2, quarter.data(), 1, n2, 3, q2.data(), z2.data()), 1);
  // Two levels give 16 cells of mass 1/16: their number is 16, their sum 1, and their cubes add up
  // to 16 / 4096 = 1/256.
  EXPECT_EQ(z2, (Vec{16, 1, 1.0 / 256}));
}

TEST(MultinomialClosedForms, LegendreSpectraPeakAtTheSupportDimension) {
  const int N = 31;  // q = -15, -14, ..., 15: q = 0 is point 15
  Vec alpha(N), f(N);
  ASSERT_EQ(MFAS_mm1ds(N, 3, kW3.data(), alpha.data(), f.data()), 1);
  EXPECT_EQ(f[15], 1.0);
  // The exponents must rise strictly with the index, so neighbouring points of the spectrum never
  // coincide.
  for (int i = 1; i < N; ++i) EXPECT_GT(alpha[i], alpha[i - 1]);
  // The ends approach the extreme exponents -ln(0.5)/ln 3 and -ln(0.2)/ln 3.
  EXPECT_NEAR(alpha[0], -std::log(0.5) / std::log(3.0), 2e-3);
  // The ends are about 0.631 and 1.465. They are limits for unbounded q, which a grid ending at 15
  // only comes close to, hence the loose tolerance.
  EXPECT_NEAR(alpha[N - 1], -std::log(0.2) / std::log(3.0), 2e-3);

  const int M = 41;  // q = -20 ... 20
  const Vec w = {0.1, 0.2, 0.3, 0.4};
  Vec a2(M), f2(M);
  ASSERT_EQ(MFAS_mm2ds(M, 2, 2, w.data(), a2.data(), f2.data()), 1);
  // The middle of 41 points is q = 0, and four weights on a 2 by 2 grid fill the square, so the
  // peak is 2.
  EXPECT_EQ(f2[20], 2.0);
  for (int i = 1; i < M; ++i) EXPECT_GT(a2[i], a2[i - 1]);
}

TEST(MultinomialClosedForms, DigitCountsAndHolderExponents) {
  // Counts cannot be negative, so a slot the routine left alone would show as -1.
  int counts[3] = {-1, -1, -1};
  ASSERT_EQ(MFAS_phi_n_k_b(2, 3, 5, counts), 1);  // digits 1, 2
  EXPECT_EQ(std::vector<int>(counts, counts + 3), (std::vector<int>{0, 1, 1}));
  ASSERT_EQ(MFAS_phi_n_k_b(2, 3, 9, counts), 1);  // b^n counts as n zeros
  EXPECT_EQ(std::vector<int>(counts, counts + 3), (std::vector<int>{2, 0, 0}));
  // 0.6 * 9 = 5.4 falls in cell 5, so the counts equal those found for k = 5 above.
  ASSERT_EQ(MFAS_phi_n_x_b(2, 3, 0.6, counts), 1);  // cell 5
  EXPECT_EQ(std::vector<int>(counts, counts + 3), (std::vector<int>{0, 1, 1}));

  const Vec x = {0.0, 0.6};
  Vec alpha(2);
  // The exponent averages -ln(w) / ln 3 over the digits of the cell holding x. Cell 0 has two
  // zeros and gives the value for 0.2; cell 5 gives the mean of those for 0.3 and 0.5, about
  // 0.863.
  ASSERT_EQ(MFAS_mm1dch(2, 3, kW3.data(), 2, x.data(), alpha.data()), 1);
  EXPECT_NEAR(alpha[0], -std::log(0.2) / std::log(3.0), 1e-15);
  EXPECT_NEAR(alpha[1], -0.5 * std::log(0.3) / std::log(3.0) - 0.5 * std::log(0.5) / std::log(3.0), 1e-15);
}

TEST(MultinomialRoutines, RefusedArguments) {
  Vec mu(64);
  double* m = mu.data();
  const double* w = kW3.data();
  int counts[3];
  const short vn[] = {1};
  // The lambdas borrow the locals above, which outlive the loop. The buffers are much smaller than
  // the sizes claimed, 64 cells against 3^20 or 2^32, and w has three values where the 2D rows
  // announce four, so the checks must come before memory is touched. In the row with 30 levels x
  // is 0.5 and the cell number is near 10^14, too large for an int; it expects two lines on
  // stderr.
  struct {
    const char* what;
    std::function<int()> call;
    const char* err;
    const char* out;
  } rows[] = {
      {"n = 0", [&] { return MFAS_mm1d(0, 3, w, m); }, "MFAS_mm1d arguments error\n", ""},
      {"3^20 cells", [&] { return MFAS_mm1d(20, 3, w, m); }, "MFAS_mm1d arguments error\n", ""},
      {"b = 0", [&] { return MFAS_recursive_mm1d(2, 0, w, m); }, "MFAS_recursive_mm1d error\n", ""},
      {"no weights", [&] { return MFAS_smm1d(2, 3, nullptr, m); }, "MFAS_smm1d arguments error\n", ""},
      {"eps < 0", [&] { return MFAS_rmm1d(2, 3, w, -1e-3, m); }, "MFAS_rmm1d arguments error\n", ""},
      {"nn = 0", [&] { return MFAS_mm1d_Z_n_q(3, w, 0, vn, 1, w, m); }, "MFAS_mm1d_Z_n_q arguments error\n", ""},
      {"tau, b = 0", [&] { return MFAS_mm1d_tau_q(0, w, 1, w, m); }, "MFAS_mm1d_tau_q arguments error\n", ""},
      {"N = 0", [&] { return MFAS_mm1ds(0, 3, w, m, m); }, "MFAS_mm1ds arguments error\n", ""},
      {"b = 1 digits", [&] { return MFAS_phi_n_k_b(2, 1, 0, counts); }, "MFAS_phi_n_k_b arguments error\n", ""},
      {"k > b^n", [&] { return MFAS_phi_n_k_b(2, 3, 10, counts); }, "MFAS_phi_n_k_b arguments error\n", ""},
      {"x > 1", [&] { return MFAS_phi_n_x_b(2, 3, 1.5, counts); }, "MFAS_phi_n_x_b arguments error\n", ""},
      {"no points", [&] { return MFAS_mm1dch(2, 3, w, 0, w, m); }, "MFAS_mm1dch arguments error\n", ""},
      {"inner cell beyond 2^31", [&] { return MFAS_mm1dch(30, 3, w, 1, w + 2, m); },
       "MFAS_phi_n_x_b arguments error\nMFAS_phi_n_x_b error\n", ""},
      {"2D n = 0", [&] { return MFAS_mm2d(0, 2, 2, w, m); }, "MFAS_mm2d arguments error\n", ""},
      {"2D too many cells", [&] { return MFAS_mm2d(16, 2, 2, w, m); }, "MFAS_mm2d arguments error\n", ""},
      {"2D recursive", [&] { return MFAS_recursive_mm2d(1, 0, 2, w, m); }, "MFAS_recursive_mm2d error\n", ""},
      {"2D shuffled", [&] { return MFAS_smm2d(1, 2, 2, w, nullptr); }, "MFAS_smm2d error\n", ""},
      {"2D eps < 0", [&] { return MFAS_rmm2d(1, 2, 2, w, -1, m); }, "MFAS_rmm2d arguments error\n", ""},
      {"2D nq = 0", [&] { return MFAS_mm2d_Z_n_q(2, 2, w, 1, vn, 0, w, m); }, "MFAS_mm2d_Z_n_q arguments error\n", ""},
      {"2D tau", [&] { return MFAS_mm2d_tau_q(2, 0, w, 1, w, m); }, "MFAS_mm2d_tau_q arguments error\n", ""},
      {"2D N = 0", [&] { return MFAS_mm2ds(0, 2, 2, w, m, m); }, "MFAS_mm2ds arguments error\n", ""},
  };
  for (const auto& row : rows) {
    // Both captures start before the call and are read back within the same pass, so that the next
    // row can start its own and sees just its own output.
    CaptureStderr();
    CaptureStdout();
    EXPECT_EQ(row.call(), 0) << row.what;
    EXPECT_EQ(GetCapturedStdout(), row.out) << row.what;
    EXPECT_EQ(GetCapturedStderr(), row.err) << row.what;
  }
}

}  // namespace
