// The one keyword parser: every option keyword of the library (progressions, ball shapes,
// kernels, regression kinds, estimators, capacities...) is a table of {text, code} rows read by
// parse_keyword.
#pragma once

#include <cstring>
#include <span>

namespace vortane {

struct Keyword {
  const char* text;
  int code;
};

// The first row of a table whose `text` equals text exactly (case and length), in table order;
// null when none does or text is null. For tables whose rows carry more than a code: what the
// keyword means (a family and a form, a routine and its window).
template <class Row>
const Row* find_keyword(const char* text, std::span<const Row> table) noexcept {
  if (text == nullptr) return nullptr;
  for (const Row& row : table)
    if (std::strcmp(text, row.text) == 0) return &row;
  return nullptr;
}

// Compares text exactly (case and length) with each row in table order; on the first match
// stores its code in *code and returns 1. Otherwise returns 0 and leaves *code as it was. A null
// text or code matches nothing.
int parse_keyword(const char* text, int* code, std::span<const Keyword> table) noexcept;

}  // namespace vortane
