// Wavelet details and GIFS coefficients: wave2gifs and gifs2wave on transforms laid out as the
// forward transform lays them out, the segmentation of gifseg on signals made of self-affine
// pieces, the tree routines, and every refusal (with the checks that keep reads inside the
// inputs).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "failing_allocation.hpp"
#include "host_fixture.hpp"
#include "vortane/wsaf.h"

namespace {

using vortane::testing::CommandRefusal;
using vortane::testing::CommandTest;
using vortane::testing::Value;
using Vec = std::vector<double>;

// A transform vector [N, J, Haar QMF, d_1 ... d_J, s_J] with its start positions and sizes.
struct Transform {
  // Start positions are 1-based, as the commands expect them, so block k begins at wt[starts[k] -
  // 1]. Both starts and sizes have J + 1 entries, the last one for s_J.
  Vec wt, starts, sizes;
  Value v_wt() const { return Value::row(wt); }
  Value v_starts() const { return Value::row(starts); }
  Value v_sizes() const { return Value::row(sizes); }
};

// Builds the vector for a signal of 2^m samples. The details must come finest first, with 2^(m -
// s) entries in d_s, and must not be empty because the size of s_J is taken from the last one. For
// m = 6 and three details the sizes are 32, 16, 8, 8, the starts 7, 39, 55, 63, and the whole
// vector has 6 + 64 = 70 entries.
Transform transform(int m, const std::vector<Vec>& details) {
  const double r = 1 / std::sqrt(2.0);
  Transform t{{std::ldexp(1.0, m), static_cast<double>(details.size()), 0, 1, r, r}, {}, {}};
  const auto append = [&](const Vec& block) {
    // The start has to be taken before the block is inserted, while wt.size() is still the number
    // of entries ahead of it: the six head entries give 7 for d_1.
    t.starts.push_back(static_cast<double>(t.wt.size() + 1));
    t.sizes.push_back(static_cast<double>(block.size()));
    t.wt.insert(t.wt.end(), block.begin(), block.end());
  };
  for (const auto& d : details) append(d);
  // The approximation has as many coefficients as the coarsest detail, which brings the blocks to
  // 2^m entries in total. Its value is arbitrary, since the GIFS coefficients are built from
  // details only.
  append(Vec(details.back().size(), 0.5));  // s_J
  return t;
}

// Details d_1 ... d_h of a signal of 2^m samples: d_h with moduli in [1, 2], and each finer
// coefficient its parent times ratio(s, l), with a random sign.
std::vector<Vec> self_affine_details(int m, int h, const std::function<double(int, std::size_t)>& ratio,
                                     unsigned seed) {
  // The seed makes runs repeatable, but the standard leaves the algorithms of the distributions to
  // the library, so the tests derive their expectations from the generated details instead of
  // writing the numbers down.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(1, 2);
  std::bernoulli_distribution flip(0.5);
  std::vector<Vec> d(static_cast<std::size_t>(h));
  // The coarsest scale is filled first because every finer one is a product along its ancestors.
  // Moduli of at least 1 keep these coefficients away from zero, so no ratio has a zero parent
  // unless a test puts one in.
  d[static_cast<std::size_t>(h - 1)].resize(std::size_t{1} << (m - h));
  for (auto& v : d[static_cast<std::size_t>(h - 1)]) v = flip(rng) ? -u(rng) : u(rng);
  // Scales count from 1 and the vector from 0: d[s - 1] holds d_s and d[s] holds its parent scale
  // d_(s+1).
  for (int s = h - 1; s >= 1; --s) {
    auto& ds = d[static_cast<std::size_t>(s - 1)];
    const auto& parent = d[static_cast<std::size_t>(s)];
    ds.resize(std::size_t{1} << (m - s));
    // Coefficient l has parent l / 2, so even l are left children and odd l right ones. A ratio
    // callback that draws random numbers should own its generator, as the order in which the
    // factors of this product are evaluated is not fixed.
    for (std::size_t l = 0; l < ds.size(); ++l) ds[l] = parent[l / 2] * ratio(s, l) * (flip(rng) ? -1 : 1);
  }
  return d;
}

// Gives the command tests their suite name. The tests of suite Tree need no command host, as they
// call the functions of wsaf.h directly.
class WaveletGifs : public CommandTest {};

TEST_F(WaveletGifs, Wave2gifsLayoutClippingAndZeroParents) {
  // m = 6, h = 3: Ci = 2 + 4 ones, the 8 coefficients of d_3, 16 ratios of d_2, 32 of d_1, h, m.
  auto d = self_affine_details(6, 3, [](int, std::size_t) { return 0.5; }, 1);
  // The two children keep their nonzero values, so the quotient really has a zero denominator. The
  // expected ratio is then 1, at Ci[14 + 6] and Ci[14 + 7].
  d[2][3] = 0;                  // parent of d_2[6], d_2[7]
  d[1][0] = 2.5 * d[2][0];      // ratio 2.5: clipped to 0.99 below e = 3
  d[1][1] = -1.5 * d[2][0];     // ratio -1.5: clipped to -0.99
  d[1][2] = 3.5 * d[2][1];      // ratio 3.5: kept
  d[1][3] = 1.0 * d[2][1];      // ratio 1: kept
  // d_1 is rebuilt after the edits to d_2; otherwise its ratios would still refer to the old
  // parents and the check for 0.5 on all 32 of them would fail.
  for (std::size_t l = 0; l < 8; ++l) d[0][l] = 0.5 * d[1][l / 2];
  const auto t = transform(6, d);
  // The fourth argument is the limit below which moduli over 1 are clipped, the fifth the lower
  // bound of the counted moduli. The upper bound is left to its default, which the count below
  // shows to be 2.
  auto r = call("wave2gifs", {t.v_wt(), t.v_starts(), t.v_sizes(), Value::scalar(3), Value::scalar(0.25)}, 5);
  ASSERT_TRUE(r.ok()) << error_of(r);
  ASSERT_EQ(r.outputs.size(), 5u);
  const Vec& Ci = r.outputs[0].re;
  ASSERT_EQ(r.outputs[0].rows, 64);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Ci[static_cast<std::size_t>(i)], 1.0);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(Ci[6 + k], d[2][k]);
  // Ci[14] is the first ratio of d_2, after 6 ones and 8 coefficients of d_3. Clipping replaces
  // the modulus by 0.99 and keeps the sign.
  EXPECT_EQ(Ci[14], 0.99);
  EXPECT_EQ(Ci[15], -0.99);
  EXPECT_DOUBLE_EQ(Ci[16], 3.5);
  EXPECT_EQ(Ci[17], 1.0);
  EXPECT_EQ(Ci[20], 1.0);  // zero parent
  EXPECT_EQ(Ci[21], 1.0);
  for (std::size_t l = 0; l < 32; ++l) EXPECT_DOUBLE_EQ(std::fabs(Ci[30 + l]), 0.5) << l;
  EXPECT_EQ(Ci[62], 3.0);
  EXPECT_EQ(Ci[63], 6.0);
  // Positions and sizes of the ratio blocks inside Ci, finest first and 1-based: the 32 ratios of
  // d_1 begin at Ci[30], hence 31, and the 16 of d_2 at Ci[14], hence 15.
  EXPECT_EQ(r.outputs[1], Value::column({31, 15}));
  EXPECT_EQ(r.outputs[2], Value::column({32, 16}));
  // 48 ratios: 2 zero parents; lo = 0.25 < |b| < 2 for all but 2.5, 3.5 and the zero parents.
  EXPECT_DOUBLE_EQ(r.outputs[3].re[0], 100.0 * 2 / 48);
  // The count looks at the ratios before clipping: 2.5 is stored as 0.99, which lies between 0.25
  // and 2, yet it is left out. That gives 48 - 2 zero parents - 2 large ratios = 44.
  EXPECT_DOUBLE_EQ(r.outputs[4].re[0], 100.0 * 44 / 48);
  // With an upper bound of 1 the ratios of modulus 1 and above are not counted either.
  auto h = call("wave2gifs", {t.v_wt(), t.v_starts(), t.v_sizes(), Value::scalar(3), Value::scalar(0.25), Value::scalar(1)}, 5);
  ASSERT_TRUE(h.ok()) << error_of(h);
  // Besides the four ratios already left out, -1.5 and 1 now drop out, which leaves 42.
  EXPECT_DOUBLE_EQ(h.outputs[4].re[0], 100.0 * 42 / 48);
}

// The round trip needs ratios that were neither clipped nor set for a zero parent, because
// gifs2wave rebuilds each detail as its parent times the stored ratio.
TEST_F(WaveletGifs, Gifs2waveUndoesWave2gifs) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0.2, 1.8);
  for (const int h : {3, 5}) {
    const auto d = self_affine_details(9, h, [&](int, std::size_t) { return u(rng); }, 2);
    const auto t = transform(9, d);
    // A limit of 1 leaves no range of moduli to clip, so ratios up to 1.8 pass unchanged and the
    // transform can be recovered to rounding error.
    auto g = call("wave2gifs", {t.v_wt(), t.v_starts(), t.v_sizes(), Value::scalar(1), Value::scalar(0)}, 1);
    ASSERT_TRUE(g.ok()) << error_of(g);
    auto w = call("gifs2wave", {g.outputs[0], t.v_wt(), t.v_starts(), t.v_sizes()}, 1);
    ASSERT_TRUE(w.ok()) << error_of(w);
    ASSERT_EQ(w.outputs[0].rows, static_cast<int>(t.wt.size()));
    ASSERT_EQ(w.outputs[0].cols, 1);
    for (std::size_t i = 0; i < t.wt.size(); ++i)
      EXPECT_NEAR(w.outputs[0].re[i], t.wt[i], 1e-13 * (1 + std::fabs(t.wt[i]))) << h << " at " << i;
    // The details come from Ci alone: other ratios give other details, d_h and the head stay.
    Vec other = g.outputs[0].re;
    // The last two entries are h and m, so the last ratio stands third from the end: index 509 of
    // 512.
    other[other.size() - 3] *= 2;  // last ratio of d_1
    auto o = call("gifs2wave", {Value::column(other), t.v_wt(), t.v_starts(), t.v_sizes()}, 1);
    ASSERT_TRUE(o.ok()) << error_of(o);
    // The start is made 0-based, then 255 is added because d_1 has 2^(9 - 1) = 256 entries. d_1 is
    // the finest scale, so doubling its last ratio doubles this one coefficient and nothing
    // beneath it.
    const std::size_t last_d1 = static_cast<std::size_t>(t.starts[0]) - 1 + 255;
    EXPECT_NEAR(o.outputs[0].re[last_d1], 2 * t.wt[last_d1], 1e-12);
  }
}

// Two self-affine halves: left children shrink by 0.2 and right ones by 0.9 in the first half,
// the other way round in the second.
std::vector<Vec> two_halves(int m, int h) {
  return self_affine_details(
      m, h,
      [m](int s, std::size_t l) {
        // Coefficient l of scale s covers the 2^s samples from l * 2^s on, so its first sample
        // tells which half it belongs to. With m = 8 and s = 3, l = 16 starts at sample 128 and is
        // the first one of the second half.
        const bool first_half = (l << s) < (std::size_t{1} << (m - 1));
        const bool left = l % 2 == 0;
        // The comparison holds for left children in the first half and right children in the
        // second, which get 0.2; the two other combinations get 0.9.
        return first_half == left ? 0.2 : 0.9;
      },
      4);
}

TEST_F(WaveletGifs, GifsegCutsTwoSelfAffineHalvesAtTheHalf) {
  const int m = 8, h = 4;
  const auto t = transform(m, two_halves(m, h));
  // The ratios have moduli 0.2 and 0.9, all below 1, so a clipping limit of 0 has nothing to
  // change.
  auto g = call("wave2gifs", {t.v_wt(), t.v_starts(), t.v_sizes(), Value::scalar(0), Value::scalar(0)}, 1);
  ASSERT_TRUE(g.ok()) << error_of(g);
  auto r = call("gifseg", {g.outputs[0]}, 4);
  ASSERT_TRUE(r.ok()) << error_of(r);
  ASSERT_EQ(r.outputs.size(), 4u);
  // The marks are the first sample of each segment, 1-based, followed by the length of the signal:
  // one cut at 128 + 1 = 129.
  EXPECT_EQ(r.outputs[1], Value::column({1, 129, 256}));
  // Each half: K = 6 levels below depth 1, the three above D = 4 without estimate (-1).
  const Vec first = {6, -1, -1, -1, 0.2, 0.2, 0.2, -1, -1, -1, 0.9, 0.9, 0.9};
  // A segment is described by K, then K factors for left children, then K for right children,
  // coarse to fine. Here K = 6 for levels 2 to 7, and -1 stands at levels 2, 3 and 4. Each half
  // takes 1 + 2 * 6 = 13 entries.
  const Vec second = {6, -1, -1, -1, 0.9, 0.9, 0.9, -1, -1, -1, 0.2, 0.2, 0.2};
  Vec expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  ASSERT_EQ(r.outputs[2].rows, static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(r.outputs[2].re[i], expected[i], 1e-12) << i;
  // Every ratio below D is modelled (and unchanged: the model is exact); h and m stay.
  EXPECT_DOUBLE_EQ(r.outputs[3].re[0], 100.0 * (256 - 32) / 256);
  ASSERT_EQ(r.outputs[0].rows, 256);
  // Modelling replaces a modulus by the factor of its level and side and keeps the sign. Within a
  // half these moduli are already equal, so the result differs from the input by rounding alone.
  for (std::size_t i = 0; i < 256; ++i) EXPECT_NEAR(r.outputs[0].re[i], g.outputs[0].re[i], 1e-12) << i;
  EXPECT_EQ(r.outputs[0].re[254], 4.0);
  EXPECT_EQ(r.outputs[0].re[255], 8.0);
}

// The same two halves as a signal: synthesised by the inverse transform, analysed by the forward
// transform, turned into GIFS coefficients and segmented.
TEST_F(WaveletGifs, GifsegCutsASignalOfTwoSelfAffineHalvesFromItsTransform) {
  const int m = 8, h = 4;
  const auto t = transform(m, two_halves(m, h));
  auto x = call("IWT", {t.v_wt()}, 1);
  ASSERT_TRUE(x.ok()) << error_of(x);
  const double r = 1 / std::sqrt(2.0);
  // The filter must be the Haar filter that transform() writes into the head; any other would
  // analyse the signal into different details and the ratios would no longer be 0.2 and 0.9.
  auto f = call("FWT", {x.outputs[0], Value::scalar(h), Value::row({0, 1, r, r})}, 3);
  ASSERT_TRUE(f.ok()) << error_of(f);
  ASSERT_EQ(f.outputs[0].size(), t.wt.size());
  auto g = call("wave2gifs", {f.outputs[0], f.outputs[1], f.outputs[2], Value::scalar(0), Value::scalar(0)}, 1);
  ASSERT_TRUE(g.ok()) << error_of(g);
  auto s = call("gifseg", {g.outputs[0]}, 2);
  ASSERT_TRUE(s.ok()) << error_of(s);
  // The transform pair adds rounding errors to the ratios, so this also checks that the default
  // tolerance absorbs them and produces no extra cuts.
  EXPECT_EQ(s.outputs[1], Value::column({1, 129, 256}));
}

// A signal's transform goes to GIFS coefficients and back, and the inverse transform of the
// result is the signal (Daubechies' 4-tap filter).
TEST_F(WaveletGifs, TransformOfASignalThroughGifsCoefficientsAndBack) {
  const double q = std::sqrt(3.0), n = 4 * std::sqrt(2.0);
  // As with the Haar filter in transform(), two entries come before the taps: 0, 1 for two taps
  // there, 0, 3 for four taps here.
  const Value qmf = Value::row({0, 3, (1 + q) / n, (3 + q) / n, (3 - q) / n, (1 - q) / n});
  std::mt19937 rng(9);
  std::normal_distribution<double> step;
  Vec signal(1024);
  double v = 0;
  // The signal is a running sum of Gaussian steps, so its details are irregular and their ratios
  // take all sizes and both signs.
  for (auto& y : signal) y = v += step(rng);
  auto f = call("FWT", {Value::row(signal), Value::scalar(5), qmf}, 3);
  ASSERT_TRUE(f.ok()) << error_of(f);
  auto g = call("wave2gifs", {f.outputs[0], f.outputs[1], f.outputs[2], Value::scalar(1), Value::scalar(0)}, 5);
  ASSERT_TRUE(g.ok()) << error_of(g);
  EXPECT_EQ(g.outputs[0].rows, 1024);
  // This is a condition for the rest of the test: under a zero parent the ratio is stored as 1,
  // and the child would come back as 0 instead of its own value.
  EXPECT_EQ(g.outputs[3], Value::scalar(0));  // no zero parent
  auto w = call("gifs2wave", {g.outputs[0], f.outputs[0], f.outputs[1], f.outputs[2]}, 1);
  ASSERT_TRUE(w.ok()) << error_of(w);
  // The bound is relative for large coefficients and absolute near zero, as the factor 1 + |x|
  // goes to 1 there.
  for (std::size_t i = 0; i < f.outputs[0].re.size(); ++i)
    ASSERT_NEAR(w.outputs[0].re[i], f.outputs[0].re[i], 1e-9 * (1 + std::fabs(f.outputs[0].re[i]))) << i;
  auto back = call("IWT", {Value::row(w.outputs[0].re)}, 1);
  ASSERT_TRUE(back.ok()) << error_of(back);
  for (std::size_t i = 0; i < signal.size(); ++i) ASSERT_NEAR(back.outputs[0].re[i], signal[i], 1e-9) << i;
}

TEST_F(WaveletGifs, GifsegWithALargeToleranceKeepsOneSegment) {
  // D is the level of d_h in the coefficient tree. The ratios fill levels D + 1 = 5 to m - 1 = 7,
  // and these are the levels that gifseg models.
  const int m = 8, h = 4, D = m - h;
  const auto t = transform(m, two_halves(m, h));
  auto g = call("wave2gifs", {t.v_wt(), t.v_starts(), t.v_sizes(), Value::scalar(0), Value::scalar(0)}, 1);
  ASSERT_TRUE(g.ok()) << error_of(g);
  const Vec& Ci = g.outputs[0].re;
  // The two middle arguments bound the treated moduli between 0 and 1, which takes in every ratio
  // here. With a tolerance of 1e9 the fit over the whole signal is accepted at the root, although
  // its halves differ.
  auto r = call("gifseg", {g.outputs[0], Value::scalar(0), Value::scalar(1), Value::scalar(1e9)}, 4);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.outputs[1], Value::column({1, 256}));
  // Level D + 1: the S^2-weighted mean modulus of each side, with each coefficient's sign.
  const std::size_t level = (std::size_t{1} << (D + 1)) - 2, parents = std::size_t{1} << D;
  for (std::size_t side = 0; side < 2; ++side) {
    double num = 0, den = 0;
    for (std::size_t p = 0; p < parents; ++p) {
      // The weight is the square of the parent's coefficient, so the larger coefficients of d_h
      // dominate the fitted factor.
      const double w = Ci[parents - 2 + p] * Ci[parents - 2 + p];
      num += w * std::fabs(Ci[level + 2 * p + side]);
      den += w;
    }
    for (std::size_t p = 0; p < parents; ++p) {
      const double c = Ci[level + 2 * p + side];
      EXPECT_NEAR(r.outputs[0].re[level + 2 * p + side], (c >= 0 ? 1 : -1) * num / den, 1e-12);
    }
  }
  // Deeper levels: one modulus per level and side.
  for (int j = D + 2; j < m; ++j) {
    // Index k % 2 is the first child on the same side. Signs still vary from one coefficient to
    // the next, so the moduli are compared.
    const std::size_t at = (std::size_t{1} << j) - 2;
    for (std::size_t k = 2; k < (std::size_t{1} << j); ++k)
      EXPECT_DOUBLE_EQ(std::fabs(r.outputs[0].re[at + k]), std::fabs(r.outputs[0].re[at + k % 2])) << j << "," << k;
  }
  // Levels down to D are not modelled.
  for (std::size_t i = 0; i < level; ++i) EXPECT_EQ(r.outputs[0].re[i], Ci[i]);
  // The modelled ratios are those of levels 5, 6 and 7: 32 + 64 + 128 = 224.
  EXPECT_DOUBLE_EQ(r.outputs[3].re[0], 100.0 * 224 / 256);
  EXPECT_EQ(r.outputs[2].re[0], 7.0);
  // One segment from the root has K = 7 levels, 1 to 7, so its list takes 1 + 2 * 7 = 15 entries.
  EXPECT_EQ(r.outputs[2].rows, 15);
}

// No tolerance at all: every split is taken down to the leaves, 64 segments of 2 values each on
// 128 values (starts 1, 3, ..., 127, then the length), held within the buffers sized for them.
TEST_F(WaveletGifs, GifsegWithoutToleranceSplitsDownToTheLeaves) {
  const auto t = transform(7, two_halves(7, 3));
  auto g = call("wave2gifs", {t.v_wt(), t.v_starts(), t.v_sizes(), Value::scalar(0), Value::scalar(0)}, 1);
  ASSERT_TRUE(g.ok()) << error_of(g);
  ASSERT_EQ(g.outputs[0].size(), 128u);
  Vec starts;
  for (int k = 0; k < 64; ++k) starts.push_back(2.0 * k + 1);
  starts.push_back(128);
  for (double eps : {0.0, -2.0}) {
    auto r = call("gifseg", {g.outputs[0], Value::scalar(0), Value::scalar(1), Value::scalar(eps)}, 4);
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_EQ(r.outputs[1].re, starts) << eps;
  }
}

TEST_F(WaveletGifs, GifsegWithNothingTreatedChangesNothing) {
  const auto t = transform(7, two_halves(7, 3));
  auto g = call("wave2gifs", {t.v_wt(), t.v_starts(), t.v_sizes(), Value::scalar(0), Value::scalar(0)}, 1);
  ASSERT_TRUE(g.ok()) << error_of(g);
  // A lower bound of 6 above an upper bound of 5 admits no modulus, so no ratio takes part in a
  // fit.
  auto r = call("gifseg", {g.outputs[0], Value::scalar(6), Value::scalar(5)}, 4);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.outputs[0].re, g.outputs[0].re);
  EXPECT_EQ(r.outputs[1], Value::column({1, 128}));
  // For m = 7 the single segment has K = 6 levels and 12 factors. All of them stay at -1, even
  // below D, because no treated ratio was found to estimate them from.
  Vec list(13, -1.0);
  list[0] = 6;
  EXPECT_EQ(r.outputs[2], Value::column(list));
  EXPECT_EQ(r.outputs[3], Value::scalar(0));
}

// Level j begins at 2^j - 2, so level 4 begins at 14, and -1 answers for levels without
// coefficients. signe counts 0 as positive, and treated excludes its bounds.
TEST(Tree, IndicesPositionsAndPrinting) {
  EXPECT_EQ(tree_left_extremity(0), -1);
  EXPECT_EQ(tree_left_extremity(-3), -1);
  EXPECT_EQ(tree_left_extremity(1), 0);
  EXPECT_EQ(tree_left_extremity(4), 14);
  EXPECT_EQ(WSAF_pow_nj(3, 4), 81);
  EXPECT_EQ(WSAF_pow_nj(3, 0), 1);
  EXPECT_EQ(signe(0.0), 1.0);
  EXPECT_EQ(signe(-1e-300), -1.0);
  EXPECT_EQ(treated(0.5, 0, 1), 1);
  EXPECT_EQ(treated(-1.0, 0, 1), 0);
  EXPECT_EQ(treated(0.0, 0, 1), 0);

  const Vec Ci = {10, 11, 20, 21, 22, 23, 2, 3};  // m = 3: levels 1 and 2, then h and m
  // The root has index -1 and no coefficient, hence the value 0. Children of index i sit at 2i + 2
  // and 2i + 3: 0 and 1 under the root, 4 and 5 under index 1.
  wsaf_node* root = create_tree(nullptr, -1, 0, 3, Ci.data());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->value, 0.0);
  ASSERT_EQ(non_vide(root), 1);
  EXPECT_EQ(root->left->index, 0);
  EXPECT_EQ(root->right->index, 1);
  EXPECT_EQ(root->right->value, 11.0);
  EXPECT_EQ(root->right->right->index, 5);
  EXPECT_EQ(root->right->right->value, 23.0);
  EXPECT_EQ(root->right->right->parent, root->right);
  EXPECT_EQ(non_vide(root->right->right), 0);
  // Each call appends the first sample of the node's interval and advances count. The right half
  // of 8 samples starts at 5, and so does its own left child, so 5 is expected twice.
  double marks[3];
  int count = 0;
  construire_signal(root, 3, &count, marks);
  construire_signal(root->right, 3, &count, marks);
  construire_signal(root->right->left, 3, &count, marks);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(marks[0], 1.0);
  EXPECT_EQ(marks[1], 5.0);
  EXPECT_EQ(marks[2], 5.0);
  testing::internal::CaptureStderr();
  tree_print(root);
  // The output is the depth of each node, parent first, then the left subtree, then the right.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "0\t1\t2\t2\t1\t2\t2\t");
  tree_free(root);
}

// gifseg walks the coefficient tree in its copy of Ci without building it: its four outputs are
// those of decoup_arbre on the linked tree of create_tree, bit for bit, from one segment down to
// every leaf, with the factors fitted, missing and left untreated.
TEST_F(WaveletGifs, GifsegIsTheSegmentationOfTheLinkedTree) {
  std::mt19937 rng(5);
  std::normal_distribution<double> step;
  Vec signal(4096);
  double v = 0;
  for (auto& y : signal) y = v += step(rng);
  const double q = std::sqrt(3.0), n4 = 4 * std::sqrt(2.0);
  auto f = call("FWT", {Value::row(signal), Value::scalar(8), Value::row({0, 3, (1 + q) / n4, (3 + q) / n4, (3 - q) / n4, (1 - q) / n4})}, 3);
  ASSERT_TRUE(f.ok()) << error_of(f);
  auto walk = call("wave2gifs", {f.outputs[0], f.outputs[1], f.outputs[2], Value::scalar(3), Value::scalar(0.25)}, 1);
  const auto t = transform(8, two_halves(8, 4));
  auto halves = call("wave2gifs", {t.v_wt(), t.v_starts(), t.v_sizes(), Value::scalar(0), Value::scalar(0)}, 1);
  ASSERT_TRUE(walk.ok() && halves.ok()) << error_of(walk) << error_of(halves);
  for (const Value& gifs : {walk.outputs[0], halves.outputs[0]}) {
    const Vec& Ci = gifs.re;
    const int m = static_cast<int>(Ci.back()), D = m - static_cast<int>(Ci[Ci.size() - 2]);
    for (const auto& [a, b] : {std::pair{0.0, 1.0}, std::pair{0.3, 1.0}, std::pair{6.0, 5.0}})
      for (double eps : {1e9, 10.0, 1.0, 0.01, 0.0, -1.0}) {
        auto r = call("gifseg", {gifs, Value::scalar(a), Value::scalar(b), Value::scalar(eps)}, 4);
        ASSERT_TRUE(r.ok()) << error_of(r);
        Vec linked = Ci, S(linked.begin() + (1 << D) - 2, linked.begin() + (2 << D) - 2), L0(m - 1), L1(m - 1);
        Vec marks(std::size_t{1} << (m - 1)), list(3 * (std::size_t{1} << (m - 2)));
        int nseg = 0, nlist = 0, changed = 0;
        wsaf_node* root = create_tree(nullptr, -1, 0, m, linked.data());
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(decoup_arbre(root, m, D, eps, linked.data(), S.data(), std::min(a, b), std::max(a, b), L0.data(),
                               L1.data(), &nseg, marks.data(), list.data(), &nlist, &changed),
                  1);
        tree_free(root);
        marks.resize(static_cast<std::size_t>(nseg));
        marks.push_back(static_cast<double>(Ci.size()));
        list.resize(static_cast<std::size_t>(nlist));
        const std::string what = "m " + std::to_string(m) + ", a " + std::to_string(a) + ", eps " + std::to_string(eps);
        ASSERT_EQ(r.outputs[1].re.size(), marks.size()) << what;
        ASSERT_EQ(r.outputs[2].re.size(), list.size()) << what;
        EXPECT_EQ(std::memcmp(r.outputs[0].re.data(), linked.data(), linked.size() * sizeof(double)), 0) << what;
        EXPECT_EQ(r.outputs[1].re, marks) << what;
        EXPECT_EQ(std::memcmp(r.outputs[2].re.data(), list.data(), list.size() * sizeof(double)), 0) << what;
        EXPECT_EQ(r.outputs[3], Value::scalar(100.0 * changed / static_cast<double>(Ci.size()))) << what;
      }
  }
}

// Every allocation of gifseg failing in turn, with its segment and factor lists growing from
// small to 2^(m-1) values (every leaf a segment): the command fails with its malloc error, after
// the message of the array that could not be had when it is one of gifseg's own.
TEST_F(WaveletGifs, GifsegWithoutItsStorageFails) {
  const auto t = transform(9, two_halves(9, 3));
  auto g = call("wave2gifs", {t.v_wt(), t.v_starts(), t.v_sizes(), Value::scalar(0), Value::scalar(0)}, 1);
  ASSERT_TRUE(g.ok()) << error_of(g);
  const std::vector<Value> in{g.outputs[0], Value::scalar(0), Value::scalar(1), Value::scalar(0)};
  const auto whole = call("gifseg", in, 4);
  ASSERT_TRUE(whole.ok()) << error_of(whole);
  ASSERT_EQ(whole.outputs[1].size(), 257u);
  std::set<std::string> messages;
  struct Run {
    sarnel::Result result;
    std::string said;  // on stderr
  };
  const auto last = vortane::testing::with_each_allocation_failing(
      [&] {
        ::testing::internal::CaptureStderr();
        auto r = call("gifseg", in, 4);
        return Run{r, ::testing::internal::GetCapturedStderr()};
      },
      [&](const Run& run, int nth) {
        EXPECT_EQ(error_of(run.result), "gifseg : malloc error\n") << "allocation " << nth;
        if (run.said.starts_with("Je ne peux pas alouer")) messages.insert(run.said);
      });
  ASSERT_TRUE(last);
  ASSERT_TRUE(last->result.ok()) << error_of(last->result);
  EXPECT_EQ(last->result.outputs, whole.outputs);
  for (const char* array : {"Si", "lambdas gauches", "lambdas droits", "marques", "lambdas"})
    EXPECT_EQ(messages.count(std::string("Je ne peux pas alouer le tableau des ") + array + "\n"), 1u) << array;
}

TEST(Tree, SegmentationStopsAtTheLeaves) {
  // With no tolerance every subtree is split down to its leaves; a leaf is a segment of two
  // samples with no factor, and nothing is read beyond the coefficients.
  const int m = 5, D = 2;
  Vec Ci(32);
  // A period of 7 does not line up with the binary levels, so the moduli differ between nodes of
  // the same side, and a zero tolerance cannot accept them as one factor.
  for (std::size_t i = 0; i < 30; ++i) Ci[i] = 0.3 + 0.02 * static_cast<double>(i % 7);
  Ci[30] = 3;
  Ci[31] = 5;
  // With D = 2 the weights are the 4 coefficients of level 2, which start at index 2^2 - 2 = 2.
  const Vec S(Ci.begin() + 2, Ci.begin() + 6);
  wsaf_node* root = create_tree(nullptr, -1, 0, m, Ci.data());
  ASSERT_NE(root, nullptr);
  // L0 and L1 have room for one factor per level, m - 1 = 4 from the root.
  Vec L0(4), L1(4), marks(16), list(24);
  int nseg = 0, nlist = 0, changed = 0;
  ASSERT_EQ(decoup_arbre(root, m, D, 0.0, Ci.data(), S.data(), 0, 1, L0.data(), L1.data(), &nseg, marks.data(),
                         list.data(), &nlist, &changed),
            1);
  EXPECT_EQ(nseg, 16);
  // The 16 leaves of level 4 cover two samples each, so leaf k starts at sample 2k + 1.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(marks[static_cast<std::size_t>(k)], 2.0 * k + 1);
  EXPECT_EQ(nlist, 16);
  // Each leaf adds just its K, which is 0, so the list has 16 entries and no factors.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(list[static_cast<std::size_t>(k)], 0.0);
  // Fitting a leaf leaves the factors alone.
  Vec F0(4, 9.0), F1(4, 9.0);
  // Four steps to the left reach level m - 1 = 4, where there are no deeper levels to fit. The
  // filler 9.0 would show any write.
  EXPECT_EQ(lambdai_compute(root->left->left->left->left, m, D, Ci.data(), S.data(), 0, 1, F0.data(), F1.data()), 1);
  EXPECT_EQ(F0, Vec(4, 9.0));
  tree_free(root);
}

TEST(Tree, LevelFactorIsTheWeightedQuotient) {
  // m = 4, h = 3, D = 1: S is level 1; the root fits level 2 from its four coefficients.
  const int m = 4, D = 1;
  // Level 2 is 0.5, 0.6, 0.8, 0.3 at indices 2 to 5: left children 0.5 and 0.8, right children 0.6
  // and 0.3. Level 1 can be 0 because its weights are passed separately as S.
  Vec Ci = {0, 0, 0.5, 0.6, 0.8, 0.3, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 3, 4};
  wsaf_node* root = create_tree(nullptr, -1, 0, m, Ci.data());
  ASSERT_NE(root, nullptr);
  struct Case {
    Vec S;
    // For weights 1 and 2 the squares are 1 and 4, so left is 3.7 / 5 = 0.74 and right 1.8 / 5 =
    // 0.36. With both weights 0 the plain means 0.65 and 0.45 are expected.
    double left, right;  // the factors of level 2
  } cases[] = {
      {{1, 2}, (1 * 0.5 + 4 * 0.8) / 5.0, (1 * 0.6 + 4 * 0.3) / 5.0},
      {{std::nan(""), 2}, std::nan(""), std::nan("")},  // num / den, NaN with a NaN weight
      {{0, 0}, (0.5 + 0.8) / 2, (0.6 + 0.3) / 2},      // 0/0: unit weights
  };
  for (const auto& c : cases) {
    Vec L0(3, 9.0), L1(3, 9.0);
    ASSERT_EQ(lambdai_compute(root, m, D, Ci.data(), c.S.data(), 0, 1, L0.data(), L1.data()), 1);
    // Entry 0 is level 1, which is not below D, so it is marked -1 rather than fitted; level 2 is
    // entry 1.
    EXPECT_EQ(L0[0], -1.0);
    EXPECT_EQ(L1[0], -1.0);
    // NaN compares unequal to itself, so this case needs its own check.
    if (std::isnan(c.left)) {
      EXPECT_TRUE(std::isnan(L0[1])) << L0[1];
      EXPECT_TRUE(std::isnan(L1[1])) << L1[1];
    } else {
      EXPECT_DOUBLE_EQ(L0[1], c.left) << c.S[0];
      EXPECT_DOUBLE_EQ(L1[1], c.right) << c.S[0];
    }
  }
  tree_free(root);
}

TEST_F(WaveletGifs, RefusalsAndTheirMessages) {
  const auto t = transform(6, self_affine_details(6, 3, [](int, std::size_t) { return 0.5; }, 1));
  const Value wt = t.v_wt(), st = t.v_starts(), sz = t.v_sizes(), one = Value::scalar(1), s = Value::string("x");
  auto with = [&](std::size_t i, double v) {
    Vec w = t.wt;
    w[i] = v;
    return Value::row(w);
  };
  auto starts_with = [&](std::size_t i, double v) {
    Vec w = t.starts;
    w[i] = v;
    return Value::row(w);
  };
  auto g = call("wave2gifs", {wt, st, sz, one, one}, 1);
  ASSERT_TRUE(g.ok()) << error_of(g);
  const Value Ci = g.outputs[0];
  auto ci_with = [&](std::size_t i, double v) {
    Vec c = Ci.re;
    c[i] = v;
    return Value::column(c);
  };
  const std::vector<CommandRefusal> cases = {
      {"wave2gifs", {wt, st, sz, one, one, one, one}, 1, " wave2gifs : You must give at most 6 input parameters"},
      {"wave2gifs", {wt, st, sz, one}, 1, " wave2gifs : You must give at least 5 input parameters"},
      {"wave2gifs", {wt, st, sz, one, one}, 6, " wave2gifs : You must give at most 5 output parameter"},
      {"wave2gifs", {s, st, sz, one, one}, 1, " wave2gifs : The first Input must be a real matrix"},
      {"wave2gifs", {wt, s, sz, one, one}, 1, " wave2gifs : The second Input must be a real matrix"},
      {"wave2gifs", {wt, st, s, one, one}, 1, " wave2gifs : The third Input must be a real matrix"},
      {"wave2gifs", {Value::matrix_rows({{64, 3}, {0, 1}}), st, sz, one, one}, 1,
       " wave2gifs : The dimension of the first input must be  n*1 or 1*n"},
      {"wave2gifs", {wt, st, sz, st, one}, 1, " wave2gifs : The fourth Input must be a real scalar"},
      {"wave2gifs", {wt, st, sz, one, s}, 1, " wave2gifs : The fifth Input must be a real scalar"},
      {"wave2gifs", {wt, st, sz, one, one, st}, 1, " wave2gifs : The sixth Input must be a real scalar"},
      {"wave2gifs", {Value::row({64}), st, sz, one, one}, 1, " wave2gifs : The first input is too short to be a transform"},
      {"wave2gifs", {with(1, 2), st, sz, one, one}, 1, " wave2gifs : The wavelet analysis depth must be strictly greater than 2"},
      {"wave2gifs", {with(1, 6), st, sz, one, one}, 1,
       " wave2gifs : The wavelet analysis depth must be strictly smaller than the maximale resolution"},
      {"wave2gifs", {with(0, 0), st, sz, one, one}, 1,
       " wave2gifs : The wavelet analysis depth must be strictly smaller than the maximale resolution"},
      {"wave2gifs", {with(0, 65), st, sz, one, one}, 1, " wave2gifs : The length of the input is still not a power of 2"},
      {"wave2gifs", {wt, Value::row({7, 39}), sz, one, one}, 1,
       " wave2gifs : The start positions and sizes must give every scale of the transform"},
      {"wave2gifs", {wt, starts_with(2, 1e6), sz, one, one}, 1, " wave2gifs : The start positions do not fit the transform"},
      {"wave2gifs", {wt, starts_with(0, 60), sz, one, one}, 1, " wave2gifs : The start positions do not fit the transform"},
      {"wave2gifs", {wt, starts_with(1, -4), sz, one, one}, 1, " wave2gifs : The start positions do not fit the transform"},
      {"wave2gifs", {wt, st, Value::row({32, 15, 8, 8}), one, one}, 1, "The size of you input signal must be a power of 2"},
      // A transform claiming 2^20 samples with a vector of 70 entries.
      {"wave2gifs", {with(0, 1 << 20), st, sz, one, one}, 1, " wave2gifs : The start positions do not fit the transform"},
      {"gifs2wave", {Ci, wt, st}, 1, " gifs2wave : You must give 4 input parameters"},
      {"gifs2wave", {Ci, wt, st, sz}, 2, " gifs2wave : You must give 1 output parameter"},
      {"gifs2wave", {s, wt, st, sz}, 1, " gifs2wave : The first Input must be a real matrix"},
      {"gifs2wave", {Ci, s, st, sz}, 1, " gifs2wave : The second Input must be a real matrix"},
      {"gifs2wave", {Ci, wt, s, sz}, 1, " gifs2wave : The second Input must be a real matrix"},
      {"gifs2wave", {Ci, wt, st, s}, 1, " gifs2wave : The third Input must be a real matrix"},
      {"gifs2wave", {one, wt, st, sz}, 1, " gifs2wave : The GIFS coefficients must end with the depth and the resolution"},
      {"gifs2wave", {Ci, Value::matrix(1, 0, {}), st, sz}, 1, " gifs2wave : The template transform is empty"},
      {"gifs2wave", {Ci, with(0, 32), st, sz}, 1, " wave2gifs : The length of the input signal must be a power of 2"},
      {"gifs2wave", {ci_with(63, 40), wt, st, sz}, 1,
       " gifs2wave : The depth and resolution at the end of the GIFS coefficients do not fit their length"},
      {"gifs2wave", {ci_with(62, 9), wt, st, sz}, 1,
       " gifs2wave : The depth and resolution at the end of the GIFS coefficients do not fit their length"},
      {"gifs2wave", {Ci, wt, starts_with(0, 50), sz}, 1, " gifs2wave : The start positions do not fit the transform"},
      {"gifs2wave", {Ci, wt, Value::row({7}), sz}, 1, " gifs2wave : The start positions do not fit the transform"},
      {"gifseg", {}, 1, " gifseg : You must give at least 1 input parameter"},
      {"gifseg", {Ci, one, one, one, one}, 1, " gifseg : You must give at most 4 input parameters"},
      {"gifseg", {Ci}, 5, " gifseg : You must give at most 4 output parameters"},
      {"gifseg", {s}, 1, " gifseg : The first input must be a real matrix"},
      {"gifseg", {Value::matrix_rows({{1, 2}, {3, 4}})}, 1, " gifseg : The dimension of the input Ci's must be  n*1 or 1*n"},
      {"gifseg", {Ci, s}, 1, " gifseg : The second input must be a real scalar"},
      {"gifseg", {Ci, one, Ci}, 1, " gifseg : The third input must be a real scalar"},
      {"gifseg", {Ci, one, one, s}, 1, " gifseg : The fourth Input must be a real scalar"},
      {"gifseg", {one}, 1, " gifseg : The input Ci's must end with the depth and the resolution"},
      {"gifseg", {ci_with(62, 2)}, 1, " gifseg : The wavelet analysis depth must be strictly greater than 2"},
      {"gifseg", {ci_with(63, 3)}, 1,
       " wave2gifs : The wavelet analysis depth must be strictly smaller than the maximale resolution"},
      {"gifseg", {ci_with(63, 7)}, 1, " wave2gifs : The length of the input signal must be a power of 2"},
  };
  expect_refusals(cases);
}

}  // namespace
