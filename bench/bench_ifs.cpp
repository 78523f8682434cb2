// GIFS routines against the number of samples (2^J + 1): the Hölder estimators (coefficients,
// then the exponents by each limit), the command alphagifs on 2^16 + 1 samples and the command
// sgifs from 12 to 18 levels through the host, and gifseg on 2^16 and 2^20 coefficients. The cost
// per sample should stay flat as J grows.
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

// sgifs at N levels (2^N + 1 points) through the host, uniform law; 16 levels is the reference.
void BM_SgifsCommand(benchmark::State& state) {
  const sarnel::Value points = sarnel::Value::matrix_rows({{0, 0}, {0.5, 1}, {1, 0.2}});
  const sarnel::Value c = sarnel::Value::row({0.7, -0.6});
  const sarnel::Value levels = sarnel::Value::scalar(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    auto r = host().call_refs(8, {&points, &c, &levels}, 3);
    if (!r.ok()) state.SkipWithError(r.errors[0].c_str());
    benchmark::DoNotOptimize(r.outputs.data());
  }
  const std::size_t points_made = (std::size_t{1} << state.range(0)) + 1;
  state.SetComplexityN(static_cast<benchmark::IterationCount>(points_made));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(points_made));
}
BENCHMARK(BM_SgifsCommand)->DenseRange(12, 18, 2)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// gifseg through the host on the GIFS coefficients of a walk of 2^N samples (wave2gifs of its
// transform to depth N - 2, Daubechies' 4-tap filter), for the default tolerance and for none
// (every leaf a segment): the walk of the coefficient tree and the growth of its lists.
void BM_GifsegCommand(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  const double eps = state.range(1) == 0 ? 10.0 : 0.0;
  const sarnel::Value qmf = sarnel::Value::row({1, 2, 0.48296291314453416, 0.8365163037378079, 0.22414386804201339,
                                                -0.12940952255126037});
  auto w = host().call("FWT", {sarnel::Value::row(random_walk(std::size_t{1} << m)), sarnel::Value::scalar(m - 2), qmf}, 3);
  if (!w.ok()) return state.SkipWithError(w.errors[0].c_str());
  auto g = host().call("wave2gifs", {w.outputs[0], w.outputs[1], w.outputs[2], sarnel::Value::scalar(3),
                                     sarnel::Value::scalar(0.25)}, 1);
  if (!g.ok()) return state.SkipWithError(g.errors[0].c_str());
  const sarnel::Value a = sarnel::Value::scalar(0), b = sarnel::Value::scalar(1), tolerance = sarnel::Value::scalar(eps);
  const int number = sarnel::Host::command_number("gifseg");
  for (auto _ : state) {
    auto r = host().call_refs(number, {&g.outputs[0], &a, &b, &tolerance}, 4);
    if (!r.ok()) state.SkipWithError(r.errors[0].c_str());
    benchmark::DoNotOptimize(r.outputs.data());
  }
  state.SetLabel(state.range(1) == 0 ? "tolerance 10" : "tolerance 0");
}
BENCHMARK(BM_GifsegCommand)->ArgsProduct({{16, 20}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
