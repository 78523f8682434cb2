// Layout of the packed arrays of the partial fits (on the first 2, 3, ..., n points): fit i
// (1 ... n-1) starts at packed_offset(i), and n points need packed_length(n) values, for the
// engine that fills them and the command that allocates them alike.
#pragma once

#include <cstddef>

namespace vortane {

// n >= 1.
inline std::size_t packed_offset(std::size_t i) { return (i + 2) * (i - 1) / 2; }
inline std::size_t packed_length(std::size_t n) { return packed_offset(n); }

}  // namespace vortane
