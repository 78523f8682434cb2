// The host blocks and operations that libvortane requires: the call block, the variable-stack
// index, the stack storage, console output, error raising and character conversion.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <string>
#include <vector>

#include "blocks.hpp"
#include "sarnel/host.hpp"

extern "C" {
SARNEL_API std::int32_t com_[sarnel::detail::kComWords];
SARNEL_API std::int32_t vstk_[sarnel::detail::kVstkWords];
}

// The stack block, stack_ (declared in host_abi.h): a range of Host::kStackRangeWords words in a
// section of its own, uninitialised and read-only, which stack.ld places in a segment of its
// own after everything else (beyond the reach of PC-relative addressing from the code; no room
// in the file). Read-only, the range commits no memory when the host is loaded: a writable one
// is committed whole, which the kernel refuses outright where 16 GiB exceeds memory and swap.
// open_stack below makes it writable before anything runs. It is defined in assembly because
// compilers differ on the section type of a named section (one would write it out as zeros).
#ifndef SARNEL_STACK_RANGE_BYTES
#define SARNEL_STACK_RANGE_BYTES 17179869184
#endif
#define SARNEL_TEXT(x) #x
#define SARNEL_NUMBER(x) SARNEL_TEXT(x)
static_assert(SARNEL_STACK_RANGE_BYTES >= (1LL << 30) && SARNEL_STACK_RANGE_BYTES <= (1LL << 34) &&
                  (SARNEL_STACK_RANGE_BYTES & (SARNEL_STACK_RANGE_BYTES - 1)) == 0,
              "the stack range is a power of two from 1 to 16 GiB");
asm(".pushsection .sarnel_stack,\"a\",@nobits\n"
    ".globl stack_\n"
    ".type stack_, @object\n"
    ".p2align 21\n"
    "stack_:\n"
    ".zero " SARNEL_NUMBER(SARNEL_STACK_RANGE_BYTES) "\n"
    ".size stack_, " SARNEL_NUMBER(SARNEL_STACK_RANGE_BYTES) "\n"
    ".popsection\n");

namespace sarnel {

namespace {

struct Recorder {
  std::string console;
  std::vector<std::string> errors;
};

Recorder& recorder() {
  static Recorder r;
  return r;
}

// Whether the system commits memory strictly (overcommit mode 2), where a mapping's pages are
// committed whole whatever its flags.
bool strict_overcommit() {
  std::FILE* f = std::fopen("/proc/sys/vm/overcommit_memory", "r");
  if (f == nullptr) return false;
  const int mode = std::fgetc(f);
  std::fclose(f);
  return mode == '2';
}

// Makes the stack writable and returns the words a stack may use. Where memory is committed
// loosely (modes 0 and 1, the default), the whole range is mapped again writable with
// MAP_NORESERVE: nothing is committed and pages are given when touched. Under strict commitment
// that flag is ignored and the range would be committed whole, so only its first 1 GiB is made
// writable (what the host always committed), or as much of that as the system grants.
std::size_t open_stack() {
  void* const base = stack_;
  if (!strict_overcommit() &&
      mmap(base, Host::kStackRangeWords * 8, PROT_READ | PROT_WRITE,
           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0) == base)
    return Host::kStackRangeWords - 2;
  for (std::size_t bytes = std::min(std::size_t{1} << 30, Host::kStackRangeWords * 8); bytes >= (std::size_t{1} << 20);
       bytes /= 2)
    if (mprotect(base, bytes, PROT_READ | PROT_WRITE) == 0) return bytes / 8;
  return 0;
}

// The host's character codes: a bijection of the bytes onto 300 ... 555, so that a bridge that
// copies bytes instead of converting them is caught.
constexpr std::int32_t kCodeBase = 300;

}  // namespace

void detail::advise_huge_pages(const void* begin, const void* end, int advice) {
  const auto lo = (reinterpret_cast<std::uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1);
  const auto hi = reinterpret_cast<std::uintptr_t>(end) & ~(kHugePage - 1);
  if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, advice);
}

const std::size_t Host::kStackRangeWords = SARNEL_STACK_RANGE_BYTES / 8;
const std::size_t Host::kMaxStackWords = open_stack();

std::int32_t char_to_code(unsigned char c) { return kCodeBase + ((c * 37 + 11) & 0xFF); }

unsigned char code_to_char(std::int32_t code) {
  return static_cast<unsigned char>(((code - kCodeBase - 11) * 173) & 0xFF);
}

std::string take_console() { return std::exchange(recorder().console, {}); }
std::vector<std::string> take_errors() { return std::exchange(recorder().errors, {}); }

namespace detail {
void record_error(std::string message) { recorder().errors.push_back(std::move(message)); }
}  // namespace detail

}  // namespace sarnel

extern "C" {

SARNEL_API void Cout(const char* text) {
  auto& r = sarnel::recorder();
  r.console += text;
  r.console += '\n';
}

SARNEL_API int cerro(const char* message) {
  sarnel::detail::record_error(message);
  return 0;
}

SARNEL_API void cvstr_(int* n, int* codes, char* text, int* direction, long text_length) {
  if (*n < 0 || (*direction == 0 && text_length < *n) || (*direction == 1 && text_length < *n + 1)) {
    sarnel::detail::record_error("cvstr_: text buffer too short for the conversion");
    return;
  }
  for (int i = 0; i < *n; ++i) {
    if (*direction == 0)
      codes[i] = sarnel::char_to_code(static_cast<unsigned char>(text[i]));
    else
      text[i] = static_cast<char>(sarnel::code_to_char(codes[i]));
  }
}

}  // extern "C"
