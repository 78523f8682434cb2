// The helper layer of command entry functions: count checks, reading inputs with the command's
// own messages, creating outputs and pushing them in order. Nothing here throws, so an entry
// function never lets an exception reach its caller.
//
// An entry function reads as its list of checks:
//
//   Command cmd("bbch");
//   if (!cmd.inputs_exactly(2, "bbch: You must give 2 input arguments\n")) return 0;
//   auto x = cmd.real(0, "...must be a numeric matrix\n", "...must be a real matrix\n");
//   if (!x) return 0;
//   ...
//   Outputs out(cmd);
//   double* hull_x = out.row(m);
//   if (!out) return out.failure();   // refused for want of stack, or a failed allocation
//   ...                               // work arrays and the engine only after the outputs
//   out.push();
//
// Every numeric output is made through real, row or matrix, which first check that it fits the
// host's free stack: a refusal is reported at once, as the host's stack reports a record it cannot
// hold ("Sorry, No more Stack free"), and what was needed is kept for vortane_stack_needed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

#include "support/work_array.hpp"
#include "vortane/bridge.h"

namespace vortane::entry {

struct RecordFree {
  void operator()(Matrix* m) const noexcept { MatrixFree(m); }
};
using Record = std::unique_ptr<Matrix, RecordFree>;

struct TextFree {
  void operator()(char* p) const noexcept { MatrixFree(p); }
};
using Text = std::unique_ptr<char, TextFree>;

// A real numeric input, read in place on the host stack.
struct RealInput {
  int height = 0;
  int width = 0;
  const double* data = nullptr;

  std::size_t count() const { return static_cast<std::size_t>(height) * static_cast<std::size_t>(width); }
  // A vector's length: the larger of height and width, and 0 for an empty matrix.
  std::size_t length() const { return count() == 0 ? 0 : static_cast<std::size_t>(height > width ? height : width); }
  bool empty() const { return count() == 0; }
  // A vector: one row or one column, an empty 1 x 0 row or 0 x 1 column included (its length is
  // then 0).
  bool is_vector() const { return height == 1 || width == 1; }
  // A vector whose smaller dimension is 1: one row or one column with at least one value (an
  // empty 1 x 0 row is not one), as the cascade and wavelet commands take their vectors.
  bool is_line() const { return (height < width ? height : width) == 1; }
  std::span<const double> values() const { return {data, count()}; }
  double operator[](std::size_t i) const { return data[i]; }
};

class Command {
 public:
  // name: the command's name; separator: what stands between it and a message text in the
  // command's style (": " or " : ").
  explicit Command(const char* name, const char* separator = ": ") noexcept;

  int nin() const noexcept;
  int nout() const noexcept;
  bool present(int k) const noexcept { return k < nin(); }
  const Matrix* input(int k) const noexcept;

  // Report the message exactly as given; returns 0 so that `return cmd.fail(...)` ends the
  // entry function. Only the first failure of a call is reported.
  int fail(const char* message) const noexcept;
  // The same with printf formatting, bounded to 512 bytes.
  int failf(const char* format, ...) const noexcept __attribute__((format(printf, 2, 3)));
  // "<name><sep>malloc error\n"
  int malloc_error() const noexcept;
  // "<name>: interrupted\n": the failure of a command its progress handler stopped.
  int interrupted() const noexcept;
  // "<name>: Call of the C function <routine> <verb>\n", verb "failed" or "error".
  int engine_failed(const char* routine, const char* verb = "failed") const noexcept;

  // Count checks; each reports its message and returns false when the count is out of range.
  bool inputs_exactly(int n, const char* message) const noexcept;
  bool inputs_between(int lo, int hi, const char* too_few, const char* too_many) const noexcept;
  bool outputs_exactly(int n, const char* message) const noexcept;
  bool outputs_between(int lo, int hi, const char* too_few, const char* too_many) const noexcept;
  bool outputs_at_most(int n, const char* message) const noexcept;

  // Input checks, in the order numeric, real, scalar, each reporting its message.
  // A numeric input, real or complex: its real parts in storage order.
  std::optional<RealInput> numeric(int k, const char* not_numeric) const noexcept;
  std::optional<RealInput> real(int k, const char* not_numeric, const char* not_real) const noexcept;
  // A real 1 x 1 value. With a null not_real, a complex value fails the scalar check instead.
  std::optional<double> scalar(int k, const char* not_numeric, const char* not_real,
                               const char* not_scalar) const noexcept;
  // The same with one message for every failure.
  std::optional<double> scalar(int k, const char* message) const noexcept { return scalar(k, message, message, message); }
  // A real vector: numeric, real, smaller dimension 1 (RealInput::is_line), each fault with its
  // message.
  std::optional<RealInput> vector(int k, const char* not_numeric, const char* not_real,
                                  const char* not_vector) const noexcept;
  // The same with one message for not numeric and not real.
  std::optional<RealInput> vector(int k, const char* not_real, const char* not_vector) const noexcept {
    return vector(k, not_real, not_real, not_vector);
  }
  // A numeric vector (real or complex: its real parts), for the commands that do not test the kind.
  std::optional<RealInput> numeric_vector(int k, const char* not_numeric, const char* not_vector) const noexcept;
  // A real matrix with one message for not numeric and not real.
  std::optional<RealInput> real(int k, const char* not_real) const noexcept { return real(k, not_real, not_real); }
  // A single string; null after reporting not_string (or malloc error).
  Text string(int k, const char* not_string) const noexcept;

  const char* name() const noexcept { return name_; }
  const char* separator() const noexcept { return separator_; }

 private:
  mutable bool reported_ = false;
  // Reading input k (0-based) that the call does not have is a fault of the entry function,
  // which must check present(k) or the input count first.
  int no_input(int k) const noexcept;

  const char* name_;
  const char* separator_;
};

// A message in the command's own style, "<name><separator><text>", built once (bounded to 255
// bytes) and passed where a message is wanted: cmd.real(0, Message(cmd, "The input must be ...\n")).
class Message {
 public:
  Message(const Command& cmd, const char* text) noexcept;
  // "<name><separator><subject> must be <tail>\n", the wording many checks share.
  Message(const Command& cmd, const char* subject, const char* tail) noexcept;
  operator const char*() const noexcept { return text_; }

 private:
  char text_[256];
};

// A count given as a double, as commands take their numbers of scales, points or grid values.
// count16: truncated toward zero and kept to its low 16 bits (sign-extended), as an engine's
// short count is; a value that is not finite has no bits to keep and counts as 0.
// count32: truncated toward zero and held to the int range (NaN counts as 0), so that a huge or
// negative count reaches the engine's own range check instead of an undefined conversion.
short count16(double value) noexcept;
int count32(double value) noexcept;

// A copy of an input that an engine may modify or that must outlive the first push.
inline WorkArray<double> work_copy(const RealInput& in) noexcept { return WorkArray<double>(in.values()); }

// The outputs of one call, pushed in order; whatever is not pushed is released.
class Outputs {
 public:
  static constexpr std::size_t kCapacity = 16;

  // How the data of the numeric outputs start: zero-filled, so that entries an engine leaves
  // read 0; or unset, for a command that writes every value of every output itself (no pass
  // over each record before the engine's own).
  enum class Data { zeroed, unset };

  explicit Outputs(const Command& cmd, Data data = Data::zeroed) noexcept : cmd_(cmd), data_(data) {}

  // A rows x cols real matrix, zero-filled unless Data::unset; its data, or null when it could
  // not be created.
  double* real(int rows, int cols) noexcept;
  double* row(std::size_t n) noexcept;
  // A rows x cols real or complex matrix, started as real is, through the same stack check; null
  // when it could not be made (its parts: MatrixGetPr, MatrixGetPi).
  Matrix* matrix(int rows, int cols, bool is_complex) noexcept;
  // A record created by the caller (a string); null marks a failed creation. Numeric outputs go
  // through real, row or matrix, which check that they fit the host's stack before making them;
  // a numeric record given here passes the same check, once it is made.
  Matrix* add(Matrix* record) noexcept;

  explicit operator bool() const noexcept { return ok_; }
  std::size_t size() const noexcept { return count_; }
  Matrix* record(std::size_t i) const noexcept { return records_[i].get(); }

  // Whether a record was refused for want of stack (already reported: no further message).
  bool refused() const noexcept { return refused_; }
  // Refuses, as fits does, an output of rows x cols real values that the command found too large
  // before making it: more values than a host record holds, which no host stack can hold either.
  // Returns 0.
  int too_large(double rows, double cols) noexcept;
  // Whether an output of rows x cols real values that the command computes in a work array,
  // without making its record (one not asked for), would still fit the host's stack on its own,
  // as its record would have to; refuses it as too_large does when not.
  bool room_for(double rows, double cols) noexcept;
  // Ends an entry function whose outputs (or work arrays) could not be made: a refusal for want
  // of stack is already reported, anything else is a failed allocation. Returns 0.
  int failure() const noexcept { return refused_ ? 0 : cmd_.malloc_error(); }

  // Pushes every output in order; ReturnParam drops those beyond the number wanted.
  void push() noexcept;

 private:
  // Whether a rows x cols numeric output may be made: the outputs asked for must fit the host's
  // free stack together, and no output (asked for or only computed) may be larger than the whole
  // of it. Reports the refusal once, as the host's stack reports a record it cannot hold, and
  // records what was needed for vortane_stack_needed.
  bool fits(double rows, double cols, bool is_complex) noexcept;
  // Keeps a record already checked (or not numeric) as the next output.
  Matrix* keep(Matrix* record) noexcept;
  // The bytes the outputs asked so far and one more of this size take together.
  double with(double rows, double cols, bool is_complex) const noexcept;
  void refuse(double needed) noexcept;

  const Command& cmd_;
  Data data_;
  std::int64_t asked_bytes_ = 0;
  bool refused_ = false;
  std::array<Record, kCapacity> records_{};
  std::size_t count_ = 0;
  bool ok_ = true;
};


}  // namespace vortane::entry
