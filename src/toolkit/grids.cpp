// Sampling grids, option keywords, the natural base of a length, extrema and weight entry.
//
// The analysis engines run over lists of resolutions: normalised scales for the coarse-grained
// exponents, whole box sizes for the partition functions. The grids are built exactly in the
// order of operations below, because later results depend on the rounding:
//   linear     x[i] = a + (i (b - a)) / (n - 1)
//   geometric  x[i] = r x[i-1], r = (b / a)^(1 / (n - 1))       (a running product)
//   dyadic     powers of the natural base b of the signal's length, with exponents obtained
//              from logarithm ratios truncated to 16-bit counts,
// and the partition grids are floored afterwards, so a running product that lands just below a
// whole number loses one.
//
// The natural base of N is found by an exact-power test in floating point: N must equal
// b^ceil(ln N / ln b) truncated to an integer. It inherits the rounding of the ratio (for 125
// the ratio ln 125 / ln 5 comes out a hair above 3, so 125 has no natural base).
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "support/diagnostics.hpp"
#include "support/keywords.hpp"
#include "support/missing.hpp"
#include "vortane/grids.h"

namespace diag = vortane::diag;

namespace {

using vortane::Keyword;
using vortane::kMissing;
using vortane::parse_keyword;

// A double truncated toward zero and kept to its low 16 bits, as a short count is; false when
// the value has no integer part to keep (NaN, infinite, or beyond 64 bits).
bool truncate_to_short(double v, short* out) {
  if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return false;
  const auto whole = static_cast<std::int64_t>(v);
  *out = static_cast<short>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(whole)));
  return true;
}

// ceil() of v, kept to its low 16 bits.
bool ceil_to_short(double v, short* out) { return truncate_to_short(std::ceil(v), out); }

// The natural base of N for the power grids. A length with none would leave the base at 0 (and
// the grid on ln 0), so it is refused here: "MFAM_base error" and 0.
short natural_base(int N) {
  short base = 0;
  MFAM_base(N, &base);
  if (base == 0) diag::error("MFAM_base");
  return base;
}

// Reads one weight with "%lf"; false when the input holds no number or has ended.
bool read_weight(double* w) { return std::scanf("%lf", w) == 1; }

}  // namespace

extern "C" {

VORTANE_API int MFAM_ballstr(const char* text, int* code) {
  static constexpr Keyword table[] = {{"asym", 0}, {"star", 1}, {"cent", 2}};
  return parse_keyword(text, code, table);
}

VORTANE_API int MFAM_bordstr(const char* text, int* code) {
  static constexpr Keyword table[] = {{"nobord", 0}, {"mir", 1}, {"per", 2}};
  return parse_keyword(text, code, table);
}

VORTANE_API int MFAM_progstr(const char* text, int* code) {
  static constexpr Keyword table[] = {{"lin", 0}, {"log", 1}, {"dec", 2}};
  return parse_keyword(text, code, table);
}

VORTANE_API int MFAM_partstr(const char* text, int* code) {
  static constexpr Keyword table[] = {{"linpart", 1}, {"logpart", 2}, {"decpart", 3}, {"decsize", 0}};
  return parse_keyword(text, code, table);
}

VORTANE_API int MFAM_compare(const double* a, const double* b) {
  if (*a < *b) return -1;
  if (*a > *b) return 1;
  return 0;
}

VORTANE_API int MFAM_base(int N, short* base) {
  if (N <= 0 || base == nullptr) {
    diag::arguments_error("MFAM_base", diag::Stream::output);
    return 0;
  }
  const double ln_n = std::log(static_cast<double>(N));
  for (short b = 2; b <= 9; ++b) {
    const double power = std::pow(static_cast<double>(b), std::ceil(ln_n / std::log(static_cast<double>(b))));
    // The power truncated to an integer; one beyond the int range cannot equal N.
    if (std::trunc(power) == static_cast<double>(N)) {
      *base = b;
      return 1;
    }
  }
  return 1;
}

VORTANE_API int MFAM_zeros(int n, double* x) {
  if (n <= 0 || x == nullptr)
    return diag::arguments_error("MFAM_zeros");
  for (int i = 0; i < n; ++i) x[i] = 0.0;
  return 1;
}

VORTANE_API int MFAM_iszeros(int n, const double* x) {
  if (n < 1 || x == nullptr) return 0;
  for (int i = 0; i < n; ++i)
    if (x[i] != 0.0) return 0;
  return 1;
}

VORTANE_API int MFAM_linspace(int n, double a, double b, double* x) {
  if (n <= 0 || !(a <= b) || x == nullptr)
    return diag::arguments_error("MFAM_linspace");
  if (n == 1) {
    x[0] = a;
    return 1;
  }
  for (int i = 0; i < n; ++i) x[i] = a + (i * (b - a)) / (n - 1);
  return 1;
}

VORTANE_API int MFAM_logspace(int n, double a, double b, double* x) {
  if (n <= 0 || !(a <= b) || x == nullptr)
    return diag::arguments_error("MFAM_logspace");
  x[0] = a;
  if (n == 1) return 1;
  const double r = std::pow(b / a, 1.0 / (n - 1));
  for (int i = 1; i < n; ++i) x[i] = r * x[i - 1];
  return 1;
}

VORTANE_API int MFAM_decspace(int N, int n, double a, double b, double* x) {
  if (n <= 0 || !(0.0 <= a && a <= b) || x == nullptr)
    return diag::arguments_error("MFAM_decspace");
  const short base = natural_base(N);
  if (base == 0) return 0;
  const double ln_base = std::log(static_cast<double>(base));
  short e1 = 0;
  short e2 = 0;
  // A zero lower bound has no finite exponent: the grid would never start.
  if (!truncate_to_short(-std::log(a) / ln_base, &e1) || !truncate_to_short(-std::log(b) / ln_base, &e2))
    return diag::arguments_error("MFAM_decspace");
  if (e1 == e2) {
    x[0] = a;
    return 1;
  }
  int written = 0;
  for (int k = e1; k >= e2 && written < n; --k, ++written) x[e1 - k] = std::pow(static_cast<double>(base), -k);
  return 1;
}

}  // extern "C"

namespace {

// n points from a to b by progression 0 (linear), 1 (geometric) or 2 (powers of the natural base
// of N): 1 on success, 0 after the callee's error line, -1 for an unknown progression.
int progression_grid(int progression, int N, int n, double a, double b, double* x) {
  switch (progression) {
    case 0:
      if (MFAM_linspace(n, a, b, x)) return 1;
      return diag::error("MFAM_linspace");
    case 1:
      if (MFAM_logspace(n, a, b, x)) return 1;
      return diag::error("MFAM_logspace");
    case 2:
      if (MFAM_decspace(N, n, a, b, x)) return 1;
      return diag::error("MFAM_decspace");
    default:
      return -1;
  }
}

}  // namespace

extern "C" {

VORTANE_API int MFAM_scale(int N, double smin, double smax, short J, double* x, int prog) {
  if (N <= 0 || !(smin >= 1.0) || !(smax >= smin) || !(N >= smax) || J <= 0 || x == nullptr)
    return diag::arguments_error("MFAM_scale");
  const double l = smin / N;
  const double m = smax / N;
  // An unknown progression leaves x as it was.
  return progression_grid(prog, N, J, l, m, x) != 0;
}

VORTANE_API int MFAM_decsizespace(int N, int J, double smin, double smax, double* x) {
  if (N <= 0 || J <= 0 || !(0.0 <= smin && smin <= smax) || !(smax <= N / 2) || x == nullptr)
    return diag::arguments_error("MFAM_decsizespace");
  const short base = natural_base(N);
  if (base == 0) return 0;
  const double ln_base = std::log(static_cast<double>(base));
  short k1 = 0;
  short k2 = 0;
  // A zero smallest size has no finite exponent, so no J can count the sizes.
  if (!ceil_to_short(std::log(smin) / ln_base, &k1) || !ceil_to_short(std::log(smax) / ln_base, &k2) ||
      k2 - k1 + 1 != J)
    return diag::arguments_error("MFAM_decsizespace");
  if (k1 == k2) {
    x[0] = smax;
    return 1;
  }
  for (int k = k1; k <= k2; ++k) x[k - k1] = std::pow(static_cast<double>(base), k);
  return 1;
}

VORTANE_API int MFAM_partspace(int N, int kind, int J, double smin, double smax, double* x) {
  if (N <= 0 || J <= 0 || !(smin >= 1.0) || !(smin <= smax) || !(N >= smax) || x == nullptr)
    return diag::arguments_error("MFAM_partspace");
  // Kinds 1 ... 3 name the progressions 0 ... 2; any other kind (0 included) is refused.
  const int grid = kind >= 1 && kind <= 3 ? progression_grid(kind - 1, N, J, smin, smax, x) : -1;
  if (grid == -1) diag::arguments_error("MFAM_partspace");
  if (grid != 1) return 0;
  if (J == 1) {
    x[0] = smin;
  } else {
    for (int i = 0; i < J; ++i) x[i] = std::floor(x[i]);
  }
  return 1;
}

VORTANE_API int MFAM_bilogspace(int n, short s, double a, double b, double* x) {
  if (n < 1 || !(a <= b) || x == nullptr)
    return diag::arguments_error("MFAM_logspace");
  if (n == 1) {
    x[0] = a;
    return 1;
  }
  const double r = std::pow(100.0, 1.0 / (n - 1));
  const int c = n / 2;
  x[c] = 1.0;
  for (int k = 0; k <= c - 1; ++k) x[c - 1 - k] = r * x[c - k];
  for (int j = c + 1; j <= n - 1; ++j) x[j] = r * x[j - 1];
  if (n % 2 == 1) {
    const double top = x[n - 1];
    for (int i = c; i <= n - 1; ++i) x[i] = s + (x[i] - 1.0) / (top - 1.0) * (b - s);
  } else {
    diag::writef(diag::Stream::error, "%f %f %f\n", x[0], x[c], x[n - 1]);
  }
  return 1;
}

VORTANE_API int MFAM_weights(short b, double* w) {
  if (b <= 1 || w == nullptr)
    return diag::arguments_error("MFAM_weights");
  diag::writef(diag::Stream::error, "The chosen base is: b = %d\n", b);
  diag::writef(diag::Stream::error, "Enter the %d weights: \n", b - 1);
  double sum = 0.0;
  for (int i = 0; i < b - 1; ++i) {
    diag::writef(diag::Stream::error, "\tweight # %d: p_%d = ", i + 1, i);
    if (!read_weight(&w[i]))
      return diag::fail("\nMFAM_weights read error: no weight could be read\n");
    sum += w[i];
  }
  if (sum > 1.0)
    return diag::fail("The sum of the weights can't be equal to 1.\n");
  w[b - 1] = 1.0 - sum;
  diag::writef(diag::Stream::error, "\tweight # %d: p_%d = %.6f\n", b, b - 1, w[b - 1]);
  return 1;
}

VORTANE_API int MFAM_weights2d(short bx, short by, double* w) {
  if (bx <= 1 || by <= 1 || w == nullptr)
    return diag::arguments_error("MFAM_weights2d");
  const int count = bx * by;
  diag::writef(diag::Stream::error, "The chosen bases are: bx = %d, by = %d\n", bx, by);
  diag::writef(diag::Stream::error, "Enter the %d weights: \n", count - 1);
  double sum = 0.0;
  for (int i = 0; i < bx; ++i) {
    for (int j = 0; j < by; ++j) {
      if (i == bx - 1 && j == by - 1) break;
      const int at = by * i + j;
      diag::writef(diag::Stream::error, "\tweight # %d: p_%d%d = ", at + 1, i, j);
      if (!read_weight(&w[at]))
        return diag::fail("\nMFAM_weights2d read error: no weight could be read\n");
      sum += w[at];
    }
  }
  if (sum > 1.0)
    return diag::fail("The sum of the weights can't be equal to 1.\n");
  w[count - 1] = 1.0 - sum;
  diag::writef(diag::Stream::error, "\tweight # %d: p_%d%d = %.6f\n", count, bx - 1, by - 1, w[count - 1]);
  return 1;
}

VORTANE_API int MFAM_min_max(int n, const double* x, double* min, double* max) {
  if (n <= 0 || x == nullptr || min == nullptr || max == nullptr)
    return diag::arguments_error("MFAM_min_max");
  *min = 20.0;
  *max = -20.0;
  for (int i = 0; i < n; ++i) {
    if (x[i] == kMissing) continue;
    if (x[i] < *min) *min = x[i];
    if (x[i] > *max) *max = x[i];
  }
  return 1;
}

VORTANE_API int MFAM_min_max_dev(int n, const double* x, double* min, double* max) {
  if (n <= 0 || x == nullptr || min == nullptr || max == nullptr)
    return diag::arguments_error("MFAM_min_max_dev");
  for (int i = 0; i + 1 < n; ++i) {
    if (x[i] == kMissing || x[i + 1] == kMissing) continue;
    const double d = std::fabs(x[i] - x[i + 1]);
    if (d < *min) *min = d;
    if (d > *max) *max = d;
  }
  return 1;
}

VORTANE_API int MFAM_norm(int n, const double* x, double* y) {
  if (n <= 0 || x == nullptr || y == nullptr)
    return diag::arguments_error("MFAM_norm");
  double min = 0.0;
  double max = 0.0;
  if (!MFAM_min_max(n, x, &min, &max))
    return diag::error("MFAM_min_max");
  for (int i = 0; i < n; ++i) y[i] = (x[i] - min) / (max - min);
  return 1;
}

}  // extern "C"
