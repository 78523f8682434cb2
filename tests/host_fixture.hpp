// A stand-in host shared by the command tests of one test program, small helpers to read its
// results, and the one helper for tables of refused calls.
//
// What goes where: an engine test calls the exported routines directly (their results, their
// argument checks and the diagnostic lines they write); a command test calls through the host
// (inputs read from host values, the command's own messages, outputs and their layout, what
// reaches the host). A command test does not re-check an engine's arithmetic beyond showing
// that the command hands it the right data and returns what it computed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sarnel/host.hpp"

namespace vortane::testing {

// The host of this test program (created once: the host blocks are process-wide).
inline sarnel::Host& host() {
  static sarnel::Host h(sarnel::Host::kDefaultStackWords, VORTANE_LIBRARY_PATH);
  return h;
}

using sarnel::Value;

// A call that a command refuses: its inputs, the number of outputs asked for, the one message.
struct Refusal {
  std::vector<Value> in;
  int nout;
  std::string message;
};

// The same for a table over several commands.
struct CommandRefusal {
  const char* command;
  std::vector<Value> in;
  int nout;
  std::string message;
};

// Fixture for command tests: a host holding one variable below the inputs, which every call
// must leave as it was, as it must the host's permanent area.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host().clear_held();
    host().hold(kept_);
  }
  void TearDown() override {
    const auto held = host().held();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0], kept_) << "a call overwrote a variable below its inputs";
    EXPECT_TRUE(host().permanent_intact()) << "a call overwrote the host's permanent area";
  }

  sarnel::Result call(const char* name, const std::vector<sarnel::Value>& in, int nout) {
    return host().call(name, in, nout);
  }

  // The single error message of a failed call.
  static std::string error_of(const sarnel::Result& r) {
    return r.errors.size() == 1 ? r.errors[0] : "<" + std::to_string(r.errors.size()) + " errors>";
  }

  // Each call of the table is refused with exactly its message, reported as the host reports a
  // command's error, and pushes nothing. Engine lines written meanwhile are not judged here.
  void expect_refusals(const char* command, const std::vector<Refusal>& table) {
    for (const auto& c : table) expect_refused(command, c.in, c.nout, c.message);
  }
  void expect_refusals(const std::vector<CommandRefusal>& table) {
    for (const auto& c : table) expect_refused(c.command, c.in, c.nout, c.message);
  }

  sarnel::Value kept_ = sarnel::Value::list({sarnel::Value::row({1.5, -2.5}), sarnel::Value::string("kept")});

 private:
  void expect_refused(const char* command, const std::vector<Value>& in, int nout, const std::string& message) {
    ::testing::internal::CaptureStderr();
    const auto r = call(command, in, nout);
    ::testing::internal::GetCapturedStderr();
    const std::string where = std::string(command) + ", " + std::to_string(in.size()) + " inputs, " +
                              std::to_string(nout) + " outputs: " + message;
    EXPECT_EQ(error_of(r), message) << where;
    EXPECT_NE(r.console.find("ERROR IN INTERFACE ROUTINE"), std::string::npos) << where;
    EXPECT_EQ(r.pushed, 0) << where;
    EXPECT_TRUE(r.outputs.empty()) << where;
  }
};

}  // namespace vortane::testing
