#include "bridge/entry.hpp"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "bridge/call_state.hpp"
#include "bridge/records.hpp"

namespace vortane::entry {

using bridge::call_state;

Command::Command(const char* name, const char* separator) noexcept : name_(name), separator_(separator) {}

int Command::nin() const noexcept { return call_state().n_in; }
int Command::nout() const noexcept { return call_state().n_out; }

const Matrix* Command::input(int k) const noexcept {
  const auto& args = call_state().args;
  if (k < 0 || static_cast<std::size_t>(k) >= args.size()) return nullptr;
  return args[static_cast<std::size_t>(k)];
}

int Command::fail(const char* message) const noexcept {
  // A call reports one failure: a caller's generic message after a specific one is dropped.
  if (!reported_) InterfError(message);
  reported_ = true;
  return 0;
}

int Command::failf(const char* format, ...) const noexcept {
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  return fail(message);
}

int Command::malloc_error() const noexcept { return failf("%s%smalloc error\n", name_, separator_); }

int Command::engine_failed(const char* routine, const char* verb) const noexcept {
  return failf("%s: Call of the C function %s %s\n", name_, routine, verb);
}

bool Command::inputs_exactly(int n, const char* message) const noexcept {
  if (nin() == n) return true;
  fail(message);
  return false;
}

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

int Command::no_input(int k) const noexcept {
  return failf("%s: internal error: input %d was read but not given\n", name_, k + 1);
}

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

bool Outputs::fits(std::size_t values, bool is_complex) noexcept {
  if (refused_) return false;
  const std::int64_t space = bridge::output_space();
  const double bytes = 16.0 + (is_complex ? 16.0 : 8.0) * static_cast<double>(values);
  const bool asked = static_cast<int>(count_) < cmd_.nout();
  if (bytes > static_cast<double>(space) || (asked && static_cast<double>(asked_bytes_) + bytes > static_cast<double>(space))) {
    refused_ = true;
    ok_ = false;
    bridge::call_state().stack_needed = (asked ? static_cast<double>(asked_bytes_) : 0.0) + bytes + 8.0;
    cmd_.failf("%s: the outputs do not fit the host's free stack (%lld bytes)\n", cmd_.name(),
               static_cast<long long>(space));
    return false;
  }
  if (asked) asked_bytes_ += static_cast<std::int64_t>(bytes);
  return true;
}

double* Outputs::real(int rows, int cols) noexcept {
  if (rows >= 0 && cols >= 0 &&
      !fits(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), false)) {
    return nullptr;
  }
  Matrix* m = add(MatrixCreate(rows, cols, "real"));
  return m == nullptr ? nullptr : MatrixGetPr(m);
}

double* Outputs::row(std::size_t n) noexcept {
  if (n > 0x7fffffff) {
    ok_ = false;
    return nullptr;
  }
  return real(1, static_cast<int>(n));
}

Matrix* Outputs::add(Matrix* record) noexcept {
  if (record == nullptr || count_ == kCapacity) {
    MatrixFree(record);
    ok_ = false;
    return nullptr;
  }
  records_[count_++].reset(record);
  return record;
}

void Outputs::push() noexcept {
  for (std::size_t i = 0; i < count_; ++i) ReturnParam(records_[i].release());
  count_ = 0;
}

short count16(double value) noexcept {
  const double whole = std::trunc(value);
  if (!std::isfinite(whole)) return 0;
  return static_cast<short>(static_cast<int>(std::fmod(whole, 65536.0)));
}

int count32(double value) noexcept {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace vortane::entry
