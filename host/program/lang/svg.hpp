// What the SVG pictures share (line plots and images): text escaping, coordinates, "nice" tick
// steps, the document's frame, and base64 for rasters embedded as data URIs.
#pragma once

#include <string>
#include <vector>

namespace sarnel::lang::svg {

// The library's marker of a value it could not compute.
inline constexpr double kMissing = 1000000.0;

// Text for an SVG text node or attribute value: the five markup characters escaped, control
// characters (tab aside) dropped.
std::string escape(const std::string& s);
// A coordinate with two decimals.
std::string fmt(double v);
// A tick's value as text (%.6g), with values within a billionth of a step of 0 shown as 0.
std::string tick_label(double v, double step);

// A "nice" step (1, 2 or 5 times a power of ten) that cuts [lo, hi] into about `parts` parts.
double nice_step(double lo, double hi, int parts = 5);
// The multiples of step within [lo, hi] (with a billionth of a step of slack at both ends).
std::vector<double> ticks(double lo, double hi, double step);
// Ticks of a logarithmic axis over [lo, hi] (lo > 0): the powers of ten inside, with 2 and 5
// times them when fewer than four decades are shown; a range within one decade gets linear
// nice ticks.
std::vector<double> log_ticks(double lo, double hi);

// A LangError naming fn unless path ends in .svg (a path without an extension is fine).
void require_svg_name(const char* fn, const std::string& path);

// The document around a drawing of width x height units: XML declaration, <svg> with a white
// background, then the body, then </svg>.
std::string document(double width, double height, const std::string& body);

// RFC 4648 base64 of bytes.
std::string base64(const std::vector<unsigned char>& bytes);

}  // namespace sarnel::lang::svg
