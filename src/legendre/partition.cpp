// Partition functions and Renyi exponents.
//
// For a family of partitions of the support and a list of exponents q, the partition function
// Z(a, q) sums mu(box)^q over the boxes of one partition whose content is not 0 (an empty box
// is skipped, so a negative q never raises 0 to a negative power). Two families on the line:
//   - boxes of s whole samples, s over powers of the natural base of N: the contents are plain
//     sums of consecutive samples (the last box keeps what remains);
//   - n equal intervals of [0, 1]: the contents come from the partition scan of MFAM_mu_P1d,
//     which shares a cell cut by an interval's end in proportion between the two intervals.
// On the plane the boxes are s x s blocks, or the n x n equal squares of [0, 1]^2. The squares
// are obtained in two passes of the same 1D scan: each row is cut into n intervals, then each of
// the n columns of interval contents is cut into n intervals again. Since the mass is uniform
// inside a cell, this shares a cut cell in proportion along each axis, and the content of a
// square of a product measure is the product of the two interval contents.
//
// The Renyi exponent tau(q) is the least-squares slope of ln Z(a, q) against ln a over the
// partitions. The box contents of a partition do not depend on the exponent: they are taken once
// per partition, and raised once per exponent, the exponents on the pool (each sum in box order).
//
// The powers dominate the cost. A pass takes them through a small table keyed by the bits of the
// content: pow is a function of its two arguments alone, so a content met again in the same pass
// (cascades and piecewise constant measures have few distinct box contents) gets the very value
// pow gave it before, and the sums stay the plain loop's bit for bit. A pass whose contents hardly
// repeat stops looking them up. For q = 0 the power is 1 whatever the content (pow(x, +-0) is 1
// for every x, a NaN included), without a call.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "grain/contents.hpp"
#include "legendre/bounds.hpp"
#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "support/threads.hpp"
#include "support/work_array.hpp"
#include "vortane/contents.h"
#include "vortane/grids.h"
#include "vortane/legendre.h"
#include "vortane/regression.h"

namespace {

namespace diag = vortane::diag;
using vortane::legendre::bounds_valid;
using vortane::WorkArray;

// m^q for the non-zero contents m of one pass, in the order the pass meets them.
class Powers {
 public:
  explicit Powers(double q) noexcept : q_(q), unit_(q == 0.0) {}

  double operator()(double m) noexcept {
    if (unit_) return 1.0;
    if (!lookup_) return std::pow(m, q_);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(m);
    const std::size_t slot = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    // After a trial, a pass whose contents repeat rarely computes its powers directly.
    if (asked_ < kTrial && ++asked_ == kTrial && found_ < kTrial / 4) lookup_ = false;
    if (keys_[slot] == bits) {
      if (asked_ < kTrial) ++found_;
      return values_[slot];
    }
    const double v = std::pow(m, q_);
    keys_[slot] = bits;
    values_[slot] = v;
    return v;
  }

 private:
  static constexpr int kSlotBits = 8;
  static constexpr int kTrial = 256;
  double q_;
  bool unit_;
  bool lookup_ = true;
  int asked_ = 0, found_ = 0;
  // Key 0 is the bits of +0, a content that is never raised: an empty slot.
  std::array<std::uint64_t, std::size_t{1} << kSlotBits> keys_{};
  std::array<double, std::size_t{1} << kSlotBits> values_{};
};

// A box size in samples: truncated, at most the whole length; 0 when it holds no whole sample.
int box_size(double size, int N) {
  if (!(size >= 1.0)) return 0;
  if (size >= N) return N;
  return static_cast<int>(size);
}

// A number of equal intervals of [0, 1] over N cells: truncated, 0 outside 1 ... N.
int interval_count(double count, int N) {
  if (!(count >= 1.0) || !(count < N + 1.0)) return 0;
  return static_cast<int>(count);
}

bool sizes_valid(int J, const double* sizes, int N) {
  for (int i = 0; i < J; ++i)
    if (box_size(sizes[i], N) == 0) return false;
  return true;
}

// The n contents of the n equal intervals of mu[0 ... N-1], in order.
void interval_contents(int N, const double* mu, int n, double* out) {
  for (int k = 0; k < n; ++k) {
    mfam_scan_restart = k == 0 ? 1 : 0;
    out[k] = MFAM_mu_P1d(N, mu, n);
  }
  mfam_scan_restart = 0;
}

// The n x n square contents of the Nx x Ny array (rows of Nx values), row band major, with
// work room for Ny n + Ny values. Needs n <= Nx and n <= Ny.
void square_contents(int Nx, int Ny, const double* mu, int n, double* squares, double* rows, double* column) {
  for (int y = 0; y < Ny; ++y) interval_contents(Nx, mu + static_cast<long>(Nx) * y, n, rows + static_cast<long>(n) * y);
  for (int k = 0; k < n; ++k) {
    for (int y = 0; y < Ny; ++y) column[y] = rows[static_cast<long>(n) * y + k];
    // Column k's n contents go to squares (l, k), l = 0 ... n-1.
    for (int l = 0; l < n; ++l) {
      mfam_scan_restart = l == 0 ? 1 : 0;
      squares[static_cast<long>(n) * l + k] = MFAM_mu_P1d(Ny, column, n);
    }
  }
  mfam_scan_restart = 0;
}

double power_sum(int count, const double* contents, double q) {
  Powers power(q);
  double z = 0.0;
  for (int b = 0; b < count; ++b)
    if (contents[b] != 0.0) z += power(contents[b]);
  return z;
}

// Z[j] = power_sum(count, contents, q[j]) for j = 0 ... Q-1, on the pool; false when stopped.
bool power_sums(long count, const double* contents, int Q, const double* q, double* Z) {
  return vortane::threads::parallel_for(static_cast<std::size_t>(Q), 8.0 * static_cast<double>(count),
                                        [&](std::size_t j) { Z[j] = power_sum(static_cast<int>(count), contents, q[j]); });
}

// The n x n partition functions of the plane for every count and exponent.
int squares_partition(int Nx, int Ny, const double* mu, int J, const double* counts, int Q, const double* q,
                      double* Z) {
  int largest = 0;
  for (int i = 0; i < J; ++i) {
    const int n = interval_count(counts[i], Nx < Ny ? Nx : Ny);
    if (n == 0) return diag::arguments_error("MFAL_mdZq2d");
    if (n > largest) largest = n;
  }
  WorkArray<double> squares(static_cast<std::size_t>(largest) * largest);
  WorkArray<double> rows(static_cast<std::size_t>(Ny) * largest);
  WorkArray<double> column(static_cast<std::size_t>(Ny));
  if (!squares || !rows || !column) return diag::malloc_error();
  for (int i = 0; i < J; ++i) {
    const vortane::progress::Item item(i, J);
    if (!item) return 0;
    const int n = static_cast<int>(counts[i]);
    square_contents(Nx, Ny, mu, n, squares.data(), rows.data(), column.data());
    if (!power_sums(static_cast<long>(n) * n, squares.data(), Q, q, Z + static_cast<long>(Q) * i)) return 0;
  }
  return 1;
}


}  // namespace

extern "C" {

VORTANE_API int MFAL_mdZSq1d(int N, const double* mu, short J, const double* sizes, short Q, const double* q,
                             double* Z) {
  if (N <= 0 || J <= 0 || Q <= 0 || mu == nullptr || sizes == nullptr || q == nullptr || Z == nullptr ||
      !sizes_valid(J, sizes, N))
    return diag::arguments_error("MFAL_mdZSq1d");
  // The box contents of a size do not depend on the exponent: they are summed once per size,
  // in the same order, and raised once per exponent.
  int most = 0;
  for (int i = 0; i < J; ++i) {
    const int s = box_size(sizes[i], N);
    const int boxes = N / s + (N % s != 0 ? 1 : 0);
    if (boxes > most) most = boxes;
  }
  WorkArray<double> contents(static_cast<std::size_t>(most));
  if (!contents) return diag::malloc_error();
  for (int i = 0; i < J; ++i) {
    const vortane::progress::Item item(i, J);
    if (!item) return 0;
    const int s = box_size(sizes[i], N);
    int boxes = 0;
    for (int start = 0; start < N; start += s) {
      const int length = s < N - start ? s : N - start;
      contents[static_cast<std::size_t>(boxes++)] = MFAM_mu_S1d(mu + start, length);
      if (s >= N - start) break;
    }
    if (!power_sums(boxes, contents.data(), Q, q, Z + Q * i)) return 0;
  }
  return 1;
}

VORTANE_API int MFAL_mdZPq1d(int N, const double* mu, short J, const double* counts, short Q, const double* q,
                             double* Z) {
  if (N <= 0 || J <= 0 || Q <= 0 || mu == nullptr || counts == nullptr || q == nullptr || Z == nullptr)
    return diag::arguments_error("MFAL_mdZPq1d");
  for (int i = 0; i < J; ++i)
    if (interval_count(counts[i], N) == 0) return diag::arguments_error("MFAL_mdZPq1d");
  // The n interval contents do not depend on the exponent: one scan per count, raised once per
  // exponent.
  int most = 0;
  for (int i = 0; i < J; ++i) most = std::max(most, interval_count(counts[i], N));
  WorkArray<double> contents(static_cast<std::size_t>(most));
  if (!contents) return diag::malloc_error();
  for (int i = 0; i < J; ++i) {
    const vortane::progress::Item item(i, J);
    if (!item) return 0;
    const int n = interval_count(counts[i], N);
    interval_contents(N, mu, n, contents.data());
    if (!power_sums(n, contents.data(), Q, q, Z + Q * i)) return 0;
  }
  return 1;
}

VORTANE_API int MFAL_mdZq1d(int N, const double* mu, int kind, short J, double smin, double smax, double pmin,
                            double pmax, double* scales, short Q, const double* q, double* Z) {
  if (N <= 0 || mu == nullptr || J <= 0 || scales == nullptr || !bounds_valid(N, kind, smin, smax, pmin, pmax) ||
      Q <= 0 || q == nullptr || Z == nullptr)
    return diag::arguments_error("MFAL_mdZq1d");
  if (kind == 0) {
    if (!MFAM_decsizespace(N, J, smin, smax, scales)) return diag::error("MFAM_decsizespace");
    if (!MFAL_mdZSq1d(N, mu, J, scales, Q, q, Z)) return diag::error("MFAL_mdZSq1d");
    for (int i = 0; i < J; ++i) scales[i] = scales[i] / smin;
  } else {
    if (!MFAM_partspace(N, kind, J, pmin, pmax, scales)) return diag::error("MFAM_partspace");
    if (!MFAL_mdZPq1d(N, mu, J, scales, Q, q, Z)) return diag::error("MFAL_mdZPq1d");
    for (int i = 0; i < J; ++i) scales[i] = pmax / scales[i];
  }
  return 1;
}

VORTANE_API int MFAL_mdZSq2d(int Nx, int Ny, const double* mu, int J, const double* sizes, int Q, const double* q,
                             double* Z) {
  if (Nx <= 0 || Ny <= 0 || J <= 0 || Q <= 0 || mu == nullptr || sizes == nullptr || q == nullptr ||
      Z == nullptr || !sizes_valid(J, sizes, Nx > Ny ? Nx : Ny))
    return diag::arguments_error("MFAL_mdZSq2d");
  // The contents of a size's boxes are summed once, row band by row band on the pool, in the
  // order of the sum over the boxes; then raised once per exponent.
  const int most_side = Nx > Ny ? Nx : Ny;
  long most = 0;
  for (int i = 0; i < J; ++i) {
    const long s = box_size(sizes[i], most_side);
    most = std::max(most, ((Nx + s - 1) / s) * ((Ny + s - 1) / s));
  }
  WorkArray<double> contents(static_cast<std::size_t>(most));
  if (!contents) return diag::malloc_error();
  for (int i = 0; i < J; ++i) {
    const vortane::progress::Item item(i, J);
    if (!item) return 0;
    const int s = box_size(sizes[i], most_side);
    const int across = (Nx + s - 1) / s, down = (Ny + s - 1) / s;
    const bool summed = vortane::threads::parallel_for(
        static_cast<std::size_t>(down), static_cast<double>(s) * Nx, [&](std::size_t band) {
          const int y0 = static_cast<int>(band) * s;
          const int height = s < Ny - y0 ? s : Ny - y0;
          double* out = contents.data() + static_cast<long>(across) * static_cast<long>(band);
          for (int b = 0; b < across; ++b) {
            const int x0 = b * s;
            const int width = s < Nx - x0 ? s : Nx - x0;
            out[b] = MFAM_mu_S2d(mu + static_cast<long>(Nx) * y0 + x0, width, height, Nx);
          }
        });
    if (!summed || !power_sums(static_cast<long>(across) * down, contents.data(), Q, q, Z + static_cast<long>(Q) * i))
      return 0;
  }
  return 1;
}

VORTANE_API int MFAL_mdZq2d(int Nx, int Ny, const double* mu, int kind, short J, double smin, double smax,
                            double pmin, double pmax, double* scales, short Q, const double* q, double* Z) {
  if (Nx <= 0 || Ny <= 0 || J <= 0 || scales == nullptr || !bounds_valid(Nx, kind, smin, smax, pmin, pmax) ||
      (kind != 0 && !(pmax <= Ny)) || Q <= 0 || q == nullptr || Z == nullptr)
    return diag::arguments_error("MFAL_mdZq2d");
  if (kind == 0) {
    if (!MFAM_decsizespace(Nx, J, smin, smax, scales)) return diag::error("MFAM_decsizespace");
    if (!MFAL_mdZSq2d(Nx, Ny, mu, J, scales, Q, q, Z)) return diag::error("MFAL_mdZSq2d");
    for (int i = 0; i < J; ++i) scales[i] = scales[i] / smin;
  } else {
    if (!MFAM_partspace(Nx, kind, J, pmin, pmax, scales)) return diag::error("MFAM_partspace");
    if (mu == nullptr) return diag::arguments_error("MFAL_mdZq2d");
    if (!squares_partition(Nx, Ny, mu, J, scales, Q, q, Z)) return 0;
    for (int i = 0; i < J; ++i) scales[i] = pmax / scales[i];
  }
  return 1;
}

VORTANE_API int MFAL_dtq(short J, const double* scales, int Q, const double* q, const double* Z, int lrkind,
                         double* tau) {
  if (J <= 0 || Q <= 0 || scales == nullptr || q == nullptr || Z == nullptr || tau == nullptr)
    return diag::arguments_error("MFAL_dtq");
  WorkArray<double> X(J), Y(J), fitted(J), residuals(J);
  if (!X || !Y || !fitted || !residuals) return diag::malloc_error();
  for (int i = 0; i < J; ++i) X[i] = std::log(scales[i]);
  for (int j = 0; j < Q; ++j) {
    for (int i = 0; i < J; ++i) Y[i] = std::log(Z[static_cast<long>(Q) * i + j]);
    double slope = 0.0, intercept = 0.0, mse = 0.0;
    if (!MFAM_lslr(J, X.data(), Y.data(), &slope, &intercept, fitted.data(), residuals.data(), &mse))
      return diag::error("MFAM_lslr");
    tau[j] = slope;
  }
  return 1;
}

}  // extern "C"
