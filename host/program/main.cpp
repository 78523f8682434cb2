// The sarnel program: runs scripts, one-line statements or an interactive session of the
// sarnel language on top of the stand-in host and the library.
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#ifdef SARNEL_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lang/lang.hpp"
#include "progress_bar.hpp"

namespace {

using sarnel::lang::Interpreter;
using sarnel::lang::Status;
using sarnel::program::ProgressBar;

// The exit status of a text that Ctrl-C stopped.
constexpr int kInterruptedStatus = 130;

int finish(Status s, const Interpreter& in) {
  if (s == Status::Exit) return in.exit_code();
  if (s != Status::Ok && ProgressBar::stop_requested()) return kInterruptedStatus;
  return s == Status::Ok ? 0 : 1;
}

// Set by Ctrl-C; at the prompt it abandons the line being typed.
volatile sig_atomic_t g_sigint = 0;

// Ctrl-C stops the running statement, and the library command it runs at its next progress
// report; a session goes on at the prompt.
void on_interrupt(int) {
  g_sigint = 1;
  ProgressBar::request_stop();
  sarnel::lang::interrupt();
}

// A script or -e text: Ctrl-C stops it (status 130) instead of killing the process mid-command.
void catch_interrupt_for_text() {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

#ifdef SARNEL_HAVE_LIBEDIT
bool g_line_abandoned = false;

// Tab completes the names of variables, functions and commands.
const Interpreter* g_completing = nullptr;

char* next_completion(const char* word, int state) {
  static std::vector<std::string> matches;
  static std::size_t next = 0;
  if (state == 0) {
    matches = g_completing->completions(word);
    next = 0;
  }
  return next < matches.size() ? strdup(matches[next++].c_str()) : nullptr;
}

char** complete(const char* word, int, int) {
  rl_attempted_completion_over = 1;  // names only, never file names
  return rl_completion_matches(word, next_completion);
}

// The line editor's reading of one key: a Ctrl-C (a read interrupted by the signal) ends the
// line, which is then thrown away.
int read_key(FILE*) {
  while (true) {
    unsigned char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) {
      if (!g_sigint) continue;
      g_sigint = 0;
      g_line_abandoned = true;
      return '\n';
    }
    return EOF;
  }
}
#endif

// One line of input, without its line break; false at the end of the input. On a terminal
// the line is read with line editing and kept in the history. abandoned: Ctrl-C threw the
// line away.
bool read_line(bool terminal, const char* prompt, std::string& line, bool& abandoned) {
  abandoned = false;
#ifdef SARNEL_HAVE_LIBEDIT
  if (terminal) {
    g_line_abandoned = false;
    char* text = readline(prompt);
    if (!text) return false;
    line = text;
    std::free(text);
    abandoned = g_line_abandoned;
    if (!abandoned && line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
    return true;
  }
#endif
  if (terminal) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
  }
  return static_cast<bool>(std::getline(std::cin, line));
}

std::string history_path() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/.sarnel_history" : std::string();
}

// Statements are gathered line by line until every block and bracket they open is closed, and
// run then; line numbers in messages count the lines of the whole session.
int interactive(Interpreter& in, bool terminal) {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  // Reads of piped input resume after the signal; the line editor's reads are interrupted, so
  // that Ctrl-C at the prompt abandons the line.
  sa.sa_flags = SA_RESTART;
#ifdef SARNEL_HAVE_LIBEDIT
  if (terminal) sa.sa_flags = 0;
#endif
  sigaction(SIGINT, &sa, nullptr);
#ifdef SARNEL_HAVE_LIBEDIT
  const std::string history = terminal ? history_path() : std::string();
  if (terminal) {
    rl_catch_signals = 0;
    rl_getc_function = read_key;
    g_completing = &in;
    rl_attempted_completion_function = complete;
    using_history();
    stifle_history(1000);
    if (!history.empty()) read_history(history.c_str());
  }
#endif
  if (terminal) std::fputs("sarnel: help lists the commands and functions, help(name) describes one; exit ends the session\n", stdout);
  sarnel::lang::StatementGauge gauge;
  std::string pending, line;
  int line_number = 0, first_line = 1;
  int code = 0;
  while (true) {
    bool abandoned = false;
    if (!read_line(terminal, pending.empty() ? "sarnel> " : "   ...> ", line, abandoned)) break;
    ++line_number;
    if (abandoned) {
      pending.clear();
      gauge.reset();
      continue;
    }
    if (pending.empty()) first_line = line_number;
    pending += line;
    pending += '\n';
    gauge.feed(line);
    // A short text is parsed after each line anyway (the parser has the last word on whether
    // it is complete); a long one only once the gauge finds it closed.
    if (gauge.open() && line_number - first_line >= 50) continue;
    ProgressBar::clear_stop();
    const Status s = in.run(pending, "<input>", true, first_line);
    g_sigint = 0;
    if (s == Status::Incomplete) continue;
    pending.clear();
    gauge.reset();
    if (s == Status::Exit) {
      code = in.exit_code();
      break;
    }
  }
  if (!pending.empty()) {
    // The input ended inside a statement: the parser says where.
    const Status s = in.run(pending, "<input>", false, first_line);
    code = s == Status::Exit ? in.exit_code() : s == Status::Ok ? code : 1;
  }
#ifdef SARNEL_HAVE_LIBEDIT
  if (!history.empty()) write_history(history.c_str());
#endif
  if (terminal) std::fputs("\n", stdout);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Keep freed blocks in the heap: a command's large work arrays and records are then reused
  // by the next call instead of being mapped and faulted in afresh each time.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  std::string library, code, script;
  bool have_code = false, force_interactive = false, help = false, quiet = false;
  std::vector<std::string> args;
  int k = 1;
  for (; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "-h" || a == "--help") {
      help = true;
      continue;
    }
    if (a == "-i") {
      force_interactive = true;
      continue;
    }
    if (a == "--quiet") {
      quiet = true;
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

  // Long commands show a bar on the terminal and stop on Ctrl-C.
  ProgressBar bar(!quiet && isatty(STDERR_FILENO));
  sarnel::set_progress(&bar);
  Interpreter in(library);
  if (help) {
    // The commands' states as the library gives them.
    std::fputs(sarnel::lang::usage_text([&in](int number) { return in.command_state(number); }).c_str(), stdout);
    return 0;
  }
  in.set_args(args);
  if (have_code) {
    catch_interrupt_for_text();
    return finish(in.run(code, "<-e>"), in);
  }
  if (!script.empty() && script != "-") {
    std::ifstream f(script, std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "sarnel: cannot open %s: %s\n", script.c_str(), std::strerror(errno));
      return 2;
    }
    std::stringstream text;
    text << f.rdbuf();
    catch_interrupt_for_text();
    return finish(in.run(text.str(), script), in);
  }
  if (force_interactive || isatty(STDIN_FILENO)) {
    const bool terminal = isatty(STDIN_FILENO);
    return in.session([&] { return interactive(in, terminal); });
  }
  std::stringstream text;
  text << std::cin.rdbuf();
  catch_interrupt_for_text();
  return finish(in.run(text.str(), "<stdin>"), in);
}
