// Large-deviation spectra with the commands' defaults: mcfg1d on a binomial measure of 2^16 to
// 2^18 cells (one scale of one cell, the kernel estimator with adapted precisions on a grid of
// 100 values), and fcfg1d on 2^16 samples of a function (oscillations over 5 samples). Each
// doubling of the length should about double the time: the exponents are one linear scan, the
// crossing measure O(Na N), the precisions one sort.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "vortane/spectra.h"

namespace {

constexpr short kNa = 100;

std::vector<double> binomial(int n, double p0) {
  std::vector<double> mu = {1.0};
  for (int level = 0; level < n; ++level) {
    std::vector<double> next;
    next.reserve(mu.size() * 2);
    for (double m : mu) {
      next.push_back(m * p0);
      next.push_back(m * (1 - p0));
    }
    mu.swap(next);
  }
  return mu;
}

void BM_Mcfg1dDefaults(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> mu = binomial(n, 0.3);
  const int N = static_cast<int>(mu.size());
  std::vector<double> eta(2), alpha(2 * static_cast<std::size_t>(N)), eps(kNa, 0.0), a(kNa), pc(kNa), fg(kNa),
      eps_out(kNa);
  for (auto _ : state) {
    const int ok = MFAG_mcfg1d(N, nullptr, mu.data(), 1, 1, 1, 1, 0, eta.data(), N, nullptr, alpha.data(), kNa,
                               eps.data(), 3, 0, 3, 1, a.data(), pc.data(), fg.data(), eps_out.data());
    if (!ok) state.SkipWithError("MFAG_mcfg1d failed");
    benchmark::DoNotOptimize(fg.data());
  }
  state.counters["cells"] = N;
}

void BM_Fcfg1dDefaults(benchmark::State& state) {
  const int N = 1 << state.range(0);
  std::vector<double> f(static_cast<std::size_t>(N)), x(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    const double t = static_cast<double>(i) / N;
    f[static_cast<std::size_t>(i)] = std::sqrt(std::fabs(t - 0.5)) + 0.1 * std::sin(200 * t);
  }
  std::vector<double> eta(1), alpha(static_cast<std::size_t>(N)), eps(kNa, 0.0), a(kNa), pc(kNa), fg(kNa),
      eps_out(kNa);
  for (auto _ : state) {
    const int ok = MFAG_fcfg1d(N, x.data(), f.data(), 1, 0, 1.0, 5, 5, 1, eta.data(), alpha.data(), kNa, eps.data(),
                               3, 0, 3, 3, a.data(), pc.data(), fg.data(), eps_out.data());
    if (!ok) state.SkipWithError("MFAG_fcfg1d failed");
    benchmark::DoNotOptimize(fg.data());
  }
  state.counters["samples"] = N;
}

BENCHMARK(BM_Mcfg1dDefaults)->Arg(16)->Arg(17)->Arg(18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fcfg1dDefaults)->Arg(16)->Arg(17)->Unit(benchmark::kMillisecond);

}  // namespace
