// The clock the library seeds its cascades from. This test program provides its own time(),
// which the library's reference binds to (the executable comes first in the lookup), so that a
// test can fix "now" and make the random cascades reproducible; left unset it reads the clock.
#pragma once

#include <ctime>

namespace cascades_test {

// Fixes the time seen by the library for the life of the guard.
class ForcedClock {
 public:
  explicit ForcedClock(std::time_t now);
  ~ForcedClock();
  ForcedClock(const ForcedClock&) = delete;
  ForcedClock& operator=(const ForcedClock&) = delete;
};

}  // namespace cascades_test
