// Commands of the image subsystem: holder2d (pointwise Hölder exponents of an image) and readgif
// (the first image of a GIF file and its colour table).
#include <algorithm>
#include <cstring>

#include "bridge/entry.hpp"
#include "image/gif_internal.hpp"
#include "image_internal.hpp"
#include "support/progress.hpp"
#include "support/work_array.hpp"
#include "vortane/commands.h"
#include "vortane/gif.h"
#include "vortane/image.h"

namespace {

using vortane::WorkArray;
using vortane::entry::Command;
using vortane::entry::Outputs;
using vortane::entry::RealInput;

// Capacities that are never above the exponent's floor on the one-pixel window of resolution 0
// (0 there, "aplat" -2): every pixel fails the gate on resolution 0, so the exponent image would
// be 0 whatever the image.
bool gives_no_exponent(const char* name) {
  for (const char* vanishing : {"ecart", "riso", "aplat", "lognorm", "varlog", "logpow"})
    if (std::strcmp(name, vanishing) == 0) return true;
  return false;
}

// The capacity named by input k, or the default "sum"; -1 after a reported error. role is
// "measure" or "reference measure", for the message on a capacity that gives no exponent.
int capacity_input(const Command& cmd, int k, const char* not_string, const char* unknown, const char* role) {
  if (!cmd.present(k)) return 0;
  auto name = cmd.string(k, not_string);
  if (!name) return -1;
  const int code = GetMes(name.get());
  if (code < 0) {
    cmd.fail(unknown);
    return -1;
  }
  if (gives_no_exponent(name.get())) {
    cmd.failf("holder2d : The %s %s is 0 or less on the one-pixel window of resolution 0, so it gives no exponent\n",
              role, name.get());
    return -1;
  }
  return code;
}

}  // namespace

extern "C" {

VORTANE_API int VRT_holder2d(void) {
  Command cmd("holder2d", " : ");
  if (!cmd.present(0)) return cmd.fail("holder2d : You must at least specify a matrix to analyse\n");
  // One output: the host would otherwise take whatever lies above it for a second one.
  if (cmd.nout() > 1) return cmd.fail("holder2d : You must give at most 1 output argument\n");
  const char* not_real = "holder2d : Input signal must be a real matrix\n";
  auto image = cmd.real(0, not_real, not_real);
  if (!image) return 0;
  const int code = capacity_input(cmd, 1, "holder2d : The second parameter is the measure, it must be a string\n",
                                  "holder2d : The measure name is not valid\n", "measure");
  if (code < 0) return 0;
  int C = 1;
  if (cmd.present(2)) {
    const char* not_scalar = "holder2d : The third parameter is the number of resolutions. It must be a real scalar\n";
    auto value = cmd.scalar(2, not_scalar, not_scalar, not_scalar);
    if (!value) return 0;
    C = vortane::entry::count32(*value);
    if (C < 0) return cmd.fail("holder2d : The number of resolutions must be positive or zero\n");
  }
  std::optional<RealInput> reference;
  int ref_code = 0;
  if (cmd.present(3)) {
    const char* ref_not_real = "holder2d : Input Reference image  must be a real matrix\n";
    reference = cmd.real(3, ref_not_real, ref_not_real);
    if (!reference) return 0;
    if (reference->height != image->height || reference->width != image->width)
      return cmd.fail("holder2d : Input Reference image and input image must have the same dimensions\n");
    ref_code = capacity_input(cmd, 4, "holder2d : The fifth parameter is the ref.measure, it must be a string\n",
                              "holder2d : The reference measure name is not valid\n", "reference measure");
    if (ref_code < 0) return 0;
  }

  // The exponents are computed straight into the output record, from the host's records as
  // they lie (column-major): no copy of either image is made.
  Outputs out(cmd);
  double* exponents = out.real(image->height, image->width);
  if (!out) return cmd.malloc_error();
  if (!vortane::image::holder_exponents(image->data, reference ? reference->data : nullptr, image->height,
                                        image->width, C, code, ref_code, exponents))
    return cmd.malloc_error();
  out.push();
  return 1;
}

VORTANE_API int VRT_readgif(void) {
  Command cmd("readgif", " : ");
  if (!cmd.present(0)) return cmd.fail("readgif : You must give the name of a GIF file\n");
  if (cmd.nout() > 2) return cmd.fail("readgif : You must give at most 2 output arguments\n");
  // The outputs are made from the image descriptor, before any pixel is allocated or decoded,
  // so that an image too large for the host's stack is refused at once. Every pixel and colour
  // is written below.
  Outputs out(cmd, Outputs::Data::unset);
  gif_handle* h = nullptr;
  {
    auto path = cmd.string(0, "readgif : the image name must be a string\n");
    if (!path) return 0;
    auto make_outputs = [](void* context, const gif_handle& d) {
      auto& o = *static_cast<Outputs*>(context);
      o.real(d.height, d.width);
      o.real(d.ncolors, 3);
      return static_cast<bool>(o) || (o.failure(), false);
    };
    h = vortane::gif::open_gif(path.get(), {make_outputs, &out});
  }
  if (h == nullptr) return 0;  // the error has been raised
  readgif(&h);
  // A stop releases the handle without a message of its own.
  if (vortane::progress::stopped()) {
    fermgif(&h);
    return cmd.interrupted();
  }
  if (h == nullptr) return 0;
  double* image = MatrixGetPr(out.record(0));
  double* colours = MatrixGetPr(out.record(1));
  // Host matrices are column-major: element (i, j) of the image is pixel j of row i. The rows
  // are turned into columns by tiles, so that reads and writes both stay in the cache.
  const std::size_t height = static_cast<std::size_t>(h->height);
  const std::size_t width = static_cast<std::size_t>(h->width);
  constexpr std::size_t kTile = 64;
  for (std::size_t i0 = 0; i0 < height; i0 += kTile)
    for (std::size_t j0 = 0; j0 < width; j0 += kTile) {
      const std::size_t i1 = std::min(height, i0 + kTile), j1 = std::min(width, j0 + kTile);
      for (std::size_t j = j0; j < j1; ++j)
        for (std::size_t i = i0; i < i1; ++i) image[j * height + i] = h->data[i * width + j];
    }
  const std::size_t n = static_cast<std::size_t>(h->ncolors);
  for (std::size_t k = 0; k < n; ++k) {
    colours[k] = h->red[k];
    colours[n + k] = h->green[k];
    colours[2 * n + k] = h->blue[k];
  }
  fermgif(&h);
  out.push();
  return 1;
}

}  // extern "C"
