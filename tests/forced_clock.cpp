/*
 * Replaces the program's time() with one that returns the forced second while one is set and the
 * real clock's otherwise.
 */
#include "forced_clock.hpp"

#include <optional>

#include "vortane/runtime.h"

namespace {
std::optional<std::time_t> forced_now;
}

extern "C" __attribute__((visibility("default"))) std::time_t time(std::time_t* out) noexcept {
  std::time_t now;
  if (forced_now) {
    now = *forced_now;
  } else {
    // Reads the clock through clock_gettime, since calling time() here would recurse.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    now = ts.tv_sec;
  }
  if (out != nullptr) *out = now;
  return now;
}

namespace vortane::testing {

void force_clock(std::time_t now) {
  forced_now = now;
  vortane_seed_from_clock();
}
void release_clock() { forced_now.reset(); }

}  // namespace vortane::testing
