// help(name) for the library's 42 commands and the index of commands and functions. The texts
// come from the command reference (reference.hpp), generated from docs/commands/*.md.
#include <algorithm>
#include <string>

#include "internal.hpp"
#include "reference.hpp"

namespace sarnel::lang {

// Gives an empty string for a name the reference does not have, so a caller can tell an unknown
// command from a documented one.
std::string command_help(std::string_view name, const CommandProbe& probe) {
  const reference::Entry* d = reference::find(name);
  if (!d) return {};
  std::string out = d->help;
  // An empty probe skips the check, and the help then appears without a note; a probe result of 0
  // means the command is not available.
  if (probe && probe(d->number) == 0) {
    // The note goes below the first line of the text. Without any line break find gives npos, and
    // npos + 1 wraps to 0, so the note then lands in front.
    const std::size_t first = out.find('\n') + 1;
    out.insert(first, "not available yet: this library answers \"" + std::string(d->name) +
                          ": this command is not available yet\"\n");
  }
  return out;
}

std::string help_index(const CommandProbe& probe) {
  bool any_pending = false;
  // Once one command is found pending, || no longer calls the probe for the rest.
  if (probe)
    for (const auto& d : reference::entries()) any_pending = any_pending || probe(d.number) == 0;
  std::string out = any_pending ? "Library commands (help(name) describes one; [not available yet] marks those this library does\n"
                                  "not provide yet):\n"
                                : "Library commands (help(name) describes one):\n";
  // These strings set the order of the sections and must equal the family of an entry exactly:
  // "other" is matched like the rest and does not collect unknown families.
  static const char* kFamilies[] = {"regression and Legendre tools", "cascades", "coarse-grained analysis", "Legendre analysis",
                                    "wavelets", "iterated function systems", "stable laws", "images", "other"};
  for (const char* family : kFamilies) {
    out += std::string("  ") + family + ":\n";
    for (const auto& d : reference::entries())
      if (std::string_view(d.family) == family) {
        std::string name = d.name;
        // Pads to 14 columns, so a name of 4 letters gets 10 blanks; the max keeps resize from
        // cutting a longer name.
        name.resize(std::max<std::size_t>(name.size(), 14), ' ');
        out += "    " + name + d.summary;
        if (probe && probe(d.number) == 0) out += " [not available yet]";
        out += "\n";
      }
  }
  out += "Functions of the language:\n ";
  // Starts at 1 for the blank already written at the start of the row.
  std::size_t col = 1;
  for (const auto& b : builtins()) {
    const std::string n = std::string(" ") + b.name;
    // Rows stay within 78 characters: at column 70 a name of 7 letters, 8 with its blank, still
    // fits, at 71 it starts a new row.
    if (col + n.size() > 78) out += "\n ", col = 1;
    out += n;
    col += n.size();
  }
  // The leading line break ends the last row of names, which the loop leaves open.
  out += "\nOperators: + - * / .* ./ ^ .^ ' == ~= < <= > >= & | && || !, ranges a:b and a:step:b,\n"
         "indexing x(i), x(i, j), x(:), x(end), list items l{i}, deletion x(i) = []; complex numbers 2i;\n"
         "blocks if/elseif/else/end, for/end, while/end, break, continue; functions\n"
         "function [a, b] = name(x, y) ... end (return leaves one); comments after #, % or //.\n";
  return out;
}

std::string usage_text(const CommandProbe& probe) {
  return "usage: sarnel [--lib LIBRARY] [SCRIPT.srn [ARG ...]]\n"
         "       sarnel [--lib LIBRARY] -e 'STATEMENTS' [ARG ...]\n"
         "       sarnel --help\n"
         "\n"
         "Runs sarnel statements: a script file, the text given with -e, or, without either, an\n"
         "interactive session (or the standard input when it is not a terminal). A script's\n"
         "arguments are the list `args` (args{1} is the first). An error stops a script with\n"
         "exit status 1; an interactive session reports it and goes on. Ctrl-C stops the running\n"
         "statement or command: a session goes back to its prompt, a script stops with status 130.\n"
         "A command that runs for more than half a second shows its progress on the terminal.\n"
         "\n"
         "  -e TEXT        run TEXT instead of a script\n"
         "  -i             interactive session even when the input is not a terminal\n"
         "  --lib LIBRARY  load this libvortane.so instead of the one of the build\n"
         "  --quiet        show no progress bar\n"
         "  -h, --help     show this text\n"
         "\n"
         "Example:  sarnel -e '[hx, hu] = bbch(0:4, [0 1 0.5 1.5 0])'\n"
         "In the language, help lists the commands and functions and help(name) describes one.\n"
         "\n" + help_index(probe);
}

// No lookup takes place: a name that is no command gives 1 too.
int command_outputs_of_bare_call(std::string_view name) { return name == "beep" ? 0 : 1; }

}  // namespace sarnel::lang
