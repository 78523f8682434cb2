// Input reads shared by the grain commands (mch1d, fch1d, cfg1d, mcfg1d, fcfg1d): their
// messages are the command's name followed by a fixed text, so one reader serves them all.
#pragma once

#include <optional>

#include "bridge/entry.hpp"

namespace vortane::grain {

// A message of the command, "<name>: <text>".
using entry::Message;

// The box sizes and the number of scales of [S_min S_max J].
struct Scales {
  double s_min;
  double s_max;
  short J;
};

// The optional vector [S_min S_max J] at input k (given: the default), with its checks in order:
// numeric, real, three elements, S_min >= 1, S_max >= S_min, J (16-bit) >= 1.
std::optional<Scales> read_scales(const entry::Command& cmd, int k, Scales given);

// The optional keyword `name` at input k, parsed by parse into *code (left at its default when
// the input is absent); false after reporting "<name>: The string: <name> must be a string" or
// "... is illegal".
bool read_keyword(const entry::Command& cmd, int k, const char* name, int (*parse)(const char*, int*), int* code);

// The optional oscillation keyword oscstr at input k, parsed by MFAM_oscstr into *osc and *p
// (both left at their defaults when the input is absent); false after reporting "<name>: The
// string: oscstr must be a string" or "... is illegal".
bool read_oscillation(const entry::Command& cmd, int k, int* osc, double* p);

// Ends a command whose outputs could not be laid out in rows: its progress handler stopped it,
// or the scratch of the rearrangement could not be had. Returns 0.
int rows_failed(const entry::Command& cmd);

}  // namespace vortane::grain
