// What the library refuses about a call before it spends anything on it: outputs that cannot fit
// the host's stack (refused before they are made, with the host stack's own message, the size
// needed kept for vortane_stack_needed), more outputs than a command makes, and records that
// claim more than their place on the stack.
//
// In the sanitizer build this program runs with an allocation cap (tests/CMakeLists.txt): a
// command that allocates or computes for a refused output fails there with "malloc error" or
// an abort instead of the refusal.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "vortane/commands.h"
#include "vortane/runtime.h"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::host;
using vortane::testing::Value;

class CallLimits : public CommandTest {};

constexpr const char* kNoStack = "Sorry, No more Stack free";

std::vector<double> sine(int n, double step = 1) {
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = std::sin((i + 1) * step);
  return x;
}

std::vector<double> ramp(int n) {
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = i + 1;
  return x;
}

// Peak resident memory of the process so far, in MB.
double peak_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A GIF whose image descriptor claims width x height pixels, with one data sub-block.
std::string claimed_gif(int width, int height) {
  std::string g = "GIF89a";
  g += {1, 0, 1, 0, static_cast<char>(0x80), 0, 0};  // screen: 2 colours in the global table
  g += {0, 0, 0, static_cast<char>(0xff), static_cast<char>(0xff), static_cast<char>(0xff)};
  g += {0x2c, 0, 0, 0, 0, static_cast<char>(width & 0xff), static_cast<char>(width >> 8),
        static_cast<char>(height & 0xff), static_cast<char>(height >> 8), 0};
  g += {2, 2, 0x44, 0x01, 0, 0x3b};
  return g;
}

std::string write_gif(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST_F(CallLimits, OutputsThatCannotFitTheStackAreRefusedBeforeTheyAreMade) {
  // The partial fits of 20 000 points need two packed outputs of 2e8 values (1.6 GB each),
  // far beyond the stack, whether or not they are asked for ("ml" weighs its fit by them);
  // "mls" asked for its slopes alone computes no packed output.
  const auto x = ramp(20000);
  for (const char* kind : {"ml", "mls"})
    for (int nout : {1, 3}) {
      auto r = call("monolr", {Value::row(x), Value::row(x), Value::string(kind)}, nout);
      if (std::string(kind) == "mls" && nout == 1) {
        ASSERT_TRUE(r.ok()) << error_of(r);
        EXPECT_EQ(r.outputs[0].size(), x.size());
        EXPECT_EQ(r.outputs[0].re[x.size() - 1], 1.0);
        continue;
      }
      EXPECT_EQ(error_of(r), kNoStack) << kind << ", " << nout;
      EXPECT_EQ(r.pushed, 0);
      // What was needed: at least the 1.6 GB output, and more than the host's whole stack.
      EXPECT_GT(vortane_stack_needed(), 1.6e9);
      EXPECT_GT(vortane_stack_needed(), 8.0 * sarnel::Host::kDefaultStackWords);
    }
  // Those that fit still come back, and a call that was not refused for want of stack says 0.
  auto r = call("monolr", {Value::row({0, 1, 2}), Value::row({1, 3, 5}), Value::string("mls")}, 1);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.outputs[0].size(), 3u);
  EXPECT_EQ(vortane_stack_needed(), 0.0);
  call("bbch", {Value::row({1, 2})}, 2);
  EXPECT_EQ(vortane_stack_needed(), 0.0);
}

TEST_F(CallLimits, OutputsThatFitAloneButNotTogetherAreRefused) {
  // cwt's coefficients (real, 64 x 40 000: 20 MB) fit the 32 MB stack; with its two rows of
  // scales they still do; a complex transform of the same size (41 MB) does not.
  const auto x = sine(40000, 0.01);
  auto real = call("cwt", {Value::row(x), Value::scalar(0.1), Value::scalar(0.4), Value::scalar(64)}, 3);
  ASSERT_TRUE(real.ok()) << error_of(real);
  auto complex = call("cwt", {Value::row(x), Value::scalar(0.1), Value::scalar(0.4), Value::scalar(64), Value::scalar(2)}, 1);
  EXPECT_EQ(error_of(complex), kNoStack);
  EXPECT_EQ(complex.pushed, 0);
  EXPECT_EQ(vortane_stack_needed(), 16.0 + 16.0 * 64 * 40000 + 8);  // with the reserve word
}

// Small requests for outputs of gigabytes: each is refused at once, before the command
// allocates or computes anything for them.
struct Costly {
  const char* what;
  std::function<sarnel::Result()> run;
  std::string message;
};

TEST_F(CallLimits, SmallRequestsForHugeOutputsAreRefusedAtOnce) {
  const Value qmf = Value::row({0, 1, 0.7071, 0.7071});
  const Value points = Value::matrix_rows({{0, 0}, {0.5, 1}, {1, 0.2}});
  const std::string huge_gif = write_gif("claims_16384x16384.gif", claimed_gif(16384, 16384));
  std::vector<double> wt(64, 0.5);
  wt[0] = std::pow(2.0, 31);  // claims a signal of 2^31 values
  wt[1] = 4;
  const std::vector<Costly> cases = {
      {"Morlet cwt of 1e6 scales",
       [&] { return host().call("cwt", {Value::row(sine(100)), Value::scalar(0.01), Value::scalar(0.4), Value::scalar(1e6), Value::scalar(2)}, 1); },
       kNoStack},
      {"Mexican hat cwt of 1e6 scales",
       [&] { return host().call("cwt", {Value::row(sine(100)), Value::scalar(0.01), Value::scalar(0.4), Value::scalar(1e6)}, 1); },
       kNoStack},
      {"cwt of 1e9 scales",
       [&] { return host().call("cwt", {Value::row(sine(2, 1.0 / 3)), Value::scalar(0.01), Value::scalar(0.4), Value::scalar(1e9)}, 1); },
       kNoStack},
      {"FWT of 1e9 levels",
       [&] { return host().call("FWT", {Value::row(sine(64)), Value::scalar(1e9), qmf}, 1); }, kNoStack},
      {"readgif of a claimed 16384 x 16384 image",
       [&] { return host().call("readgif", {Value::string(huge_gif)}, 1); }, kNoStack},
      {"sgifs of 31 levels",
       [&] { return host().call("sgifs", {points, Value::row({0.5, 0.5}), Value::scalar(31)}, 3); }, kNoStack},
      {"sgifs of 1e9 levels",
       [&] { return host().call("sgifs", {points, Value::row({0.5, 0.5}), Value::scalar(1e9)}, 3); }, kNoStack},
      {"fif of 2^31 points",
       [&] { return host().call("fif", {points, Value::row({0.5, 0.5}), Value::scalar(std::pow(2.0, 31))}, 2); }, kNoStack},
      {"wave2gifs of a 2^31 transform",
       [&] { return host().call("wave2gifs", {Value::row(wt), Value::row({5, 9, 13, 17}), Value::row({4, 4, 4, 4}), Value::scalar(0.1), Value::scalar(10)}, 5); },
       kNoStack},
      {"mcfg1d of 32000 scales",
       [&] { return host().call("mcfg1d", {Value::row(std::vector<double>(8192, 1.0 / 8192)), Value::row({1, 8192, 32000})}, 2); },
       kNoStack},
      {"monolr ml of 1e5 points",
       [&] { return host().call("monolr", {Value::row(ramp(100000)), Value::row(ramp(100000)), Value::string("ml")}, 1); },
       kNoStack},
  };
  for (const auto& c : cases) {
    const double before = peak_mb();
    const auto r = c.run();
    EXPECT_EQ(error_of(r), c.message) << c.what;
    EXPECT_EQ(r.pushed, 0) << c.what;
    EXPECT_GT(vortane_stack_needed(), 8.0 * sarnel::Host::kDefaultStackWords) << c.what;
    EXPECT_LT(peak_mb() - before, 100.0) << c.what;
  }
}

TEST_F(CallLimits, ARecordClaimingMoreThanItsPlaceIsRefused) {
  // A numeric header claiming 2^25 elements, followed by two.
  const Value liar = Value::raw_record({1, 1, 1 << 25, 0, 0, 0, 0, 0});
  auto r = call("bbch", {liar, Value::row({1, 2})}, 2);
  EXPECT_EQ(error_of(r), "bbch: input 1 is not a valid host value (it claims more than its place)\n");
  r = call("bbch", {Value::row({1, 2}), Value::list({liar})}, 2);
  EXPECT_EQ(error_of(r), "bbch: input 2 is not a valid host value (it claims more than its place)\n");
}

// One valid call of each command, with the largest number of outputs it makes.
struct FullCall {
  const char* name;
  std::function<std::vector<Value>()> inputs;
  int max_outputs;
};

Value out(const char* name, const std::vector<Value>& in, int nout, int k) {
  auto r = host().call(name, in, nout);
  EXPECT_TRUE(r.ok()) << name << ": " << (r.errors.empty() ? "" : r.errors[0]);
  return r.ok() ? r.outputs[static_cast<std::size_t>(k)] : Value::scalar(0);
}

std::vector<FullCall> full_calls() {
  const Value qmf = Value::row({0, 1, 0.7071, 0.7071});
  const Value points = Value::matrix_rows({{0, 0}, {0.5, 1}, {1, 0.2}});
  const Value w2 = Value::matrix_rows({{0.1, 0.2}, {0.3, 0.4}});
  const Value mu = Value::row(std::vector<double>(64, 1.0 / 64));
  auto s = [](const char* t) { return Value::string(t); };
  auto n = [](double v) { return Value::scalar(v); };
  auto fwt = [=](int k) { return out("FWT", {Value::row(sine(64)), n(5), qmf}, 3, k); };
  auto gifs = [=] { return out("wave2gifs", {fwt(0), fwt(1), fwt(2), n(0.1), n(10)}, 1, 0); };
  const std::string gif = write_gif("one_pixel.gif", claimed_gif(1, 1));
  return {
      {"beep", [] { return std::vector<Value>{}; }, 0},
      {"bbch", [] { return std::vector<Value>{Value::row({1, 2, 3, 4}), Value::row({1, 3, 2, 4})}; }, 2},
      {"linearlt", [] { return std::vector<Value>{Value::row({0, 1, 2, 3}), Value::row({0, 1, 1, 0})}; }, 4},
      {"lepskiiap", [] { return std::vector<Value>{Value::row(ramp(8))}; }, 6},
      {"monolr", [] { return std::vector<Value>{Value::row(ramp(8)), Value::row(ramp(8)), Value::string("mls")}; }, 5},
      {"cwt", [=] { return std::vector<Value>{Value::row(sine(32)), n(0.1), n(0.4), n(4)}; }, 3},
      {"alphagifs", [=] { return std::vector<Value>{Value::row(sine(16)), s("slope")}; }, 2},
      {"sgifs", [=] { return std::vector<Value>{points, Value::row({0.5, 0.5}), n(3)}; }, 3},
      {"prescalpha", [=] { return std::vector<Value>{points, Value::row({0.5, 0.5}), n(2)}; }, 2},
      {"fif", [=] { return std::vector<Value>{points, Value::row({0.5, 0.5}), n(10)}; }, 2},
      {"binom", [=] { return std::vector<Value>{n(0.3), s("meas"), n(4)}; }, 2},
      {"sbinom", [=] { return std::vector<Value>{s("unifmeas"), n(4)}; }, 2},
      {"multim1d", [=] { return std::vector<Value>{n(2), Value::row({0.3, 0.7}), s("meas"), n(4)}; }, 2},
      {"multim2d", [=] { return std::vector<Value>{n(2), n(2), w2, s("meas"), n(2)}; }, 3},
      {"smultim1d", [=] { return std::vector<Value>{n(2), s("unifmeas"), n(4)}; }, 2},
      {"smultim2d", [=] { return std::vector<Value>{n(2), n(2), s("unifmeas"), n(2)}; }, 3},
      {"readgif", [=] { return std::vector<Value>{s(gif.c_str())}; }, 2},
      {"FWT", [=] { return std::vector<Value>{Value::row(sine(16)), n(2), qmf}; }, 3},
      {"IWT", [=] { return std::vector<Value>{fwt(0)}; }, 1},
      {"WTDwnHi", [=] { return std::vector<Value>{Value::row(sine(16)), qmf}; }, 1},
      {"WTDwnLo", [=] { return std::vector<Value>{Value::row(sine(16)), qmf}; }, 1},
      {"fch1d", [=] { return std::vector<Value>{Value::row(sine(64)), Value::row({1, 4, 2})}; }, 2},
      {"fcfg1d", [=] { return std::vector<Value>{Value::row(sine(64))}; }, 6},
      {"mch1d", [=] { return std::vector<Value>{mu}; }, 3},
      {"mcfg1d", [=] { return std::vector<Value>{mu}; }, 6},
      {"cfg1d",
       [=] { return std::vector<Value>{out("mch1d", {mu, Value::row({1, 4, 2})}, 1, 0), Value::row({1.0 / 64, 4.0 / 64})}; }, 4},
      {"FWT2D", [=] { return std::vector<Value>{Value::matrix(8, 8, std::vector<double>(64, 1)), n(2), qmf}; }, 3},
      {"IWT2D", [=] { return std::vector<Value>{out("FWT2D", {Value::matrix(8, 8, std::vector<double>(64, 1)), n(2), qmf}, 1, 0)}; }, 1},
      {"mdzq1d", [=] { return std::vector<Value>{mu, Value::row({1, 2})}; }, 2},
      {"mdzq2d", [=] { return std::vector<Value>{Value::matrix(8, 8, std::vector<double>(64, 1.0 / 64)), Value::row({1, 2})}; }, 2},
      {"reynitq", [=] { return std::vector<Value>{Value::matrix(3, 2, std::vector<double>(6, 1)), Value::row({1, 2}), Value::row({1, 2, 4})}; }, 2},
      {"mdfl1d", [=] { return std::vector<Value>{mu, Value::row({0, 1, 2})}; }, 5},
      {"sim_stable", [=] { return std::vector<Value>{n(1.5), n(0), n(0), n(1), n(20)}; }, 2},
      {"McCulloch", [=] { return std::vector<Value>{Value::row(sine(40))}; }, 2},
      {"Koutrouvelis", [=] { return std::vector<Value>{Value::row(sine(40))}; }, 4},
      {"stable_sm", [=] { return std::vector<Value>{Value::row(sine(40)), Value::row(sine(40, 0.7))}; }, 2},
      {"stable_test", [=] { return std::vector<Value>{n(2), Value::row(sine(40))}; }, 2},
      {"stable_cov", [=] { return std::vector<Value>{Value::row(sine(40)), Value::row(sine(40, 0.7))}; }, 1},
      {"holder2d", [=] { return std::vector<Value>{Value::matrix(8, 8, std::vector<double>(64, 1)), s("sum"), n(1)}; }, 1},
      {"gifseg", [=] { return std::vector<Value>{gifs()}; }, 4},
      {"wave2gifs", [=] { return std::vector<Value>{fwt(0), fwt(1), fwt(2), n(0.1), n(10)}; }, 5},
      {"gifs2wave", [=] { return std::vector<Value>{gifs(), fwt(0), fwt(1), fwt(2)}; }, 1},
  };
}

TEST_F(CallLimits, EveryCommandRefusesMoreOutputsThanItMakes) {
  const auto calls = full_calls();
  int rows = 0;
  for (const auto& c : calls) {
    const int number = sarnel::Host::command_number(c.name);
    ASSERT_NE(number, 0) << c.name;
    ++rows;
    testing::internal::CaptureStderr();
    const auto full = host().call(number, c.inputs(), c.max_outputs);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(full.ok()) << c.name << ": " << error_of(full);
    EXPECT_EQ(full.pushed, c.max_outputs) << c.name;
    // One more: the command itself refuses, in its own words, before pushing anything (the
    // host's own count of pushed outputs, "sarnel: ...", must not be what catches it).
    testing::internal::CaptureStderr();
    const auto more = host().call(number, c.inputs(), c.max_outputs + 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    ASSERT_EQ(more.errors.size(), 1u) << c.name;
    EXPECT_EQ(more.errors[0].find("sarnel:"), std::string::npos) << more.errors[0];
    EXPECT_NE(more.errors[0].find("output"), std::string::npos) << more.errors[0];
    EXPECT_EQ(more.pushed, 0) << c.name;
    EXPECT_TRUE(more.outputs.empty()) << c.name;
    EXPECT_EQ(more.top_after, more.top_before - static_cast<int>(c.inputs().size()) + c.max_outputs + 1) << c.name;
  }
  int commands = 0;
#define VORTANE_COUNT_ROW(number, name) ++commands;
  VORTANE_COMMAND_LIST(VORTANE_COUNT_ROW)
#undef VORTANE_COUNT_ROW
  EXPECT_EQ(rows, commands) << "a command without its row";
}

}  // namespace
