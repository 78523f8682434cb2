// The J-row layout of the grain commands' outputs.
//
// The engines write J blocks of n values, block j for scale j (value k of scale j at j n + k).
// A command gives them to the host as a J x n matrix, whose column-major storage holds value k of
// scale j at k J + j. The rearrangement is a copy: the values keep every bit.
#pragma once

#include <cstddef>

#include "support/work_array.hpp"

namespace vortane::grain {

// Writes the J blocks of n values at blocks as the storage of a J x n matrix at rows (the two
// must not overlap). Runs on the pool for large blocks; false when the command was stopped.
bool blocks_to_rows(const double* blocks, std::size_t J, std::size_t n, double* rows) noexcept;

// The other way: row j of the matrix whose column-major storage at rows has rows `stride`
// apart (stride >= J) as block j of blocks; false when the command was stopped.
bool rows_to_blocks(const double* rows, std::size_t stride, std::size_t J, std::size_t n, double* blocks) noexcept;

// The same in place, through scratch (J n values, made here when it is empty and kept for the
// caller's next use); false when the scratch cannot be had or the command was stopped.
bool blocks_to_rows_in_place(double* data, std::size_t J, std::size_t n, WorkArray<double>& scratch) noexcept;

}  // namespace vortane::grain
