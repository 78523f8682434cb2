// The exponent engines behind mch1d and fch1d on 2^16 and 2^18 points. Both are linear in N at
// fixed box sizes: the measure scans resume their cursors from one position to the next, and
// each oscillation window spans a fixed number of samples. Each doubling of N should about
// double the time (the reported complexity is fitted over the three sizes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "vortane/exponents.h"

namespace {

// A binomial cascade of n = 2^depth cells, weight 0.3 on the left half of every split.
std::vector<double> cascade(int depth) {
  const int n = 1 << depth;
  std::vector<double> mu(static_cast<std::size_t>(n), 1.0);
  for (int i = 0; i < n; ++i)
    for (int d = 0; d < depth; ++d) mu[static_cast<std::size_t>(i)] *= (i >> d) & 1 ? 0.7 : 0.3;
  return mu;
}

// A rough function: the cascade's distribution function.
std::vector<double> rough(int depth) {
  std::vector<double> f = cascade(depth);
  double sum = 0.0;
  for (double& v : f) sum += v, v = sum;
  return f;
}

// mch1d: J = 8 scales from 1 to 64 cells, M = N positions per scale, with the given ball
// (0 asym, 1 star, 2 cent) or the dyadic blocks (prog 2).
void measure(benchmark::State& state, int prog, int ball) {
  const int depth = static_cast<int>(state.range(0));
  const std::vector<double> mu = cascade(depth);
  const int n = static_cast<int>(mu.size());
  const short J = 8;
  std::vector<double> eta(J), x(static_cast<std::size_t>(n) * J), alpha(static_cast<std::size_t>(n) * J);
  for (auto _ : state) {
    const int ok = MFAG_mch1d(n, nullptr, mu.data(), prog, ball, J, 1, 64, n, eta.data(), x.data(), alpha.data());
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n * J);
}

// fch1d: J = 6 scales from 2 to 32 samples with the given quantity.
void function(benchmark::State& state, int osc) {
  const int depth = static_cast<int>(state.range(0));
  const std::vector<double> f = rough(depth);
  const int n = static_cast<int>(f.size());
  const short J = 6;
  std::vector<double> eta(J), alpha(static_cast<std::size_t>(n) * J);
  for (auto _ : state) {
    const int ok = MFAG_fch1d(n, nullptr, f.data(), J, 2, 32, 1, osc, 2.0, alpha.data(), eta.data());
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n * J);
}

void BM_mch1d_asym(benchmark::State& s) { measure(s, 1, 0); }
void BM_mch1d_cent(benchmark::State& s) { measure(s, 1, 2); }
void BM_mch1d_dec(benchmark::State& s) { measure(s, 2, 0); }
void BM_fch1d_osc(benchmark::State& s) { function(s, 0); }
void BM_fch1d_oscdelta(benchmark::State& s) { function(s, 2); }
void BM_fch1d_lp(benchmark::State& s) { function(s, 4); }

BENCHMARK(BM_mch1d_asym)->Arg(16)->Arg(17)->Arg(18)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_mch1d_cent)->Arg(16)->Arg(17)->Arg(18)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_mch1d_dec)->Arg(16)->Arg(17)->Arg(18)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_fch1d_osc)->Arg(16)->Arg(17)->Arg(18)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_fch1d_oscdelta)->Arg(16)->Arg(17)->Arg(18)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_fch1d_lp)->Arg(16)->Arg(17)->Arg(18)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
