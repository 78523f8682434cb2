/*
 * Turns a command's optional inputs into checked values. The first fault is reported through the
 * command, and an empty optional or false tells the caller to stop; an absent input keeps the
 * caller's default.
 */
#include "grain/command_inputs.hpp"

#include <cstdio>

#include "support/progress.hpp"
#include "vortane/oscillation.h"

namespace vortane::grain {

using entry::Command;

std::optional<Scales> read_scales(const Command& cmd, int k, Scales given) {
  if (cmd.present(k)) {
    auto v = cmd.real(k, Message(cmd, "The vector: [S_min S_max J] must be a numeric matrix\n"),
                      Message(cmd, "The vector: [S_min S_max J] must be a real matrix\n"));
    if (!v) return std::nullopt;
    if (v->length() != 3) return cmd.fail(Message(cmd, "The vector: [S_min S_max J] is illegal\n")), std::nullopt;
    given = {(*v)[0], (*v)[1], entry::count16((*v)[2])};
  }
  // Written negated so that a NaN, which fails every comparison, is refused too. Defaults pass
  // through these checks as well. For example, [4 2 3] passes here but is refused next, since 2 <
  // 4.
  if (!(given.s_min >= 1.0)) return cmd.fail(Message(cmd, "The minimum size: S_min must be >=1.\n")), std::nullopt;
  if (!(given.s_max >= given.s_min))
    return cmd.fail(Message(cmd, "The maximum size: S_max must be >=S_min\n")), std::nullopt;
  if (given.J < 1) return cmd.fail(Message(cmd, "The # of scales: J must be >=1\n")), std::nullopt;
  return given;
}

bool read_keyword(const Command& cmd, int k, const char* name, int (*parse)(const char*, int*), int* code) {
  if (!cmd.present(k)) return true;
  // A longer message is cut to 95 characters, never written past the buffer.
  char not_string[96], illegal[96];
  std::snprintf(not_string, sizeof not_string, "%s: The string: %s must be a string\n", cmd.name(), name);
  std::snprintf(illegal, sizeof illegal, "%s: The string: %s is illegal\n", cmd.name(), name);
  auto text = cmd.string(k, not_string);
  if (!text) return false;
  if (!parse(text.get(), code)) return cmd.fail(illegal), false;
  return true;
}

bool read_oscillation(const Command& cmd, int k, int* osc, double* p) {
  if (!cmd.present(k)) return true;
  auto text = cmd.string(k, Message(cmd, "The string: oscstr must be a string\n"));
  if (!text) return false;
  // The range of p is left to the caller: fch1d tests p >= 1 afterwards.
  if (!MFAM_oscstr(text.get(), osc, p)) return cmd.fail(Message(cmd, "The string: oscstr is illegal\n")), false;
  return true;
}

// The row layout returns only failure, so the stop flag tells the two causes apart.
int rows_failed(const Command& cmd) { return progress::stopped() ? cmd.interrupted() : cmd.malloc_error(); }

}  // namespace vortane::grain
