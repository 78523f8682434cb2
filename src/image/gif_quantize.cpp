// Colour quantisation for the GIF writer: true colour to at most 256 palette entries.
//
// An image with few enough distinct colours keeps them exactly: they are collected in ascending
// order of their 24-bit value, and each pixel takes the index of its colour.
//
// Otherwise the median cut chooses the palette. Colours are counted in a 32 x 32 x 32 histogram
// (5 bits per component). The occupied cells start as one box; the most populated box that is
// more than one cell is split along its longest axis, at the first occupied slice where the
// pixels counted from its low end reach half of its pixels, and each part shrinks to the
// bounding box of its occupied cells. When there are as many boxes as colours wanted (or none
// can be split), each box gives the palette the colour of its centre cell, and the histogram
// becomes the map from cell to palette index.
//
// Pixels are then mapped through that map, or dithered: Floyd-Steinberg error diffusion along
// rows that alternate direction, where the colour of each pixel plus the error it received picks
// its palette entry, and the difference goes 7/16 to the next pixel in the row and 3/16, 5/16,
// 1/16 to the three pixels below (behind, under, ahead). A dithered colour may fall in a cell
// outside every box; such a cell takes its nearest palette colour once, on first use.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "support/diagnostics.hpp"
#include "vortane/gif.h"

namespace {

namespace diag = vortane::diag;

constexpr int kCells = 32768;

struct color_box {
  unsigned char r0, g0, b0;  // lowest cell on each axis
  unsigned char dr, dg, db;  // extents in cells (at least 1)
  int count;                 // pixels inside
  short done;                // 1 for a single cell, which cannot be split
  unsigned char rc, gc, bc;  // the box's colour
};

// The quantiser's state during one quantize call.
struct Quantiser {
  bool active = false;
  const unsigned char* rgb = nullptr;
  unsigned char* out = nullptr;
  std::size_t pixels = 0;
  int width = 0, height = 0;
  int maxcolors = 0;
  int exact = 0;           // colours found by tstnbcols
  int* histo = nullptr;    // counts per cell, then the cell-to-colour map (-1: none yet)
  color_box* boxes = nullptr;
  int capacity = 0;        // boxes allocated
  int nboxes = 0;
  unsigned char *red = nullptr, *green = nullptr, *blue = nullptr;
} q;

inline int cell_of(int r, int g, int b) { return (r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3); }
inline int cell_at(int r, int g, int b) { return r * 1024 + g * 32 + b; }  // cell coordinates

bool single(const color_box& x) { return x.dr == 1 && x.dg == 1 && x.db == 1; }

// The axis of a box: its low end and extent by index (0 red, 1 green, 2 blue).
unsigned char& low(color_box& x, int axis) { return axis == 0 ? x.r0 : axis == 1 ? x.g0 : x.b0; }
unsigned char& extent(color_box& x, int axis) { return axis == 0 ? x.dr : axis == 1 ? x.dg : x.db; }

inline int cell_on_axes(int axis, int s, int u, int v) {
  // s along the axis, u and v along the two others in order.
  switch (axis) {
    case 0: return cell_at(s, u, v);
    case 1: return cell_at(u, s, v);
    default: return cell_at(u, v, s);
  }
}

// Splits box bi along axis; the new part goes to the end of the list unless it is empty.
void split_along(int bi, int axis) {
  if (!q.active || q.histo == nullptr || bi < 0 || bi >= q.nboxes || q.nboxes >= q.capacity) return;
  color_box& old = q.boxes[bi];
  const int ua = axis == 0 ? 1 : 0, va = axis == 2 ? 1 : 2;
  const int lo = low(old, axis), ext = extent(old, axis);
  const int ulo = low(old, ua), uhi = ulo + extent(old, ua) - 1;
  const int vlo = low(old, va), vhi = vlo + extent(old, va) - 1;
  const int half = old.count / 2;
  if (ext < 2) return;

  int sum = 0, first = -1, last = -1, stop = lo + ext - 2;
  int umin = 32, umax = -1, vmin = 32, vmax = -1;
  for (int s = lo; s <= lo + ext - 2; ++s) {
    int slice = 0;
    for (int u = ulo; u <= uhi; ++u)
      for (int v = vlo; v <= vhi; ++v) {
        const int n = q.histo[cell_on_axes(axis, s, u, v)];
        if (n == 0) continue;
        slice += n;
        if (u < umin) umin = u;
        if (u > umax) umax = u;
        if (v < vmin) vmin = v;
        if (v > vmax) vmax = v;
      }
    if (slice == 0) continue;
    sum += slice;
    if (first < 0) first = s;
    last = s;
    if (sum >= half) {
      stop = s;
      break;
    }
  }
  if (first < 0 || sum >= old.count) {
    // Nothing to put on one side (a box that is not tight): it cannot be split this way.
    old.done = 1;
    return;
  }
  color_box fresh = old;
  fresh.count = old.count - sum;
  low(fresh, axis) = static_cast<unsigned char>(stop + 1);
  extent(fresh, axis) = static_cast<unsigned char>(lo + ext - 1 - stop);

  low(old, axis) = static_cast<unsigned char>(first);
  extent(old, axis) = static_cast<unsigned char>(last - first + 1);
  low(old, ua) = static_cast<unsigned char>(umin);
  extent(old, ua) = static_cast<unsigned char>(umax - umin + 1);
  low(old, va) = static_cast<unsigned char>(vmin);
  extent(old, va) = static_cast<unsigned char>(vmax - vmin + 1);
  old.count = sum;
  old.done = single(old) ? 1 : 0;

  q.boxes[q.nboxes] = fresh;
  cubmmx(q.nboxes);
  if (q.boxes[q.nboxes].count > 0) ++q.nboxes;
}

// Floyd-Steinberg share: round(k e / 16), symmetric in the sign of e.
inline int share(int k, int e) { return e >= 0 ? (k * e + 8) / 16 : -((k * -e + 8) / 16); }

inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

extern "C" {

VORTANE_API void tstcub(void) {}

VORTANE_API int tstnbcols(int maxcolors) {
  if (!q.active || maxcolors > 256) return 0;
  std::uint32_t colours[256];
  int n = 0;
  // Position of c among the sorted colours (bisection): the first entry not below c.
  const auto position = [&](std::uint32_t c) {
    int a = 0, b = n;
    while (a < b) {
      const int m = (a + b) / 2;
      if (colours[m] < c) a = m + 1;
      else b = m;
    }
    return a;
  };
  std::uint32_t previous = 0xFFFFFFFF;
  for (std::size_t p = 0; p < q.pixels; ++p) {
    const std::uint32_t c = (q.rgb[3 * p] << 16) | (q.rgb[3 * p + 1] << 8) | q.rgb[3 * p + 2];
    if (c == previous) continue;
    previous = c;
    const int at = position(c);
    if (at < n && colours[at] == c) continue;
    if (n >= maxcolors) return 0;
    std::memmove(colours + at + 1, colours + at, static_cast<std::size_t>(n - at) * sizeof colours[0]);
    colours[at] = c;
    ++n;
  }
  for (int k = 0; k < (maxcolors > n ? maxcolors : n); ++k) {
    const std::uint32_t c = k < n ? colours[k] : 0;
    q.red[k] = static_cast<unsigned char>(c >> 16);
    q.green[k] = static_cast<unsigned char>(c >> 8);
    q.blue[k] = static_cast<unsigned char>(c);
  }
  previous = 0xFFFFFFFF;
  unsigned char index = 0;
  for (std::size_t p = 0; p < q.pixels; ++p) {
    const std::uint32_t c = (q.rgb[3 * p] << 16) | (q.rgb[3 * p + 1] << 8) | q.rgb[3 * p + 2];
    if (c != previous) {
      previous = c;
      index = static_cast<unsigned char>(position(c));
    }
    q.out[p] = index;
  }
  q.exact = n;
  return 1;
}

VORTANE_API void makehisto(void) {
  if (!q.active || q.histo == nullptr || q.capacity < 1) return;
  std::memset(q.histo, 0, kCells * sizeof(int));
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  for (std::size_t p = 0; p < q.pixels; ++p) {
    const int c[3] = {q.rgb[3 * p] >> 3, q.rgb[3 * p + 1] >> 3, q.rgb[3 * p + 2] >> 3};
    ++q.histo[cell_at(c[0], c[1], c[2])];
    for (int a = 0; a < 3; ++a) {
      if (c[a] < lo[a]) lo[a] = c[a];
      if (c[a] > hi[a]) hi[a] = c[a];
    }
  }
  color_box& first = q.boxes[0];
  first = color_box{};
  for (int a = 0; a < 3; ++a) {
    low(first, a) = static_cast<unsigned char>(lo[a]);
    extent(first, a) = static_cast<unsigned char>(hi[a] - lo[a] + 1);
  }
  first.count = static_cast<int>(q.pixels);
  first.done = single(first) ? 1 : 0;
  q.nboxes = 1;
}

VORTANE_API int biggestcube(void) {
  if (!q.active) return -1;
  int best = -1, most = -1;
  for (int k = 0; k < q.nboxes; ++k)
    if (!q.boxes[k].done && q.boxes[k].count > most) {
      most = q.boxes[k].count;
      best = k;
    }
  return best;
}

VORTANE_API void rsplit(int box) { split_along(box, 0); }
VORTANE_API void gsplit(int box) { split_along(box, 1); }
VORTANE_API void bsplit(int box) { split_along(box, 2); }

VORTANE_API void splitcube(int box) {
  if (!q.active || box < 0 || box >= q.nboxes) return;
  const color_box& x = q.boxes[box];
  if (x.dr >= x.dg && x.dr >= x.db) rsplit(box);
  else if (x.dg >= x.db) gsplit(box);
  else bsplit(box);
}

VORTANE_API void splitcubes(void) {
  if (!q.active) return;
  while (q.nboxes < q.maxcolors && q.nboxes < q.capacity) {
    const int box = biggestcube();
    if (box < 0) break;
    splitcube(box);
  }
}

VORTANE_API void cubmmx(int box) {
  if (!q.active || q.histo == nullptr || box < 0 || box >= q.capacity) return;
  color_box& x = q.boxes[box];
  int lo[3] = {32, 32, 32}, hi[3] = {-1, -1, -1};
  for (int r = x.r0; r < x.r0 + x.dr; ++r)
    for (int g = x.g0; g < x.g0 + x.dg; ++g)
      for (int b = x.b0; b < x.b0 + x.db; ++b) {
        if (q.histo[cell_at(r, g, b)] == 0) continue;
        const int c[3] = {r, g, b};
        for (int a = 0; a < 3; ++a) {
          if (c[a] < lo[a]) lo[a] = c[a];
          if (c[a] > hi[a]) hi[a] = c[a];
        }
      }
  if (hi[0] < 0) return;  // nothing inside
  for (int a = 0; a < 3; ++a) {
    low(x, a) = static_cast<unsigned char>(lo[a]);
    extent(x, a) = static_cast<unsigned char>(hi[a] - lo[a] + 1);
  }
  x.done = single(x) ? 1 : 0;
}

VORTANE_API void findcolor(int box) {
  if (!q.active || q.histo == nullptr || box < 0 || box >= q.nboxes) return;
  color_box& x = q.boxes[box];
  for (int r = x.r0; r < x.r0 + x.dr; ++r)
    for (int g = x.g0; g < x.g0 + x.dg; ++g)
      for (int b = x.b0; b < x.b0 + x.db; ++b) q.histo[cell_at(r, g, b)] = box;
  // The centre cell, scaled from 0 ... 31 to 0 ... 255.
  x.rc = static_cast<unsigned char>((x.r0 + x.dr / 2) * 255 / 31);
  x.gc = static_cast<unsigned char>((x.g0 + x.dg / 2) * 255 / 31);
  x.bc = static_cast<unsigned char>((x.b0 + x.db / 2) * 255 / 31);
  q.red[box] = x.rc;
  q.green[box] = x.gc;
  q.blue[box] = x.bc;
}

VORTANE_API void makecmap(void) {
  if (!q.active || q.histo == nullptr) return;
  for (int k = 0; k < kCells; ++k)
    if (q.histo[k] == 0) q.histo[k] = -1;
  for (int box = 0; box < q.nboxes; ++box) findcolor(box);
}

VORTANE_API void applycmap(void) {
  if (!q.active || q.histo == nullptr) return;
  for (std::size_t p = 0; p < q.pixels; ++p)
    q.out[p] = static_cast<unsigned char>(q.histo[cell_of(q.rgb[3 * p], q.rgb[3 * p + 1], q.rgb[3 * p + 2])]);
}

VORTANE_API int nearest(int r, int g, int b) {
  if (!q.active) return -1;
  int best = 0;
  long best_d = -1;
  for (int k = 0; k < q.nboxes; ++k) {
    const long dr = r - q.red[k], dg = g - q.green[k], db = b - q.blue[k];
    const long d = 20 * dr * dr + 39 * dg * dg + 8 * db * db;
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = k;
    }
  }
  return best;
}

VORTANE_API void dither(void) {
  if (!q.active || q.histo == nullptr) return;
  const std::size_t row = 3 * static_cast<std::size_t>(q.width) + 6;
  auto* errors = static_cast<short*>(std::calloc(2 * row, sizeof(short)));
  if (errors == nullptr) {
    diag::malloc_error();
    applycmap();
    return;
  }
  short* cur = errors;
  short* next = errors + row;
  for (int y = 0; y < q.height; ++y) {
    const bool last_row = y == q.height - 1;
    const int dir = y % 2 == 0 ? 1 : -1;
    std::memset(next, 0, row * sizeof(short));
    for (int i = 0; i < q.width; ++i) {
      const int x = dir > 0 ? i : q.width - 1 - i;
      const std::size_t p = static_cast<std::size_t>(y) * q.width + x;
      const std::size_t e = 3 * static_cast<std::size_t>(x + 1);  // one pad pixel on each side
      int c[3];
      for (int a = 0; a < 3; ++a) c[a] = clamp255(q.rgb[3 * p + a] + cur[e + a]);
      const int cell = cell_of(c[0], c[1], c[2]);
      if (q.histo[cell] == -1) q.histo[cell] = nearest(c[0], c[1], c[2]);
      const int k = q.histo[cell];
      q.out[p] = static_cast<unsigned char>(k);
      const int palette[3] = {q.red[k], q.green[k], q.blue[k]};
      for (int a = 0; a < 3; ++a) {
        const int err = c[a] - palette[a];
        const std::ptrdiff_t ahead = 3 * dir, here = static_cast<std::ptrdiff_t>(e) + a;
        cur[here + ahead] = static_cast<short>(cur[here + ahead] + share(7, err));
        if (!last_row) {
          next[here - ahead] = static_cast<short>(next[here - ahead] + share(3, err));
          next[here] = static_cast<short>(next[here] + share(5, err));
          next[here + ahead] = static_cast<short>(next[here + ahead] + share(1, err));
        }
      }
    }
    std::swap(cur, next);
  }
  std::free(errors);
}

VORTANE_API void quantize(unsigned char rgb[], unsigned char out[], int width, int height, int maxcolors,
                          int* ncolors, int flags, unsigned char red[], unsigned char green[], unsigned char blue[]) {
  if (ncolors != nullptr) *ncolors = 0;
  if (rgb == nullptr || out == nullptr || ncolors == nullptr || red == nullptr || green == nullptr ||
      blue == nullptr || width < 1 || height < 1 || q.active)
    return;
  if (maxcolors > 256) maxcolors = 256;
  q = Quantiser{};
  q.active = true;
  q.rgb = rgb;
  q.out = out;
  q.width = width;
  q.height = height;
  q.pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  q.maxcolors = maxcolors;
  q.red = red;
  q.green = green;
  q.blue = blue;

  if (!(flags & 2) && tstnbcols(maxcolors)) {
    *ncolors = q.exact;
  } else {
    q.capacity = maxcolors < 1 ? 1 : maxcolors;
    q.histo = static_cast<int*>(std::calloc(kCells, sizeof(int)));
    q.boxes = static_cast<color_box*>(std::calloc(static_cast<std::size_t>(q.capacity), sizeof(color_box)));
    if (q.histo == nullptr || q.boxes == nullptr) {
      diag::malloc_error();
    } else {
      makehisto();
      splitcubes();
      makecmap();
      *ncolors = q.nboxes;
      if (flags & 1) applycmap();
      else dither();
    }
    std::free(q.histo);
    std::free(q.boxes);
  }
  q = Quantiser{};
}

}  // extern "C"
