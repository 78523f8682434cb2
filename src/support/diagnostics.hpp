// The one channel of engine messages.
//
// Every line an engine routine prints (its "<name> arguments error", a callee's "<name> error",
// "malloc error", the few lines printed as information) goes through write(), on the stream the
// routine has always used: standard error unless the routine's contract says standard output.
// By default a line goes straight to its stream. A sink receives each line instead, and nothing
// then reaches the streams: a caller sets one through vortane_set_diagnostic_sink (runtime.h; a
// binding that turns the lines into the error it raises), and code inside the library may
// install one for the duration of a call (ScopedRedirect). Like the rest of the library the
// channel is not synchronised.
#pragma once

#include <string>
#include <vector>

namespace vortane::diag {

enum class Stream { error, output };

// Receives one message: the stream it was meant for and its text, exactly as written.
using Sink = void (*)(void* context, Stream stream, const char* text);

// Writes text as given (no newline is added).
void write(Stream stream, const char* text) noexcept;
// The same with printf formatting; any length.
void writef(Stream stream, const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));

// The failure lines of the conventions, on standard error unless a routine's contract names
// standard output; each returns 0, so that an engine ends with
// `return diag::arguments_error("MFAM_lslr");`.
int fail(const char* text) noexcept;  // text as given
int arguments_error(const char* routine, Stream stream = Stream::error) noexcept;  // "<routine> arguments error\n"
int error(const char* routine, Stream stream = Stream::error) noexcept;            // "<routine> error\n"
int malloc_error() noexcept;                                                       // "malloc error\n"

// Installs sink (null restores the streams) and returns the one it replaces.
struct Redirect {
  Sink sink;
  void* context;
};
Redirect redirect(Redirect to) noexcept;

// Installs a sink for the life of the guard, then puts back what was there.
class ScopedRedirect {
 public:
  ScopedRedirect(Sink sink, void* context) noexcept : previous_(redirect({sink, context})) {}
  ~ScopedRedirect() { redirect(previous_); }
  ScopedRedirect(const ScopedRedirect&) = delete;
  ScopedRedirect& operator=(const ScopedRedirect&) = delete;

 private:
  Redirect previous_;
};

// Lines kept instead of written: while a capture is installed on a thread, every line written on
// that thread is appended to it with its stream. The thread pool keeps each item's lines so, and
// writes them in item order after the loop.
struct Line {
  Stream stream;
  std::string text;
};
using Capture = std::vector<Line>;
// Installs capture on the calling thread (null writes again) and returns the one it replaces.
Capture* capture(Capture* to) noexcept;

}  // namespace vortane::diag
