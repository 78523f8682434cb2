#pragma once

#include "vortane/commands.h"

namespace vortane::bridge {

// The number of commands, counted from the list that defines them.
#define VORTANE_COUNT_COMMAND(number, name) +1
inline constexpr int kCommandCount = 0 VORTANE_COMMAND_LIST(VORTANE_COUNT_COMMAND);
#undef VORTANE_COUNT_COMMAND

// The list numbers its commands 1, 2, 3 ... in order, so that a number is its table row.
constexpr bool numbered_in_order() {
  int expected = 1;
  bool ok = true;
#define VORTANE_CHECK_NUMBER(number, name) ok = ok && (number) == expected++;
  VORTANE_COMMAND_LIST(VORTANE_CHECK_NUMBER)
#undef VORTANE_CHECK_NUMBER
  return ok;
}
static_assert(numbered_in_order(), "VORTANE_COMMAND_LIST must number its commands 1, 2, 3 ... in order");

struct CommandEntry {
  const char* name;
  int (*run)();
};

// The entry of a command number, or null outside 1 ... kCommandCount.
const CommandEntry* command_entry(int number);

}  // namespace vortane::bridge
