// The command reference as the build generates it from docs/commands/*.md: what help(name)
// prints, each command's input and output counts, its example, and the valid keywords of each
// keyword input with the message the library gives for one that is not.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace sarnel::lang::reference {

struct KeywordInput {
  const char* input;                     // the input's name on its page
  const char* message;                   // the library's message for a keyword it refuses (no newline)
  std::span<const char* const> keywords;  // the valid keywords, in the order the library reads them
};

struct Entry {
  const char* name;
  int number;
  const char* family;
  const char* summary;
  const char* help;
  int min_inputs, max_inputs, min_outputs, max_outputs;
  bool inputs_ignored;  // the command takes any inputs and reads none
  const char* example;  // a sarnel script
  std::span<const KeywordInput> keywords;
};

// Every command's entry, in command-number order.
std::span<const Entry> entries();
// The entry of a command, or null.
const Entry* find(std::string_view name);

// For a message of a command's error: a line listing the valid keywords when the message is the
// one the command gives for a keyword it refuses, else empty.
std::string keyword_hint(std::string_view command, std::string_view message);

}  // namespace sarnel::lang::reference
