// The 2D transform routines: against the plain formulas to the bit (odd sizes included, where
// the inverse drops the extra line and column), perfect reconstruction, sizes and tree, and
// the Haar blocks of a 4 x 4 image.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "reference.hpp"
#include "vortane/wavelets.h"

namespace {

namespace ref = wavelets_reference;
using Vec = std::vector<double>;

// Images are stored column by column: row r of column c is at c * H + r.
Vec image(long H, long W) {
  Vec x(static_cast<std::size_t>(H * W));
  for (long c = 0; c < W; ++c)
    for (long r = 0; r < H; ++r) x[static_cast<std::size_t>(c * H + r)] = std::sin(0.3 * r + 0.1) * std::cos(0.21 * c) + 0.01 * r * c;
  return x;
}

// The tree holds pointers into c. Moving a Transform keeps them valid because a moved vector keeps
// its buffer, but a copy's tree would still point into the source's c.
struct Transform {
  Vec c, out;
  std::vector<noeudWT2D> tree;
};

Transform transform(const Vec& x, int H, int W, const ref::Filter& hf, int J) {
  const filtre h = ref::record(hf);
  Transform run;
  run.c.assign(static_cast<std::size_t>(siz_tab_sortieWT2D(H, W, J)), 0.0);
  run.tree.resize(static_cast<std::size_t>(J));
  // The forward pass gets H1 W values of work and H1 W1 for q. For 5 x 3 that is 3 * 3 = 9 and 3 *
  // 2 = 6.
  const long H1 = (H + 1) / 2, W1 = (W + 1) / 2;
  Vec work(static_cast<std::size_t>(H1 * W)), q(static_cast<std::size_t>(H1 * W1));
  // The ASSERT macros need a function returning void, so a failure here is recorded and the run
  // continues.
  EXPECT_EQ(WT2D(run.tree.data(), x.data(), run.c.data(), work.data(), q.data(), &h, J, H, W, WT2D_Periodisation), 1);
  // Guards around out and work: nothing beyond H W values.
  constexpr double kGuard = -5555.0;
  // The inverse gets a work array of H W values, more than the forward pass needs once H exceeds
  // 1.
  Vec out(static_cast<std::size_t>(H * W) + 2, kGuard), w(static_cast<std::size_t>(H * W) + 2, kGuard);
  EXPECT_EQ(WT2DInverse(run.tree.data(), out.data() + 1, w.data() + 1, &h, J, H, W, WT2D_Periodisation), 1);
  EXPECT_EQ(out.front(), kGuard);
  EXPECT_EQ(out.back(), kGuard);
  EXPECT_EQ(w.front(), kGuard);
  EXPECT_EQ(w.back(), kGuard);
  // The guards are stripped so that out lines up with the image index by index.
  run.out.assign(out.begin() + 1, out.end() - 1);
  return run;
}

TEST(WT2D, MatchesThePlainFormulasToTheBit) {
  const double s = 1 / std::sqrt(2.0);
  const std::vector<ref::Filter> filters = {{0, 1, {s, s}}, {2, 1, ref::daubechies4()}, {5, 2, ref::daubechies8()}};
  // The shapes include a single pixel, sides shorter than the eight-tap filter, and images long in
  // one direction only.
  struct {
    int H, W, J;
  } const sizes[] = {{1, 1, 1}, {4, 4, 2}, {5, 3, 2}, {7, 12, 3}, {16, 9, 2}, {40, 21, 2}, {300, 6, 2}, {3, 300, 1}};
  for (const auto& hf : filters)
    for (const auto& z : sizes) {
      const Vec x = image(z.H, z.W);
      const Transform run = transform(x, z.H, z.W, hf, z.J);
      ASSERT_EQ(run.c, ref::forward_2d(x, z.H, z.W, hf, z.J)) << "forward " << z.H << " x " << z.W << ", L = " << hf.L;
      ASSERT_EQ(run.out, ref::inverse_2d(run.c, hf, z.H, z.W, z.J)) << "inverse " << z.H << " x " << z.W << ", L = " << hf.L;
    }
}

TEST(WT2D, PerfectReconstructionForEveryCentrePlacement) {
  for (int L = 0; L <= 3; ++L) {
    const ref::Filter hf{L, 3 - L, ref::daubechies4()};
    // Each side is a multiple of 2^J, as 24 = 3 * 8 and 40 = 5 * 8, so there are H W coefficients
    // and the energy can be compared.
    for (auto [H, W, J] : {std::tuple{8, 8, 3}, {32, 16, 2}, {24, 40, 3}}) {
      const Vec x = image(H, W);
      const Transform run = transform(x, H, W, hf, J);
      double ex = 0, ec = 0;
      for (double v : x) ex += v * v;
      for (double v : run.c) ec += v * v;
      EXPECT_NEAR(ec, ex, 1e-12 * ex);
      for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(run.out[i], x[i], 1e-12) << "L = " << L << ", i = " << i;
    }
  }
}

// Each coefficient passes two filters, so the factor is s * s = 1/2. For the first block a, b, c,
// d are 0, 6, 2, 9, which gives HH = 17 / 2 = 8.5 and GG = (0 - 6 - 2 + 9) / 2 = 0.5.
TEST(WT2D, HaarBlocksOfAFourByFourImage) {
  const double s = 1 / std::sqrt(2.0);
  Vec x(16);
  for (int i = 0; i < 16; ++i) x[static_cast<std::size_t>(i)] = i * i % 7 + i;
  const Transform run = transform(x, 4, 4, {0, 1, {s, s}}, 1);
  auto at = [&](int r, int c) { return x[static_cast<std::size_t>(c * 4 + r)]; };
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const double a = at(2 * i, 2 * j), b = at(2 * i, 2 * j + 1), c = at(2 * i + 1, 2 * j), d = at(2 * i + 1, 2 * j + 1);
      // Blocks are stored by columns like the image. They follow in the order HG, GG, GH,
      // approximation, so with 4 values each GG starts at 4 and the approximation at 12.
      const std::size_t k = static_cast<std::size_t>(j * 2 + i);
      EXPECT_NEAR(run.c[12 + k], (a + b + c + d) / 2, 1e-13) << "HH";
      EXPECT_NEAR(run.c[4 + k], (a - b - c + d) / 2, 1e-13) << "GG";
    }
  EXPECT_EQ(run.tree[0].detailHG, run.tree[0].detailGG - 4);
  EXPECT_EQ(run.tree[0].approx, run.tree[0].detailGH + 4);
}

TEST(WT2D, SizesAndTree) {
  EXPECT_EQ(siz_tab_sortieWT2D(5, 3, 2), 26);
  EXPECT_EQ(siz_tab_sortieWT2D(4, 4, 1), 16);
  EXPECT_EQ(siz_tab_sortieWT2D(6, 7, 0), 42);
  // A 1 x 1 image stays 1 x 1, so each level adds three details: 3 * 1000000 + 1.
  EXPECT_EQ(siz_tab_sortieWT2D(1, 1, 1000000), 3000001);
  // 60000 * 60000 is 3.6e9, beyond int, so the size is reported as -1.
  EXPECT_EQ(siz_tab_sortieWT2D(60000, 60000, 1), -1);
  double base[26];
  noeudWT2D tree[2];
  const_arbreWT2D(base, tree, 5, 3, 2);
  EXPECT_EQ(tree[0].hauteur, 3);
  EXPECT_EQ(tree[0].largeur, 2);
  EXPECT_EQ(tree[0].taille, 6);
  EXPECT_EQ(tree[0].approx, nullptr);
  // Level 1 has blocks of 3 * 2 = 6, so its third one starts at 12 and level 2 at 18. There the
  // blocks hold 2 values, which puts the approximation at 18 + 6 = 24.
  EXPECT_EQ(tree[0].detailGH, base + 12);
  EXPECT_EQ(tree[1].detailHG, base + 18);
  EXPECT_EQ(tree[1].taille, 2);
  EXPECT_EQ(tree[1].approx, base + 24);
}

}  // namespace
