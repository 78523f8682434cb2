// SVG line plots: a frame with ticks at "nice" steps (1, 2 or 5 times a power of ten), a light
// grid, one path per curve, a legend of the labelled curves, a title and axis labels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "internal.hpp"

namespace sarnel::lang {

namespace {

struct Curve {
  std::vector<double> x, y;
  std::string label;
};

struct Axis {
  double lo, hi, step;
};

constexpr double kMissing = 1000000.0;  // the library's marker of an exponent it could not compute

bool usable(double x, double y) { return std::isfinite(x) && std::isfinite(y) && y != kMissing && x != kMissing; }

Axis nice_axis(double lo, double hi) {
  if (!(lo <= hi)) lo = 0, hi = 1;
  if (lo == hi) {
    const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
  const double rough = (hi - lo) / 5;
  const double mag = std::pow(10, std::floor(std::log10(rough)));
  const double norm = rough / mag;
  const double step = (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * mag;
  return {std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step, step};
}

std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

std::string tick_label(double v, double step) {
  if (std::fabs(v) < step * 1e-9) v = 0;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string fmt(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::vector<double> vector_of(const Ref& v, int position) {
  const Value& m = real_arg(v, "plot", position);
  if (m.rows != 1 && m.cols != 1 && m.size() != 0)
    throw LangError("plot: argument " + std::to_string(position) + " must be a vector, not a " + dims(m) + " matrix");
  return m.re;
}

}  // namespace

void write_plot(const std::string& path, const std::vector<Ref>& args) {
  std::vector<Curve> curves;
  std::string title, xlabel, ylabel;
  std::size_t k = 0;
  while (k < args.size()) {
    const int pos = static_cast<int>(k) + 2;  // position among plot's arguments
    if (args[k]->is_string()) {
      const std::string key = string_arg(args[k], "plot", pos);
      if (key != "title" && key != "xlabel" && key != "ylabel")
        throw LangError("plot: argument " + std::to_string(pos) + " ('" + key + "') is neither a curve nor an option (title, xlabel, ylabel)");
      if (k + 1 >= args.size()) throw LangError("plot: option '" + key + "' has no value");
      const std::string value = string_arg(args[k + 1], "plot", pos + 1);
      (key == "title" ? title : key == "xlabel" ? xlabel : ylabel) = value;
      k += 2;
      continue;
    }
    Curve c;
    const bool pair = k + 1 < args.size() && args[k + 1]->is_numeric();
    if (pair) {
      c.x = vector_of(args[k], pos);
      c.y = vector_of(args[k + 1], pos + 1);
      if (c.x.size() != c.y.size())
        throw LangError("plot: curve " + std::to_string(curves.size() + 1) + " has " + std::to_string(c.x.size()) + " abscissae and " +
                        std::to_string(c.y.size()) + " values");
      k += 2;
    } else {
      c.y = vector_of(args[k], pos);
      for (std::size_t i = 0; i < c.y.size(); ++i) c.x.push_back(static_cast<double>(i + 1));
      k += 1;
    }
    // A string right after a curve that is not an option names it.
    if (k < args.size() && args[k]->is_string()) {
      const std::string label = string_arg(args[k], "plot", static_cast<int>(k) + 2);
      if (label != "title" && label != "xlabel" && label != "ylabel") {
        c.label = label;
        ++k;
      }
    }
    curves.push_back(std::move(c));
  }
  if (curves.empty()) throw LangError("plot: no curve to draw");

  double xlo = INFINITY, xhi = -INFINITY, ylo = INFINITY, yhi = -INFINITY;
  for (const auto& c : curves)
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      if (!usable(c.x[i], c.y[i])) continue;
      xlo = std::min(xlo, c.x[i]), xhi = std::max(xhi, c.x[i]);
      ylo = std::min(ylo, c.y[i]), yhi = std::max(yhi, c.y[i]);
    }
  const Axis ax = nice_axis(xlo, xhi), ay = nice_axis(ylo, yhi);

  const double W = 720, H = 480, left = 78, right = 24, top = title.empty() ? 24 : 48, bottom = ylabel.empty() && xlabel.empty() ? 44 : 62;
  const double pw = W - left - right, ph = H - top - bottom;
  auto sx = [&](double x) { return left + (x - ax.lo) / (ax.hi - ax.lo) * pw; };
  auto sy = [&](double y) { return top + ph - (y - ay.lo) / (ay.hi - ay.lo) * ph; };
  static const char* kColours[] = {"#1f5fa8", "#d1495b", "#2a9d5c", "#e08e0b", "#7b4fa0", "#2b9db3", "#8c6d46", "#555555"};

  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fmt(W) + "\" height=\"" + fmt(H) + "\" viewBox=\"0 0 " + fmt(W) + " " +
       fmt(H) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  s += "<rect x=\"0\" y=\"0\" width=\"" + fmt(W) + "\" height=\"" + fmt(H) + "\" fill=\"white\"/>\n";
  if (!title.empty())
    s += "<text x=\"" + fmt(left + pw / 2) + "\" y=\"28\" text-anchor=\"middle\" font-size=\"15\">" + escape(title) + "</text>\n";

  s += "<g stroke=\"#e3e3e3\" stroke-width=\"1\">\n";
  std::string labels;
  const int nx = static_cast<int>(std::lround((ax.hi - ax.lo) / ax.step)), ny = static_cast<int>(std::lround((ay.hi - ay.lo) / ay.step));
  for (int i = 0; i <= nx; ++i) {
    const double v = ax.lo + i * ax.step, px = sx(v);
    s += "<line x1=\"" + fmt(px) + "\" y1=\"" + fmt(top) + "\" x2=\"" + fmt(px) + "\" y2=\"" + fmt(top + ph) + "\"/>\n";
    labels += "<line x1=\"" + fmt(px) + "\" y1=\"" + fmt(top + ph) + "\" x2=\"" + fmt(px) + "\" y2=\"" + fmt(top + ph + 5) + "\" stroke=\"black\"/>\n";
    labels += "<text x=\"" + fmt(px) + "\" y=\"" + fmt(top + ph + 19) + "\" text-anchor=\"middle\">" + tick_label(v, ax.step) + "</text>\n";
  }
  for (int i = 0; i <= ny; ++i) {
    const double v = ay.lo + i * ay.step, py = sy(v);
    s += "<line x1=\"" + fmt(left) + "\" y1=\"" + fmt(py) + "\" x2=\"" + fmt(left + pw) + "\" y2=\"" + fmt(py) + "\"/>\n";
    labels += "<line x1=\"" + fmt(left - 5) + "\" y1=\"" + fmt(py) + "\" x2=\"" + fmt(left) + "\" y2=\"" + fmt(py) + "\" stroke=\"black\"/>\n";
    labels += "<text x=\"" + fmt(left - 8) + "\" y=\"" + fmt(py + 4) + "\" text-anchor=\"end\">" + tick_label(v, ay.step) + "</text>\n";
  }
  s += "</g>\n";
  s += "<rect x=\"" + fmt(left) + "\" y=\"" + fmt(top) + "\" width=\"" + fmt(pw) + "\" height=\"" + fmt(ph) +
       "\" fill=\"none\" stroke=\"black\"/>\n";
  s += labels;
  if (!xlabel.empty())
    s += "<text x=\"" + fmt(left + pw / 2) + "\" y=\"" + fmt(H - 14) + "\" text-anchor=\"middle\">" + escape(xlabel) + "</text>\n";
  if (!ylabel.empty())
    s += "<text x=\"18\" y=\"" + fmt(top + ph / 2) + "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " + fmt(top + ph / 2) + ")\">" +
         escape(ylabel) + "</text>\n";

  for (std::size_t c = 0; c < curves.size(); ++c) {
    std::string d;
    bool pen_down = false;
    for (std::size_t i = 0; i < curves[c].x.size(); ++i) {
      if (!usable(curves[c].x[i], curves[c].y[i])) {
        pen_down = false;
        continue;
      }
      d += (d.empty() ? "" : " ") + std::string(pen_down ? "L" : "M") + fmt(sx(curves[c].x[i])) + " " + fmt(sy(curves[c].y[i]));
      pen_down = true;
    }
    if (d.empty()) d = "M" + fmt(left) + " " + fmt(top);  // nothing drawable: an empty stroke
    s += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + kColours[c % 8] + "\" stroke-width=\"1.8\" stroke-linejoin=\"round\"/>\n";
  }

  std::vector<std::size_t> named;
  std::size_t longest = 0;
  for (std::size_t c = 0; c < curves.size(); ++c)
    if (!curves[c].label.empty()) named.push_back(c), longest = std::max(longest, curves[c].label.size());
  if (!named.empty()) {
    const double lw = 44 + 7.0 * static_cast<double>(longest), lh = 8 + 18.0 * static_cast<double>(named.size());
    // The corner whose box covers the fewest points of the curves.
    double lx = left + pw - lw - 10, ly = top + 10;
    std::size_t fewest = SIZE_MAX;
    const double corners[4][2] = {{left + pw - lw - 10, top + 10}, {left + 10, top + 10},
                                  {left + pw - lw - 10, top + ph - lh - 10}, {left + 10, top + ph - lh - 10}};
    for (const auto& corner : corners) {
      std::size_t inside = 0;
      for (const auto& c : curves)
        for (std::size_t i = 0; i < c.x.size(); ++i) {
          if (!usable(c.x[i], c.y[i])) continue;
          const double px = sx(c.x[i]), py = sy(c.y[i]);
          inside += px >= corner[0] && px <= corner[0] + lw && py >= corner[1] && py <= corner[1] + lh;
        }
      if (inside < fewest) fewest = inside, lx = corner[0], ly = corner[1];
    }
    s += "<g>\n<rect x=\"" + fmt(lx) + "\" y=\"" + fmt(ly) + "\" width=\"" + fmt(lw) + "\" height=\"" + fmt(lh) +
         "\" fill=\"white\" fill-opacity=\"0.85\" stroke=\"#999999\"/>\n";
    for (std::size_t n = 0; n < named.size(); ++n) {
      const double y = ly + 16 + 18.0 * static_cast<double>(n);
      s += "<line x1=\"" + fmt(lx + 8) + "\" y1=\"" + fmt(y - 4) + "\" x2=\"" + fmt(lx + 32) + "\" y2=\"" + fmt(y - 4) + "\" stroke=\"" +
           kColours[named[n] % 8] + "\" stroke-width=\"2\"/>\n";
      s += "<text x=\"" + fmt(lx + 38) + "\" y=\"" + fmt(y) + "\">" + escape(curves[named[n]].label) + "</text>\n";
    }
    s += "</g>\n";
  }
  s += "</svg>\n";

  write_text_file("plot", path, s);
}

}  // namespace sarnel::lang
