// Wavelet transforms at the sizes people use them: FWT and IWT of 2^20 samples with an 8-tap
// filter over 10 levels, FWT2D and IWT2D of a 1024 x 1024 image over 4 levels (engines), and
// the command cwt on 4096 samples and 64 scales through the host, with the Mexican hat and the
// Morlet wavelet. Items are input samples: the counters read samples per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "common/inputs.hpp"
#include "sarnel/host.hpp"
#include "vortane/cwt.h"
#include "vortane/wavelets.h"

namespace {

std::vector<double> noise(std::size_t n) {
  std::mt19937 rng(11);
  std::normal_distribution<double> g;
  std::vector<double> x(n);
  for (auto& v : x) v = g(rng);
  return x;
}

using vortane::bench::daubechies8;

constexpr int kN1 = 1 << 20, kJ1 = 10;

void BM_FWT(benchmark::State& state) {
  const auto x = noise(kN1);
  const filtre h = daubechies8();
  std::vector<double> c(static_cast<std::size_t>(siz_tab_sortie(kN1, kJ1))), work(c.size());
  std::vector<noeudWT> tree(kJ1);
  for (auto _ : state) {
    WT1D(tree.data(), x.data(), c.data(), work.data(), &h, kJ1, kN1, WT_Periodisation);
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kN1);
}
BENCHMARK(BM_FWT)->Unit(benchmark::kMillisecond);

void BM_IWT(benchmark::State& state) {
  const auto x = noise(kN1);
  const filtre h = daubechies8();
  std::vector<double> c(static_cast<std::size_t>(siz_tab_sortie(kN1, kJ1))), work(c.size()), out(kN1);
  std::vector<noeudWT> tree(kJ1);
  WT1D(tree.data(), x.data(), c.data(), work.data(), &h, kJ1, kN1, WT_Periodisation);
  for (auto _ : state) {
    WT1DInverse(tree.data(), out.data(), work.data(), &h, kJ1, kN1, WT_Periodisation);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kN1);
}
BENCHMARK(BM_IWT)->Unit(benchmark::kMillisecond);

constexpr int kSide = 1024, kJ2 = 4;

void BM_FWT2D(benchmark::State& state) {
  const auto x = noise(std::size_t{kSide} * kSide);
  const filtre h = daubechies8();
  std::vector<double> c(static_cast<std::size_t>(siz_tab_sortieWT2D(kSide, kSide, kJ2)));
  std::vector<double> work(std::size_t{kSide / 2} * kSide), q(std::size_t{kSide / 2} * (kSide / 2));
  std::vector<noeudWT2D> tree(kJ2);
  for (auto _ : state) {
    WT2D(tree.data(), x.data(), c.data(), work.data(), q.data(), &h, kJ2, kSide, kSide, WT2D_Periodisation);
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_FWT2D)->Unit(benchmark::kMillisecond);

void BM_IWT2D(benchmark::State& state) {
  const auto x = noise(std::size_t{kSide} * kSide);
  const filtre h = daubechies8();
  std::vector<double> c(static_cast<std::size_t>(siz_tab_sortieWT2D(kSide, kSide, kJ2)));
  std::vector<double> work(std::size_t{kSide} * kSide), q(std::size_t{kSide / 2} * (kSide / 2)), out(x.size());
  std::vector<noeudWT2D> tree(kJ2);
  WT2D(tree.data(), x.data(), c.data(), work.data(), q.data(), &h, kJ2, kSide, kSide, WT2D_Periodisation);
  for (auto _ : state) {
    WT2DInverse(tree.data(), out.data(), work.data(), &h, kJ2, kSide, kSide, WT2D_Periodisation);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_IWT2D)->Unit(benchmark::kMillisecond);

// cwt(x, Fmin, Fmax, 64[, Size]) with Fmax / Fmin = 32: scales 1 ... 32.
void run_cwt(benchmark::State& state, double size) {
  static sarnel::Host host(std::size_t{1} << 24);
  constexpr int kN = 4096;
  const sarnel::Value x = sarnel::Value::row(noise(kN));
  const sarnel::Value fmin = sarnel::Value::scalar(0.25 / 32), fmax = sarnel::Value::scalar(0.25);
  const sarnel::Value nscales = sarnel::Value::scalar(64), wavelet = sarnel::Value::scalar(size);
  const int number = sarnel::Host::command_number("cwt");
  for (auto _ : state) {
    auto r = host.call_refs(number, {&x, &fmin, &fmax, &nscales, &wavelet}, 1);
    if (!r.ok()) state.SkipWithError("cwt failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kN);
}
void BM_CwtMexicanHat(benchmark::State& state) { run_cwt(state, 0); }
// The Size whose Morlet wavelet is exp(-t^2 / 2) cos(5 t) stretched by sigma a: envelope
// sigma = Size / sqrt(2 ln 1000) and modulation 2 pi Fmax = 5 / sigma at scale 1.
void BM_CwtMorlet(benchmark::State& state) { run_cwt(state, 5 * std::sqrt(2 * std::log(1000.0)) / (6.283185303 * 0.25)); }
BENCHMARK(BM_CwtMexicanHat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CwtMorlet)->Unit(benchmark::kMillisecond);

}  // namespace
