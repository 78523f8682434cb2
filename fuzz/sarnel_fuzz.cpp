// Fuzz target: any text run as a script by the sarnel interpreter, against the stand-in host
// and the library. Every input must end in a result or an error message, never a crash, a
// sanitizer report or a leak. Files are never written (no folder made either); runs are bounded
// in time and in the size of what a command may return.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "lang/lang.hpp"
#include "vortane/runtime.h"

namespace {

// The start of the unit in progress; past its time, a long library command stops too (it fails
// as interrupted), as the interpreter's own limit stops the rest.
std::chrono::steady_clock::time_point g_start;

int past_time(void*, double) { return std::chrono::steady_clock::now() - g_start > std::chrono::milliseconds(2500) ? 1 : 0; }

std::FILE* sink() {
  static std::FILE* f = std::fopen("/dev/null", "w");
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = [] {
    sarnel::lang::allow_file_writes(false);
    vortane_set_progress_handler(past_time, nullptr);
    return true;
  }();
  (void)once;
  // One interpreter for the whole run would carry variables from one input to the next; a
  // fresh one per input keeps each case reproducible on its own.
  static sarnel::lang::Interpreter* interpreter = nullptr;
  delete interpreter;
  interpreter = new sarnel::lang::Interpreter({}, sink(), sink());
  // A small host stack bounds what one command can be asked to compute; a time limit ends
  // scripts that loop for ever, and holds inside the language's functions and displays too, so
  // that a unit running much longer (libFuzzer's -timeout in scripts/fuzz.sh) is a finding.
  interpreter->set_limits({std::size_t{1} << 18, 2.0});
  const std::string text(reinterpret_cast<const char*>(data), size);
  g_start = std::chrono::steady_clock::now();
  interpreter->run(text, "<fuzz>");
  return 0;
}
