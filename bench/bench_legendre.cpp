// Partition functions and Legendre spectra on binomial cascades.
//   - mdzq1d through the stand-in host on 2^20 cells with 10 partitions and 21 exponents, for
//     equal intervals ("logpart", the default kind) and boxes of whole samples ("decsize"): each
//     partition function is one pass over the measure per partition and exponent, so the figure
//     of merit is the number of cell visits per second (the "cells" rate: 10 x 21 x 2^20 per call);
//   - the same two kinds on the engine alone, without the host's copies, on the cascade (few
//     distinct box contents) and on a scrambled measure (contents that hardly repeat);
//   - mdfl1d with its defaults (logpart, J and bounds from the natural base) on 2^16 cells.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sarnel/host.hpp"
#include "vortane/legendre.h"

namespace {

std::vector<double> binomial(int levels, double p0) {
  std::vector<double> mu(std::size_t{1} << levels);
  for (std::size_t k = 0; k < mu.size(); ++k) {
    double w = 1.0;
    for (int l = levels - 1; l >= 0; --l) w *= (k >> l) & 1u ? 1 - p0 : p0;
    mu[k] = w;
  }
  return mu;
}

std::vector<double> exponents(int count) {
  std::vector<double> q(count);
  for (int j = 0; j < count; ++j) q[j] = -5.0 + 10.0 * j / (count - 1);
  return q;
}

sarnel::Host& host() {
  static sarnel::Host h(std::size_t{1} << 24);
  return h;
}

constexpr int kLevels = 20;
constexpr int kPartitions = 10;
constexpr int kExponents = 21;

void set_rate(benchmark::State& state, std::size_t cells) {
  state.counters["cells"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPartitions * kExponents * static_cast<double>(cells),
      benchmark::Counter::kIsRate);
}

// state.range(0): the partition kind (0 "decsize", 2 "logpart").
void BM_Mdzq1dCommand(benchmark::State& state) {
  const auto mu = binomial(kLevels, 0.3);
  const sarnel::Value vmu = sarnel::Value::row(mu), vq = sarnel::Value::row(exponents(kExponents));
  const bool boxes = state.range(0) == 0;
  // Sizes 2^0 ... 2^9 samples, or 10 logarithmic counts 2^10 ... 2^19 intervals.
  const sarnel::Value bounds = boxes ? sarnel::Value::row({1, 512, kPartitions}) : sarnel::Value::row({1024, 524288, kPartitions});
  const sarnel::Value kind = sarnel::Value::string(boxes ? "decsize" : "logpart");
  const int number = sarnel::Host::command_number("mdzq1d");
  for (auto _ : state) {
    auto r = host().call_refs(number, {&vmu, &vq, &bounds, &kind}, 2);
    if (!r.ok()) state.SkipWithError("mdzq1d failed");
    benchmark::DoNotOptimize(r.outputs.data());
  }
  set_rate(state, mu.size());
}
BENCHMARK(BM_Mdzq1dCommand)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// A measure whose box contents hardly repeat: uniform draws of 53 bits.
std::vector<double> scrambled(int levels) {
  std::vector<double> mu(std::size_t{1} << levels);
  std::uint64_t x = 88172645463325252ull;
  for (double& v : mu) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    v = static_cast<double>(x >> 11) * 0x1p-53;
  }
  return mu;
}

// state.range(0): the kind; state.range(1): 1 for the scrambled measure, 0 for the cascade.
void BM_MdZq1dEngine(benchmark::State& state) {
  const auto mu = state.range(1) ? scrambled(kLevels) : binomial(kLevels, 0.3);
  const auto q = exponents(kExponents);
  const int kind = static_cast<int>(state.range(0));
  std::vector<double> scales(kPartitions), Z(kPartitions * kExponents);
  const int N = static_cast<int>(mu.size());
  for (auto _ : state) {
    const int ok = kind == 0 ? MFAL_mdZq1d(N, mu.data(), 0, kPartitions, 1, 512, 1, 1, scales.data(), kExponents,
                                           q.data(), Z.data())
                             : MFAL_mdZq1d(N, mu.data(), 2, kPartitions, 1, 1, 1024, 524288, scales.data(),
                                           kExponents, q.data(), Z.data());
    if (!ok) state.SkipWithError("MFAL_mdZq1d failed");
    benchmark::DoNotOptimize(Z.data());
  }
  set_rate(state, mu.size());
}
BENCHMARK(BM_MdZq1dEngine)->Args({0, 0})->Args({2, 0})->Args({0, 1})->Args({2, 1})->Unit(benchmark::kMillisecond);

void BM_Mdfl1dDefaults(benchmark::State& state) {
  const auto mu = binomial(16, 0.3);
  const sarnel::Value vmu = sarnel::Value::row(mu), vq = sarnel::Value::row(exponents(kExponents));
  const int number = sarnel::Host::command_number("mdfl1d");
  for (auto _ : state) {
    auto r = host().call_refs(number, {&vmu, &vq}, 2);
    if (!r.ok()) state.SkipWithError("mdfl1d failed");
    benchmark::DoNotOptimize(r.outputs.data());
  }
}
BENCHMARK(BM_Mdfl1dDefaults)->Unit(benchmark::kMillisecond);

}  // namespace
