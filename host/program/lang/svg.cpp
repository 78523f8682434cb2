// SVG text, coordinates, tick steps and the document frame shared by plots and images.
#include "svg.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "internal.hpp"

namespace sarnel::lang::svg {

// Turns text, numbers and bytes into strings for SVG output and picks tick positions for axes. On
// a linear axis nice_step gives the step, ticks the positions and tick_label their text; log_ticks
// falls back on the first two for ranges under one decade. document inserts its body unchanged, so
// text in it has to pass through escape beforehand.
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
        // The cast lets bytes from 0x80 up through where char is signed, so UTF-8 text stays
        // whole.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

std::string fmt(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string tick_label(double v, double step) {
  // With lo at 0, ticks starts from ceil(-1e-9), which is -0, and %.6g would print that sign.
  if (std::fabs(v) < step * 1e-9) v = 0;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

double nice_step(double lo, double hi, int parts) {
  const double rough = (hi - lo) / parts;
  // Negated so that NaN fails too; an empty or reversed range gets step 1, which ticks accepts.
  if (!(rough > 0) || !std::isfinite(rough)) return 1;
  const double mag = std::pow(10, std::floor(std::log10(rough)));
  const double norm = rough / mag;
  // From 0 to 23 in 5 parts, rough is 4.6 and mag 1, so the step is 5.
  return (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * mag;
}

std::vector<double> ticks(double lo, double hi, double step) {
  std::vector<double> at;
  if (!(step > 0) || !std::isfinite(lo) || !std::isfinite(hi)) return at;
  // Multiplying a counter keeps rounding errors from adding up. With step 0.1 and hi 0.3, 3 * 0.1
  // lands just above hi and the slack keeps it.
  for (double t = std::ceil(lo / step - 1e-9); t * step <= hi + step * 1e-9 && at.size() < 1000; ++t) at.push_back(t * step);
  return at;
}

std::vector<double> log_ticks(double lo, double hi) {
  std::vector<double> at;
  if (!(lo > 0) || !(hi > lo)) return at;
  const double decades = std::log10(hi / lo);
  if (decades < 1) return ticks(lo, hi, nice_step(lo, hi));
  // At most about eight labelled decades: every k-th power of ten beyond that.
  const int every = std::max(1, static_cast<int>(std::ceil(decades / 8)));
  const double slack = 1e-9;
  for (int e = static_cast<int>(std::floor(std::log10(lo))); e <= static_cast<int>(std::ceil(std::log10(hi))); ++e) {
    // Twelve decades give every = 2, so just even exponents get a tick.
    if (e % every != 0) continue;
    const double p = std::pow(10.0, e);
    for (double m : decades < 4 ? std::vector<double>{1, 2, 5} : std::vector<double>{1}) {
      const double v = m * p;
      // The exponents run past both ends, so candidates are filtered here: 3 to 200 leaves 5, 10,
      // 20, 50, 100 and 200.
      if (v >= lo * (1 - slack) && v <= hi * (1 + slack)) at.push_back(v);
    }
  }
  return at;
}

void require_svg_name(const char* fn, const std::string& path) {
  const std::size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory, so out.d/plot has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != "svg") throw LangError(std::string(fn) + ": writes SVG files only; give a name ending in .svg, not '" + path + "'");
}

std::string document(double width, double height, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fmt(width) + "\" height=\"" +
         fmt(height) + "\" viewBox=\"0 0 " + fmt(width) + " " + fmt(height) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect x=\"0\" y=\"0\" width=\"" + fmt(width) + "\" height=\"" + fmt(height) +
         "\" fill=\"white\"/>\n" + body + "</svg>\n";
}

std::string base64(const std::vector<unsigned char>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kDigits[v >> 18], out += kDigits[(v >> 12) & 63], out += kDigits[(v >> 6) & 63], out += kDigits[v & 63];
  }
  // One byte left over: 77 gives digits 19 and 16, so TQ==.
  if (i + 1 == bytes.size()) {
    const unsigned v = bytes[i] << 16;
    out += kDigits[v >> 18], out += kDigits[(v >> 12) & 63], out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kDigits[v >> 18], out += kDigits[(v >> 12) & 63], out += kDigits[(v >> 6) & 63], out += '=';
  }
  return out;
}

}  // namespace sarnel::lang::svg
