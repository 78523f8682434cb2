/*
 * Replaces time() with one that reads a file-wide optional, filled by ForcedClock and emptied by
 * its destructor, so an inner guard's end also clears an outer one's value.
 */
#include "forced_clock.hpp"

#include <optional>

namespace {
std::optional<std::time_t> forced_now;
}

extern "C" __attribute__((visibility("default"))) std::time_t time(std::time_t* out) noexcept {
  std::time_t now;
  if (forced_now) {
    now = *forced_now;
  } else {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    now = ts.tv_sec;
  }
  if (out != nullptr) *out = now;
  return now;
}

namespace cascades_test {

ForcedClock::ForcedClock(std::time_t now) { forced_now = now; }
ForcedClock::~ForcedClock() { forced_now.reset(); }

}  // namespace cascades_test
