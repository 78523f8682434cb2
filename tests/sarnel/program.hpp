// Runs the sarnel program as a user would: with arguments and an optional standard input,
// collecting its exit status and both output streams.
#pragma once

#include <fcntl.h>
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

}  // namespace sarnel_test
