// Runs the sarnel program as a user would: with arguments and an optional standard input,
// collecting its exit status and both output streams.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/select.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace sarnel_test {

struct Run {
  int status = -1;
  std::string out, err;
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

// A fresh folder for one test.
inline std::filesystem::path scratch(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("sarnel_test_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline Run run_program(const std::vector<std::string>& args, const std::string& input = {}, const std::string& cwd = {}) {
  const auto dir = scratch("run");
  write_file(dir / "in", input);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, (dir / "in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all{SARNEL_PROGRAM_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::string program = all[0];
  if (!cwd.empty()) {
    // Run from another folder through the shell's cd, keeping the arguments as they are.
    all.insert(all.begin(), {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", cwd});
    program = "/bin/sh";
  }
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  Run r;
  if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = read_file(dir / "out");
  r.err = read_file(dir / "err");
  std::filesystem::remove_all(dir);
  return r;
}

// A short one-line form of a case's code, for test listings.
inline std::string brief(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '#') c = ' ';
  return s.size() > 48 ? s.substr(0, 45) + "..." : s;
}

inline Run run_code(const std::string& code) { return run_program({"-e", code}); }

// Code that must stop with status 1 and a text its error stream must hold; the test body
// is in language_test.cpp, and any file may add its own table of cases.
struct ErrorCase {
  const char* code;
  const char* message;
};

inline void PrintTo(const ErrorCase& c, std::ostream* os) { *os << brief(c.code); }

class Errors : public ::testing::TestWithParam<ErrorCase> {};

// Runs a shell command line (for limits set with ulimit), collecting what run_program does.
inline Run run_shell(const std::string& command) {
  const auto dir = scratch("shell");
  const std::string line = command + " <" + (dir / "in").string() + " >" + (dir / "out").string() + " 2>" +
                           (dir / "err").string();
  write_file(dir / "in", "");
  Run r;
  const int st = std::system(line.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = read_file(dir / "out");
  r.err = read_file(dir / "err");
  std::filesystem::remove_all(dir);
  return r;
}

// The program on a pseudo-terminal of its own (its standard streams, and its controlling
// terminal in a session of its own, so that Ctrl-C typed there is a signal to it).
class TerminalChild {
 public:
  // env: the environment (empty: this process's).
  TerminalChild(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&fa, fd, slave.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_addclose(&fa, master_);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<std::string> all{SARNEL_PROGRAM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &fa, &attr, argv.data(), env.empty() ? environ : envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
  }
  ~TerminalChild() {
    if (master_ >= 0) close(master_);
  }
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  // All the program has shown so far.
  const std::string& seen() const { return seen_; }

  // Reads what the program shows until `until` has appeared `times` times (at most a minute).
  void wait_for(const std::string& until, std::size_t times = 1) {
    auto count = [&] {
      std::size_t n = 0;
      for (std::size_t at = seen_.find(until); at != std::string::npos; at = seen_.find(until, at + 1)) ++n;
      return n;
    };
    for (int waited = 0; waited < 60000 && count() < times; waited += 20) {
      char buf[4096];
      fd_set set;
      FD_ZERO(&set);
      FD_SET(master_, &set);
      timeval tv{0, 20000};
      if (select(master_ + 1, &set, nullptr, nullptr, &tv) > 0) {
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return;
        seen_.append(buf, static_cast<std::size_t>(n));
      }
    }
  }

  // The raw status of the program once it has ended.
  int wait() {
    int st = 0;
    waitpid(pid_, &st, 0);
    return st;
  }

 private:
  int master_ = -1;
  pid_t pid_ = 0;
  std::string seen_;
};

}  // namespace sarnel_test
