#include "support/diagnostics.hpp"
#include "support/progress.hpp"

#include "vortane/runtime.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vortane::diag {

namespace {

Redirect current{nullptr, nullptr};
thread_local Capture* capturing = nullptr;

}  // namespace

void write(Stream stream, const char* text) noexcept {
  // A stopped command's engines unwind with their failure lines: the command's one
  // "interrupted" says all of it.
  if (text == nullptr || progress::stopped()) return;
  if (capturing != nullptr) {
    try {
      capturing->push_back({stream, text});
    } catch (...) {  // no memory for the line: it is lost, as a failed write would lose it
    }
    return;
  }
  if (current.sink != nullptr) {
    current.sink(current.context, stream, text);
    return;
  }
  std::fputs(text, stream == Stream::output ? stdout : stderr);
}

void writef(Stream stream, const char* format, ...) noexcept {
  char line[256];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf consumes args, so a second formatting pass needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return;
  }
  // vsnprintf returns the length without the terminator: 255 still fits in line, while 256 was cut
  // and needs 257 bytes.
  if (static_cast<std::size_t>(length) < sizeof line) {
    va_end(again);
    write(stream, line);
    return;
  }
  // A longer line: format it again into storage of its size.
  char* long_line = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (long_line != nullptr) {
    std::vsnprintf(long_line, static_cast<std::size_t>(length) + 1, format, again);
    write(stream, long_line);
    std::free(long_line);
  } else {
    write(stream, line);  // the first part rather than nothing
  }
  va_end(again);
}

int fail(const char* text) noexcept {
  write(Stream::error, text);
  return 0;
}

int arguments_error(const char* routine, Stream stream) noexcept {
  writef(stream, "%s arguments error\n", routine);
  return 0;
}

int error(const char* routine, Stream stream) noexcept {
  writef(stream, "%s error\n", routine);
  return 0;
}

int malloc_error() noexcept { return fail("malloc error\n"); }

Redirect redirect(Redirect to) noexcept {
  // Handing back the old pair lets nested redirects unwind in reverse order.
  const Redirect previous = current;
  current = to;
  return previous;
}

Capture* capture(Capture* to) noexcept {
  Capture* const previous = capturing;
  capturing = to;
  return previous;
}

}  // namespace vortane::diag

namespace {

// The sink a caller set through the C interface, reached through the channel's own sink.
struct CallerSink {
  vortane_diagnostic_sink sink;
  void* context;
};
CallerSink caller{nullptr, nullptr};

void to_caller(void* context, vortane::diag::Stream stream, const char* text) {
  const auto* c = static_cast<const CallerSink*>(context);
  c->sink(c->context, stream == vortane::diag::Stream::output ? VORTANE_STREAM_OUTPUT : VORTANE_STREAM_ERROR, text);
}

}  // namespace

extern "C" VORTANE_API void vortane_set_diagnostic_sink(vortane_diagnostic_sink sink, void* context) {
  caller = {sink, context};
  vortane::diag::redirect(sink != nullptr ? vortane::diag::Redirect{to_caller, &caller} : vortane::diag::Redirect{nullptr, nullptr});
}
