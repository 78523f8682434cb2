// A host whose stack grows on demand: a command refused for want of stack is called again once
// there is room, inputs too large for the stack make room first, and beyond the limit the
// refusal comes back with the host's hint. The program has a small host of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sarnel/host.hpp"
#include "vortane/runtime.h"

namespace {

using sarnel::Value;

constexpr std::size_t kSmall = std::size_t{1} << 16;  // 512 KiB

sarnel::Host& host() {
  static sarnel::Host h(kSmall, VORTANE_LIBRARY_PATH);
  return h;
}

class Growth : public ::testing::Test {
 protected:
  void SetUp() override {
    host().grow_up_to(0);
    host().clear_held();
    host().hold(kept_);
  }
  void TearDown() override {
    const auto held = host().held();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0], kept_);
    EXPECT_TRUE(host().permanent_intact());
  }
  const Value kept_ = Value::row({1.5, -2.5, 3.5});
};

Value binom_measure(int n) { return Value::scalar(n); }

TEST_F(Growth, ARefusedCommandRunsOnceTheStackHasGrown) {
  const std::vector<Value> in = {Value::scalar(0.3), Value::string("meas"), binom_measure(17)};  // 1 MiB out
  auto refused = host().call("binom", in, 1);
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_TRUE(refused.outputs.empty());
  EXPECT_EQ(refused.hint.rfind("needed ", 0), 0u) << refused.hint;
  const double needed = std::stod(refused.hint.substr(7));
  EXPECT_GE(needed, 16.0 + 8.0 * (1 << 17));
  EXPECT_EQ(host().stack_words(), kSmall);

  host().grow_up_to(std::size_t{1} << 20);
  auto grown = host().call("binom", in, 1);
  ASSERT_TRUE(grown.ok()) << grown.errors[0];
  EXPECT_TRUE(grown.hint.empty());
  ASSERT_EQ(grown.outputs[0].size(), std::size_t{1} << 17);
  EXPECT_GT(host().stack_words(), kSmall);
  EXPECT_LE(host().stack_words(), std::size_t{1} << 20);
}

TEST_F(Growth, OutputsNotAskedForAndLargeInputsMakeRoomToo) {
  // 2^17 cells in (1 MiB, beyond the stack) and a 2 x 2^17 exponent output not asked for.
  std::vector<double> mu(std::size_t{1} << 17, 1.0 / (1 << 17));
  host().grow_up_to(std::size_t{1} << 20);
  auto r = host().call("mcfg1d", {Value::row(mu), Value::row({1, 8, 2})}, 2);
  ASSERT_TRUE(r.ok()) << r.errors[0];
  EXPECT_EQ(r.outputs[1].rows, 2);
}

TEST_F(Growth, ARefusedRandomCommandDrewNothing) {
  // With a fixed seed the draws of a call follow those of the calls before it: the call that
  // was refused and made again must give what one call on a stack large enough gives.
  // 2^n cells: more words than the stack has now (earlier tests may have grown it).
  const std::size_t before = host().stack_words();
  const int n = static_cast<int>(std::bit_width(before));
  const std::vector<Value> in = {Value::string("unifmeas"), Value::scalar(n), Value::scalar(0.2)};
  host().grow_up_to(std::size_t{1} << (n + 2));
  vortane_seed(11);
  auto grown = host().call("sbinom", in, 1);
  ASSERT_TRUE(grown.ok()) << grown.errors[0];
  ASSERT_GT(host().stack_words(), before) << "the call was not refused first";
  vortane_seed(11);
  auto direct = host().call("sbinom", in, 1);
  vortane_seed_from_clock();
  ASSERT_TRUE(direct.ok()) << direct.errors[0];
  EXPECT_EQ(grown.outputs, direct.outputs);
}

TEST_F(Growth, BeyondTheLimitTheRefusalKeepsItsHint) {
  host().grow_up_to(std::size_t{1} << 18);
  auto r = host().call("binom", {Value::scalar(0.3), Value::string("meas"), Value::scalar(20)}, 1);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.hint.find("grows to at most 2097152 bytes"), std::string::npos) << r.hint;
  EXPECT_FALSE(host().reserve(sarnel::Host::kMaxStackWords + 1));
  // A size no double counts says so, not "inf".
  const Value points = Value::matrix_rows({{0, 0}, {0.5, 1}, {1, 0.2}});
  r = host().call("sgifs", {points, Value::row({0.5, 0.5}), Value::scalar(1e9)}, 3);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.hint.rfind("needed more bytes than any stack holds; ", 0), 0u) << r.hint;
}

TEST_F(Growth, FunctionExponentsNotAskedForNeedTheirRoomAsTheirOutputWould) {
  // J x 2^15 exponents, more than the stack holds now (earlier tests may have grown it), that the
  // call does not give back: refused with what their output would need, made once there is room.
  const std::size_t n = std::size_t{1} << 15;
  const std::size_t J = host().stack_words() / n + 2;
  std::vector<double> f(n);
  for (std::size_t k = 0; k < n; ++k) f[k] = std::sin(0.01 * static_cast<double>(k));
  const std::vector<Value> in = {Value::row(f), Value::row({2, 8, static_cast<double>(J)})};
  auto refused = host().call("fcfg1d", in, 2);
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_TRUE(refused.outputs.empty());
  ASSERT_EQ(refused.hint.rfind("needed ", 0), 0u) << refused.hint;
  EXPECT_GE(std::stod(refused.hint.substr(7)), 8.0 * static_cast<double>(J * n));
  host().grow_up_to(host().stack_words() + 2 * J * n);
  auto made = host().call("fcfg1d", in, 2);
  ASSERT_TRUE(made.ok()) << made.errors[0];
  EXPECT_EQ(made.outputs[1].rows, static_cast<int>(J));
}

// The mappings of /proc/self/smaps that meet [begin, end), in address order: their extents,
// permissions and flags.
struct Mapping {
  std::uintptr_t begin = 0, end = 0;
  std::string permissions, flags;
};

std::vector<Mapping> mappings_over(std::uintptr_t begin, std::uintptr_t end) {
  std::ifstream smaps("/proc/self/smaps");
  std::vector<Mapping> found;
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::istringstream in(line);
    std::string range, permissions;
    in >> range >> permissions;
    if (const auto dash = range.find('-'); dash != std::string::npos && range.find(':') == std::string::npos) {
      const std::uintptr_t b = std::stoull(range.substr(0, dash), nullptr, 16), e = std::stoull(range.substr(dash + 1), nullptr, 16);
      inside = b < end && e > begin;
      if (inside) found.push_back({b, e, permissions, {}});
    } else if (inside && range == "VmFlags:") {
      found.back().flags = line.substr(8) + " ";
    }
  }
  return found;
}

bool strict_overcommit() {
  std::ifstream mode("/proc/sys/vm/overcommit_memory");
  return mode.get() == '2';
}

// Defined last: it leaves the program's host with a stack as large as it goes.
TEST(Room, TheStackGrowsToItsWholeRangeCommittingNothing) {
  if (strict_overcommit()) {
    EXPECT_EQ(sarnel::Host::kMaxStackWords, std::min(std::size_t{1} << 27, sarnel::Host::kStackRangeWords));
    GTEST_SKIP() << "strict overcommit: the stack is the 1 GiB the system commits";
  }
  // The range but its last two words; at 16 GiB, the protocol's reach: the word after the stack
  // has the largest 32-bit word address.
  EXPECT_EQ(sarnel::Host::kMaxStackWords, sarnel::Host::kStackRangeWords - 2);
  EXPECT_LE(sarnel::Host::kMaxStackWords + 1, std::size_t{INT32_MAX});
  // The whole range is writable and reserves no memory ("nr"): pages are given when touched
  // and nothing is committed in advance. (Advice on huge pages may cut it into mappings.)
  const auto begin = reinterpret_cast<std::uintptr_t>(dlsym(RTLD_DEFAULT, "stack_"));
  ASSERT_NE(begin, 0u);
  const std::uintptr_t end = begin + sarnel::Host::kStackRangeWords * 8;
  const auto over = mappings_over(begin, end);
  ASSERT_FALSE(over.empty());
  EXPECT_EQ(over.front().begin, begin);
  EXPECT_EQ(over.back().end, end);
  for (std::size_t k = 0; k < over.size(); ++k) {
    if (k > 0) {
      EXPECT_EQ(over[k].begin, over[k - 1].end);
    }
    EXPECT_EQ(over[k].permissions, "rw-p");
    EXPECT_NE(over[k].flags.find(" nr "), std::string::npos) << over[k].flags;
  }
  // Its last words hold the permanent area, and a call still runs below it.
  host().clear_held();
  ASSERT_TRUE(host().reserve(sarnel::Host::kMaxStackWords));
  EXPECT_FALSE(host().reserve(sarnel::Host::kMaxStackWords + 1));
  EXPECT_TRUE(host().permanent_intact());
  const auto r = host().call("binom", {Value::scalar(0.3), Value::string("meas"), Value::scalar(3)}, 1);
  ASSERT_TRUE(r.ok()) << r.errors[0];
  EXPECT_EQ(r.outputs[0].size(), 8u);
  host().release_free_pages();
  EXPECT_TRUE(host().permanent_intact());
}

}  // namespace
