// Large work arrays with and without huge pages, through the command as a host calls it: FWT,
// binom and monolr (the weighted fit's line) at 2^22 samples. Each runs with the default heap (large
// blocks mapped and unmapped each call) and with the heap the sarnel program keeps (freed blocks
// reused), huge pages on and off.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "sarnel/host.hpp"

namespace {

constexpr std::size_t kN = std::size_t{1} << 22;

sarnel::Host& host() {
  static sarnel::Host h(std::size_t{1} << 24);
  return h;
}

void set_huge_pages(int on) {
  using Set = void (*)(int);
  static const auto set = reinterpret_cast<Set>(host().symbol("vortane_set_huge_pages"));
  if (set != nullptr) set(on);
}

struct Workload {
  int command;
  std::vector<sarnel::Value> inputs;
  int nout;
};

Workload make(int which) {
  std::vector<double> x(kN), y(kN);
  double state = 0;
  for (std::size_t i = 0; i < kN; ++i) {
    x[i] = static_cast<double>(i) / kN;
    state += std::sin(0.001 * static_cast<double>(i) * static_cast<double>(i % 97));
    y[i] = 2 * x[i] + 1 + 1e-3 * state;
  }
  const double s = 1 / std::sqrt(2.0);
  switch (which) {
    case 0:  // FWT, 8 levels of the Haar filter
      return {sarnel::Host::command_number("FWT"),
              {sarnel::Value::row(y), sarnel::Value::scalar(8), sarnel::Value::row({0, 1, s, s})}, 1};
    case 1:  // binom, 2^22 cells and their left ends
      return {sarnel::Host::command_number("binom"),
              {sarnel::Value::scalar(0.3), sarnel::Value::string("meas"), sarnel::Value::scalar(22)}, 2};
    default:  // monolr, the weighted fit's line (its weights a work array of 2^22 values)
      return {sarnel::Host::command_number("monolr"),
              {sarnel::Value::row(x), sarnel::Value::row(y), sarnel::Value::string("wls")}, 2};
  }
}

// range(0): workload; range(1): huge pages; range(2): the heap the sarnel program keeps.
void BM_LargeBlocks(benchmark::State& state) {
  static const Workload loads[3] = {make(0), make(1), make(2)};
  const Workload& w = loads[state.range(0)];
  if (state.range(2) != 0) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  set_huge_pages(static_cast<int>(state.range(1)));
  std::vector<const sarnel::Value*> refs;
  for (const auto& v : w.inputs) refs.push_back(&v);
  for (auto _ : state) {
    auto r = host().call_refs(w.command, refs, w.nout);
    if (!r.ok()) {
      state.SkipWithError("the command failed");
      break;
    }
    benchmark::DoNotOptimize(r.outputs.data());
  }
  set_huge_pages(1);
  static const char* names[3] = {"FWT", "binom", "monolr"};
  state.SetLabel(std::string(names[state.range(0)]) + (state.range(1) ? " huge" : " small") +
                 (state.range(2) ? " kept-heap" : " default-heap"));
}
// The default heap first: the kept heap's settings last for the rest of the process.
BENCHMARK(BM_LargeBlocks)
    ->ArgsProduct({{0, 1, 2}, {1, 0}, {0}})
    ->ArgsProduct({{0, 1, 2}, {1, 0}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);

}  // namespace
