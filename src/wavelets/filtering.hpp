// Periodic filtering on plain arrays, shared by the 1D, 2D and continuous transforms: the
// filter checks, the conjugate and phase filters, and the three loops every transform is made
// of (decimating analysis of one signal, undecimated correlation of one signal, and either of
// them across many lines at once). None of them allocates: they work through fixed blocks on
// the stack, so the exported routines that have no failure path keep none.
#pragma once

#include <cstddef>

#include "vortane/wavelets.h"

namespace vortane::wavelets {

// Extents below this are refused: the centre of a filter lies at most this far outside its
// coefficients, which keeps every index of the loops well inside int. A record's left extent may
// go one lower, to -51, since the conjugate of a filter with right extent -50 has left extent -51.
inline constexpr int kMinExtent = -50;
// Signals longer than this are refused (indices i + j must stay inside int).
inline constexpr int kMaxLength = 0x3fffffff;

// A record whose size, extents and count agree and fit the record: gauche >= kMinExtent - 1,
// droite >= kMinExtent, so the conjugate of a valid filter is valid.
bool valid_filter(const filtre* f) noexcept;
// Conjugate (high-pass) filter: g(j) = (-1)^j h(1 - j), j = 1 - R ... L + 1.
void conjugate(const filtre& h, filtre& g) noexcept;

// A phase of a filter, P(m) for m = lo ... lo + count - 1 (count may be 0).
struct Phase {
  double coef[WT_FILTER_CAPACITY];
  int lo = 0;
  int count = 0;
};
// P0(m) = f(-2m) and P1(m) = f(1 - 2m), each over exactly the m where f has a coefficient.
void phases(const filtre& f, Phase& p0, Phase& p1) noexcept;
// The phases of h and of its conjugate g, the two filters of every inverse transform.
void synthesis_phases(const filtre& h, Phase (&hp)[2], Phase (&gp)[2]) noexcept;

// y[f][k] = sum_{j = -L ... R} f(j) x[per(2k + j, n)] for k = 0 ... (n + 1)/2 - 1, for each of
// nf (at most 2) valid filters over the same signal.
void analyse(const double* x, int n, const filtre* const* f, double* const* y, int nf, WT_per_fn per) noexcept;

// y[i * ystride] = sum_{t = 0 ... T-1} c[t] x[per(i + lo + t, n)] for i = 0 ... K-1 (added to y
// with add). The interior, where every index lies in [0, n), reads x directly.
void correlate_periodic(const double* x, int n, const double* c, int lo, int T, double* y, std::ptrdiff_t ystride,
                        std::size_t K, bool add, WT_per_fn per) noexcept;

// One filter applied across lines: for line c and o = 0 ... K-1,
//   out[o * ostride + c] = sum_{t < T} coef[t] X_c(s o + lo + t)    (or += with add),
// X_c(r) = line c at per(r, len). T <= WT_FILTER_CAPACITY; lo within +-4 WT_FILTER_CAPACITY.
struct LineFilter {
  const double* coef;
  int lo;
  int T;
  double* out;
  std::ptrdiff_t ostride;
  std::size_t K;
  bool add;
};
// count lines of len values, line c at in + c * line_stride; s = 2 decimates, s = 1 does not.
void filter_lines(const double* in, int len, std::ptrdiff_t line_stride, int count, int s, const LineFilter* f,
                  int nf, WT_per_fn per) noexcept;

}  // namespace vortane::wavelets
