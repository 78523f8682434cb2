// Progress reports and interruption of long commands.
//
// Long engine loops call report(fraction) at natural points (per scale, per row, per exponent,
// per block of samples), never inside their innermost loop. With no handler installed (the
// default) a report is one load and one branch. With one, the report maps the fraction through
// the current phase onto the whole command, keeps it from going back, and passes it to the
// handler at most every couple of milliseconds; a handler that answers non-zero stops the
// command: report() then returns false, and keeps returning false until the command ends.
// An engine that sees false releases what it holds and returns its failure; the command then
// fails with "<command>: interrupted" and pushes nothing.
//
// Only the thread that runs the command calls the handler. Reports from pool workers only read
// the stop flag, so that engines may report from inside a parallel loop.
#pragma once

#include <atomic>

#include "vortane/runtime.h"

namespace vortane::progress {

struct State {
  vortane_progress_handler handler = nullptr;
  void* context = nullptr;
  std::atomic<bool> stop{false};  // read by pool workers too
};

State& state() noexcept;

bool report_slow(double fraction) noexcept;

// Reports the fraction (0 to 1) of the current phase done; false when the command must stop.
inline bool report(double fraction) noexcept {
  const State& s = state();
  if (s.handler == nullptr) return !s.stop.load(std::memory_order_relaxed);
  return report_slow(fraction);
}

// Whether the current command was asked to stop.
inline bool stopped() noexcept { return state().stop.load(std::memory_order_relaxed); }

// The dispatcher's bracket of one command: begin resets the stop flag and the phases; end gives
// the handler a last report of 1 when the command reported and was not stopped, and clears the
// stop flag again.
void begin_command() noexcept;
void end_command() noexcept;

// A part of the command: while it lives, report(f) of its code means lo + f (hi - lo) of the
// enclosing phase. Phases nest. On a pool worker a phase does nothing.
class Phase {
 public:
  Phase(double lo, double hi) noexcept;
  ~Phase();
  Phase(const Phase&) = delete;
  Phase& operator=(const Phase&) = delete;

 private:
  double base_;
  double scale_;
  bool active_;
};

// Item i of a loop of n: reports i / n when made and, while it lives, maps the item's own reports
// onto [i / n, (i + 1) / n]. False when the command must stop:
//   for (int i = 0; i < J; ++i) { const progress::Item item(i, J); if (!item) return 0; ... }
class Item {
 public:
  Item(int i, int n) noexcept
      : go_on_(report(static_cast<double>(i) / n)), phase_(static_cast<double>(i) / n, static_cast<double>(i + 1) / n) {}
  explicit operator bool() const noexcept { return go_on_; }

 private:
  bool go_on_;  // made before the phase: the item's start is reported in the enclosing phase
  Phase phase_;
};

// Marks the calling thread as a pool worker (its reports never call the handler).
void mark_worker_thread() noexcept;

}  // namespace vortane::progress
