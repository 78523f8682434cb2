// Commands bbch (upper concave hull) and linearlt (Legendre transform through the hull).
#include "bridge/entry.hpp"
#include "toolkit/hull.hpp"
#include "vortane/commands.h"
#include "vortane/hull.h"

namespace {

using vortane::WorkArray;
using vortane::entry::Command;
using vortane::entry::Outputs;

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

// The hull of the inputs x and u_x, read in place: its vertices' indices and the inputs.
struct InputHull {
  const double* x = nullptr;
  const double* u = nullptr;
  vortane::hull::Vertices vertices;
  std::size_t m() const noexcept { return static_cast<std::size_t>(vertices.count); }
  // The hull's abscissae (or values) into a row of m.
  void gather(const double* from, double* to) const noexcept {
    for (int t = 0; t < vertices.count; ++t) to[t] = from[vertices.index[t]];
  }
};

// Reads x and u_x and computes their hull.
bool hull_of_inputs(const Command& cmd, const PointMessages& text, InputHull& h) {
  auto xin = cmd.real(0, text.x_not_numeric, text.x_not_real);
  if (!xin) return false;
  auto uin = cmd.real(1, text.u_not_numeric, text.u_not_real);
  if (!uin) return false;
  const std::size_t n = xin->length();
  if (uin->length() != n) return cmd.fail(text.sizes), false;
  h.x = xin->data;
  h.u = uin->data;
  h.vertices = vortane::hull::hull_vertices(static_cast<int>(n), h.x, h.u);
  if (!h.vertices) return cmd.malloc_error(), false;
  return true;
}

}  // namespace

extern "C" {

VORTANE_API int VRT_bbch(void) {
  Command cmd("bbch");
  if (!cmd.inputs_exactly(2, "bbch: You must give 2 input arguments\n")) return 0;
  if (!cmd.outputs_exactly(2, "bbch: You must give 2 output arguments\n")) return 0;
  InputHull h;
  const PointMessages text{"bbch: The abscissa: x  must be a numeric matrix\n",
                           "bbch: The abscissa: x must be a real matrix\n",
                           "bbch: The function: u_x  must be a numeric matrix\n",
                           "bbch: The function: u_x must be a real matrix\n",
                           "bbch: The abscissa: x and the function: u_x must be of the same size\n"};
  if (!hull_of_inputs(cmd, text, h)) return 0;

  Outputs out(cmd);
  double* hull_x = out.row(h.m());
  double* hull_u = out.row(h.m());
  if (!out) return cmd.malloc_error();
  h.gather(h.x, hull_x);
  h.gather(h.u, hull_u);
  out.push();
  return 1;
}

VORTANE_API int VRT_linearlt(void) {
  Command cmd("linearlt");
  if (!cmd.inputs_exactly(2, "linearlt: You must give 2 input arguments\n")) return 0;
  if (cmd.nout() != 2 && cmd.nout() != 4) return cmd.fail("linearlt: You must give 2 or 4 output arguments\n");
  InputHull h;
  const PointMessages text{"linearlt: The abscissa: x  must be a numeric matrix\n",
                           "linearlt: The abscissa: x must be a real matrix\n",
                           "linearlt: The function: u_x must be a numeric matrix\n",
                           "linearlt: The function: u_x must be a real matrix\n",
                           "linearlt: The abscissa: x and the function: u_x must be of the same size\n"};
  if (!hull_of_inputs(cmd, text, h)) return 0;

  Outputs out(cmd);
  double* slopes = out.row(h.m());
  double* values = out.row(h.m());
  // The transform reads the hull's points: outputs 3 and 4 when they are asked, else a work pair.
  WorkArray<double> work_x, work_u;
  double* hull_x = nullptr;
  double* hull_u = nullptr;
  if (cmd.nout() == 4) {
    hull_x = out.row(h.m());
    hull_u = out.row(h.m());
  } else {
    work_x = WorkArray<double>(h.m());
    work_u = WorkArray<double>(h.m());
    hull_x = work_x.data();
    hull_u = work_u.data();
  }
  if (!out) return cmd.malloc_error();
  if (cmd.nout() != 4 && (!work_x || !work_u)) return cmd.malloc_error();
  h.gather(h.x, hull_x);
  h.gather(h.u, hull_u);
  if (!MFAM_llt(h.vertices.count, hull_x, hull_u, slopes, values)) return cmd.engine_failed("MFAM_llt");
  out.push();
  return 1;
}

}  // extern "C"
