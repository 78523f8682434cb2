// The sarnel program's view of long commands: a progress bar on the terminal, and the stop that
// Ctrl-C asks of the running command.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "sarnel/host.hpp"

namespace sarnel::program {

class ProgressBar final : public Progress {
 public:
  // show: draw the bar (on the standard error stream, which must then be a terminal).
  explicit ProgressBar(bool show) : show_(show) {}

  void begin(const char* command) override;
  bool report(double fraction) override;
  void end() override;

  // Asks the running command to stop at its next report; safe in a signal handler. The request
  // holds until clear_stop (the program clears it before each text it runs).
  static void request_stop() { stop_.store(true, std::memory_order_relaxed); }
  static bool stop_requested() { return stop_.load(std::memory_order_relaxed); }
  static void clear_stop() { stop_.store(false, std::memory_order_relaxed); }

 private:
  using Clock = std::chrono::steady_clock;
  void draw(double fraction);

  static std::atomic<bool> stop_;
  bool show_;
  bool drawn_ = false;
  std::string command_;
  Clock::time_point start_{}, next_draw_{};
};

}  // namespace sarnel::program
