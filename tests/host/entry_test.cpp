// The helper layer's shared reads as commands of different families meet them: one definition
// of a vector (one row or one column, an empty 1 x 0 row or 0 x 1 column included, of length 0),
// whatever the family's message style.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.hpp"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::Value;

class Entry : public CommandTest {};

struct VectorCase {
  const char* name;
  std::vector<Value> inputs;
  std::string error;  // empty: the call succeeds with a 1 x 0 first output
};

TEST_F(Entry, TwoDefinitionsOfAVector) {
  const Value qmf = Value::row({0, 1, 0.7071, 0.7071});
  const std::vector<VectorCase> cases = {
      // The wavelet and cascade commands take a matrix whose smaller dimension is 1: an empty
      // row or column is not one.
      {"WTDwnLo", {Value::matrix(1, 0, {}), qmf}, "WTUpLow : The input signal must be a (1xN) or (Nx1) matrix\n"},
      {"WTDwnHi", {Value::matrix(0, 1, {}), qmf}, "WTUpLow : The input signal must be a (1xN) or (Nx1) matrix\n"},
      {"multim1d", {Value::scalar(2), Value::row({0.3, 0.7}), Value::string("Reyni"), Value::matrix(1, 0, {})},
       "multim1d: The exponents: q must be a real vector\n"},
      {"WTDwnLo", {Value::matrix(2, 0, {}), qmf}, "WTUpLow : The input signal must be a (1xN) or (Nx1) matrix\n"},
      {"binom", {Value::scalar(0.3), Value::string("part"), Value::matrix(0, 0, {}), Value::row({1, 2})},
       "binom: The resolutions: vn must be a real vector\n"},
      {"FWT", {Value::matrix_rows({{1, 2}, {3, 4}}), Value::scalar(1), qmf},
       "DWT : The input signal must be a (1xN) or (Nx1) matrix\n"},
      // The stable commands take one of height 1 or width 1: an empty row is a vector of length 0,
      // and each command judges the length itself.
      {"McCulloch", {Value::matrix(1, 0, {})}, "McCulloch : The sample must hold at least 11 values\n"},
      {"McCulloch", {Value::matrix(0, 2, {})}, " McCulloch : The dimension of the first input must be  n*1 or 1*n"},
  };
  for (const auto& c : cases) {
    const auto r = call(c.name, c.inputs, 1);
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << c.name << ": " << error_of(r);
      EXPECT_EQ(r.outputs[0].size(), 0u) << c.name;
    } else {
      EXPECT_EQ(error_of(r), c.error) << c.name;
    }
  }
}

}  // namespace
