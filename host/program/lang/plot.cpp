// SVG line plots: a frame around the data with a margin, ticks at "nice" steps (1, 2 or 5 times a
// power of ten), a light grid, one path per curve, a legend of the labelled curves where no
// curve passes, a title and axis labels.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "internal.hpp"

namespace sarnel::lang {

namespace {

// Turns plot's argument list into an SVG text and writes it out in a single step. The arguments
// are first sorted into curves and options; the usable points of all curves then fix the two axes,
// and the axes fix the data-to-pixel mapping shared by grid, paths and legend search. Elements are
// appended in painting order, so later ones cover earlier ones. The legend may still enlarge the
// canvas, which is why the header is put in front last. Ranging, drawing and the legend search
// skip points by the same test and must go on agreeing on it.
struct Curve {
  std::vector<double> x, y;
  std::string label;
};

struct Axis {
  double lo, hi, step;
};

constexpr double kMissing = 1000000.0;  // the library's marker of an exponent it could not compute

// A point counts only if both coordinates are finite and neither equals the marker exactly; one
// bad coordinate drops the whole point.
bool usable(double x, double y) { return std::isfinite(x) && std::isfinite(y) && y != kMissing && x != kMissing; }

// The axis spans the data and a margin of 4% on each side; ticks fall at "nice" steps inside it.
Axis nice_axis(double lo, double hi) {
  // With no usable point the caller's bounds arrive as +infinity and -infinity, so the test fails
  // and the axis falls back to 0..1. Writing it as a negation also catches NaN.
  if (!(lo <= hi)) lo = 0, hi = 1;
  // A constant curve would give a zero span, and the mapping to pixels divides by the span. A
  // constant 5 is widened to 4.5..5.5, a constant 0 to -1..1.
  if (lo == hi) {
    const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
  const double margin = (hi - lo) * 0.04;
  lo -= margin;
  hi += margin;
  const double rough = (hi - lo) / 5;
  const double mag = std::pow(10, std::floor(std::log10(rough)));
  const double norm = rough / mag;
  // Aims at about five steps across the axis. For data 0..10 the axis is -0.4..10.4, rough is
  // 2.16, mag 1 and norm 2.16, so the step is 2 and ticks fall at 0, 2, ... 10.
  const double step = (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * mag;
  return {lo, hi, step};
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
        // Control characters other than tab are dropped, line breaks included, since XML 1.0
        // forbids most of them. Without the cast, bytes of UTF-8 sequences could be negative where
        // char is signed and would be lost.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

std::string tick_label(double v, double step) {
  // Rounding can leave a tiny remainder or a negative zero at the origin: ceil(-0.2) times the
  // step is -0, which would be printed as "-0".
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

// Accepts a row, a column or an empty matrix. Both orientations hold their elements in the same
// sequence, so the storage can be returned as it is.
std::vector<double> vector_of(const Ref& v, int position) {
  const Value& m = real_arg(v, "plot", position);
  if (m.rows != 1 && m.cols != 1 && m.size() != 0)
    throw LangError("plot: argument " + std::to_string(position) + " must be a vector, not a " + dims(m) + " matrix");
  return m.re;
}

}  // namespace

void write_plot(const std::string& path, const std::vector<Ref>& args) {
  const std::size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
  // A dot counts as the start of an extension only after the last slash: "run.v2/out" has none and
  // is accepted, with nothing appended to the name.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != "svg")
      throw LangError("plot: writes SVG files only; give a name ending in .svg, not '" + path + "'");
  }
  std::vector<Curve> curves;
  std::string title, xlabel, ylabel;
  std::size_t k = 0;
  while (k < args.size()) {
    // The path is argument 1, so args[0] is argument 2 in messages.
    const int pos = static_cast<int>(k) + 2;  // position among plot's arguments
    if (args[k]->is_string()) {
      const std::string key = string_arg(args[k], "plot", pos);
      // A label directly after a curve is consumed together with that curve, so a string met here
      // has to be an option key.
      if (key != "title" && key != "xlabel" && key != "ylabel")
        throw LangError("plot: argument " + std::to_string(pos) + " ('" + key + "') is neither a curve nor an option (title, xlabel, ylabel)");
      if (k + 1 >= args.size()) throw LangError("plot: option '" + key + "' has no value");
      const std::string value = string_arg(args[k + 1], "plot", pos + 1);
      (key == "title" ? title : key == "xlabel" ? xlabel : ylabel) = value;
      k += 2;
      continue;
    }
    Curve c;
    // Two numeric arguments in a row are always read as abscissae and values. Two curves given by
    // values alone therefore need a string between them, such as the label of the first.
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
      // Without abscissae the points are numbered from 1.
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

  // Inverted infinities let the first usable point set all four bounds, and survive as the sign of
  // "no data" that nice_axis looks for.
  double xlo = INFINITY, xhi = -INFINITY, ylo = INFINITY, yhi = -INFINITY;
  for (const auto& c : curves)
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      if (!usable(c.x[i], c.y[i])) continue;
      xlo = std::min(xlo, c.x[i]), xhi = std::max(xhi, c.x[i]);
      ylo = std::min(ylo, c.y[i]), yhi = std::max(yhi, c.y[i]);
    }
  const Axis ax = nice_axis(xlo, xhi), ay = nice_axis(ylo, yhi);

  // Title and axis labels take their room from the frame: its height ph is 412 with none of them
  // and 370 with a title and an axis label.
  const double W = 720, H = 480, left = 78, right = 24, top = title.empty() ? 24 : 48, bottom = ylabel.empty() && xlabel.empty() ? 44 : 62;
  const double pw = W - left - right, ph = H - top - bottom;
  auto sx = [&](double x) { return left + (x - ax.lo) / (ax.hi - ax.lo) * pw; };
  // SVG's y grows downwards, so the axis is flipped: ay.lo lands on the bottom edge of the frame,
  // ay.hi on the top.
  auto sy = [&](double y) { return top + ph - (y - ay.lo) / (ay.hi - ay.lo) * ph; };
  // The curves and the legend both index this table modulo 8, so its length and that number must
  // change together. A ninth curve repeats the first colour.
  static const char* kColours[] = {"#1f5fa8", "#d1495b", "#2a9d5c", "#e08e0b", "#7b4fa0", "#2b9db3", "#8c6d46", "#555555"};

  std::string s;  // the drawing; the header goes in front at the end, when the height is known
  double canvas_height = H;
  if (!title.empty())
    s += "<text x=\"" + fmt(left + pw / 2) + "\" y=\"28\" text-anchor=\"middle\" font-size=\"15\">" + escape(title) + "</text>\n";

  s += "<g stroke=\"#e3e3e3\" stroke-width=\"1\">\n";
  // Tick marks and their texts are kept apart from the grid lines, because inside the group they
  // would inherit its grey stroke; they are appended after the frame.
  std::string labels;
  auto ticks = [](const Axis& a) {
    std::vector<double> at;
    // Counts whole multiples of the step instead of adding it up, so errors don't accumulate; the
    // slack of 1e-9 steps keeps a tick that falls on an end of the axis.
    for (double t = std::ceil(a.lo / a.step - 1e-9); t * a.step <= a.hi + a.step * 1e-9; ++t) at.push_back(t * a.step);
    return at;
  };
  for (double v : ticks(ax)) {
    const double px = sx(v);
    s += "<line x1=\"" + fmt(px) + "\" y1=\"" + fmt(top) + "\" x2=\"" + fmt(px) + "\" y2=\"" + fmt(top + ph) + "\"/>\n";
    labels += "<line x1=\"" + fmt(px) + "\" y1=\"" + fmt(top + ph) + "\" x2=\"" + fmt(px) + "\" y2=\"" + fmt(top + ph + 5) + "\" stroke=\"black\"/>\n";
    labels += "<text x=\"" + fmt(px) + "\" y=\"" + fmt(top + ph + 19) + "\" text-anchor=\"middle\">" + tick_label(v, ax.step) + "</text>\n";
  }
  for (double v : ticks(ay)) {
    const double py = sy(v);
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
    // An unusable point lifts the pen, so the next usable one starts a new subpath: good, good,
    // NaN, good, good gives M L M L, leaving a gap rather than a bridge.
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

  // Holds curve indices rather than labels, so that each entry finds the colour of its curve even
  // when unlabelled curves lie between.
  std::vector<std::size_t> named;
  std::size_t longest = 0;
  for (std::size_t c = 0; c < curves.size(); ++c)
    if (!curves[c].label.empty()) named.push_back(c), longest = std::max(longest, curves[c].label.size());
  if (!named.empty()) {
    // The box is sized by estimate, 7 units per byte of the longest label: two labels of at most 5
    // bytes give 79 by 44.
    const double lw = 44 + 7.0 * static_cast<double>(longest), lh = 8 + 18.0 * static_cast<double>(named.size());
    // Of the corners and the middles of the sides, the first place that no curve crosses (else
    // the one crossed by the fewest segments).
    const double l0 = left + 10, l1 = left + (pw - lw) / 2, l2 = left + pw - lw - 10;
    const double t0 = top + 10, t1 = top + (ph - lh) / 2, t2 = top + ph - lh - 10;
    // In order of preference, starting at the top right; on a tie the earlier place stays.
    const double places[8][2] = {{l2, t0}, {l0, t0}, {l2, t2}, {l0, t2}, {l1, t0}, {l1, t2}, {l2, t1}, {l0, t1}};
    double lx = places[0][0], ly = places[0][1];
    std::size_t fewest = SIZE_MAX;
    for (const auto& place : places) {
      std::size_t crossings = 0;
      for (const auto& c : curves) {
        bool have = false;
        double px = 0, py = 0;
        for (std::size_t i = 0; i < c.x.size(); ++i) {
          if (!usable(c.x[i], c.y[i])) {
            have = false;
            continue;
          }
          const double qx = sx(c.x[i]), qy = sy(c.y[i]);
          // The first point after a gap has no predecessor and is tested as a segment of zero
          // length, so isolated points count too.
          const double fx = have ? px : qx, fy = have ? py : qy;
          // The box is tested with 4 units of clearance on every side.
          crossings += segment_meets_box(fx, fy, qx, qy, place[0] - 4, place[1] - 4, lw + 8, lh + 8);
          px = qx, py = qy, have = true;
        }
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
      s += "<line x1=\"" + fmt(lx + 8) + "\" y1=\"" + fmt(y - 4) + "\" x2=\"" + fmt(lx + 32) + "\" y2=\"" + fmt(y - 4) + "\" stroke=\"" +
           kColours[named[n] % 8] + "\" stroke-width=\"2\"/>\n";
      s += "<text x=\"" + fmt(lx + 38) + "\" y=\"" + fmt(y) + "\">" + escape(curves[named[n]].label) + "</text>\n";
    }
    s += "</g>\n";
  }
  s += "</svg>\n";
  const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fmt(W) +
                             "\" height=\"" + fmt(canvas_height) + "\" viewBox=\"0 0 " + fmt(W) + " " + fmt(canvas_height) +
                             "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect x=\"0\" y=\"0\" width=\"" + fmt(W) +
                             "\" height=\"" + fmt(canvas_height) + "\" fill=\"white\"/>\n";
  s.insert(0, header);

  // Everything that can be rejected in the arguments has thrown by now, so a bad call doesn't
  // reach the output file.
  write_text_file("plot", path, s);
}

}  // namespace sarnel::lang
