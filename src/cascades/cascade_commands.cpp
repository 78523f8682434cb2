/*
 * Reads the counts that cascade commands take and turns the engines' results into the outputs the
 * user asked for. A command reads its resolution, passes the resulting cell count through
 * cells_fit before allocating, and lets an engine fill mu with masses, which finish_1d or
 * finish_2d then rewrite in place. For Rényi exponents, information_dimension supplies the value
 * that dimensions needs at q = 1.
 */
#include "cascades/cascade_commands.hpp"

#include <cmath>

#include "cascades/cells.hpp"

namespace vortane::cascades {

std::optional<short> read_resolution(const Command& cmd, int k, const char* not_numeric, const char* not_scalar) {
  const auto v = cmd.scalar(k, not_numeric, nullptr, not_scalar);
  if (!v) return std::nullopt;
  // A NaN must be stopped here, since it would pass the range test below: comparisons with it are
  // false.
  if (!std::isfinite(*v)) {
    cmd.failf("%s: The resolution: n must be finite\n", cmd.name());
    return std::nullopt;
  }
  // Beyond the 32-bit range the count has no integer part to truncate; so many cells would not
  // fit anyway.
  if (std::fabs(std::trunc(*v)) >= 2147483648.0) {
    cmd.failf("%s: The resolution: n is too large: the cells do not fit in memory\n", cmd.name());
    return std::nullopt;
  }
  return entry::count16(*v);
}

bool cells_fit(const Command& cmd, std::int64_t cells) {
  if (cells != kTooManyCells) return true;
  cmd.failf("%s: The resolution: n is too large: the cells do not fit in memory\n", cmd.name());
  return false;
}

std::optional<short> read_point_count(const Command& cmd, int k, const char* not_numeric, const char* not_scalar) {
  const auto v = cmd.scalar(k, not_numeric, nullptr, not_scalar);
  if (!v) return std::nullopt;
  return entry::count16(*v);
}

WorkArray<short> read_resolutions(const Command& cmd, const RealInput& vn) {
  WorkArray<short> out(vn.length());
  // The failure is already reported; the caller has to test the returned array before using it.
  if (!out) {
    cmd.malloc_error();
    return out;
  }
  for (std::size_t i = 0; i < vn.length(); ++i) out[i] = entry::count16(vn[i]);
  return out;
}

// A cdf is summed upwards, each cell needing its finished predecessor: 0.1, 0.2, 0.3, 0.4 become
// 0.1, 0.3, 0.6, 1. A pdf divides by the cell width 1 / cells, so a mass of 0.25 among 8 cells
// becomes 2. Other forms keep the masses.
void finish_1d(Form form, double* mu, double* x, std::size_t cells) {
  const double count = static_cast<double>(cells);
  if (form == Form::cdf)
    for (std::size_t i = 1; i < cells; ++i) mu[i] = mu[i - 1] + mu[i];
  else if (form == Form::pdf)
    for (std::size_t i = 0; i < cells; ++i) mu[i] *= count;
  if (x != nullptr)
    for (std::size_t i = 0; i < cells; ++i) x[i] = static_cast<double>(i) / count;
}

void finish_2d(Form form, double* mu, double* x, double* y, std::size_t rows, std::size_t cols) {
  if (form == Form::cdf && rows > 0 && cols > 0) {
    // Column 0: its running sums. Each next column: its own running sum from row 0, plus (from
    // row 1) the finished column to its left; row 0 last, plus its left neighbour.
    for (std::size_t l = 1; l < rows; ++l) mu[l] = mu[l - 1] + mu[l];
    for (std::size_t j = 1; j < cols; ++j) {
      double* col = mu + j * rows;
      const double* left = col - rows;
      // Needs the raw mass of row 0, which is why that row is accumulated only after this loop.
      double running = col[0];
      for (std::size_t l = 1; l < rows; ++l) {
        running = running + col[l];
        col[l] = running + left[l];
      }
    }
    // Columns 0.1, 0.2 and 0.3, 0.4 end as 0.1, 0.3 and 0.4, 1.
    for (std::size_t j = 1; j < cols; ++j) mu[j * rows] = mu[j * rows] + mu[(j - 1) * rows];
  } else if (form == Form::pdf) {
    const double count = static_cast<double>(rows) * static_cast<double>(cols);
    for (std::size_t i = 0; i < rows * cols; ++i) mu[i] *= count;
  }
  if (x != nullptr)
    for (std::size_t j = 0; j < cols; ++j) x[j] = static_cast<double>(j) / static_cast<double>(cols);
  if (y != nullptr)
    for (std::size_t l = 0; l < rows; ++l) y[l] = static_cast<double>(l) / static_cast<double>(rows);
}

double information_dimension(std::size_t count, const double* w, double dimension, double cells_per_split) {
  double s = 0.0;
  // Zero weights are skipped because 0 * log(0) is NaN, while its limit is 0.
  for (std::size_t k = 0; k < count; ++k)
    if (w[k] != 0.0) s += w[k] * std::log(w[k]);
  return -dimension * s / std::log(cells_per_split);
}

void dimensions(std::size_t nq, const double* q, const double* tau, double at_one, double* D) {
  for (std::size_t j = 0; j < nq; ++j) D[j] = q[j] == 1.0 ? at_one : tau[j] / (q[j] - 1.0);
}

}  // namespace vortane::cascades
