// Window capacities of a grey-level image.
//
// A capacity is a statistic of the image values in a window around a pixel; holder2d compares
// its logarithm across growing windows. Two window families:
//
//   square, radius j:          half-windows, s = j + 1 (the pixel P sits at row r, column c):
//
//     . . . . .                    T T T T          L L R R
//     . . . . .                    T T T T          L L R R
//     . . P . .    (j = 2)         B B P B          L L P R     (s = 2)
//     . . . . .                    B B B B          L L R R
//     . . . . .
//
// A square window is evaluated where it lies wholly in the image, so a border of j pixels keeps
// its previous values; the half-windows leave a border of s pixels on the top and left and of s
// on the bottom and right (B and R stop one row or column short of it). Each window is copied
// into the window buffer in reading order and its statistic computed from the copy in that
// order, so that every sum is added up in the same order whatever the statistic. The rows run on
// the thread pool: the last row copies into the window buffer, so that the buffer ends holding the
// last window as one thread leaves it; the other rows copy into a buffer of their thread's own.
// holder2d runs the capacities on bands of the image at once, each thread its own band, through
// capacity(): there every row copies into its thread's own buffer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <span>
#include <vector>

#include "image_internal.hpp"
#include "support/diagnostics.hpp"
#include "support/keywords.hpp"
#include "support/sliding_extremes.hpp"
#include "support/threads.hpp"
#include "vortane/image.h"

namespace {

namespace diag = vortane::diag;

constexpr double kLambda = 2.0;  // the isolation threshold holder2d uses
constexpr double kQ = 2.0;       // the power holder2d uses

// The window buffer of InitWin: process-wide, like the capacity routines that use it.
struct WindowBuffer {
  double* data = nullptr;
  std::int64_t capacity = 0;
} g_window;

struct Call {
  const char* routine;
  const double* image;
  double* out;
  int width, height, j, d, e, f, g;
};

bool valid(const Call& a) {
  return a.image != nullptr && a.out != nullptr && a.width >= 1 && a.height >= 1 && a.j >= 0 && a.d == 1 &&
         a.e == 1 && a.f == 1 && a.g == 1;
}

// Set on a thread while holder2d runs a capacity on a band of the image (several at once): the
// capacity's windows, on whichever threads its rows run, are then all copied into buffers of the
// threads' own and the window buffer is left alone.
thread_local bool t_own_windows = false;

// The window copies of one row of windows: the window buffer when asked for, else a buffer of
// the calling thread's own of K values; null when memory is short.
double* row_buffer(bool window_buffer, int K) {
  if (window_buffer) return g_window.data;
  thread_local std::vector<double> own;
  try {
    if (own.size() < static_cast<std::size_t>(K)) own.resize(static_cast<std::size_t>(K));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return own.data();
}

// Runs row(r, w) for the rows first ... first + count - 1 of windows on the pool, w the row's
// window buffer; 0 when memory is short or the command was stopped.
template <class Row>
int window_rows(int first, int count, double cost, int K, Row&& row) {
  const bool keep_last = !t_own_windows;  // the caller's choice, for the rows on every thread
  const bool done = vortane::threads::parallel_for(static_cast<std::size_t>(count), cost, [&](std::size_t i) {
    double* w = row_buffer(keep_last && static_cast<int>(i) == count - 1, K);
    if (w == nullptr) return diag::malloc_error(), false;
    row(first + static_cast<int>(i), w);
    return true;
  });
  return done ? 1 : 0;
}

// Copies rows r0 .. r0+rows-1 x columns c0 .. c0+cols-1 into to, row by row.
inline void copy_block(const double* image, int width, int r0, int c0, int rows, int cols, double* to) {
  for (int r = 0; r < rows; ++r)
    std::memcpy(to + static_cast<std::size_t>(r) * cols, image + static_cast<std::size_t>(r0 + r) * width + c0,
                static_cast<std::size_t>(cols) * sizeof(double));
}

// The checks of the square windows of radius j: refused (after the routine's arguments error),
// none to compute (no window fits), or windows of side x side = K values to go through.
enum class Windows { refused, none, some };
Windows square_windows(const Call& a, int& side, int& K) {
  if (!valid(a)) return diag::arguments_error(a.routine), Windows::refused;
  const std::int64_t s = 2 * static_cast<std::int64_t>(a.j) + 1;
  if (s > a.width || s > a.height) return Windows::none;
  const std::int64_t k = s * s;
  if (g_window.data == nullptr || k > g_window.capacity) return diag::arguments_error(a.routine), Windows::refused;
  side = static_cast<int>(s);
  K = static_cast<int>(k);
  return Windows::some;
}

// Runs value(window, K) over the square windows of radius j.
template <class Value>
int square(const Call& a, Value value) {
  int side = 0, K = 0;
  if (const Windows w = square_windows(a, side, K); w != Windows::some) return w == Windows::none ? 1 : 0;
  const int j = a.j;
  return window_rows(j, a.height - 2 * j, 2.0 * K * (a.width - 2 * j), K, [&](int r, double* w) {
    for (int c = j; c <= a.width - 1 - j; ++c) {
      copy_block(a.image, a.width, r - j, c - j, side, side, w);
      a.out[static_cast<std::size_t>(r) * a.width + c] = value(w, K);
    }
  });
}

// max and min capacities through sliding extremes: the statistic of the window's rows first,
// then of those rows' values down the window, instead of a scan of each whole window. The value
// is the scan's: the first of the equal extremes in reading order, the window's first value
// where the scan keeps it (a NaN there, or, for min, no value above 1e-7 below it). The window
// buffer ends holding the last window, as the scan leaves it.
enum class Extreme { max, min };

int square_extreme(const Call& a, Extreme kind) {
  int side = 0, K = 0;
  if (const Windows w = square_windows(a, side, K); w != Windows::some) return w == Windows::none ? 1 : 0;
  const int j = a.j;
  const int across = a.width - side + 1;  // windows per row
  const bool largest = kind == Extreme::max;
  // What the scan can take: max skips NaNs (a NaN never compares greater), min takes only
  // values above 1e-7. The others stand as values that never win.
  const auto candidate = [largest](double v) {
    if (largest) return std::isnan(v) ? -HUGE_VAL : v;
    return v > 1e-7 ? v : HUGE_VAL;
  };
  vortane::WorkArray<double> rows(static_cast<std::size_t>(a.height) * static_cast<std::size_t>(across));
  if (!rows) return diag::malloc_error();
  const bool done = vortane::threads::parallel_for(
      static_cast<std::size_t>(a.height), 8.0 * a.width, [&](std::size_t r) {
        const double* in = a.image + r * static_cast<std::size_t>(a.width);
        vortane::WorkArray<double> values(static_cast<std::size_t>(a.width));
        if (!values) return diag::malloc_error(), false;
        for (int c = 0; c < a.width; ++c) values[c] = candidate(in[c]);
        vortane::SlidingExtremes q(values.data(), static_cast<std::size_t>(side) + 2);
        if (!q) return diag::malloc_error(), false;
        q.restart(0);
        double* out = rows.data() + r * static_cast<std::size_t>(across);
        for (int c = 0; c < across; ++c) {
          q.move_to(c, c + side - 1);
          out[c] = values[largest ? q.largest() : q.smallest()];
        }
        return true;
      });
  if (!done) return 0;
  const bool folded = vortane::threads::parallel_for(
      static_cast<std::size_t>(a.height - 2 * j), 2.0 * side * across, [&](std::size_t i) {
        const int r = j + static_cast<int>(i);
        for (int c = j; c <= a.width - 1 - j; ++c) {
          double m = rows[static_cast<std::size_t>(r - j) * across + (c - j)];
          for (int k = r - j + 1; k <= r + j; ++k) {
            const double v = rows[static_cast<std::size_t>(k) * across + (c - j)];
            if (largest ? v > m : v < m) m = v;
          }
          const double first = a.image[static_cast<std::size_t>(r - j) * a.width + (c - j)];
          double& out = a.out[static_cast<std::size_t>(r) * a.width + c];
          if (largest) out = std::isnan(first) || !(m > first) ? first : m;
          else out = m < first ? m : first;
        }
        return true;
      });
  if (!folded) return 0;
  if (!t_own_windows) copy_block(a.image, a.width, a.height - side, a.width - side, side, side, g_window.data);
  return 1;
}

double mean(const double* w, int K) {
  double s = 0.0;
  for (int i = 0; i < K; ++i) s += w[i];
  return s / K;
}

// Runs value(T, B, L, R) over the half-windows of s = j + 1.
template <class Value>
int halves(const Call& a, Value value) {
  if (!valid(a)) return diag::arguments_error(a.routine);
  const std::int64_t s64 = static_cast<std::int64_t>(a.j) + 1;
  if (2 * s64 + 1 > a.width || 2 * s64 + 1 > a.height) return 1;  // no pixel has its four halves
  const int s = static_cast<int>(s64);
  const int K = 2 * s * s;
  if (g_window.data == nullptr || K > g_window.capacity) return diag::arguments_error(a.routine);
  return window_rows(s, a.height - 2 * s, 8.0 * K * (a.width - 2 * s), K, [&](int r, double* w) {
    // The mean of the rows x cols block whose top-left pixel is (r0, c0).
    auto half = [&](int r0, int c0, int rows, int cols) {
      copy_block(a.image, a.width, r0, c0, rows, cols, w);
      return mean(w, K);
    };
    for (int c = s; c <= a.width - 1 - s; ++c) {
      const double top = half(r - s, c - s, s, 2 * s);
      const double bottom = half(r, c - s, s, 2 * s);
      const double left = half(r - s, c - s, 2 * s, s);
      const double right = half(r - s, c, 2 * s, s);
      a.out[static_cast<std::size_t>(r) * a.width + c] = value(top, bottom, left, right);
    }
  });
}

double moment2(const double* w, int K) {
  double s = 0.0;
  for (int i = 0; i < K; ++i) s += w[i] * w[i];
  return s / K;
}

// Lg: the mean of ln w over the positive values, divided by the count of all values.
double log_mean(const double* w, int K) {
  double s = 0.0;
  for (int i = 0; i < K; ++i)
    if (w[i] > 0) s += std::log(w[i]);
  return s / K;
}

double larger(double a, double b) { return a < b ? b : a; }
double smaller(double a, double b) { return b < a ? b : a; }
double normalised_difference(double a, double b) { return std::fabs(a - b) / (a + b); }

}  // namespace

#define VORTANE_CAPACITY_ARGS \
  const double *image, double *out, int width, int height, int C, int j, int d, int e, int f, int g
#define VORTANE_CALL(name) Call{name, image, out, width, height, j, d, e, f, g}

extern "C" {

VORTANE_API double* InitWin(int C, int b, int c) {
  std::free(g_window.data);
  g_window = {};
  if (C < 0 || b < 1 || c < 1) return nullptr;
  const std::int64_t side = 2 * static_cast<std::int64_t>(C) + 1;
  const std::int64_t limit = INT64_C(1) << 34;  // beyond any allocation; no overflow below it
  if (side > limit / side || side * side > limit / b || side * side * b > limit / c) return nullptr;
  const std::int64_t n = side * side * b * c;
  g_window.data = static_cast<double*>(std::calloc(static_cast<std::size_t>(n), sizeof(double)));
  if (g_window.data != nullptr) g_window.capacity = n;
  return g_window.data;
}

VORTANE_API int AlphaMoyGrain(VORTANE_CAPACITY_ARGS) {
  return square(VORTANE_CALL("AlphaMoyGrain"), [](const double* w, int K) { return mean(w, K); });
}

VORTANE_API int AlphaVarGrain(VORTANE_CAPACITY_ARGS) {
  return square(VORTANE_CALL("AlphaVarGrain"), [](const double* w, int K) { return moment2(w, K); });
}

VORTANE_API int AlphaEcartGrain(VORTANE_CAPACITY_ARGS) {
  return square(VORTANE_CALL("AlphaEcartGrain"), [](const double* w, int K) {
    const double m1 = mean(w, K);
    double s = 0.0;
    for (int i = 0; i < K; ++i) s += std::fabs(w[i] - m1);
    return s / K;
  });
}

// min: the window's first value, replaced by any value above 1e-7 below it (so the smallest such
// value when one is below the first).
VORTANE_API int AlphaMinGrain(VORTANE_CAPACITY_ARGS) { return square_extreme(VORTANE_CALL("AlphaMinGrain"), Extreme::min); }

VORTANE_API int AlphaMaxGrain(VORTANE_CAPACITY_ARGS) { return square_extreme(VORTANE_CALL("AlphaMaxGrain"), Extreme::max); }

VORTANE_API int AlphaIsoGrain(VORTANE_CAPACITY_ARGS, double lambda) {
  return square(VORTANE_CALL("AlphaIsoGrain"), [lambda](const double* w, int K) {
    const double m1 = mean(w, K);
    int n = 0;
    for (int i = 0; i < K; ++i)
      if (std::fabs(w[i] - m1) < lambda) ++n;
    return static_cast<double>(n) / K;
  });
}

VORTANE_API int AlphaRIsoGrain(VORTANE_CAPACITY_ARGS, double lambda) {
  return square(VORTANE_CALL("AlphaRIsoGrain"), [lambda](const double* w, int K) {
    const double m1 = mean(w, K);
    double s = 0.0;
    for (int i = 0; i < K; ++i) s += (w[i] - m1) * (w[i] - m1);
    const double sigma = std::sqrt(s / K);
    int n = 0;
    for (int i = 0; i < K; ++i)
      if (std::fabs(w[i] - m1) < lambda * sigma) ++n;
    return static_cast<double>(n) / K;
  });
}

VORTANE_API int AlphaAsymGrain(VORTANE_CAPACITY_ARGS) {
  return square(VORTANE_CALL("AlphaAsymGrain"), [](const double* w, int K) {
    const double m2 = moment2(w, K);
    double s = 0.0;
    for (int i = 0; i < K; ++i) s += w[i] * w[i] * w[i];
    return (s / K) / std::pow(m2, 1.5);
  });
}

VORTANE_API int AlphaAplaGrain(VORTANE_CAPACITY_ARGS) {
  return square(VORTANE_CALL("AlphaAplaGrain"), [](const double* w, int K) {
    const double m2 = moment2(w, K);
    double s = 0.0;
    for (int i = 0; i < K; ++i) s += (w[i] * w[i]) * (w[i] * w[i]);
    return (s / K) / (m2 * m2) - 3.0;
  });
}

VORTANE_API int AlphaContGrain(VORTANE_CAPACITY_ARGS) {
  return square(VORTANE_CALL("AlphaContGrain"), [](const double* w, int K) {
    const double m1 = mean(w, K);
    return moment2(w, K) / (m1 * m1);
  });
}

VORTANE_API int AlphaLognormGrain(VORTANE_CAPACITY_ARGS) {
  return square(VORTANE_CALL("AlphaLognormGrain"), [](const double* w, int K) {
    const double m1 = mean(w, K);
    return m1 > 0 ? log_mean(w, K) - std::log(m1) : 0.0;
  });
}

VORTANE_API int AlphaVarlogGrain(VORTANE_CAPACITY_ARGS) {
  return square(VORTANE_CALL("AlphaVarlogGrain"), [](const double* w, int K) {
    const double lg = log_mean(w, K);
    double s = 0.0;
    for (int i = 0; i < K; ++i)
      if (w[i] > 0) s += std::log(w[i]) * std::log(w[i]);
    return s / K - lg * lg;
  });
}

VORTANE_API int AlphaRhoGrain(VORTANE_CAPACITY_ARGS) {
  return square(VORTANE_CALL("AlphaRhoGrain"),
                [](const double* w, int K) { return mean(w, K) / std::exp(log_mean(w, K)); });
}

VORTANE_API int AlphaPowGrain(VORTANE_CAPACITY_ARGS, double q) {
  return square(VORTANE_CALL("AlphaPowGrain"), [q](const double* w, int K) {
    const double m1 = mean(w, K);
    if (!(m1 > 0)) return 1.0;
    double s = 0.0;
    for (int i = 0; i < K; ++i)
      if (w[i] > 0) s += std::pow(w[i], q);
    return (s / K) / std::pow(m1, q);
  });
}

VORTANE_API int AlphaLogpowGrain(VORTANE_CAPACITY_ARGS, double q) {
  return square(VORTANE_CALL("AlphaLogpowGrain"), [q](const double* w, int K) {
    const double lg = log_mean(w, K);
    double s = 0.0;
    for (int i = 0; i < K; ++i)
      if (w[i] > 0) s += std::pow(std::log(w[i]), q);
    return s / K - std::pow(lg, q);
  });
}

VORTANE_API int AlphaFrontMaxGrain(VORTANE_CAPACITY_ARGS) {
  return halves(VORTANE_CALL("AlphaFrontMaxGrain"), [](double t, double b, double l, double r) {
    return larger(larger(b / t, t / b), larger(r / l, l / r));
  });
}

VORTANE_API int AlphaFrontMinGrain(VORTANE_CAPACITY_ARGS) {
  return halves(VORTANE_CALL("AlphaFrontMinGrain"), [](double t, double b, double l, double r) {
    return smaller(smaller(b / t, t / b), smaller(r / l, l / r));
  });
}

VORTANE_API int AlphaNormDiffHoriGrain(VORTANE_CAPACITY_ARGS) {
  return halves(VORTANE_CALL("AlphaNormDiffHoriGrain"),
                [](double, double, double l, double r) { return normalised_difference(l, r); });
}

VORTANE_API int AlphaNormDiffVertGrain(VORTANE_CAPACITY_ARGS) {
  return halves(VORTANE_CALL("AlphaNormDiffVertGrain"),
                [](double t, double b, double, double) { return normalised_difference(t, b); });
}

VORTANE_API int AlphaNormDiffMinGrain(VORTANE_CAPACITY_ARGS) {
  return halves(VORTANE_CALL("AlphaNormDiffMinGrain"), [](double t, double b, double l, double r) {
    return smaller(normalised_difference(l, r), normalised_difference(t, b));
  });
}

VORTANE_API int AlphaNormDiffMaxGrain(VORTANE_CAPACITY_ARGS) {
  return halves(VORTANE_CALL("AlphaNormDiffMaxGrain"), [](double t, double b, double l, double r) {
    return larger(normalised_difference(l, r), normalised_difference(t, b));
  });
}

}  // extern "C"

namespace vortane::image {

namespace {

// The capacities holder2d can take: each keyword with its code (what GetMes returns), the
// routine that computes it, with the isolation threshold and the power holder2d uses, and the
// window the routine sums over (which bounds the resolutions). A new capacity is one row here.
enum class Window { square, halves };

struct CapacityRow {
  const char* text;
  int code;
  int (*run)(const double* image, double* out, int width, int height, int C, int j);
  Window window;
};

#define VORTANE_ROW(text, code, routine, window, ...)                                                   \
  CapacityRow {                                                                                          \
    text, code,                                                                                          \
        [](const double* image, double* out, int width, int height, int C, int j) {                      \
          return routine(image, out, width, height, C, j, 1, 1, 1, 1 __VA_OPT__(, ) __VA_ARGS__);        \
        },                                                                                               \
        Window::window                                                                                   \
  }

constexpr CapacityRow kCapacities[] = {
    VORTANE_ROW("sum", 0, AlphaMoyGrain, square),
    VORTANE_ROW("var", 1, AlphaVarGrain, square),
    VORTANE_ROW("ecart", 2, AlphaEcartGrain, square),
    VORTANE_ROW("min", 3, AlphaMinGrain, square),
    VORTANE_ROW("max", 4, AlphaMaxGrain, square),
    VORTANE_ROW("iso", 5, AlphaIsoGrain, square, kLambda),
    VORTANE_ROW("riso", 6, AlphaRIsoGrain, square, kLambda),
    VORTANE_ROW("asym", 7, AlphaAsymGrain, square),
    VORTANE_ROW("aplat", 8, AlphaAplaGrain, square),
    VORTANE_ROW("contrast", 9, AlphaContGrain, square),
    VORTANE_ROW("lognorm", 10, AlphaLognormGrain, square),
    VORTANE_ROW("varlog", 11, AlphaVarlogGrain, square),
    VORTANE_ROW("rho", 12, AlphaRhoGrain, square),
    VORTANE_ROW("pow", 13, AlphaPowGrain, square, kQ),
    VORTANE_ROW("logpow", 14, AlphaLogpowGrain, square, kQ),
    VORTANE_ROW("frontmax", 15, AlphaFrontMaxGrain, halves),
    VORTANE_ROW("frontmin", 16, AlphaFrontMinGrain, halves),
    VORTANE_ROW("diffh", 17, AlphaNormDiffHoriGrain, halves),
    VORTANE_ROW("diffv", 18, AlphaNormDiffVertGrain, halves),
    VORTANE_ROW("diffmin", 19, AlphaNormDiffMinGrain, halves),
    VORTANE_ROW("diffmax", 20, AlphaNormDiffMaxGrain, halves),
};
#undef VORTANE_ROW

// Codes are the rows' positions, so that a code finds its row at once.
constexpr bool codes_are_positions() {
  for (std::size_t k = 0; k < std::size(kCapacities); ++k)
    if (kCapacities[k].code != static_cast<int>(k)) return false;
  return true;
}
static_assert(codes_are_positions());

const CapacityRow* row_of(int code) {
  return code >= 0 && static_cast<std::size_t>(code) < std::size(kCapacities) ? &kCapacities[code] : nullptr;
}

}  // namespace

int largest_resolution(int code, int width, int height) {
  const int side = width < height ? width : height;
  const int j = (side - 1) / 2;  // the largest square radius that fits
  const CapacityRow* row = row_of(code);
  return row != nullptr && row->window == Window::halves ? j - 1 : j;
}

int window_border(int code, int j) {
  const CapacityRow* row = row_of(code);
  return row != nullptr && row->window == Window::halves ? j + 1 : j;
}

int capacity(int code, const double* image, double* out, int width, int height, int C, int j) {
  const CapacityRow* row = row_of(code);
  if (row == nullptr) return 0;
  struct OwnWindows {
    OwnWindows() { t_own_windows = true; }
    ~OwnWindows() { t_own_windows = false; }
  } own;
  return row->run(image, out, width, height, C, j);
}

}  // namespace vortane::image

extern "C" VORTANE_API int GetMes(const char* name) {
  const auto* row = vortane::find_keyword(name, std::span<const vortane::image::CapacityRow>(vortane::image::kCapacities));
  return row == nullptr ? -1 : row->code;
}
