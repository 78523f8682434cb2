// What the host and the bridge refuse about a call: outputs that cannot fit the host's stack
// (refused before they are made), records that claim more than their place on the stack, and
// outputs a command did not push.
#include <gtest/gtest.h>

#include <vector>

#include "host_fixture.hpp"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::host;
using vortane::testing::Value;

class CallLimits : public CommandTest {};

TEST_F(CallLimits, OutputsThatCannotFitTheStackAreRefusedBeforeTheyAreMade) {
  // The partial fits of 20 000 points need two packed outputs of 2e8 values (1.6 GB each),
  // far beyond the stack, whether or not they are asked for.
  std::vector<double> x(20000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i);
  for (int nout : {1, 3}) {
    auto r = call("monolr", {Value::row(x), Value::row(x), Value::string("mls")}, nout);
    EXPECT_EQ(error_of(r).rfind("monolr: the outputs do not fit the host's free stack", 0), 0u) << error_of(r);
  }
  // Those that fit still come back.
  auto r = call("monolr", {Value::row({0, 1, 2}), Value::row({1, 3, 5}), Value::string("mls")}, 1);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.outputs[0].size(), 3u);
}

TEST_F(CallLimits, ARecordClaimingMoreThanItsPlaceIsRefused) {
  // A numeric header claiming 2^25 elements, followed by two.
  const Value liar = Value::raw_record({1, 1, 1 << 25, 0, 0, 0, 0, 0});
  auto r = call("bbch", {liar, Value::row({1, 2})}, 2);
  EXPECT_EQ(error_of(r), "bbch: input 1 is not a valid host value (it claims more than its place)\n");
  r = call("bbch", {Value::row({1, 2}), Value::list({liar})}, 2);
  EXPECT_EQ(error_of(r), "bbch: input 2 is not a valid host value (it claims more than its place)\n");
}

TEST_F(CallLimits, OutputsNotPushedAreTheHostsError) {
  testing::internal::CaptureStderr();
  auto r = host().call(1, {Value::scalar(7), Value::scalar(8)}, 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(error_of(r), "sarnel: beep gave 0 of the 1 outputs asked for");
  EXPECT_TRUE(r.outputs.empty());
  EXPECT_EQ(r.pushed, 0);
}

}  // namespace
