// Cascade synthesis: the deterministic binomial measure at resolution 20 (2^20 cells) and a 2D
// multinomial cascade of 1024 x 1024 cells (bx = by = 2, n = 10), each by its engine alone and
// through the host (binom, multim2d: record, engine, push, and the host's read-back), with the
// depth-first and random forms for comparison.
//
// Memory: this program counts the heap's live bytes (its own malloc, calloc, realloc and free,
// ahead of the C library's), and each benchmark reports the peak of live bytes during one run
// beyond those live before it, as a multiple of the output's bytes ("peak_x_output"). Through
// the host that peak includes the host's copy of the result on its stack (not on the heap) and
// the test host's read-back into its own value (on the heap).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "sarnel/host.hpp"
#include "vortane/binomial.h"
#include "vortane/multinomial.h"
#include "vortane/stochastic.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<long long> live_bytes{0};
std::atomic<long long> peak_bytes{0};

void count(void* p, long long sign) {
  if (p == nullptr) return;
  const long long now = live_bytes += sign * static_cast<long long>(malloc_usable_size(p));
  long long peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

extern "C" {
void* malloc(std::size_t n) {
  void* p = __libc_malloc(n);
  count(p, 1);
  return p;
}
void* calloc(std::size_t n, std::size_t size) {
  void* p = __libc_calloc(n, size);
  count(p, 1);
  return p;
}
void* realloc(void* old, std::size_t n) {
  count(old, -1);
  void* p = __libc_realloc(old, n);
  count(p != nullptr ? p : old, 1);
  return p;
}
void free(void* p) {
  count(p, -1);
  __libc_free(p);
}
}

namespace {

// Runs f once and returns the heap's peak beyond what was live before, in bytes.
template <class F>
double peak_of(F&& f) {
  const long long before = live_bytes.load();
  peak_bytes = before;
  f();
  return static_cast<double>(peak_bytes.load() - before);
}

sarnel::Host& host() {
  static sarnel::Host h(std::size_t{1} << 23);  // 64 MiB of stack: room for 1024 x 1024 results
  return h;
}

constexpr short kResolution = 20;
constexpr std::size_t kCells1D = std::size_t{1} << kResolution;
constexpr short kLevels2D = 10;
constexpr std::size_t kCells2D = std::size_t{1024} * 1024;
const double kWeights2D[] = {0.1, 0.2, 0.3, 0.4};

template <class Engine>
void run_engine(benchmark::State& state, std::size_t cells, Engine engine) {
  std::vector<double> mu(cells);
  for (auto _ : state) {
    engine(mu.data());
    benchmark::DoNotOptimize(mu.data());
    benchmark::ClobberMemory();
  }
  state.counters["peak_x_output"] = peak_of([&] { engine(mu.data()); }) / (cells * sizeof(double));
  state.counters["cells_per_s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Bm1dIterative(benchmark::State& state) {
  run_engine(state, kCells1D, [](double* mu) { MFAS_bm1d(kResolution, 0.3, mu); });
}
void BM_Bm1dRecursive(benchmark::State& state) {
  run_engine(state, kCells1D, [](double* mu) { MFAS_recursive_bm1d(kResolution, 0.3, mu); });
}
void BM_Bm1dPerturbed(benchmark::State& state) {
  run_engine(state, kCells1D, [](double* mu) { MFAS_rbm1d(kResolution, 0.3, 0.1, mu); });
}
void BM_Mm2dIterative(benchmark::State& state) {
  run_engine(state, kCells2D, [](double* mu) { MFAS_mm2d(kLevels2D, 2, 2, kWeights2D, mu); });
}
void BM_Mm2dRecursive(benchmark::State& state) {
  run_engine(state, kCells2D, [](double* mu) { MFAS_recursive_mm2d(kLevels2D, 2, 2, kWeights2D, mu); });
}
void BM_Mm2dPerturbed(benchmark::State& state) {
  run_engine(state, kCells2D, [](double* mu) { MFAS_rmm2d(kLevels2D, 2, 2, kWeights2D, 0.05, mu); });
}
void BM_Umm2d(benchmark::State& state) {
  run_engine(state, kCells2D, [](double* mu) { MFAS_umm2d(kLevels2D, 2, 2, 0.1, mu); });
}

template <class Call>
void run_command(benchmark::State& state, std::size_t cells, Call call) {
  for (auto _ : state) {
    auto r = call();
    if (!r.ok()) state.SkipWithError("the command failed");
    benchmark::DoNotOptimize(r.outputs.data());
  }
  state.counters["peak_x_output"] = peak_of([&] { call(); }) / (cells * sizeof(double));
  state.counters["cells_per_s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BinomCommand(benchmark::State& state) {
  const std::vector<sarnel::Value> in = {sarnel::Value::scalar(0.3), sarnel::Value::string("meas"),
                                         sarnel::Value::scalar(kResolution)};
  run_command(state, kCells1D, [&] { return host().call("binom", in, 1); });
}

void BM_Multim2dCommand(benchmark::State& state) {
  const std::vector<sarnel::Value> in = {sarnel::Value::scalar(2), sarnel::Value::scalar(2),
                                         sarnel::Value::matrix(2, 2, {0.1, 0.2, 0.3, 0.4}), sarnel::Value::string("meas"),
                                         sarnel::Value::scalar(kLevels2D)};
  run_command(state, kCells2D, [&] { return host().call("multim2d", in, 1); });
}

BENCHMARK(BM_Bm1dIterative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bm1dRecursive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bm1dPerturbed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinomCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mm2dIterative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mm2dRecursive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mm2dPerturbed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Umm2d)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Multim2dCommand)->Unit(benchmark::kMillisecond);

}  // namespace
