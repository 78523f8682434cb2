// The slow workloads through their commands on 1, 2, 4 and 8 threads (the argument): the
// spectral measure and covariation of 2^22 pairs, the large-deviation spectrum of a function and
// Koutrouvelis' estimator on 2^23 samples, the partition function of a measure without repeated
// contents on 2^23 cells with 41 exponents, that of a 4096 x 2048 image, and the Hoelder
// exponents of a function at 32 scales on 2^18 samples (2^23 values of output). The host's stack holds 2^24 values at
// most, inputs and outputs together: these are the largest sizes it takes, half the sizes of
// the slow cases (the work grows linearly with the size, n log n for the sorts).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sarnel/host.hpp"
#include "vortane/random.h"
#include "vortane/runtime.h"
#include "vortane/stable.h"

namespace {

using sarnel::Value;

sarnel::Host& host() {
  static sarnel::Host h(std::size_t{1} << 24);  // the largest stack: 2^24 values
  return h;
}

std::vector<double> stable_sample(std::size_t n, std::uint32_t seed) {
  vortane_srand48(static_cast<int>(seed));
  std::vector<double> x(n);
  for (double& v : x) v = stable_s(1.5, 0.0);
  return x;
}

std::vector<double> walk(std::size_t n, std::uint32_t seed) {
  vortane_srand48(static_cast<int>(seed));
  std::vector<double> f(n);
  double y = 0;
  for (double& v : f) v = y += vortane_drand48() - 0.5;
  return f;
}

// Positive contents that hardly repeat, summing to about n / 2.
std::vector<double> rough_measure(std::size_t n, std::uint32_t seed) {
  vortane_srand48(static_cast<int>(seed));
  std::vector<double> mu(n);
  for (double& v : mu) v = vortane_drand48();
  return mu;
}

std::vector<double> exponents(int count) {
  std::vector<double> q(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) q[k] = -5 + 10.0 * k / (count - 1);
  return q;
}

void run(benchmark::State& state, const char* command, const std::vector<Value>& in, int nout) {
  vortane_set_threads(static_cast<int>(state.range(0)));
  std::vector<const Value*> refs;
  for (const Value& v : in) refs.push_back(&v);
  const int number = sarnel::Host::command_number(command);
  for (auto _ : state) {
    auto r = host().call_refs(number, refs, nout);
    if (!r.ok()) state.SkipWithError(r.errors.empty() ? "failed" : r.errors[0].c_str());
    benchmark::DoNotOptimize(r);
  }
  vortane_set_threads(0);
  state.counters["threads"] = static_cast<double>(state.range(0));
}

void BM_StableSm(benchmark::State& state) {
  static const std::vector<Value> in{Value::column(stable_sample(1 << 22, 1)), Value::column(stable_sample(1 << 22, 2))};
  run(state, "stable_sm", in, 2);
}

void BM_StableCov(benchmark::State& state) {
  static const std::vector<Value> in{Value::column(stable_sample(1 << 22, 3)), Value::column(stable_sample(1 << 22, 4))};
  run(state, "stable_cov", in, 1);
}

void BM_Fcfg1d(benchmark::State& state) {
  static const std::vector<Value> in{Value::column(walk(1 << 23, 5))};
  run(state, "fcfg1d", in, 6);
}

void BM_Koutrouvelis(benchmark::State& state) {
  static const std::vector<Value> in{Value::column(stable_sample(1 << 23, 6))};
  run(state, "Koutrouvelis", in, 4);
}

void BM_Mdzq1d(benchmark::State& state) {
  static const std::vector<Value> in{Value::row(rough_measure(1 << 23, 7)), Value::row(exponents(41))};
  run(state, "mdzq1d", in, 2);
}

void BM_Mdzq2d(benchmark::State& state) {
  static const std::vector<Value> in{Value::matrix(4096, 2048, rough_measure(1 << 23, 8)), Value::row(exponents(41))};
  run(state, "mdzq2d", in, 2);
}

void BM_Fch1d(benchmark::State& state) {
  static const std::vector<Value> in{Value::column(walk(1 << 18, 9)), Value::row({2, 256, 32}), Value::string("log"),
                                     Value::string("osc")};
  run(state, "fch1d", in, 2);
}

#define THREADED(name) \
  BENCHMARK(name)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()
THREADED(BM_StableSm);
THREADED(BM_StableCov);
THREADED(BM_Fcfg1d);
THREADED(BM_Koutrouvelis);
THREADED(BM_Mdzq1d);
THREADED(BM_Mdzq2d);
THREADED(BM_Fch1d);

}  // namespace
