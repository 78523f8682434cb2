// Sums of products over filter taps, vectorised across outputs.
//
// A filter of T taps applied at K output positions is K independent sums of T products. The
// order of the products inside each sum is fixed (increasing tap, from 0), so the loops keep
// every output in its own vector lane and walk the taps in order for a block of outputs at a
// time: each lane performs exactly the multiplications and additions of the scalar loop, in the
// same order, and rounds the same way (the build never contracts a product and a sum into one
// fused operation). Blocks that do not fill the vectors fall back to the scalar loop.
//
// The loops are compiled twice, for AVX2 and for the baseline instruction set, and the loader
// picks the version the processor runs.
#include "wavelets/kernels.hpp"

#include <cstring>

// The vector helpers are inline and internal: no vector crosses a real call boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vortane::wavelets {

namespace {

typedef double v4 __attribute__((vector_size(32)));
// The same vector read from or written to any 8-byte aligned doubles.
typedef double v4_unaligned __attribute__((vector_size(32), aligned(8), may_alias));

// Macros, not functions: no vector value is passed to or returned from a function, so the
// baseline clone does not depend on how vectors cross calls without AVX.
#define VORTANE_LOAD4(p) (*reinterpret_cast<const v4_unaligned*>(p))
#define VORTANE_STORE4(p, v) (*reinterpret_cast<v4_unaligned*>(p) = (v))

}  // namespace

// The loop of correlate and correlate_run; src(t) gives the values of tap t.
template <class Source>
__attribute__((always_inline)) inline void correlate_body(const double* c, Source src, int T, double* y,
                                                          std::ptrdiff_t ystride, std::size_t K, bool add) noexcept {
  // Blocks of 32 outputs: eight independent chains of additions keep the adders busy.
  constexpr std::size_t kBlock = 32;
  std::size_t k = 0;
  auto put = [&](const double* r, std::size_t count) {
    double* out = y + static_cast<std::ptrdiff_t>(k) * ystride;
    if (!add && ystride == 1) {
      std::memcpy(out, r, count * sizeof(double));
    } else if (add) {
      for (std::size_t b = 0; b < count; ++b) out[static_cast<std::ptrdiff_t>(b) * ystride] += r[b];
    } else {
      for (std::size_t b = 0; b < count; ++b) out[static_cast<std::ptrdiff_t>(b) * ystride] = r[b];
    }
  };
  for (; k + kBlock <= K; k += kBlock) {
    v4 a0 = {0, 0, 0, 0}, a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    for (int t = 0; t < T; ++t) {
      const double* p = src(t) + k;
      const v4 cv = {c[t], c[t], c[t], c[t]};
      a0 = a0 + cv * VORTANE_LOAD4(p);
      a1 = a1 + cv * VORTANE_LOAD4(p + 4);
      a2 = a2 + cv * VORTANE_LOAD4(p + 8);
      a3 = a3 + cv * VORTANE_LOAD4(p + 12);
      a4 = a4 + cv * VORTANE_LOAD4(p + 16);
      a5 = a5 + cv * VORTANE_LOAD4(p + 20);
      a6 = a6 + cv * VORTANE_LOAD4(p + 24);
      a7 = a7 + cv * VORTANE_LOAD4(p + 28);
    }
    double r[kBlock];
    VORTANE_STORE4(r, a0);
    VORTANE_STORE4(r + 4, a1);
    VORTANE_STORE4(r + 8, a2);
    VORTANE_STORE4(r + 12, a3);
    VORTANE_STORE4(r + 16, a4);
    VORTANE_STORE4(r + 20, a5);
    VORTANE_STORE4(r + 24, a6);
    VORTANE_STORE4(r + 28, a7);
    put(r, kBlock);
  }
  // Then four at a time.
  for (; k + 4 <= K; k += 4) {
    v4 a0 = {0, 0, 0, 0};
    for (int t = 0; t < T; ++t) {
      const v4 cv = {c[t], c[t], c[t], c[t]};
      a0 = a0 + cv * VORTANE_LOAD4(src(t) + k);
    }
    double r[4];
    VORTANE_STORE4(r, a0);
    put(r, 4);
  }
  for (; k < K; ++k) {
    double acc = 0.0;
    for (int t = 0; t < T; ++t) acc = acc + c[t] * src(t)[k];
    double& out = y[static_cast<std::ptrdiff_t>(k) * ystride];
    out = add ? out + acc : acc;
  }
}

// ThreadSanitizer's instrumentation of the clones' resolver runs before its own start-up: that
// build keeps the default version alone (the same bits).
#if defined(__SANITIZE_THREAD__)
#define VORTANE_CLONES
#else
#define VORTANE_CLONES __attribute__((target_clones("avx2", "default")))
#endif

VORTANE_CLONES
void correlate(const double* c, const double* const* src, int T, double* y, std::ptrdiff_t ystride, std::size_t K,
               bool add) noexcept {
  correlate_body(c, [src](int t) { return src[t]; }, T, y, ystride, K, add);
}

VORTANE_CLONES
void correlate_run(const double* c, const double* x, int T, double* y, std::ptrdiff_t ystride, std::size_t K,
                   bool add) noexcept {
  correlate_body(c, [x](int t) { return x + t; }, T, y, ystride, K, add);
}

VORTANE_CLONES
void correlate_lanes(const double* c, int T, const double* buf, int s, double* out, std::ptrdiff_t ostride,
                     std::size_t K, int lanes, bool add) noexcept {
  static_assert(kLanes == 8, "two vectors of four lanes");
  const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(s) * kLanes;
  std::size_t o = 0;
  // Two outputs at a time: four independent chains of additions.
  for (; o + 2 <= K; o += 2) {
    const double* p = buf + static_cast<std::ptrdiff_t>(o) * step;
    const double* q = p + step;
    v4 a0 = {0, 0, 0, 0}, a1 = a0, b0 = a0, b1 = a0;
    for (int t = 0; t < T; ++t) {
      const v4 cv = {c[t], c[t], c[t], c[t]};
      a0 = a0 + cv * VORTANE_LOAD4(p);
      a1 = a1 + cv * VORTANE_LOAD4(p + 4);
      b0 = b0 + cv * VORTANE_LOAD4(q);
      b1 = b1 + cv * VORTANE_LOAD4(q + 4);
      p += kLanes;
      q += kLanes;
    }
    double r[2 * kLanes];
    VORTANE_STORE4(r, a0);
    VORTANE_STORE4(r + 4, a1);
    VORTANE_STORE4(r + 8, b0);
    VORTANE_STORE4(r + 12, b1);
    for (int half = 0; half < 2; ++half) {
      double* y = out + static_cast<std::ptrdiff_t>(o + static_cast<std::size_t>(half)) * ostride;
      const double* v = r + half * kLanes;
      if (add)
        for (int l = 0; l < lanes; ++l) y[l] += v[l];
      else
        for (int l = 0; l < lanes; ++l) y[l] = v[l];
    }
  }
  for (; o < K; ++o) {
    const double* p = buf + static_cast<std::ptrdiff_t>(o) * step;
    v4 a0 = {0, 0, 0, 0}, a1 = a0;
    for (int t = 0; t < T; ++t) {
      const v4 cv = {c[t], c[t], c[t], c[t]};
      a0 = a0 + cv * VORTANE_LOAD4(p);
      a1 = a1 + cv * VORTANE_LOAD4(p + 4);
      p += kLanes;
    }
    double r[kLanes];
    VORTANE_STORE4(r, a0);
    VORTANE_STORE4(r + 4, a1);
    double* y = out + static_cast<std::ptrdiff_t>(o) * ostride;
    if (add)
      for (int l = 0; l < lanes; ++l) y[l] += r[l];
    else
      for (int l = 0; l < lanes; ++l) y[l] = r[l];
  }
}

VORTANE_CLONES
void deinterleave(const double* from, double* even, double* odd, std::size_t pairs) noexcept {
  std::size_t p = 0;
  for (; p + 4 <= pairs; p += 4) {
    const v4 a = VORTANE_LOAD4(from + 2 * p), b = VORTANE_LOAD4(from + 2 * p + 4);
    VORTANE_STORE4(even + p, __builtin_shufflevector(a, b, 0, 2, 4, 6));
    VORTANE_STORE4(odd + p, __builtin_shufflevector(a, b, 1, 3, 5, 7));
  }
  for (; p < pairs; ++p) {
    even[p] = from[2 * p];
    odd[p] = from[2 * p + 1];
  }
}

namespace {

// sum_t c[t] s[k + t], from 0, for eight outputs k ... k + 7 in two vectors.
__attribute__((always_inline)) inline void sum8(const double* c, const double* s, int T, std::size_t k, v4& lo,
                                                v4& hi) noexcept {
  lo = v4{0, 0, 0, 0};
  hi = lo;
  for (int t = 0; t < T; ++t) {
    const v4 cv = {c[t], c[t], c[t], c[t]};
    lo = lo + cv * VORTANE_LOAD4(s + k + t);
    hi = hi + cv * VORTANE_LOAD4(s + k + t + 4);
  }
}

inline double sum1(const double* c, const double* s, int T, std::size_t k) noexcept {
  double acc = 0.0;
  for (int t = 0; t < T; ++t) acc = acc + c[t] * s[k + t];
  return acc;
}

}  // namespace

namespace {

// synthesise_pairs with every phase's tap count T when T > 0 (fixed when compiled, so that the
// tap loops unroll), or with the counts of q when T = 0. The same sums in the same order.
template <int T>
__attribute__((always_inline)) inline void synthesise_pairs_with(const PhasePair& q, double* out,
                                                                 std::size_t K) noexcept {
  const auto taps = [](int given) { return T > 0 ? T : given; };
  std::size_t k = 0;
  for (; k + 8 <= K; k += 8) {
    v4 r[2][2];
    for (int e = 0; e < 2; ++e) {
      v4 glo, ghi, hlo, hhi;
      sum8(q.gc[e], q.gs[e], taps(q.gT[e]), k, glo, ghi);
      sum8(q.hc[e], q.hs[e], taps(q.hT[e]), k, hlo, hhi);
      r[e][0] = glo + hlo;
      r[e][1] = ghi + hhi;
    }
    double* y = out + 2 * k;
    for (int half = 0; half < 2; ++half) {
      VORTANE_STORE4(y + 8 * half, __builtin_shufflevector(r[0][half], r[1][half], 0, 4, 1, 5));
      VORTANE_STORE4(y + 8 * half + 4, __builtin_shufflevector(r[0][half], r[1][half], 2, 6, 3, 7));
    }
  }
  for (; k < K; ++k)
    for (int e = 0; e < 2; ++e)
      out[2 * k + static_cast<std::size_t>(e)] =
          sum1(q.gc[e], q.gs[e], taps(q.gT[e]), k) + sum1(q.hc[e], q.hs[e], taps(q.hT[e]), k);
}

}  // namespace

VORTANE_CLONES
void synthesise_pairs(const PhasePair& q, double* out, std::size_t K) noexcept {
  // Filters of even length up to 20 (Haar, Daubechies' and the like) have every phase of the
  // same tap count: that count is fixed at compile time.
  const int t = q.gT[0];
  if (q.gT[1] == t && q.hT[0] == t && q.hT[1] == t) {
    switch (t) {
      case 1: return synthesise_pairs_with<1>(q, out, K);
      case 2: return synthesise_pairs_with<2>(q, out, K);
      case 3: return synthesise_pairs_with<3>(q, out, K);
      case 4: return synthesise_pairs_with<4>(q, out, K);
      case 5: return synthesise_pairs_with<5>(q, out, K);
      case 6: return synthesise_pairs_with<6>(q, out, K);
      case 7: return synthesise_pairs_with<7>(q, out, K);
      case 8: return synthesise_pairs_with<8>(q, out, K);
      case 9: return synthesise_pairs_with<9>(q, out, K);
      case 10: return synthesise_pairs_with<10>(q, out, K);
      default: break;
    }
  }
  synthesise_pairs_with<0>(q, out, K);
}

}  // namespace vortane::wavelets
