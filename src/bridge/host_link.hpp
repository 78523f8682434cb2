// The host's blocks and operations, referenced weakly. A host always provides them; a native
// program that only calls the engine routines links the library and runs without one. The
// bridge asks host_present() before it touches the host, and works without the host's
// character conversion (codes are then the bytes themselves).
#pragma once

#include "vortane/host_abi.h"

#pragma weak com_
#pragma weak vstk_
#pragma weak stack_
#pragma weak Cout
#pragma weak cerro
#pragma weak cvstr_

namespace vortane::bridge {

inline bool host_present() {
  return com_ != nullptr && vstk_ != nullptr && stack_ != nullptr && Cout != nullptr && cerro != nullptr;
}

// cvstr_ when the host has one, else a byte-for-byte conversion.
inline void convert_text(int* n, int* codes, char* text, int* direction, long text_length) {
  if (cvstr_ != nullptr) {
    cvstr_(n, codes, text, direction, text_length);
    return;
  }
  for (int k = 0; k < *n; ++k) {
    if (*direction == 0) codes[k] = static_cast<unsigned char>(text[k]);
    else text[k] = static_cast<char>(codes[k]);
  }
}

}  // namespace vortane::bridge
