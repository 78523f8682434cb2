// Ctrl-C during a long library command: the command stops at once and fails as interrupted; a
// script then ends with status 130, a session keeps its variables and goes on. The progress bar
// is drawn on a terminal only, and erased when the command ends.
#include <signal.h>

#include "program.hpp"

namespace {

using sarnel_test::read_file;
using sarnel_test::scratch;
using sarnel_test::write_file;

// About two seconds of work on one thread, announced on the (unbuffered) error stream as it
// starts. The programs started here inherit the one thread, so that the work stays that long
// whatever the machine's cores.
const bool kOneThread = setenv("VORTANE_THREADS", "1", 1) == 0;
const std::string kLong =
    "x = 7;\nfprintf(2, 'started\\n');\n[a, f] = mcfg1d(binom(0.3, 'meas', 21), [1 64 10]); disp('not reached')\n";

struct Child {
  pid_t pid = 0;
  std::filesystem::path dir;
};

// Starts the program with the given arguments and standard input (a pipe left open: in_fd).
Child start(const std::string& name, std::vector<std::string> args, int& in_fd) {
  Child c;
  c.dir = scratch(name);
  int in[2];
  if (pipe(in) != 0) return c;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_addclose(&fa, in[1]);
  posix_spawn_file_actions_addopen(&fa, 1, (c.dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, (c.dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  args.insert(args.begin(), SARNEL_PROGRAM_PATH);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&c.pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) c.pid = 0;
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  in_fd = in[1];
  return c;
}

// Waits until the long command has run for a while, then sends Ctrl-C's signal.
void interrupt_when_started(const Child& c) {
  for (int waited = 0; waited < 60000 && read_file(c.dir / "err").find("started") == std::string::npos; waited += 10)
    usleep(10000);
  usleep(600000);  // beyond the bar's half second
  kill(c.pid, SIGINT);
}

TEST(InterruptCommand, AScriptStopsWithStatus130AndNoBarOffATerminal) {
  const auto dir = scratch("interrupt_script");
  write_file(dir / "long.srn", kLong);
  int in = -1;
  const Child c = start("interrupt_script_run", {(dir / "long.srn").string()}, in);
  ASSERT_GT(c.pid, 0);
  close(in);
  interrupt_when_started(c);
  int st = 0;
  waitpid(c.pid, &st, 0);
  ASSERT_TRUE(WIFEXITED(st)) << "killed by the signal instead of stopping: " << st;
  EXPECT_EQ(WEXITSTATUS(st), 130);
  const std::string err = read_file(c.dir / "err");
  EXPECT_NE(err.find("mcfg1d: interrupted\n"), std::string::npos) << err;
  EXPECT_EQ(err.find('\r'), std::string::npos) << "a bar was drawn on a file: " << err;
  EXPECT_EQ(read_file(c.dir / "out").find("not reached"), std::string::npos);
}

TEST(InterruptCommand, ASessionKeepsItsVariablesAndGoesOn) {
  int in = -1;
  const Child c = start("interrupt_session", {"-i"}, in);
  ASSERT_GT(c.pid, 0);
  ASSERT_EQ(write(in, kLong.data(), kLong.size()), static_cast<ssize_t>(kLong.size()));
  interrupt_when_started(c);
  const std::string then = "disp(x)\n";
  ASSERT_EQ(write(in, then.data(), then.size()), static_cast<ssize_t>(then.size()));
  close(in);
  int st = 0;
  waitpid(c.pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(read_file(c.dir / "out"), "7\n");
  EXPECT_NE(read_file(c.dir / "err").find("mcfg1d: interrupted\n"), std::string::npos) << read_file(c.dir / "err");
}

// The program on a pseudo-terminal, running kLong with these options until Ctrl-C's signal,
// sent once `shown` has appeared (or, for an empty text, a while after kLong started); what
// it showed there, and its status.
struct TerminalRun {
  std::string seen;
  int status = -1;
};

TerminalRun run_on_terminal(std::vector<std::string> options, const std::string& shown) {
  TerminalRun r;
  options.insert(options.end(), {"-e", kLong});
  sarnel_test::TerminalChild child(options);
  if (!child.started()) return r;
  if (!shown.empty()) {
    child.wait_for(shown);
  } else {
    child.wait_for("started");
    usleep(800000);  // beyond the bar's half second
  }
  kill(child.pid(), SIGINT);
  child.wait_for("mcfg1d: interrupted");
  const int st = child.wait();
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.seen = child.seen();
  return r;
}

TEST(InterruptCommand, OnATerminalTheBarIsDrawnAndErasedUnlessQuiet) {
  const TerminalRun shown = run_on_terminal({}, "mcfg1d [");
  EXPECT_EQ(shown.status, 130);
  const auto bar = shown.seen.rfind("mcfg1d [");
  ASSERT_NE(bar, std::string::npos) << shown.seen;
  EXPECT_LT(shown.seen.find("\r\033[K", bar), shown.seen.find("mcfg1d: interrupted")) << shown.seen;

  const TerminalRun quiet = run_on_terminal({"--quiet"}, "");
  EXPECT_EQ(quiet.status, 130);
  EXPECT_NE(quiet.seen.find("mcfg1d: interrupted"), std::string::npos) << quiet.seen;
  EXPECT_EQ(quiet.seen.find("mcfg1d ["), std::string::npos) << quiet.seen;
}

}  // namespace
