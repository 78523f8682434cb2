// The clock the library seeds its generator from. Every test program provides its own time(),
// which the library's reference binds to (the executable comes first in the lookup), so that a
// test can fix "now" and make clock-seeded draws reproducible; left unset it reads the clock.
#pragma once

#include <ctime>

namespace vortane::testing {

void force_clock(std::time_t now);
void release_clock();

// force_clock also returns the library to clock seeding (vortane_seed_from_clock), so that its
// next clock reseed seeds with `now` even when that second was used before.

// Fixes the time seen by the library for the life of the guard.
class ForcedClock {
 public:
  explicit ForcedClock(std::time_t now) { force_clock(now); }
  ~ForcedClock() { release_clock(); }
  ForcedClock(const ForcedClock&) = delete;
  ForcedClock& operator=(const ForcedClock&) = delete;
};

}  // namespace vortane::testing
