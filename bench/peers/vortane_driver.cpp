// The vortane side of the peer comparisons: a long-lived process that makes the inputs of each
// workload and times the library on them, one request per line on standard input.
//
//   make <workload> <file>   writes the workload's input to file      -> "ok <digest>"
//   run <workload> <file>    times one call on the input read back     -> "ok <seconds> <digest>"
//   list                     the workloads, one line                   -> "ok <name> <name> ..."
//   quit
//
// Anything else, or a failure, answers "error <reason>". The digest is that of the input bytes
// as loaded (see input_digest), so the runner can check that both sides worked on the same data.
// A workload is one entry of kWorkloads: how to make its input, and the call to time on it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sarnel/host.hpp"
#include "vortane/cwt.h"
#include "vortane/density.h"
#include "vortane/random.h"
#include "vortane/regression.h"
#include "vortane/wavelets.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Call = std::function<void()>;

// sum of w[i] * (2i + 1) over the input read as little-endian 64-bit words (zero-padded), mod
// 2^64: cheap on both sides, and any changed, moved or missing word changes it.
std::uint64_t input_digest(const Bytes& bytes) {
  std::uint64_t sum = 0;
  const std::size_t words = (bytes.size() + 7) / 8;
  for (std::size_t i = 0; i < words; ++i) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes.data() + 8 * i, std::min<std::size_t>(8, bytes.size() - 8 * i));
    sum += w * (2 * static_cast<std::uint64_t>(i) + 1);
  }
  return sum;
}

// A deterministic stream of uniform doubles in [0, 1) for making inputs (not the library's
// generator, so that making an input never disturbs what is being measured).
struct SplitMix {
  std::uint64_t state;
  double next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }
  double normal() {
    const double u = next(), v = next();
    return std::sqrt(-2.0 * std::log(1.0 - u)) * std::cos(6.283185307179586 * v);
  }
};

Bytes doubles_to_bytes(const std::vector<double>& v) {
  Bytes b(v.size() * sizeof(double));
  if (!v.empty()) std::memcpy(b.data(), v.data(), b.size());
  return b;
}

std::vector<double> bytes_to_doubles(const Bytes& b) {
  std::vector<double> v(b.size() / sizeof(double));
  if (!v.empty()) std::memcpy(v.data(), b.data(), v.size() * sizeof(double));
  return v;
}

struct Workload {
  const char* name;
  Bytes (*make)();
  // The call to time, prepared once from the input (the call owns what it needs).
  std::function<Call(const Bytes&)> prepare;
};

// Straight-line fit: x[i] = i / n, y = 2x + 1 + noise; the file holds x then y.
constexpr std::size_t kLinePoints = 1000000;
Bytes make_line() {
  SplitMix g{1};
  std::vector<double> xy(2 * kLinePoints);
  for (std::size_t i = 0; i < kLinePoints; ++i) {
    xy[i] = static_cast<double>(i) / kLinePoints;
    xy[kLinePoints + i] = 2.0 * xy[i] + 1.0 + 0.01 * g.normal();
  }
  return doubles_to_bytes(xy);
}

struct LineData {
  std::vector<double> xy, yhat, resid;
  explicit LineData(const Bytes& in) : xy(bytes_to_doubles(in)), yhat(xy.size() / 2), resid(xy.size() / 2) {}
  std::size_t n() const { return xy.size() / 2; }
  const double* x() const { return xy.data(); }
  const double* y() const { return xy.data() + n(); }
};

volatile double g_sink = 0.0;

// Inputs of normal noise.
Bytes make_noise(std::size_t n, std::uint64_t seed) {
  SplitMix g{seed};
  std::vector<double> v(n);
  for (double& x : v) x = g.normal();
  return doubles_to_bytes(v);
}

// Daubechies' orthonormal filter of 8 taps, h(0) ... h(7).
filtre daubechies8() {
  static const double h[8] = {0.23037781330889656,  0.7148465705529159,   0.630880767929859,
                              -0.02798376941685991, -0.18703481171909317, 0.030841381835560764,
                              0.03288301166688521,  -0.010597401785069037};
  filtre f{};
  f.taille = 8;
  f.gauche = 0;
  f.droite = 7;
  for (int i = 0; i < 8; ++i) f.coef[i] = h[i];
  return f;
}

constexpr int kWtSamples = 1 << 20, kWtLevels = 10, kImageSide = 1024, kImageLevels = 4, kCwtSamples = 4096;

// One 1D transform of 2^20 samples over 10 levels, with what its inverse needs.
struct Transform1D {
  std::vector<double> x, c, work, out;
  std::vector<noeudWT> tree;
  filtre h = daubechies8();
  explicit Transform1D(const Bytes& in)
      : x(bytes_to_doubles(in)), c(static_cast<std::size_t>(siz_tab_sortie(kWtSamples, kWtLevels))), work(c.size()),
        out(x.size()), tree(kWtLevels) {}
  void forward() { WT1D(tree.data(), x.data(), c.data(), work.data(), &h, kWtLevels, kWtSamples, WT_Periodisation); }
  void inverse() { WT1DInverse(tree.data(), out.data(), work.data(), &h, kWtLevels, kWtSamples, WT_Periodisation); }
};

// The cwt command through the stand-in host: 4096 samples, 64 scales from Fmax = 0.25 down to
// Fmin = Fmax / 32 (scales 1 ... 32), Mexican hat (size 0) or Morlet (a size whose wavelet is
// exp(-t^2/2) cos(5t) at scale 1).
Call cwt_call(const Bytes& in, double size) {
  static sarnel::Host host(std::size_t{1} << 24);
  auto inputs = std::make_shared<std::vector<sarnel::Value>>();
  inputs->push_back(sarnel::Value::row(bytes_to_doubles(in)));
  inputs->push_back(sarnel::Value::scalar(0.25 / 32));
  inputs->push_back(sarnel::Value::scalar(0.25));
  inputs->push_back(sarnel::Value::scalar(64));
  inputs->push_back(sarnel::Value::scalar(size));
  const int number = sarnel::Host::command_number("cwt");
  return [inputs, number] {
    std::vector<const sarnel::Value*> refs;
    for (const auto& v : *inputs) refs.push_back(&v);
    auto r = host.call_refs(number, refs, 1);
    g_sink = r.ok() ? 1.0 : 0.0;
  };
}

const Workload kWorkloads[] = {
    {"selftest", [] {
       std::vector<double> v(1000);
       for (std::size_t i = 0; i < v.size(); ++i) v[i] = 0.5 * static_cast<double>(i);
       return doubles_to_bytes(v);
     },
     [](const Bytes& in) -> Call {
       auto v = std::make_shared<std::vector<double>>(bytes_to_doubles(in));
       return [v] {
         double s = 0;
         for (double x : *v) s += x;
         g_sink = s;
       };
     }},
    {"lslr", make_line,
     [](const Bytes& in) -> Call {
       auto d = std::make_shared<LineData>(in);
       return [d] {
         double a = 0, b = 0, mse = 0;
         MFAM_lslr(static_cast<int>(d->n()), d->x(), d->y(), &a, &b, d->yhat.data(), d->resid.data(), &mse);
         g_sink = a + b + mse;
       };
     }},
    // The one-pass limit of a line fit: read x and y once, accumulate the four sums.
    {"lslr_onepass", make_line,
     [](const Bytes& in) -> Call {
       auto d = std::make_shared<LineData>(in);
       return [d] {
         const double* x = d->x();
         const double* y = d->y();
         double sx = 0, sy = 0, sxx = 0, sxy = 0;
         for (std::size_t i = 0; i < d->n(); ++i) {
           sx += x[i];
           sy += y[i];
           sxx += x[i] * x[i];
           sxy += x[i] * y[i];
         }
         g_sink = sx + sy + sxx + sxy;
       };
     }},
    // The memory limit of the line fit: copying the bytes it must move (x, y read; yhat, resid
    // written) once.
    {"lslr_copy", make_line,
     [](const Bytes& in) -> Call {
       auto d = std::make_shared<LineData>(in);
       return [d] {
         std::memcpy(d->yhat.data(), d->x(), d->n() * sizeof(double));
         std::memcpy(d->resid.data(), d->y(), d->n() * sizeof(double));
         g_sink = d->resid[d->n() / 2];
       };
     }},
    // Kernel density of 10^5 normal samples at 200 points, Gaussian kernel, normal-reference width.
    {"kpdf", [] {
       SplitMix g{2};
       std::vector<double> v(100000);
       for (double& x : v) x = g.normal();
       return doubles_to_bytes(v);
     },
     [](const Bytes& in) -> Call {
       auto sample = std::make_shared<std::vector<double>>(bytes_to_doubles(in));
       auto work = std::make_shared<std::vector<double>>(sample->size());
       auto out = std::make_shared<std::vector<double>>(3 * 200);
       return [sample, work, out] {
         *work = *sample;  // kpdf sorts its input in place
         double* h = out->data();
         MFAM_kpdf(static_cast<int>(work->size()), work->data(), 3, 200, h, 0, h + 200, h + 400);
         g_sink = (*out)[500];
       };
     }},
    // 10^6 standard normal draws from the library's generator, seeded by the input.
    {"normal", [] {
       std::vector<double> seed{12345.0};
       return doubles_to_bytes(seed);
     },
     [](const Bytes& in) -> Call {
       const long seed = static_cast<long>(bytes_to_doubles(in).at(0));
       auto out = std::make_shared<std::vector<double>>(1000000);
       return [seed, out] {
         vortane_srand48(seed);
         for (double& v : *out) v = MFAM_normal(0.0, 1.0);
         g_sink = (*out)[7];
       };
     }},
};

const Workload kWaveletWorkloads[] = {
    {"fwt", [] { return make_noise(kWtSamples, 3); },
     [](const Bytes& in) -> Call {
       auto t = std::make_shared<Transform1D>(in);
       return [t] { t->forward(); g_sink = t->c[0]; };
     }},
    {"iwt", [] { return make_noise(kWtSamples, 3); },
     [](const Bytes& in) -> Call {
       auto t = std::make_shared<Transform1D>(in);
       t->forward();
       return [t] { t->inverse(); g_sink = t->out[0]; };
     }},
    {"fwt2d", [] { return make_noise(std::size_t{kImageSide} * kImageSide, 4); },
     [](const Bytes& in) -> Call {
       struct Image {
         std::vector<double> x, c, work, q;
         std::vector<noeudWT2D> tree;
         filtre h = daubechies8();
       };
       auto m = std::make_shared<Image>();
       m->x = bytes_to_doubles(in);
       m->c.resize(static_cast<std::size_t>(siz_tab_sortieWT2D(kImageSide, kImageSide, kImageLevels)));
       m->work.resize(std::size_t{kImageSide / 2} * kImageSide);
       m->q.resize(std::size_t{kImageSide / 2} * (kImageSide / 2));
       m->tree.resize(kImageLevels);
       return [m] {
         WT2D(m->tree.data(), m->x.data(), m->c.data(), m->work.data(), m->q.data(), &m->h, kImageLevels, kImageSide,
              kImageSide, WT2D_Periodisation);
         g_sink = m->c[0];
       };
     }},
    {"cwt_mexh", [] { return make_noise(kCwtSamples, 5); }, [](const Bytes& in) { return cwt_call(in, 0.0); }},
    {"cwt_morl", [] { return make_noise(kCwtSamples, 5); },
     [](const Bytes& in) { return cwt_call(in, 5 * std::sqrt(2 * std::log(1000.0)) / (6.283185303 * 0.25)); }},
};

const Workload* find(const std::string& name) {
  for (const Workload& w : kWaveletWorkloads)
    if (name == w.name) return &w;
  for (const Workload& w : kWorkloads)
    if (name == w.name) return &w;
  return nullptr;
}

bool read_file(const std::string& path, Bytes& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// Seconds per call: one warm-up call, then calls until at least 50 ms have passed.
double time_call(const Call& call) {
  using clock = std::chrono::steady_clock;
  call();
  int calls = 0;
  const auto start = clock::now();
  std::chrono::duration<double> spent{};
  do {
    call();
    ++calls;
    spent = clock::now() - start;
  } while (spent.count() < 0.05);
  return spent.count() / calls;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string verb, name, path;
    words >> verb >> name >> path;
    if (verb == "quit") break;
    if (verb == "list") {
      std::cout << "ok";
      for (const Workload& w : kWorkloads) std::cout << ' ' << w.name;
      for (const Workload& w : kWaveletWorkloads) std::cout << ' ' << w.name;
      std::cout << std::endl;
      continue;
    }
    const Workload* w = find(name);
    if (w == nullptr || path.empty() || (verb != "make" && verb != "run")) {
      std::cout << "error unknown request: " << line << std::endl;
      continue;
    }
    if (verb == "make") {
      const Bytes bytes = w->make();
      std::ofstream f(path, std::ios::binary);
      f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!f) {
        std::cout << "error cannot write " << path << std::endl;
        continue;
      }
      std::cout << "ok " << input_digest(bytes) << std::endl;
      continue;
    }
    Bytes bytes;
    if (!read_file(path, bytes)) {
      std::cout << "error cannot read " << path << std::endl;
      continue;
    }
    const double seconds = time_call(w->prepare(bytes));
    char reply[96];
    std::snprintf(reply, sizeof reply, "ok %.9g %llu", seconds, static_cast<unsigned long long>(input_digest(bytes)));
    std::cout << reply << std::endl;
  }
  return 0;
}
