// Window capacities and the command holder2d: each capacity's value on a window worked out by
// hand, the border that a capacity leaves alone, the refusals of the routines, and the exponents
// of constant images and ramps with and without a reference image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "failing_allocation.hpp"
#include "host_fixture.hpp"
#include "vortane/image.h"
#include "vortane/runtime.h"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::Refusal;
using vortane::testing::Value;

using Capacity = int (*)(const double*, double*, int, int, int, int, int, int, int, int);
using Capacity1 = int (*)(const double*, double*, int, int, int, int, int, int, int, int, double);

constexpr double kUnset = -7.0;

// 5 x 5 image whose centre 3 x 3 window reads 1 ... 9 row by row; the rest is 100.
std::vector<double> window_image() {
  std::vector<double> im(25, 100.0);
  for (int k = 0; k < 9; ++k) im[static_cast<std::size_t>((1 + k / 3) * 5 + 1 + k % 3)] = k + 1;
  return im;
}

// max and min follow the windows through their rows; against a scan of every window copied in
// reading order, on an image with ties, both signs of zero, NaNs and values at or below 1e-7. The
// window buffer ends holding the last window, as the scan leaves it.
TEST(Capacities, MaxAndMinAreThoseOfAScanOfEveryWindow) {
  const int W = 23, H = 17;
  std::vector<double> base(W * H);
  unsigned x = 11;
  for (double& v : base) {
    x = x * 1664525u + 1013904223u;
    const int k = static_cast<int>(x >> 28);
    v = k == 0 ? NAN : k == 1 ? -0.0 : k == 2 ? 0.0 : k == 3 ? 1e-7 : k == 4 ? 5e-8 : (k - 8) / 2.0;
  }
  base[0] = NAN;  // a first value that is NaN
  for (int j : {0, 1, 3, 8}) {
    double* buffer = InitWin(j, 1, 1);
    ASSERT_NE(buffer, nullptr);
    const int side = 2 * j + 1;
    for (bool largest : {true, false}) {
      // For max the values negated: zeros of both signs are then often the largest.
      std::vector<double> im(base);
      if (largest)
        for (double& v : im) v = -v;
      std::vector<double> want(W * H, kUnset), got(W * H, kUnset), window(side * side);
      for (int r = j; r < H - j; ++r)
        for (int c = j; c < W - j; ++c) {
          for (int a = 0; a < side; ++a)
            for (int b = 0; b < side; ++b) window[a * side + b] = im[(r - j + a) * W + (c - j + b)];
          double m = window[0];
          for (double v : window)
            if (largest ? v > m : v > 1e-7 && v < m) m = v;
          want[r * W + c] = m;
        }
      ASSERT_EQ((largest ? AlphaMaxGrain : AlphaMinGrain)(im.data(), got.data(), W, H, j, j, 1, 1, 1, 1), 1);
      EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(double)), 0) << j << (largest ? " max" : " min");
      EXPECT_EQ(std::memcmp(buffer, window.data(), window.size() * sizeof(double)), 0) << j;
    }
  }
}

TEST(Capacities, SquareWindowValuesWorkedByHand) {
  ASSERT_NE(InitWin(1, 1, 1), nullptr);
  const std::vector<double> im = window_image();
  // Moments of 1 ... 9: sum 45, squares 285, cubes 2025, fourth powers 15333; ln 9! = ln 362880.
  const double m2 = 285.0 / 9, m3 = 2025.0 / 9, m4 = 15333.0 / 9, lg = std::log(362880.0) / 9;
  double sum_log2 = 0;
  for (int k = 1; k <= 9; ++k) sum_log2 += std::log(k) * std::log(k);
  struct Case {
    const char* name;
    Capacity f;
    Capacity1 f1;
    double expected;
  };
  const Case cases[] = {
      {"sum", AlphaMoyGrain, nullptr, 5.0},
      {"var", AlphaVarGrain, nullptr, m2},
      {"ecart", AlphaEcartGrain, nullptr, 20.0 / 9},
      {"min", AlphaMinGrain, nullptr, 1.0},
      {"max", AlphaMaxGrain, nullptr, 9.0},
      {"iso", nullptr, AlphaIsoGrain, 3.0 / 9},   // 4, 5, 6 within 2 of the mean
      {"riso", nullptr, AlphaRIsoGrain, 1.0},     // sigma = sqrt(60 / 9): all within 2 sigma
      {"asym", AlphaAsymGrain, nullptr, m3 / std::pow(m2, 1.5)},
      {"aplat", AlphaAplaGrain, nullptr, m4 / (m2 * m2) - 3},
      {"contrast", AlphaContGrain, nullptr, m2 / 25},
      {"lognorm", AlphaLognormGrain, nullptr, lg - std::log(5.0)},
      {"varlog", AlphaVarlogGrain, nullptr, sum_log2 / 9 - lg * lg},
      {"rho", AlphaRhoGrain, nullptr, 5.0 / std::exp(lg)},
      {"pow", nullptr, AlphaPowGrain, m2 / 25},
      {"logpow", nullptr, AlphaLogpowGrain, sum_log2 / 9 - lg * lg},
  };
  for (const Case& c : cases) {
    std::vector<double> out(25, kUnset);
    const int ok = c.f ? c.f(im.data(), out.data(), 5, 5, 1, 1, 1, 1, 1, 1)
                       : c.f1(im.data(), out.data(), 5, 5, 1, 1, 1, 1, 1, 1, 2.0);
    EXPECT_EQ(ok, 1) << c.name;
    EXPECT_NEAR(out[12], c.expected, 1e-13 * std::fabs(c.expected) + 1e-15) << c.name;
    // Only the 3 x 3 centre is evaluated at j = 1: the border keeps its values.
    for (int k = 0; k < 25; ++k) {
      const int r = k / 5, col = k % 5;
      if (r == 0 || r == 4 || col == 0 || col == 4) {
        EXPECT_EQ(out[static_cast<std::size_t>(k)], kUnset) << c.name << " " << k;
      }
    }
  }
}

TEST(Capacities, WindowsWithZerosAndNonPositiveMeans) {
  ASSERT_NE(InitWin(1, 1, 1), nullptr);
  struct Case {
    const char* name;
    std::vector<double> window;  // 3 x 3, reading order
    Capacity f;
    Capacity1 f1;
    double expected;
  };
  const Case cases[] = {
      {"min, first value 0", {0, 5, 3, 4, 9, 8, 7, 6, 2}, AlphaMinGrain, nullptr, 0.0},
      {"min skips tiny values", {5, 1e-8, 3, 4, 9, 8, 7, 6, 4}, AlphaMinGrain, nullptr, 3.0},
      {"pow, negative mean", {-5, 1, 1, 1, -5, 1, 1, 1, 1}, nullptr, AlphaPowGrain, 1.0},
      {"pow, zero mean", {0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr, AlphaPowGrain, 1.0},
      {"lognorm, negative mean", {-5, 1, 1, 1, -5, 1, 1, 1, 1}, AlphaLognormGrain, nullptr, 0.0},
      // Lg counts the non-positive values in K: ln 8 / 9 (one value 8, the rest 0).
      {"rho with zeros", {8, 0, 0, 0, 0, 0, 0, 0, 0}, AlphaRhoGrain, nullptr, (8.0 / 9) / std::exp(std::log(8.0) / 9)},
  };
  for (const Case& c : cases) {
    std::vector<double> out(9, kUnset);
    const int ok = c.f ? c.f(c.window.data(), out.data(), 3, 3, 1, 1, 1, 1, 1, 1)
                       : c.f1(c.window.data(), out.data(), 3, 3, 1, 1, 1, 1, 1, 1, 2.0);
    EXPECT_EQ(ok, 1) << c.name;
    EXPECT_DOUBLE_EQ(out[4], c.expected) << c.name;
  }
}

TEST(Capacities, HalfWindowsOnAColumnRamp) {
  // v(r, c) = c + 1. At s = 1: T = B = c + 1/2, L = c, R = c + 1; at s = 2: L = c - 1/2, R = c + 3/2.
  const int w = 7, hgt = 6;
  std::vector<double> im(static_cast<std::size_t>(w * hgt));
  for (int r = 0; r < hgt; ++r)
    for (int c = 0; c < w; ++c) im[static_cast<std::size_t>(r * w + c)] = c + 1;
  ASSERT_NE(InitWin(1, 1, 1), nullptr);
  struct Case {
    const char* name;
    Capacity f;
    int j;
    double (*expected)(double c);
  };
  const Case cases[] = {
      {"diffh", AlphaNormDiffHoriGrain, 0, [](double c) { return 1 / (2 * c + 1); }},
      {"diffh", AlphaNormDiffHoriGrain, 1, [](double c) { return 2 / (2 * c + 1); }},
      {"diffv", AlphaNormDiffVertGrain, 0, [](double) { return 0.0; }},
      {"diffmin", AlphaNormDiffMinGrain, 1, [](double) { return 0.0; }},
      {"diffmax", AlphaNormDiffMaxGrain, 0, [](double c) { return 1 / (2 * c + 1); }},
      {"frontmax", AlphaFrontMaxGrain, 0, [](double c) { return (c + 1) / c; }},
      {"frontmin", AlphaFrontMinGrain, 0, [](double c) { return c / (c + 1); }},
      {"frontmax", AlphaFrontMaxGrain, 1, [](double c) { return (c + 1.5) / (c - 0.5); }},
  };
  for (const Case& k : cases) {
    std::vector<double> out(im.size(), kUnset);
    EXPECT_EQ(k.f(im.data(), out.data(), w, hgt, 1, k.j, 1, 1, 1, 1), 1);
    const int s = k.j + 1;
    for (int r = 0; r < hgt; ++r)
      for (int c = 0; c < w; ++c) {
        const double got = out[static_cast<std::size_t>(r * w + c)];
        if (r >= s && r <= hgt - 1 - s && c >= s && c <= w - 1 - s)
          EXPECT_NEAR(got, k.expected(c), 1e-15) << k.name << " j=" << k.j << " at " << r << "," << c;
        else
          EXPECT_EQ(got, kUnset) << k.name << " j=" << k.j << " at " << r << "," << c;
      }
  }
}

TEST(Capacities, RefusedArguments) {
  const std::vector<double> im(36, 1.0);
  std::vector<double> out(36, kUnset);
  ::testing::internal::CaptureStderr();
  ASSERT_NE(InitWin(0, 1, 1), nullptr);  // room for one value
  EXPECT_EQ(AlphaMoyGrain(im.data(), out.data(), 6, 6, 1, 1, 1, 1, 1, 1), 0);       // 9 values
  EXPECT_EQ(AlphaFrontMaxGrain(im.data(), out.data(), 6, 6, 1, 0, 1, 1, 1, 1), 0);  // 2 values
  EXPECT_EQ(AlphaMoyGrain(im.data(), out.data(), 6, 6, 1, 0, 2, 1, 1, 1), 0);       // a block of 2
  EXPECT_EQ(AlphaMoyGrain(im.data(), out.data(), 6, 6, 1, 0, 1, 1, 1, 3), 0);       // a step of 3
  EXPECT_EQ(AlphaMoyGrain(nullptr, out.data(), 6, 6, 1, 0, 1, 1, 1, 1), 0);
  EXPECT_EQ(AlphaMoyGrain(im.data(), out.data(), 6, 6, 1, -1, 1, 1, 1, 1), 0);
  EXPECT_EQ(InitWin(-1, 1, 1), nullptr);
  EXPECT_EQ(InitWin(1 << 30, 1, 1), nullptr);
  EXPECT_EQ(AlphaMoyGrain(im.data(), out.data(), 6, 6, 1, 0, 1, 1, 1, 1), 0);  // no buffer kept
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, std::vector<double>(36, kUnset));
  EXPECT_EQ(err, "AlphaMoyGrain arguments error\n"
                 "AlphaFrontMaxGrain arguments error\n"
                 "AlphaMoyGrain arguments error\n"
                 "AlphaMoyGrain arguments error\n"
                 "AlphaMoyGrain arguments error\n"
                 "AlphaMoyGrain arguments error\n"
                 "AlphaMoyGrain arguments error\n");
  // A window larger than the image evaluates nothing and needs no buffer.
  EXPECT_EQ(AlphaMoyGrain(im.data(), out.data(), 6, 6, 1, 3, 1, 1, 1, 1), 1);
  // Half-windows at C = 0 need 2 values: a buffer of (2C + 1)^2 * 2.
  EXPECT_NE(InitWin(0, 2, 1), nullptr);
  EXPECT_EQ(AlphaFrontMinGrain(im.data(), out.data(), 6, 6, 0, 0, 1, 1, 1, 1), 1);
  EXPECT_EQ(out[7], 1.0);
}

TEST(Capacities, NamesAndCodes) {
  const char* names[] = {"sum", "var", "ecart", "min", "max", "iso", "riso", "asym", "aplat", "contrast", "lognorm",
                         "varlog", "rho", "pow", "logpow", "frontmax", "frontmin", "diffh", "diffv", "diffmin",
                         "diffmax"};
  for (int k = 0; k < 21; ++k) EXPECT_EQ(GetMes(names[k]), k);
  for (const char* other : {"Sum", "sum ", "", "diff"}) EXPECT_EQ(GetMes(other), -1) << other;
  EXPECT_EQ(GetMes(nullptr), -1);
}

// ---- the command ----------------------------------------------------------------------------

class Holder2d : public CommandTest {};

// A height x width host matrix from f(r, c).
template <class F>
Value image_of(int height, int width, F f) {
  std::vector<double> cm(static_cast<std::size_t>(height * width));
  for (int c = 0; c < width; ++c)
    for (int r = 0; r < height; ++r) cm[static_cast<std::size_t>(c * height + r)] = f(r, c);
  return Value::matrix(height, width, cm);
}

// The least-squares slope of y against x.
double slope(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
  mx /= n, my /= n;
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < x.size(); ++i) sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
  return sxy / sxx;
}

// The command works through the image in bands of rows whose height follows the thread count; on
// images with zeros (so that the gates and undefined logarithms all occur), its exponents are
// those of whole-image maps of every resolution from the exported routines, bit for bit, for
// band heights from 1 row to the whole image, with and without a reference.
TEST_F(Holder2d, BandsGiveTheExponentsOfWholeImageMaps) {
  using Routine = int (*)(const double*, double*, int, int, int, int);
  struct Case {
    const char* name;
    Routine routine;
  };
  const Case cases[] = {
      {"sum", [](const double* i, double* o, int w, int h, int C, int j) { return AlphaMoyGrain(i, o, w, h, C, j, 1, 1, 1, 1); }},
      {"max", [](const double* i, double* o, int w, int h, int C, int j) { return AlphaMaxGrain(i, o, w, h, C, j, 1, 1, 1, 1); }},
      {"min", [](const double* i, double* o, int w, int h, int C, int j) { return AlphaMinGrain(i, o, w, h, C, j, 1, 1, 1, 1); }},
      {"iso", [](const double* i, double* o, int w, int h, int C, int j) { return AlphaIsoGrain(i, o, w, h, C, j, 1, 1, 1, 1, 2.0); }},
      {"frontmax", [](const double* i, double* o, int w, int h, int C, int j) { return AlphaFrontMaxGrain(i, o, w, h, C, j, 1, 1, 1, 1); }},
      {"diffv", [](const double* i, double* o, int w, int h, int C, int j) { return AlphaNormDiffVertGrain(i, o, w, h, C, j, 1, 1, 1, 1); }},
  };
  // C + 1 zeroed whole-image maps of a row-major image, as the exported routines fill them.
  auto maps_of = [](const Case& k, const std::vector<double>& rows, int W, int H, int C) {
    std::vector<std::vector<double>> maps;
    EXPECT_NE(InitWin(C, 1, 1), nullptr);
    for (int j = 0; j <= C; ++j) {
      maps.emplace_back(rows.size(), 0.0);
      EXPECT_EQ(k.routine(rows.data(), maps.back().data(), W, H, C, j), 1);
    }
    return maps;
  };
  auto mean = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
  };
  auto logs = [](const std::vector<std::vector<double>>& maps, std::size_t k, std::vector<double>& to) {
    to.clear();
    for (const auto& m : maps) {
      if (!(m[k] > 0)) return false;
      to.push_back(std::log(m[k]));
    }
    return true;
  };
  struct Shape {
    int H, W, C;
  };
  for (const Shape shape : {Shape{61, 37, 3}, Shape{23, 90, 10}}) {
    const int H = shape.H, W = shape.W, C = shape.C;
    auto value = [](int r, int c, unsigned salt) {
      const unsigned x = (static_cast<unsigned>(r) * 7919u + static_cast<unsigned>(c) * 104729u + salt) * 2654435761u;
      return (x >> 27) == 0 ? 0.0 : 1.0 + static_cast<double>(x >> 8) / (1u << 24);
    };
    const Value image = image_of(H, W, [&](int r, int c) { return value(r, c, 1); });
    const Value other = image_of(H, W, [&](int r, int c) { return value(r, c, 2); });
    std::vector<double> rows(static_cast<std::size_t>(H * W)), ref_rows(rows.size());
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c) rows[r * W + c] = value(r, c, 1), ref_rows[r * W + c] = value(r, c, 2);
    std::vector<double> x;
    for (int j = 0; j <= C; ++j) x.push_back(std::log(2.0 * j + 1));
    const double xbar = mean(x);
    double vx = 0;
    for (double v : x) vx += (v - xbar) * (v - xbar);
    vx /= C + 1;
    const auto ref_maps = maps_of(cases[1], ref_rows, W, H, C);  // the reference: "max" of the other image
    for (const Case& k : cases) {
      const auto maps = maps_of(k, rows, W, H, C);
      std::vector<double> plain(rows.size()), against(rows.size()), y, z;
      for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
          const std::size_t at = static_cast<std::size_t>(r * W + c), out = static_cast<std::size_t>(c * H + r);
          if (maps[0][at] > 1e-10 && maps[C][at] > 1e-10 && logs(maps, at, y)) {
            const double ybar = mean(y);
            double cov = 0;
            for (int j = 0; j <= C; ++j) cov += (y[j] - ybar) * (x[j] - xbar);
            plain[out] = (cov / (C + 1)) / vx;
          }
          if (maps[0][at] > 1e-10 && ref_maps[0][at] > 1e-10 && logs(maps, at, y) && logs(ref_maps, at, z)) {
            const double zbar = mean(z), ybar = mean(y);
            double vz = 0, cov = 0;
            for (int j = 0; j <= C; ++j) vz += (z[j] - zbar) * (z[j] - zbar);
            vz /= C + 1;
            for (int j = 0; j <= C; ++j) cov += (z[j] - zbar) * (y[j] - ybar);
            cov /= C + 1;
            against[out] = vz > 1e-10 ? cov / vz : 0.0;
          }
        }
      for (int threads : {1, 2, 5, 64}) {
        vortane_set_threads(threads);
        auto r = call("holder2d", {image, Value::string(k.name), Value::scalar(C)}, 1);
        auto s = call("holder2d", {image, Value::string(k.name), Value::scalar(C), other, Value::string("max")}, 1);
        vortane_set_threads(0);
        ASSERT_TRUE(r.ok() && s.ok()) << k.name << ": " << error_of(r) << error_of(s);
        EXPECT_EQ(std::memcmp(r.outputs[0].re.data(), plain.data(), plain.size() * sizeof(double)), 0)
            << k.name << " " << H << "x" << W << " on " << threads << " threads";
        EXPECT_EQ(std::memcmp(s.outputs[0].re.data(), against.data(), against.size() * sizeof(double)), 0)
            << k.name << " against max, " << H << "x" << W << " on " << threads << " threads";
      }
    }
  }
}

// Each capacity's window bounds the resolutions it reaches: on a 7 x 7 image the square windows
// of radius 3 still cover the centre pixel, the half windows only up to radius 2.
TEST_F(Holder2d, EachCapacitysWindowBoundsItsResolutions) {
  std::vector<double> v(49);
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<double>((k + 1) * 7 % 11 + 1);
  const Value image = Value::matrix(7, 7, v);
  auto nonzero = [&](const char* cap, double C) {
    auto r = call("holder2d", {image, Value::string(cap), Value::scalar(C)}, 1);
    EXPECT_TRUE(r.ok()) << cap << ": " << error_of(r);
    int count = 0;
    if (r.ok())
      for (double x : r.outputs[0].re) count += x != 0.0;
    return count;
  };
  for (const char* square : {"sum", "min"}) EXPECT_EQ(nonzero(square, 3), 1) << square;
  for (const char* halves : {"frontmax", "frontmin", "diffh", "diffmax"}) {
    EXPECT_EQ(nonzero(halves, 3), 0) << halves;
    EXPECT_EQ(nonzero(halves, 2), 1) << halves;
  }
}

TEST_F(Holder2d, ConstantImageGivesZeroForEveryCapacity) {
  const Value flat = image_of(7, 9, [](int, int) { return 3.0; });
  for (const char* cap : {"sum", "var", "min", "max", "contrast", "rho", "pow", "frontmax", "diffmin"}) {
    for (bool with_ref : {false, true}) {
      auto r = with_ref ? call("holder2d", {flat, Value::string(cap), Value::scalar(2), flat, Value::string(cap)}, 1)
                        : call("holder2d", {flat, Value::string(cap), Value::scalar(2)}, 1);
      ASSERT_TRUE(r.ok()) << cap << ": " << error_of(r);
      ASSERT_EQ(r.outputs.size(), 1u);
      ASSERT_EQ(r.outputs[0].rows, 7);
      ASSERT_EQ(r.outputs[0].cols, 9);
      // Sums of equal values divided by their count may differ from the value in the last bit.
      for (double v : r.outputs[0].re) EXPECT_NEAR(v, 0.0, 1e-12) << cap << (with_ref ? " with ref" : "");
    }
  }
}

TEST_F(Holder2d, RampWithAndWithoutReference) {
  // v(r, c) = c + 1: the largest value in the window of radius j is c + 1 + j.
  const int height = 8, width = 11, C = 3;
  const Value ramp = image_of(height, width, [](int, int c) { return c + 1.0; });
  std::vector<double> x;
  for (int j = 0; j <= C; ++j) x.push_back(std::log(2.0 * j + 1));
  auto r = call("holder2d", {ramp, Value::string("max"), Value::scalar(C + 0.7)}, 1);  // C truncated to 3
  ASSERT_TRUE(r.ok()) << error_of(r);
  const Value& h = r.outputs[0];
  ASSERT_EQ(h.rows, height);
  ASSERT_EQ(h.cols, width);
  for (int i = 0; i < height; ++i)
    for (int c = 0; c < width; ++c) {
      const bool inside = i >= C && i <= height - 1 - C && c >= C && c <= width - 1 - C;
      if (!inside) {
        EXPECT_EQ(h.at(i, c), 0.0) << i << "," << c;
        continue;
      }
      std::vector<double> y;
      for (int j = 0; j <= C; ++j) y.push_back(std::log(c + 1.0 + j));
      EXPECT_NEAR(h.at(i, c), slope(x, y), 1e-12) << i << "," << c;
    }
  // The mean of a symmetric window of a ramp is its centre value: exponent 0.
  auto s = call("holder2d", {ramp, Value::string("sum"), Value::scalar(C)}, 1);
  ASSERT_TRUE(s.ok()) << error_of(s);
  for (double v : s.outputs[0].re) EXPECT_NEAR(v, 0.0, 1e-12);

  // Against itself the exponent is 1 wherever the reference varies; against "sum" of the same
  // ramp (constant over j) the reference variance is 0 and so is the exponent.
  auto self = call("holder2d", {ramp, Value::string("max"), Value::scalar(C), ramp, Value::string("max")}, 1);
  ASSERT_TRUE(self.ok()) << error_of(self);
  auto flat_ref = call("holder2d", {ramp, Value::string("max"), Value::scalar(C), ramp}, 1);
  ASSERT_TRUE(flat_ref.ok()) << error_of(flat_ref);
  for (int i = 0; i < height; ++i)
    for (int c = 0; c < width; ++c) {
      const bool inside = i >= C && i <= height - 1 - C && c >= C && c <= width - 1 - C;
      EXPECT_NEAR(self.outputs[0].at(i, c), inside ? 1.0 : 0.0, 1e-12) << i << "," << c;
      EXPECT_EQ(flat_ref.outputs[0].at(i, c), 0.0) << i << "," << c;
    }
  // Rows and columns swapped: the same exponents, transposed.
  const Value column_ramp = image_of(width, height, [](int row, int) { return row + 1.0; });
  auto t = call("holder2d", {column_ramp, Value::string("max"), Value::scalar(C)}, 1);
  ASSERT_TRUE(t.ok()) << error_of(t);
  for (int i = 0; i < height; ++i)
    for (int c = 0; c < width; ++c) EXPECT_EQ(t.outputs[0].at(c, i), h.at(i, c));
}

TEST_F(Holder2d, CapacitiesThatVanishAtResolutionZeroAreRefused) {
  // These six capacities are 0 (aplat: -2) on a one-value window, so the gate on resolution 0
  // would leave every exponent at 0 although they vary at the larger resolutions: refused, as
  // the capacity and as the reference.
  const Value im = image_of(9, 9, [](int r, int c) { return 1.0 + ((r * 7 + c * 3) % 5); });
  for (const std::string cap : {"ecart", "riso", "aplat", "lognorm", "varlog", "logpow"}) {
    const std::string why = " is 0 or less on the one-pixel window of resolution 0, so it gives no exponent\n";
    EXPECT_EQ(error_of(call("holder2d", {im, Value::string(cap), Value::scalar(2)}, 1)),
              "holder2d : The measure " + cap + why);
    EXPECT_EQ(error_of(call("holder2d", {im, Value::string("max"), Value::scalar(2), im, Value::string(cap)}, 1)),
              "holder2d : The reference measure " + cap + why);
  }
  auto r = call("holder2d", {im, Value::string("max"), Value::scalar(2), im, Value::string("var")}, 1);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_NE(r.outputs[0], image_of(9, 9, [](int, int) { return 0.0; }));
}

TEST_F(Holder2d, ResolutionCounts) {
  const Value ramp = image_of(6, 6, [](int, int c) { return c + 1.0; });
  const Value zeros = image_of(6, 6, [](int, int) { return 0.0; });
  // One resolution has no slope; windows larger than the image evaluate nothing.
  for (double C : {0.0, 0.9, 3.0, 1e9, 1e300}) {
    auto r = call("holder2d", {ramp, Value::string("max"), Value::scalar(C), ramp, Value::string("max")}, 1);
    ASSERT_TRUE(r.ok()) << C << ": " << error_of(r);
    EXPECT_EQ(r.outputs[0], zeros) << C;
  }
  // The default is one resolution step: C = 1.
  auto d = call("holder2d", {ramp, Value::string("max")}, 1);
  auto one = call("holder2d", {ramp, Value::string("max"), Value::scalar(1)}, 1);
  ASSERT_TRUE(d.ok() && one.ok());
  EXPECT_EQ(d.outputs, one.outputs);
  EXPECT_NE(d.outputs[0], zeros);
  auto empty = call("holder2d", {Value::matrix(0, 0, {})}, 1);
  ASSERT_TRUE(empty.ok()) << error_of(empty);
  EXPECT_EQ(empty.outputs[0].size(), 0u);
}

TEST_F(Holder2d, ChecksInOrder) {
  const Value im = image_of(4, 5, [](int r, int c) { return r + c + 1.0; });
  const Value other = image_of(5, 4, [](int r, int c) { return r + c + 1.0; });
  const Value cplx = Value::complex_matrix(1, 1, {1}, {1});
  const Value name = Value::string("sum");
  const std::vector<Refusal> cases = {
      {{}, 1, "holder2d : You must at least specify a matrix to analyse\n"},
      {{name}, 1, "holder2d : Input signal must be a real matrix\n"},
      {{cplx}, 1, "holder2d : Input signal must be a real matrix\n"},
      {{im, Value::scalar(1)}, 1, "holder2d : The second parameter is the measure, it must be a string\n"},
      {{im, Value::string("mean")}, 1, "holder2d : The measure name is not valid\n"},
      {{im, name, Value::row({1, 2})}, 1, "holder2d : The third parameter is the number of resolutions. It must be a real scalar\n"},
      {{im, name, name}, 1, "holder2d : The third parameter is the number of resolutions. It must be a real scalar\n"},
      {{im, name, cplx}, 1, "holder2d : The third parameter is the number of resolutions. It must be a real scalar\n"},
      {{im, name, Value::scalar(-1)}, 1, "holder2d : The number of resolutions must be positive or zero\n"},
      {{im, name, Value::scalar(1), name}, 1, "holder2d : Input Reference image  must be a real matrix\n"},
      {{im, name, Value::scalar(1), other}, 1, "holder2d : Input Reference image and input image must have the same dimensions\n"},
      {{im, name, Value::scalar(1), im, Value::scalar(2)}, 1, "holder2d : The fifth parameter is the ref.measure, it must be a string\n"},
      {{im, name, Value::scalar(1), im, Value::string("nope")}, 1, "holder2d : The reference measure name is not valid\n"},
  };
  expect_refusals("holder2d", cases);
  // One output is produced; asking for more is refused rather than answered with stack garbage.
  EXPECT_EQ(error_of(call("holder2d", {im}, 2)), "holder2d : You must give at most 1 output argument\n");
  EXPECT_TRUE(call("holder2d", {im}, 0).ok());
}

// A capacity whose work storage cannot be had fails the command: no exponents from capacities
// that were never computed. Every allocation of the command in turn, on one thread.
TEST_F(Holder2d, CapacityWithoutItsStorageFailsTheCommand) {
  struct OneThread {
    OneThread() { vortane_set_threads(1); }
    ~OneThread() { vortane_set_threads(0); }
  } one_thread;
  const Value image = image_of(9, 10, [](int r, int c) { return 1.0 + (r * 7 + c * 3) % 5; });
  auto whole = call("holder2d", {image, Value::string("max"), Value::scalar(2)}, 1);
  ASSERT_TRUE(whole.ok()) << error_of(whole);
  const auto last = vortane::testing::with_each_allocation_failing(
      [&] { return call("holder2d", {image, Value::string("max"), Value::scalar(2)}, 1); },
      [&](const sarnel::Result& r, int nth) {
        EXPECT_FALSE(r.ok()) << "allocation " << nth;
        EXPECT_TRUE(error_of(r).ends_with("malloc error\n")) << "allocation " << nth << ": " << error_of(r);
      });
  ASSERT_TRUE(last);
  ASSERT_TRUE(last->ok()) << error_of(*last);
  EXPECT_EQ(last->outputs, whole.outputs);
}

}  // namespace
