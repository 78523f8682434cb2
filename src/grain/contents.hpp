// The scan-restart flag of the measure-content routines (vortane/contents.h), for their callers
// inside the library. Not exported.
//
// Raise it to 1 before the first call of a new scan. A ball routine (MFAM_mu_eta_x,
// MFAM_mu_eta_star_x, MFAM_mu_eta_c_x, MFAM_mu_eta_b_x) that finds it raised rewinds its cursor
// and lowers it again; MFAM_mu_P1d starts its partition afresh and leaves it raised, so its
// caller sets it to 1 before the first interval of a partition and to 0 before the others.
// The routines also rewind on their own when a position steps back or the array changes, so the
// flag matters for speed and clarity, never for the safety of a scan.
#pragma once

#include <cmath>

extern "C" {
extern int mfam_scan_restart;
}

namespace vortane::grain {

// The cursor of one ball routine and what it was built on.
struct BallCursor {
  int i = 0;
  double p = 0.0;
  const double* mu = nullptr;
  const double* grid = nullptr;
  int n = 0;
  double left = -HUGE_VAL;
};

enum class Ball { asym, star, cent };

// One scan of ball contents with cursors of its own: content() gives what MFAM_mu_eta_x
// (asym), MFAM_mu_eta_star_x (star) or MFAM_mu_eta_c_x (cent) give in a scan started with the
// restart flag raised, the state kept here instead of in the routines. Scans of their own can
// run side by side on threads; a new scan starts from a new BallScan.
class BallScan {
 public:
  double content(Ball ball, int N, const double* grid, const double* mu, double eta, double x_min, double x_max,
                 double x) noexcept;

 private:
  BallCursor first_, second_;
};

}  // namespace vortane::grain
