// Stable laws: draws per second (alpha 1.5, beta 0.5; one stable_s call each, and the command
// sim_stable, which draws from tables), and the estimators McCulloch and
// Koutrouvelis on 10^6 samples through the host (a call copies the sample onto the host's stack
// once; BM_HostCopyOnly measures that share); their sort on 1 and 8 threads against
// std::stable_sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "sarnel/host.hpp"
#include "vortane/random.h"
#include "vortane/runtime.h"
#include "vortane/stable.h"

namespace {

constexpr int kSamples = 1000000;

void BM_StableDraws(benchmark::State& state) {
  vortane_srand48(1);
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSamples; ++i) sum += stable_s(1.5, 0.5);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_StableDraws)->Unit(benchmark::kMillisecond);

sarnel::Host& host() {
  static sarnel::Host h(std::size_t{1} << 24);
  return h;
}

// The command: 10^6 draws with their running sum, both copied off the host's stack.
void BM_SimStableCommand(benchmark::State& state) {
  const sarnel::Value a = sarnel::Value::scalar(1.5), b = sarnel::Value::scalar(0.5), mu = sarnel::Value::scalar(0),
                      gamma = sarnel::Value::scalar(1), n = sarnel::Value::scalar(kSamples);
  const int number = sarnel::Host::command_number("sim_stable");
  for (auto _ : state) {
    auto r = host().call_refs(number, {&a, &b, &mu, &gamma, &n}, 2);
    if (!r.ok()) state.SkipWithError(r.errors[0].c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_SimStableCommand)->Unit(benchmark::kMillisecond);

const sarnel::Value& sample() {
  static const sarnel::Value v = [] {
    std::vector<double> x(kSamples);
    vortane_srand48(2);
    for (double& d : x) d = 2 * stable_s(1.5, 0.5) + 1;
    return sarnel::Value::column(std::move(x));
  }();
  return v;
}

void run_command(benchmark::State& state, const char* name, int nout) {
  const sarnel::Value& x = sample();
  const int number = sarnel::Host::command_number(name);
  for (auto _ : state) {
    auto r = host().call_refs(number, {&x}, nout);
    if (!r.ok()) state.SkipWithError(r.errors[0].c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_McCulloch(benchmark::State& state) { run_command(state, "McCulloch", 2); }
BENCHMARK(BM_McCulloch)->Unit(benchmark::kMillisecond);

void BM_Koutrouvelis(benchmark::State& state) { run_command(state, "Koutrouvelis", 4); }
BENCHMARK(BM_Koutrouvelis)->Unit(benchmark::kMillisecond);

// The host's share of a call: a command that refuses its input after the count check
// (McCulloch with two inputs) still has its inputs copied onto the stack.
void BM_HostCopyOnly(benchmark::State& state) {
  const sarnel::Value& x = sample();
  const int number = sarnel::Host::command_number("McCulloch");
  for (auto _ : state) {
    auto r = host().call_refs(number, {&x, &x}, 2);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_HostCopyOnly)->Unit(benchmark::kMillisecond);

// The sort the estimators share, on the pool (the argument: threads), against the standard
// library's stable sort on the same 2^23 draws in the same run: the same array, bit for bit.
const std::vector<double>& unsorted() {
  static const std::vector<double> v = [] {
    std::vector<double> x(std::size_t{1} << 23);
    vortane_srand48(3);
    for (double& d : x) d = stable_s(1.5, 0.0);
    return x;
  }();
  return v;
}

void BM_StableSortOnThePool(benchmark::State& state) {
  vortane_set_threads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<double> x = unsorted();
    state.ResumeTiming();
    stable_sort(static_cast<int>(x.size()), x.data());
    benchmark::DoNotOptimize(x.data());
  }
  vortane_set_threads(0);
}
BENCHMARK(BM_StableSortOnThePool)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StdStableSort(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<double> x = unsorted();
    state.ResumeTiming();
    std::stable_sort(x.begin(), x.end());
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_StdStableSort)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
