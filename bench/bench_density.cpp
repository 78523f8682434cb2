// Kernel density on a large sample, and the cost of a normal draw.
#include <benchmark/benchmark.h>

#include <vector>

#include "vortane/density.h"
#include "vortane/random.h"

namespace {

// 10^5 normal samples at 200 points, Gaussian kernel, bandwidth by the normal-reference rule.
void BM_kpdf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int J = static_cast<int>(state.range(1));
  vortane_srand48(3);
  std::vector<double> sample(n);
  for (double& v : sample) v = MFAM_normal(0, 1);
  std::vector<double> x(n), h(J), points(J), density(J);
  for (auto _ : state) {
    x = sample;  // kpdf sorts its input in place
    benchmark::DoNotOptimize(MFAM_kpdf(n, x.data(), 3, J, h.data(), 0, points.data(), density.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n) * J);
}
BENCHMARK(BM_kpdf)->Args({100000, 200})->Unit(benchmark::kMillisecond);

void BM_normal(benchmark::State& state) {
  vortane_srand48(3);
  for (auto _ : state) benchmark::DoNotOptimize(MFAM_normal(0, 1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_normal);

}  // namespace
