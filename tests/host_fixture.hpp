// A stand-in host shared by the command tests of one test program, and small helpers to read
// its results.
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

  sarnel::Value kept_ = sarnel::Value::list({sarnel::Value::row({1.5, -2.5}), sarnel::Value::string("kept")});
};

using sarnel::Value;

}  // namespace vortane::testing
