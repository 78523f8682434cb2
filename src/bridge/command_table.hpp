#pragma once

namespace vortane::bridge {

inline constexpr int kCommandCount = 42;

struct CommandEntry {
  const char* name;
  int (*run)();
};

// The entry of a command number, or null outside 1 ... 42.
const CommandEntry* command_entry(int number);

}  // namespace vortane::bridge
