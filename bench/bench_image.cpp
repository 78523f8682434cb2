// Images and GIF files: holder2d of a 512 x 512 image for one capacity, through the host.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sarnel/host.hpp"

namespace {

sarnel::Host& host() {
  static sarnel::Host h;
  return h;
}

// A 512 x 512 grey-level image with structure at every scale.
sarnel::Value test_image(int n) {
  std::vector<double> v(static_cast<std::size_t>(n) * n);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r)
      v[static_cast<std::size_t>(c) * n + r] = 1.0 + std::fabs(std::sin(0.05 * r) * std::cos(0.031 * c)) +
                                               0.25 * ((r * 131 + c * 71) % 17) / 17.0;
  return sarnel::Value::matrix(n, n, v);
}

void BM_Holder2dSum512(benchmark::State& state) {
  const sarnel::Value im = test_image(512);
  const sarnel::Value cap = sarnel::Value::string("sum"), C = sarnel::Value::scalar(static_cast<double>(state.range(0)));
  const int number = sarnel::Host::command_number("holder2d");
  for (auto _ : state) {
    auto r = host().call_refs(number, {&im, &cap, &C}, 1);
    if (!r.ok()) state.SkipWithError("holder2d failed");
    benchmark::DoNotOptimize(r.outputs);
  }
}
BENCHMARK(BM_Holder2dSum512)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
