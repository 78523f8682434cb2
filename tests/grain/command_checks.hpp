// Checks shared by the grain command tests: results laid out one row per scale.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "host_fixture.hpp"

namespace grain_cases {

// The shared refusal tables (host_fixture.hpp).
using Check = vortane::testing::Refusal;
using RefusalTest = vortane::testing::CommandTest;

// Row j of a J x n result against block j (n values) of an engine's output.
inline void expect_rows_are_blocks(const vortane::testing::Value& out, const std::vector<double>& blocks, int J, int n,
                                   const char* what = "") {
  ASSERT_EQ(out.rows, J) << what;
  ASSERT_EQ(out.cols, n) << what;
  for (int j = 0; j < J; ++j)
    for (int k = 0; k < n; ++k)
      ASSERT_EQ(out.at(j, k), blocks[static_cast<std::size_t>(j * n + k)]) << what << ", row " << j << ", col " << k;
}

}  // namespace grain_cases
