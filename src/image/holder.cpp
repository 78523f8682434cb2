// Pointwise Hölder exponents of an image from window capacities.
//
// Around each pixel a capacity is evaluated at the resolutions j = 0 ... C, over windows that
// grow with j. If the capacity behaves like (window side)^h, its logarithm is linear in
// x_j = ln(2j + 1) with slope h: the exponent is the least-squares slope of y_j = ln capacity_j
// against x_j,
//     h = (sum (y_j - mean y)(x_j - mean x) / (C + 1)) / (sum (x_j - mean x)^2 / (C + 1)).
// With a reference image the abscissae are instead z_j = ln of the reference capacity at the same
// pixel, and h = Cov(z, y) / Var(z) (0 when Var(z) <= 1e-10).
//
// A pixel takes part only where the capacity is above 1e-10 at resolution 0 and, without a
// reference, at resolution C (with one: where both capacities are above 1e-10 at resolution 0);
// elsewhere h = 0. The border pixels, whose windows at resolution C leave the image, never have
// that capacity written and so get 0. Two cases have no slope at all and also give 0: a single
// resolution (C = 0), and a pixel where some capacity in the regression is not positive, so that
// its logarithm is undefined.
//
// The image is worked through in bands of rows, so that only a band's capacities at the C + 1
// resolutions are held at once, not C + 1 maps of the whole image. A band of rows [first, last)
// needs the image rows that its windows reach, border(j) more on each side at resolution j
// (border(C) at most):
//
//     image rows    first-border(C)  ...  first  ...  last  ...  last+border(C)
//     resolution j:          first-border(j) [ evaluated rows ] last+border(j)
//
// At resolution j the capacity routine is given exactly the rows first - border(j) ...
// last + border(j) - 1 (cut at the image's edges) as an image of its own: it evaluates the band's
// rows and no others, each from the same window values read in the same order as on the whole
// image, so that every capacity, and so every exponent, is the same bit for bit, whatever the
// bands. The bands run on the pool, each thread with its band's maps of its own (so that the
// threads meet once, at the end, rather than at every resolution of every band).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "image_internal.hpp"
#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "support/threads.hpp"
#include "support/work_array.hpp"
#include "vortane/image.h"

namespace vortane::image {

namespace {

constexpr double kFloor = 1e-10;

// The bytes of a band's capacities at the C + 1 resolutions (one row at least); and four bands
// per thread at least, so that every thread has bands to take.
constexpr std::size_t kBandBytes = std::size_t{1} << 19;
constexpr std::size_t kBandsPerThread = 4;
// Columns per step of a band's regressions: the exponents are written column-major.
constexpr int kColumnTile = 64;

// Rows [first, last) of a column-major height x width matrix, row-major into to, by tiles so
// that reads and writes both stay in the cache.
void copy_rows(const double* matrix, int height, int width, int first, int last, double* to) {
  constexpr int kTile = 64;
  const std::size_t h = static_cast<std::size_t>(height), w = static_cast<std::size_t>(width);
  for (int c0 = 0; c0 < width; c0 += kTile) {
    const int c1 = std::min(width, c0 + kTile);
    for (int r = first; r < last; ++r) {
      double* row = to + static_cast<std::size_t>(r - first) * w;
      for (int c = c0; c < c1; ++c) row[c] = matrix[static_cast<std::size_t>(c) * h + static_cast<std::size_t>(r)];
    }
  }
}

// The capacity of one image at the resolutions 0 ... C over a band of at most band_rows rows.
class BandMaps {
 public:
  BandMaps(int code, int height, int width, int C, int band_rows) noexcept
      : code_(code), height_(height), width_(width), C_(C), rows_(band_rows), reach_(window_border(code, C)),
        image_rows_(static_cast<std::size_t>(std::min(height, band_rows + 2 * reach_)) * static_cast<std::size_t>(width)),
        // Before the maps, room for the rows above the band that a capacity routine's output
        // index counts from; they are never written.
        maps_(static_cast<std::size_t>(reach_ + (C + 1) * band_rows) * static_cast<std::size_t>(width)) {}

  explicit operator bool() const noexcept { return image_rows_ && maps_; }

  // The capacities of rows [first, last) of the column-major image; false when a capacity routine
  // failed (storage short, or the command stopped).
  bool compute(const double* image, int first, int last) {
    const std::size_t w = static_cast<std::size_t>(width_);
    const int top = std::max(0, first - reach_), bottom = std::min(height_, last + reach_);
    copy_rows(image, height_, width_, top, bottom, image_rows_.data());
    for (int j = 0; j <= C_; ++j) {
      // A capacity routine writes only the pixels it evaluates; the others are 0.
      double* map = maps_.data() + offset(j);
      std::memset(map, 0, static_cast<std::size_t>(last - first) * w * sizeof(double));
      const int border = window_border(code_, j);
      const int from = std::max(0, first - border), to = std::min(height_, last + border);
      // The routine writes pixel (r, c) of its image, row from + r, at out[r * width + c].
      double* out = map - static_cast<std::size_t>(first - from) * w;
      if (!capacity(code_, image_rows_.data() + static_cast<std::size_t>(from - top) * w, out, width_, to - from, C_, j))
        return false;
    }
    return true;
  }

  // The capacity at resolution j of the band's pixel (r, c) at map(j)[r * width + c].
  const double* map(int j) const noexcept { return maps_.data() + offset(j); }

 private:
  std::size_t offset(int j) const noexcept {
    return static_cast<std::size_t>(reach_ + j * rows_) * static_cast<std::size_t>(width_);
  }

  int code_, height_, width_, C_, rows_, reach_;
  WorkArray<double> image_rows_;  // the band's rows and those its windows reach, row-major
  WorkArray<double> maps_;
};

// What one thread works with: the maps of its band (and of its reference), y and z for a pixel.
struct BandWork {
  std::optional<BandMaps> caps, refs;
  WorkArray<double> y, z;
};

// ln of the capacities at j = 0 ... C of the band's pixel k into y; false when one is not positive.
bool log_capacities(const BandMaps& maps, std::size_t k, int C, double* y) {
  for (int j = 0; j <= C; ++j) {
    const double v = maps.map(j)[k];
    if (!(v > 0)) return false;
    y[j] = std::log(v);
  }
  return true;
}

double mean_of(const double* v, int C) {
  double s = 0.0;
  for (int j = 0; j <= C; ++j) s += v[j];
  return s / (C + 1);
}

}  // namespace

bool holder_exponents(const double* image, const double* reference, int height, int width, int C, int code,
                      int ref_code, double* h) {
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (n == 0) return true;
  int top = largest_resolution(code, width, height);
  if (reference != nullptr) {
    const int ref_top = largest_resolution(ref_code, width, height);
    if (ref_top < top) top = ref_top;
  }
  // No slope, or no pixel with a capacity at resolution C: every exponent is 0.
  if (C <= 0 || C > top) {
    std::memset(h, 0, n * sizeof(double));
    return true;
  }
  if (InitWin(C, 1, 1) == nullptr) return false;  // (2C + 1)^2 >= 2 (C + 1)^2 for C >= 1

  WorkArray<double> x(static_cast<std::size_t>(C) + 1);
  if (!x) return false;
  for (int j = 0; j <= C; ++j) x[static_cast<std::size_t>(j)] = std::log(2.0 * j + 1.0);
  const double xbar = mean_of(x.data(), C);
  double vx = 0.0;
  for (int j = 0; j <= C; ++j) vx += (x[j] - xbar) * (x[j] - xbar);
  vx /= C + 1;

  // The exponent of the band's pixel k.
  const auto exponent = [&](BandWork& w, std::size_t k) {
    const BandMaps& caps = *w.caps;
    double* y = w.y.data();
    if (reference == nullptr) {
      if (!(caps.map(0)[k] > kFloor && caps.map(C)[k] > kFloor)) return 0.0;
      if (!log_capacities(caps, k, C, y)) return 0.0;
      const double ybar = mean_of(y, C);
      double cov = 0.0;
      for (int j = 0; j <= C; ++j) cov += (y[j] - ybar) * (x[j] - xbar);
      return (cov / (C + 1)) / vx;
    }
    const BandMaps& refs = *w.refs;
    double* z = w.z.data();
    if (!(caps.map(0)[k] > kFloor && refs.map(0)[k] > kFloor)) return 0.0;
    if (!log_capacities(caps, k, C, y) || !log_capacities(refs, k, C, z)) return 0.0;
    const double zbar = mean_of(z, C);
    const double ybar = mean_of(y, C);
    double vz = 0.0, cov = 0.0;
    for (int j = 0; j <= C; ++j) vz += (z[j] - zbar) * (z[j] - zbar);
    vz /= C + 1;
    for (int j = 0; j <= C; ++j) cov += (z[j] - zbar) * (y[j] - ybar);
    cov /= C + 1;
    return vz > kFloor ? cov / vz : 0.0;
  };

  const std::size_t wide = static_cast<std::size_t>(width), tall = static_cast<std::size_t>(height);
  const std::size_t threads = static_cast<std::size_t>(threads::count());
  const std::size_t fitting = kBandBytes / (sizeof(double) * (static_cast<std::size_t>(C) + 1) * wide);
  const std::size_t shared = (tall + kBandsPerThread * threads - 1) / (kBandsPerThread * threads);
  const int band_rows = static_cast<int>(std::clamp<std::size_t>(std::min(fitting, shared), 1, tall));
  const int bands = (height + band_rows - 1) / band_rows;

  std::unique_ptr<BandWork[]> work(new (std::nothrow) BandWork[threads]);
  if (!work) return false;
  // The work of the calling thread's slot, made on its first band; null when memory is short.
  const auto work_of_thread = [&]() -> BandWork* {
    const auto k = static_cast<std::size_t>(threads::slot());
    if (k >= threads) return nullptr;
    BandWork& w = work[k];
    if (!w.caps) {
      w.caps.emplace(code, height, width, C, band_rows);
      if (reference != nullptr) w.refs.emplace(ref_code, height, width, C, band_rows);
      w.y = WorkArray<double>(static_cast<std::size_t>(C) + 1);
      w.z = WorkArray<double>(static_cast<std::size_t>(C) + 1);
    }
    const bool ready = *w.caps && (reference == nullptr || *w.refs) && w.y && w.z;
    return ready ? &w : nullptr;
  };

  const double cost = static_cast<double>(band_rows) * static_cast<double>(wide) * (C + 1) * (2 * C + 2) *
                      (reference != nullptr ? 2 : 1);
  return threads::parallel_for(static_cast<std::size_t>(bands), cost, [&](std::size_t b) {
    BandWork* w = work_of_thread();
    if (w == nullptr) return diag::malloc_error(), false;
    const int first = static_cast<int>(b) * band_rows, last = std::min(height, first + band_rows);
    {
      // On the calling thread, the band's capacities report within its share of the command.
      const progress::Phase part(static_cast<double>(b) / bands, static_cast<double>(b + 1) / bands);
      if (!w->caps->compute(image, first, last)) return false;
      if (reference != nullptr && !w->refs->compute(reference, first, last)) return false;
    }
    // The band's exponents, column-major, by tiles of columns.
    for (std::size_t c0 = 0; c0 < wide; c0 += kColumnTile) {
      const std::size_t c1 = std::min(wide, c0 + kColumnTile);
      for (int r = first; r < last; ++r) {
        const std::size_t row = static_cast<std::size_t>(r - first) * wide;
        for (std::size_t c = c0; c < c1; ++c) h[c * tall + static_cast<std::size_t>(r)] = exponent(*w, row + c);
      }
    }
    return true;
  });
}

}  // namespace vortane::image
