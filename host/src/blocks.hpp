// Sizes of the host blocks and the host's own hooks into its recorder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sarnel/host.hpp"
#include "vortane/host_abi.h"

namespace sarnel::detail {

inline constexpr std::size_t kComWords = 16;
inline constexpr std::size_t kAddrBase = VORTANE_VSTK_ADDR_BASE;  // vstk_[kAddrBase + k] is varAddr[k]
inline constexpr int kCommandCount = 42;
inline constexpr std::size_t kVstkWords = kAddrBase + Host::kMaxVariables + 2;
inline const std::size_t& kStackCapacity = Host::kMaxStackWords;  // writable words, paged in when touched

void record_error(std::string message);

// madvise over the whole huge pages (2 MiB) inside [begin, end); nothing when there are none.
inline constexpr std::size_t kHugePage = std::size_t{1} << 21;
void advise_huge_pages(const void* begin, const void* end, int advice);

}  // namespace sarnel::detail
