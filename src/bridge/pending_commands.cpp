// Entry functions of the commands that this build does not provide yet: each reports so
// through the host and pushes nothing. A command's line goes when its subsystem brings it.
#include "bridge/entry.hpp"
#include "vortane/commands.h"

#define VORTANE_PENDING(name) \
  VORTANE_API int VRT_##name(void) { return vortane::entry::not_available(#name); }

// ifs

// stable

// image
