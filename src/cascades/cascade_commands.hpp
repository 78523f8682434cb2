// What the cascade commands share: reading resolutions and point counts, refusing cell counts
// beyond the cells' 32-bit indices before anything is allocated, and turning a synthesized
// measure into the form its mode asks for (the measure, its distribution function, its density)
// with the cells' left ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "bridge/entry.hpp"
#include "cascades/modes.hpp"
#include "support/work_array.hpp"

namespace vortane::cascades {

using entry::Command;
using entry::RealInput;

// The message "<cmd>: <subject> must be <tail>\n", for the checks whose wording every cascade
// command shares.
using entry::Message;

// Input k as a resolution: a numeric scalar (complex ones fail the scalar test), truncated to
// an integer and then to 16 bits. A value that is not finite is refused with "<cmd>: The
// resolution: n must be finite", one beyond the 32-bit range with "<cmd>: The resolution: n is
// too large: the cells do not fit in memory".
std::optional<short> read_resolution(const Command& cmd, int k, const char* not_numeric, const char* not_scalar);

// Refuses cells == kTooManyCells with "<cmd>: The resolution: n is too large: the cells do not
// fit in memory"; true when the count can be created.
bool cells_fit(const Command& cmd, std::int64_t cells);

// Input k as a number of points N: a numeric scalar truncated to 16 bits (NaN counts as 0, which
// the spectrum routines refuse).
std::optional<short> read_point_count(const Command& cmd, int k, const char* not_numeric, const char* not_scalar);

// The length of the alpha and f rows for N points: N, or 0 for the counts the spectrum routines
// refuse.
inline std::size_t point_rows(short N) { return N > 0 ? static_cast<std::size_t>(N) : 0; }

// The resolutions vn as 16-bit counts (NaN counts as 0); a failed allocation is reported as
// "<cmd>: malloc error" and gives an empty array.
WorkArray<short> read_resolutions(const Command& cmd, const RealInput& vn);

// A partition-function mode: the resolutions vn (input k, "<cmd>: The resolutions: vn must be
// ...") and the exponents q (input k + 1, "<cmd>: The exponents: q must be ..."), then the
// nq x nn output filled by engine(nn, resolutions, nq, q, z); a failed engine is reported as
// "<cmd>: Call of the C function <routine> failed".
template <class Engine>
int partition_function(const Command& cmd, int k, const char* routine, Engine engine) {
  const auto vn = cmd.vector(k, Message(cmd, "The resolutions: vn", "a numeric matrix"),
                              Message(cmd, "The resolutions: vn", "a real matrix"),
                              Message(cmd, "The resolutions: vn", "a real vector"));
  if (!vn) return 0;
  const auto resolutions = read_resolutions(cmd, *vn);
  if (!resolutions) return 0;
  const auto q = cmd.vector(k + 1, Message(cmd, "The exponents: q", "a numeric matrix"),
                             Message(cmd, "The exponents: q", "a real matrix"),
                             Message(cmd, "The exponents: q", "a real vector"));
  if (!q) return 0;
  const int nn = static_cast<int>(vn->length()), nq = static_cast<int>(q->length());
  entry::Outputs out(cmd);
  double* z = out.real(nq, nn);
  if (!out) return cmd.malloc_error();
  if (!engine(nn, resolutions.data(), nq, q->data, z)) return cmd.engine_failed(routine);
  out.push();
  return 1;
}

// The form of a 1D measure of `cells` cells: running sums (cdf) or times the cell count (pdf);
// x, when given, receives the cells' left ends i / cells.
void finish_1d(Form form, double* mu, double* x, std::size_t cells);

// The form of a 2D measure stored as `rows` = by^n rows of `cols` = bx^n columns: the 2D running
// sums F(l, j) = sum of the cells at rows <= l and columns <= j (cdf), or times rows * cols (pdf);
// x and y, when given, receive the left ends j / cols and l / rows.
void finish_2d(Form form, double* mu, double* x, double* y, std::size_t rows, std::size_t cols);

// The information dimension -sum w ln w / ln(cells per split) times the dimension: the limit of
// tau(q) / (q - 1) at q = 1 for weights summing to 1 (a zero weight adds nothing).
double information_dimension(std::size_t count, const double* w, double dimension, double cells_per_split);

// Generalized dimensions D[j] = tau[j] / (q[j] - 1); at q[j] = 1 exactly, the limit there,
// the information dimension at_one.
void dimensions(std::size_t nq, const double* q, const double* tau, double at_one, double* D);

}  // namespace vortane::cascades
