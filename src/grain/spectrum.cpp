// Large-deviation spectra of coarse-grained Hoelder exponents.
//
// At a scale eta the exponents alpha[k] of the positions x_k are read as a piecewise-linear
// curve. For a level a (a value of the exponent grid), the crossing measure pc(a) is the length
// of the union of the intervals [g, g + eta] over the abscissae g where the curve crosses a,
// found by linear interpolation on every crossing segment; consecutive crossings add
// min(g - g_prev, eta), so a level met once (or never) measures eta. The spectrum is
//
//     f_g(a) = 1 - ln pc(a) / ln eta,
//
// which is 0 for a level met at a single place and 1 for a level met everywhere.
//
// The kernel estimator smooths pc along the exponent axis: pc~(a_i) = sum_j f pc(g_j) w(i, j)
// over the grid values g_j, f the grid step, with w a kernel of width eps_i (the precision) or,
// for the integrated rule, the normalised window |g_j - a_i| < eps_0. The precisions are given
// or chosen from the gaps between the sorted exponents, either one value for the whole grid
// (largest, smallest or mean half-gap) or one per grid cell (the exponents nearest to each grid
// value). The normalisations rescale pc (by its supremum, or its range) or f_g (by its
// supremum) before or after the transformation.
//
// Costs per scale: O(Na N) for the crossing measure (every level scans every segment; on an
// increasing grid each segment finds the run of levels it crosses by bisection instead, and runs
// of levels walk the segments side by side on the pool), O(Na^2)
// for the kernel sum, O(N log N + Na + N) for the precisions (one sort, then one walk of the
// sorted exponents through the grid cells).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "grain/spectrum_internal.hpp"
#include "grain/loops.hpp"
#include "support/search_start.hpp"
#include "support/diagnostics.hpp"
#include "support/sort.hpp"
#include "support/threads.hpp"
#include "support/keywords.hpp"
#include "support/missing.hpp"
#include "support/work_array.hpp"
#include "vortane/exponents.h"
#include "vortane/grids.h"
#include "vortane/spectra.h"

namespace {

namespace diag = vortane::diag;
using vortane::kMaximumStart;
using vortane::kMinimumStart;
using vortane::kMissing;
using vortane::WorkArray;

// The crossing measure pc[i] of every level a[i]: the length of the union of [g, g + eta] over
// the crossings g of the level by the exponent curve, where crossing(k, level) is the abscissa at
// which segment k (from alpha[k] to alpha[k+1]) meets it. Every level's crossings are taken in
// the order of the segments, each adding min(g - g_prev, eta) after the first.
template <class Crossing>
bool crossing_measure(double eta, int N, const double* alpha, int Na, const double* a, double* pc, Crossing crossing) {
  // With the levels in increasing order (as MFAG_hoelder makes them), the levels a segment
  // crosses are one run of the grid, found by bisection: the walk costs O(N log Na) plus one
  // step per crossing instead of O(Na N), with the very same operations per level.
  const bool sorted = [&] {
    for (int i = 0; i + 1 < Na; ++i)
      if (!(a[i] <= a[i + 1])) return false;
    return !std::isnan(a[0]);
  }();
  // Levels apart are independent: runs of levels go to the pool, each walking every segment for
  // the crossings of its own levels (a segment that does not reach the run is passed over at the
  // cost of two comparisons), so that every level sees its crossings in segment order whatever
  // the runs. Each run keeps its levels' state in its own cache lines, and writes pc at its end.
  // Inside another loop, or on one thread, one run takes every level.
  const double walk = 6.0 * N;
  const int workers = sorted && !vortane::threads::in_loop() ? vortane::threads::count() : 1;
  const int runs = workers == 1 || walk < vortane::threads::kMinimumWork ? 1 : std::min(Na, 2 * workers);
  const std::size_t widest = static_cast<std::size_t>(Na / runs) + 1;
  const std::size_t stride = (widest + 7) / 8 * 8 + 8;  // doubles: whole cache lines apart
  WorkArray<double> state(sorted ? 2 * stride * static_cast<std::size_t>(runs) : 0);
  WorkArray<unsigned char> crossed(sorted ? 8 * stride * static_cast<std::size_t>(runs) : 0);
  if (sorted && state && crossed) {
    return vortane::threads::parallel_for(static_cast<std::size_t>(runs), walk, [&](std::size_t r) {
      const double* lowest = a + static_cast<std::ptrdiff_t>(r) * Na / runs;
      const double* end = a + static_cast<std::ptrdiff_t>(r + 1) * Na / runs;
      if (lowest == end) return;
      double* const length = state.data() + 2 * stride * r;
      double* const previous = length + stride;
      unsigned char* const met = crossed.data() + 8 * stride * r;
      const auto levels = static_cast<std::size_t>(end - lowest);
      for (std::size_t i = 0; i < levels; ++i) length[i] = eta;
      const double bottom = *lowest, top = end[-1];
      for (int k = 0; k + 1 < N; ++k) {
        const double from = alpha[k], to = alpha[k + 1];
        if (from == kMissing || std::isnan(from) || std::isnan(to)) continue;
        if ((from < bottom && to < bottom) || (from > top && to > top)) continue;
        // Upwards: from <= a[i] < to; downwards: to < a[i] <= from.
        const double* first =
            from < to ? std::lower_bound(lowest, end, from) : std::upper_bound(lowest, end, to);
        const double* last = from < to ? std::lower_bound(lowest, end, to) : std::upper_bound(lowest, end, from);
        for (const double* level = first; level < last; ++level) {
          const auto i = static_cast<std::size_t>(level - lowest);
          const double g = crossing(k, *level);
          if (met[i]) {
            const double gap = g - previous[i];
            length[i] = length[i] + (gap < eta ? gap : eta);
          }
          met[i] = 1;
          previous[i] = g;
        }
      }
      const auto offset = static_cast<std::size_t>(lowest - a);
      for (std::size_t i = 0; i < levels; ++i) pc[offset + i] = length[i];
    });
  }
  for (int i = 0; i < Na; ++i) {
    const double level = a[i];
    double length = eta, prev = 0.0;
    bool met = false;
    for (int k = 0; k + 1 < N; ++k) {
      const double from = alpha[k], to = alpha[k + 1];
      if (from == kMissing) continue;
      const bool up = from <= level && level < to;
      const bool down = from >= level && level > to;
      if (!up && !down) continue;
      const double g = crossing(k, level);
      if (met) {
        const double gap = g - prev;
        length = length + (gap < eta ? gap : eta);
      }
      met = true;
      prev = g;
    }
    pc[i] = length;
  }
  return true;
}

// The crossing measure on N regular cells of width eta = 1/N (as a double: 2^-n or 1/N).
bool regular_crossings(int N, double eta, const double* alpha, int Na, const double* a, double* pc) {
  const double cells = static_cast<double>(N);
  return crossing_measure(eta, N, alpha, Na, a, pc, [&](int k, double level) {
    return (static_cast<double>(k) + (level - alpha[k]) / (alpha[k + 1] - alpha[k])) / cells;
  });
}

bool within(double value, double reference) { return std::fabs(value - reference) < 1e-5; }

// The two-precision case of the normalisations: the precisions take (about) two values, and the
// grid values of each are normalised apart.
bool two_precisions(short Na, const double* eps) { return eps != nullptr && within(eps[0], eps[Na - 1]); }

}  // namespace

extern "C" {

VORTANE_API int MFAG_contstr(const char* text, int* code) {
  static constexpr vortane::Keyword table[] = {{"h2", 0},     {"hany", 1},    {"hnokern", 2},
                                               {"hkern", 3},  {"vnokern", 4}, {"vkern", 5}};
  return vortane::parse_keyword(text, code, table);
}

VORTANE_API int MFAG_adapstr(const char* text, int* code) {
  static constexpr vortane::Keyword table[] = {{"maxdev", 0},       {"mindev", 1},      {"meandev", 2},
                                               {"meanadaptdev", 3}, {"maxadaptdev", 4}, {"onemodadaptdev", 5}};
  return vortane::parse_keyword(text, code, table);
}

VORTANE_API int MFAG_normstr(const char* text, int* code) {
  static constexpr vortane::Keyword table[] = {
      {"nonorm", 0}, {"suppdf", 1}, {"supfg", 2}, {"infsuppdf", 3}, {"infsupfg", 4}};
  return vortane::parse_keyword(text, code, table);
}

VORTANE_API int MFAG_cp(double eta, int N, const double* x, const double* alpha, int Na, const double* a,
                        double* pc) {
  if (!(eta > 0.0) || N <= 0 || alpha == nullptr || Na <= 0 || a == nullptr || pc == nullptr)
    return diag::arguments_error("MFAG_cp");
  // Without abscissae the positions are those of the right-sided balls, k (1 - eta) / (N - 1).
  const double spacing = N > 1 ? (1.0 - eta) / static_cast<double>(N - 1) : 0.0;
  const bool whole = crossing_measure(eta, N, alpha, Na, a, pc, [&](int k, double level) {
    double g, c;
    if (x != nullptr) {
      g = x[k];
      c = x[k + 1] - x[k];
    } else {
      c = spacing;
      g = static_cast<double>(k) * c;
    }
    const double slope = (alpha[k + 1] - alpha[k]) / c;
    if (slope != 0.0) g = g + (level - alpha[k]) / slope;
    return g;
  });
  return whole ? 1 : 0;  // a loop stopped with its command leaves pc partial
}

VORTANE_API int MFAG_cp2(short n, const double* /*unused*/, const double* alpha, int Na, const double* a,
                         double* pc) {
  if (n <= 0 || n > vortane::grain::kMaxResolution || alpha == nullptr || Na <= 0 || a == nullptr || pc == nullptr)
    return diag::arguments_error("MFAG_cp2");
  return regular_crossings(vortane::grain::cells_of(n), std::pow(2.0, -static_cast<double>(n)), alpha, Na, a, pc) ? 1 : 0;
}

VORTANE_API int MFAG_cpn(int N, const double* /*unused*/, const double* alpha, int Na, const double* a,
                         double* pc) {
  if (N <= 0 || alpha == nullptr || Na <= 0 || a == nullptr || pc == nullptr) return diag::arguments_error("MFAG_cpn");
  return regular_crossings(N, 1.0 / static_cast<double>(N), alpha, Na, a, pc) ? 1 : 0;
}

VORTANE_API int MFAG_norm(int norm, double eta, short Na, const double* eps, double* pc, double* fg) {
  // A ball of size 1 or more is no coarse graining: ln 1 = 0 would make every F(p) = 1 - ln p / 0
  // infinite or undefined, and a larger eta (the missing-value marker of a scale that does not
  // exist among them) would give values of F between 1 and 2 that no spectrum can take.
  if (!(eta >= 0.0 && eta < 1.0) || Na <= 0 || pc == nullptr || fg == nullptr)
    return diag::arguments_error("MFAG_norm");
  const double L = std::log(eta);
  auto F = [L](double p) { return 1.0 - std::log(p) / L; };
  const int n = Na;

  switch (norm) {
    case 0:  // nonorm
      for (int i = 0; i < n; ++i) fg[i] = pc[i] > 0.0 ? F(pc[i]) : 0.0;
      return 1;

    case 1:  // suppdf
      if (two_precisions(Na, eps)) {
        double sup[2] = {kMaximumStart, kMaximumStart};
        for (int i = 0; i < n; ++i) {
          const int g = within(eps[i], eps[0]) ? 0 : 1;
          if (pc[i] > sup[g]) sup[g] = pc[i];
        }
        if (sup[0] == 0.0 || sup[1] == 0.0) return 1;
        for (int i = 0; i < n; ++i) {
          pc[i] = pc[i] / sup[within(eps[i], eps[0]) ? 0 : 1];
          fg[i] = F(pc[i]);
        }
        return 1;
      } else {
        double C = 0.0;
        for (int i = 0; i < n; ++i)
          if (pc[i] > C) C = pc[i];
        if (C == 0.0) {
          for (int i = 0; i < n; ++i) fg[i] = 0.0;
          return 1;
        }
        for (int i = 0; i < n; ++i) {
          const bool never_crossed = pc[i] <= eta;
          pc[i] = pc[i] / C;
          fg[i] = never_crossed ? 0.0 : F(pc[i]);
        }
        return 1;
      }

    case 2: {  // supfg
      double D = 0.0;
      for (int i = 0; i < n; ++i) {
        fg[i] = pc[i] > 0.0 ? F(pc[i]) : 0.0;
        if (fg[i] > D) D = fg[i];
      }
      for (int i = 0; i < n; ++i) fg[i] = D != 0.0 ? fg[i] / D : 0.0;
      return 1;
    }

    case 3:  // infsuppdf
      if (two_precisions(Na, eps)) {
        double inf[2] = {kMinimumStart, kMinimumStart}, sup[2] = {kMaximumStart, kMaximumStart};
        for (int i = 0; i < n; ++i) {
          const int g = within(eps[i], eps[0]) ? 0 : 1;
          if (pc[i] < inf[g]) inf[g] = pc[i];
          if (pc[i] > sup[g]) sup[g] = pc[i];
        }
        const double range[2] = {sup[0] - inf[0], sup[1] - inf[1]};
        if (range[0] == 0.0 || range[1] == 0.0) return 1;
        for (int i = 0; i < n; ++i) {
          const int g = within(eps[i], eps[0]) ? 0 : 1;
          pc[i] = eta + (pc[i] - inf[g]) / range[g];
          fg[i] = F(pc[i]);
        }
        return 1;
      } else {
        double m0 = kMinimumStart, m1 = kMaximumStart;
        for (int i = 0; i < n; ++i) {
          if (pc[i] < m0) m0 = pc[i];
          if (pc[i] > m1) m1 = pc[i];
        }
        if (m1 == m0) return 1;
        for (int i = 0; i < n; ++i) {
          pc[i] = eta + (pc[i] - m0) / (m1 - m0);
          fg[i] = F(pc[i]);
        }
        return 1;
      }

    default:  // infsupfg and any other code: fg keeps its values
      return 1;
  }
}

VORTANE_API int MFAG_cfg(short J, const double* eta, int N, const double* x, const double* alpha, int norm, short Na,
                         double* a, double* pc, double* fg) {
  if (J <= 0 || eta == nullptr || N <= 0 || alpha == nullptr || Na <= 0 || pc == nullptr || fg == nullptr)
    return diag::arguments_error("MFAG_cfg");
  if (!vortane::grain::exponent_grid(N, J, alpha, Na, a)) return diag::error("MFAG_hoelder");
  const bool done = vortane::grain::for_each_scale(J, static_cast<std::size_t>(N), 4.0 * N, [&](std::size_t j) {
    const std::size_t block = j * static_cast<std::size_t>(Na);
    if (!MFAG_cp(eta[j], N, x, alpha + j * static_cast<std::size_t>(N), Na, a, pc + block))
      return diag::error("MFAG_cp"), false;
    if (!MFAG_norm(norm, eta[j], Na, nullptr, pc + block, fg + block)) return diag::error("MFAG_norm"), false;
    return true;
  });
  return done ? 1 : 0;
}

}  // extern "C"

namespace {

// The single-scale spectrum of N regular cells: F(p) is 1 - ln p / ln eta written through the
// resolution; norm codes above 4 (or negative) are refused by the caller's name.
int regular_spectrum(const char* routine, int N, double (*F)(double, double), double resolution, int norm, short Na,
                     double* pc, double* fg) {
  const int n = Na;
  switch (norm) {
    case 1: {
      double h = kMaximumStart;
      for (int i = 0; i < n; ++i)
        if (pc[i] > h) h = pc[i];
      if (h == 0.0) {
        for (int i = 0; i < n; ++i) fg[i] = 0.0;
        return 1;
      }
      for (int i = 0; i < n; ++i) {
        pc[i] = pc[i] / h;
        fg[i] = static_cast<double>(N) * pc[i] >= 1.0 ? F(pc[i], resolution) : 0.0;
      }
      return 1;
    }
    case 2: {
      double h = kMaximumStart;
      for (int i = 0; i < n; ++i) {
        if (pc[i] != 0.0) {
          fg[i] = F(pc[i], resolution);
          if (fg[i] > h) h = fg[i];
        } else {
          fg[i] = 0.0;
        }
      }
      if (h != 0.0)
        for (int i = 0; i < n; ++i) fg[i] = fg[i] / h;
      return 1;
    }
    case 0:
    case 3:
    case 4:
      for (int i = 0; i < n; ++i) fg[i] = pc[i] > 0.0 ? F(pc[i], resolution) : 0.0;
      return 1;
    default:
      return diag::arguments_error(routine);
  }
}

}  // namespace

extern "C" {

VORTANE_API int MFAG_cfg2(short n, const double* /*unused*/, const double* alpha, int norm, short Na, double* a,
                          double* pc, double* fg) {
  if (n <= 0 || n > vortane::grain::kMaxResolution || alpha == nullptr || Na <= 0 || a == nullptr || pc == nullptr ||
      fg == nullptr)
    return diag::arguments_error("MFAG_cfg2");
  const int N = vortane::grain::cells_of(n);
  if (!vortane::grain::exponent_grid(N, 1, alpha, Na, a)) return diag::error("MFAG_hoelder");
  if (!MFAG_cp2(n, nullptr, alpha, Na, a, pc)) return diag::error("MFAG_cp2");
  auto F = [](double p, double res) { return 1.0 + std::log(p) / (res * std::log(2.0)); };
  return regular_spectrum("MFAG_cfg2", N, F, static_cast<double>(n), norm, Na, pc, fg);
}

VORTANE_API int MFAG_cfgn(int N, const double* /*unused*/, const double* alpha, int norm, short Na, double* a,
                          double* pc, double* fg) {
  // One cell is the whole support: eta = 1 and ln N = 0 leave F undefined.
  if (N <= 1 || alpha == nullptr || Na <= 0 || a == nullptr || pc == nullptr || fg == nullptr)
    return diag::arguments_error("MFAG_cfgn");
  if (!vortane::grain::exponent_grid(N, 1, alpha, Na, a)) return diag::error("MFAG_hoelder");
  if (!MFAG_cpn(N, nullptr, alpha, Na, a, pc)) return diag::error("MFAG_cpn");
  auto F = [](double p, double cells) { return 1.0 + std::log(p) / std::log(cells); };
  return regular_spectrum("MFAG_cfgn", N, F, static_cast<double>(N), norm, Na, pc, fg);
}

VORTANE_API double MFAG_ke(MFAG_kernel K, double e, double u, double v) { return K((u - v) / e) / (2.0 * e); }

VORTANE_API int MFAG_kcpe(double eta, int N, const double* x, const double* alpha, MFAG_kernel K, short Na,
                          const double* eps, const double* a, double* pc) {
  // The grid step (a[Na-1] - a[0]) / (Na - 1) needs two grid values.
  if (!(eta > 0.0) || N <= 0 || alpha == nullptr || Na <= 1 || eps == nullptr || a == nullptr || pc == nullptr)
    return diag::arguments_error("MFAG_kcpe");
  const int n = Na;
  WorkArray<double> q(static_cast<std::size_t>(n));
  if (!q) return diag::malloc_error();
  if (!MFAG_cp(eta, N, x, alpha, n, a, q.data())) return diag::error("MFAG_cp");

  const double a0 = a[0];
  const double f = (a[n - 1] - a0) / static_cast<double>(n - 1);
  if (K != nullptr) {
    for (int i = 0; i < n; ++i) {
      double sum = 0.0;
      if (eps[i] > 0.0) {
        for (int j = 0; j < n; ++j) {
          const double g = a0 + static_cast<double>(j) * f;
          sum += f * q[j] * MFAG_ke(K, eps[i], a[i], g);
        }
      }
      pc[i] = sum;
    }
  } else {
    // The integrated rule: a window of half-width eps[0], weighted so that it integrates to 1
    // in the variable eta^a; the factor eta^(a0 + i f) eta^(-a[i]) is 1 up to rounding.
    const double e0 = eps[0];
    const double L = std::log(eta);
    const double norm = std::pow(eta, -e0) - std::pow(eta, e0);
    for (int i = 0; i < n; ++i) {
      double sum = 0.0;
      for (int j = 0; j < n; ++j) {
        const double g = a0 + static_cast<double>(j) * f;
        if (!(a[i] - e0 < g && g < a[i] + e0)) continue;
        const double w = std::pow(eta, a0 + static_cast<double>(i) * f) * (-L) * std::pow(eta, -a[i]) / norm;
        sum += f * q[j] * w;
      }
      pc[i] = sum;
    }
  }
  return 1;
}

}  // extern "C"

namespace {

// The precision used when no exponent gap is available: half the grid's span, the distance from
// the exponents (all equal) to the ends of their grid.
double half_span(int Na, const double* a) { return (a[Na - 1] - a[0]) / 2.0; }

// Mean of the non-zero half-gaps of the sorted exponents; half the span when there is none.
double mean_half_gap(const WorkArray<double>& s, int N, int Na, const double* a) {
  double sum = 0.0;
  int count = 0;
  for (int k = 0; k + 1 < N; ++k) {
    const double d = s[k + 1] - s[k];
    if (d != 0.0) {
      sum += d / 2.0;
      ++count;
    }
  }
  return count > 0 ? sum / static_cast<double>(count) : half_span(Na, a);
}

// The largest (or smallest) non-zero half-gap of the n sorted values s, and whether there is one.
// Stretches of gaps find theirs on the pool: max and min do not round, so the extreme of the
// stretches' extremes is the one a single pass finds.
std::pair<double, bool> extreme_half_gap(const double* s, int n, bool largest) {
  using vortane::grain::kStretch;
  const std::size_t gaps = n > 1 ? static_cast<std::size_t>(n - 1) : 0;
  const std::size_t stretches = vortane::grain::stretches_of(gaps);
  const double start = largest ? kMaximumStart : kMinimumStart;
  const auto beyond = [largest](double v, double extreme) { return largest ? v > extreme : v < extreme; };
  const auto scan = [&](std::size_t lo, std::size_t hi) {
    std::pair<double, bool> e{start, false};
    for (std::size_t k = lo; k < hi; ++k) {
      const double d = s[k + 1] - s[k];
      if (d == 0.0) continue;
      const double half = d / 2.0;
      if (beyond(half, e.first)) e.first = half;
      e.second = true;
    }
    return e;
  };
  std::vector<std::pair<double, bool>> part;
  try {
    part.resize(stretches);
  } catch (const std::bad_alloc&) {
    return scan(0, gaps);
  }
  vortane::grain::for_each_stretch(gaps, 3.0, [&](std::size_t first, std::size_t last) {
    part[first / kStretch] = scan(first, last);
  });
  std::pair<double, bool> e{start, false};
  for (const auto& p : part) {
    if (beyond(p.first, e.first)) e.first = p.first;
    e.second = e.second || p.second;
  }
  return e;
}

// The exponents of alpha that are numbers (no marker, finite) into s, in their order, and their
// count; whether zeros of either sign are among them. Stretches of alpha count theirs on the pool,
// then copy them to their places.
int computed_exponents(int N, const double* alpha, double* s, bool* negative_zero, bool* positive_zero) {
  using vortane::grain::kStretch;
  const auto count = static_cast<std::size_t>(N);
  const std::size_t stretches = vortane::grain::stretches_of(count);
  const auto computed = [](double v) { return v != kMissing && std::isfinite(v); };
  struct Stretch {
    std::size_t kept = 0;
    bool negative_zero = false, positive_zero = false;
  };
  std::vector<Stretch> part;
  try {
    part.resize(stretches);
  } catch (const std::bad_alloc&) {
    part.clear();
  }
  if (part.size() == stretches &&
      vortane::grain::for_each_stretch(count, 2.0, [&](std::size_t lo, std::size_t hi) {
        Stretch& p = part[lo / kStretch];
        for (std::size_t k = lo; k < hi; ++k)
          if (computed(alpha[k])) {
            ++p.kept;
            if (alpha[k] == 0.0) (std::signbit(alpha[k]) ? p.negative_zero : p.positive_zero) = true;
          }
      })) {
    std::size_t at = 0;
    for (Stretch& p : part) {
      *negative_zero = *negative_zero || p.negative_zero;
      *positive_zero = *positive_zero || p.positive_zero;
      p.kept = std::exchange(at, at + p.kept);  // now where the stretch's values go
    }
    vortane::grain::for_each_stretch(count, 2.0, [&](std::size_t lo, std::size_t hi) {
      double* to = s + part[lo / kStretch].kept;
      for (std::size_t k = lo; k < hi; ++k)
        if (computed(alpha[k])) *to++ = alpha[k];
    });
    return static_cast<int>(at);
  }
  int n = 0;
  for (std::size_t k = 0; k < count; ++k)
    if (computed(alpha[k])) {
      s[n++] = alpha[k];
      if (alpha[k] == 0.0) (std::signbit(alpha[k]) ? *negative_zero : *positive_zero) = true;
    }
  return n;
}

}  // namespace

extern "C" {

VORTANE_API int MFAG_adaptation(int N, const double* alpha, int Na, const double* a, double* eps, int rule) {
  if (N <= 0 || alpha == nullptr || Na <= 0 || a == nullptr || eps == nullptr || rule < 0 || rule > 5)
    return diag::arguments_error("MFAG_adaptation");
  // The computed exponents, sorted: a marker is no exponent, and its distance of about 1e6 to
  // the others is no gap between exponents; nor are values that are not finite numbers.
  WorkArray<double> s(static_cast<std::size_t>(N));
  if (!s) return diag::malloc_error();
  // Any sort gives the same values where equal values have the same bits; zeros of both signs
  // are equal but not the same, and their order is std::sort's own.
  bool negative_zero = false, positive_zero = false;
  const int n = computed_exponents(N, alpha, s.data(), &negative_zero, &positive_zero);
  if (negative_zero && positive_zero) std::sort(s.begin(), s.begin() + n);
  else vortane::sort_values(s.begin(), s.begin() + n);

  if (rule <= 2) {
    double value;
    if (rule == 2) {
      value = mean_half_gap(s, n, Na, a);
    } else {
      const auto [extreme, found] = extreme_half_gap(s.data(), n, rule == 0);
      value = found ? extreme : half_span(Na, a);
    }
    for (int i = 0; i < Na; ++i) eps[i] = value;
    return 1;
  }

  // The adaptive rules: the sorted exponents s[k] (k <= n - 2, each with its gap to the next)
  // walk through the cells of the nearest grid values, cell i ending at (a[i] + a[i+1]) / 2.
  const double first_cell = rule == 3 ? mean_half_gap(s, n, Na, a) : 0.0;
  int k = 0;
  for (int i = 0; i < Na; ++i) {
    const bool last = i == Na - 1;
    const double end = last ? 0.0 : (a[i] + a[i + 1]) / 2.0;
    double sum = 0.0, largest = kMaximumStart;
    int count = 0, members = 0;
    for (; k + 1 < n && (last || s[k] < end); ++k) {
      const double half = (s[k + 1] - s[k]) / 2.0;
      ++members;
      if (half > largest) largest = half;
      if (half != 0.0) {
        sum += half;
        ++count;
      }
    }
    const double before = i > 0 ? eps[i - 1] : first_cell;
    if (rule == 3)
      eps[i] = count > 0 ? sum / static_cast<double>(count) : before;
    else
      eps[i] = members > 0 ? largest : before;
  }
  if (rule == 5) {
    double lo = 0.0, hi = 0.0;
    if (!MFAM_min_max(Na, eps, &lo, &hi)) return 0;
    const double middle = (lo + hi) / 2.0;
    for (int i = 0; i < Na; ++i) eps[i] = eps[i] > middle ? hi : lo;
  }
  return 1;
}

VORTANE_API int MFAG_kcfge(short J, const double* eta, int N, const double* x, const double* alpha, int rule,
                           int kernel, int norm, short Na, const double* eps, double* a, double* pc, double* fg,
                           double* eps_out) {
  if (J <= 0 || eta == nullptr || N <= 0 || alpha == nullptr || Na <= 0 || eps == nullptr || pc == nullptr ||
      fg == nullptr || eps_out == nullptr)
    return diag::arguments_error("MFAG_kcfge");
  const MFAG_kernel K = vortane::grain::kernel_of(kernel);
  if (!vortane::grain::exponent_grid(N, J, alpha, Na, a)) return diag::error("MFAG_hoelder");
  const bool adapt = MFAM_iszeros(Na, eps) != 0;
  const double cost = 4.0 * N + (adapt ? 20.0 * N : 0.0) + static_cast<double>(Na) * Na;
  const bool done = vortane::grain::for_each_scale(J, static_cast<std::size_t>(N), cost, [&](std::size_t j) {
    const std::size_t block = j * static_cast<std::size_t>(Na);
    const double* exponents = alpha + j * static_cast<std::size_t>(N);
    const double* precisions = eps;
    if (adapt) {
      if (!MFAG_adaptation(N, exponents, Na, a, eps_out + block, rule)) return diag::error("MFAG_adaptation"), false;
      precisions = eps_out + block;
    }
    if (!MFAG_kcpe(eta[j], N, x, exponents, K, Na, precisions, a, pc + block)) return diag::error("MFAG_kcpe"), false;
    if (!MFAG_norm(norm, eta[j], Na, precisions, pc + block, fg + block)) return diag::error("MFAG_norm"), false;
    return true;
  });
  return done ? 1 : 0;
}

}  // extern "C"
