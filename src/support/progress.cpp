#include "support/progress.hpp"

#include <algorithm>
#include <chrono>

namespace vortane::progress {

namespace {

using Clock = std::chrono::steady_clock;

// The handler is called at most this often; the last report of a command always reaches it.
constexpr auto kInterval = std::chrono::milliseconds(2);

struct Span {
  double base = 0.0;
  double scale = 1.0;
  double last = 0.0;       // the largest fraction of the whole reported so far
  bool reported = false;   // whether the handler has been called in this command
  Clock::time_point next{};
};

Span span;
thread_local bool worker = false;

bool call_handler(double whole) noexcept {
  State& s = state();
  span.reported = true;
  span.next = Clock::now() + kInterval;
  if (s.handler(s.context, whole) != 0) s.stop.store(true, std::memory_order_relaxed);
  return !stopped();
}

}  // namespace

State& state() noexcept {
  static State s;
  return s;
}

bool report_slow(double fraction) noexcept {
  if (stopped()) return false;
  if (worker) return true;
  if (!(fraction >= 0.0)) fraction = 0.0;  // NaN too
  fraction = std::min(fraction, 1.0);
  const double whole = std::max(span.last, span.base + fraction * span.scale);
  span.last = whole;
  if (span.reported && Clock::now() < span.next) return true;
  return call_handler(whole);
}

void begin_command() noexcept {
  state().stop.store(false, std::memory_order_relaxed);
  span = Span{};
}

void end_command() noexcept {
  State& s = state();
  if (s.handler != nullptr && span.reported && !stopped()) call_handler(1.0);
  span = Span{};
  // The stop ends with its command: an engine a native caller runs next runs to its end.
  s.stop.store(false, std::memory_order_relaxed);
}

// A worker leaves the span alone, without reading it: only the calling thread writes it.
Phase::Phase(double lo, double hi) noexcept : base_(0), scale_(0), active_(!worker) {
  if (!active_) return;
  base_ = span.base;
  scale_ = span.scale;
  span.base = base_ + lo * scale_;
  span.scale = (hi - lo) * scale_;
}

Phase::~Phase() {
  if (!active_) return;
  span.base = base_;
  span.scale = scale_;
}

void mark_worker_thread() noexcept { worker = true; }

}  // namespace vortane::progress

extern "C" VORTANE_API void vortane_set_progress_handler(vortane_progress_handler handler, void* context) {
  auto& s = vortane::progress::state();
  s.handler = handler;
  s.context = context;
  // A stop asked during a native caller's engine call (outside any command) holds until then.
  s.stop.store(false, std::memory_order_relaxed);
}
