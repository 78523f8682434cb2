// Plain reference forms of the discrete transforms, written straight from their formulas
// (modulo indices, one sum per output in increasing tap order), for comparison to the bit with
// the library's blocked and vectorised loops.
#pragma once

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
