// Hölder exponents of a signal from the vertical factors of a generalised IFS.
//
// On the dyadic grid of 2^J + 1 samples every interval of level j - 1 has two children at level
// j. The affine map that sends the parent's triangle (left end, midpoint, right end) onto a
// child's has a vertical factor c; for equally spaced triangles
//
//     c = (2 Y1 - Y0 - Y2) / (2 y1 - y0 - y2),
//
// the child's midpoint deviation from its chord over the parent's. A function of Hölder exponent
// alpha near a point shrinks that deviation by about 2^-alpha per level, so -log2|c| along the
// chain of intervals that contain a sample estimates its exponent: as a Cesàro mean of clipped
// logarithms, from the deepest level only, as the slope of their running sums against the
// level, or as the median of running means.
//
// The chains share their upper levels: the intervals of level J - 1 are visited from left to
// right and only the levels that change from one to the next are recomputed, each level keeping
// the running sums of its chain prefix. The sums are formed level by level from the top, in the
// same order as a loop over each chain would form them, so the results are those of that loop,
// in time linear in the number of samples.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

#include "ifs/gifs_layout.hpp"
#include "support/diagnostics.hpp"
#include "vortane/ifs.h"

namespace {

using vortane::ifs::kMaxLevels;
using vortane::ifs::kMinLevels;
using vortane::ifs::level_start;
using vortane::ifs::pow2;
namespace diag = vortane::diag;

constexpr double kFlatness = 1e-10;

bool levels_accepted(int J) { return J >= kMinLevels && J <= kMaxLevels; }

// L(c): -1 up to |c| = 0.5, log2|c| below 1, 0 from 1 on (and for NaN).
double clipped_log(double c) {
  const double a = std::fabs(c);
  if (a <= 0.5) return -1.0;
  if (a < 1.0) return std::log2(a);
  return 0.0;
}

// Visits the intervals k = 0 ... 2^(J-1) - 1 of level J - 1 from left to right. chain[j] holds
// the state after level j of the chain that ends at k (chain[0] the root's); step(previous, j,
// position) gives the state of level j from that of level j - 1 and the coefficient position
// of the chain's interval at level j; emit(k, chain) reads the finished chain.
template <class State, class Step, class Emit>
void walk_chains(int J, State root, Step step, Emit emit) {
  std::array<State, kMaxLevels + 1> chain{};
  chain[0] = root;
  const std::size_t leaves = pow2(J - 1);
  for (std::size_t k = 0; k < leaves; ++k) {
    // From k - 1 to k the intervals change at the levels below the highest changed bit.
    int first = 1;
    if (k != 0) {
      const int t = std::countr_zero(k);
      first = J - 1 - t > 1 ? J - 1 - t : 1;
    }
    for (int j = first; j <= J - 1; ++j)
      chain[static_cast<std::size_t>(j)] =
          step(chain[static_cast<std::size_t>(j - 1)], j, level_start(j) + (k >> (J - 1 - j)));
    emit(k, chain);
  }
}

// The sums of a least-squares fit, in the order the pairs come.
struct FitSums {
  double x = 0, y = 0, xx = 0, yy = 0, xy = 0;
  void add(double px, double py) {
    x += px;
    y += py;
    xx += px * px;
    yy += py * py;
    xy += px * py;
  }
};

void slope_from_sums(const FitSums& s, int n, double* slope, double* corr) {
  const double mx = s.x / n, my = s.y / n, mxx = s.xx / n, myy = s.yy / n, mxy = s.xy / n;
  const double cov = mxy - mx * my;
  const double sx = std::sqrt(std::fabs(mxx - mx * mx));
  const double sy = std::sqrt(std::fabs(myy - my * my));
  *corr = cov / (sx * sy);
  *slope = (std::fabs(sx) < 1e-16 || std::fabs(sy) < 1e-16) ? 0.0 : cov / (sx * sx);
}

// The pieces of the triangle map, shared by coef_triangle2triangle_map and the coefficient
// loop (which needs the vertical factor only, and tests each parent's flatness once for its
// two children): the same operations in the same order, so the same d.
bool is_flat(const triangle& t) { return aligne(t.x0, t.y0, t.x1, t.y1, t.x2, t.y2, kFlatness) != 0; }

// A flat target wins over a flat source.
double flat_factor(bool flat_source, bool flat_target) { return flat_target ? 0.25 : flat_source ? 1.0 : 0.0; }

double solve_denominator(const triangle& f) { return (f.x0 - f.x2) * (f.y0 - f.y1) - (f.x0 - f.x1) * (f.y0 - f.y2); }

double solved_factor(const triangle& f, const triangle& t, double D) {
  return ((f.x0 - f.x2) * (t.y0 - t.y1) - (f.x0 - f.x1) * (t.y0 - t.y2)) / D;
}

// A zero factor has no logarithm: the diagnostics, and the caller stops with an error.
int report_zero_factor(const triangle& f, const triangle& t, double d) {
  diag::writef(diag::Stream::error, "J'ai un c_i nul %.15f\n", d);
  diag::writef(diag::Stream::error, "Je mappe le triangle|%f,%f,%f| sur le triangle|%f,%f,%f|\n", f.x0, f.x1, f.x2, t.x0,
               t.x1, t.x2);
  diag::writef(diag::Stream::error, "                    |%f,%f,%f|                |%f,%f,%f|\n\n", f.y0, f.y1, f.y2,
               t.y0, t.y1, t.y2);
  return 0;
}

void set_pair(double* alpha, std::size_t k, double value) {
  alpha[2 * k] = value;
  alpha[2 * k + 1] = value;
}

}  // namespace

extern "C" {

VORTANE_API int GIFS_pow_nj(int a, int n) {
  unsigned int p = 1;
  for (int i = 0; i < n; ++i) p *= static_cast<unsigned int>(a);
  return static_cast<int>(p);
}

VORTANE_API int GIFS_compare(const double* p, const double* q) {
  if (*p > *q) return 1;
  if (*p < *q) return -1;
  return 0;
}

VORTANE_API void GIFS_slope(const double* x, const double* y, int n, double* slope, double* corr) {
  if (n <= 0) return;
  FitSums s;
  for (int i = 0; i < n; ++i) s.add(x[i], y[i]);
  slope_from_sums(s, n, slope, corr);
}

VORTANE_API int aligne(double x0, double y0, double x1, double y1, double x2, double y2, double eps) {
  const double g = (y2 - y0) / (x2 - x0);
  return std::fabs(y1 - (g * x1 + y0 - x0 * g)) <= eps ? 1 : 0;
}

VORTANE_API int coef_triangle2triangle_map(const triangle* from, const triangle* to, affine_map* map) {
  const bool flat_target = is_flat(*to);
  const bool flat_source = is_flat(*from);
  if (flat_source || flat_target) {
    map->d = flat_factor(flat_source, flat_target);
    return 1;
  }
  const double x0 = from->x0, y0 = from->y0, x1 = from->x1, y1 = from->y1, x2 = from->x2;
  const double X0 = to->x0, X1 = to->x1, X2 = to->x2, Y0 = to->y0;
  const double D = solve_denominator(*from);
  map->b = ((x0 - x2) * (X0 - X1) - (x0 - x1) * (X0 - X2)) / D;
  map->a = ((X0 - X1) - (y0 - y1) * map->b) / (x0 - x1);
  map->e = X0 - map->a * x0 - map->b * y0;
  map->d = solved_factor(*from, *to, D);
  map->c = ((Y0 - to->y1) - (y0 - y1) * map->d) / (x0 - x1);
  map->f = Y0 - map->c * x0 - map->d * y0;
  return map->d == 0.0 ? report_zero_factor(*from, *to, map->d) : 1;
}

VORTANE_API void print_triangle(const triangle* t) {
  diag::writef(diag::Stream::output, "%f %f\n", t->x0, t->y0);
  diag::writef(diag::Stream::output, "%f %f\n", t->x1, t->y1);
  diag::writef(diag::Stream::output, "%f %f\n", t->x2, t->y2);
}

VORTANE_API int CoefandSigne_ifs(const double* signal, int J, double* coefs, double* signs) {
  if (!levels_accepted(J) || signal == nullptr || coefs == nullptr || signs == nullptr)
    return diag::arguments_error("CoefandSigne_ifs");
  const std::size_t A = pow2(J);
  std::size_t out = 0;
  for (int j = 1; j <= J - 1; ++j) {
    const std::size_t h = A >> j;  // half the parent's span; h >= 2
    const std::size_t half = h / 2;
    const std::size_t parents = pow2(j - 1);
    for (std::size_t p = 0; p < parents; ++p) {
      const std::size_t left = 2 * p * h, mid = (2 * p + 1) * h, right = (2 * p + 2) * h;
      const std::size_t left_mid = (4 * p + 1) * half, right_mid = (4 * p + 3) * half;
      const auto pt = [](std::size_t i) { return static_cast<double>(i); };
      const triangle parent{pt(left), signal[left], pt(mid), signal[mid], pt(right), signal[right]};
      const triangle children[2] = {
          {pt(left), signal[left], pt(left_mid), signal[left_mid], pt(mid), signal[mid]},
          {pt(mid), signal[mid], pt(right_mid), signal[right_mid], pt(right), signal[right]}};
      const bool flat_parent = is_flat(parent);
      const double D = flat_parent ? 0.0 : solve_denominator(parent);
      for (const triangle& child : children) {
        const bool flat_child = is_flat(child);
        double d = 0;
        if (flat_parent || flat_child) {
          d = flat_factor(flat_parent, flat_child);
        } else {
          d = solved_factor(parent, child, D);
          if (d == 0.0) return report_zero_factor(parent, child, d);
        }
        coefs[out] = d;
        signs[out] = d >= 0 ? 1.0 : -1.0;
        ++out;
      }
    }
  }
  return 1;
}

VORTANE_API int alpha_ifs(const double* coefs, int J, int last_level_only, double* alpha) {
  if (!levels_accepted(J) || coefs == nullptr || alpha == nullptr) return diag::arguments_error("alpha_ifs");
  const int j0 = last_level_only ? J - 1 : 1;
  const double scale = -(1.0 / (J - j0));
  walk_chains(
      J, 0.0,
      [&](double sum, int j, std::size_t at) {
        if (j < j0) return sum;
        if (coefs[at] == 0.0) diag::writef(diag::Stream::error, "alpha_ifs : coefficient nul en position %zu\n", at);
        return sum + clipped_log(coefs[at]);
      },
      [&](std::size_t k, const auto& chain) { set_pair(alpha, k, scale * chain[static_cast<std::size_t>(J - 1)]); });
  return 1;
}

VORTANE_API int alpha_regression(const double* coefs, int J, double* alpha) {
  if (!levels_accepted(J) || coefs == nullptr || alpha == nullptr) return diag::arguments_error("alpha_regression");
  struct Running {
    double log_sum = 0;  // sum of L over the chain so far; S_r is its negation
    FitSums fit;         // of the points (r, S_r) so far
  };
  const int n = J - 1;
  walk_chains(
      J, Running{},
      [&](Running s, int j, std::size_t at) {
        s.log_sum += clipped_log(coefs[at]);
        s.fit.add(static_cast<double>(j), -s.log_sum);
        return s;
      },
      [&](std::size_t k, const auto& chain) {
        double slope = 0, corr = 0;
        slope_from_sums(chain[static_cast<std::size_t>(n)].fit, n, &slope, &corr);
        set_pair(alpha, k, slope);
      });
  return 1;
}

VORTANE_API int alpha_mediane(const double* coefs, int J, double* alpha) {
  if (!levels_accepted(J) || coefs == nullptr || alpha == nullptr) return diag::arguments_error("alpha_mediane");
  const int n = J - 1;
  walk_chains(
      J, 0.0, [&](double sum, int j, std::size_t at) { return sum + std::log2(std::fabs(coefs[at])); },
      [&](std::size_t k, const auto& chain) {
        std::array<double, kMaxLevels> means{};
        // Insertion of each running mean into the ascending list.
        for (int r = 1; r <= n; ++r) {
          const double m = -(1.0 / r) * chain[static_cast<std::size_t>(r)];
          int at = r - 1;
          while (at > 0 && GIFS_compare(&means[static_cast<std::size_t>(at - 1)], &m) > 0) {
            means[static_cast<std::size_t>(at)] = means[static_cast<std::size_t>(at - 1)];
            --at;
          }
          means[static_cast<std::size_t>(at)] = m;
        }
        set_pair(alpha, k, means[static_cast<std::size_t>(n / 2)]);
      });
  return 1;
}

}  // extern "C"
