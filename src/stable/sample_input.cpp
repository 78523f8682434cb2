/*
 * Screens command inputs before any estimation: a refusal is reported through cmd and comes back
 * as nullopt or false, so the caller just returns.
 */
#include "stable/sample_input.hpp"

#include "stable/mcculloch.hpp"

namespace vortane::stable {

std::optional<double> first_number(const entry::Command& cmd, int k, const char* not_number) noexcept {
  auto in = cmd.numeric(k, not_number);
  if (!in) return std::nullopt;
  // A numeric input can still be empty, and data[0] below would then read past its end.
  if (in->empty()) {
    cmd.fail(not_number);
    return std::nullopt;
  }
  return in->data[0];
}

bool check_quantile_sample(const entry::Command& cmd, const double* x, int n, const char* what) noexcept {
  // check_sample decides; this only words the fault, so 10 values fail with the minimum in the
  // message.
  switch (check_sample(x, n)) {
    case SampleFault::too_short:
      cmd.failf("%s : %s must hold at least %d values\n", cmd.name(), what, kMinQuantileSample);
      return false;
    case SampleFault::not_finite:
      cmd.failf("%s : %s must hold finite numbers only\n", cmd.name(), what);
      return false;
    case SampleFault::none:
      break;
  }
  return true;
}

}  // namespace vortane::stable
