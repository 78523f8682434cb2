// Every command under a stream of ill-formed calls: wrong kinds of values, complex numbers,
// empty and non-finite data, strings and lists, any number of inputs and outputs. Whatever the
// call, the library must answer (an error or its outputs), never crash, and never touch the
// host's variable below the inputs or its permanent area (the fixture checks both; the
// sanitizer build checks every access).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "host_fixture.hpp"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::host;
using vortane::testing::Value;

Value any_value(std::mt19937& rng) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::uniform_int_distribution<int> pick(0, 11);
  switch (pick(rng)) {
    case 0: return Value::matrix(0, 0, {});
    case 1: return Value::matrix(1, 0, {});
    case 2: return Value::scalar(std::uniform_real_distribution<double>(-5, 40)(rng));
    case 3: return Value::row({nan, 1, inf});
    case 4: return Value::column({1, 2, 3, 4});
    case 5: return Value::row({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8});
    case 6: return Value::matrix_rows({{1, 2, 3}, {4, 5, 6}});
    case 7: return Value::complex_matrix(1, 2, {1, 2}, {3, 4});
    case 8: return Value::string(std::uniform_int_distribution<int>(0, 1)(rng) ? "ls" : "no such keyword");
    case 9: return Value::string_matrix(1, 2, {"a", "b"});
    case 10: return Value::list({Value::scalar(1), Value::string("x")});
    default: return Value::raw_record({99, 0, 0, 0});
  }
}

class Robustness : public CommandTest {};

TEST_F(Robustness, IllFormedCallsAreAnsweredWithoutHarm) {
  std::mt19937 rng(20261222);
  int answered = 0;  // calls that ran to their outputs
  for (int number = 2; number <= 42; ++number) {
    for (int trial = 0; trial < 60; ++trial) {
      std::vector<Value> inputs(static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 7)(rng)));
      for (auto& v : inputs) v = any_value(rng);
      const int nout = std::uniform_int_distribution<int>(-1, 12)(rng);
      testing::internal::CaptureStderr();
      const auto r = host().call(number, inputs, nout);
      testing::internal::GetCapturedStderr();
      const int wanted = nout < 0 ? 0 : nout;
      EXPECT_EQ(r.top_after, r.top_before - static_cast<int>(inputs.size()) + wanted);
      if (r.ok()) {
        ++answered;
        EXPECT_EQ(r.outputs.size(), static_cast<std::size_t>(wanted)) << sarnel::Host::command_name(number);
      } else {
        for (const auto& e : r.errors) EXPECT_EQ(e.find("sarnel:"), std::string::npos) << e;
      }
    }
  }
  EXPECT_GT(answered, 0) << "the stream never reached a computation";
}

}  // namespace
