// Checks shared by the grain command tests: tables of ill-formed calls, each with the one message
// it is refused with, and results laid out one row per scale.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "host_fixture.hpp"

namespace grain_cases {

// A call (inputs, number of outputs) and the message that refuses it.
struct Check {
  std::vector<vortane::testing::Value> in;
  int nout;
  const char* message;
};

class RefusalTest : public vortane::testing::CommandTest {
 protected:
  // Each call of the table fails with exactly its message and gives no output.
  void expect_refusals(const char* command, const std::vector<Check>& checks) {
    for (const auto& c : checks) {
      testing::internal::CaptureStderr();
      auto r = call(command, c.in, c.nout);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(error_of(r), c.message) << command << ", " << c.in.size() << " inputs, " << c.nout << " outputs";
      EXPECT_TRUE(r.outputs.empty()) << c.message;
    }
  }
};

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
