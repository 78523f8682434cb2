/*
 * Turns option text into an integer code by a linear strcmp scan, which needs non-null text in
 * each row it reaches.
 */
#include "support/keywords.hpp"

#include <cstring>

namespace vortane {

int parse_keyword(const char* text, int* code, std::span<const Keyword> table) noexcept {
  if (text == nullptr || code == nullptr) return 0;
  for (const Keyword& k : table) {
    if (std::strcmp(text, k.text) == 0) {
      *code = k.code;
      return 1;
    }
  }
  return 0;
}

}  // namespace vortane
