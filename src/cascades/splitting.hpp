// Depth-first splitting of a cascade, shared by the multinomial and stochastic cascades.
//
// A split receives a block of cx by cy cells (x index first, y index second) and its mass. It
// asks its rule to prepare the split (draw or shuffle its weights into the split's scratch
// space), then hands each child, in the order x digit i outer and y digit j inner (weight index
// k = by i + j), its sub-block and the mass the rule gives it, and splits the child before the
// next child's mass is asked for. Progress is reported as each block of about kReportCells
// cells starts; after a stop the remaining blocks are left unsplit and run() returns false. After `levels` splits a block is one cell, stored at
// mu[rows x + y]: for a 1D cascade, by = 1 and rows = 1, so the cell is mu[x].
//
// The recursion counts levels rather than comparing the block with the bases, so that a base
// of 1 ends after n levels as the level-by-level form does. Each depth has its own scratch
// block of `stride` doubles (the caller's choice, at least what its rule uses), since a split's
// weights are used while its children run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "support/work_array.hpp"

namespace vortane::cascades {

// Rule: void prepare(double* scratch) and double child(int k, double mass, const double* scratch).
template <class Rule>
class Splitter {
 public:
  Splitter(double* mu, int bx, int by, std::int64_t rows, Rule& rule, double* scratch, std::int64_t stride) noexcept
      : mu_(mu), bx_(bx), by_(by), rows_(rows), rule_(rule), scratch_(scratch), stride_(stride) {}

  static constexpr std::int64_t kReportCells = 1 << 14;

  bool run(int levels, std::int64_t cx, std::int64_t cy) {
    total_ = static_cast<double>(cx) * static_cast<double>(cy);
    // The depth whose blocks are the first at most kReportCells cells large.
    report_levels_ = 0;
    for (std::int64_t cells = 1; report_levels_ < levels && cells * bx_ * by_ <= kReportCells; cells *= bx_ * by_)
      ++report_levels_;
    split(0, 0, cx, cy, levels, 1.0);
    return !progress::stopped();
  }

 private:
  void split(std::int64_t fx, std::int64_t fy, std::int64_t cx, std::int64_t cy, int levels, double mass) {
    if (levels == report_levels_ && bx_ * by_ > 1) {
      if (!progress::report(done_ / total_)) return;
      done_ += static_cast<double>(cx) * static_cast<double>(cy);
    }
    if (bx_ * by_ == 1) {
      // One child per split: a chain of n levels, walked without recursing n deep.
      for (; levels > 0; --levels) {
        double* s = scratch_ + static_cast<std::int64_t>(levels - 1) * stride_;
        rule_.prepare(s);
        mass = rule_.child(0, mass, s);
      }
    }
    if (levels == 0) {
      mu_[rows_ * fx + fy] = mass;
      return;
    }
    double* s = scratch_ + static_cast<std::int64_t>(levels - 1) * stride_;
    rule_.prepare(s);
    const std::int64_t sx = cx / bx_, sy = cy / by_;
    if (levels == 1) {
      // The children are cells: store them without a call each.
      for (int i = 0; i < bx_; ++i)
        for (int j = 0; j < by_; ++j) mu_[rows_ * (fx + i) + fy + j] = rule_.child(by_ * i + j, mass, s);
      return;
    }
    for (int i = 0; i < bx_; ++i)
      for (int j = 0; j < by_; ++j) split(fx + sx * i, fy + sy * j, sx, sy, levels - 1, rule_.child(by_ * i + j, mass, s));
  }

  double* mu_;
  int bx_, by_;
  std::int64_t rows_;
  Rule& rule_;
  double* scratch_;
  std::int64_t stride_;
  double total_ = 1.0;
  double done_ = 0.0;
  int report_levels_ = 0;
};

// Runs a rule over a cascade of cx by cy cells with one scratch block per level (bx by weights
// and one slot for their sum); false after "malloc error" when the scratch space fails.
template <class Rule>
bool split_cascade(int n, int bx, int by, std::int64_t cx, std::int64_t cy, Rule& rule, double* mu) {
  const std::size_t per_level = static_cast<std::size_t>(bx) * static_cast<std::size_t>(by) + 1;
  WorkArray<double> scratch(per_level * static_cast<std::size_t>(n));
  if (!scratch) return diag::malloc_error(), false;
  Splitter<Rule> splitter(mu, bx, by, cy, rule, scratch.data(), static_cast<std::int64_t>(per_level));
  return splitter.run(n, cx, cy);
}

}  // namespace vortane::cascades
