// Commands bbch (upper concave hull) and linearlt (Legendre transform through the hull).
#include <algorithm>
#include <cstring>

#include "bridge/entry.hpp"
#include "vortane/commands.h"
#include "vortane/hull.h"

namespace {

using vortane::WorkArray;
using vortane::entry::Command;
using vortane::entry::Outputs;
using vortane::entry::RealInput;

// The texts that differ between the two commands' checks of (x, u_x).
struct PointMessages {
  // Both commands fill this struct by position, so their lists must keep the order of these
  // fields: a swapped pair would still compile and report the wrong text.
  const char* x_not_numeric;
  const char* x_not_real;
  const char* u_not_numeric;
  const char* u_not_real;
  const char* sizes;
};

// Reads x and u_x, copies them and computes their hull in the copies; m receives the count.
bool hull_of_inputs(const Command& cmd, const PointMessages& text, WorkArray<double>& x,
                    WorkArray<double>& u, int& m) {
  auto xin = cmd.real(0, text.x_not_numeric, text.x_not_real);
  if (!xin) return false;
  auto uin = cmd.real(1, text.u_not_numeric, text.u_not_real);
  if (!uin) return false;
  const std::size_t n = xin->length();
  // The engine takes one count for both arrays, so unequal lengths have to be refused before it
  // runs. The comma discards the result of fail, and the caller sees false.
  if (uin->length() != n) return cmd.fail(text.sizes), false;
  // The hull overwrites the arrays it is given, so it works on copies and the host's own inputs
  // stay unchanged.
  x = vortane::entry::work_copy(*xin);
  u = vortane::entry::work_copy(*uin);
  if (!x || !u) return cmd.malloc_error(), false;
  if (!MFAM_bb_concave_hull(static_cast<int>(n), x.data(), u.data(), &m))
    return cmd.engine_failed("MFAM_bb_concave_hull"), false;
  // From here the first m entries of x and u are the hull points; what lies beyond them is not
  // part of the result.
  return true;
}

// The test on m keeps a negative count from turning into a huge size_t, and skips memcpy
// altogether when there is nothing to copy.
void copy_prefix(double* to, const WorkArray<double>& from, int m) {
  if (m > 0) std::memcpy(to, from.data(), static_cast<std::size_t>(m) * sizeof(double));
}

}  // namespace

extern "C" {

VORTANE_API int VRT_bbch(void) {
  Command cmd("bbch");
  if (!cmd.inputs_exactly(2, "bbch: You must give 2 input arguments\n")) return 0;
  if (!cmd.outputs_exactly(2, "bbch: You must give 2 output arguments\n")) return 0;
  WorkArray<double> x, u;
  int m = 0;
  const PointMessages text{"bbch: The abscissa: x  must be a numeric matrix\n",
                           "bbch: The abscissa: x must be a real matrix\n",
                           "bbch: The function: u_x  must be a numeric matrix\n",
                           "bbch: The function: u_x must be a real matrix\n",
                           "bbch: The abscissa: x and the function: u_x must be of the same size\n"};
  // The helper has already reported the error, so only the failure value is passed on.
  if (!hull_of_inputs(cmd, text, x, u, m)) return 0;

  Outputs out(cmd);
  // The rows can be sized only now that m is known: if 10 points have a hull of 4, each row gets 4
  // entries.
  double* hull_x = out.row(static_cast<std::size_t>(m));
  double* hull_u = out.row(static_cast<std::size_t>(m));
  if (!out) return cmd.malloc_error();
  copy_prefix(hull_x, x, m);
  copy_prefix(hull_u, u, m);
  out.push();
  return 1;
}

VORTANE_API int VRT_linearlt(void) {
  Command cmd("linearlt");
  if (!cmd.inputs_exactly(2, "linearlt: You must give 2 input arguments\n")) return 0;
  // Three outputs are refused because the hull's abscissae and values are handed back only as a
  // pair.
  if (cmd.nout() != 2 && cmd.nout() != 4) return cmd.fail("linearlt: You must give 2 or 4 output arguments\n");
  WorkArray<double> x, u;
  int m = 0;
  const PointMessages text{"linearlt: The abscissa: x  must be a numeric matrix\n",
                           "linearlt: The abscissa: x must be a real matrix\n",
                           "linearlt: The function: u_x must be a numeric matrix\n",
                           "linearlt: The function: u_x must be a real matrix\n",
                           "linearlt: The abscissa: x and the function: u_x must be of the same size\n"};
  if (!hull_of_inputs(cmd, text, x, u, m)) return 0;

  Outputs out(cmd);
  double* slopes = out.row(static_cast<std::size_t>(m));
  double* values = out.row(static_cast<std::size_t>(m));
  // With two outputs these stay null and no rows are requested for them.
  double* hull_x = cmd.nout() == 4 ? out.row(static_cast<std::size_t>(m)) : nullptr;
  double* hull_u = cmd.nout() == 4 ? out.row(static_cast<std::size_t>(m)) : nullptr;
  // This check must come before MFAM_llt, which writes straight into the slopes and values rows.
  if (!out) return cmd.malloc_error();
  if (!MFAM_llt(m, x.data(), u.data(), slopes, values)) return cmd.engine_failed("MFAM_llt");
  // Both hull pointers are set under the same condition, so testing one covers the other.
  if (hull_x != nullptr) {
    copy_prefix(hull_x, x, m);
    copy_prefix(hull_u, u, m);
  }
  out.push();
  return 1;
}

}  // extern "C"
