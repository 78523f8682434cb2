// Upper concave hull on 10 000 points, in one linear scan: a curve that is already concave, and
// one with every other point below the curve (half the points removed on the way).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "vortane/hull.h"

namespace {

constexpr int kPoints = 10000;

void make_curve(std::vector<double>& x, std::vector<double>& u, bool dips) {
  x.resize(kPoints);
  u.resize(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    x[i] = i / double(kPoints);
    u[i] = -(x[i] - 0.5) * (x[i] - 0.5);
    if (dips && i % 2 == 1) u[i] -= 0.01;
  }
}

void run(benchmark::State& state, bool dips) {
  std::vector<double> x0, u0;
  make_curve(x0, u0, dips);
  std::vector<double> x, u;
  int m = 0;
  for (auto _ : state) {
    state.PauseTiming();
    x = x0;
    u = u0;
    state.ResumeTiming();
    MFAM_bb_concave_hull(kPoints, x.data(), u.data(), &m);
    benchmark::DoNotOptimize(m);
  }
  state.counters["vertices"] = m;
}

void BM_HullAlreadyConcave(benchmark::State& state) { run(state, false); }
void BM_HullHalfRemoved(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_HullAlreadyConcave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HullHalfRemoved)->Unit(benchmark::kMillisecond);

}  // namespace
