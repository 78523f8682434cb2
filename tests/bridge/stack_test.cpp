// The call protocol on a hand-built host stack: where outputs go, what survives, how topVar
// moves, and the stack-full path.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "sarnel/host.hpp"
#include "vortane/bridge.h"
#include "vortane/host_abi.h"

namespace {

using sarnel::Value;

constexpr int kBottom = 50;  // the host's permanent area starts at variable 50

std::int32_t& var_addr(int k) { return vstk_[VORTANE_VSTK_ADDR_BASE + k]; }

// A host stack of `words` words: `held` variables, then the inputs, then free space, then one
// permanent variable at the top.
class Stack {
 public:
  Stack(std::size_t words, const std::vector<Value>& held, const std::vector<Value>& inputs)
      : words_(words) {
    std::memset(stack_, 0xAB, (words + 8) * sizeof(std::int64_t));
    const auto perm = sarnel::encode(permanent());
    vstk_[VORTANE_VSTK_BOTTOM] = kBottom;
    var_addr(kBottom) = static_cast<std::int32_t>(words + 1 - perm.size());
    var_addr(kBottom + 1) = static_cast<std::int32_t>(words + 1);
    put(perm, var_addr(kBottom));
    std::int32_t at = 1;
    int k = 1;
    for (const auto* group : {&held, &inputs})
      for (const Value& v : *group) {
        var_addr(k++) = at;
        at = put(sarnel::encode(v), at);
      }
    var_addr(k) = at;
    vstk_[VORTANE_VSTK_TOP] = k - 1;
    n_held_ = static_cast<int>(held.size());
    sarnel::take_errors();
  }

  void begin(int command, int nin, int nout) {
    com_[VORTANE_COM_COMMAND] = command;
    com_[VORTANE_COM_INCOUNT] = nin;
    com_[VORTANE_COM_OUTCOUNT] = nout;
    InterfInit();
  }

  Value variable(int k) const {
    return sarnel::decode(stack_ + var_addr(k) - 1, static_cast<std::size_t>(var_addr(k + 1) - var_addr(k)));
  }
  bool permanent_intact() const { return variable(kBottom) == permanent(); }
  int top() const { return vstk_[VORTANE_VSTK_TOP]; }
  int n_held() const { return n_held_; }

  static Value permanent() { return Value::row({1.0, 2.0, 3.0}); }

 private:
  std::int32_t put(const std::vector<std::int64_t>& w, std::int32_t at) {
    std::memcpy(stack_ + at - 1, w.data(), w.size() * sizeof(std::int64_t));
    return static_cast<std::int32_t>(at + w.size());
  }

  std::size_t words_;
  int n_held_ = 0;
};

Matrix* real_row(std::vector<double> v) {
  Matrix* m = MatrixCreate(1, static_cast<int>(v.size()), "real");
  if (!v.empty()) std::memcpy(MatrixGetPr(m), v.data(), v.size() * sizeof(double));
  return m;
}

TEST(CallProtocol, OutputsOverwriteInputsAndTheVariableBelowSurvives) {
  const Value below = Value::string("below");
  Stack s(1000, {below}, {Value::row({1, 2, 3}), Value::scalar(4)});
  s.begin(1, 2, 3);
  EXPECT_EQ(StkAvail(), (var_addr(kBottom) - var_addr(4)) * 8 - 8);
  ReturnParam(real_row({10, 20, 30, 40, 50}));  // larger than both inputs together
  ReturnParam(MatrixCreateString("two"));
  ReturnParam(real_row({}));
  ReturnParam(real_row({99}));  // beyond the three wanted: dropped
  InterfDone();
  EXPECT_TRUE(sarnel::take_errors().empty());
  EXPECT_EQ(s.top(), 4);  // 3 (top before) - 2 inputs + 3 outputs
  EXPECT_EQ(s.variable(1), below);
  EXPECT_EQ(s.variable(2), Value::row({10, 20, 30, 40, 50}));
  EXPECT_EQ(s.variable(3), Value::string("two"));
  EXPECT_EQ(s.variable(4), Value::matrix(1, 0, {}));
  EXPECT_EQ(var_addr(2), 1 + static_cast<int>(sarnel::record_size(below) / 8));
  EXPECT_TRUE(s.permanent_intact());
}

TEST(CallProtocol, TopVarMovesByOutputsWantedMinusInputsGiven) {
  struct Case {
    int nin_count, nout, pushes;
  };
  for (const Case c : {Case{2, 0, 2}, Case{2, 1, 3}, Case{0, 2, 2}, Case{3, -1, 1}}) {
    std::vector<Value> inputs(static_cast<std::size_t>(c.nin_count), Value::scalar(1));
    Stack s(500, {Value::scalar(-1)}, inputs);
    const int top = s.top();
    s.begin(1, c.nin_count, c.nout);
    for (int k = 0; k < c.pushes; ++k) ReturnParam(real_row({double(k)}));
    InterfDone();
    const int wanted = c.nout < 0 ? 0 : c.nout;
    EXPECT_EQ(s.top(), top - c.nin_count + wanted) << c.nin_count << " in, " << c.nout << " out";
    for (int j = 0; j < wanted; ++j) EXPECT_EQ(s.variable(2 + j), Value::scalar(j));
    EXPECT_EQ(s.variable(1), Value::scalar(-1));
    EXPECT_TRUE(s.permanent_intact());
  }
}

TEST(CallProtocol, NoInputsWritesTheFirstOutputAboveTheTop) {
  Stack s(200, {Value::scalar(5)}, {});
  const int free_word = var_addr(2);
  s.begin(1, 0, 1);
  ReturnParam(real_row({6}));
  InterfDone();
  EXPECT_EQ(var_addr(2), free_word);
  EXPECT_EQ(s.variable(2), Value::scalar(6));
}

TEST(CallProtocol, StackFullExactlyAtTheLimitAndOneWordOver) {
  for (int extra : {0, 1}) {
    Stack s(100, {Value::scalar(5)}, {});
    s.begin(1, 0, 1);
    const int avail = StkAvail();
    ASSERT_EQ(avail % 8, 0);
    const int doubles = (avail - 16) / 8 + extra;  // a record of exactly avail bytes, or 8 more
    ReturnParam(real_row(std::vector<double>(static_cast<std::size_t>(doubles), 1.5)));
    InterfDone();
    const auto errors = sarnel::take_errors();
    if (extra == 0) {
      EXPECT_TRUE(errors.empty());
      EXPECT_EQ(s.variable(2).size(), static_cast<std::size_t>(doubles));
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{"Sorry, No more Stack free"});
    }
    EXPECT_TRUE(s.permanent_intact());
    EXPECT_EQ(s.variable(1), Value::scalar(5));
  }
}

TEST(CallProtocol, LaterOutputsAreCheckedAgainstTheSpaceAboveTheirOwnPosition) {
  // StkAvail measures from the top of the inputs; once the first output has grown past them,
  // the second must fit in what is left above it, or the permanent area would be overwritten.
  Stack s(100, {}, {Value::scalar(1), Value::scalar(2)});
  s.begin(1, 2, 2);
  const int avail = StkAvail();
  // The first output starts 6 words lower, where the inputs were; at avail + 16 bytes it leaves
  // 32 bytes above it while StkAvail still says avail: room for two numbers, not three.
  ReturnParam(real_row(std::vector<double>(static_cast<std::size_t>(avail) / 8, 2.0)));
  ASSERT_TRUE(sarnel::take_errors().empty());
  ASSERT_EQ(StkAvail(), avail);
  ReturnParam(real_row({3.0, 4.0, 5.0}));
  InterfDone();
  EXPECT_EQ(sarnel::take_errors(), std::vector<std::string>{"Sorry, No more Stack free"});
  EXPECT_TRUE(s.permanent_intact());
}

TEST(CallProtocol, InvalidRecordIsNotPushed) {
  Stack s(100, {}, {});
  s.begin(1, 0, 1);
  Matrix* bad = MatrixCreate(1, 1, "real");
  reinterpret_cast<std::int32_t*>(bad)[0] = 3;
  ReturnParam(bad);
  InterfDone();
  EXPECT_EQ(sarnel::take_errors(), std::vector<std::string>{"MatrixMemSize: matrix tupe is not valid\n"});
}

// A stack of more than 2 GiB: StkAvail says the most an int holds, and an output of more than
// 2 GiB (beyond what MatrixMemSize's int can say) is pushed whole. Only the addresses are set
// up: the stack's pages are touched only where the output goes.
#if !defined(__SANITIZE_ADDRESS__)
TEST(CallProtocol, AStackAndAnOutputBeyondTwoGibibytes) {
  constexpr std::int32_t kWords = (std::int32_t{1} << 28) + 1024;  // 2 GiB and 8 KiB
  vstk_[VORTANE_VSTK_BOTTOM] = kBottom;
  var_addr(kBottom) = kWords;
  var_addr(kBottom + 1) = kWords + 1;
  vstk_[VORTANE_VSTK_TOP] = 0;
  var_addr(1) = 1;
  com_[VORTANE_COM_COMMAND] = 1;
  com_[VORTANE_COM_INCOUNT] = 0;
  com_[VORTANE_COM_OUTCOUNT] = 1;
  InterfInit();
  EXPECT_EQ(StkAvail(), INT_MAX);
  const int width = (1 << 27) + 64;  // 2 x width doubles: 2 GiB and 1 KiB
  Matrix* big = MatrixCreate(2, width, "real");
  ASSERT_NE(big, nullptr);
  double* re = MatrixGetPr(big);
  re[0] = 1.5;
  re[2 * std::size_t{1} * width - 1] = -2.5;
  ReturnParam(big);
  InterfDone();
  EXPECT_TRUE(sarnel::take_errors().empty());
  const std::int64_t words = 2 + std::int64_t{2} * width;
  EXPECT_EQ(var_addr(2), 1 + words);
  const auto* header = reinterpret_cast<const std::int32_t*>(stack_);
  EXPECT_EQ(header[1], 2);
  EXPECT_EQ(header[2], width);
  const auto* data = reinterpret_cast<const double*>(stack_ + 2);
  EXPECT_EQ(data[0], 1.5);
  EXPECT_EQ(data[words - 3], -2.5);
  // The pages the output took go back to the system.
  madvise(stack_, static_cast<std::size_t>(words) * 8 / 4096 * 4096, MADV_DONTNEED);
}
#endif

TEST(CallProtocol, InterfErrorWritesToTheConsoleAndRaises) {
  sarnel::take_console();
  InterfError("cmd: something\n");
  EXPECT_EQ(sarnel::take_console(), "ERROR IN INTERFACE ROUTINE\n");
  EXPECT_EQ(sarnel::take_errors(), std::vector<std::string>{"cmd: something\n"});
}

}  // namespace
