// The dispatcher through the stand-in host: beep, command numbers outside the table, commands
// that this build does not provide, and where topVar ends.
#include <gtest/gtest.h>

#include "host_fixture.hpp"
#include "vortane/commands.h"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::host;
using vortane::testing::Value;

class Dispatcher : public CommandTest {};

TEST_F(Dispatcher, BeepChecksNothingAndPushesNothing) {
  testing::internal::CaptureStderr();
  auto r = host().call(1, {Value::scalar(1), Value::string("x")}, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\a\n");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.top_after, r.top_before - 2);
}

TEST_F(Dispatcher, NumbersOutsideTheTableAreRefused) {
  for (int number : {0, 43, -1, 1000000}) {
    auto r = host().call(number, {Value::scalar(1)}, 1);
    ASSERT_EQ(r.errors.size(), 1u) << number;
    EXPECT_EQ(r.errors[0], "vortane: there is no command number " + std::to_string(number) + "\n");
    EXPECT_TRUE(r.outputs.empty());
  }
}

TEST_F(Dispatcher, EveryCommandIsBuilt) {
  for (int number = 2; number <= 42; ++number) {
    testing::internal::CaptureStderr();
    auto r = host().call(number, {}, 1);
    testing::internal::GetCapturedStderr();
    for (const auto& e : r.errors) EXPECT_EQ(e.find("not available"), std::string::npos) << e;
  }
}

// The host keeps its own table of names; it must agree with the library's, name by name.
TEST(CommandTable, HostAndLibraryAgreeOnEveryNumber) {
  int count = 0;
#define VORTANE_CHECK_ROW(number, name)                                   \
  EXPECT_STREQ(sarnel::Host::command_name(number), #name) << number;      \
  EXPECT_EQ(sarnel::Host::command_number(#name), number) << #name;        \
  ++count;
  VORTANE_COMMAND_LIST(VORTANE_CHECK_ROW)
#undef VORTANE_CHECK_ROW
  EXPECT_EQ(count, 42);
  EXPECT_EQ(sarnel::Host::command_name(0), nullptr);
  EXPECT_EQ(sarnel::Host::command_name(43), nullptr);
}

TEST_F(Dispatcher, CommandNamesAndNumbers) {
  EXPECT_EQ(sarnel::Host::command_number("beep"), 1);
  EXPECT_EQ(sarnel::Host::command_number("mcfg1d"), 25);
  EXPECT_EQ(sarnel::Host::command_number("gifs2wave"), 42);
  EXPECT_EQ(sarnel::Host::command_number("nothing"), 0);
}

}  // namespace
