// Plain reference forms of the discrete transforms, written straight from their formulas
// (modulo indices, one sum per output in increasing tap order), for comparison to the bit with
// the library's blocked and vectorised loops.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "vortane/wavelets.h"

namespace wavelets_reference {

using Vec = std::vector<double>;

struct Filter {
  int L = 0, R = 0;
  Vec c;  // h(-L) ... h(R)
  double at(int j) const { return c[static_cast<std::size_t>(j + L)]; }
  bool has(int j) const { return j >= -L && j <= R; }
};

inline long wrap(long i, long n) {
  const long r = i % n;
  return r < 0 ? r + n : r;
}

inline Filter conjugate(const Filter& h) {
  Filter g{h.R - 1, h.L + 1, {}};
  for (int j = 1 - h.R; j <= h.L + 1; ++j) g.c.push_back(((j % 2 == 0) ? 1.0 : -1.0) * h.at(1 - j));
  return g;
}

inline filtre record(const Filter& f) {
  filtre r{};
  r.taille = static_cast<int>(f.c.size());
  r.gauche = f.L;
  r.droite = f.R;
  for (std::size_t i = 0; i < f.c.size(); ++i) r.coef[i] = f.c[i];
  return r;
}

// y[k] = sum_j f(j) x[(2k + j) mod n], k < ceil(n / 2).
inline Vec analyse(const Vec& x, const Filter& f) {
  const long n = static_cast<long>(x.size());
  Vec y(static_cast<std::size_t>((n + 1) / 2));
  for (long k = 0; k < (n + 1) / 2; ++k) {
    double s = 0.0;
    for (int j = -f.L; j <= f.R; ++j) s = s + f.at(j) * x[static_cast<std::size_t>(wrap(2 * k + j, n))];
    y[static_cast<std::size_t>(k)] = s;
  }
  return y;
}

// d_1 ... d_J, s_J.
inline Vec forward(Vec x, const Filter& h, int J) {
  const Filter g = conjugate(h);
  Vec out;
  for (int l = 0; l < J; ++l) {
    const Vec d = analyse(x, g);
    out.insert(out.end(), d.begin(), d.end());
    x = analyse(x, h);
  }
  out.insert(out.end(), x.begin(), x.end());
  return out;
}

// sum over the phase e of f: sum_m f(e - 2m) v[(i + m) mod M], m increasing.
inline double phase_sum(const Filter& f, int e, const Vec& v, long i) {
  const long M = static_cast<long>(v.size());
  double s = 0.0;
  for (int m = -200; m <= 200; ++m)
    if (f.has(e - 2 * m)) s = s + f.at(e - 2 * m) * v[static_cast<std::size_t>(wrap(i + m, M))];
  return s;
}

// The finer level (size n) from details d and approximation s: detail sum, then the
// approximation sum added.
inline Vec synthesise(const Vec& s, const Vec& d, const Filter& h, long n) {
  const Filter g = conjugate(h);
  Vec out(static_cast<std::size_t>(n));
  for (long t = 0; t < n; ++t) {
    const long i = t / 2;
    const int e = static_cast<int>(t % 2);
    out[static_cast<std::size_t>(t)] = phase_sum(g, e, d, i) + phase_sum(h, e, s, i);
  }
  return out;
}

inline Vec inverse(const Vec& c, const Filter& h, long N, int J) {
  std::vector<long> a{N};
  for (int l = 0; l < J; ++l) a.push_back((a.back() + 1) / 2);
  std::vector<std::size_t> start{0};
  for (int l = 1; l <= J; ++l) start.push_back(start.back() + static_cast<std::size_t>(a[l]));
  Vec s(c.begin() + static_cast<long>(start[J]), c.begin() + static_cast<long>(start[J]) + a[J]);
  for (int l = J; l >= 1; --l) {
    Vec d(c.begin() + static_cast<long>(start[l - 1]), c.begin() + static_cast<long>(start[l - 1]) + a[l]);
    s = synthesise(s, d, h, a[l - 1]);
  }
  return s;
}

// Daubechies' 4-tap low-pass filter, and the 8-tap one.
inline Vec daubechies4() {
  const double r3 = std::sqrt(3.0), d = 4 * std::sqrt(2.0);
  return {(1 + r3) / d, (3 + r3) / d, (3 - r3) / d, (1 - r3) / d};
}
inline Vec daubechies8() {
  // Computed from the roots of the Daubechies polynomial (orthonormal to 1e-15).
  return {0.23037781330889656,  0.7148465705529159,  0.630880767929859,   -0.02798376941685991,
          -0.18703481171909317, 0.030841381835560764, 0.03288301166688521, -0.010597401785069037};
}

}  // namespace wavelets_reference

namespace wavelets_reference {

// ---- 2D, column-major images -------------------------------------------------------------------

// One analysis level: columns with f1 into H2 lines of W values, then those lines with f2 and f3.
inline void analyse_2d(const Vec& x, long H, long W, const Filter& f1, const Filter& f2, const Filter& f3, Vec& y1,
                       Vec& y2) {
  const long H2 = (H + 1) / 2, W2 = (W + 1) / 2;
  Vec work(static_cast<std::size_t>(H2 * W));
  for (long k = 0; k < W; ++k)
    for (long i = 0; i < H; i += 2) {
      double s = 0.0;
      for (int j = -f1.L; j <= f1.R; ++j) s = s + f1.at(j) * x[static_cast<std::size_t>(k * H + wrap(i + j, H))];
      work[static_cast<std::size_t>((i / 2) * W + k)] = s;
    }
  y1.assign(static_cast<std::size_t>(H2 * W2), 0.0);
  y2 = y1;
  for (long m = 0; m < H2; ++m)
    for (long i = 0; i < W; i += 2) {
      double s1 = 0.0, s2 = 0.0;
      for (int j = -f2.L; j <= f2.R; ++j) s1 = s1 + f2.at(j) * work[static_cast<std::size_t>(m * W + wrap(i + j, W))];
      for (int j = -f3.L; j <= f3.R; ++j) s2 = s2 + f3.at(j) * work[static_cast<std::size_t>(m * W + wrap(i + j, W))];
      y1[static_cast<std::size_t>((i / 2) * H2 + m)] = s1;
      y2[static_cast<std::size_t>((i / 2) * H2 + m)] = s2;
    }
}

// HG_1, GG_1, GH_1, ..., HG_J, GG_J, GH_J, HH_J.
inline Vec forward_2d(Vec x, long H, long W, const Filter& h, int J) {
  const Filter g = conjugate(h);
  Vec out;
  for (int l = 0; l < J; ++l) {
    Vec gh, gg, hg, hh;
    analyse_2d(x, H, W, g, h, g, gh, gg);
    analyse_2d(x, H, W, h, g, h, hg, hh);
    out.insert(out.end(), hg.begin(), hg.end());
    out.insert(out.end(), gg.begin(), gg.end());
    out.insert(out.end(), gh.begin(), gh.end());
    x = hh;
    H = (H + 1) / 2;
    W = (W + 1) / 2;
  }
  out.insert(out.end(), x.begin(), x.end());
  return out;
}

// The phase e of f as a filter over m: P(m) = f(e - 2m).
inline Filter phase(const Filter& f, int e) {
  int lo = 1000, hi = -1000;
  for (int m = -200; m <= 200; ++m)
    if (f.has(e - 2 * m)) lo = std::min(lo, m), hi = std::max(hi, m);
  Filter p{-lo, hi, {}};
  for (int m = lo; m <= hi; ++m) p.c.push_back(f.at(e - 2 * m));
  return p;
}

// y[(2i + e) m + k] (+)= sum_j f(j) x[k n + (i + j) mod n]: m lines of n values, 2n lines out.
inline void upsample_2d(const Vec& x, Vec& y, long n, long m, const Filter& f, int e, bool add) {
  for (long k = 0; k < m; ++k)
    for (long i = 0; i < n; ++i) {
      double s = 0.0;
      for (int j = -f.L; j <= f.R; ++j) s = s + f.at(j) * x[static_cast<std::size_t>(k * n + wrap(i + j, n))];
      double& t = y[static_cast<std::size_t>((2 * i + e) * m + k)];
      t = add ? t + s : s;
    }
}

// The inverse as its formulas have it, over whole 2a- and 2b-line buffers, cropped at the end.
inline Vec inverse_2d(const Vec& c, const Filter& h, long H, long W, int J) {
  const Filter g = conjugate(h);
  const Filter A = phase(h, 0), B = phase(h, 1), C = phase(g, 0), D = phase(g, 1);
  std::vector<long> hs{H}, ws{W};
  for (int l = 0; l < J; ++l) hs.push_back((hs.back() + 1) / 2), ws.push_back((ws.back() + 1) / 2);
  std::vector<std::size_t> start;
  std::size_t p = 0;
  for (int l = 1; l <= J; ++l) start.push_back(p), p += 3 * static_cast<std::size_t>(hs[l] * ws[l]);
  auto block = [&](std::size_t from, long n) { return Vec(c.begin() + long(from), c.begin() + long(from) + n); };
  Vec approx = block(p, hs[J] * ws[J]);
  for (int l = J; l >= 1; --l) {
    const long a = hs[l], b = ws[l], e = a * b, M = hs[l - 1];
    const Vec HG = block(start[l - 1], e), GG = block(start[l - 1] + e, e), GH = block(start[l - 1] + 2 * e, e);
    Vec work(static_cast<std::size_t>(2 * a * b)), out(static_cast<std::size_t>(2 * b * M));
    upsample_2d(approx, work, a, b, A, 0, false);
    upsample_2d(approx, work, a, b, B, 1, false);
    upsample_2d(GH, work, a, b, C, 0, true);
    upsample_2d(GH, work, a, b, D, 1, true);
    upsample_2d(work, out, b, M, A, 0, false);
    upsample_2d(work, out, b, M, B, 1, false);
    upsample_2d(HG, work, a, b, A, 0, false);
    upsample_2d(HG, work, a, b, B, 1, false);
    upsample_2d(GG, work, a, b, C, 0, true);
    upsample_2d(GG, work, a, b, D, 1, true);
    upsample_2d(work, out, b, M, C, 0, true);
    upsample_2d(work, out, b, M, D, 1, true);
    approx.assign(out.begin(), out.begin() + M * ws[l - 1]);
  }
  return approx;
}

}  // namespace wavelets_reference
