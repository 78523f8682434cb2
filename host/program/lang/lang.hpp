// The sarnel command language: an interpreter for scripts and interactive sessions whose
// values are host values (numeric matrices, strings, lists) and whose calls of the library's
// commands go through the stand-in host, exactly as a real host makes them.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sarnel/host.hpp"

namespace sarnel::lang {

using Ref = std::shared_ptr<const Value>;

enum class Status { Ok, Error, Incomplete, Exit };

class Interpreter {
 public:
  // library: path of libvortane.so (empty: the one the build recorded); it is loaded on the
  // first command call, so that sessions without one start at once.
  explicit Interpreter(std::string library = {}, std::FILE* out = stdout, std::FILE* err = stderr);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs a source text named `name` (for messages). Errors are printed to the error stream.
  // With more_may_follow, a text that ends inside a statement gives Incomplete (interactive
  // input goes on reading) instead of an error.
  // first_line numbers the text's first line in messages.
  Status run(std::string_view source, const std::string& name, bool more_may_follow = false, int first_line = 1);

  // Runs work (an interactive session that reads its input and calls run) on the interpreter's
  // own thread, where run() then costs no hand-over and Ctrl-C arrives.
  int session(const std::function<int()>& work);

  // The library's answer for a command (see CommandProbe); asked once per command.
  int command_state(int number);

  // Bounds for sessions fed untrusted text (a fuzzer's): the host's stack in 8-byte words
  // (0: 128 MiB, grown on demand up to Host::kMaxStackWords), and the seconds a run may take, checked between statements
  // (0: no limit; a command already running finishes first).
  struct Limits {
    std::size_t stack_words = 0;
    double seconds = 0;
  };
  void set_limits(const Limits& limits);

  // The script's arguments, visible to it as the list `args`.
  void set_args(const std::vector<std::string>& args);

  // The exit status asked for by exit(n).
  int exit_code() const;

  const Value* variable(const std::string& name) const;

  // The names of variables, script functions, built-in functions and library commands that
  // begin with prefix, sorted (for completion at the prompt).
  std::vector<std::string> completions(std::string_view prefix) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Follows the lines of an interactive input to tell when the statements read so far may be
// complete (every block and bracket closed, no continuation), so that a long block is parsed
// once when it ends instead of after each of its lines.
class StatementGauge {
 public:
  void feed(std::string_view line);
  bool open() const { return blocks_ > 0 || brackets_ > 0 || continued_; }
  void reset() { *this = StatementGauge(); }

 private:
  int blocks_ = 0;
  int brackets_ = 0;
  bool continued_ = false;
};

// Whether the library provides a command (by number): 1 built, 0 "not available yet",
// -1 unknown (no library could be loaded).
using CommandProbe = std::function<int(int number)>;

// Asks the running statement to stop at the next statement or loop step (it fails with
// "interrupted"); safe to call from a signal handler.
void interrupt();

// Turns the functions that write files (save, plot) on or off for the whole process: a session
// fed untrusted text (a fuzzer's) writes nothing.
void allow_file_writes(bool allowed);

// The usage text of `sarnel --help`.
std::string usage_text(const CommandProbe& probe = {});

}  // namespace sarnel::lang
