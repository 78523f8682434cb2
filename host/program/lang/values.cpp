// Construction, checks and display of language values (host values).
#include <algorithm>
#include <cmath>
#include <cstdio>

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

const Value& real_arg(const Ref& v, const char* fn, int position) {
  if (!is_real_matrix(*v))
    throw LangError(std::string(fn) + ": argument " + std::to_string(position) + " must be a real matrix, not a " + kind_name(*v));
  return *v;
}

double scalar_arg(const Ref& v, const char* fn, int position) {
  const Value& m = real_arg(v, fn, position);
  if (m.size() != 1)
    throw LangError(std::string(fn) + ": argument " + std::to_string(position) + " must be a scalar, not " + dims(m));
  return m.re[0];
}

std::string string_arg(const Ref& v, const char* fn, int position) {
  if (!v->is_string() || v->size() != 1)
    throw LangError(std::string(fn) + ": argument " + std::to_string(position) + " must be a string");
  return v->strings[0];
}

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
    if (v.re[k] == 0 && (!v.complex || v.im[k] == 0)) return false;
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
  s += (im < 0 || (im == 0 && std::signbit(im))) ? " - " : " + ";
  s += format_number(std::fabs(im)) + "i";
  return s;
}

// The rows of a matrix, columns right-aligned, cut into column blocks that fit 80 characters.
std::string matrix_text(const Value& v) {
  std::vector<std::string> cells(v.size());
  std::size_t width = 1;
  for (std::size_t k = 0; k < v.size(); ++k) {
    cells[k] = format_element(v, k);
    width = std::max(width, cells[k].size());
  }
  const std::size_t column = width + 3;
  const int per_block = std::max<int>(1, static_cast<int>(78 / column));
  std::string out;
  for (int first = 0; first < v.cols; first += per_block) {
    const int last = std::min(v.cols, first + per_block);
    if (v.cols > per_block)
      out += "  columns " + std::to_string(first + 1) + " to " + std::to_string(last) + ":\n";
    for (int i = 0; i < v.rows; ++i) {
      for (int j = first; j < last; ++j) {
        const std::string& c = cells[static_cast<std::size_t>(i) + static_cast<std::size_t>(v.rows) * j];
        out.append(column - c.size(), ' ');
        out += c;
      }
      out += '\n';
    }
  }
  return out;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string value_text(const Value& v, const std::string& indent, bool top_name);

std::string list_text(const Value& v, const std::string& indent) {
  std::string out = "{\n";
  for (std::size_t k = 0; k < v.items.size(); ++k) {
    const std::string label = indent + "  [" + std::to_string(k + 1) + "] =";
    out += label + value_text(v.items[k], indent + "  ", true);
  }
  return out + indent + "}\n";
}

// After "name =": the rest of the display, starting with a blank or a newline.
std::string value_text(const Value& v, const std::string& indent, bool) {
  switch (v.kind) {
    case Value::Kind::Numeric:
      if (v.size() == 0) return " [](" + dims(v) + ")\n";
      if (v.size() == 1) return " " + format_element(v, 0) + "\n";
      return "\n" + matrix_text(v);
    case Value::Kind::String:
      if (v.size() == 1) return " " + quoted(v.strings[0]) + "\n";
      {
        std::string out = " (" + dims(v) + " strings)\n";
        for (int i = 0; i < v.rows; ++i) {
          out += indent + " ";
          for (int j = 0; j < v.cols; ++j) out += " " + quoted(v.strings[static_cast<std::size_t>(i) + static_cast<std::size_t>(v.rows) * j]);
          out += '\n';
        }
        return out;
      }
    case Value::Kind::List:
      return " " + list_text(v, indent);
    case Value::Kind::Raw:
      return " <raw record of " + std::to_string(v.raw.size()) + " words>\n";
  }
  return "\n";
}

}  // namespace

std::string display(const std::string& name, const Value& v) { return name + " =" + value_text(v, "", true); }

std::string display_bare(const Value& v) {
  if (v.is_string() && v.size() == 1) return v.strings[0] + "\n";
  if (v.is_numeric() && v.size() == 1) return format_element(v, 0) + "\n";
  if (v.is_numeric()) return v.size() == 0 ? "" : matrix_text(v);
  std::string t = value_text(v, "", true);
  return t.substr(1);
}

long long whole_number(double x, double lo, double hi, const std::string& what) {
  if (!(x >= lo && x <= hi) || x != std::floor(x))
    throw LangError(what + " must be a whole number from " + format_number(lo) + " to " + format_number(hi) + ", not " +
                    format_number(x));
  return static_cast<long long>(x);
}

}  // namespace sarnel::lang
