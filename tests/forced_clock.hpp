// The clock the library seeds its generator from. Every test program provides its own time(),
// which the library's reference binds to (the executable comes first in the lookup), so that a
// test can fix "now" and make clock-seeded draws reproducible; left unset it reads the clock.
#pragma once

#include <ctime>

namespace vortane::testing {

void force_clock(std::time_t now);
void release_clock();

// Fixes the time seen by the library for the life of the guard.
class ForcedClock {
 public:
  explicit ForcedClock(std::time_t now) { force_clock(now); }
  ~ForcedClock() { release_clock(); }
  ForcedClock(const ForcedClock&) = delete;
  ForcedClock& operator=(const ForcedClock&) = delete;
};

}  // namespace vortane::testing
