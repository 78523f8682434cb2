// Long work through the host: what the progress hook costs the engines (mcfg1d and binom at
// 2^20 cells, with no handler and with a handler that lets them run), and what huge pages on
// the host's stack save a command whose data fills fresh pages (FWT of 2^22 samples).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sarnel/host.hpp"

namespace {

using sarnel::Value;

sarnel::Host& host() {
  static sarnel::Host h(std::size_t{1} << 24);
  return h;
}

// A handler that counts the reports and never stops.
struct Counting final : sarnel::Progress {
  long reports = 0;
  bool report(double) override {
    ++reports;
    return true;
  }
};

// Runs the call with the hook off (arg 0) or a handler installed (arg 1).
void with_hook(benchmark::State& state, const char* command, const std::vector<Value>& in, int nout) {
  Counting counting;
  sarnel::set_progress(state.range(0) != 0 ? &counting : nullptr);
  for (auto _ : state) {
    auto r = host().call(command, in, nout);
    if (!r.ok()) state.SkipWithError(r.errors[0].c_str());
    benchmark::DoNotOptimize(r.outputs.data());
  }
  sarnel::set_progress(nullptr);
  state.counters["reports"] = benchmark::Counter(static_cast<double>(counting.reports), benchmark::Counter::kAvgIterations);
}

const Value& measure_2_20() {
  static const Value mu = [] {
    auto r = host().call("binom", {Value::scalar(0.3), Value::string("meas"), Value::scalar(20)}, 1);
    return r.outputs.at(0);
  }();
  return mu;
}

void BM_Mcfg1dHook(benchmark::State& state) { with_hook(state, "mcfg1d", {measure_2_20(), Value::row({1, 64, 3})}, 2); }
BENCHMARK(BM_Mcfg1dHook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BinomHook(benchmark::State& state) {
  with_hook(state, "binom", {Value::scalar(0.3), Value::string("meas"), Value::scalar(20)}, 1);
}
BENCHMARK(BM_BinomHook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// FWT of 2^22 samples with the stack's free pages given back before each call, so that the
// input and the outputs fill fresh pages: without huge pages (arg 0) and with them (arg 1).
void BM_HostFwtFreshPages(benchmark::State& state) {
  std::vector<double> x(std::size_t{1} << 22);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.001 * static_cast<double>(i));
  const Value in = Value::row(std::move(x));
  const Value haar = Value::row({0, 1, std::sqrt(0.5), std::sqrt(0.5)});
  host().use_huge_pages(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    host().release_free_pages();
    state.ResumeTiming();
    auto r = host().call("FWT", {in, Value::scalar(6), haar}, 1);
    if (!r.ok()) state.SkipWithError(r.errors[0].c_str());
    benchmark::DoNotOptimize(r.outputs.data());
  }
  host().use_huge_pages(true);
}
BENCHMARK(BM_HostFwtFreshPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
