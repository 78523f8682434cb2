// The stack bridge: opening and closing a command call, pushing outputs onto the host stack,
// and reporting errors to the host.
//
// The host stack, in 8-byte words (1-based):
//
//   | held variables | input 1 ... input n | free ...............| permanent area |
//                    ^ varAddr[top-n+1]    ^ varAddr[top+1]      ^ varAddr[bottomVar]
//
// Output j is written where input j began; outputs may grow past the inputs, up to one word
// below the permanent area.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "bridge/call_state.hpp"
#include "bridge/records.hpp"
#include "support/diagnostics.hpp"
#include "bridge/command_table.hpp"
#include "bridge/host_link.hpp"
#include "support/progress.hpp"
#include "support/threads.hpp"
#include "vortane/runtime.h"

namespace vortane::bridge {

CallState& call_state() {
  static CallState state;
  return state;
}

namespace {

std::int32_t& var_addr(int k) { return vstk_[VORTANE_VSTK_ADDR_BASE + k]; }
std::int32_t& top_var() { return vstk_[VORTANE_VSTK_TOP]; }
std::int32_t bottom_var() { return vstk_[VORTANE_VSTK_BOTTOM]; }

// Free bytes from word a up to the permanent area, keeping one word in reserve as StkAvail does.
std::int64_t free_bytes_from(std::int64_t a) {
  return (std::int64_t{var_addr(bottom_var())} - a) * 8 - 8;
}

// Copies a record onto the stack; a large one in pieces on the pool, since the copy of an output
// of gigabytes into pages the stack has not used yet takes seconds on one thread. The push is
// whole even when the command is being stopped: a loop that hands out no more pieces is followed
// by the whole copy here. (The loop reports at the end of the command's progress.)
void copy_record(char* to, const Matrix* record, std::size_t size) noexcept {
  constexpr std::size_t kPiece = std::size_t{16} << 20;
  const auto* from = reinterpret_cast<const char*>(record);
  if (size >= 4 * kPiece) {
    const vortane::progress::Phase at_the_end(1.0, 1.0);
    const std::size_t pieces = (size + kPiece - 1) / kPiece;
    if (vortane::threads::parallel_for(pieces, static_cast<double>(kPiece), [&](std::size_t k) {
          const std::size_t begin = k * kPiece;
          std::memcpy(to + begin, from + begin, std::min(kPiece, size - begin));
        }))
      return;
  }
  std::memcpy(to, from, size);
}

}  // namespace

std::int64_t output_space() { return free_bytes_from(var_addr(call_state().next_var)); }

}  // namespace vortane::bridge

using namespace vortane::bridge;

extern "C" {

VORTANE_API void InterfInit(void) {
  CallState& s = call_state();
  s.n_in = com_[VORTANE_COM_INCOUNT] < 0 ? 0 : com_[VORTANE_COM_INCOUNT];
  s.n_out = com_[VORTANE_COM_OUTCOUNT] < 0 ? 0 : com_[VORTANE_COM_OUTCOUNT];
  s.command = com_[VORTANE_COM_COMMAND];
  s.pushed = 0;
  s.invalid_input = 0;
  s.stack_needed = 0;
  const int top = top_var();
  s.next_var = top + 1 - s.n_in;
  s.args.clear();
  if (s.n_in > 0) {
    try {
      s.args.resize(static_cast<std::size_t>(s.n_in));
    } catch (const std::bad_alloc&) {
      s.args.clear();  // the dispatcher reports it and runs no command
      return;
    }
    char* base = reinterpret_cast<char*>(stack_);
    for (int k = 0; k < s.n_in; ++k) {
      const int var = top - s.n_in + 1 + k;
      auto* record = reinterpret_cast<Matrix*>(base + (std::int64_t{var_addr(var)} - 1) * 8);
      s.args[static_cast<std::size_t>(k)] = record;
      // A variable's extent is the distance to the next one's address.
      const std::int64_t extent = (std::int64_t{var_addr(var + 1)} - var_addr(var)) * 8;
      if (s.invalid_input == 0 && !record_within(record, extent)) s.invalid_input = k + 1;
    }
  }
}

VORTANE_API void InterfDone(void) {
  CallState& s = call_state();
  top_var() += s.n_out - s.n_in;
  s.args.clear();
  s.args.shrink_to_fit();
}

VORTANE_API int StkAvail(void) {
  // A stack of more than 2 GiB has more free bytes than an int holds: it says the most it can.
  const std::int64_t free = free_bytes_from(var_addr(top_var() + 1));
  return free > INT_MAX ? INT_MAX : static_cast<int>(free);
}

VORTANE_API void ReturnParam(Matrix* record) {
  CallState& s = call_state();
  if (record == nullptr) return;
  if (s.pushed >= s.n_out) {
    MatrixFree(record);
    return;
  }
  const std::int64_t a = var_addr(s.next_var);
  // Measured in 64 bits: an output may be larger than MatrixMemSize's int can say.
  const std::int64_t size = checked_record_bytes(record);
  if (size < 0) {
    MatrixFree(record);
    return;
  }
  // The record goes at word a: what must fit is the space above a, not above the inputs.
  if (size > free_bytes_from(a)) {
    MatrixFree(record);
    // Counted from where output 1 went, with the word StkAvail keeps in reserve.
    s.stack_needed = static_cast<double>((a - var_addr(s.next_var - s.pushed)) * 8 + size + 8);
    InterfError("Sorry, No more Stack free");
    return;
  }
  copy_record(reinterpret_cast<char*>(stack_) + (a - 1) * 8, record, static_cast<std::size_t>(size));
  ++s.next_var;
  var_addr(s.next_var) = static_cast<std::int32_t>(a + size / 8);
  ++s.pushed;
  MatrixFree(record);
}

VORTANE_API int InterfError(const char* message) {
  // A command stopped through the progress handler fails with one word, whatever failure its
  // engines then returned.
  char interrupted[96];
  if (vortane::progress::stopped()) {
    const CommandEntry* entry = command_entry(call_state().command);
    std::snprintf(interrupted, sizeof interrupted, "%s: interrupted\n", entry != nullptr ? entry->name : "vortane");
    message = interrupted;
  }
  if (!host_present()) {
    // A native caller without a host: the message goes to its error stream.
    vortane::diag::writef(vortane::diag::Stream::error, "ERROR IN INTERFACE ROUTINE\n%s", message ? message : "");
    return 0;
  }
  Cout("ERROR IN INTERFACE ROUTINE");
  return cerro(message);
}

VORTANE_API double vortane_stack_needed(void) { return call_state().stack_needed; }

}  // extern "C"
