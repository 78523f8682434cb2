// Inputs written onto the stack by their caller (Host::call_inputs): the same records, and so the
// same results, as the Values they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host_fixture.hpp"

namespace {

using sarnel::Input;
using sarnel::NumericInput;
using vortane::testing::CommandTest;
using vortane::testing::host;
using vortane::testing::Value;

// A numeric input that writes v's parts.
NumericInput written(const Value& v) {
  NumericInput in;
  in.rows = v.rows;
  in.cols = v.cols;
  in.complex = v.complex;
  in.fill = [&v](double* re, double* im) {
    std::copy(v.re.begin(), v.re.end(), re);
    if (im) std::copy(v.im.begin(), v.im.end(), im);
  };
  return in;
}

class CallInputs : public CommandTest {};

TEST_F(CallInputs, WrittenInputsAreTheRecordsOfTheirValues) {
  for (const Value& v : {Value::matrix(2, 3, {1, 2, 3, 4, 5, 6}), Value::complex_matrix(1, 2, {1, 2}, {-1, 0.5}),
                         Value::row({}), Value::scalar(-0.0)}) {
    const NumericInput in = written(v);
    std::vector<std::int64_t> words(sarnel::record_size(in) / 8, -1);
    ASSERT_EQ(sarnel::record_size(in), sarnel::record_size(v));
    sarnel::encode_into(in, words.data());
    EXPECT_EQ(words, sarnel::encode(v));
  }
}

TEST_F(CallInputs, ACallMixingBothKindsGivesTheResultOfValues) {
  const Value x = Value::row({0, 1, 2, 3, 4}), u = Value::row({0, 1, 0.5, 1.5, 0});
  const NumericInput wx = written(x);
  const auto want = host().call("bbch", {x, u}, 2);
  const auto got = host().call_inputs(sarnel::Host::command_number("bbch"), {Input(&wx), Input(&u)}, 2);
  ASSERT_TRUE(want.ok() && got.ok());
  EXPECT_EQ(got.outputs, want.outputs);
}

}  // namespace
