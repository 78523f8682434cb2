// Speed of the sarnel program: starting it and running one line (fork/exec of `sarnel -e`), a
// long block piped to an interactive session against the same block as a script, growing a
// list and a matrix in a loop, and the cost of one command call through the host against
// copying its data once.
//
// The program is found beside this benchmark's build folder (../host/sarnel), or at the path
// in the SARNEL_PROGRAM environment variable.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sarnel/host.hpp"

extern char** environ;

namespace {

std::string program_path() {
  if (const char* p = std::getenv("SARNEL_PROGRAM")) return p;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "host" / "sarnel").string();
}

// Runs the program with these arguments (and this file as its input), its output thrown away;
// returns its exit status.
int run(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
  static const std::string path = program_path();
  std::vector<std::string> all{path};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&fa);
  return status;
}

void BM_StartAndAssign(benchmark::State& state) {
  for (auto _ : state)
    if (run({"-e", "x = 1;"}) != 0) state.SkipWithError("the program failed");
}
BENCHMARK(BM_StartAndAssign)->Unit(benchmark::kMillisecond);

// Start, load the library, run one command, show its result.
void BM_StartAndRunOneCommand(benchmark::State& state) {
  for (auto _ : state)
    if (run({"-e", "[hx, hu] = bbch(0:4, [0 1 0.5 1.5 0])"}) != 0) state.SkipWithError("the program failed");
}
BENCHMARK(BM_StartAndRunOneCommand)->Unit(benchmark::kMillisecond);

// Writes a script to a temporary file named after what it holds; gives its path.
std::string temp_script(const std::string& name, const std::string& text) {
  const auto p = std::filesystem::temp_directory_path() / ("bench_sarnel_" + name + "_" + std::to_string(::getpid()) + ".srn");
  FILE* f = std::fopen(p.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return p.string();
}

// A for block of 16000 lines, written once to a temporary file.
const std::string& block_file() {
  static const std::string path = [] {
    std::string text = "s = 0;\nfor k = 1:1\n";
    for (int i = 0; i < 16000; ++i) text += "  s = s + 1;\n";
    text += "end\nif s ~= 16000, exit(1); end\n";
    return temp_script("block", text);
  }();
  return path;
}

void BM_BlockAsScript(benchmark::State& state) {
  for (auto _ : state)
    if (run({block_file()}) != 0) state.SkipWithError("the program failed");
}
BENCHMARK(BM_BlockAsScript)->Unit(benchmark::kMillisecond);

// The same block piped to an interactive session (sarnel -i < block).
void BM_BlockPipedInteractive(benchmark::State& state) {
  for (auto _ : state)
    if (run({"-i"}, block_file()) != 0) state.SkipWithError("the program failed");
}
BENCHMARK(BM_BlockPipedInteractive)->Unit(benchmark::kMillisecond);

// 16000 one-line statements piped to an interactive session: each runs as its line ends.
void BM_LinesPipedInteractive(benchmark::State& state) {
  static const std::string path = [] {
    std::string text = "s = 0;\n";
    for (int i = 0; i < 16000; ++i) text += "s = s + 1;\n";
    text += "if s ~= 16000, exit(1); end\n";
    return temp_script("lines", text);
  }();
  for (auto _ : state)
    if (run({"-i"}, path) != 0) state.SkipWithError("the program failed");
}
BENCHMARK(BM_LinesPipedInteractive)->Unit(benchmark::kMillisecond);

// 10^5 appends to a list, then to a matrix, in a loop (start-up included: see BM_StartAndAssign).
void BM_ListAppends(benchmark::State& state) {
  for (auto _ : state)
    if (run({"-e", "l = {}; for k = 1:100000, l{k} = k; end, if length(l) ~= 100000, exit(1); end"}) != 0)
      state.SkipWithError("the program failed");
}
BENCHMARK(BM_ListAppends)->Unit(benchmark::kMillisecond);

void BM_MatrixAppends(benchmark::State& state) {
  for (auto _ : state)
    if (run({"-e", "x = []; for k = 1:100000, x(k) = k; end, if sum(x) ~= 5000050000, exit(1); end"}) != 0)
      state.SkipWithError("the program failed");
}
BENCHMARK(BM_MatrixAppends)->Unit(benchmark::kMillisecond);

// One bbch call on n concave points (the hull keeps them all: one slope pass), through the host.
void BM_HostCall(benchmark::State& state) {
  static sarnel::Host host(std::size_t{1} << 24);
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<double> x(n), u(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i), u[i] = -std::pow(static_cast<double>(i) - n / 2.0, 2);
  const sarnel::Value vx = sarnel::Value::row(x), vu = sarnel::Value::row(u);
  for (auto _ : state) {
    auto r = host.call_refs(2, {&vx, &vu}, 2);
    benchmark::DoNotOptimize(r.outputs.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 4 * n * sizeof(double)));
}
BENCHMARK(BM_HostCall)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The same with the heap settings of the sarnel program, which keeps freed blocks for reuse
// instead of handing large ones back to the system (and faulting them in again next call).
void BM_HostCallKeptHeap(benchmark::State& state) {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  BM_HostCall(state);
}
BENCHMARK(BM_HostCallKeptHeap)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The floor: copying two inputs and two outputs of the same size once each.
void BM_CopyOnce(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<double> a(4 * n, 1.0), b(4 * n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), 4 * n * sizeof(double));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 4 * n * sizeof(double)));
}
BENCHMARK(BM_CopyOnce)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
