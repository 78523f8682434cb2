/*
 * Turns option text into its table code through find_keyword's linear scan.
 */
#include "support/keywords.hpp"

namespace vortane {

int parse_keyword(const char* text, int* code, std::span<const Keyword> table) noexcept {
  if (code == nullptr) return 0;
  const Keyword* k = find_keyword(text, table);
  // Null text also ends here.
  if (k == nullptr) return 0;
  *code = k->code;
  return 1;
}

}  // namespace vortane
