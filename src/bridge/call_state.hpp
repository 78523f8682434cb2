// The state of the command call in progress, set by InterfInit and read by entry functions.
#pragma once

#include <cstdint>
#include <vector>

#include "vortane/bridge.h"

namespace vortane::bridge {

struct CallState {
  int n_in = 0;         // inputs given (never negative)
  int n_out = 0;        // outputs wanted (never negative)
  int command = 0;      // the command number as read
  int pushed = 0;       // outputs pushed so far
  int next_var = 0;     // host variable that the next pushed output becomes
  std::vector<Matrix*> args;  // input records, in order, in place on the host stack
  // The first input whose record claims more than its variable's extent on the stack (1-based),
  // or 0: such a call is refused before any command reads it.
  int invalid_input = 0;
  // Bytes of stack above the first input that the outputs needed when one was refused for want
  // of stack, 0 otherwise (what vortane_stack_needed reports to the host).
  double stack_needed = 0;
};

CallState& call_state();

// Bytes the outputs of the call in progress may take on the host stack: from where the first
// output goes (the first input's place) up to the permanent area, as ReturnParam counts them.
std::int64_t output_space();

}  // namespace vortane::bridge
