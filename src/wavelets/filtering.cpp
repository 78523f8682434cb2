// Periodic filtering through fixed blocks.
//
// Every transform here is built of sums y(o) = sum_t c[t] X(s o + lo + t), where X is a signal
// extended by the border map per (periodic: ... x[n-2] x[n-1] | x[0] ... x[n-1] | x[0] x[1] ...)
// and s = 2 for an analysis step, 1 for a synthesis phase or the continuous transform.
//
// Undecimated sums (s = 1) read the signal directly wherever the whole window lies inside it and
// call per only for the few outputs near the ends. Decimated sums read every other sample; to
// give the vector loops contiguous data, a block of the extended signal is copied once into its
// even and odd samples, after which tap j of output k reads entry k + (j + L) / 2 of one of them:
//
//     X: x0 x1 x2 x3 x4 x5 ...    even: x0 x2 x4 ...    y(k) = ... + f(j) X(2k + j) + ...
//                                  odd:  x1 x3 x5 ...
//
// Across many lines (the columns and rows of an image), a block of eight lines is interleaved
// so that one vector holds the same sample of eight lines, and each lane sums its own line. The
// blocks live on the stack: nothing here allocates, and border handling stays out of the inner
// loops. The values summed, and the order of each sum, are those of the plain loop over j.
#include "wavelets/filtering.hpp"

#include <algorithm>
#include <cstring>

#include "support/threads.hpp"
#include "wavelets/kernels.hpp"

namespace vortane::wavelets {

namespace {

// Extended sample r of a signal of n values: read directly inside, through per outside.
inline double sample(const double* x, long r, int n, WT_per_fn per) noexcept {
  return r >= 0 && r < n ? x[r] : x[per(static_cast<int>(r), n)];
}

// Doubles of the block of analyse: two halves of kAnalysisBlock / 2.
constexpr int kAnalysisBlock = 2048;
// Rows of kLanes values of the block of filter_lines.
constexpr int kLineRows = 512;

}  // namespace

bool valid_filter(const filtre* f) noexcept {
  if (f == nullptr) return false;
  if (f->taille < 0 || f->taille > WT_FILTER_CAPACITY) return false;
  if (f->gauche < kMinExtent - 1 || f->droite < kMinExtent) return false;
  return static_cast<long>(f->gauche) + f->droite + 1 == f->taille;
}

void conjugate(const filtre& h, filtre& g) noexcept {
  std::memset(g.nom, 0, sizeof g.nom);
  g.taille = h.taille;
  g.gauche = h.droite - 1;
  g.droite = h.gauche + 1;
  double sign = (h.droite - 1) % 2 == 0 ? 1.0 : -1.0;
  for (int k = h.taille - 1; k >= 0; --k) {
    g.coef[h.taille - 1 - k] = sign * h.coef[k];
    sign = -sign;
  }
}

void phases(const filtre& f, Phase& p0, Phase& p1) noexcept {
  p0.count = p1.count = 0;
  p0.lo = p1.lo = 0;
  for (int k = f.taille - 1; k >= 0; --k) {
    const int j = k - f.gauche;
    if (j % 2 == 0) {
      if (p0.count == 0) p0.lo = -j / 2;
      p0.coef[p0.count++] = f.coef[k];
    } else {
      if (p1.count == 0) p1.lo = (1 - j) / 2;
      p1.coef[p1.count++] = f.coef[k];
    }
  }
}

void synthesis_phases(const filtre& h, Phase (&hp)[2], Phase (&gp)[2]) noexcept {
  filtre g;
  conjugate(h, g);
  phases(h, hp[0], hp[1]);
  phases(g, gp[0], gp[1]);
}

void analyse(const double* x, int n, const filtre* const* f, double* const* y, int nf, WT_per_fn per) noexcept {
  const long K = (static_cast<long>(n) + 1) / 2;
  int lmax = 0, rmax = 0;
  bool any = false;
  for (int i = 0; i < nf; ++i) {
    if (f[i]->taille == 0) {
      std::fill(y[i], y[i] + K, 0.0);
      continue;
    }
    lmax = any ? std::max(lmax, f[i]->gauche) : f[i]->gauche;
    rmax = any ? std::max(rmax, f[i]->droite) : f[i]->droite;
    any = true;
  }
  if (!any) return;  // only empty filters
  const long span = static_cast<long>(lmax) + rmax;  // >= 0 since some taille >= 1
  const long chunk = std::min<long>(512, (kAnalysisBlock - span - 2) / 2);
  alignas(32) double block[kAnalysisBlock];
  double* even = block;
  double* odd = block + kAnalysisBlock / 2;
  const double* src[WT_FILTER_CAPACITY];

  for (long k0 = 0; k0 < K; k0 += chunk) {
    const long k1 = std::min(K, k0 + chunk);
    const long t0 = 2 * k0 - lmax;
    const long count = 2 * (k1 - 1 - k0) + span + 1;  // samples t0 ... 2(k1 - 1) + rmax
    // Samples t0 + u inside [0, n) are copied in pairs; the others come through per.
    const long inside_lo = std::clamp(-t0, 0L, count), inside_hi = std::clamp(static_cast<long>(n) - t0, inside_lo, count);
    long u = 0;
    for (; u < inside_lo; ++u) (u % 2 == 0 ? even : odd)[u / 2] = sample(x, t0 + u, n, per);
    if (u % 2 == 1 && u < inside_hi) {
      odd[u / 2] = x[t0 + u];
      ++u;
    }
    const long pairs = (inside_hi - u) / 2;
    deinterleave(x + (t0 + u), even + u / 2, odd + u / 2, static_cast<std::size_t>(pairs));
    u += 2 * pairs;
    for (; u < count; ++u) (u % 2 == 0 ? even : odd)[u / 2] = sample(x, t0 + u, n, per);
    for (int i = 0; i < nf; ++i) {
      const filtre& g = *f[i];
      if (g.taille == 0) continue;
      for (int t = 0; t < g.taille; ++t) {
        const int shifted = t - g.gauche + lmax;  // j + lmax, j = t - L
        src[t] = (shifted % 2 == 0 ? even : odd) + shifted / 2;
      }
      correlate(g.coef, src, g.taille, y[i] + k0, 1, static_cast<std::size_t>(k1 - k0), false);
    }
  }
}

void correlate_periodic(const double* x, int n, const double* c, int lo, int T, double* y, std::ptrdiff_t ystride,
                        std::size_t K, bool add, WT_per_fn per) noexcept {
  const long k = static_cast<long>(K);
  const long first = std::min(k, std::max(0L, -static_cast<long>(lo)));
  const long last = std::max(first, std::min(k, static_cast<long>(n) - lo - T + 1));  // interior: [first, last)
  auto border = [&](long i) {
    double acc = 0.0;
    for (int t = 0; t < T; ++t) acc = acc + c[t] * sample(x, i + lo + t, n, per);
    double& out = y[i * ystride];
    out = add ? out + acc : acc;
  };
  for (long i = 0; i < first; ++i) border(i);
  if (last > first)
    correlate_run(c, x + first + lo, T, y + first * ystride, ystride, static_cast<std::size_t>(last - first), add);
  for (long i = last; i < k; ++i) border(i);
}

void filter_lines(const double* in, int len, std::ptrdiff_t line_stride, int count, int s, const LineFilter* f,
                  int nf, WT_per_fn per) noexcept {
  long lo_min = 0, hi_max = 0, kmax = 0;
  bool any = false;
  for (int i = 0; i < nf; ++i) {
    if (f[i].K == 0) continue;
    const long lo = f[i].lo, hi = static_cast<long>(f[i].lo) + f[i].T - 1;
    lo_min = any ? std::min(lo_min, lo) : lo;
    hi_max = any ? std::max(hi_max, hi) : hi;
    kmax = std::max(kmax, static_cast<long>(f[i].K));
    any = true;
  }
  if (!any) return;
  const long span = std::max(0L, hi_max - lo_min);
  const long chunk = std::min<long>(128, (kLineRows - span - 1) / s + 1);
  if (chunk < 1) return;  // windows wider than the block: never for valid filters
  // Each group of eight lines writes its own columns of the outputs: the groups run on the pool.
  long taps = 0;
  for (int i = 0; i < nf; ++i) taps += f[i].T;
  const std::size_t groups = (static_cast<std::size_t>(count) + kLanes - 1) / kLanes;
  threads::parallel_for(groups, static_cast<double>(kLanes) * static_cast<double>(kmax) * static_cast<double>(taps + 1),
                        [&](std::size_t group) {
    alignas(32) double block[kLineRows * kLanes];
    const int c0 = static_cast<int>(group) * kLanes;
    const int lanes = std::min(kLanes, count - c0);
    for (long o0 = 0; o0 < kmax; o0 += chunk) {
      const long o1 = std::min(kmax, o0 + chunk);
      const long r0 = s * o0 + lo_min;
      const long rows = s * (o1 - 1 - o0) + span + 1;
      const long inside_lo = std::clamp(-r0, 0L, rows), inside_hi = std::clamp(static_cast<long>(len) - r0, inside_lo, rows);
      if (lanes == kLanes) {
        // A full group: rows of eight samples, one from each line, written whole.
        const double* line[kLanes];
        for (int l = 0; l < kLanes; ++l) line[l] = in + static_cast<std::ptrdiff_t>(c0 + l) * line_stride;
        for (long u = 0; u < rows; ++u) {
          double* row = block + u * kLanes;
          if (u >= inside_lo && u < inside_hi)
            for (int l = 0; l < kLanes; ++l) row[l] = line[l][r0 + u];
          else
            for (int l = 0; l < kLanes; ++l) row[l] = sample(line[l], r0 + u, len, per);
        }
      }
      for (int l = lanes == kLanes ? kLanes : 0; l < kLanes; ++l) {
        double* column = block + l;
        if (l >= lanes) {
          for (long u = 0; u < rows; ++u) column[u * kLanes] = 0.0;
          continue;
        }
        const double* line = in + static_cast<std::ptrdiff_t>(c0 + l) * line_stride;
        long u = 0;
        for (; u < inside_lo; ++u) column[u * kLanes] = sample(line, r0 + u, len, per);
        for (; u < inside_hi; ++u) column[u * kLanes] = line[r0 + u];
        for (; u < rows; ++u) column[u * kLanes] = sample(line, r0 + u, len, per);
      }
      for (int i = 0; i < nf; ++i) {
        const LineFilter& g = f[i];
        const long gk = std::min(static_cast<long>(g.K), o1);
        if (gk <= o0) continue;
        correlate_lanes(g.coef, g.T, block + (s * o0 + g.lo - r0) * kLanes, s, g.out + o0 * g.ostride + c0,
                        g.ostride, static_cast<std::size_t>(gk - o0), lanes, g.add);
      }
    }
  });
}

}  // namespace vortane::wavelets
