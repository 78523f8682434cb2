// SVG line plots: a frame around the data with a margin, ticks at "nice" steps (1, 2 or 5 times a
// power of ten) on linear or logarithmic axes, a light grid, one path per curve in its own colour,
// line style, markers and width, shaded error bands under the curves, a legend of the labelled
// curves where no curve passes, a title and axis labels. A long curve is thinned to the points
// that matter at the drawing's resolution (the first, last, lowest and highest of each pixel
// column), so that its file stays small and its shape exact.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "internal.hpp"
#include "svg.hpp"

namespace sarnel::lang {

namespace {

using svg::escape;
using svg::fmt;

struct Style {
  std::string dash;  // stroke-dasharray, empty for a solid line
  char marker = 0;   // 'o', 's', '+', 'x', '^', '.' or 0
  bool line = true;
};

struct Curve {
  std::vector<double> x, y;
  std::vector<double> lo, hi;  // an error band (empty: none)
  std::string label;
  Style style;
  double width = 1.8;
};

struct Axis {
  double lo, hi, step;
  bool log;
};

struct Point {
  double x, y;
};

// Line styles '-' (solid), '--' (dashed), ':' (dotted), '-.' (dash-dot), and markers o s + x ^ .,
// alone or together ('o-', '--s'); a marker alone draws no line.
Style parse_style(const std::string& s, int position) {
  Style st;
  std::string rest = s;
  auto take = [&](const char* part) {
    const std::size_t at = rest.find(part);
    if (at == std::string::npos) return false;
    rest.erase(at, std::strlen(part));
    return true;
  };
  bool has_line = true;
  if (take("-.")) st.dash = "7 3 1.5 3";
  else if (take("--")) st.dash = "7 4";
  else if (take(":")) st.dash = "1.5 3";
  else if (take("-")) st.dash.clear();
  else has_line = false;
  if (rest.size() == 1 && std::strchr("os+x^.", rest[0])) st.marker = rest[0];
  else if (!rest.empty() || (!has_line && !st.marker))
    throw LangError("plot: argument " + std::to_string(position) + ": the style '" + s +
                    "' is not a line ('-', '--', ':', '-.') and/or a marker (o s + x ^ .)");
  st.line = has_line;
  return st;
}

bool usable(double x, double y) { return std::isfinite(x) && std::isfinite(y) && y != svg::kMissing && x != svg::kMissing; }

// The axis spans the data and a margin of 4% on each side; ticks fall at "nice" steps inside it.
// A logarithmic axis does the same on the logarithms of the data.
Axis nice_axis(double lo, double hi, bool log) {
  if (!(lo <= hi)) lo = 0, hi = 1;
  if (lo == hi) {
    const double pad = log ? 0.5 : lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
  const double margin = (hi - lo) * 0.04;
  lo -= margin;
  hi += margin;
  return {lo, hi, svg::nice_step(lo, hi), log};
}

// Tick positions (in the axis's own units, logarithms on a log axis) with their labels.
std::vector<std::pair<double, std::string>> axis_ticks(const Axis& a) {
  std::vector<std::pair<double, std::string>> out;
  if (a.log) {
    for (double v : svg::log_ticks(std::pow(10.0, a.lo), std::pow(10.0, a.hi))) out.emplace_back(std::log10(v), svg::tick_label(v, v));
    return out;
  }
  for (double v : svg::ticks(a.lo, a.hi, a.step)) out.emplace_back(v, svg::tick_label(v, a.step));
  return out;
}

// Whether the segment from (x0, y0) to (x1, y1) meets the box (clipping of the segment's
// parameter against each side).
bool segment_meets_box(double x0, double y0, double x1, double y1, double bx, double by, double bw, double bh) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  // One entry per side, in the order left, right, top, bottom: p is the speed towards the outside
  // of that side, q the distance from the start point to it, negative when the start lies outside.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - bx, bx + bw - x0, y0 - by, by + bh - y0};
  for (int k = 0; k < 4; ++k) {
    // The segment runs parallel to this side, so it is either wholly outside it or not limited by
    // it. A segment of zero length takes this branch four times, which makes the function a
    // point-in-box test; the legend search relies on that.
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    // A negative p means the segment enters across this side, a positive one that it leaves. From
    // (0,0) to (10,0) with a box spanning x 4..6 around y = 0, t0 becomes 0.4 and t1 0.6, so they
    // meet.
    if (p[k] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// Of a run of points whose x is monotonic, those that a drawing one pixel column wide cannot do
// without: in each column the first and the last, the lowest and the highest, in their order.
std::vector<Point> thin(const std::vector<Point>& run) {
  std::vector<Point> out;
  std::size_t k = 0;
  while (k < run.size()) {
    const double column = std::floor(run[k].x);
    std::size_t end = k, low = k, high = k;
    while (end < run.size() && std::floor(run[end].x) == column) {
      if (run[end].y < run[low].y) low = end;
      if (run[end].y > run[high].y) high = end;
      ++end;
    }
    std::size_t keep[4] = {k, std::min(low, high), std::max(low, high), end - 1};
    for (int i = 0; i < 4; ++i)
      if (i == 0 || keep[i] != keep[i - 1]) out.push_back(run[keep[i]]);
    k = end;
  }
  return out;
}

bool monotonic(const std::vector<double>& x) {
  bool up = true, down = true;
  for (std::size_t k = 1; k < x.size(); ++k) {
    if (!std::isfinite(x[k]) || !std::isfinite(x[k - 1])) continue;
    up = up && x[k] >= x[k - 1];
    down = down && x[k] <= x[k - 1];
  }
  return up || down;
}

// Accepts a row, a column or an empty matrix. Both orientations hold their elements in the same
// sequence, so the storage can be returned as it is.
std::vector<double> vector_of(const Ref& v, int position) {
  const Value& m = real_arg(v, "plot", position);
  if (m.rows != 1 && m.cols != 1 && m.size() != 0)
    throw LangError("plot: argument " + std::to_string(position) + " must be a vector, not a " + dims(m) + " matrix");
  return m.re;
}

// A marker of the style at (x, y), as path data.
std::string marker_path(char m, double x, double y, double r) {
  const std::string X = fmt(x), Y = fmt(y);
  switch (m) {
    case 's': return "M" + fmt(x - r) + " " + fmt(y - r) + "h" + fmt(2 * r) + "v" + fmt(2 * r) + "h" + fmt(-2 * r) + "z";
    case '+': return "M" + fmt(x - r) + " " + Y + "h" + fmt(2 * r) + "M" + X + " " + fmt(y - r) + "v" + fmt(2 * r);
    case 'x': return "M" + fmt(x - r) + " " + fmt(y - r) + "l" + fmt(2 * r) + " " + fmt(2 * r) + "M" + fmt(x - r) + " " + fmt(y + r) + "l" + fmt(2 * r) + " " + fmt(-2 * r);
    case '^': return "M" + X + " " + fmt(y - r) + "l" + fmt(r) + " " + fmt(1.7 * r) + "h" + fmt(-2 * r) + "z";
    case '.': r = 1.4; [[fallthrough]];
    default: return "M" + fmt(x - r) + " " + Y + "a" + fmt(r) + " " + fmt(r) + " 0 1 0 " + fmt(2 * r) + " 0a" + fmt(r) + " " + fmt(r) + " 0 1 0 " + fmt(-2 * r) + " 0";
  }
}

// The elements that draw a curve's line and markers through the points given.
std::string curve_elements(const std::vector<std::vector<Point>>& runs, const Curve& c, const char* colour) {
  std::string s;
  if (c.style.line) {
    std::string d;
    for (const auto& run : runs)
      for (std::size_t i = 0; i < run.size(); ++i) d += (d.empty() ? "" : " ") + std::string(i ? "L" : "M") + fmt(run[i].x) + " " + fmt(run[i].y);
    if (d.empty()) d = "M0 0";  // nothing drawable: an empty stroke
    s += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + fmt(c.width) + "\" stroke-linejoin=\"round\"";
    if (!c.style.dash.empty()) s += " stroke-dasharray=\"" + c.style.dash + "\"";
    s += "/>\n";
  }
  if (c.style.marker) {
    std::string d;
    const double r = 2.2 + c.width / 2;
    for (const auto& run : runs)
      for (const Point& p : run) d += marker_path(c.style.marker, p.x, p.y, r);
    const bool filled = c.style.marker == 'o' || c.style.marker == 's' || c.style.marker == '^' || c.style.marker == '.';
    s += "<path d=\"" + (d.empty() ? std::string("M0 0") : d) + "\" fill=\"" + (filled ? "white" : "none") + "\" stroke=\"" + colour +
         "\" stroke-width=\"1.3\"/>\n";
  }
  return s;
}

}  // namespace

void write_plot(const std::string& path, const std::vector<Ref>& args) {
  svg::require_svg_name("plot", path);
  std::vector<Curve> curves;
  std::string title, xlabel, ylabel;
  bool xlog = false, ylog = false;
  std::size_t k = 0;
  static const char* kOptions = "title, xlabel, ylabel, xlog, ylog; after a curve: style, width, band";
  auto is_option = [](const std::string& s) {
    return s == "title" || s == "xlabel" || s == "ylabel" || s == "xlog" || s == "ylog" || s == "style" || s == "width" || s == "band";
  };
  while (k < args.size()) {
    const int pos = static_cast<int>(k) + 2;  // position among plot's arguments
    if (args[k]->is_string()) {
      const std::string key = string_arg(args[k], "plot", pos);
      if (!is_option(key))
        throw LangError("plot: argument " + std::to_string(pos) + " ('" + key + "') is neither a curve nor an option (" + kOptions + ")");
      if (key == "xlog" || key == "ylog") {
        (key == "xlog" ? xlog : ylog) = true;
        ++k;
        continue;
      }
      if (k + 1 >= args.size()) throw LangError("plot: option '" + key + "' has no value");
      if ((key == "style" || key == "width" || key == "band") && curves.empty())
        throw LangError("plot: option '" + key + "' (argument " + std::to_string(pos) + ") comes after the curve it is for");
      if (key == "style") {
        curves.back().style = parse_style(string_arg(args[k + 1], "plot", pos + 1), pos + 1);
      } else if (key == "width") {
        const double w = scalar_arg(args[k + 1], "plot", pos + 1);
        if (!(w > 0 && w <= 50)) throw LangError("plot: the width of a curve is a number of units in (0, 50], not " + format_number(w));
        curves.back().width = w;
      } else if (key == "band") {
        if (k + 2 >= args.size()) throw LangError("plot: option 'band' needs two vectors, the lower and the upper bound");
        Curve& c = curves.back();
        c.lo = vector_of(args[k + 1], pos + 1);
        c.hi = vector_of(args[k + 2], pos + 2);
        if (c.lo.size() != c.x.size() || c.hi.size() != c.x.size())
          throw LangError("plot: the band of curve " + std::to_string(curves.size()) + " has " + std::to_string(c.lo.size()) + " and " +
                          std::to_string(c.hi.size()) + " bounds for " + std::to_string(c.x.size()) + " points");
        k += 3;
        continue;
      } else {
        (key == "title" ? title : key == "xlabel" ? xlabel : ylabel) = string_arg(args[k + 1], "plot", pos + 1);
      }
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
      if (!is_option(label)) {
        c.label = label;
        ++k;
      }
    }
    curves.push_back(std::move(c));
  }
  if (curves.empty()) throw LangError("plot: no curve to draw");

  // On a logarithmic axis the data are drawn by their logarithms; values <= 0 break the curve.
  auto tx = [&](double x) { return !xlog ? x : x > 0 ? std::log10(x) : NAN; };
  auto ty = [&](double y) { return !ylog ? y : y > 0 && y != svg::kMissing ? std::log10(y) : NAN; };
  double xlo = INFINITY, xhi = -INFINITY, ylo = INFINITY, yhi = -INFINITY;
  auto include = [&](double x, double y) {
    if (!usable(x, y)) return;
    const double u = tx(x), v = ty(y);
    if (!std::isfinite(u) || !std::isfinite(v)) return;
    xlo = std::min(xlo, u), xhi = std::max(xhi, u), ylo = std::min(ylo, v), yhi = std::max(yhi, v);
  };
  for (const auto& c : curves)
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      include(c.x[i], c.y[i]);
      if (!c.lo.empty()) include(c.x[i], c.lo[i]), include(c.x[i], c.hi[i]);
    }
  const Axis ax = nice_axis(xlo, xhi, xlog), ay = nice_axis(ylo, yhi, ylog);

  const double W = 720, H = 480, left = 78, right = 24, top = title.empty() ? 24 : 48, bottom = ylabel.empty() && xlabel.empty() ? 44 : 62;
  const double pw = W - left - right, ph = H - top - bottom;
  auto sx = [&](double x) { return left + (tx(x) - ax.lo) / (ax.hi - ax.lo) * pw; };
  auto sy = [&](double y) { return top + ph - (ty(y) - ay.lo) / (ay.hi - ay.lo) * ph; };
  auto drawable = [&](double x, double y) { return usable(x, y) && std::isfinite(tx(x)) && std::isfinite(ty(y)); };
  static const char* kColours[] = {"#1f5fa8", "#d1495b", "#2a9d5c", "#e08e0b", "#7b4fa0", "#2b9db3", "#8c6d46", "#555555"};

  // Each curve as runs of screen points between its breaks, thinned when it has more points
  // than a few per pixel column.
  std::vector<std::vector<std::vector<Point>>> runs(curves.size());
  for (std::size_t c = 0; c < curves.size(); ++c) {
    const Curve& cv = curves[c];
    const bool thinned = cv.x.size() > 4 * static_cast<std::size_t>(pw) && monotonic(cv.x);
    std::vector<Point> run;
    auto flush = [&] {
      if (!run.empty()) runs[c].push_back(thinned ? thin(run) : run);
      run.clear();
    };
    for (std::size_t i = 0; i < cv.x.size(); ++i) {
      if (!drawable(cv.x[i], cv.y[i])) {
        flush();
        continue;
      }
      run.push_back({sx(cv.x[i]), sy(cv.y[i])});
    }
    flush();
  }

  std::string s;  // the drawing; the document goes around it at the end, when the height is known
  double canvas_height = H;
  if (!title.empty())
    s += "<text x=\"" + fmt(left + pw / 2) + "\" y=\"28\" text-anchor=\"middle\" font-size=\"15\">" + escape(title) + "</text>\n";

  s += "<g stroke=\"#e3e3e3\" stroke-width=\"1\">\n";
  std::string labels;
  for (const auto& [v, text] : axis_ticks(ax)) {
    const double px = left + (v - ax.lo) / (ax.hi - ax.lo) * pw;
    s += "<line x1=\"" + fmt(px) + "\" y1=\"" + fmt(top) + "\" x2=\"" + fmt(px) + "\" y2=\"" + fmt(top + ph) + "\"/>\n";
    labels += "<line x1=\"" + fmt(px) + "\" y1=\"" + fmt(top + ph) + "\" x2=\"" + fmt(px) + "\" y2=\"" + fmt(top + ph + 5) + "\" stroke=\"black\"/>\n";
    labels += "<text x=\"" + fmt(px) + "\" y=\"" + fmt(top + ph + 19) + "\" text-anchor=\"middle\">" + text + "</text>\n";
  }
  for (const auto& [v, text] : axis_ticks(ay)) {
    const double py = top + ph - (v - ay.lo) / (ay.hi - ay.lo) * ph;
    s += "<line x1=\"" + fmt(left) + "\" y1=\"" + fmt(py) + "\" x2=\"" + fmt(left + pw) + "\" y2=\"" + fmt(py) + "\"/>\n";
    labels += "<line x1=\"" + fmt(left - 5) + "\" y1=\"" + fmt(py) + "\" x2=\"" + fmt(left) + "\" y2=\"" + fmt(py) + "\" stroke=\"black\"/>\n";
    labels += "<text x=\"" + fmt(left - 8) + "\" y=\"" + fmt(py + 4) + "\" text-anchor=\"end\">" + text + "</text>\n";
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

  // Bands first, under every curve: one polygon per run of points where the curve and both
  // bounds are drawable; long ones keep each pixel column's outermost bounds.
  for (std::size_t c = 0; c < curves.size(); ++c) {
    const Curve& cv = curves[c];
    if (cv.lo.empty()) continue;
    const bool thinned = cv.x.size() > 4 * static_cast<std::size_t>(pw) && monotonic(cv.x);
    std::vector<Point> upper, lower;
    auto flush = [&] {
      if (!upper.empty()) {
        std::string d;
        for (std::size_t i = 0; i < upper.size(); ++i) d += (i ? "L" : "M") + fmt(upper[i].x) + " " + fmt(upper[i].y);
        for (std::size_t i = lower.size(); i-- > 0;) d += "L" + fmt(lower[i].x) + " " + fmt(lower[i].y);
        s += "<path d=\"" + d + "Z\" fill=\"" + kColours[c % 8] + "\" fill-opacity=\"0.18\" stroke=\"none\"/>\n";
      }
      upper.clear(), lower.clear();
    };
    for (std::size_t i = 0; i < cv.x.size(); ++i) {
      if (!drawable(cv.x[i], cv.lo[i]) || !drawable(cv.x[i], cv.hi[i])) {
        flush();
        continue;
      }
      const double px = sx(cv.x[i]), a = sy(cv.hi[i]), b = sy(cv.lo[i]);
      const double top_y = std::min(a, b), bottom_y = std::max(a, b);
      if (thinned && !upper.empty() && std::floor(upper.back().x) == std::floor(px)) {
        upper.back().y = std::min(upper.back().y, top_y);
        lower.back().y = std::max(lower.back().y, bottom_y);
        continue;
      }
      upper.push_back({px, top_y});
      lower.push_back({px, bottom_y});
    }
    flush();
  }
  for (std::size_t c = 0; c < curves.size(); ++c) s += curve_elements(runs[c], curves[c], kColours[c % 8]);

  std::vector<std::size_t> named;
  std::size_t longest = 0;
  for (std::size_t c = 0; c < curves.size(); ++c)
    if (!curves[c].label.empty()) named.push_back(c), longest = std::max(longest, curves[c].label.size());
  if (!named.empty()) {
    const double lw = 44 + 7.0 * static_cast<double>(longest), lh = 8 + 18.0 * static_cast<double>(named.size());
    // Of the corners and the middles of the sides, the first place that no curve crosses (else
    // the one crossed by the fewest segments).
    const double l0 = left + 10, l1 = left + (pw - lw) / 2, l2 = left + pw - lw - 10;
    const double t0 = top + 10, t1 = top + (ph - lh) / 2, t2 = top + ph - lh - 10;
    const double places[8][2] = {{l2, t0}, {l0, t0}, {l2, t2}, {l0, t2}, {l1, t0}, {l1, t2}, {l2, t1}, {l0, t1}};
    double lx = places[0][0], ly = places[0][1];
    std::size_t fewest = SIZE_MAX;
    for (const auto& place : places) {
      std::size_t crossings = 0;
      for (const auto& curve_runs : runs)
        for (const auto& run : curve_runs)
          for (std::size_t i = 0; i < run.size(); ++i) {
            const Point& from = run[i ? i - 1 : 0];
            crossings += segment_meets_box(from.x, from.y, run[i].x, run[i].y, place[0] - 4, place[1] - 4, lw + 8, lh + 8);
          }
      if (crossings < fewest) fewest = crossings, lx = place[0], ly = place[1];
      if (fewest == 0) break;
    }
    // Curves everywhere: the legend goes under the plot.
    if (fewest > 0) {
      lx = left + (pw - lw) / 2;
      ly = H;
      canvas_height = H + lh + 10;
    }
    s += "<g>\n<rect x=\"" + fmt(lx) + "\" y=\"" + fmt(ly) + "\" width=\"" + fmt(lw) + "\" height=\"" + fmt(lh) +
         "\" fill=\"white\" fill-opacity=\"0.85\" stroke=\"#999999\"/>\n";
    for (std::size_t n = 0; n < named.size(); ++n) {
      const double y = ly + 16 + 18.0 * static_cast<double>(n);
      const Curve& cv = curves[named[n]];
      const char* colour = kColours[named[n] % 8];
      if (!cv.lo.empty())
        s += "<rect x=\"" + fmt(lx + 8) + "\" y=\"" + fmt(y - 10) + "\" width=\"24\" height=\"12\" fill=\"" + colour +
             "\" fill-opacity=\"0.18\"/>\n";
      if (cv.style.line) {
        s += "<line x1=\"" + fmt(lx + 8) + "\" y1=\"" + fmt(y - 4) + "\" x2=\"" + fmt(lx + 32) + "\" y2=\"" + fmt(y - 4) + "\" stroke=\"" +
             colour + "\" stroke-width=\"" + fmt(std::min(cv.width, 4.0)) + "\"";
        if (!cv.style.dash.empty()) s += " stroke-dasharray=\"" + cv.style.dash + "\"";
        s += "/>\n";
      }
      if (cv.style.marker) {
        Curve marker_only = cv;
        marker_only.style.line = false;
        s += curve_elements({{{lx + 20, y - 4}}}, marker_only, colour);
      }
      s += "<text x=\"" + fmt(lx + 38) + "\" y=\"" + fmt(y) + "\">" + escape(cv.label) + "</text>\n";
    }
    s += "</g>\n";
  }
  write_text_file("plot", path, svg::document(W, canvas_height, s));
}

}  // namespace sarnel::lang
