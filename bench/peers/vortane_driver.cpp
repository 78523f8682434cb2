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
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "common/inputs.hpp"
#include "peers/protocol.hpp"
#include "sarnel/host.hpp"
#include "vortane/exponents.h"
#include "vortane/gif.h"
#include "vortane/hull.h"
#include "vortane/cwt.h"
#include "vortane/density.h"
#include "vortane/random.h"
#include "peers/gif_input.hpp"
#include "vortane/random.h"
#include "vortane/regression.h"
#include "vortane/stable.h"
#include "vortane/wavelets.h"

namespace {

using vortane::peers::Bytes;
using vortane::peers::Call;
using vortane::peers::Workload;
using vortane::peers::size_or;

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


// Straight-line fit: x[i] = i / n, y = 2x + 1 + noise; the file holds x then y (10^6 points
// unless another count is asked for).
Bytes make_line() {
  const auto kLinePoints = static_cast<std::size_t>(size_or(1e6));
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

using vortane::bench::daubechies8;

constexpr int kWtSamples = 1 << 20, kWtLevels = 10, kImageSide = 1024, kImageLevels = 4, kCwtSamples = 4096;

// One 1D transform of the input's samples (2^20 by default) over 10 levels, with what its
// inverse needs.
struct Transform1D {
  std::vector<double> x, c, work, out;
  std::vector<noeudWT> tree;
  filtre h = daubechies8();
  int n;
  explicit Transform1D(const Bytes& in)
      : x(bytes_to_doubles(in)), n(static_cast<int>(x.size())) {
    c.resize(static_cast<std::size_t>(siz_tab_sortie(n, kWtLevels)));
    work.resize(c.size());
    out.resize(x.size());
    tree.resize(kWtLevels);
  }
  void forward() { WT1D(tree.data(), x.data(), c.data(), work.data(), &h, kWtLevels, n, WT_Periodisation); }
  void inverse() { WT1DInverse(tree.data(), out.data(), work.data(), &h, kWtLevels, n, WT_Periodisation); }
};

// A 2D transform of a square image (1024^2 by default) over 4 levels, with its work arrays.
struct Transform2D {
  std::vector<double> x, c, work, q;
  std::vector<noeudWT2D> tree;
  filtre h = daubechies8();
  int side;
  explicit Transform2D(const Bytes& in)
      : x(bytes_to_doubles(in)), side(static_cast<int>(std::lround(std::sqrt(static_cast<double>(x.size()))))) {
    c.resize(static_cast<std::size_t>(siz_tab_sortieWT2D(side, side, kImageLevels)));
    work.resize(std::size_t(side / 2) * side);
    q.resize(std::size_t(side / 2) * (side / 2));
    tree.resize(kImageLevels);
  }
  void forward(const double* image) {
    WT2D(tree.data(), image, c.data(), work.data(), q.data(), &h, kImageLevels, side, side, WT2D_Periodisation);
  }
};

// Inputs of the 2D rows: a square image of normal noise.
Bytes make_image_noise() {
  const auto side = static_cast<std::size_t>(size_or(kImageSide));
  return make_noise(side * side, 4);
}

// The same filter as a command's QMF vector [L, R, h(-L) ... h(R)].
sarnel::Value daubechies8_qmf() {
  const filtre h = daubechies8();
  std::vector<double> q = {static_cast<double>(h.gauche), static_cast<double>(h.droite)};
  q.insert(q.end(), h.coef, h.coef + h.taille);
  return sarnel::Value::row(q);
}

// The cwt command through the stand-in host: 4096 samples, 64 scales from Fmax = 0.25 down to
// Fmin = Fmax / 32 (scales 1 ... 32), Mexican hat (size 0) or Morlet (a size whose wavelet is
// exp(-t^2/2) cos(5t) at scale 1).
Call command_call(const char* name, std::vector<sarnel::Value> values, int nout);

Call cwt_call(const Bytes& in, double size) {
  return command_call("cwt", {sarnel::Value::row(bytes_to_doubles(in)), sarnel::Value::scalar(0.25 / 32),
                              sarnel::Value::scalar(0.25), sarnel::Value::scalar(64), sarnel::Value::scalar(size)},
                      1);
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

// The stand-in host for the rows timed through commands, with the largest stack it has (paged
// in when touched), so that the commands run at the sizes users give.
sarnel::Host& host() {
  static sarnel::Host h(sarnel::Host::kMaxStackWords);
  return h;
}

// A command through the host on inputs prepared once; none when a trial call fails (the host's
// stack cannot hold the inputs, or the command refuses them).
Call command_call(const char* name, std::vector<sarnel::Value> values, int nout) {
  auto inputs = std::make_shared<std::vector<sarnel::Value>>(std::move(values));
  const int number = sarnel::Host::command_number(name);
  Call call = [inputs, number, nout] {
    std::vector<const sarnel::Value*> refs;
    for (const auto& v : *inputs) refs.push_back(&v);
    auto r = host().call_refs(number, refs, nout);
    g_sink = r.ok() ? 1.0 : 0.0;
  };
  try {
    std::vector<const sarnel::Value*> refs;
    for (const auto& v : *inputs) refs.push_back(&v);
    if (!host().call_refs(number, refs, nout).ok()) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return call;
}

// A stack for the protocol floors, laid out as the host's: 2 MiB-aligned, advised for huge pages
// as the host advises its own, and faulted in once.
struct FloorStack {
  std::size_t bytes = 0;
  double* data = nullptr;
  explicit FloorStack(std::size_t words) {
    constexpr std::size_t kHuge = std::size_t{1} << 21;
    bytes = std::max<std::size_t>(1, (words * sizeof(double) + kHuge - 1) / kHuge) * kHuge;
    data = static_cast<double*>(std::aligned_alloc(kHuge, bytes));
    if (data == nullptr) throw std::bad_alloc();
    madvise(data, bytes, MADV_HUGEPAGE);
    std::memset(data, 0, bytes);
  }
  FloorStack(const FloorStack&) = delete;
  FloorStack& operator=(const FloorStack&) = delete;
  ~FloorStack() { std::free(data); }
};

// The least a command call can cost by its protocol alone: the host places each input on its
// stack, the engine reads it there and computes into records in the library's heap, each record
// is copied onto the stack (outputs overwrite inputs), and the host reads each output back into a
// value of its own. `engine` is the engine row's work, given where its inputs lie on the stack;
// `inputs` are the host's values and `outputs` view the arrays the engine writes (the records).
// Each copy is one pass over its bytes; the records are reused, as the host's heap reuses them.
// floor / engine is what the protocol costs; command / floor what the path costs beyond it.
using FloorEngine = std::function<void(const std::vector<double*>&)>;
Call protocol_floor(FloorEngine engine, std::vector<std::vector<double>> inputs,
                    std::vector<std::span<const double>> outputs) {
  auto words = [](auto sizes) {
    std::size_t n = 0;
    for (std::size_t size : sizes) n += 2 + size;  // a 16-byte header and the data
    return n;
  };
  std::vector<std::size_t> in_sizes, out_sizes;
  for (const auto& in : inputs) in_sizes.push_back(in.size());
  for (const auto& out : outputs) out_sizes.push_back(out.size());
  auto stack = std::make_shared<FloorStack>(std::max(words(in_sizes), words(out_sizes)));
  auto values = std::make_shared<std::vector<std::vector<double>>>(std::move(inputs));
  return [engine = std::move(engine), outputs = std::move(outputs), stack, values] {
    std::vector<double*> placed;
    double* at = stack->data;
    for (const auto& in : *values) {
      if (!in.empty()) std::memcpy(at + 2, in.data(), in.size() * sizeof(double));
      placed.push_back(at + 2);
      at += 2 + in.size();
    }
    engine(placed);
    at = stack->data;
    for (const auto& out : outputs) {
      if (!out.empty()) std::memcpy(at + 2, out.data(), out.size_bytes());
      at += 2 + out.size();
    }
    std::vector<std::vector<double>> read_back;
    at = stack->data;
    for (const auto& out : outputs) {
      read_back.emplace_back(at + 2, at + 2 + out.size());
      at += 2 + out.size();
    }
    g_sink = read_back.front().empty() ? 0.0 : read_back.front().back();
  };
}

// The GIF rows' indexed image: a smooth picture with noise, quantised once to 256 colours.
Bytes make_gif_input() {
  using vortane::peers::kGifSide;
  std::vector<unsigned char> rgb = vortane::bench::true_colour_picture(kGifSide);
  Bytes out(vortane::peers::kGifInput, 0);
  int n = 0;
  quantize(rgb.data(), out.data() + vortane::peers::kGifPalette, kGifSide, kGifSide, 256, &n, 0, out.data(),
           out.data() + 256, out.data() + 512);
  return out;
}

// The indexed image written as a GIF file by the library (the file both readers read).
Bytes make_gif_file() {
  Bytes in = make_gif_input();
  const vortane::peers::ScratchFile scratch("make.gif");
  const std::string& path = scratch.path;
  gif_handle* h = creategif(path.c_str(), in.data() + vortane::peers::kGifPalette, vortane::peers::kGifSide,
                            vortane::peers::kGifSide, 0, 0, 256, -1, "", in.data(), in.data() + 256, in.data() + 512);
  if (h != nullptr) writegif(&h);
  fermgif(&h);
  Bytes file;
  vortane::peers::read_file(path, file);
  return file;
}

const Workload kGifWorkloads[] = {
    // Decoding a 2048 x 2048 GIF of 256 colours: open, read, release.
    {"gif_read", make_gif_file,
     [](const Bytes& in) -> Call {
       auto file = std::make_shared<vortane::peers::ScratchFile>("read.gif");
       std::ofstream(file->path, std::ios::binary).write(reinterpret_cast<const char*>(in.data()),
                                                    static_cast<std::streamsize>(in.size()));
       return [file] {
         gif_handle* h = opengif(file->path.c_str());
         readgif(&h);
         g_sink = h != nullptr ? h->data[h->size - 1] : -1.0;
         fermgif(&h);
       };
     }},
    // Encoding the same indexed image into a file.
    {"gif_write", make_gif_input,
     [](const Bytes& in) -> Call {
       if (in.size() != vortane::peers::kGifInput) return nullptr;
       auto image = std::make_shared<Bytes>(in);
       auto file = std::make_shared<vortane::peers::ScratchFile>("write.gif");
       return [image, file] {
         unsigned char* p = image->data();
         gif_handle* h = creategif(file->path.c_str(), p + vortane::peers::kGifPalette, vortane::peers::kGifSide,
                                   vortane::peers::kGifSide, 0, 0, 256, -1, "", p, p + 256, p + 512);
         if (h != nullptr) writegif(&h);
         fermgif(&h);
       };
     }},
};

// 10^6 stable draws of alpha 1.5, beta 0.5 by the command sim_stable (input: the four
// parameters and the count); McCulloch's estimate on 10^6 such draws.
const Workload kStableWorkloads[] = {
    {"stable_draws", [] { return doubles_to_bytes({1.5, 0.5, 0.0, 1.0, size_or(1e6)}); },
     [](const Bytes& in) -> Call {
       const auto p = bytes_to_doubles(in);
       if (p.size() != 5) return nullptr;
       std::vector<sarnel::Value> v;
       for (double x : p) v.push_back(sarnel::Value::scalar(x));
       return command_call("sim_stable", std::move(v), 2);
     }},
    {"mcculloch", [] {
       vortane_srand48(17);
       std::vector<double> x(static_cast<std::size_t>(size_or(1e6)));
       for (double& v : x) v = stable_s(1.5, 0.5);
       return doubles_to_bytes(x);
     },
     [](const Bytes& in) { return command_call("McCulloch", {sarnel::Value::column(bytes_to_doubles(in))}, 2); }},
};

const Workload kWaveletWorkloads[] = {
    {"fwt", [] { return make_noise(static_cast<std::size_t>(size_or(kWtSamples)), 3); },
     [](const Bytes& in) -> Call {
       auto t = std::make_shared<Transform1D>(in);
       return [t] { t->forward(); g_sink = t->c[0]; };
     }},
    {"iwt", [] { return make_noise(static_cast<std::size_t>(size_or(kWtSamples)), 3); },
     [](const Bytes& in) -> Call {
       auto t = std::make_shared<Transform1D>(in);
       t->forward();
       return [t] { t->inverse(); g_sink = t->out[0]; };
     }},
    {"fwt2d", make_image_noise,
     [](const Bytes& in) -> Call {
       auto t = std::make_shared<Transform2D>(in);
       return [t] {
         t->forward(t->x.data());
         g_sink = t->c[0];
       };
     }},
    {"cwt_mexh", [] { return make_noise(kCwtSamples, 5); }, [](const Bytes& in) { return cwt_call(in, 0.0); }},
    {"cwt_morl", [] { return make_noise(kCwtSamples, 5); },
     [](const Bytes& in) { return cwt_call(in, 5 * std::sqrt(2 * std::log(1000.0)) / (6.283185303 * 0.25)); }},
};

// A square image from its values (column-major, as the host holds it).
sarnel::Value square_image(std::vector<double> v) {
  const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(v.size()))));
  return sarnel::Value::matrix(side, side, std::move(v));
}

// A positive image: 1 + |noise| (holder2d's capacities and mdzq2d's measure need no zero).
Bytes make_positive_image() {
  const auto side = static_cast<std::size_t>(size_or(kImageSide));
  SplitMix g{6};
  std::vector<double> v(side * side);
  for (double& x : v) x = 1.0 + std::abs(g.normal());
  return doubles_to_bytes(v);
}

// A measure on the square: the image above normalised to total 1.
Bytes make_square_measure() {
  std::vector<double> v = bytes_to_doubles(make_positive_image());
  double total = 0;
  for (double x : v) total += x;
  for (double& x : v) x /= total;
  return doubles_to_bytes(v);
}

// A random walk of 2^20 samples (by default) for the hull and the oscillations.
Bytes make_walk() {
  SplitMix g{7};
  std::vector<double> v(static_cast<std::size_t>(size_or(kWtSamples)));
  double s = 0;
  for (double& x : v) x = s += g.normal();
  return doubles_to_bytes(v);
}

// The abscissae 0 ... n-1 and the walk's values, the hull's points.
std::vector<double> walk_abscissae(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i);
  return x;
}

constexpr double kOscScales[3] = {2, 32, 4};  // fch1d: box sizes 2 ... 32 samples, 4 scales ("lin")

// The commands through the host, on the inputs of the engine rows above (command_* beside the
// engine's workload), and the rows that have only a command.
const Workload kCommandWorkloads[] = {
    {"command_lslr", make_line,
     [](const Bytes& in) -> Call {
       const auto xy = bytes_to_doubles(in);
       const std::size_t n = xy.size() / 2;
       return command_call("monolr", {sarnel::Value::row({xy.begin(), xy.begin() + static_cast<long>(n)}),
                                      sarnel::Value::row({xy.begin() + static_cast<long>(n), xy.end()})},
                           5);
     }},
    {"command_fwt", [] { return make_noise(static_cast<std::size_t>(size_or(kWtSamples)), 3); },
     [](const Bytes& in) {
       return command_call("FWT", {sarnel::Value::row(bytes_to_doubles(in)), sarnel::Value::scalar(kWtLevels),
                                   daubechies8_qmf()},
                           1);
     }},
    {"command_iwt", [] { return make_noise(static_cast<std::size_t>(size_or(kWtSamples)), 3); },
     [](const Bytes& in) -> Call {
       sarnel::Result wt;
       try {
         wt = host().call("FWT", {sarnel::Value::row(bytes_to_doubles(in)), sarnel::Value::scalar(kWtLevels),
                                  daubechies8_qmf()},
                          1);
       } catch (const std::exception&) {
         return nullptr;
       }
       if (!wt.ok()) return nullptr;
       return command_call("IWT", {wt.outputs[0]}, 1);
     }},
    {"command_fwt2d", make_image_noise,
     [](const Bytes& in) {
       return command_call("FWT2D", {square_image(bytes_to_doubles(in)), sarnel::Value::scalar(kImageLevels),
                                     daubechies8_qmf()},
                           1);
     }},
    {"command_gif_read", make_gif_file,
     [](const Bytes& in) -> Call {
       auto file = std::make_shared<vortane::peers::ScratchFile>("command-read.gif");
       std::ofstream(file->path, std::ios::binary).write(reinterpret_cast<const char*>(in.data()),
                                                         static_cast<std::streamsize>(in.size()));
       Call call = command_call("readgif", {sarnel::Value::string(file->path)}, 2);
       if (!call) return nullptr;
       return [file, call] { call(); };
     }},
    // The upper concave hull of a walk: the engine on copies (it works in place), the command.
    {"bbch", make_walk,
     [](const Bytes& in) -> Call {
       struct Hull {
         std::vector<double> x0, u0, x, u;
       };
       auto h = std::make_shared<Hull>();
       h->u0 = bytes_to_doubles(in);
       h->x0 = walk_abscissae(h->u0.size());
       return [h] {
         h->x = h->x0;
         h->u = h->u0;
         int m = 0;
         MFAM_bb_concave_hull(static_cast<int>(h->x.size()), h->x.data(), h->u.data(), &m);
         g_sink = m;
       };
     }},
    {"command_bbch", make_walk,
     [](const Bytes& in) {
       auto u = bytes_to_doubles(in);
       auto x = walk_abscissae(u.size());
       return command_call("bbch", {sarnel::Value::row(std::move(x)), sarnel::Value::row(std::move(u))}, 2);
     }},
    // Oscillation exponents of a walk over 4 box sizes from 2 to 32 samples.
    {"fch1d", make_walk,
     [](const Bytes& in) -> Call {
       struct Osc {
         std::vector<double> f, alpha, eta;
       };
       auto o = std::make_shared<Osc>();
       o->f = bytes_to_doubles(in);
       o->alpha.resize(4 * o->f.size());
       o->eta.resize(4);
       return [o] {
         MFAG_fch1d(static_cast<int>(o->f.size()), nullptr, o->f.data(), 4, kOscScales[0], kOscScales[1], 0, 0, 1.0,
                    o->alpha.data(), o->eta.data());
         g_sink = o->alpha[0];
       };
     }},
    {"command_fch1d", make_walk,
     [](const Bytes& in) {
       return command_call("fch1d", {sarnel::Value::row(bytes_to_doubles(in)),
                                     sarnel::Value::row({kOscScales[0], kOscScales[1], kOscScales[2]}),
                                     sarnel::Value::string("lin"), sarnel::Value::string("osc")},
                           1);
     }},
    // holder2d's sum capacity over windows of radius 0 ... 3.
    {"command_holder2d", make_positive_image,
     [](const Bytes& in) {
       return command_call("holder2d", {square_image(bytes_to_doubles(in)), sarnel::Value::string("sum"),
                                        sarnel::Value::scalar(3)},
                           1);
     }},
    // The partition function of a measure on the square: boxes of 2^0 ... 2^9 cells a side, 41 q.
    {"command_mdzq2d", make_square_measure,
     [](const Bytes& in) {
       std::vector<double> q;
       for (int k = -20; k <= 20; ++k) q.push_back(k / 4.0);
       return command_call("mdzq2d", {square_image(bytes_to_doubles(in)), sarnel::Value::row(q),
                                      sarnel::Value::row({1, 512, 10}), sarnel::Value::string("decsize")},
                           2);
     }},
};

constexpr int kQmfValues = 10;  // the QMF vector of daubechies8: L, R and its 8 taps

// The protocol floors of the memory-bound command rows (see protocol_floor), on their inputs.
const Workload kFloorWorkloads[] = {
    // monolr's five outputs: a, b, the fitted values, the residuals, the mean squared error.
    {"floor_lslr", make_line,
     [](const Bytes& in) -> Call {
       struct Fit {
         LineData d;
         double abm[3] = {};
         explicit Fit(const Bytes& in) : d(in) {}
       };
       auto f = std::make_shared<Fit>(in);
       const std::span<const double> ab(f->abm, 3);
       const auto n = static_cast<long>(f->d.n());
       return protocol_floor(
           [f](const std::vector<double*>& placed) {
             MFAM_lslr(static_cast<int>(f->d.n()), placed[0], placed[1], &f->abm[0], &f->abm[1], f->d.yhat.data(),
                       f->d.resid.data(), &f->abm[2]);
           },
           {{f->d.xy.begin(), f->d.xy.begin() + n}, {f->d.xy.begin() + n, f->d.xy.end()}},
           {ab.subspan(0, 1), ab.subspan(1, 1), f->d.yhat, f->d.resid, ab.subspan(2, 1)});
     }},
    // FWT: the signal, the level count and the QMF in; the transform, positions and sizes out.
    {"floor_fwt", [] { return make_noise(static_cast<std::size_t>(size_or(kWtSamples)), 3); },
     [](const Bytes& in) -> Call {
       auto t = std::make_shared<Transform1D>(in);
       auto small = std::make_shared<std::vector<double>>(2 * (kWtLevels + 1));
       const std::span<const double> s(*small);
       return protocol_floor(
           [t, small](const std::vector<double*>& placed) {
             WT1D(t->tree.data(), placed[0], t->c.data(), t->work.data(), &t->h, kWtLevels, t->n, WT_Periodisation);
           },
           {t->x, {kWtLevels}, std::vector<double>(kQmfValues)},
           {t->c, s.subspan(0, kWtLevels + 1), s.subspan(kWtLevels + 1)});
     }},
    // IWT: the transform in, the signal out.
    {"floor_iwt", [] { return make_noise(static_cast<std::size_t>(size_or(kWtSamples)), 3); },
     [](const Bytes& in) -> Call {
       auto t = std::make_shared<Transform1D>(in);
       t->forward();
       return protocol_floor(
           [t](const std::vector<double*>& placed) {
             const_arbreWT(placed[0], t->tree.data(), t->n, kWtLevels);
             t->inverse();
           },
           {t->c}, {t->out});
     }},
    // FWT2D: the image, the level count and the QMF in; the transform, positions and sizes out.
    {"floor_fwt2d", make_image_noise,
     [](const Bytes& in) -> Call {
       auto t = std::make_shared<Transform2D>(in);
       auto small = std::make_shared<std::vector<double>>(6 * kImageLevels);
       const std::span<const double> s(*small);
       return protocol_floor([t, small](const std::vector<double*>& placed) { t->forward(placed[0]); },
                             {t->x, {kImageLevels}, std::vector<double>(kQmfValues)},
                             {t->c, s.subspan(0, 4 * kImageLevels), s.subspan(4 * kImageLevels)});
     }},
    // readgif: the decoding, and the pixels and colours widened to the host's doubles (the image
    // column-major, by tiles), which its outputs are (its one input, the file name, is a few bytes).
    {"floor_gif_read", make_gif_file,
     [](const Bytes& in) -> Call {
       struct Read {
         std::shared_ptr<vortane::peers::ScratchFile> file;
         std::vector<double> image, colours;
       };
       auto r = std::make_shared<Read>();
       r->file = std::make_shared<vortane::peers::ScratchFile>("floor-read.gif");
       std::ofstream(r->file->path, std::ios::binary).write(reinterpret_cast<const char*>(in.data()),
                                                            static_cast<std::streamsize>(in.size()));
       const std::size_t side = vortane::peers::kGifSide;
       r->image.resize(side * side);
       r->colours.resize(3 * 256);
       return protocol_floor(
           [r](const std::vector<double*>&) {
             gif_handle* h = opengif(r->file->path.c_str());
             readgif(&h);
             if (h == nullptr) return;
             const auto height = static_cast<std::size_t>(h->height), width = static_cast<std::size_t>(h->width);
             if (height * width == r->image.size()) {
               constexpr std::size_t kTile = 64;
               for (std::size_t i0 = 0; i0 < height; i0 += kTile)
                 for (std::size_t j0 = 0; j0 < width; j0 += kTile)
                   for (std::size_t j = j0; j < std::min(width, j0 + kTile); ++j)
                     for (std::size_t i = i0; i < std::min(height, i0 + kTile); ++i)
                       r->image[j * height + i] = h->data[i * width + j];
               for (std::size_t k = 0; k < 256; ++k) {
                 r->colours[k] = h->red[k];
                 r->colours[256 + k] = h->green[k];
                 r->colours[512 + k] = h->blue[k];
               }
             }
             fermgif(&h);
           },
           {}, {r->image, r->colours});
     }},
};

}  // namespace

int main() {
  // The heap setting of the sarnel program and the Python module: freed blocks stay in the heap,
  // so that a command's records and work arrays are reused by the next call instead of being
  // mapped and faulted in afresh (the command rows measure the path those hosts give).
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  std::vector<const Workload*> all;
  for (const Workload& w : kWorkloads) all.push_back(&w);
  for (const Workload& w : kWaveletWorkloads) all.push_back(&w);
  for (const Workload& w : kGifWorkloads) all.push_back(&w);
  for (const Workload& w : kStableWorkloads) all.push_back(&w);
  for (const Workload& w : kCommandWorkloads) all.push_back(&w);
  for (const Workload& w : kFloorWorkloads) all.push_back(&w);
  return vortane::peers::serve(all, true);
}
