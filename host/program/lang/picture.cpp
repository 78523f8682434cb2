// Pictures of matrices: image() draws a matrix as an SVG heatmap (the raster a GIF embedded as a
// data URI, a colour bar with its range, axes in indices or given coordinates, a title), and
// writegif() writes a matrix as a GIF file. Both write their GIFs with the library's own writer
// (creategif, writegif, fermgif), reached through the loaded library's symbols.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "internal.hpp"
#include "svg.hpp"
#include "vortane/gif.h"

namespace sarnel::lang {

namespace {

using Args = std::vector<Ref>;
using Rgb = std::array<unsigned char, 3>;
using Palette = std::vector<Rgb>;

bool present(double v) { return std::isfinite(v) && v != svg::kMissing; }

// Values that are not finite or equal the missing-value marker: red, a colour neither map has.
constexpr Rgb kMissingColour = {230, 30, 60};

// Viridis at 0, 1/16, ..., 1: dark violet through blue and green to yellow, of evenly
// increasing lightness, legible in grey print and to the colour blind.
constexpr Rgb kViridis[17] = {{68, 1, 84},    {72, 24, 106},  {71, 45, 123},  {66, 64, 134},  {59, 82, 139},  {51, 99, 141},
                              {44, 114, 142}, {38, 130, 142}, {33, 145, 140}, {31, 160, 136}, {40, 174, 128}, {63, 188, 115},
                              {94, 201, 98},  {132, 212, 75}, {173, 220, 48}, {216, 226, 25}, {253, 231, 37}};

enum class MapName { grey, viridis };

MapName map_named(const std::string& name, const char* fn) {
  if (name == "grey" || name == "gray") return MapName::grey;
  if (name == "viridis") return MapName::viridis;
  throw LangError(std::string(fn) + ": no colour map is named '" + name + "' (grey, viridis)");
}

Rgb colour_at(MapName m, double t) {
  t = std::clamp(t, 0.0, 1.0);
  if (m == MapName::grey) {
    const auto v = static_cast<unsigned char>(std::lround(255 * t));
    return {v, v, v};
  }
  const double x = t * 16;
  const int k = std::min(15, static_cast<int>(x));
  const double f = x - k;
  Rgb c{};
  for (int i = 0; i < 3; ++i) c[i] = static_cast<unsigned char>(std::lround(kViridis[k][i] + f * (kViridis[k + 1][i] - kViridis[k][i])));
  return c;
}

Palette map_levels(MapName m, int n) {
  Palette p(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) p[static_cast<std::size_t>(k)] = colour_at(m, n == 1 ? 0.5 : static_cast<double>(k) / (n - 1));
  return p;
}

// n entries spread evenly over the rows of a given map.
Palette resample(const Palette& map, int n) {
  Palette p(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double at = n == 1 ? 0 : static_cast<double>(k) * static_cast<double>(map.size() - 1) / (n - 1);
    p[static_cast<std::size_t>(k)] = map[static_cast<std::size_t>(std::lround(at))];
  }
  return p;
}

struct Range {
  double lo = 0, hi = 1;
  std::size_t missing = 0;  // values left out of the range (not finite, or the marker)
};

Range range_of(const std::vector<double>& v) {
  Range r{INFINITY, -INFINITY, 0};
  for (double x : v) {
    if (!present(x)) {
      ++r.missing;
      continue;
    }
    r.lo = std::min(r.lo, x), r.hi = std::max(r.hi, x);
  }
  if (r.lo > r.hi) r.lo = 0, r.hi = 1;
  if (r.lo == r.hi) {  // a constant: the middle of a range around it
    const double pad = r.lo == 0 ? 1 : std::fabs(r.lo) * 0.1;
    r.lo -= pad, r.hi += pad;
  }
  return r;
}

// The level (0 ... n-1) of a value within [lo, hi]: n equal bins, values outside clamped.
int level_of(double v, double lo, double hi, int n) {
  const double k = std::floor((v - lo) / (hi - lo) * n);
  if (std::isnan(k)) return 0;
  return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(n - 1)));
}

// A range whose width is a finite number, for the scaling of values onto levels.
void require_finite_width(const Range& r, const char* fn) {
  if (!std::isfinite(r.hi - r.lo))
    throw LangError(std::string(fn) + ": the values span " + format_number(r.lo) + " ... " + format_number(r.hi) +
                    ", wider than a double holds; give 'range', [lo hi]");
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Writes width x height colour indices (rows top to bottom) with their palette as a GIF file,
// through the library's writer. Its errors, raised through the host, become the error of fn.
// Only functions whose row is marked kWritesFiles call it (the evaluator checks them first).
void write_gif(Context& c, const char* fn, const std::string& path, int width, int height, std::vector<unsigned char>& pixels,
               const Palette& palette) {
  if (width > 65535 || height > 65535)
    throw LangError(std::string(fn) + ": a GIF holds at most 65535 x 65535 pixels, not " + std::to_string(height) + " x " +
                    std::to_string(width));
  auto create = reinterpret_cast<decltype(&::creategif)>(c.symbol("creategif"));
  auto write = reinterpret_cast<decltype(&::writegif)>(c.symbol("writegif"));
  auto close = reinterpret_cast<decltype(&::fermgif)>(c.symbol("fermgif"));
  std::array<unsigned char, 256> red{}, green{}, blue{};
  for (std::size_t k = 0; k < palette.size() && k < 256; ++k) red[k] = palette[k][0], green[k] = palette[k][1], blue[k] = palette[k][2];
  sarnel::take_errors();
  sarnel::take_console();
  errno = 0;
  gif_handle* h = create(path.c_str(), pixels.data(), width, height, 0, 0, static_cast<int>(palette.size()), -1, "", red.data(),
                         green.data(), blue.data());
  if (h != nullptr) write(&h);
  const int error_number = errno;
  close(&h);
  const auto errors = sarnel::take_errors();
  sarnel::take_console();  // the host's "ERROR IN INTERFACE ROUTINE" line: the error below says it all
  if (!errors.empty()) {
    std::string text = std::string(fn) + ": " + trimmed(errors.front());
    if (error_number != 0) text += "\n" + std::string(fn) + ": cannot write '" + path + "': " + std::strerror(error_number);
    throw LangError(text);
  }
}

// A file in the temporary folder for one GIF, removed with the object.
struct TemporaryFile {
  std::string path;
  explicit TemporaryFile(const char* fn) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string pattern = (dir / "sarnel-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw LangError(std::string(fn) + ": cannot create a temporary file in '" + dir.string() + "': " + std::strerror(errno));
    ::close(fd);
    path = pattern;
  }
  ~TemporaryFile() { std::remove(path.c_str()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
};

// The GIF of an index raster as a data URI for an SVG <image>.
std::string gif_data_uri(Context& c, const char* fn, int width, int height, std::vector<unsigned char>& pixels, const Palette& palette) {
  TemporaryFile file(fn);
  write_gif(c, fn, file.path, width, height, pixels, palette);
  std::ifstream in(file.path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return "data:image/gif;base64," + svg::base64(bytes);
}

// The values a matrix argument shows: a real matrix as it is, a complex one by its modulus
// (the form of a scalogram).
std::vector<double> shown_values(const Ref& v, const char* fn, int position) {
  if (!v->is_numeric())
    throw LangError(std::string(fn) + ": argument " + std::to_string(position) + " must be a numeric matrix, not a " + kind_name(*v));
  if (v->size() == 0) throw LangError(std::string(fn) + ": the matrix is empty");
  std::vector<double> out(v->size());
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = v->complex ? std::hypot(v->re[k], v->im[k]) : v->re[k];
  return out;
}

double range_bound(const Ref& v, const char* fn, int position, double& hi) {
  const Value& r = real_arg(v, fn, position);
  if (r.size() != 2 || !std::isfinite(r.re[0]) || !std::isfinite(r.re[1]) || !(r.re[0] < r.re[1]))
    throw LangError(std::string(fn) + ": 'range' needs [lo hi] with lo < hi, both finite");
  hi = r.re[1];
  return r.re[0];
}

// ---- image ----------------------------------------------------------------------------------

// The coordinates of the rows or the columns: the indices 1 ... n, or a monotonic vector of n
// finite values; a positive geometric one (the scales of a continuous transform) is drawn on a
// logarithmic axis.
struct Coordinates {
  std::vector<double> at;
  bool log = false;
};

Coordinates coordinates(const Ref* given, int n, const char* which, int position) {
  Coordinates c;
  if (!given) {
    for (int k = 1; k <= n; ++k) c.at.push_back(k);
    return c;
  }
  const Value& v = real_arg(*given, "image", position);
  if ((v.rows != 1 && v.cols != 1) || static_cast<int>(v.size()) != n)
    throw LangError("image: '" + std::string(which) + "' needs a vector of " + std::to_string(n) + " coordinates, not " + dims(v));
  c.at = v.re;
  bool up = true, down = true, positive = true;
  for (std::size_t k = 0; k < c.at.size(); ++k) {
    if (!std::isfinite(c.at[k])) throw LangError("image: the '" + std::string(which) + "' coordinates must be finite");
    positive = positive && c.at[k] > 0;
    if (k) up = up && c.at[k] > c.at[k - 1], down = down && c.at[k] < c.at[k - 1];
  }
  if (n > 1 && !up && !down) throw LangError("image: the '" + std::string(which) + "' coordinates must increase or decrease strictly");
  if (positive && n > 2) {
    const double ratio = c.at[1] / c.at[0];
    bool geometric = true;
    for (std::size_t k = 2; k < c.at.size() && geometric; ++k) geometric = std::fabs(c.at[k] / c.at[k - 1] / ratio - 1) < 1e-6;
    const double step = c.at[1] - c.at[0];
    bool linear = true;
    for (std::size_t k = 2; k < c.at.size() && linear; ++k) linear = std::fabs(c.at[k] - c.at[k - 1] - step) <= 1e-6 * std::fabs(step);
    c.log = geometric && !linear;
  }
  return c;
}

// Ticks of an axis of n cells as (position in cells from the first edge, label): nice values
// within the coordinates' range, placed between the cells' centres by interpolation (in the
// logarithm on a logarithmic axis).
std::vector<std::pair<double, std::string>> axis_ticks(const Coordinates& c) {
  std::vector<std::pair<double, std::string>> out;
  const std::size_t n = c.at.size();
  const double lo = std::min(c.at.front(), c.at.back()), hi = std::max(c.at.front(), c.at.back());
  if (n == 1) {
    out.emplace_back(0.5, svg::tick_label(c.at[0], 1));
    return out;
  }
  const double step = svg::nice_step(lo, hi);
  const std::vector<double> values = c.log ? svg::log_ticks(lo, hi) : svg::ticks(lo, hi, step);
  auto g = [&](double x) { return c.log ? std::log(x) : x; };
  for (double v : values) {
    for (std::size_t k = 0; k + 1 < n; ++k) {
      const double a = g(c.at[k]), b = g(c.at[k + 1]), x = g(v);
      if ((x - a) * (x - b) > 0 && std::fabs(x - a) > 1e-12 * std::fabs(b - a) && std::fabs(x - b) > 1e-12 * std::fabs(b - a)) continue;
      out.emplace_back(static_cast<double>(k) + 0.5 + (x - a) / (b - a), c.log ? svg::tick_label(v, v) : svg::tick_label(v, step));
      break;
    }
  }
  return out;
}

// The raster's side in pixels for n cells within `room` pixels: n times a whole factor when n
// cells fit, else room (several cells to a pixel).
int raster_side(int n, int room, int factor) { return n <= room ? n * factor : room; }

// Pixel p of a raster of `pixels` over n cells covers the cells [first, last).
std::pair<int, int> cells_of(int p, int pixels, int n) {
  const int first = static_cast<int>(static_cast<long long>(p) * n / pixels);
  const int last = std::max(first + 1, static_cast<int>(static_cast<long long>(p + 1) * n / pixels));
  return {first, std::min(last, n)};
}

}  // namespace

std::vector<Ref> builtin_image(Context& c, const std::vector<Ref>& a, int) {
  if (a.size() < 2) throw LangError("image: give the file name, then the matrix");
  const std::string path = string_arg(a[0], "image", 1);
  svg::require_svg_name("image", path);
  const Value& m = *a[1];
  const std::vector<double> values = shown_values(a[1], "image", 2);
  std::string title, xlabel, ylabel, clabel;
  const Ref *xs = nullptr, *ys = nullptr;
  int x_position = 0, y_position = 0;
  MapName map = MapName::viridis;
  Range range = range_of(values);
  for (std::size_t k = 2; k < a.size(); k += 2) {
    const int pos = static_cast<int>(k) + 1;
    const std::string key = string_arg(a[k], "image", pos);
    static const char* kOptions = "title, xlabel, ylabel, clabel, x, y, map, range";
    if (key != "title" && key != "xlabel" && key != "ylabel" && key != "clabel" && key != "x" && key != "y" && key != "map" &&
        key != "range")
      throw LangError("image: argument " + std::to_string(pos) + " ('" + key + "') is not an option (" + kOptions + ")");
    if (k + 1 >= a.size()) throw LangError("image: option '" + key + "' has no value");
    const Ref& value = a[k + 1];
    if (key == "x") xs = &value, x_position = pos + 1;
    else if (key == "y") ys = &value, y_position = pos + 1;
    else if (key == "map") map = map_named(string_arg(value, "image", pos + 1), "image");
    else if (key == "range") range.lo = range_bound(value, "image", pos + 1, range.hi);
    else (key == "title" ? title : key == "xlabel" ? xlabel : key == "ylabel" ? ylabel : clabel) = string_arg(value, "image", pos + 1);
  }
  require_finite_width(range, "image");
  const Coordinates cx = coordinates(xs, m.cols, "x", x_position), cy = coordinates(ys, m.rows, "y", y_position);

  // The raster: square cells as large as fit in 560 x 400 pixels; when a side has more cells than
  // pixels, each side on its own: that one's pixels show the mean of the cells under them.
  constexpr int kRoomX = 560, kRoomY = 400, kLevels = 255, kMissingIndex = 255;
  const bool fits = m.cols <= kRoomX && m.rows <= kRoomY;
  const int factor = fits ? std::min(kRoomX / m.cols, kRoomY / m.rows) : 0;
  const int rw = raster_side(m.cols, kRoomX, fits ? factor : kRoomX / m.cols), rh = raster_side(m.rows, kRoomY, fits ? factor : kRoomY / m.rows);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(rw) * rh);
  for (int pr = 0; pr < rh; ++pr) {
    const auto [r0, r1] = cells_of(pr, rh, m.rows);
    for (int pc = 0; pc < rw; ++pc) {
      const auto [c0, c1] = cells_of(pc, rw, m.cols);
      double sum = 0;
      int count = 0;
      for (int j = c0; j < c1; ++j)
        for (int i = r0; i < r1; ++i) {
          const double v = values[static_cast<std::size_t>(i) + static_cast<std::size_t>(m.rows) * j];
          if (present(v)) sum += v, ++count;
        }
      pixels[static_cast<std::size_t>(pr) * rw + pc] =
          static_cast<unsigned char>(count ? level_of(sum / count, range.lo, range.hi, kLevels) : kMissingIndex);
    }
  }
  Palette palette = map_levels(map, kLevels);
  palette.push_back(kMissingColour);
  const std::string raster = gif_data_uri(c, "image", rw, rh, pixels, palette);
  std::vector<unsigned char> bar(kLevels);
  for (int k = 0; k < kLevels; ++k) bar[static_cast<std::size_t>(k)] = static_cast<unsigned char>(kLevels - 1 - k);
  const std::string bar_uri = gif_data_uri(c, "image", 1, kLevels, bar, palette);

  using svg::fmt;
  const double left = 78, top = title.empty() ? (clabel.empty() ? 24 : 30) : 56, bottom = xlabel.empty() ? 44 : 62;
  const double bar_x = left + rw + 18, bar_w = 16;
  const double width = bar_x + bar_w + 110, height = top + std::max<double>(rh, 120) + bottom;
  std::string s;
  if (!title.empty())
    s += "<text x=\"" + fmt(left + rw / 2.0) + "\" y=\"26\" text-anchor=\"middle\" font-size=\"15\">" + svg::escape(title) + "</text>\n";
  const std::string crisp = "preserveAspectRatio=\"none\" image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\"";
  s += "<image x=\"" + fmt(left) + "\" y=\"" + fmt(top) + "\" width=\"" + std::to_string(rw) + "\" height=\"" + std::to_string(rh) + "\" " +
       crisp + " href=\"" + raster + "\"/>\n";
  s += "<rect x=\"" + fmt(left) + "\" y=\"" + fmt(top) + "\" width=\"" + std::to_string(rw) + "\" height=\"" + std::to_string(rh) +
       "\" fill=\"none\" stroke=\"black\"/>\n";
  // Axes: column coordinates under the raster, row coordinates to its left (row 1 at the top).
  const double cell_w = static_cast<double>(rw) / m.cols, cell_h = static_cast<double>(rh) / m.rows;
  for (const auto& [at, label] : axis_ticks(cx)) {
    const double px = left + at * cell_w;
    s += "<line x1=\"" + fmt(px) + "\" y1=\"" + fmt(top + rh) + "\" x2=\"" + fmt(px) + "\" y2=\"" + fmt(top + rh + 5) + "\" stroke=\"black\"/>\n";
    s += "<text x=\"" + fmt(px) + "\" y=\"" + fmt(top + rh + 19) + "\" text-anchor=\"middle\">" + label + "</text>\n";
  }
  for (const auto& [at, label] : axis_ticks(cy)) {
    const double py = top + at * cell_h;
    s += "<line x1=\"" + fmt(left - 5) + "\" y1=\"" + fmt(py) + "\" x2=\"" + fmt(left) + "\" y2=\"" + fmt(py) + "\" stroke=\"black\"/>\n";
    s += "<text x=\"" + fmt(left - 8) + "\" y=\"" + fmt(py + 4) + "\" text-anchor=\"end\">" + label + "</text>\n";
  }
  if (!xlabel.empty())
    s += "<text x=\"" + fmt(left + rw / 2.0) + "\" y=\"" + fmt(top + rh + 44) + "\" text-anchor=\"middle\">" + svg::escape(xlabel) + "</text>\n";
  if (!ylabel.empty())
    s += "<text x=\"18\" y=\"" + fmt(top + rh / 2.0) + "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " + fmt(top + rh / 2.0) + ")\">" +
         svg::escape(ylabel) + "</text>\n";

  // The colour bar: the range from top (largest) to bottom, its ticks, the range in numbers
  // and, when some values are left out, the swatch of their colour.
  const double bar_h = std::max(rh, 120);
  s += "<image x=\"" + fmt(bar_x) + "\" y=\"" + fmt(top) + "\" width=\"" + fmt(bar_w) + "\" height=\"" + fmt(bar_h) + "\" " + crisp +
       " href=\"" + bar_uri + "\"/>\n";
  s += "<rect x=\"" + fmt(bar_x) + "\" y=\"" + fmt(top) + "\" width=\"" + fmt(bar_w) + "\" height=\"" + fmt(bar_h) +
       "\" fill=\"none\" stroke=\"black\"/>\n";
  const double step = svg::nice_step(range.lo, range.hi);
  for (double v : svg::ticks(range.lo, range.hi, step)) {
    const double py = top + bar_h * (range.hi - v) / (range.hi - range.lo);
    s += "<line x1=\"" + fmt(bar_x + bar_w) + "\" y1=\"" + fmt(py) + "\" x2=\"" + fmt(bar_x + bar_w + 4) + "\" y2=\"" + fmt(py) +
         "\" stroke=\"black\"/>\n";
    s += "<text x=\"" + fmt(bar_x + bar_w + 7) + "\" y=\"" + fmt(py + 4) + "\">" + svg::tick_label(v, step) + "</text>\n";
  }
  if (!clabel.empty())
    s += "<text x=\"" + fmt(bar_x + bar_w / 2) + "\" y=\"" + fmt(top - 8) + "\" text-anchor=\"middle\">" + svg::escape(clabel) + "</text>\n";
  char range_text[96];
  std::snprintf(range_text, sizeof range_text, "%.3g .. %.3g", range.lo, range.hi);
  s += "<text x=\"" + fmt(bar_x) + "\" y=\"" + fmt(top + bar_h + 19) + "\" font-size=\"11\">" + range_text + "</text>\n";
  if (range.missing > 0) {
    const double sy = top + bar_h + 28;
    s += "<rect x=\"" + fmt(bar_x) + "\" y=\"" + fmt(sy) + "\" width=\"" + fmt(bar_w) + "\" height=\"10\" fill=\"rgb(230,30,60)\" stroke=\"black\"/>\n";
    s += "<text x=\"" + fmt(bar_x + bar_w + 5) + "\" y=\"" + fmt(sy + 9) + "\" font-size=\"11\">missing (" + std::to_string(range.missing) +
         ")</text>\n";
  }
  write_text_file("image", path, svg::document(width, height + (range.missing > 0 ? 24 : 0), s));
  return {};
}

// ---- writegif -------------------------------------------------------------------------------

std::vector<Ref> builtin_writegif(Context& c, const std::vector<Ref>& a, int) {
  if (a.size() < 2) throw LangError("writegif: give the file name, then the matrix");
  const std::string path = string_arg(a[0], "writegif", 1);
  const Value& m = real_arg(a[1], "writegif", 2);
  if (m.size() == 0) throw LangError("writegif: the matrix is empty");
  std::size_t k = 2;
  Palette map;                   // a given colour map (rows of red, green, blue in 0 ... 255)
  MapName named = MapName::grey;  // else a named one
  if (k < a.size() && a[k]->is_numeric()) {
    const Value& t = real_arg(a[k], "writegif", 3);
    if (t.cols != 3 || t.rows < 1 || t.rows > 256)
      throw LangError("writegif: the colour map must have 3 columns (red, green, blue) and 1 to 256 rows, not " + dims(t));
    for (int i = 0; i < t.rows; ++i) {
      Rgb rgb{};
      for (int j = 0; j < 3; ++j) {
        const double v = t.at(i, j);
        if (!(v >= 0 && v <= 255) || v != std::floor(v))
          throw LangError("writegif: colour map entry (" + std::to_string(i + 1) + ", " + std::to_string(j + 1) + ") = " + format_number(v) +
                          " is not a whole number in 0 ... 255");
        rgb[static_cast<std::size_t>(j)] = static_cast<unsigned char>(v);
      }
      map.push_back(rgb);
    }
    ++k;
  } else if (k < a.size() && a[k]->is_string() && string_arg(a[k], "writegif", 3) != "range") {
    named = map_named(string_arg(a[k], "writegif", 3), "writegif");
    ++k;
  }
  bool scaled = map.empty();
  Range range = range_of(m.re);
  if (k < a.size()) {
    const int pos = static_cast<int>(k) + 1;
    if (string_arg(a[k], "writegif", pos) != "range")
      throw LangError("writegif: argument " + std::to_string(pos) + " ('" + a[k]->strings[0] + "') is not an option (range)");
    if (k + 2 != a.size()) throw LangError("writegif: 'range' needs one value, [lo hi], and is the last argument");
    range.lo = range_bound(a[k + 1], "writegif", pos + 1, range.hi);
    scaled = true;
  }
  if (scaled) require_finite_width(range, "writegif");

  const int w = m.cols, h = m.rows;
  std::vector<unsigned char> pixels(m.size());
  Palette palette;
  if (!scaled) {
    // A matrix of colour indices into the given map.
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) {
        const double v = m.at(i, j);
        if (!(v >= 0 && v < static_cast<double>(map.size())) || v != std::floor(v))
          throw LangError("writegif: element (" + std::to_string(i + 1) + ", " + std::to_string(j + 1) + ") = " + format_number(v) +
                          " is not an index of the map's " + std::to_string(map.size()) + " colours (0 ... " + std::to_string(map.size() - 1) +
                          "); give 'range', [lo hi] to scale values onto the map");
        pixels[static_cast<std::size_t>(i) * w + j] = static_cast<unsigned char>(v);
      }
    palette = map;
  } else {
    // Values scaled onto 256 levels of the map (255 and the colour of the missing values when
    // some are not finite or equal the marker).
    const int levels = range.missing > 0 ? 255 : 256;
    palette = map.empty() ? map_levels(named, levels) : resample(map, std::min<int>(levels, static_cast<int>(map.size())));
    const int n = static_cast<int>(palette.size());
    const auto missing_index = static_cast<unsigned char>(n);
    if (range.missing > 0) palette.push_back(kMissingColour);
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) {
        const double v = m.at(i, j);
        pixels[static_cast<std::size_t>(i) * w + j] = present(v) ? static_cast<unsigned char>(level_of(v, range.lo, range.hi, n)) : missing_index;
      }
  }
  write_gif(c, "writegif", path, w, h, pixels, palette);
  return {};
}

}  // namespace sarnel::lang
