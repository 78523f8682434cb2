// Construction, checks and display of language values (host values).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "internal.hpp"

namespace sarnel::lang {

Ref make_matrix(int rows, int cols, std::vector<double> column_major) {
  return std::make_shared<Value>(Value::matrix(rows, cols, std::move(column_major)));
}
Ref make_logical(int rows, int cols, std::vector<double> column_major) {
  Value v = Value::matrix(rows, cols, std::move(column_major));
  v.logical = true;
  return std::make_shared<Value>(std::move(v));
}
Ref make_scalar(double x) { return std::make_shared<Value>(Value::scalar(x)); }
Ref make_string(std::string text) { return std::make_shared<Value>(Value::string(std::move(text))); }
Ref make_list(std::vector<Value> items) { return std::make_shared<Value>(Value::list(std::move(items))); }

std::string dims(const Value& v) {
  if (v.is_list()) return "list of " + std::to_string(v.items.size());
  return std::to_string(v.rows) + "x" + std::to_string(v.cols);
}

std::string kind_name(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Numeric: return v.complex ? "complex matrix" : "real matrix";
    case Value::Kind::String: return "string";
    case Value::Kind::List: return "list";
    case Value::Kind::Raw: return "raw record";
  }
  return "value";
}

std::size_t element_count(const Value& v) { return v.is_list() ? v.items.size() : v.size(); }

bool is_real_matrix(const Value& v) { return v.is_numeric() && !v.complex; }

// The reference points into the object that v holds, so it must not outlive that object.
const Value& real_arg(const Ref& v, const char* fn, int position) {
  if (!is_real_matrix(*v))
    throw LangError(std::string(fn) + ": argument " + std::to_string(position) + " must be a real matrix, not a " + kind_name(*v));
  return *v;
}

double scalar_arg(const Ref& v, const char* fn, int position) {
  const Value& m = real_arg(v, fn, position);
  // Any other count is refused, zero included, so reading re[0] below is in bounds.
  if (m.size() != 1)
    throw LangError(std::string(fn) + ": argument " + std::to_string(position) + " must be a scalar, not " + dims(m));
  return m.re[0];
}

std::string string_arg(const Ref& v, const char* fn, int position) {
  // An array of strings is refused as well; exactly one element is required.
  if (!v->is_string() || v->size() != 1)
    throw LangError(std::string(fn) + ": argument " + std::to_string(position) + " must be a string");
  return v->strings[0];
}

// True only if every element holds: non-zero for numbers, non-empty for strings. An empty value is
// false, and lists and raw records throw.
bool truth(const Value& v) {
  if (v.is_string()) {
    if (v.size() == 0) return false;
    for (const auto& t : v.strings)
      if (t.empty()) return false;
    return true;
  }
  if (!v.is_numeric()) throw LangError("a " + kind_name(v) + " cannot be a condition");
  if (v.size() == 0) return false;
  for (std::size_t k = 0; k < v.size(); ++k) {
    // A complex element is zero only when both parts are, so 0+2i counts as true.
    if (v.re[k] == 0 && (!v.complex || v.im[k] == 0)) return false;
    // NaN compares unequal to 0 and would pass the test above as true.
    if (std::isnan(v.re[k])) return false;
  }
  return true;
}

std::string format_number(double x) {
  if (x == 0) return "0";  // also -0
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
  char buf[40];
  // Whole numbers in full while every digit is exact.
  if (x == std::floor(x) && std::fabs(x) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", x);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.6g", x);
  return buf;
}

namespace {

std::string format_element(const Value& v, std::size_t k) {
  if (!v.complex) return format_number(v.re[k]);
  const double im = v.im[k];
  std::string s = format_number(v.re[k]);
  // The sign is written apart and the magnitude after it, giving "3 - 2i". signbit is needed for
  // -0, which is not less than 0 but is still shown with a minus.
  s += (im < 0 || (im == 0 && std::signbit(im))) ? " - " : " + ";
  s += format_number(std::fabs(im)) + "i";
  return s;
}

// Text written out in pieces of a bounded size, so that showing a large value never holds
// its whole text; a long display can be interrupted (or run out of time) between pieces.
class Writer {
 public:
  explicit Writer(std::FILE* f) : f_(f) {}
  ~Writer() { flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  Writer& operator<<(std::string_view s) {
    buf_ += s;
    if (buf_.size() >= kPiece) {
      flush();
      poll();
    }
    return *this;
  }
  Writer& operator<<(char c) { return *this << std::string_view(&c, 1); }
  void pad(std::size_t n) { buf_.append(n, ' '); }
  void flush() {
    if (!buf_.empty()) std::fwrite(buf_.data(), 1, buf_.size(), f_);
    buf_.clear();
  }

 private:
  static constexpr std::size_t kPiece = 1 << 16;
  std::FILE* f_;
  std::string buf_;
};

// Which rows, or columns, of `extent` a display shows: all of them, or the first and last
// `edge` when the value is shown in part (a gap then follows position edge - 1).
struct Shown {
  std::vector<std::size_t> at;
  bool gap = false;
};

Shown shown(std::size_t extent, std::size_t edge, bool in_part) {
  Shown s;
  s.gap = in_part && extent > 2 * edge;
  for (std::size_t k = 0; k < extent; ++k) {
    if (s.gap && k == edge) k = extent - edge;
    s.at.push_back(k);
  }
  return s;
}

// Rows and columns a large matrix shows of itself; disp shows all.
constexpr std::size_t kEdgeRows = 5, kEdgeColumns = 4;

// Whether a value is shown in part by its name alone (a matrix with more elements, a list
// with more items, than this).
bool in_part(const Value& v, bool full) {
  constexpr std::size_t kShowAll = 1000;
  return !full && element_count(v) > kShowAll;
}

// The rows of a matrix, columns right-aligned, cut into column blocks that fit 80 characters;
// in part: the first and last rows and columns, "..." in the gaps.
void write_matrix(Writer& w, const Value& v, bool part) {
  const Shown rows = shown(static_cast<std::size_t>(v.rows), kEdgeRows, part);
  const Shown cols = shown(static_cast<std::size_t>(v.cols), kEdgeColumns, part);
  std::size_t width = 1, counted = 0;
  for (std::size_t j : cols.at)
    for (std::size_t i : rows.at) {
      width = std::max(width, format_element(v, i + static_cast<std::size_t>(v.rows) * j).size());
      if (++counted % 4096 == 0) poll();
    }
  const std::size_t column = width + 3;
  // In part, all the shown columns stand on one line.
  const std::size_t per_block = part ? cols.at.size() : std::max<std::size_t>(1, 78 / column);
  for (std::size_t first = 0; first < cols.at.size(); first += per_block) {
    const std::size_t last = std::min(cols.at.size(), first + per_block);
    if (cols.at.size() > per_block)
      w << "  columns " << std::to_string(first + 1) << " to " << std::to_string(last) << ":\n";
    for (std::size_t r = 0; r < rows.at.size(); ++r) {
      for (std::size_t c = first; c < last; ++c) {
        const std::string cell = format_element(v, rows.at[r] + static_cast<std::size_t>(v.rows) * cols.at[c]);
        w.pad(column - cell.size());
        w << cell;
        if (cols.gap && c + 1 == kEdgeColumns) w << "   ...";
      }
      w << '\n';
      if (rows.gap && r + 1 == kEdgeRows) w << "  ...\n";
    }
  }
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

void write_value(Writer& w, const Value& v, const std::string& indent, bool full, bool blank = true);

void write_list(Writer& w, const Value& v, const std::string& indent, bool full) {
  const bool part = in_part(v, full);
  const Shown items = shown(v.items.size(), kEdgeRows, part);
  if (part) w << "(" << dims(v) << " items, shown in part: disp shows them all) ";
  w << "{\n";
  for (std::size_t k = 0; k < items.at.size(); ++k) {
    w << indent << "  [" << std::to_string(items.at[k] + 1) << "] =";
    write_value(w, v.items[items.at[k]], indent + "  ", full);
    if (items.gap && k + 1 == kEdgeRows) w << indent << "  ...\n";
  }
  w << indent << "}\n";
}

// After "name =": the rest of the display, starting with a blank (unless not asked for) or a
// newline.
void write_value(Writer& w, const Value& v, const std::string& indent, bool full, bool blank) {
  switch (v.kind) {
    case Value::Kind::Numeric:
      if (v.size() == 0) {
        w << " [](" << dims(v) << ")\n";
      } else if (v.size() == 1) {
        w << " " << format_element(v, 0) << "\n";
      } else if (in_part(v, full)) {
        w << " " << dims(v) << " " << kind_name(v) << ", shown in part (disp shows it all):\n";
        write_matrix(w, v, true);
      } else {
        w << "\n";
        write_matrix(w, v, false);
      }
      return;
    case Value::Kind::String:
      if (v.size() == 1) {
        w << " " << quoted(v.strings[0]) << "\n";
        return;
      }
      w << (blank ? " (" : "(") << dims(v) << " strings)\n";
      for (int i = 0; i < v.rows; ++i) {
        w << indent << " ";
        for (int j = 0; j < v.cols; ++j) w << " " << quoted(v.strings[static_cast<std::size_t>(i) + static_cast<std::size_t>(v.rows) * j]);
        w << '\n';
      }
      return;
    case Value::Kind::List:
      w << " ";
      write_list(w, v, indent, full);
      return;
    case Value::Kind::Raw:
      w << (blank ? " <raw record of " : "<raw record of ") << std::to_string(v.raw.size()) << " words>\n";
      return;
  }
  w << "\n";
}

}  // namespace

void show(std::FILE* out, const std::string& name, const Value& v) {
  Writer w(out);
  w << name << " =";
  write_value(w, v, "", false);
}

void show_bare(std::FILE* out, const Value& v) {
  Writer w(out);
  if (v.is_string() && v.size() == 1) {
    w << v.strings[0] << "\n";
  } else if (v.is_numeric() && v.size() == 1) {
    w << format_element(v, 0) << "\n";
  } else if (v.is_numeric()) {
    if (v.size() != 0) write_matrix(w, v, false);
  } else if (v.is_list()) {
    write_list(w, v, "", true);
  } else {
    write_value(w, v, "", true, false);  // as after "name =", without its first blank
  }
}

long long whole_number(double x, double lo, double hi, const std::string& what) {
  // The negated range test also rejects NaN. The conversion below is defined only for values that
  // fit a long long, so the caller's bounds must lie within that range.
  if (!(x >= lo && x <= hi) || x != std::floor(x))
    throw LangError(what + " must be a whole number from " + format_number(lo) + " to " + format_number(hi) + ", not " +
                    format_number(x));
  return static_cast<long long>(x);
}

}  // namespace sarnel::lang
