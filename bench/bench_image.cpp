// Images and GIF files, on a 2048 x 2048 image: reading a GIF with 256 colours (the decoder alone,
// and the command readgif through the host), writing it (LZW encoding of the indexed image, and
// the whole path from true colour with median-cut quantisation and dithering), the median cut
// alone, and holder2d through the host: a 512 x 512 image for one capacity, and a 1024 x 1024 one
// for a capacity of each kind on 1 and 8 threads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/inputs.hpp"
#include "sarnel/host.hpp"
#include "vortane/gif.h"
#include "vortane/runtime.h"

namespace {

constexpr int kSide = 2048;

// A host stack of 128 MiB: the image readgif returns is 32 MiB of doubles.
sarnel::Host& host() {
  static sarnel::Host h(std::size_t{1} << 24);
  return h;
}

std::string bench_file(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("vortane_bench_") + std::to_string(::getpid()) + name))
      .string();
}

// A true-colour picture: smooth shading with edges and a little noise, like a photograph.
const std::vector<unsigned char>& true_colour() {
  static const std::vector<unsigned char> rgb = vortane::bench::true_colour_picture(kSide);
  return rgb;
}

// The same picture quantised once to 256 colours: the 8-bit image the reader and encoder use.
struct Indexed {
  std::vector<unsigned char> pixels;
  unsigned char red[256], green[256], blue[256];
};
const Indexed& indexed() {
  static const Indexed im = [] {
    Indexed out{};
    out.pixels.resize(static_cast<std::size_t>(kSide) * kSide);
    std::vector<unsigned char> rgb = true_colour();
    int n = 0;
    quantize(rgb.data(), out.pixels.data(), kSide, kSide, 256, &n, 0, out.red, out.green, out.blue);
    return out;
  }();
  return im;
}

// The 8-bit file, written once by the library's writer.
const std::string& gif_file() {
  static const std::string path = [] {
    const std::string p = bench_file("_2048.gif");
    Indexed im = indexed();
    gif_handle* h = creategif(p.c_str(), im.pixels.data(), kSide, kSide, 0, 0, 256, -1, "", im.red, im.green, im.blue);
    writegif(&h);
    fermgif(&h);
    return p;
  }();
  return path;
}

void BM_ReadGif2048(benchmark::State& state) {
  const std::string& path = gif_file();
  for (auto _ : state) {
    gif_handle* h = opengif(path.c_str());
    readgif(&h);
    if (h == nullptr) state.SkipWithError("readgif failed");
    else benchmark::DoNotOptimize(h->data[h->size - 1]);
    fermgif(&h);
  }
  state.SetBytesProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ReadGif2048)->Unit(benchmark::kMillisecond);

void BM_ReadGifCommand2048(benchmark::State& state) {
  const sarnel::Value name = sarnel::Value::string(gif_file());
  const int number = sarnel::Host::command_number("readgif");
  for (auto _ : state) {
    auto r = host().call_refs(number, {&name}, 2);
    if (!r.ok()) state.SkipWithError("readgif failed");
    benchmark::DoNotOptimize(r.outputs);
  }
}
BENCHMARK(BM_ReadGifCommand2048)->Unit(benchmark::kMillisecond);

// The indexed image encoded: creategif (header and table) and writegif (LZW).
void BM_WriteGifIndexed2048(benchmark::State& state) {
  Indexed im = indexed();
  const std::string path = bench_file("_out_indexed.gif");
  for (auto _ : state) {
    gif_handle* h = creategif(path.c_str(), im.pixels.data(), kSide, kSide, 0, 0, 256, -1, "", im.red, im.green, im.blue);
    writegif(&h);
    if (h == nullptr) state.SkipWithError("write failed");
    fermgif(&h);
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_WriteGifIndexed2048)->Unit(benchmark::kMillisecond);

// From true colour: median cut to 256 colours, Floyd-Steinberg dithering, then the encoding.
void BM_WriteGifQuantisedDithered2048(benchmark::State& state) {
  std::vector<unsigned char> rgb = true_colour();
  const std::string path = bench_file("_out_quantised.gif");
  for (auto _ : state) {
    gif_handle* h = creategif(path.c_str(), rgb.data(), kSide, kSide, -1, 0, 256, -1, "", nullptr, nullptr, nullptr);
    writegif(&h);
    if (h == nullptr) state.SkipWithError("write failed");
    fermgif(&h);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteGifQuantisedDithered2048)->Unit(benchmark::kMillisecond);

// The median cut alone, without dithering: true colour to 256 colours and their indices.
void BM_QuantizeNoDither2048(benchmark::State& state) {
  std::vector<unsigned char> rgb = true_colour();
  std::vector<unsigned char> out(static_cast<std::size_t>(kSide) * kSide);
  unsigned char red[256], green[256], blue[256];
  for (auto _ : state) {
    int n = 0;
    quantize(rgb.data(), out.data(), kSide, kSide, 256, &n, 3, red, green, blue);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_QuantizeNoDither2048)->Unit(benchmark::kMillisecond);

// A 512 x 512 grey-level image with structure at every scale.
sarnel::Value holder_image(int n) {
  std::vector<double> v(static_cast<std::size_t>(n) * n);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r)
      v[static_cast<std::size_t>(c) * n + r] = 1.0 + std::fabs(std::sin(0.05 * r) * std::cos(0.031 * c)) +
                                               0.25 * ((r * 131 + c * 71) % 17) / 17.0;
  return sarnel::Value::matrix(n, n, v);
}

void BM_Holder2dSum512(benchmark::State& state) {
  const sarnel::Value im = holder_image(512);
  const sarnel::Value cap = sarnel::Value::string("sum"), C = sarnel::Value::scalar(static_cast<double>(state.range(0)));
  const int number = sarnel::Host::command_number("holder2d");
  for (auto _ : state) {
    auto r = host().call_refs(number, {&im, &cap, &C}, 1);
    if (!r.ok()) state.SkipWithError("holder2d failed");
    benchmark::DoNotOptimize(r.outputs);
  }
}
BENCHMARK(BM_Holder2dSum512)->Arg(3)->Unit(benchmark::kMillisecond);

// holder2d of a 1024 x 1024 image at the resolutions 0 ... 3 through the host, for a capacity of
// each kind (a window's statistic, a sliding extreme, half-windows, and one against a reference
// image), on 1 and 8 threads (the second argument).
void BM_Holder2d1024(benchmark::State& state) {
  static const sarnel::Value im = holder_image(1024);
  static const sarnel::Value C = sarnel::Value::scalar(3);
  const char* names[] = {"sum", "max", "frontmax", "sum"};
  const sarnel::Value cap = sarnel::Value::string(names[state.range(0)]);
  const sarnel::Value ref_cap = sarnel::Value::string("var");
  std::vector<const sarnel::Value*> in{&im, &cap, &C};
  if (state.range(0) == 3) in.insert(in.end(), {&im, &ref_cap});
  vortane_set_threads(static_cast<int>(state.range(1)));
  const int number = sarnel::Host::command_number("holder2d");
  for (auto _ : state) {
    auto r = host().call_refs(number, in, 1);
    if (!r.ok()) state.SkipWithError("holder2d failed");
    benchmark::DoNotOptimize(r.outputs);
  }
  vortane_set_threads(0);
  state.SetLabel(in.size() > 3 ? "sum against var" : names[state.range(0)]);
}
BENCHMARK(BM_Holder2d1024)->ArgsProduct({{0, 1, 2, 3}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

struct RemoveFile {
  ~RemoveFile() {
    std::error_code ignored;
    std::filesystem::remove(bench_file("_2048.gif"), ignored);
  }
} remove_file;

}  // namespace
