// The one keyword parser: every option keyword of the library (progressions, ball shapes,
// kernels, regression kinds, estimators, capacities...) is a table of {text, code} rows read by
// parse_keyword.
#pragma once

#include <span>

namespace vortane {

struct Keyword {
  const char* text;
  int code;
};

// Compares text exactly (case and length) with each row in table order; on the first match
// stores its code in *code and returns 1. Otherwise returns 0 and leaves *code as it was. A null
// text or code matches nothing.
int parse_keyword(const char* text, int* code, std::span<const Keyword> table) noexcept;

}  // namespace vortane
