// The host blocks and operations that libvortane requires: the call block, the variable-stack
// index, the stack storage, console output, error raising and character conversion.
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

// The stack block, stack_ (declared in host_abi.h): an address range so large that data placed
// after it could fall out of the reach of PC-relative addressing, so it goes to the large
// uninitialised section, after everything else, and takes no room in the file. It is defined in
// assembly because compilers differ on the section type of a named section (one would write the
// whole range out as zeros).
#if defined(__x86_64__)
#define SARNEL_STACK_SECTION ".lbss"
#else
#define SARNEL_STACK_SECTION ".bss"
#endif
static_assert(sarnel::detail::kStackCapacity == (std::size_t{1} << 27), "the assembly below sizes the block");
asm(".pushsection " SARNEL_STACK_SECTION ",\"aw\",@nobits\n"
    ".globl stack_\n"
    ".type stack_, @object\n"
    ".p2align 12\n"
    "stack_:\n"
    ".zero 1073741824\n"
    ".size stack_, 1073741824\n"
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

// The host's character codes: a bijection of the bytes onto 300 ... 555, so that a bridge that
// copies bytes instead of converting them is caught.
constexpr std::int32_t kCodeBase = 300;

}  // namespace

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
