// The sarnel program as a working environment: help that tells which commands the library
// provides, interactive sessions (line numbers, long piped blocks, Ctrl-C), files written with
// fprintf, data files with headers and other separators, and plots that keep the legend off
// the curves and a margin around the data.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/select.h>
#include <termios.h>

#include <cmath>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "program.hpp"
#include "sarnel/host.hpp"

namespace {

using sarnel_test::read_file;
using sarnel_test::run_code;
using sarnel_test::run_program;
using sarnel_test::scratch;
using sarnel_test::write_file;

// text with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}

// The value of attribute `name` in the tag starting at `at`.
double attribute(const std::string& svg, std::size_t at, const std::string& name) {
  const std::size_t p = svg.find(" " + name + "=\"", at);
  return std::stod(svg.substr(p + name.size() + 3));
}

// The library's own answer: a command not built says so when called with no inputs.
bool available(sarnel::Host& host, int number) {
  const auto r = host.call(number, {}, 0);
  for (const auto& m : r.errors)
    if (m.find("this command is not available yet") != std::string::npos) return false;
  return true;
}

TEST(Help, MarksEachCommandAsTheLibraryAnswers) {
  std::vector<bool> built(43);
  {
    sarnel::Host host;
    for (int k = 1; k <= 42; ++k) built[static_cast<std::size_t>(k)] = available(host, k);
  }
  const auto index = run_code("help");
  const auto usage = run_program({"--help"});
  ASSERT_EQ(index.status, 0) << index.err;
  // Asking the library leaves no trace: beep's alert stays unheard.
  EXPECT_EQ(index.err, "");
  EXPECT_EQ(usage.err, "");
  for (int k = 1; k <= 42; ++k) {
    const std::string name = sarnel::Host::command_name(k);
    for (const std::string* text : {&index.out, &usage.out}) {
      const std::size_t at = text->find("\n    " + name + " ");
      ASSERT_NE(at, std::string::npos) << name;
      const std::string line = text->substr(at + 1, text->find('\n', at + 1) - at - 1);
      EXPECT_EQ(line.find("[not available yet]") != std::string::npos, !built[static_cast<std::size_t>(k)]) << line;
    }
    const auto one = run_code("help " + name);
    EXPECT_EQ(one.out.find("not available yet: this library answers") != std::string::npos, !built[static_cast<std::size_t>(k)])
        << name;
  }
}

TEST(Help, MonolrSaysTheWeightsMustSumToOne) {
  const auto h = run_code("help(monolr)");
  EXPECT_NE(h.out.find("they must sum to 1"), std::string::npos) << h.out;
  // What the help says, the command does: weights summing to 1 fit an exact line exactly.
  const auto r = run_code("printf('%.12g\\n', monolr(0:4, 2*(0:4)+1, 'wls', ones(1,5)/5))");
  EXPECT_EQ(r.out, "2\n") << r.err;
}

TEST(Interactive, ErrorsGiveTheLineOfTheSession) {
  const auto r = run_program({"-i"}, "x = 1;\nfor k = 1:2\n  x = x + k;\nend\ny = nope\nif 1\n  z = [1 2] + [1 2 3];\nend\n");
  EXPECT_NE(r.err.find("<input>:5: error: unknown variable or function 'nope'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("<input>:7: error: operator +"), std::string::npos) << r.err;
  // A text that ends inside a block says which block, and where.
  const auto open = run_program({"-i"}, "disp(1)\nwhile 1\n  x = 2;\n");
  EXPECT_EQ(open.status, 1);
  EXPECT_NE(open.err.find("'while' on line 2 has no 'end'"), std::string::npos) << open.err;
}

// Brackets and block words inside strings and comments do not hold a statement open.
TEST(Interactive, QuotedBracketsDoNotKeepAStatementOpen) {
  // Each statement runs when it ends: the error of line 2 stops nothing after it.
  const auto r = run_program({"-i"}, "disp('it''s (')\nx = )\ndisp(\"if [\\\" (\")\nx = [1 2 % [\n3 4];\ndisp(x(2, 1))\n");
  EXPECT_EQ(r.out, "it's (\nif [\" (\n3\n");
  EXPECT_NE(r.err.find("<input>:2: error:"), std::string::npos) << r.err;
}

TEST(Interactive, ALongPipedBlockRunsOnceWhenItEnds) {
  std::string block = "s = 0;\nfor k = 1:3\n";
  for (int i = 0; i < 4000; ++i) block += "  s = s + 1; % line\n";
  block += "end\ndisp(s)\n";
  const auto r = run_program({"-i"}, block);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "12000\n");
}

// Ctrl-C during a statement stops it; the session goes on with its variables.
TEST(Interactive, InterruptStopsTheStatementNotTheSession) {
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  const auto dir = scratch("interrupt");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_addclose(&fa, in[1]);
  posix_spawn_file_actions_addopen(&fa, 1, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = SARNEL_PROGRAM_PATH, flag = "-i";
  char* argv[] = {program.data(), flag.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  // The loop says on the error stream (unbuffered) that it runs; the signal comes then.
  const std::string first = "x = 7;\nk = 0;\nwhile 1\n  k = k + 1;\n  if k == 1, fprintf(2, 'looping\\n'); end\nend\n";
  ASSERT_EQ(write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  for (int waited = 0; waited < 20000 && read_file(dir / "err").find("looping") == std::string::npos; waited += 10) usleep(10000);
  kill(pid, SIGINT);
  const std::string then = "disp(x); disp(k > 0)\n";
  ASSERT_EQ(write(in[1], then.data(), then.size()), static_cast<ssize_t>(then.size()));
  close(in[1]);
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(read_file(dir / "out"), "7\n1\n");
  EXPECT_NE(read_file(dir / "err").find("error: interrupted"), std::string::npos) << read_file(dir / "err");
}

// On a terminal: the arrow keys recall and edit earlier lines, Ctrl-C at the prompt throws the
// line being typed away, and the history is kept for the next session.
TEST(Interactive, LineEditingAndHistoryOnATerminal) {
  const auto home = scratch("home");
  sarnel_test::TerminalChild child({}, {"HOME=" + home.string(), "TERM=xterm", "PATH=/usr/bin:/bin"});
  ASSERT_TRUE(child.started());
  const int master = child.master();
  auto wait_for = [&](const std::string& until, std::size_t times) { child.wait_for(until, times); };
  // Keys go in once the line editor has the terminal (out of line-by-line mode), as a typist's
  // would: typed before that, the terminal itself would take them.
  auto type = [&](const std::string& keys) {
    for (int waited = 0; waited < 10000; waited += 5) {
      termios t{};
      if (tcgetattr(master, &t) == 0 && !(t.c_lflag & ICANON)) break;
      usleep(5000);
    }
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };
  wait_for("sarnel> ", 1);
  type("x = 41;\r");
  wait_for("sarnel> ", 2);
  type("\x1b[A\x7f\x7f" "2;\r");  // up arrow: "x = 41;"; two backspaces; "2;"
  wait_for("sarnel> ", 3);
  type("abc");
  wait_for("abc", 1);
  type("\x03");  // Ctrl-C at the prompt: the line is thrown away
  wait_for("sarnel> ", 4);
  type("printf('<%d>', x)\r");
  wait_for("sarnel> ", 5);
  // Tab completes the names of functions and variables.
  type("long_name_here = 7;\r");
  wait_for("sarnel> ", 6);
  type("fprin\t('<%d>', long_na\t)\r");
  wait_for("sarnel> ", 7);
  type("exit\r");
  wait_for("\n\n", 1);
  const int st = child.wait();
  const std::string& seen = child.seen();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_NE(seen.find("<42>"), std::string::npos) << seen;
  EXPECT_NE(seen.find("<7>"), std::string::npos) << seen;
  EXPECT_NE(seen.find("help lists the commands and functions"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("unknown variable"), std::string::npos) << seen;
  const std::string history = read_file(home / ".sarnel_history");
  EXPECT_NE(history.find("42;"), std::string::npos) << history;
  EXPECT_EQ(history.find("abc"), std::string::npos) << history;
}

TEST(Files, FprintfWritesAndAppends) {
  const auto dir = scratch("fprintf");
  const std::string f = (dir / "t.txt").string();
  const auto r = run_code("fid = fopen('" + f + "'); fprintf(fid, '%d,%s\\n', 1, 'a'); fclose(fid);\n" +
                          "fid = fopen('" + f + "', 'a'); fprintf(fid, '%g\\n', [2 3]); fclose(fid); fprintf(1, 'done\\n')");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "done\n");
  EXPECT_EQ(read_file(f), "1,a\n2\n3\n");
  EXPECT_NE(run_code("fprintf(7, 'x')").err.find("fprintf: 7 is no open file"), std::string::npos);
}

struct LoadCase {
  const char* text;
  const char* call;  // with FILE for the path
  const char* out;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << sarnel_test::brief(c.text); }

class Load : public ::testing::TestWithParam<LoadCase> {};

TEST_P(Load, ReadsHeadersAndSeparators) {
  const auto dir = scratch("load");
  const std::string f = (dir / "d.csv").string();
  write_file(f, GetParam().text);
  const std::string call = replaced(GetParam().call, "FILE", "'" + f + "'");
  const auto r = run_code("disp(" + call + ")");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Load,
    ::testing::Values(LoadCase{"q,tau\n1,2\n3,4\n", "load(FILE)", "   1   2\n   3   4\n"},          // a header line
                      LoadCase{"1;2\n3; 4\n", "load(FILE)", "   1   2\n   3   4\n"},                  // semicolons
                      LoadCase{"1\t2\n% comment\n3\t4\n", "load(FILE)", "   1   2\n   3   4\n"},       // tabs, % comments
                      LoadCase{"run 3\n2 lines\n5 6\n", "load(FILE, 'header', 2)", "   5   6\n"}));  // lines skipped on request

TEST(Files, ANonNumericLineAfterTheFirstIsStillAnError) {
  const auto dir = scratch("load2");
  write_file(dir / "d.csv", "a,b\n1,2\nc,d\n");
  const auto r = run_code("x = load('" + (dir / "d.csv").string() + "')");
  EXPECT_NE(r.err.find(":3: 'c' is not a number"), std::string::npos) << r.err;
}

TEST(Plot, RefusesAnExtensionItDoesNotWrite) {
  const auto r = run_code("plot('/tmp/i.png', 1:3)");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("plot: writes SVG files only; give a name ending in .svg, not '/tmp/i.png'"), std::string::npos) << r.err;
}

struct Box {
  double x, y, w, h;
};

std::vector<Box> rects(const std::string& svg) {
  std::vector<Box> out;
  for (std::size_t at = svg.find("<rect "); at != std::string::npos; at = svg.find("<rect ", at + 1))
    out.push_back({attribute(svg, at, "x"), attribute(svg, at, "y"), attribute(svg, at, "width"), attribute(svg, at, "height")});
  return out;
}

// The points of the curves' paths, in drawing order, a curve's pieces apart.
std::vector<std::vector<std::pair<double, double>>> curves(const std::string& svg) {
  std::vector<std::vector<std::pair<double, double>>> out;
  for (std::size_t at = svg.find("<path d=\""); at != std::string::npos; at = svg.find("<path d=\"", at + 1)) {
    const std::size_t from = at + 9, to = svg.find('"', from);
    std::istringstream d(svg.substr(from, to - from));
    std::string move;
    double y = 0;
    while (d >> move >> y) {
      if (move[0] == 'M') out.emplace_back();
      out.back().emplace_back(std::stod(move.substr(1)), y);
    }
  }
  return out;
}

// Whether a segment passes through the box (checked on fine steps along it).
bool crosses(std::pair<double, double> a, std::pair<double, double> b, const Box& r) {
  for (int s = 0; s <= 200; ++s) {
    const double t = s / 200.0, x = a.first + t * (b.first - a.first), y = a.second + t * (b.second - a.second);
    if (x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h) return true;
  }
  return false;
}

TEST(Plot, LegendStaysOffTheCurvesAndTheDataKeepsAMargin) {
  const auto dir = scratch("plot");
  // A curve across the top (the upper corners taken) and one across the bottom; then curves
  // that fill the whole frame, which push the legend under it.
  const std::string cases[] = {
      "x = -8:0.5:8; plot(F, x, 10 - x.^2 / 8, 'hull', x, -x.^2 / 16, 'data')",
      "x = 0:0.01:1; plot(F, x, sin(40 * x), 'a', x, cos(40 * x), 'b', x, sin(57 * x), 'c')",
  };
  int k = 0;
  for (const std::string& code : cases) {
    const std::string f = (dir / ("p" + std::to_string(k++) + ".svg")).string();
    const auto r = run_code(replaced(code, "F,", "'" + f + "',"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = read_file(f);
    const auto boxes = rects(svg);
    ASSERT_GE(boxes.size(), 3u);  // background, frame, legend
    const Box frame = boxes[1], legend = boxes.back();
    const auto drawn = curves(svg);
    ASSERT_EQ(drawn.size(), k == 1 ? 2u : 3u);
    for (const auto& c : drawn) {
      for (std::size_t i = 0; i < c.size(); ++i) {
        // Every point 1% of the frame's size at least inside it.
        EXPECT_GT(c[i].first, frame.x + frame.w * 0.01) << code;
        EXPECT_LT(c[i].first, frame.x + frame.w * 0.99) << code;
        EXPECT_GT(c[i].second, frame.y + frame.h * 0.01) << code;
        EXPECT_LT(c[i].second, frame.y + frame.h * 0.99) << code;
        if (i > 0) {
          EXPECT_FALSE(crosses(c[i - 1], c[i], legend)) << code;
        }
      }
    }
  }
}


// rand('seed', s) fixes the library's generator: every random command, run twice in one script,
// draws on from the stream (the rounds differ), and the whole script gives the same values in
// another process a clock second later.
TEST(Seeding, ASeededScriptReproducesEveryRandomCommand) {
  const auto dir = scratch("seeding");
  write_file(dir / "draws.srn", R"(function show(name, v)
  printf('%s', name); printf(' %.17g', v); printf('\n');
end
rand('seed', 20270102);
for k = 1:2
  show('binom/shufmeas', binom(0.3, 'shufmeas', 3));
  show('binom/pertmeas', binom(0.3, 'pertmeas', 3, 0.1));
  show('binom/sumpertmeas', binom(0.3, 'sumpertmeas', 3, 0.6, 0.1));
  show('multim1d/shufmeas', multim1d(3, [0.2 0.3 0.5], 'shufmeas', 2));
  show('multim1d/pertmeas', multim1d(3, [0.2 0.3 0.5], 'pertmeas', 2, 0.1));
  show('multim2d/shufmeas', multim2d(2, 2, [0.1 0.3; 0.2 0.4], 'shufmeas', 2));
  show('multim2d/pertmeas', multim2d(2, 2, [0.1 0.3; 0.2 0.4], 'pertmeas', 1, 0.05));
  show('sbinom/unifmeas', sbinom('unifmeas', 3, 0.1));
  show('sbinom/lognmeas', sbinom('lognmeas', 3, 0.3));
  show('smultim1d/unifmeas', smultim1d(3, 'unifmeas', 2, 0.1));
  show('smultim1d/lognmeas', smultim1d(3, 'lognmeas', 2, 0.3));
  show('smultim2d/unifmeas', smultim2d(2, 2, 'unifmeas', 1, 0.1));
  show('smultim2d/lognmeas', smultim2d(2, 2, 'lognmeas', 1, 0.3));
  [path, x] = sim_stable(1.5, 0.5, 0, 1, 4); show('sim_stable', x);
  [fx, fy] = fif([0 0; 1 1; 2 0], [0.5 -0.5], 8); show('fif', fy);
  [f, d, c] = sgifs([0 0; 0.5 1; 1 0.2], [0.7 -0.6], 2); show('sgifs', c);
  show('rand', rand(1, 2));
  show('randn', randn(1, 2));
end
)");
  const auto first = run_program({(dir / "draws.srn").string()});
  ASSERT_EQ(first.status, 0) << first.err;
  for (const std::time_t start = std::time(nullptr); std::time(nullptr) == start;) usleep(20000);
  const auto later = run_program({(dir / "draws.srn").string()});
  ASSERT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(later.out, first.out);

  std::vector<std::string> lines;
  std::istringstream in(first.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 36u) << first.out;
  for (std::size_t i = 0; i < 18; ++i) {
    const std::string name = lines[i].substr(0, lines[i].find(' ') + 1);
    EXPECT_EQ(lines[i + 18].rfind(name, 0), 0u) << lines[i + 18];
    EXPECT_NE(lines[i], lines[i + 18]) << "the second round draws on: " << name;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
