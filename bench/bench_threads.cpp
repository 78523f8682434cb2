// The slow workloads through their commands on 1, 2, 4 and 8 threads (the argument), at two
// sizes. The default rows take half the sizes users give: the spectral measure and covariation
// of 2^22 pairs, the large-deviation spectrum of a function and Koutrouvelis' estimator on 2^23
// samples, the partition function of a measure without repeated contents on 2^23 cells with 41
// exponents, that of a 4096 x 2048 image, the Hoelder exponents of a function at 32 scales on
// 2^18 samples (2^23 values of output) and its continuous wavelet transform at 32 scales, the
// spectrum of a measure on 2^23 cells (one scale) and its exponents at 8 scales on 2^19 cells
// with their abscissae. The
// rows named Full, registered only with --full (they take minutes and several GiB), take the
// sizes users give: 2^23 pairs, 2^24 samples, 4096 x 4096; fch1d at 32 scales on 2^24 (4 GiB of
// output), at 15 scales on 2^24 and 32 scales on 2^22, and its engine alone at 32 scales on 2^24. The rows named Split time the phases of fch1d and fcfg1d one by one. The
// host's stack grows to what each call needs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sarnel/host.hpp"
#include "vortane/bridge.h"
#include "vortane/density.h"
#include "vortane/exponents.h"
#include "vortane/grids.h"
#include "vortane/random.h"
#include "vortane/spectra.h"
#include "vortane/runtime.h"
#include "vortane/stable.h"

namespace {

using sarnel::Value;

sarnel::Host& host() {
  static sarnel::Host& h = []() -> sarnel::Host& {
    static sarnel::Host made(std::size_t{1} << 24);
    made.grow_up_to(sarnel::Host::kMaxStackWords);
    return made;
  }();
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

// The Mexican-hat transform of 2^18 samples at 32 scales from 1 to 16 (2^23 values of output).
void BM_Cwt(benchmark::State& state) {
  static const std::vector<Value> in{Value::row(walk(1 << 18, 10)), Value::scalar(0.4 / 16), Value::scalar(0.4),
                                     Value::scalar(32)};
  run(state, "cwt", in, 1);
}

void BM_Mcfg1d(benchmark::State& state) {
  static const std::vector<Value> in{Value::row(rough_measure(1 << 23, 10))};
  run(state, "mcfg1d", in, 6);
}

void BM_Mch1d(benchmark::State& state) {
  static const std::vector<Value> in{Value::row(rough_measure(1 << 19, 11)), Value::row({1, 64, 8})};
  run(state, "mch1d", in, 3);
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
THREADED(BM_Cwt);
THREADED(BM_Mcfg1d);
THREADED(BM_Mch1d);

// The rows at the sizes users give. Inputs are made once per row, when it first runs.
constexpr std::size_t kPairs = std::size_t{1} << 23, kSamples = std::size_t{1} << 24;

void full_stable_sm(benchmark::State& state) {
  static const std::vector<Value> in{Value::column(stable_sample(kPairs, 1)), Value::column(stable_sample(kPairs, 2))};
  run(state, "stable_sm", in, 2);
}

void full_stable_cov(benchmark::State& state) {
  static const std::vector<Value> in{Value::column(stable_sample(kPairs, 3)), Value::column(stable_sample(kPairs, 4))};
  run(state, "stable_cov", in, 1);
}

void full_fcfg1d(benchmark::State& state) {
  static const std::vector<Value> in{Value::column(walk(kSamples, 5))};
  run(state, "fcfg1d", in, 6);
}

void full_koutrouvelis(benchmark::State& state) {
  static const std::vector<Value> in{Value::column(stable_sample(kSamples, 6))};
  run(state, "Koutrouvelis", in, 4);
}

void full_mdzq1d(benchmark::State& state) {
  static const std::vector<Value> in{Value::row(rough_measure(kSamples, 7)), Value::row(exponents(41))};
  run(state, "mdzq1d", in, 2);
}

void full_mdzq2d(benchmark::State& state) {
  static const std::vector<Value> in{Value::matrix(4096, 4096, rough_measure(kSamples, 8)), Value::row(exponents(41))};
  run(state, "mdzq2d", in, 2);
}

const Value& full_walk() {
  static const Value f = Value::column(walk(kSamples, 9));
  return f;
}

// fch1d at 15 scales on 2^24 samples: 1.9 GiB of output.
void full_fch1d_15(benchmark::State& state) {
  static const std::vector<Value> in{full_walk(), Value::row({2, 256, 15}), Value::string("log"), Value::string("osc")};
  run(state, "fch1d", in, 2);
}

// fch1d at 32 scales on 2^24 samples: 4 GiB of output, one record beyond 2 GiB.
void full_fch1d_32(benchmark::State& state) {
  static const std::vector<Value> in{full_walk(), Value::row({2, 256, 32}), Value::string("log"), Value::string("osc")};
  run(state, "fch1d", in, 2);
}

void full_fch1d_32_quarter(benchmark::State& state) {
  static const std::vector<Value> in{Value::column(walk(kSamples / 4, 9)), Value::row({2, 256, 32}), Value::string("log"),
                                     Value::string("osc")};
  run(state, "fch1d", in, 2);
}

// The engine of fch1d alone at 32 scales on 2^24 samples, into 4 GiB of exponents (paged in
// before the first run), for the time the command would take were its output pushed.
void full_fch1d_32_engine(benchmark::State& state) {
  const std::vector<double>& f = full_walk().re;
  static const auto alpha = [] {
    std::unique_ptr<double[]> a(new double[32 * kSamples]);
    std::memset(a.get(), 0, 32 * kSamples * sizeof(double));
    return a;
  }();
  std::vector<double> eta(32);
  vortane_set_threads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (MFAG_fch1d(static_cast<int>(kSamples), nullptr, f.data(), 32, 2, 256, 1, 0, 0, alpha.get(), eta.data()) != 1)
      state.SkipWithError("MFAG_fch1d failed");
    benchmark::ClobberMemory();
  }
  vortane_set_threads(0);
  state.counters["threads"] = static_cast<double>(state.range(0));
}

// Where the time of fch1d at 32 scales on 2^22 samples goes (1 GiB of exponents), phase by phase
// as the command takes them: the engine into memory touched before (the threads' share) and into
// a fresh record (each page faulted in as the engine first writes it), the transpose of the
// scale-major record in place, the host's copy of the pushed record off its stack into a value.
constexpr std::size_t kSplitSamples = kSamples / 4;
constexpr int kSplitScales = 32;

const Value& split_walk() {
  static const Value f = Value::column(walk(kSplitSamples, 9));
  return f;
}

bool split_engine(double* alpha) {
  std::vector<double> eta(kSplitScales);
  return MFAG_fch1d(static_cast<int>(kSplitSamples), nullptr, split_walk().re.data(), kSplitScales, 2, 256, 1, 0, 0,
                    alpha, eta.data()) == 1;
}

void split_engine_touched(benchmark::State& state) {
  std::vector<double> alpha(kSplitScales * kSplitSamples);
  vortane_set_threads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!split_engine(alpha.data())) state.SkipWithError("MFAG_fch1d failed");
    benchmark::ClobberMemory();
  }
  vortane_set_threads(0);
}

void split_engine_fresh_record(benchmark::State& state) {
  vortane_set_threads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Matrix* m = MatrixCreate(static_cast<int>(kSplitSamples), kSplitScales, "real");
    if (m == nullptr || !split_engine(MatrixGetPr(m))) state.SkipWithError("MFAG_fch1d failed");
    benchmark::ClobberMemory();
    state.PauseTiming();
    MatrixFree(m);
    state.ResumeTiming();
  }
  vortane_set_threads(0);
}

void split_transpose(benchmark::State& state) {
  Matrix* m = MatrixCreate(static_cast<int>(kSplitSamples), kSplitScales, "real");
  std::memset(MatrixGetPr(m), 0, kSplitScales * kSplitSamples * sizeof(double));
  for (auto _ : state) {
    MatrixTranspose(m);
    benchmark::ClobberMemory();
  }
  MatrixFree(m);
}

void split_read_back(benchmark::State& state) {
  const Value v = Value::matrix(kSplitScales, static_cast<int>(kSplitSamples),
                                std::vector<double>(kSplitScales * kSplitSamples, 0.5));
  const std::vector<std::int64_t> words = sarnel::encode(v);
  for (auto _ : state) {
    Value back = sarnel::decode(words.data(), words.size());
    benchmark::DoNotOptimize(back);
  }
}

// fcfg1d on 2^24 samples with its defaults (one scale of 5 samples, 100 points, "hkern",
// "maxdev", "gau", "infsuppdf"), phase by phase: the exponents alone, then the whole engine
// (exponents and spectrum) without the host.
const Value& fcfg1d_walk() {
  static const Value f = Value::column(walk(kSamples, 5));
  return f;
}

void split_fcfg1d_exponents(benchmark::State& state) {
  std::vector<double> alpha(kSamples), eta(1);
  vortane_set_threads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (MFAG_fch1d(static_cast<int>(kSamples), nullptr, fcfg1d_walk().re.data(), 1, 5, 5, 1, 0, 1, alpha.data(),
                   eta.data()) != 1)
      state.SkipWithError("MFAG_fch1d failed");
    benchmark::ClobberMemory();
  }
  vortane_set_threads(0);
}

void split_fcfg1d_engine(benchmark::State& state) {
  constexpr int Na = 100;
  int estimator = 0, rule = 0, kernel = 0, norm = 0;
  if (!MFAG_contstr("hkern", &estimator) || !MFAG_adapstr("maxdev", &rule) || !MFAM_kernelstr("gau", &kernel) ||
      !MFAG_normstr("infsuppdf", &norm)) {
    state.SkipWithError("keywords");
    return;
  }
  std::vector<double> x(kSamples), alpha(kSamples), eta(1), eps(Na, 0.0), a(Na), pc(Na), fg(Na), eps_out(Na);
  vortane_set_threads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    MFAM_linspace(static_cast<int>(kSamples), 0.0, 1.0, x.data());
    if (MFAG_fcfg1d(static_cast<int>(kSamples), x.data(), fcfg1d_walk().re.data(), 1, 0, 1, 5, 5, 1, eta.data(),
                    alpha.data(), Na, eps.data(), estimator, rule, kernel, norm, a.data(), pc.data(), fg.data(),
                    eps_out.data()) != 1)
      state.SkipWithError("MFAG_fcfg1d failed");
    benchmark::ClobberMemory();
  }
  vortane_set_threads(0);
}

void register_full_rows() {
  const struct {
    const char* name;
    void (*row)(benchmark::State&);
  } rows[] = {{"Full/stable_sm/2^23", full_stable_sm},
              {"Full/stable_cov/2^23", full_stable_cov},
              {"Full/fcfg1d/2^24", full_fcfg1d},
              {"Full/Koutrouvelis/2^24", full_koutrouvelis},
              {"Full/mdzq1d/2^24", full_mdzq1d},
              {"Full/mdzq2d/4096^2", full_mdzq2d},
              {"Full/fch1d_15_scales/2^24", full_fch1d_15},
              {"Full/fch1d_32_scales/2^24", full_fch1d_32},
              {"Full/fch1d_32_scales/2^22", full_fch1d_32_quarter},
              {"Full/fch1d_32_scales_engine/2^24", full_fch1d_32_engine}};
  for (const auto& r : rows)
    benchmark::RegisterBenchmark(r.name, r.row)
        ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
  benchmark::RegisterBenchmark("Split/fcfg1d/2^24/exponents", split_fcfg1d_exponents)
      ->Arg(1)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
  benchmark::RegisterBenchmark("Split/fcfg1d/2^24/engine", split_fcfg1d_engine)
      ->Arg(1)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
  benchmark::RegisterBenchmark("Split/fch1d_32_scales/2^22/engine_touched", split_engine_touched)
      ->Arg(8)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
  benchmark::RegisterBenchmark("Split/fch1d_32_scales/2^22/engine_fresh_record", split_engine_fresh_record)
      ->Arg(8)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
  benchmark::RegisterBenchmark("Split/fch1d_32_scales/2^22/transpose", split_transpose)
      ->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
  benchmark::RegisterBenchmark("Split/fch1d_32_scales/2^22/host_read_back", split_read_back)
      ->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
}

}  // namespace

// --full adds the rows at the sizes users give.
int main(int argc, char** argv) {
  std::vector<char*> args;
  bool full = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--full") == 0)
      full = true;
    else
      args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  if (full) register_full_rows();
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
