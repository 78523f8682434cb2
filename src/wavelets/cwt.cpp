// The continuous wavelet transform by direct periodic correlation.
//
// At each scale a of a geometric grid the mother wavelet psi is sampled on the integers of its
// scaled support, psi(t / a) / a for t = floor(a xmin) ... ceil(a xmax), and the signal is
// correlated with it, without decimation and with periodic extension:
//
//     W(a, i) = sum_t psi(t / a) / a  x[(i + t) mod N]
//
// The times are taken in blocks, each block through every scale: the block's stretch of the
// signal is copied into its periodic extension by the filter's extents (for the whole signal,
// x[N - L] ... x[N - 1] | x[0] ... x[N - 1] | x[0] ... x[R - 1]), after which every output,
// border ones included, is a plain sum over a contiguous window, run many outputs at a time;
// each output's sum runs over the taps in increasing order, as CWT1D_Filtrage's does, so the two
// give the same values to the bit, whatever the blocks. The blocks are computed on the pool and
// write straight into the layout the caller asks for (scale-major for CWT1D_WT, the host's rows
// of scales for the command); the wavelet functions only read cwt_sigma and cwt_f0, which
// nothing writes while a transform runs.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "support/diagnostics.hpp"
#include "support/threads.hpp"
#include "support/work_array.hpp"
#include "vortane/cwt.h"
#include "vortane/wavelets.h"
#include "wavelets/cwt.hpp"
#include "wavelets/cwt_scales.hpp"
#include "wavelets/filtering.hpp"
#include "wavelets/kernels.hpp"

extern "C" {
double cwt_sigma = 1.0;
double cwt_f0 = 0.0;
}

namespace {

using namespace vortane::wavelets;

constexpr double kTwoPi = 6.283185303;

int sample(const ondelette* w, filtreCWT* f, double a, double (*psi)(double), const char* name) {
  double lo = 0, hi = 0;
  if (w == nullptr || f == nullptr || psi == nullptr || !sampled_support(*w, a, lo, hi) ||
      (hi >= lo && hi - lo + 1 > CWT_FILTER_CAPACITY))
    return vortane::diag::arguments_error(name);
  int k = 0;
  for (double t = lo; t <= hi; t += 1.0) f->coef[k++] = psi(t / a) * (1 / a);
  f->gauche = static_cast<int>(-lo);
  f->droite = static_cast<int>(hi);
  f->taille = k;
  return 1;
}

bool valid_filter(const filtreCWT* f) {
  return f != nullptr && f->taille >= 0 && f->taille <= CWT_FILTER_CAPACITY && std::fabs(double(f->gauche)) <= kMaxCwtExtent &&
         std::fabs(double(f->droite)) <= kMaxCwtExtent;
}

}  // namespace

namespace vortane::wavelets {

int transform(const double* x, int N, double* re, double* im, const ondelette& w, double smin, double smax,
              int Nscales, std::ptrdiff_t scale_stride, std::ptrdiff_t time_stride, filtreCWT* last) noexcept {
  // The largest filter of the walk sizes the extension; a filter beyond the record is refused
  // before anything is written.
  const double largest = largest_sampled_size(w, smin, smax, Nscales);
  if (largest < 0) return vortane::diag::arguments_error("CWT1D_WT");
  vortane::WorkArray<double> scale(static_cast<std::size_t>(Nscales));
  if (!scale) return vortane::diag::malloc_error();
  walk_scales(smin, smax, Nscales, [&](int i, double a) { scale[static_cast<std::size_t>(i)] = a; });
  // Items are (part, block of times), each through every scale: its filter sampled, the block's
  // stretch of the signal extended by the filter's extents, the block's outputs correlated.
  const auto n = static_cast<std::size_t>(N);
  const std::size_t block =
      std::min(n, std::clamp<std::size_t>(n / (4 * static_cast<std::size_t>(threads::count())), 1024, 16384));
  const std::size_t blocks = (n + block - 1) / block;
  const std::size_t parts = im != nullptr ? 2 : 1;
  threads::PerThread<filtreCWT> filters(1);
  threads::PerThread<double> extensions(block + static_cast<std::size_t>(largest));
  const double cost = static_cast<double>(block) * (largest + 1) * Nscales;
  const bool ok = threads::parallel_for(parts * blocks, cost, [&](std::size_t k) {
    const bool real = k < blocks;
    const std::size_t t0 = (k % blocks) * block;
    const std::size_t count = std::min(block, n - t0);
    filtreCWT* const f = filters.get();
    double* const ext = extensions.get();
    if (f == nullptr || ext == nullptr) return vortane::diag::malloc_error(), false;
    double* const out = (real ? re : im) + static_cast<std::ptrdiff_t>(t0) * time_stride;
    for (int i = 0; i < Nscales; ++i) {
      if (!sample(&w, f, scale[static_cast<std::size_t>(i)], real ? w.reel : w.imag, "CWT1D_WT")) return false;
      const long lo = static_cast<long>(t0) - f->gauche;
      const long span = static_cast<long>(count) + (f->taille > 0 ? f->taille - 1 : 0);
      for (long u = 0; u < span; ++u) {
        const long r = u + lo;
        ext[u] = r >= 0 && r < N ? x[r] : x[CWT1D_Periodisation(static_cast<int>(r), N)];
      }
      correlate_run(f->coef, ext, f->taille, out + i * scale_stride, time_stride, count, false);
    }
    return true;
  });
  if (!ok) return 0;
  // The caller's record ends as the last filter of the walk.
  if (last != nullptr && !sample(&w, last, scale[static_cast<std::size_t>(Nscales - 1)], im != nullptr ? w.imag : w.reel,
                                 "CWT1D_WT"))
    return 0;
  return 1;
}

}  // namespace vortane::wavelets

extern "C" {

VORTANE_API double CWT1D_MexHat(double x) {
  const double s = cwt_sigma;
  return std::exp(-(x * x) / (2 * (s * s))) * (std::sqrt(std::exp(1.0)) / (2 * s)) * ((x * x) / (s * s) - 1);
}

VORTANE_API double CWT1D_MorletReel(double x) {
  const double s = cwt_sigma;
  return std::exp(-(x * x) / (2 * (s * s))) * (1 / (std::sqrt(kTwoPi) * s)) * std::cos(kTwoPi * cwt_f0 * x);
}

VORTANE_API double CWT1D_MorletComplexe(double x) {
  const double s = cwt_sigma;
  return std::exp(-(x * x) / (2 * (s * s))) * (1 / (std::sqrt(kTwoPi) * s)) * std::sin(kTwoPi * cwt_f0 * x);
}

VORTANE_API int CWT1D_Periodisation(int i, int n) { return WT_Periodisation(i, n); }

VORTANE_API int CWT1D_Taille_WT(int N, int Nscales) {
  const long long size = static_cast<long long>(N) * Nscales;
  return size > INT_MAX || size < INT_MIN ? -1 : static_cast<int>(size);
}

VORTANE_API int CWT1D_CreerFiltreReel(const ondelette* wavelet, filtreCWT* filter, double a) {
  return sample(wavelet, filter, a, wavelet != nullptr ? wavelet->reel : nullptr, "CWT1D_CreerFiltreReel");
}

VORTANE_API int CWT1D_CreerFiltreComplexe(const ondelette* wavelet, filtreCWT* filter, double a) {
  return sample(wavelet, filter, a, wavelet != nullptr ? wavelet->imag : nullptr, "CWT1D_CreerFiltreComplexe");
}

VORTANE_API void CWT1D_Filtrage(const double* x, double* y, int N, const filtreCWT* filter, int (*per)(int, int)) {
  if (x == nullptr || y == nullptr || per == nullptr || N < 1 || N > kMaxLength || !valid_filter(filter)) return;
  correlate_periodic(x, N, filter->coef, -filter->gauche, filter->taille, y, 1, static_cast<std::size_t>(N), false, per);
}

VORTANE_API int CWT1D_WT(const double* x, int N, double* re, double* im, const ondelette* wavelet, filtreCWT* filter,
                         double smin, double smax, int Nscales) {
  if (x == nullptr || re == nullptr || wavelet == nullptr || wavelet->reel == nullptr || filter == nullptr || N < 1 ||
      N > kMaxLength || Nscales < 1 || (im != nullptr && wavelet->imag == nullptr))
    return vortane::diag::arguments_error("CWT1D_WT");
  return transform(x, N, re, im, *wavelet, smin, smax, Nscales, N, 1, filter);
}

}  // extern "C"
