// Long commands through the host with a progress handler: stopped at their first report they
// fail as interrupted and push nothing; left to run they report a rising fraction ending at 1
// and give the very outputs of a run without a handler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "vortane/gif.h"
#include "vortane/runtime.h"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::host;
using vortane::testing::Value;
using Vec = std::vector<double>;

// Shared between a test and the handler it installs: the test sets stop before the call and reads
// fractions, kept in order of arrival, after it. It lives on the test's stack, so the handler must
// be removed before it goes out of scope.
struct Seen {
  std::vector<double> fractions;
  bool stop = false;
};

// A nonzero return asks the running command to stop. The fraction is stored before that answer is
// given, so a stopped run still leaves one entry, which the tests count.
int record(void* context, double fraction) {
  auto* seen = static_cast<Seen*>(context);
  seen->fractions.push_back(fraction);
  return seen->stop ? 1 : 0;
}

// Values in (0, 1) that are not all alike, from a small generator of the test's own.
Vec spread(std::size_t n, unsigned seed) {
  Vec v(n);
  for (auto& x : v) {
    // Unsigned arithmetic wraps, which is well defined, so a given seed yields the same values on
    // every call.
    seed = seed * 1103515245u + 12345u;
    // The shift drops the low bits, which repeat soonest in such a generator. The remainder runs
    // from 0 to 10006, so x starts at 0.05 and stays below 0.95.
    x = 0.05 + 0.9 * ((seed >> 8) % 10007) / 10007.0;
  }
  return v;
}

// Divides by the total so that the cells sum to 1 up to rounding; all are positive because spread
// never returns 0.
Vec measure(std::size_t n) {
  Vec mu = spread(n, 3);
  double total = 0;
  for (double x : mu) total += x;
  for (double& x : mu) x /= total;
  return mu;
}

Value picture(int height, int width) { return Value::matrix(height, width, spread(static_cast<std::size_t>(height * width), 5)); }

// A GIF file of a small picture, written with the library's own writer; one file per process,
// since CTest runs this program's tests side by side.
std::string gif_file() {
  static const std::string path = ::testing::TempDir() + "interrupt_test_" + std::to_string(getpid()) + ".gif";
  // Constructed after path and therefore destroyed before it, so the string is still alive when
  // the destructor removes the file at exit.
  static const struct Remover {
    ~Remover() { std::remove(path.c_str()); }
  } remover;
  std::vector<unsigned char> pixels(64 * 48);
  // Indices stay in 0..15 to fit the 16-colour palette. The k / 64 term shifts each row by one
  // more step, so a row read at the wrong offset shows up.
  for (std::size_t k = 0; k < pixels.size(); ++k) pixels[k] = static_cast<unsigned char>((k * 7 + k / 64) % 16);
  unsigned char red[16], green[16], blue[16];
  for (int k = 0; k < 16; ++k) red[k] = green[k] = blue[k] = static_cast<unsigned char>(16 * k);
  gif_handle* h = creategif(path.c_str(), pixels.data(), 64, 48, 0, 0, 16, -1, nullptr, red, green, blue);
  if (h != nullptr) {
    writegif(&h);
    fermgif(&h);
  }
  return path;
}

struct Case {
  const char* command;
  // Deferred because building inputs may itself run a command or write a file; the tests call it
  // before installing the handler, so that work is neither recorded nor stopped.
  std::function<std::vector<Value>()> inputs;
  int nout;
};

const Value kHaar = Value::row({0, 1, std::sqrt(0.5), std::sqrt(0.5)});

// The lambdas that use these locals capture them by copy, since they run after this function has
// returned.
std::vector<Case> cases() {
  const Value mu = Value::row(measure(1024));
  const Value f = Value::row(spread(1024, 11));
  const Value q = Value::row({-2, -1, 0, 1, 2, 3});
  Vec ci = spread(256, 13);
  // Maps 0.05..0.95 onto -0.72..0.72. This must come before the last two entries are set, or they
  // would be scaled too.
  for (double& x : ci) x = 1.6 * x - 0.8;
  ci[254] = 4;  // the depth, then the resolution, end the coefficients
  ci[255] = 8;
  return {
      {"mch1d", [=] { return std::vector<Value>{mu, Value::row({1, 8, 3})}; }, 3},
      {"fch1d", [=] { return std::vector<Value>{f, Value::row({2, 8, 3})}; }, 2},
      {"mcfg1d", [=] { return std::vector<Value>{mu, Value::row({1, 8, 3})}; }, 2},
      {"fcfg1d", [=] { return std::vector<Value>{f, Value::row({2, 8, 3})}; }, 2},
      {"cfg1d", [] { return std::vector<Value>{Value::matrix(3, 200, spread(600, 17)), Value::row({0.1, 0.05, 0.02})}; }, 2},
      {"mdzq1d", [=] { return std::vector<Value>{mu, q}; }, 2},
      {"mdfl1d", [=] { return std::vector<Value>{mu, q}; }, 2},
      {"mdzq2d", [=] { return std::vector<Value>{Value::matrix(32, 32, measure(1024)), q}; }, 2},
      {"cwt", [] { return std::vector<Value>{Value::column(spread(256, 19)), Value::scalar(0.1), Value::scalar(0.4), Value::scalar(3)}; }, 3},
      {"FWT2D", [] { return std::vector<Value>{picture(16, 16), Value::scalar(2), kHaar}; }, 3},
      {"IWT2D",
       [] {
         // The inverse transform takes the forward one's single output as its only input, so the
         // outputs vector serves directly as the argument list.
         auto t = host().call("FWT2D", {picture(16, 16), Value::scalar(2), kHaar}, 1);
         return t.outputs;
       },
       1},
      {"holder2d", [] { return std::vector<Value>{picture(12, 10), Value::string("sum"), Value::scalar(2)}; }, 1},
      {"binom", [] { return std::vector<Value>{Value::scalar(0.3), Value::string("meas"), Value::scalar(12)}; }, 1},
      {"multim1d", [] { return std::vector<Value>{Value::scalar(3), Value::row({0.2, 0.3, 0.5}), Value::string("meas"), Value::scalar(5)}; }, 1},
      {"multim2d", [] { return std::vector<Value>{Value::scalar(2), Value::scalar(3), Value::matrix_rows({{0.05, 0.2}, {0.1, 0.22}, {0.15, 0.28}}), Value::string("meas"), Value::scalar(3)}; }, 1},
      {"sbinom", [] { return std::vector<Value>{Value::string("unifmeas"), Value::scalar(15), Value::scalar(0.3)}; }, 1},
      {"smultim1d", [] { return std::vector<Value>{Value::scalar(3), Value::string("unifmeas"), Value::scalar(4), Value::scalar(0.3)}; }, 1},
      {"Koutrouvelis", [] { return std::vector<Value>{Value::row(spread(2000, 23))}; }, 4},
      {"sim_stable", [] { return std::vector<Value>{Value::scalar(1.5), Value::scalar(0.5), Value::scalar(2.0), Value::scalar(3.0), Value::scalar(1000)}; }, 2},
      {"stable_sm", [] { return std::vector<Value>{Value::row(spread(500, 29)), Value::row(spread(500, 31))}; }, 2},
      {"stable_cov", [] { return std::vector<Value>{Value::row(spread(500, 29)), Value::row(spread(500, 31))}; }, 1},
      {"gifseg", [=] { return std::vector<Value>{Value::row(ci)}; }, 2},
      {"readgif", [] { return std::vector<Value>{Value::string(gif_file())}; }, 2},
  };
}

class Interrupt : public CommandTest {
 protected:
  // A failed ASSERT leaves the test body at once, possibly with the handler still pointing at a
  // dead Seen; clearing it here protects the next test. The base version must still run, as it
  // checks the kept variable and the permanent area.
  void TearDown() override {
    vortane_set_progress_handler(nullptr, nullptr);
    CommandTest::TearDown();
  }
};

TEST_F(Interrupt, AStopAtTheFirstReportFailsTheCommandAndPushesNothing) {
  for (const Case& c : cases()) {
    const auto in = c.inputs();
    Seen seen;
    seen.stop = true;
    vortane_set_progress_handler(record, &seen);
    testing::internal::CaptureStderr();
    auto r = host().call(c.command, in, c.nout);
    // Captured so that the test can require silence: an interruption is reported through the
    // host's error alone, with no diagnostic line from the engine.
    const std::string engine_lines = testing::internal::GetCapturedStderr();
    vortane_set_progress_handler(nullptr, nullptr);
    // Exactly one report means the command did not call the handler again after being told to
    // stop.
    EXPECT_EQ(seen.fractions.size(), 1u) << c.command;
    ASSERT_EQ(r.errors.size(), 1u) << c.command;
    EXPECT_EQ(r.errors[0], std::string(c.command) + ": interrupted\n");
    EXPECT_TRUE(r.outputs.empty()) << c.command;
    EXPECT_EQ(engine_lines, "") << c.command;
  }
}

TEST_F(Interrupt, ReportsRiseToOneAndLeaveTheResultsAsTheyWere) {
  for (const Case& c : cases()) {
    const auto in = c.inputs();
    // The random commands draw the same stream in both calls.
    vortane_seed(7);
    auto plain = host().call(c.command, in, c.nout);
    ASSERT_TRUE(plain.ok()) << c.command << ": " << error_of(plain);
    Seen seen;
    vortane_set_progress_handler(record, &seen);
    vortane_seed(7);
    auto watched = host().call(c.command, in, c.nout);
    // Undone before the assertions, so that a failing case does not leave later tests on the fixed
    // seed.
    vortane_seed_from_clock();
    vortane_set_progress_handler(nullptr, nullptr);
    ASSERT_TRUE(watched.ok()) << c.command << ": " << error_of(watched);
    // Compared exactly, without tolerance: watching a command must not change even the last bit of
    // its result.
    EXPECT_EQ(watched.outputs, plain.outputs) << c.command;
    ASSERT_GE(seen.fractions.size(), 2u) << c.command;
    // Equal neighbours pass; only a fraction that falls back fails.
    for (std::size_t i = 1; i < seen.fractions.size(); ++i)
      EXPECT_LE(seen.fractions[i - 1], seen.fractions[i]) << c.command;
    EXPECT_GE(seen.fractions.front(), 0.0) << c.command;
    // Exact equality, so a final fraction that rounding leaves just under 1 would fail.
    EXPECT_EQ(seen.fractions.back(), 1.0) << c.command;
  }
}

TEST_F(Interrupt, AStoppedNativeReadReleasesItsHandle) {
  gif_handle* h = opengif(gif_file().c_str());
  ASSERT_NE(h, nullptr);
  Seen seen;
  seen.stop = true;
  vortane_set_progress_handler(record, &seen);
  // Takes the handle's address so that it can set the caller's pointer to null when the read is
  // stopped.
  readgif(&h);
  EXPECT_EQ(seen.fractions.size(), 1u);
  EXPECT_EQ(h, nullptr) << "a stopped read must not pass for a decoded image";
  fermgif(&h);
  // Setting the handler again ends the stop: the next read decodes.
  vortane_set_progress_handler(nullptr, nullptr);
  h = opengif(gif_file().c_str());
  ASSERT_NE(h, nullptr);
  readgif(&h);
  ASSERT_NE(h, nullptr);
  // Index 65 is 1 * 64 + 1 in a picture 64 wide; 65 * 7 + 1 = 456 = 28 * 16 + 8.
  EXPECT_EQ(h->data[65], 8);  // pixel (1, 1): (65 * 7 + 1) % 16
  fermgif(&h);
}

TEST_F(Interrupt, AStopEndsWithItsCommand) {
  // A native caller's engine call after an interrupted command runs as usual.
  Seen seen;
  seen.stop = true;
  vortane_set_progress_handler(record, &seen);
  auto r = host().call("binom", {Value::scalar(0.3), Value::string("meas"), Value::scalar(12)}, 1);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "binom: interrupted\n");
  vortane_set_progress_handler(nullptr, nullptr);
  // The symbol comes back untyped, so this signature must match the routine's own.
  auto bm1d = reinterpret_cast<int (*)(short, double, double*)>(host().symbol("MFAS_bm1d"));
  ASSERT_NE(bm1d, nullptr);
  Vec mu(4);
  // Two levels fill 2^2 = 4 cells with products of 0.25 and 0.75: 0.0625, 0.1875, 0.1875, 0.5625.
  // All are exact in binary, so comparing with equality is sound.
  EXPECT_EQ(bm1d(2, 0.25, mu.data()), 1);
  EXPECT_EQ(mu, (Vec{0.0625, 0.1875, 0.1875, 0.5625}));
}

}  // namespace
