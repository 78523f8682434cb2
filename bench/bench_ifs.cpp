// GIFS routines against the number of samples (2^J + 1): the Hölder estimators (coefficients,
// then the exponents by each limit) and the command alphagifs on 2^16 + 1 samples through the
// host. The cost per sample should stay flat as J grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "sarnel/host.hpp"
#include "vortane/commands.h"
#include "vortane/ifs.h"

namespace {

std::vector<double> random_walk(std::size_t n) {
  std::mt19937 rng(5);
  std::normal_distribution<double> g;
  std::vector<double> y(n);
  double v = 0;
  for (auto& s : y) s = v += g(rng);
  return y;
}

enum Limit { kSlope, kCesaro, kNoCesaro };

void run_estimator(benchmark::State& state, Limit limit) {
  const int J = static_cast<int>(state.range(0));
  const std::size_t A = std::size_t{1} << J;
  const auto y = random_walk(A + 1);
  std::vector<double> c(A - 2), s(A - 2), alpha(A);
  for (auto _ : state) {
    CoefandSigne_ifs(y.data(), J, c.data(), s.data());
    if (limit == kSlope) alpha_regression(c.data(), J, alpha.data());
    else alpha_ifs(c.data(), J, limit == kNoCesaro, alpha.data());
    benchmark::DoNotOptimize(alpha.data());
  }
  state.SetComplexityN(static_cast<benchmark::IterationCount>(A));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(A));
}

void BM_GifsSlope(benchmark::State& state) { run_estimator(state, kSlope); }
void BM_GifsCesaro(benchmark::State& state) { run_estimator(state, kCesaro); }
void BM_GifsNoCesaro(benchmark::State& state) { run_estimator(state, kNoCesaro); }
BENCHMARK(BM_GifsSlope)->DenseRange(12, 20, 2)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GifsCesaro)->DenseRange(12, 20, 2)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GifsNoCesaro)->DenseRange(12, 20, 2)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

sarnel::Host& host() {
  static sarnel::Host h(std::size_t{1} << 24);
  return h;
}

// alphagifs on 2^16 + 1 samples through the host, for each limit.
void BM_AlphagifsCommand(benchmark::State& state) {
  static const char* const kLimits[] = {"slope", "cesaro", "nocesaro"};
  const sarnel::Value signal = sarnel::Value::column(random_walk((std::size_t{1} << 16) + 1));
  const sarnel::Value limit = sarnel::Value::string(kLimits[state.range(0)]);
  for (auto _ : state) {
    auto r = host().call_refs(7, {&signal, &limit}, 2);
    if (!r.ok()) state.SkipWithError(r.errors[0].c_str());
    benchmark::DoNotOptimize(r.outputs.data());
  }
  state.SetLabel(kLimits[state.range(0)]);
}
BENCHMARK(BM_AlphagifsCommand)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
