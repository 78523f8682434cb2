// The second line sarnel prints after a refused keyword: the keywords that input accepts, from
// the command reference. The library's message stays as it is; the hint only follows it.
#include "reference.hpp"

namespace sarnel::lang::reference {

const Entry* find(std::string_view name) {
  for (const auto& e : entries())
    if (name == e.name) return &e;
  return nullptr;
}

std::string keyword_hint(std::string_view command, std::string_view message) {
  const Entry* e = find(command);
  if (!e) return {};
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.remove_suffix(1);
  for (const auto& k : e->keywords) {
    if (message != k.message) continue;
    std::string line = "  valid for " + std::string(k.input) + ":";
    for (const char* w : k.keywords) line += std::string(" \"") + w + "\"";
    return line + "\n";
  }
  return {};
}

}  // namespace sarnel::lang::reference
