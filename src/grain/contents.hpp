// The scan-restart flag of the measure-content routines (vortane/contents.h), for their callers
// inside the library. Not exported.
//
// Raise it to 1 before the first call of a new scan. A ball routine (MFAM_mu_eta_x,
// MFAM_mu_eta_star_x, MFAM_mu_eta_c_x, MFAM_mu_eta_b_x) that finds it raised rewinds its cursor
// and lowers it again; MFAM_mu_P1d starts its partition afresh and leaves it raised, so its
// caller sets it to 1 before the first interval of a partition and to 0 before the others.
// The routines also rewind on their own when a position steps back or the array changes, so the
// flag matters for speed and clarity, never for the safety of a scan. The flag and the cursors
// belong to the calling thread, so that scans may run on the thread pool.
#pragma once

extern "C" {
extern thread_local int mfam_scan_restart;
}
