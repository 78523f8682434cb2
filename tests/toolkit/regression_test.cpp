// The regression family on plain arrays: each kind against an independent fit (centred sums,
// computed here), closed forms where the data make them exact, the packed layout of the partial
// fits, and the refusals with their diagnostic lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vortane/regression.h"

namespace {

using Vec = std::vector<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Line {
  double a, b;
};

// Weighted least squares by centred sums; weights are normalised here, so any positive weights
// do. Uniform weights give the ordinary fit.
Line independent_fit(const Vec& x, const Vec& y, Vec w = {}) {
  const std::size_t n = x.size();
  if (w.empty()) w.assign(n, 1.0);
  double total = 0, mx = 0, my = 0;
  for (std::size_t i = 0; i < n; ++i) total += w[i];
  for (std::size_t i = 0; i < n; ++i) {
    mx += w[i] / total * x[i];
    my += w[i] / total * y[i];
  }
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sxy += w[i] * (x[i] - mx) * (y[i] - my);
    sxx += w[i] * (x[i] - mx) * (x[i] - mx);
  }
  const double a = sxy / sxx;
  return {a, my - a * mx};
}

Vec prefix(const Vec& v, std::size_t k) { return Vec(v.begin(), v.begin() + static_cast<long>(k)); }

std::size_t packed_length(std::size_t n) { return (n + 2) * (n - 1) / 2; }

// y = 1.5 x - 0.25 plus Gaussian noise, on x = 0.1, 0.2, ... (a log-log plot's usual sizes).
struct Noisy {
  Vec x, y;
  explicit Noisy(std::size_t n, unsigned seed = 7) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 0.05);
    for (std::size_t i = 0; i < n; ++i) {
      x.push_back(0.1 * static_cast<double>(i + 1));
      y.push_back(1.5 * x.back() - 0.25 + noise(gen));
    }
  }
};

// Runs MFAM_lr with every output sized for the largest kind; stderr is captured.
struct LrRun {
  int n;
  Vec a, b, yhat, resid, mse, lo, hi;
  double Kc = kNaN, idx = kNaN, L = kNaN, U = kNaN;
  int result = -1;
  std::string diagnostics;

  LrRun(const Vec& x, const Vec& y, int kind, Vec w = {}, Vec sigma2 = {}, short I = 20, double m = 0, double v = 1,
        double K = 1)
      : n(static_cast<int>(x.size())) {
    const std::size_t un = x.size(), iters = static_cast<std::size_t>(I > 1 ? I : 1);
    const std::size_t wide = std::max({un * iters, packed_length(un), un});
    a.assign(std::max(un, iters), kNaN);
    b = a;
    yhat.assign(wide, kNaN);
    resid.assign(wide, kNaN);
    mse.assign(un, kNaN);
    lo.assign(un, kNaN);
    hi.assign(un, kNaN);
    if (w.empty()) w.assign(un, 0.0);
    if (sigma2.empty()) sigma2.assign(un, 0.0);
    weights = w;
    variances = sigma2;
    testing::internal::CaptureStderr();
    result = MFAM_lr(n, x.data(), y.data(), kind, K, variances.data(), weights.data(), I, m, v, a.data(), b.data(),
                     yhat.data(), resid.data(), mse.data(), &Kc, &idx, lo.data(), hi.data(), &L, &U);
    diagnostics = testing::internal::GetCapturedStderr();
  }
  Vec weights, variances;
};

TEST(Regression, LeastSquaresClosedForms) {
  // {x, y, a, b, residuals, mse}: data whose fit is exact in floating point.
  struct Case {
    const char* name;
    Vec x, y;
    double a, b;
    Vec resid;
    double mse;
  };
  const Case cases[] = {
      {"points on y = 2x", {1, 2, 3}, {2, 4, 6}, 2, 0, {0, 0, 0}, 0},
      // y = 3x - 1 plus noise (1, -1, -1, 1), orthogonal to 1 and to x: the fit is the line.
      {"line with balanced noise", {0, 1, 2, 3}, {0, 1, 4, 9}, 3, -1, {1, -1, -1, 1}, 1},
      {"two points", {-1, 1}, {5, 1}, -2, 3, {0, 0}, 0},
  };
  for (const auto& c : cases) {
    const std::size_t n = c.x.size();
    double a = kNaN, b = kNaN, mse = kNaN;
    Vec yhat(n), resid(n);
    ASSERT_EQ(MFAM_lslr(static_cast<int>(n), c.x.data(), c.y.data(), &a, &b, yhat.data(), resid.data(), &mse), 1)
        << c.name;
    EXPECT_EQ(a, c.a) << c.name;
    EXPECT_EQ(b, c.b) << c.name;
    EXPECT_EQ(resid, c.resid) << c.name;
    EXPECT_EQ(mse, c.mse) << c.name;
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(yhat[i] + resid[i], c.y[i]) << c.name;
  }
}

TEST(Regression, EveryKindAgainstAnIndependentFit) {
  const Noisy d(25);
  const std::size_t n = d.x.size();
  const double tol = 1e-12;

  const Line ls = independent_fit(d.x, d.y);
  LrRun k0(d.x, d.y, 0);
  ASSERT_EQ(k0.result, 1);
  EXPECT_NEAR(k0.a[0], ls.a, tol);
  EXPECT_NEAR(k0.b[0], ls.b, tol);
  EXPECT_NEAR(k0.a[0], 1.5, 0.05);  // and near the line the noise was added to
  double sse = 0;
  for (std::size_t i = 0; i < n; ++i) sse += k0.resid[i] * k0.resid[i];
  EXPECT_NEAR(k0.mse[0], sse / static_cast<double>(n), 1e-15);

  // Weights that sum to 1, growing along x.
  Vec w(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = 2.0 * static_cast<double>(i + 1) / static_cast<double>(n * (n + 1));
  const Line wls = independent_fit(d.x, d.y, w);
  LrRun k1(d.x, d.y, 1, w);
  ASSERT_EQ(k1.result, 1);
  EXPECT_NEAR(k1.a[0], wls.a, tol);
  EXPECT_NEAR(k1.b[0], wls.b, tol);
  // No weights given (all zero): uniform ones, written back, and the ordinary fit.
  LrRun k1u(d.x, d.y, 1);
  ASSERT_EQ(k1u.result, 1);
  EXPECT_EQ(k1u.weights, Vec(n, 1.0 / static_cast<double>(n)));
  EXPECT_NEAR(k1u.a[0], k0.a[0], tol);
  EXPECT_NEAR(k1u.b[0], k0.b[0], tol);

  // Iterated fits: each iteration weighted by the Gaussian of the previous residuals.
  const short I = 4;
  const double m = 0.01, v = 0.003;
  LrRun k2(d.x, d.y, 2, {}, {}, I, m, v);
  ASSERT_EQ(k2.result, 1);
  Vec wi(n, 1.0);
  for (int it = 0; it < I; ++it) {
    const Line f = independent_fit(d.x, d.y, wi);
    EXPECT_NEAR(k2.a[static_cast<std::size_t>(it)], f.a, 1e-10) << "iteration " << it;
    EXPECT_NEAR(k2.b[static_cast<std::size_t>(it)], f.b, 1e-10) << "iteration " << it;
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(k2.yhat[n * static_cast<std::size_t>(it) + i], f.a * d.x[i] + f.b, 1e-10);
      const double r = d.y[i] - (f.a * d.x[i] + f.b);
      wi[i] = std::exp(-(r - m) * (r - m) / (2 * v));
    }
  }
  double wsum = 0;
  for (double x : k2.weights) wsum += x;
  EXPECT_NEAR(wsum, 1.0, 1e-14);

  // Partial fits: block i is the fit of the first i + 1 points.
  LrRun k3(d.x, d.y, 3);
  ASSERT_EQ(k3.result, 1);
  for (std::size_t i = 1; i < n; ++i) {
    const Line f = independent_fit(prefix(d.x, i + 1), prefix(d.y, i + 1));
    EXPECT_NEAR(k3.a[i], f.a, 1e-9) << "fit " << i;
    EXPECT_NEAR(k3.b[i], f.b, 1e-9) << "fit " << i;
    // ... and the very numbers the ordinary fit of that prefix gives.
    double a = 0, b = 0, mse = 0;
    Vec yhat(i + 1), resid(i + 1);
    MFAM_lslr(static_cast<int>(i + 1), d.x.data(), d.y.data(), &a, &b, yhat.data(), resid.data(), &mse);
    EXPECT_EQ(k3.a[i], a);
    EXPECT_EQ(k3.b[i], b);
    EXPECT_EQ(k3.mse[i], mse);
    const auto at = static_cast<long>((i + 2) * (i - 1) / 2);
    EXPECT_EQ(Vec(k3.yhat.begin() + at, k3.yhat.begin() + at + static_cast<long>(i + 1)), yhat);
    EXPECT_EQ(Vec(k3.resid.begin() + at, k3.resid.begin() + at + static_cast<long>(i + 1)), resid);
  }

  // Variance weights: sqrt(sigma2), normalised.
  Vec sigma2(n), sq(n);
  for (std::size_t i = 0; i < n; ++i) {
    sigma2[i] = 1.0 / static_cast<double>((i + 1) * (i + 1));
    sq[i] = 1.0 / static_cast<double>(i + 1);
  }
  const Line ml = independent_fit(d.x, d.y, sq);
  LrRun k4(d.x, d.y, 4, {}, sigma2);
  ASSERT_EQ(k4.result, 1);
  EXPECT_NEAR(k4.a[0], ml.a, tol);
  EXPECT_NEAR(k4.b[0], ml.b, tol);
  EXPECT_TRUE(std::isnan(k4.a[1])) << "with variances given, the partial fits are not run";
  // Without variances the weights are sqrt of the partial fits' errors (point 0: weight 0).
  Vec partial_rmse(n, 0.0);
  for (std::size_t i = 1; i < n; ++i) {
    const Line f = independent_fit(prefix(d.x, i + 1), prefix(d.y, i + 1));
    double s = 0;
    for (std::size_t j = 0; j <= i; ++j) s += std::pow(d.y[j] - (f.a * d.x[j] + f.b), 2);
    partial_rmse[i] = std::sqrt(s / static_cast<double>(i + 1));
  }
  const Line ml0 = independent_fit(d.x, d.y, partial_rmse);
  LrRun k4z(d.x, d.y, 4);
  ASSERT_EQ(k4z.result, 1);
  EXPECT_EQ(k4z.weights[0], 0.0);
  EXPECT_NEAR(k4z.a[0], ml0.a, 1e-9);
  EXPECT_NEAR(k4z.b[0], ml0.b, 1e-9);
  EXPECT_NEAR(k4z.a[n - 1], ls.a, 1e-9) << "the last partial fit is still there";
}

TEST(Regression, IteratedFitKeepsUniformWeightsOnBalancedResiduals) {
  // Residuals (1, -1, -1, 1) are symmetric about m = 0: their Gaussian weights are equal, so
  // every iteration is the ordinary fit y = 3x - 1.
  const Vec x = {0, 1, 2, 3}, y = {0, 1, 4, 9};
  LrRun r(x, y, 2, {}, {}, 3, 0.0, 2.0);
  ASSERT_EQ(r.result, 1);
  for (std::size_t it = 0; it < 3; ++it) {
    EXPECT_DOUBLE_EQ(r.a[it], 3.0);
    EXPECT_DOUBLE_EQ(r.b[it], -1.0);
  }
  EXPECT_EQ(r.weights, Vec(4, 0.25));
  EXPECT_DOUBLE_EQ(r.mse[0], 1.0);
}

TEST(Regression, PartialFitsArePackedBackToBack) {
  // y = x^2 on x = 0 ... 3: fits on 2, 3, 4 points are y = x, y = 2x - 1/3, y = 3x - 1.
  const Vec x = {0, 1, 2, 3}, y = {0, 1, 4, 9};
  const std::size_t P = packed_length(4);
  ASSERT_EQ(P, 9u);
  const double sentinel = -777;
  Vec a(4), b(4), mse(4), yhat(P + 3, sentinel), resid(P + 3, sentinel);
  ASSERT_EQ(MFAM_mlslr(4, x.data(), y.data(), a.data(), b.data(), yhat.data(), resid.data(), mse.data()), 1);
  EXPECT_EQ(a[0], 0.0) << "x[0] = 0: no slope through the origin";
  EXPECT_EQ(b[0], 0.0);
  EXPECT_EQ(mse[0], 0.0);
  EXPECT_DOUBLE_EQ(a[1], 1.0);
  EXPECT_DOUBLE_EQ(a[2], 2.0);
  EXPECT_DOUBLE_EQ(b[2], -1.0 / 3.0);
  EXPECT_DOUBLE_EQ(a[3], 3.0);
  EXPECT_DOUBLE_EQ(b[3], -1.0);
  // Offsets 0, 2 and 5: fit 1 on 2 points, fit 2 on 3, fit 3 on 4.
  const Vec expect_yhat = {0, 1, -1.0 / 3, 5.0 / 3, 11.0 / 3, -1, 2, 5, 8};
  for (std::size_t k = 0; k < P; ++k) {
    EXPECT_NEAR(yhat[k], expect_yhat[k], 1e-14) << "entry " << k;
    const std::size_t point = k < 2 ? k : k < 5 ? k - 2 : k - 5;
    EXPECT_NEAR(yhat[k] + resid[k], y[point], 1e-14) << "entry " << k;
  }
  for (std::size_t k = P; k < P + 3; ++k) EXPECT_EQ(yhat[k], sentinel) << "written past the packed length";
  EXPECT_NEAR(mse[3], 1.0, 1e-14);

  const Vec x1 = {2, 3}, y1 = {5, 6};
  ASSERT_EQ(MFAM_mlslr(2, x1.data(), y1.data(), a.data(), b.data(), yhat.data(), resid.data(), mse.data()), 1);
  EXPECT_EQ(a[0], 2.5) << "the line through the origin and the first point";
}

TEST(Regression, AdaptiveFitStopsBeforeTheKink) {
  // Points on y = 2x up to x = 3, then far off: the slopes of the fits on 2, 3, 4 points are 2;
  // on 5 points (with (4, 40)) 8.4. With the default variances 1, 1/2, 1/3, 1/4, 1/5 and K = 1
  // the fourth candidate's interval [7.9, 8.9] misses [2 - 1/sqrt(3), 2 + 1/sqrt(3)].
  const Vec x = {0, 1, 2, 3, 4, 5}, y = {0, 2, 4, 6, 40, 80};
  const std::size_t n = 6, P = packed_length(n);
  LrRun r(x, y, 5);
  ASSERT_EQ(r.result, 1) << r.diagnostics;
  EXPECT_EQ(r.idx, 3.0) << "the fit on 4 points, index 3 into a";
  EXPECT_DOUBLE_EQ(r.a[0], 2.0);
  EXPECT_NEAR(r.b[0], 0.0, 1e-14);
  EXPECT_NEAR(r.mse[0], 0.0, 1e-28);
  EXPECT_DOUBLE_EQ(r.a[4], 8.4);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(r.yhat[k], y[k], 1e-14);
  for (std::size_t k = 4; k < P; ++k) {
    EXPECT_EQ(r.yhat[k], 0.0) << k;
    EXPECT_EQ(r.resid[k], 0.0) << k;
  }
  EXPECT_EQ(r.variances, (Vec{0, 1, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5}));
  EXPECT_DOUBLE_EQ(r.Kc, 1 + 2 * std::sqrt(std::log(5.0)));
  EXPECT_DOUBLE_EQ(r.L, 2 - std::sqrt(1.0 / 3));
  EXPECT_DOUBLE_EQ(r.U, 2 + std::sqrt(1.0 / 3));
  EXPECT_DOUBLE_EQ(r.lo[0], 1.0);
  EXPECT_DOUBLE_EQ(r.hi[2], 2 + std::sqrt(1.0 / 3));
  for (std::size_t k = 3; k < n; ++k) EXPECT_TRUE(r.lo[k] == 0.0 && r.hi[k] == 0.0) << "entry " << k;

  // A large K keeps every candidate: the fit on all points.
  LrRun wide(x, y, 5, {}, {}, 20, 0, 1, 100.0);
  ASSERT_EQ(wide.result, 1);
  EXPECT_EQ(wide.idx, 5.0);
  EXPECT_NEAR(wide.a[0], independent_fit(x, y).a, 1e-12);
}

TEST(Regression, Weights) {
  Vec w(4, kNaN);
  ASSERT_EQ(MFAM_uniform_w(4, w.data()), 1);
  EXPECT_EQ(w, Vec(4, 0.25));

  const Vec r = {0, 1, -1};
  ASSERT_EQ(MFAM_normal_w(3, r.data(), 0.0, 0.5, w.data()), 1);
  const double e = std::exp(-1.0), s = 1 + 2 * e;
  EXPECT_DOUBLE_EQ(w[0], 1 / s);
  EXPECT_DOUBLE_EQ(w[1], e / s);
  EXPECT_DOUBLE_EQ(w[2], e / s);

  const Vec v = {1, 4, 9, 0};
  ASSERT_EQ(MFAM_ml_w(4, v.data(), w.data()), 1);
  EXPECT_EQ(w, (Vec{1.0 / 6, 2.0 / 6, 3.0 / 6, 0}));
  // The weights are powers 0.5, which for some values (this one) differ from the square root in
  // the last bit.
  const Vec v2 = {0x1.03b65d4b70b48p-62, 1.0};
  const double p = std::pow(v2[0], 0.5);
  ASSERT_EQ(MFAM_ml_w(2, v2.data(), w.data()), 1);
  EXPECT_EQ(w[0], p / (p + 1.0));
  EXPECT_EQ(w[1], 1.0 / (p + 1.0));
}

TEST(Regression, KeywordsAreExact) {
  const struct {
    const char* text;
    int code;
  } known[] = {{"ls", 0}, {"wls", 1}, {"pls", 2}, {"mls", 3}, {"ml", 4}, {"lapls", 5}};
  for (const auto& k : known) {
    int code = -1;
    EXPECT_EQ(MFAM_lrstr(k.text, &code), 1) << k.text;
    EXPECT_EQ(code, k.code) << k.text;
  }
  for (const char* bad : {"LS", "Lapls", "ls ", "l", "", "lapl"}) {
    int code = 42;
    testing::internal::CaptureStderr();
    EXPECT_EQ(MFAM_lrstr(bad, &code), 0) << bad;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(code, 42) << "an unknown keyword leaves the code alone";
  }
  int code = 42;
  EXPECT_EQ(MFAM_lrstr(nullptr, &code), 0);
}

TEST(Regression, DegenerateAbscissaeFollowIeeeDivision) {
  // All x equal: 0 / 0 for the slope, and the fit still succeeds.
  const Vec same = {2, 2, 2}, y = {1, 2, 3};
  double a = 0, b = 0, mse = 0;
  Vec yhat(3), resid(3);
  ASSERT_EQ(MFAM_lslr(3, same.data(), y.data(), &a, &b, yhat.data(), resid.data(), &mse), 1);
  EXPECT_TRUE(std::isnan(a));
  EXPECT_TRUE(std::isnan(b));

  // A NaN abscissa spreads to the fit of every kind; no kind refuses or reads out of bounds.
  const Vec x = {0, 1, kNaN, 3, 4}, yy = {0, 1, 2, 3, 4};
  for (int kind = 0; kind <= 5; ++kind) {
    LrRun r(x, yy, kind);
    EXPECT_EQ(r.result, 1) << "kind " << kind << ": " << r.diagnostics;
    // Mls keeps the fit on all points last; the others put their (chosen) fit first.
    EXPECT_TRUE(std::isnan(r.a[kind == 3 ? 4 : 0])) << "kind " << kind;
    if (kind == 5) {
      EXPECT_TRUE(r.idx >= 1 && r.idx <= 4);
    }
  }
}

TEST(Regression, RefusalsPrintTheirLine) {
  Vec x = {1, 2, 3}, y = {1, 2, 3}, o(12), w(3, 1.0 / 3);
  double s = 0, t = 0, u = 0;
  double* p = o.data();
  const std::vector<std::pair<const char*, std::function<int()>>> calls = {
      {"MFAM_lslr arguments error\n", [&] { return MFAM_lslr(1, x.data(), y.data(), &s, &t, p, p, &u); }},
      {"MFAM_lslr arguments error\n", [&] { return MFAM_lslr(0, x.data(), y.data(), &s, &t, p, p, &u); }},
      {"MFAM_lslr arguments error\n", [&] { return MFAM_lslr(3, nullptr, y.data(), &s, &t, p, p, &u); }},
      {"MFAM_lslr arguments error\n", [&] { return MFAM_lslr(3, x.data(), y.data(), &s, &t, p, nullptr, &u); }},
      {"MFAM_wlslr arguments error\n", [&] { return MFAM_wlslr(3, x.data(), y.data(), &s, &t, p, p, &u, nullptr); }},
      {"MFAM_wlslr arguments error\n", [&] { return MFAM_wlslr(-2, x.data(), y.data(), &s, &t, p, p, &u, w.data()); }},
      {"MFAM_uniform_w arguments error\n", [&] { return MFAM_uniform_w(0, p); }},
      {"MFAM_uniform_w arguments error\n", [&] { return MFAM_uniform_w(3, nullptr); }},
      {"MFAM_uniform_w arguments error\n", [&] { return MFAM_normal_w(-1, x.data(), 0, 1, p); }},
      {"MFAM_uniform_w arguments error\n", [&] { return MFAM_normal_w(3, nullptr, 0, 1, p); }},
      {"MFAM_ml_w arguments error\n", [&] { return MFAM_ml_w(0, x.data(), p); }},
      {"MFAM_ml_w arguments error\n", [&] { return MFAM_ml_w(3, nullptr, p); }},
      {"MFAM_plslr arguments error\n",
       [&] { return MFAM_plslr(3, x.data(), y.data(), p, p, p, p, &u, w.data(), 1, 0, 1); }},
      {"MFAM_plslr arguments error\n",
       [&] { return MFAM_plslr(3, x.data(), y.data(), p, p, p, p, &u, w.data(), 2, 0, 0); }},
      {"MFAM_plslr arguments error\n",
       [&] { return MFAM_plslr(3, x.data(), y.data(), p, p, p, p, &u, w.data(), 2, 0, kNaN); }},
      // resid is not among the checked arrays: the weighted fit refuses it.
      {"MFAM_wlslr arguments error\nMFAM_wlslr error\n",
       [&] { return MFAM_plslr(3, x.data(), y.data(), p, p, p, nullptr, &u, w.data(), 2, 0, 1); }},
      {"MFAM_mlslr arguments error\n", [&] { return MFAM_mlslr(1, x.data(), y.data(), p, p, p, p, p); }},
      {"MFAM_mllr arguments error\n",
       [&] { return MFAM_mllr(3, x.data(), y.data(), p, p, p, p, p, w.data(), nullptr); }},
      {"MFAM_laplslr arguments error\n",
       [&] { return MFAM_laplslr(3, x.data(), y.data(), p, p, p, p, p, -1, w.data(), &s, &t, p, p, &u, &u); }},
      {"MFAM_lap arguments error\nMFAM_lap error\n",
       [&] { return MFAM_laplslr(3, x.data(), y.data(), p, p, p, p, p, 0.5, w.data(), &s, &t, p, p, &u, &u); }},
      // Two points leave a single candidate slope, which Lepskii's procedure refuses.
      {"MFAM_lap arguments error\nMFAM_lap error\n",
       [&] { return MFAM_laplslr(2, x.data(), y.data(), p, p, p, p, p, 1, w.data(), &s, &t, p, p, &u, &u); }},
      {"MFAM_lr arguments error\n",
       [&] {
         return MFAM_lr(0, x.data(), y.data(), 0, 1, p, p, 20, 0, 1, p, p, p, p, p, &s, &t, p, p, &u, &u);
       }},
      {"MFAM_lr arguments error\n",
       [&] {
         return MFAM_lr(3, x.data(), y.data(), 6, 1, p, p, 20, 0, 1, p, p, p, p, p, &s, &t, p, p, &u, &u);
       }},
      {"MFAM_lr arguments error\n",
       [&] {
         return MFAM_lr(3, x.data(), y.data(), 0, 1, p, p, 20, 0, 1, p, p, p, nullptr, p, &s, &t, p, p, &u, &u);
       }},
      {"MFAM_lslr arguments error\nMFAM_lslr error\n",
       [&] {
         return MFAM_lr(1, x.data(), y.data(), 0, 1, p, p, 20, 0, 1, p, p, p, p, p, &s, &t, p, p, &u, &u);
       }},
      {"MFAM_wlslr arguments error\nMFAM_wlslr error\n",
       [&] {
         return MFAM_lr(3, x.data(), y.data(), 1, 1, p, nullptr, 20, 0, 1, p, p, p, p, p, &s, &t, p, p, &u, &u);
       }},
      {"MFAM_plslr arguments error\nMFAM_plslr error\n",
       [&] {
         return MFAM_lr(3, x.data(), y.data(), 2, 1, p, w.data(), 0, 0, 1, p, p, p, p, p, &s, &t, p, p, &u, &u);
       }},
      {"MFAM_mlslr arguments error\nMFAM_mlslr error\n",
       [&] {
         return MFAM_lr(1, x.data(), y.data(), 3, 1, p, p, 20, 0, 1, p, p, p, p, p, &s, &t, p, p, &u, &u);
       }},
      {"MFAM_mllr arguments error\nMFAM_mllr error\n",
       [&] {
         return MFAM_lr(3, x.data(), y.data(), 4, 1, nullptr, p, 20, 0, 1, p, p, p, p, p, &s, &t, p, p, &u, &u);
       }},
      {"MFAM_lap arguments error\nMFAM_lap error\nMFAM_laplslr error\n",
       [&] {
         return MFAM_lr(3, x.data(), y.data(), 5, 0.5, p, p, 20, 0, 1, p, p, p, p, p, &s, &t, p, p, &u, &u);
       }},
      {"MFAM_laplslr arguments error\nMFAM_laplslr error\n",
       [&] {
         return MFAM_lr(3, x.data(), y.data(), 5, 1, p, p, 20, 0, 1, p, p, p, p, p, nullptr, &t, p, p, &u, &u);
       }},
  };
  for (const auto& [line, f] : calls) {
    std::fill(o.begin(), o.end(), 0.0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(f(), 0) << line;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  }
}

}  // namespace
