// Reading the sample vectors of the stable-law commands.
#pragma once

#include <optional>

#include "bridge/entry.hpp"

namespace vortane::stable {

// The first element of numeric input k, read as a number; not_number when the input is not
// numeric or is empty.
std::optional<double> first_number(const entry::Command& cmd, int k, const char* not_number) noexcept;

// Refuses, with "<name> : <what>" messages, a sample that the quantile estimator cannot take:
// fewer than 11 values, or a NaN or an infinity. what names the sample ("The sample",
// "The first input"...).
bool check_quantile_sample(const entry::Command& cmd, const double* x, int n, const char* what) noexcept;

}  // namespace vortane::stable
