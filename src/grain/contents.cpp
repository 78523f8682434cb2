// Coarse-grained contents of a measure given as N cell contents on [0, 1].
//
// The mass of a cell is spread uniformly over it, so the content of an interval [L, R] is the
// sum of the cells it covers whole plus the covered fractions of the two cells it cuts:
//
//        cell i-1      cell i   ...   cell k-1
//     |----[=====|==========| ... |=====]----|
//          L                            R
//     first = (i - L N) mu[i-1]   whole = mu[i] + ... + mu[k-1]   last = (k - R N) mu[k-1]
//     content = first + whole - last
//
// where i is the first grid point at or beyond L and k the first at or beyond R (the walk over
// whole cells adds cell k-1 entirely and then takes back its part beyond R). When the walk runs
// out of cells before R, "last" is negative: the overhang counts at the last cell's density.
// Without a grid the positions are walked as p = i h by repeated addition of h = 1/N, and the
// fractions are N (p - L) and N (p - R).
//
// The position routines serve scans of increasing positions: each keeps the index (and, on the
// implicit grid, the position) its previous call reached and resumes its left search there, so a
// whole scan is linear in N. A cursor remembers what it was built on (the arrays, N, the last
// left end); a call on another array or at a position before the last one rewinds it first, so
// a stale cursor is never used past the end of a shorter array.
//
// The border treatments of MFAM_mu_eta_b_x read the cells beyond an end of the support through
// an index map: the mirror reflects about the middle of the end cells,
//     ... 3 2 1 | 0 1 2 ... N-2 N-1 | N-2 N-3 ...
// (period 2N - 2), the periodic border wraps around,
//     ... N-2 N-1 | 0 1 ... N-1 | 0 1 ...
// and both maps apply to any distance of overhang, so no index outside 0 ... N-1 is read.
#include "grain/contents.hpp"

#include <cmath>

#include "support/diagnostics.hpp"
#include "vortane/contents.h"

extern "C" {
int mfam_scan_restart = 0;
}

namespace {

namespace diag = vortane::diag;

using vortane::grain::BallCursor;

BallCursor eta_x_cursor, eta_star_cursor, eta_star_inner_cursor, eta_c_cursor, eta_b_cursor;

void rewind(BallCursor& c) {
  c.i = 0;
  c.p = 0.0;
  c.left = -HUGE_VAL;
}

// Takes the restart flag (lowering it) into the cursors of one routine.
void take_restart(BallCursor& c) {
  if (mfam_scan_restart) {
    rewind(c);
    mfam_scan_restart = 0;
  }
}

// Makes c a valid starting point for a left search towards L on this array: a cursor from
// another array, from a position beyond L, or outside 0 ... N is rewound.
void resume(BallCursor& c, int N, const double* grid, const double* mu, double L) {
  if (c.mu != mu || c.grid != grid || c.n != N || !(L >= c.left) || c.i < 0 || c.i > N) rewind(c);
  c.mu = mu;
  c.grid = grid;
  c.n = N;
  c.left = L;
}

// The content of [L, R] by the walk of the file's opening note, resuming from c.
double common_content(BallCursor& c, int N, const double* grid, const double* mu, double L, double R) {
  resume(c, N, grid, mu, L);
  int i = c.i;
  double content = 0.0;
  if (grid != nullptr) {
    while (i < N && grid[i] < L) ++i;
    c.i = i;
    const double tL = L * N;
    const double tR = R * N;
    if (i > 0) content = (i - tL) * mu[i - 1];
    while (i < N && grid[i] < R) content += mu[i++];
    if (i > 0) content -= (i - tR) * mu[i - 1];
  } else {
    const double h = 1.0 / N;
    double p = c.p;
    while (i < N && p < L) {
      p += h;
      ++i;
    }
    c.i = i;
    c.p = p;
    if (i > 0) content = N * (p - L) * mu[i - 1];
    while (i < N && p < R) {
      p += h;
      content += mu[i++];
    }
    if (i > 0) content -= N * (p - R) * mu[i - 1];
  }
  return content;
}

// The star ball's content: that of [x - eta, x + 2 eta], or 0 when [x, x + eta] holds nothing.
double star_content(BallCursor& star, BallCursor& own, int N, const double* grid, const double* mu, double eta,
                    double x) {
  const double outer = common_content(star, N, grid, mu, x - eta, x + 2 * eta);
  const double inner = common_content(own, N, grid, mu, x, x + eta);
  return inner == 0.0 ? 0.0 : outer;
}

// Cell read for index j beyond the array under each border.
int mirrored(int j, int N) {
  if (N == 1) return 0;
  const int period = 2 * N - 2;
  int r = j % period;
  if (r < 0) r += period;
  return r < N ? r : period - r;
}

int wrapped(int j, int N) {
  int r = j % N;
  return r < 0 ? r + N : r;
}

// Ball ends far enough from the array for the border walks' cell indices to be computed (they
// walk cell by cell from L to R).
bool walkable(double L, double R, int N) {
  const double limit = 1073741824.0;  // 2^30 cells
  return std::isfinite(L) && std::isfinite(R) && std::fabs(L * N) <= limit && std::fabs(R * N) <= limit;
}

// The first implicit-grid index j with p = j h at or beyond L, found afresh from L and kept in the
// cursor as the walk's start; returns the cell width h = 1/N.
double locate(BallCursor& c, double L, int N, int& j, double& p) {
  const double h = 1.0 / N;
  if (L > 0)
    j = static_cast<int>(std::floor(L / h));
  else
    j = -static_cast<int>(std::ceil(std::fabs(L * N)));
  p = j * h;
  while (p < L) {
    p += h;
    ++j;
  }
  c.i = j;
  c.p = p;
  return h;
}

// Mirror border, implicit grid, ball overhanging on the left (and perhaps on the right, which
// then counts at the last cell's density).
double mirror_left(BallCursor& c, int N, const double* mu, double L, double R, double x_min) {
  int j;
  double p;
  const double h = locate(c, L, N, j, p);
  double content = N * (p - L) * mu[mirrored(j - 1, N)];
  while (p < x_min && p < R) {
    p += h;
    content += mu[mirrored(j, N)];
    ++j;
  }
  while (p < R && j < N) {
    p += h;
    content += mu[mirrored(j, N)];
    ++j;
  }
  content -= N * (p - R) * mu[mirrored(j - 1, N)];
  return content;
}

// Mirror border, implicit grid, ball overhanging on the right only.
double mirror_right(BallCursor& c, int N, const double* mu, double L, double R, double x_max) {
  int j;
  double p;
  const double h = locate(c, L, N, j, p);
  double content = j == 0 ? 0.0 : N * (p - L) * mu[mirrored(j - 1, N)];
  while (p < x_max && j < N) {
    p += h;
    content += mu[mirrored(j, N)];
    ++j;
  }
  while (p < R) {
    p += h;
    content += mu[mirrored(j, N)];
    ++j;
  }
  content -= N * (p - R) * mu[mirrored(j - 1, N)];
  return content;
}

// Periodic border, implicit grid: the same stepwise walk, every cell read through the wrap.
double periodic(BallCursor& c, int N, const double* mu, double L, double R) {
  int j;
  double p;
  const double h = locate(c, L, N, j, p);
  double content = N * (p - L) * mu[wrapped(j - 1, N)];
  while (p < R) {
    p += h;
    content += mu[wrapped(j, N)];
    ++j;
  }
  content -= N * (p - R) * mu[wrapped(j - 1, N)];
  return content;
}

bool ball_arguments(int N, const double* mu, double eta) { return N > 0 && mu != nullptr && eta >= 1.0 / N; }

// The cursor of one interpolation routine.
struct GridCursor {
  int k = 0;
  const double* mu = nullptr;
  const double* grid = nullptr;
  int n = 0;
  double x = -HUGE_VAL;
};

GridCursor two_n_cursor, n_cursor, star_cursor;

void resume(GridCursor& c, int N, const double* grid, const double* mu, double x) {
  if (c.mu != mu || c.grid != grid || c.n != N || !(x >= c.x) || c.k < 0 || c.k >= N) c.k = 0;
  c.mu = mu;
  c.grid = grid;
  c.n = N;
  c.x = x;
}

// 2^n cells as an int; n is at most 30 after the checks.
int dyadic_cells(short n) { return static_cast<int>(std::pow(2.0, n)); }

// The linear interpolation shared by MFAM_mu_2_n_x and MFAM_mu_n_x.
double interpolated(GridCursor& c, int N, const double* mu, const double* grid, double x) {
  resume(c, N, grid, mu, x);
  int k = c.k;
  while (grid[k] < x && k < N - 1) ++k;
  c.k = k;
  if (grid[N - 1] <= x) return mu[N - 1];
  // A position at a grid point, or before the first one, reads that cell alone.
  if (x == grid[k] || k == 0) return mu[k];
  const double t = N * x;
  return (k - t) * mu[k - 1] + (t - k + 1) * mu[k];
}

// The partition scan of MFAM_mu_P1d.
struct PartitionScan {
  int k = 0;
  double e = 0.0;
  double p = 0.0;
  double c = 0.0;
  const double* mu = nullptr;
  int N = 0;
  int n = 0;
} partition;

}  // namespace

extern "C" {

VORTANE_API double MFAM_mu_S1d(const double* mu, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += mu[i];
  return s;
}

VORTANE_API double MFAM_mu_S2d(const double* mu, int nx, int ny, int stride) {
  double s = 0.0;
  for (int r = 0; r < ny; ++r) {
    const double* row = mu + static_cast<long>(r) * stride;
    for (int c = 0; c < nx; ++c) s += row[c];
  }
  return s;
}

VORTANE_API double MFAM_mu_P1d(int N, const double* mu, int n) {
  if (N <= 0 || mu == nullptr || n < 1 || n > N) return diag::arguments_error("MFAM_mu_P1d");
  PartitionScan& s = partition;
  if (mfam_scan_restart || s.mu != mu || s.N != N || s.n != n || s.k < 0 || s.k > N) {
    s.k = 0;
    s.e = 0.0;
    s.p = 0.0;
    s.c = 0.0;
    s.mu = mu;
    s.N = N;
    s.n = n;
  }
  // The walk runs on local copies (the state could otherwise alias mu for the compiler).
  int k = s.k;
  double p = s.p;
  const double e = s.e + 1.0 / n;
  const double h = 1.0 / N;
  double content = s.c;
  while (p < e && k < N) {
    p = p + h;
    content = content + mu[k];
    ++k;
  }
  if (k != N) {
    // The last consumed cell straddles the interval's end: its part beyond goes to the next.
    s.c = N * (p - e) * mu[k - 1];
    content = content - s.c;
  }
  s.k = k;
  s.p = p;
  s.e = e;
  return content;
}

VORTANE_API double MFAM_mu_2_n_x(short n, const double* mu, const double* grid, double x, int reset) {
  if (n <= 0 || n > 30 || mu == nullptr || grid == nullptr || !(x >= 0.0 && x <= 1.0))
    return diag::arguments_error("MFAM_mu_2_n_x");
  if (reset != 0) two_n_cursor.k = 0;
  return interpolated(two_n_cursor, dyadic_cells(n), mu, grid, x);
}

VORTANE_API double MFAM_mu_n_x(int N, const double* mu, const double* grid, double x) {
  if (N <= 0 || mu == nullptr || grid == nullptr || !(x >= 0.0 && x <= 1.0))
    return diag::arguments_error("MFAM_mu_n_x");
  return interpolated(n_cursor, N, mu, grid, x);
}

VORTANE_API double MFAM_mu_star_2_n_x(short n, const double* grid, const double* mu, double x) {
  if (n <= 0 || n > 30 || grid == nullptr || mu == nullptr) return diag::arguments_error("MFAM_mu_star_2_n_x");
  const double h = std::pow(2.0, -n);
  if (!(x >= h && x <= 1.0 - 2.0 * h)) return diag::arguments_error("MFAM_mu_star_2_n_x");
  const int N = dyadic_cells(n);
  GridCursor& c = star_cursor;
  resume(c, N, grid, mu, x);
  // The three cells read around k stay inside the array: at a grid point 1 <= k <= N-2,
  // elsewhere 2 <= k <= N-2 (as the range of x gives on the grid of the left ends).
  int k = c.k;
  while (k < N - 2 && grid[k] < x) ++k;
  c.k = k;
  if (grid[k] == x) {
    if (k < 1) k = 1;
    return mu[k - 1] + mu[k] + mu[k + 1];
  }
  if (k < 2) k = 2;
  const double t = N * x;
  return (k - t) * mu[k - 2] + (t - k + 1) * mu[k - 1] + (k - t) * mu[k - 1] + (t - k + 1) * mu[k] +
         (k - t) * mu[k] + (t - k + 1) * mu[k + 1];
}

VORTANE_API double MFAM_mu_eta(int N, const double* mu, int i0, double eta) {
  if (N <= 0 || mu == nullptr || i0 < 0 || i0 >= N || !(eta > 0.0) || !(eta >= 1.0 / N))
    return diag::arguments_error("MFAM_mu_eta");
  const double h = 1.0 / N;
  if (eta == h) return mu[i0];
  // Whole cells in eta, counted only as far as the array goes.
  const int available = N - i0;
  int m = 0;
  double covered = 0.0;
  while (m < available && covered + h <= eta) {
    covered += h;
    ++m;
  }
  double content = 0.0;
  for (int k = 0; k < m; ++k) content += mu[i0 + k];
  if (m < available) {
    const double part = eta / h - m;
    if (part != 0.0) content += part * mu[i0 + m];
  } else {
    // The interval runs beyond the last cell: what lies beyond counts at its density.
    const double beyond = eta / h - available;
    if (beyond > 0.0) content += beyond * mu[N - 1];
  }
  return content;
}

VORTANE_API double MFAM_mu_eta_x(int N, const double* grid, const double* mu, double eta, double x_min,
                                 double x_max, double x) {
  if (!ball_arguments(N, mu, eta) || !(x_min <= x) || !(x <= x_max + 1e-10))
    return diag::arguments_error("MFAM_mu_eta_x");
  take_restart(eta_x_cursor);
  return common_content(eta_x_cursor, N, grid, mu, x, x + eta);
}

VORTANE_API double MFAM_mu_eta_star_x(int N, const double* grid, const double* mu, double eta, double x_min,
                                      double x_max, double x) {
  if (!ball_arguments(N, mu, eta) || !(x_min <= x) || !(x <= x_max + 1e-10))
    return diag::arguments_error("MFAM_mu_eta_star_x");
  if (mfam_scan_restart) {
    rewind(eta_star_cursor);
    rewind(eta_star_inner_cursor);
    mfam_scan_restart = 0;
  }
  return star_content(eta_star_cursor, eta_star_inner_cursor, N, grid, mu, eta, x);
}

VORTANE_API double MFAM_mu_eta_c_x(int N, const double* grid, const double* mu, double eta, double x_min,
                                   double x_max, double x) {
  if (!ball_arguments(N, mu, eta) || !(x_min <= x) || !(x < x_max + 1e-10))
    return diag::arguments_error("MFAM_mu_eta_c_x");
  take_restart(eta_c_cursor);
  return common_content(eta_c_cursor, N, grid, mu, x - eta / 2, x + eta / 2);
}

VORTANE_API double MFAM_mu_eta_b_x(int N, const double* grid, const double* mu, double eta, double x_min,
                                   double x_max, double x, int ball, int bord) {
  if (!ball_arguments(N, mu, eta) || ball < 0 || ball > 2 || bord < 0 || bord > 2)
    return diag::arguments_error("MFAM_mu_eta_b_x");
  double x_minus = 0.0, x_plus = eta;
  if (ball == 1) x_minus = x_plus = 1.5 * eta;
  if (ball == 2) x_minus = x_plus = eta / 2;
  const double L = x - x_minus;
  const double R = x + x_plus;
  BallCursor& c = eta_b_cursor;
  take_restart(c);

  if (bord == 0) return common_content(c, N, grid, mu, L, R);

  if (bord == 2) {
    diag::write(diag::Stream::error, "x-x_minus<x_min\n");
    if (L >= x_min && R <= x_max) {
      diag::write(diag::Stream::error, "case: x-x_minus>=x_min && x+x_plus<=x_max\n");
      return common_content(c, N, grid, mu, L, R);
    }
    if (L >= x_min && R > x_max) diag::write(diag::Stream::error, "case: x+x_plus>x_max\n");
  } else if (!(L < x_min) && R <= x_max) {
    return common_content(c, N, grid, mu, L, R);
  }

  // An overhanging ball (or one with an end that is not a number).
  if (grid != nullptr) return 0.0;
  if (!walkable(L, R, N)) return diag::arguments_error("MFAM_mu_eta_b_x");
  resume(c, N, grid, mu, L);
  if (bord == 2) return periodic(c, N, mu, L, R);
  if (L < x_min) return mirror_left(c, N, mu, L, R, x_min);
  return mirror_right(c, N, mu, L, R, x_max);
}

}  // extern "C"

namespace vortane::grain {

double BallScan::content(Ball ball, int N, const double* grid, const double* mu, double eta, double x_min,
                         double x_max, double x) noexcept {
  // The checks and the contents of MFAM_mu_eta_x, MFAM_mu_eta_star_x and MFAM_mu_eta_c_x.
  switch (ball) {
    case Ball::asym:
      if (!ball_arguments(N, mu, eta) || !(x_min <= x) || !(x <= x_max + 1e-10))
        return diag::arguments_error("MFAM_mu_eta_x");
      return common_content(first_, N, grid, mu, x, x + eta);
    case Ball::star:
      if (!ball_arguments(N, mu, eta) || !(x_min <= x) || !(x <= x_max + 1e-10))
        return diag::arguments_error("MFAM_mu_eta_star_x");
      return star_content(first_, second_, N, grid, mu, eta, x);
    default:
      if (!ball_arguments(N, mu, eta) || !(x_min <= x) || !(x < x_max + 1e-10))
        return diag::arguments_error("MFAM_mu_eta_c_x");
      return common_content(first_, N, grid, mu, x - eta / 2, x + eta / 2);
  }
}

}  // namespace vortane::grain
