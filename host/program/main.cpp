// The sarnel program: runs scripts, one-line statements or an interactive session of the
// sarnel language on top of the stand-in host and the library.
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lang/lang.hpp"

namespace {

using sarnel::lang::Interpreter;
using sarnel::lang::Status;

int finish(Status s, const Interpreter& in) {
  if (s == Status::Exit) return in.exit_code();
  return s == Status::Ok ? 0 : 1;
}

int interactive(Interpreter& in, bool prompt) {
  std::string pending, line;
  while (true) {
    if (prompt) {
      std::fputs(pending.empty() ? "sarnel> " : "   ...> ", stdout);
      std::fflush(stdout);
    }
    if (!std::getline(std::cin, line)) break;
    pending += line;
    pending += '\n';
    const Status s = in.run(pending, "<input>", true);
    if (s == Status::Incomplete) continue;
    pending.clear();
    if (s == Status::Exit) return in.exit_code();
  }
  if (!pending.empty()) {
    std::fputs("<input>: error: the input ended inside a statement\n", stderr);
    return 1;
  }
  if (prompt) std::fputs("\n", stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Keep freed blocks in the heap: a command's large work arrays and records are then reused
  // by the next call instead of being mapped and faulted in afresh each time.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  std::string library, code, script;
  bool have_code = false, force_interactive = false;
  std::vector<std::string> args;
  int k = 1;
  for (; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "-h" || a == "--help") {
      std::fputs(sarnel::lang::usage_text().c_str(), stdout);
      return 0;
    }
    if (a == "-i") {
      force_interactive = true;
      continue;
    }
    if (a == "--lib" || a == "-e") {
      if (k + 1 >= argc) {
        std::fprintf(stderr, "sarnel: %s needs a value (see sarnel --help)\n", a.c_str());
        return 2;
      }
      (a == "--lib" ? library : code) = argv[++k];
      if (a == "-e") {
        have_code = true;
        ++k;
        break;
      }
      continue;
    }
    if (a.size() > 1 && a[0] == '-' && a != "-") {
      std::fprintf(stderr, "sarnel: unknown option %s (see sarnel --help)\n", a.c_str());
      return 2;
    }
    script = a;
    ++k;
    break;
  }
  for (; k < argc; ++k) args.emplace_back(argv[k]);

  Interpreter in(library);
  in.set_args(args);
  if (have_code) return finish(in.run(code, "<-e>"), in);
  if (!script.empty() && script != "-") {
    std::ifstream f(script, std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "sarnel: cannot open %s: %s\n", script.c_str(), std::strerror(errno));
      return 2;
    }
    std::stringstream text;
    text << f.rdbuf();
    return finish(in.run(text.str(), script), in);
  }
  if (force_interactive || isatty(STDIN_FILENO)) return interactive(in, isatty(STDIN_FILENO));
  std::stringstream text;
  text << std::cin.rdbuf();
  return finish(in.run(text.str(), "<stdin>"), in);
}
