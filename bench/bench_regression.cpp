// Speed of the straight-line fits: the least-squares fit over a long array (one pass for the
// sums, one for the fitted values and residuals, no allocation), and the partial fits, whose
// packed output grows as n^2 / 2.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "vortane/regression.h"

namespace {

struct Data {
  std::vector<double> x, y, yhat, resid;
  explicit Data(std::size_t n, std::size_t out) : x(n), y(n), yhat(out), resid(out) {
    for (std::size_t i = 0; i < n; ++i) {
      x[i] = 0.001 * static_cast<double>(i);
      y[i] = 2.0 * x[i] + 1.0 + ((i * 2654435761u) % 1000) * 1e-6;
    }
  }
};

void BM_lslr(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Data d(n, n);
  double a = 0, b = 0, mse = 0;
  for (auto _ : state) {
    MFAM_lslr(static_cast<int>(n), d.x.data(), d.y.data(), &a, &b, d.yhat.data(), d.resid.data(), &mse);
    benchmark::DoNotOptimize(d.resid.data());
    benchmark::DoNotOptimize(mse);
    benchmark::ClobberMemory();
  }
  // Items are points; bytes are the four arrays touched (x, y read; yhat, resid written).
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n * 4 * sizeof(double)));
}
BENCHMARK(BM_lslr)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_mlslr(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::size_t packed = (n + 2) * (n - 1) / 2;
  Data d(n, packed);
  std::vector<double> a(n), b(n), mse(n);
  for (auto _ : state) {
    MFAM_mlslr(static_cast<int>(n), d.x.data(), d.y.data(), a.data(), b.data(), d.yhat.data(), d.resid.data(),
               mse.data());
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  // Items are packed entries (fitted value and residual pairs).
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(packed));
}
BENCHMARK(BM_mlslr)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
