// The language's own functions in the process: which of them write files, and that a run's time
// limit holds inside them and inside a long display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "lang/internal.hpp"
#include "program.hpp"

namespace {

namespace lang = sarnel::lang;

// What a run wrote to its error stream.
struct Captured {
  std::FILE* f = std::tmpfile();
  ~Captured() { std::fclose(f); }
  std::string text() {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    return s;
  }
};

TEST(FileWrites, EveryFunctionThatWritesIsMarkedAndRefusedWhenTurnedOff) {
  // The functions that write to the file system. A new one goes here and is marked
  // kWritesFiles in its row of the table.
  const std::set<std::string> writers = {"fopen", "image", "mkdir", "plot", "save", "writegif"};
  std::set<std::string> marked;
  for (const auto& b : lang::builtins())
    if (b.traits & lang::kWritesFiles) marked.insert(b.name);
  EXPECT_EQ(marked, writers);

  // With writes off, no function creates anything, whatever file-like arguments it is given.
  const auto dir = sarnel_test::scratch("writes");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  lang::allow_file_writes(false);
  Captured err;
  std::FILE* null = std::fopen("/dev/null", "w");
  {
    lang::Interpreter in({}, null, err.f);
    const char* argument_lists[] = {"('f')", "('d/e')", "('f.svg', 1:4)", "('f.gif', [1 2; 3 4])", "('f', [1 2; 3 4], 'a')",
                                    "('f.svg', 1:3, 1:3, 'title', 't')", "('f', 'a')"};
    for (const auto& b : lang::builtins())
      for (const char* a : argument_lists) in.run(std::string(b.name) + a + ";", "<writes>");
  }
  std::fclose(null);
  lang::allow_file_writes(true);
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << std::filesystem::directory_iterator(dir)->path();
  const std::string text = err.text();
  for (const auto& w : writers) EXPECT_NE(text.find(w + ": writing files is turned off"), std::string::npos) << w;
}

TEST(TimeLimit, HoldsInsideFunctionsAndDisplays) {
  // Each would take seconds; the limit stops each within a fraction of one.
  const char* slow[] = {"x = ones(2000); y = x * x;", "x = zeros(1, 3e7); disp(x)", "s = sort(rand(1, 2e7));",
                        "x = 1:3e7; y = x .* x + x ./ (x + 1) - exp(x / 1e7);"};
  for (const char* code : slow) {
    Captured err;
    std::FILE* null = std::fopen("/dev/null", "w");
    lang::Interpreter in({}, null, err.f);
    in.set_limits({0, 0.1});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(in.run(code, "<slow>"), lang::Status::Error) << code;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(null);
    EXPECT_NE(err.text().find("the run took longer than its time limit"), std::string::npos) << code << err.text();
    EXPECT_LT(took, 5.0) << code;
  }
}

}  // namespace
