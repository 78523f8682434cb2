// The sarnel command language: an interpreter for scripts and interactive sessions whose
// values are host values (numeric matrices, strings, lists) and whose calls of the library's
// commands go through the stand-in host, exactly as a real host makes them.
#pragma once

#include <cstdio>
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
  Status run(std::string_view source, const std::string& name, bool more_may_follow = false);

  // The script's arguments, visible to it as the list `args`.
  void set_args(const std::vector<std::string>& args);

  // The exit status asked for by exit(n).
  int exit_code() const;

  const Value* variable(const std::string& name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Turns the functions that write files (save, plot) on or off for the whole process: a session
// fed untrusted text (a fuzzer's) writes nothing.
void allow_file_writes(bool allowed);

// The usage text of `sarnel --help`.
std::string usage_text();

}  // namespace sarnel::lang
