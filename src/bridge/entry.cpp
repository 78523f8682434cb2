/*
 * Checks a command's inputs and collects its outputs on behalf of the entry functions. Command
 * reads the state of the call in progress and turns a failed check into one InterfError message.
 * Outputs measures each numeric record against the host stack, holds the accepted ones and hands
 * them over in push(), which the entry function calls once its results are complete. A refusal for
 * want of stack is reported through the same Command and leaves the size needed in the call state.
 * The remaining functions build message texts and convert host doubles to integers.
 */
#include "bridge/entry.hpp"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bridge/call_state.hpp"
#include "bridge/records.hpp"

namespace vortane::entry {

using bridge::call_state;

Command::Command(const char* name, const char* separator) noexcept : name_(name), separator_(separator) {}

int Command::nin() const noexcept { return call_state().n_in; }
int Command::nout() const noexcept { return call_state().n_out; }

// Inputs count from 0 here, while messages count from 1. The bound is the list of records, not
// nin(), so a position without a record gives null.
const Matrix* Command::input(int k) const noexcept {
  const auto& args = call_state().args;
  if (k < 0 || static_cast<std::size_t>(k) >= args.size()) return nullptr;
  return args[static_cast<std::size_t>(k)];
}

// The result is 0 in either case, so an entry function can report and leave in one statement.
int Command::fail(const char* message) const noexcept {
  // A call reports one failure: a caller's generic message after a specific one is dropped.
  if (!reported_) InterfError(message);
  reported_ = true;
  return 0;
}

// A message longer than 511 characters is cut to fit. The text is formatted before fail() decides
// whether it is still wanted.
int Command::failf(const char* format, ...) const noexcept {
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  return fail(message);
}

int Command::malloc_error() const noexcept { return failf("%s%smalloc error\n", name_, separator_); }

int Command::interrupted() const noexcept { return failf("%s: interrupted\n", name_); }

int Command::engine_failed(const char* routine, const char* verb) const noexcept {
  return failf("%s: Call of the C function %s %s\n", name_, routine, verb);
}

bool Command::inputs_exactly(int n, const char* message) const noexcept {
  if (nin() == n) return true;
  fail(message);
  return false;
}

// The comma expression reports the message, drops the 0 from fail() and returns false. Both bounds
// are themselves allowed.
bool Command::inputs_between(int lo, int hi, const char* too_few, const char* too_many) const noexcept {
  if (nin() < lo) return fail(too_few), false;
  if (nin() > hi) return fail(too_many), false;
  return true;
}

bool Command::outputs_exactly(int n, const char* message) const noexcept {
  if (nout() == n) return true;
  fail(message);
  return false;
}

bool Command::outputs_between(int lo, int hi, const char* too_few, const char* too_many) const noexcept {
  if (nout() < lo) return fail(too_few), false;
  if (nout() > hi) return fail(too_many), false;
  return true;
}

bool Command::outputs_at_most(int n, const char* message) const noexcept {
  if (nout() <= n) return true;
  fail(message);
  return false;
}

int Command::no_input(int k) const noexcept {
  return failf("%s: internal error: input %d was read but not given\n", name_, k + 1);
}

// Complex input passes this check; real() is the one that refuses it. An empty result means that
// the failure has been reported, so the caller has only to return.
std::optional<RealInput> Command::numeric(int k, const char* not_numeric) const noexcept {
  const Matrix* m = input(k);
  if (m == nullptr) {
    no_input(k);
    return std::nullopt;
  }
  if (!MatrixIsNumeric(m)) {
    fail(not_numeric);
    return std::nullopt;
  }
  RealInput in;
  in.height = MatrixGetHeight(m);
  in.width = MatrixGetWidth(m);
  in.data = bridge::numeric_data(m);
  return in;
}

std::optional<RealInput> Command::real(int k, const char* not_numeric, const char* not_real) const noexcept {
  auto in = numeric(k, not_numeric);
  if (in && !MatrixIsReal(input(k))) {
    fail(not_real);
    return std::nullopt;
  }
  return in;
}

// A null not_real lets a complex scalar through, and then only its first stored number is
// returned. The scalar test comes before data[0] is read, so an empty matrix is not read.
std::optional<double> Command::scalar(int k, const char* not_numeric, const char* not_real,
                                      const char* not_scalar) const noexcept {
  auto in = not_real != nullptr ? real(k, not_numeric, not_real) : numeric(k, not_numeric);
  if (!in) return std::nullopt;
  if (!MatrixIsScalar(input(k))) {
    fail(not_scalar);
    return std::nullopt;
  }
  return in->data[0];
}

std::optional<RealInput> Command::vector(int k, const char* not_numeric, const char* not_real,
                                        const char* not_vector) const noexcept {
  auto in = real(k, not_numeric, not_real);
  if (in && !in->is_line()) {
    fail(not_vector);
    return std::nullopt;
  }
  return in;
}

// Unlike vector(), this accepts complex input, and it tests the shape with is_vector() instead of
// is_line().
std::optional<RealInput> Command::numeric_vector(int k, const char* not_numeric, const char* not_vector) const noexcept {
  auto in = numeric(k, not_numeric);
  if (in && !in->is_vector()) {
    fail(not_vector);
    return std::nullopt;
  }
  return in;
}

// Null stands for a missing input, a record that is not a string, or a failed read; each has been
// reported by the time it is returned.
Text Command::string(int k, const char* not_string) const noexcept {
  const Matrix* m = input(k);
  if (m == nullptr) {
    no_input(k);
    return nullptr;
  }
  if (!MatrixIsString(m)) {
    fail(not_string);
    return nullptr;
  }
  Text text(MatrixReadString(m));
  if (!text) malloc_error();
  return text;
}

// With one output asked for, the first record counts on top of asked_bytes_, but a second one
// (count_ is 1, nout is 1) is measured alone.
double Outputs::with(double rows, double cols, bool is_complex) const noexcept {
  const double bytes = bridge::numeric_record_bytes(rows * cols, is_complex);
  // An output beyond the number asked for is only computed: it must fit the stack on its own.
  return static_cast<int>(count_) < cmd_.nout() ? static_cast<double>(asked_bytes_) + bytes : bytes;
}

// Only the first refusal sets the size and the message; later ones just keep ok_ false, so the
// host learns the need of the output that first failed.
void Outputs::refuse(double needed) noexcept {
  ok_ = false;
  if (refused_) return;
  refused_ = true;
  // Free stack from where output 1 goes, with the word StkAvail keeps in reserve.
  call_state().stack_needed = needed + 8.0;
  cmd_.fail("Sorry, No more Stack free");
}

// Sizes are computed in double because a product such as 50000 x 50000 is beyond the range of int.
// Once one output is refused, all later ones are too, even if small enough.
bool Outputs::fits(double rows, double cols, bool is_complex) noexcept {
  if (refused_) return false;
  const double total = with(rows, cols, is_complex);
  if (total > static_cast<double>(bridge::output_space())) {
    refuse(total);
    return false;
  }
  if (static_cast<int>(count_) < cmd_.nout()) asked_bytes_ += static_cast<std::int64_t>(bridge::numeric_record_bytes(rows * cols, is_complex));
  return true;
}

int Outputs::too_large(double rows, double cols) noexcept {
  refuse(with(rows, cols, false));
  return 0;
}

// Tests one real record on its own and reserves nothing, so the record made later still goes
// through fits().
bool Outputs::room_for(double rows, double cols) noexcept {
  if (bridge::numeric_record_bytes(rows * cols, false) <= static_cast<double>(bridge::output_space())) return true;
  too_large(rows, cols);
  return false;
}

// A negative dimension clears ok_ and gives null without reporting a message.
Matrix* Outputs::matrix(int rows, int cols, bool is_complex) noexcept {
  if (rows < 0 || cols < 0) {
    ok_ = false;
    return nullptr;
  }
  if (!fits(rows, cols, is_complex)) return nullptr;
  Matrix* m = keep(MatrixCreate(rows, cols, is_complex ? "complex" : "real"));
  if (m != nullptr && data_ == Data::zeroed) {
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    // A complex record is cleared as one block of twice the count: 3 x 2 complex is 6 * 2 * 8 = 96
    // bytes.
    if (count > 0) std::memset(MatrixGetPr(m), 0, count * (is_complex ? 2 : 1) * sizeof(double));
  }
  return m;
}

double* Outputs::real(int rows, int cols) noexcept {
  Matrix* m = matrix(rows, cols, false);
  return m == nullptr ? nullptr : MatrixGetPr(m);
}

double* Outputs::row(std::size_t n) noexcept {
  // A row beyond the record range is refused as one that cannot fit the stack (it cannot).
  if (n > 0x7fffffff) {
    too_large(1, static_cast<double>(n));
    return nullptr;
  }
  return real(1, static_cast<int>(n));
}

// Takes over the record whatever the outcome: a refused one is freed here, so the caller must not
// use or free it after a null result. Records that are not numeric skip the stack check.
Matrix* Outputs::add(Matrix* record) noexcept {
  // A numeric record made by the caller passes the same stack check as those made here.
  if (record != nullptr && MatrixIsNumeric(record) &&
      !fits(MatrixGetHeight(record), MatrixGetWidth(record), !MatrixIsReal(record))) {
    MatrixFree(record);
    return nullptr;
  }
  return keep(record);
}

// From here on records_ owns the record and the returned pointer is only for filling it in. A null
// record or a full list clears ok_.
Matrix* Outputs::keep(Matrix* record) noexcept {
  if (record == nullptr || count_ == kCapacity) {
    MatrixFree(record);
    ok_ = false;
    return nullptr;
  }
  records_[count_++].reset(record);
  return record;
}

// Records go out in the order they were added, which decides the output each becomes. Ownership is
// released with each one, and the zeroed count makes a second push() send nothing.
void Outputs::push() noexcept {
  for (std::size_t i = 0; i < count_; ++i) ReturnParam(records_[i].release());
  count_ = 0;
}

Message::Message(const Command& cmd, const char* text) noexcept {
  std::snprintf(text_, sizeof text_, "%s%s%s", cmd.name(), cmd.separator(), text);
}

Message::Message(const Command& cmd, const char* subject, const char* tail) noexcept {
  std::snprintf(text_, sizeof text_, "%s%s%s must be %s\n", cmd.name(), cmd.separator(), subject, tail);
}

// Drops the fraction and wraps modulo 65536: 65537.9 gives 1 and 40000 gives -25536. The fmod
// keeps the value within int before the cast; NaN and infinities give 0.
short count16(double value) noexcept {
  const double whole = std::trunc(value);
  if (!std::isfinite(whole)) return 0;
  return static_cast<short>(static_cast<int>(std::fmod(whole, 65536.0)));
}

// Saturates where count16 wraps: 3e9 gives INT_MAX, and -2.7 gives -2. NaN is tested first because
// it would pass both comparisons and reach a cast that is undefined for it.
int count32(double value) noexcept {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace vortane::entry
