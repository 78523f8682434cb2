// The continuous wavelet transform by direct periodic correlation.
//
// At each scale a of a geometric grid the mother wavelet psi is sampled on the integers of its
// scaled support, psi(t / a) / a for t = floor(a xmin) ... ceil(a xmax), and the signal is
// correlated with it, without decimation and with periodic extension:
//
//     W(a, i) = sum_t psi(t / a) / a  x[(i + t) mod N]
//
// The transform copies the signal once per scale into its periodic extension
// x[N - L] ... x[N - 1] | x[0] ... x[N - 1] | x[0] ... x[R - 1], after which every output,
// border ones included, is a plain sum over a contiguous window, run eight or sixteen outputs
// at a time; each output's sum runs over the taps in increasing order, as CWT1D_Filtrage's does,
// so the two give the same values to the bit. The scales are computed on the pool; the wavelet
// functions only read cwt_sigma and cwt_f0, which nothing writes while a transform runs.
#include <climits>
#include <cmath>
#include <cstring>

#include "support/diagnostics.hpp"
#include "support/threads.hpp"
#include "support/work_array.hpp"
#include "vortane/cwt.h"
#include "vortane/wavelets.h"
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

// One scale: sample psi at a, extend x by the filter's extents, correlate into y.
int one_scale(const double* x, int N, double* y, const ondelette* w, filtreCWT* f, double a, double (*psi)(double),
              double* ext) {
  if (!sample(w, f, a, psi, "CWT1D_WT")) return 0;
  const long lo = -static_cast<long>(f->gauche);
  const long span = static_cast<long>(N) + (f->taille > 0 ? f->taille - 1 : 0);
  for (long u = 0; u < span; ++u) {
    const long r = u + lo;
    ext[u] = r >= 0 && r < N ? x[r] : x[CWT1D_Periodisation(static_cast<int>(r), N)];
  }
  correlate_run(f->coef, ext, f->taille, y, 1, static_cast<std::size_t>(N), false);
  return 1;
}

}  // namespace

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
  // The largest filter of the walk sizes the extension; a filter beyond the record is refused
  // before anything is written.
  const double largest = largest_sampled_size(*wavelet, smin, smax, Nscales);
  if (largest < 0) return vortane::diag::arguments_error("CWT1D_WT");
  // The scales are independent: each (part, scale) on the pool, with its own filter and
  // extension, the real part's scales first as one thread takes them. The caller's filter ends
  // as the last one sampled.
  const std::size_t n = static_cast<std::size_t>(N);
  vortane::WorkArray<double> scale(static_cast<std::size_t>(Nscales));
  if (!scale) return vortane::diag::malloc_error();
  walk_scales(smin, smax, Nscales, [&](int i, double a) { scale[static_cast<std::size_t>(i)] = a; });
  const std::size_t parts = im != nullptr ? 2 : 1;
  const std::size_t items = parts * static_cast<std::size_t>(Nscales);
  const std::size_t extent = n + static_cast<std::size_t>(largest);
  vortane::threads::PerThread<filtreCWT> filters(1);
  vortane::threads::PerThread<double> extensions(extent);
  const bool ok = vortane::threads::parallel_for(items, static_cast<double>(n) * (largest + 1), [&](std::size_t k) {
    const std::size_t i = k % static_cast<std::size_t>(Nscales);
    const bool real = k < static_cast<std::size_t>(Nscales);
    filtreCWT* const f = k + 1 == items ? filter : filters.get();
    double* const ext = extensions.get();
    if (f == nullptr || ext == nullptr) return vortane::diag::malloc_error(), false;
    return one_scale(x, N, (real ? re : im) + i * n, wavelet, f, scale[i], real ? wavelet->reel : wavelet->imag,
                     ext) != 0;
  });
  return ok ? 1 : 0;
}

}  // extern "C"
