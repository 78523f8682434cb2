// The dispatcher and the table of the commands.
#include <cstdio>
#include <exception>
#include <new>

#include "bridge/call_state.hpp"
#include "bridge/entry.hpp"
#include "bridge/command_table.hpp"
#include "bridge/host_link.hpp"
#include "support/diagnostics.hpp"
#include "support/progress.hpp"
#include "vortane/bridge.h"
#include "vortane/commands.h"

namespace vortane::bridge {

namespace {

// Each command in the list becomes one row: its name as text and the address of its VRT_ function.
// A new command therefore needs only its list entry and a function of the matching name.
#define VORTANE_TABLE_ROW(number, name) {#name, VRT_##name},
// Row 0 is an empty filler, so a command number indexes its row directly: number 1 is kTable[1],
// and the array holds one row more than there are commands.
constexpr CommandEntry kTable[kCommandCount + 1] = {
    {nullptr, nullptr},
    VORTANE_COMMAND_LIST(VORTANE_TABLE_ROW)
};
#undef VORTANE_TABLE_ROW

}  // namespace

const CommandEntry* command_entry(int number) {
  if (number < 1 || number > kCommandCount) return nullptr;
  return &kTable[number];
}

}  // namespace vortane::bridge

using namespace vortane::bridge;

extern "C" {

VORTANE_API void vortane_interf_(void) {
  if (!host_present()) {
    vortane::diag::fail("vortane: the dispatcher was called without a host\n");
    return;
  }
  // This must come before the state is read: it sets the command number, the input count and the
  // records that the checks below rely on.
  InterfInit();
  vortane::progress::begin_command();
  const CallState& s = call_state();
  const CommandEntry* entry = command_entry(s.command);
  char message[128];
  // The unknown number is tested first because every later message takes entry->name.
  if (entry == nullptr) {
    std::snprintf(message, sizeof message, "vortane: there is no command number %d\n", s.command);
    InterfError(message);
  } else if (s.n_in > 0 && s.args.empty()) {
    std::snprintf(message, sizeof message, "%s: malloc error\n", entry->name);
    InterfError(message);
  } else if (s.invalid_input != 0) {
    std::snprintf(message, sizeof message, "%s: input %d is not a valid host value (it claims more than its place)\n",
                  entry->name, s.invalid_input);
    InterfError(message);
  } else {
    // No exception may reach the host; entry functions do not throw, this is the last guard.
    try {
      // The return value is not used: a command reports its failure itself, through InterfError.
      entry->run();
    } catch (const std::bad_alloc&) {
      std::snprintf(message, sizeof message, "%s: malloc error\n", entry->name);
      InterfError(message);
    } catch (...) {
      std::snprintf(message, sizeof message, "%s: internal error\n", entry->name);
      InterfError(message);
    }
  }
  // Every branch above arrives here, refused calls and caught exceptions included, so
  // begin_command is matched by end_command and InterfInit by InterfDone.
  vortane::progress::end_command();
  InterfDone();
}

VORTANE_API int VRT_beep(void) {
  // beep makes no output: one asked for would be left unset in the host.
  if (!vortane::entry::Command("beep").outputs_at_most(0, "beep: You must give no output argument\n")) return 0;
  vortane::diag::write(vortane::diag::Stream::error, "\a\n");
  return 1;
}

}  // extern "C"
