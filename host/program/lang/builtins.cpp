// The language's own functions: sizes, elementwise mathematics, reductions, constructors,
// text output and formatting, files, plots and help.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "internal.hpp"

namespace sarnel::lang {

namespace {

using Args = std::vector<Ref>;

void count(const Args& a, std::size_t lo, std::size_t hi, const char* fn) {
  if (a.size() < lo || a.size() > hi) {
    std::string want = lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
    throw LangError(std::string(fn) + ": takes " + want + " argument(s), not " + std::to_string(a.size()));
  }
}

Args one(Ref r) { return {std::move(r)}; }

Ref map(const Ref& v, const char* fn, double (*f)(double)) {
  const Value& m = real_arg(v, fn, 1);
  std::vector<double> out(m.size());
  for (std::size_t k = 0; k < m.size(); ++k) out[k] = f(m.re[k]);
  return make_matrix(m.rows, m.cols, std::move(out));
}

#define ELEMENTWISE(NAME, EXPR)                                   \
  Args fn_##NAME(Context&, const Args& a, int) {                  \
    count(a, 1, 1, #NAME);                                        \
    return one(map(a[0], #NAME, [](double x) -> double { return EXPR; })); \
  }

ELEMENTWISE(log2, std::log2(x))
ELEMENTWISE(log, std::log(x))
ELEMENTWISE(log10, std::log10(x))
ELEMENTWISE(exp, std::exp(x))
ELEMENTWISE(sqrt, std::sqrt(x))
ELEMENTWISE(sin, std::sin(x))
ELEMENTWISE(cos, std::cos(x))
ELEMENTWISE(tan, std::tan(x))
ELEMENTWISE(atan, std::atan(x))
ELEMENTWISE(floor, std::floor(x))
ELEMENTWISE(ceil, std::ceil(x))
ELEMENTWISE(round, std::round(x))
ELEMENTWISE(isnan, std::isnan(x) ? 1.0 : 0.0)
ELEMENTWISE(isfinite, std::isfinite(x) ? 1.0 : 0.0)

Args fn_abs(Context&, const Args& a, int) {
  count(a, 1, 1, "abs");
  const Value& v = *a[0];
  if (!v.is_numeric()) throw LangError("abs: argument 1 must be a numeric matrix, not a " + kind_name(v));
  std::vector<double> out(v.size());
  for (std::size_t k = 0; k < v.size(); ++k) out[k] = v.complex ? std::hypot(v.re[k], v.im[k]) : std::fabs(v.re[k]);
  return one(make_matrix(v.rows, v.cols, std::move(out)));
}

Args part(const Args& a, bool imaginary, const char* fn) {
  count(a, 1, 1, fn);
  const Value& v = *a[0];
  if (!v.is_numeric()) throw LangError(std::string(fn) + ": argument 1 must be a numeric matrix");
  std::vector<double> out = imaginary ? (v.complex ? v.im : std::vector<double>(v.size(), 0.0)) : v.re;
  return one(make_matrix(v.rows, v.cols, std::move(out)));
}
Args fn_real(Context&, const Args& a, int) { return part(a, false, "real"); }
Args fn_imag(Context&, const Args& a, int) { return part(a, true, "imag"); }

Args fn_length(Context&, const Args& a, int) {
  count(a, 1, 1, "length");
  const Value& v = *a[0];
  if (v.is_list()) return one(make_scalar(static_cast<double>(v.items.size())));
  if (v.is_string() && v.size() == 1) return one(make_scalar(static_cast<double>(v.strings[0].size())));
  return one(make_scalar(v.rows == 0 || v.cols == 0 ? 0.0 : static_cast<double>(std::max(v.rows, v.cols))));
}

Args fn_numel(Context&, const Args& a, int) {
  count(a, 1, 1, "numel");
  return one(make_scalar(static_cast<double>(element_count(*a[0]))));
}

Args fn_isempty(Context&, const Args& a, int) {
  count(a, 1, 1, "isempty");
  return one(make_scalar(element_count(*a[0]) == 0 ? 1 : 0));
}

Args fn_size(Context&, const Args& a, int nout) {
  count(a, 1, 2, "size");
  const Value& v = *a[0];
  const double r = v.is_list() ? 1 : v.rows, c = v.is_list() ? static_cast<double>(v.items.size()) : v.cols;
  if (a.size() == 2) {
    const double d = scalar_arg(a[1], "size", 2);
    if (d != 1 && d != 2) throw LangError("size: the dimension must be 1 or 2");
    return one(make_scalar(d == 1 ? r : c));
  }
  if (nout >= 2) return {make_scalar(r), make_scalar(c)};
  return one(make_matrix(1, 2, {r, c}));
}

// Reductions work along a vector, or down each column of a matrix.
struct Lanes {
  std::size_t lanes, length, stride_lane, stride_elem;
  int out_rows, out_cols;
};

Lanes lanes_of(const Value& v) {
  if (v.rows == 1 || v.cols == 1) return {1, v.size(), 0, 1, 1, 1};
  return {static_cast<std::size_t>(v.cols), static_cast<std::size_t>(v.rows), static_cast<std::size_t>(v.rows), 1, 1, v.cols};
}

Args reduce(const Args& a, const char* fn, double start, double (*f)(double, double), bool mean) {
  count(a, 1, 1, fn);
  const Value& v = real_arg(a[0], fn, 1);
  if (v.size() == 0) return one(make_scalar(mean ? std::nan("") : start));
  const Lanes l = lanes_of(v);
  std::vector<double> out(l.lanes);
  for (std::size_t k = 0; k < l.lanes; ++k) {
    double acc = start;
    for (std::size_t i = 0; i < l.length; ++i) acc = f(acc, v.re[k * l.stride_lane + i * l.stride_elem]);
    out[k] = mean ? acc / static_cast<double>(l.length) : acc;
  }
  return one(make_matrix(l.out_rows, l.out_cols, std::move(out)));
}

Args fn_sum(Context&, const Args& a, int) { return reduce(a, "sum", 0, [](double s, double x) { return s + x; }, false); }
Args fn_mean(Context&, const Args& a, int) { return reduce(a, "mean", 0, [](double s, double x) { return s + x; }, true); }
Args fn_prod(Context&, const Args& a, int) { return reduce(a, "prod", 1, [](double s, double x) { return s * x; }, false); }
Args fn_any(Context&, const Args& a, int) { return reduce(a, "any", 0, [](double s, double x) { return (s != 0 || x != 0) ? 1.0 : 0.0; }, false); }
Args fn_all(Context&, const Args& a, int) { return reduce(a, "all", 1, [](double s, double x) { return (s != 0 && x != 0) ? 1.0 : 0.0; }, false); }

// max and min: of a vector (with the 1-based position of the first extreme), down the columns
// of a matrix, or elementwise of two arguments. NaN is skipped.
Args extreme(const Args& a, int nout, const char* fn, bool largest) {
  count(a, 1, 2, fn);
  auto better = [largest](double x, double best) { return largest ? x > best : x < best; };
  if (a.size() == 2) {
    const Value& x = real_arg(a[0], fn, 1);
    const Value& y = real_arg(a[1], fn, 2);
    const bool xs = x.size() == 1, ys = y.size() == 1;
    if (!xs && !ys && (x.rows != y.rows || x.cols != y.cols))
      throw LangError(std::string(fn) + ": sizes " + dims(x) + " and " + dims(y) + " do not agree");
    const Value& shape = xs && !ys ? y : x;
    std::vector<double> out(shape.size());
    for (std::size_t k = 0; k < out.size(); ++k) {
      const double p = x.re[xs ? 0 : k], q = y.re[ys ? 0 : k];
      out[k] = std::isnan(p) ? q : std::isnan(q) ? p : (better(q, p) ? q : p);
    }
    return one(make_matrix(shape.rows, shape.cols, std::move(out)));
  }
  const Value& v = real_arg(a[0], fn, 1);
  if (v.size() == 0) return {make_matrix(0, 0, {}), make_matrix(0, 0, {})};
  const Lanes l = lanes_of(v);
  std::vector<double> best(l.lanes), where(l.lanes);
  for (std::size_t k = 0; k < l.lanes; ++k) {
    double b = std::nan("");
    double at = 1;
    for (std::size_t i = 0; i < l.length; ++i) {
      const double x = v.re[k * l.stride_lane + i * l.stride_elem];
      if (std::isnan(x)) continue;
      if (std::isnan(b) || better(x, b)) b = x, at = static_cast<double>(i + 1);
    }
    best[k] = b;
    where[k] = at;
  }
  Args out{make_matrix(l.out_rows, l.out_cols, std::move(best))};
  if (nout >= 2) out.push_back(make_matrix(l.out_rows, l.out_cols, std::move(where)));
  return out;
}
Args fn_max(Context&, const Args& a, int nout) { return extreme(a, nout, "max", true); }
Args fn_min(Context&, const Args& a, int nout) { return extreme(a, nout, "min", false); }

int dimension(const Ref& v, const char* fn, int position) {
  const double d = scalar_arg(v, fn, position);
  if (!(d >= 0) || d != std::floor(d) || d > 1e8) throw LangError(std::string(fn) + ": sizes must be whole numbers >= 0");
  return static_cast<int>(d);
}

Args filled(const Args& a, const char* fn, double value) {
  count(a, 1, 2, fn);
  const int r = dimension(a[0], fn, 1);
  const int c = a.size() == 2 ? dimension(a[1], fn, 2) : r;
  if (static_cast<double>(r) * c > 1e8) throw LangError(std::string(fn) + ": too many elements");
  return one(make_matrix(r, c, std::vector<double>(static_cast<std::size_t>(r) * c, value)));
}
Args fn_zeros(Context&, const Args& a, int) { return filled(a, "zeros", 0.0); }
Args fn_ones(Context&, const Args& a, int) { return filled(a, "ones", 1.0); }

Args fn_linspace(Context&, const Args& a, int) {
  count(a, 2, 3, "linspace");
  const double lo = scalar_arg(a[0], "linspace", 1), hi = scalar_arg(a[1], "linspace", 2);
  const int n = a.size() == 3 ? dimension(a[2], "linspace", 3) : 100;
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = n == 1 ? hi : lo + (hi - lo) * k / (n - 1);
  return one(make_matrix(1, n, std::move(v)));
}

Args fn_pi(Context&, const Args& a, int) { count(a, 0, 0, "pi"); return one(make_scalar(3.14159265358979323846)); }
Args fn_inf(Context&, const Args& a, int) { count(a, 0, 0, "inf"); return one(make_scalar(std::numeric_limits<double>::infinity())); }
Args fn_nan(Context&, const Args& a, int) { count(a, 0, 0, "nan"); return one(make_scalar(std::nan(""))); }

// printf-style formatting: each conversion takes the next element of the arguments (a string
// is one element); the format is reused while arguments remain.
std::string format(const Args& a, const char* fn) {
  if (a.empty()) throw LangError(std::string(fn) + ": needs a format string");
  const std::string f = string_arg(a[0], fn, 1);
  struct Item {
    bool text;
    double num;
    std::string str;
  };
  std::vector<Item> items;
  for (std::size_t k = 1; k < a.size(); ++k) {
    const Value& v = *a[k];
    if (v.is_string()) {
      for (const auto& s : v.strings) items.push_back({true, 0, s});
    } else if (is_real_matrix(v)) {
      for (double x : v.re) items.push_back({false, x, {}});
    } else {
      throw LangError(std::string(fn) + ": cannot format a " + kind_name(v));
    }
  }
  std::string out;
  std::size_t next = 0;
  do {
    bool consumed = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
      const char c = f[i];
      if (c == '\\' && i + 1 < f.size()) {
        const char e = f[++i];
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e == '\\' ? '\\' : e;
        continue;
      }
      if (c != '%') {
        out += c;
        continue;
      }
      if (i + 1 < f.size() && f[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < f.size() && std::strchr("-+ #0123456789.", f[j])) ++j;
      if (j >= f.size()) throw LangError(std::string(fn) + ": incomplete conversion at the end of the format");
      const char conv = f[j];
      std::string conversion_spec = f.substr(i, j - i);
      i = j;
      if (!std::strchr("dioxXeEfgGcs", conv)) throw LangError(std::string(fn) + ": unknown conversion %" + std::string(1, conv));
      if (next >= items.size()) {
        if (!items.empty() || consumed) break;
        throw LangError(std::string(fn) + ": more conversions than values");
      }
      const Item& it = items[next++];
      consumed = true;
      char buf[512];
      if (conv == 's' || it.text) {
        const std::string s = it.text ? it.str : format_number(it.num);
        std::snprintf(buf, sizeof buf, (conversion_spec + "s").c_str(), s.c_str());
      } else if (conv == 'c') {
        const auto code = whole_number(it.num, 0, 255, std::string(fn) + ": the character code of %c");
        std::snprintf(buf, sizeof buf, (conversion_spec + "c").c_str(), static_cast<int>(code));
      } else if (std::strchr("dioxX", conv)) {
        if (it.num == std::floor(it.num) && std::fabs(it.num) < 9e18)
          std::snprintf(buf, sizeof buf, (conversion_spec + "ll" + conv).c_str(), static_cast<long long>(it.num));
        else
          std::snprintf(buf, sizeof buf, (conversion_spec + "g").c_str(), it.num);
      } else {
        std::snprintf(buf, sizeof buf, (conversion_spec + conv).c_str(), it.num);
      }
      out += buf;
    }
    if (!consumed) break;
  } while (next < items.size());
  return out;
}

Args fn_printf(Context& c, const Args& a, int) {
  std::fputs(format(a, "printf").c_str(), c.out);
  return {};
}

Args fn_sprintf(Context&, const Args& a, int) { return one(make_string(format(a, "sprintf"))); }

Args fn_num2str(Context&, const Args& a, int) {
  count(a, 1, 1, "num2str");
  const Value& v = real_arg(a[0], "num2str", 1);
  std::string s;
  for (std::size_t k = 0; k < v.size(); ++k) s += (k ? " " : "") + format_number(v.re[k]);
  return one(make_string(s));
}

Args fn_disp(Context& c, const Args& a, int) {
  count(a, 1, 1, "disp");
  std::fputs(display_bare(*a[0]).c_str(), c.out);
  return {};
}

Args fn_error(Context&, const Args& a, int) {
  throw LangError(a.size() == 1 && a[0]->is_string() ? string_arg(a[0], "error", 1) : format(a, "error"));
}

Args fn_load(Context&, const Args& a, int) {
  count(a, 1, 1, "load");
  return one(std::make_shared<const Value>(load_matrix(string_arg(a[0], "load", 1))));
}

Args fn_save(Context&, const Args& a, int) {
  count(a, 2, 2, "save");
  save_matrix(string_arg(a[0], "save", 1), *a[1]);
  return {};
}

Args fn_plot(Context&, const Args& a, int) {
  if (a.size() < 2) throw LangError("plot: give the file name, then the curves");
  write_plot(string_arg(a[0], "plot", 1), Args(a.begin() + 1, a.end()));
  return {};
}

// Creates a folder and its parents; an existing folder is fine.
Args fn_mkdir(Context&, const Args& a, int) {
  count(a, 1, 1, "mkdir");
  const std::string path = string_arg(a[0], "mkdir", 1);
  for (std::size_t k = 1; k <= path.size(); ++k) {
    if (k < path.size() && path[k] != '/') continue;
    const std::string prefix = path.substr(0, k);
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
      throw LangError("mkdir: cannot create '" + prefix + "': " + std::strerror(errno));
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw LangError("mkdir: '" + path + "' is not a folder");
  return {};
}

std::string function_help(const Builtin& b) { return std::string(b.usage) + "\n  " + b.doc + "\n"; }

Args fn_help(Context& c, const Args& a, int) {
  count(a, 0, 1, "help");
  if (a.empty()) {
    std::fputs(help_index().c_str(), c.out);
    return {};
  }
  const std::string name = string_arg(a[0], "help", 1);
  std::string text = command_help(name);
  if (text.empty()) {
    const Builtin* b = find_builtin(name);
    if (!b) throw LangError("help: no command or function is named '" + name + "'");
    text = function_help(*b);
  }
  std::fputs(text.c_str(), c.out);
  return {};
}

Args fn_exit(Context&, const Args&, int) { return {}; }  // handled by the evaluator

const std::vector<Builtin> kBuiltins = {
    {"length", fn_length, 1, "n = length(x)", "the larger dimension of a matrix, the item count of a list, the characters of a string"},
    {"size", fn_size, 1, "[r, c] = size(x), s = size(x), n = size(x, dim)", "rows and columns"},
    {"numel", fn_numel, 1, "n = numel(x)", "the number of elements (items of a list)"},
    {"isempty", fn_isempty, 1, "b = isempty(x)", "1 when x has no element"},
    {"log2", fn_log2, 1, "y = log2(x)", "base-2 logarithm, elementwise"},
    {"log", fn_log, 1, "y = log(x)", "natural logarithm, elementwise"},
    {"log10", fn_log10, 1, "y = log10(x)", "base-10 logarithm, elementwise"},
    {"exp", fn_exp, 1, "y = exp(x)", "exponential, elementwise"},
    {"sqrt", fn_sqrt, 1, "y = sqrt(x)", "square root, elementwise"},
    {"abs", fn_abs, 1, "y = abs(x)", "absolute value (modulus of complex values), elementwise"},
    {"sin", fn_sin, 1, "y = sin(x)", "sine, elementwise"},
    {"cos", fn_cos, 1, "y = cos(x)", "cosine, elementwise"},
    {"tan", fn_tan, 1, "y = tan(x)", "tangent, elementwise"},
    {"atan", fn_atan, 1, "y = atan(x)", "arc tangent, elementwise"},
    {"floor", fn_floor, 1, "y = floor(x)", "round down, elementwise"},
    {"ceil", fn_ceil, 1, "y = ceil(x)", "round up, elementwise"},
    {"round", fn_round, 1, "y = round(x)", "round to the nearest integer (halves away from zero), elementwise"},
    {"isnan", fn_isnan, 1, "b = isnan(x)", "1 where x is not a number"},
    {"isfinite", fn_isfinite, 1, "b = isfinite(x)", "1 where x is finite"},
    {"real", fn_real, 1, "y = real(z)", "real parts"},
    {"imag", fn_imag, 1, "y = imag(z)", "imaginary parts (zeros for a real matrix)"},
    {"sum", fn_sum, 1, "s = sum(x)", "sum of a vector, or of each column of a matrix"},
    {"prod", fn_prod, 1, "p = prod(x)", "product of a vector, or of each column of a matrix"},
    {"mean", fn_mean, 1, "m = mean(x)", "mean of a vector, or of each column of a matrix"},
    {"max", fn_max, 1, "[m, k] = max(x), m = max(a, b)", "largest element (and its position) of a vector or of each column; elementwise larger of a and b; NaN is skipped"},
    {"min", fn_min, 1, "[m, k] = min(x), m = min(a, b)", "smallest element, as max"},
    {"any", fn_any, 1, "b = any(x)", "1 when some element is not zero"},
    {"all", fn_all, 1, "b = all(x)", "1 when no element is zero"},
    {"zeros", fn_zeros, 1, "z = zeros(n), z = zeros(r, c)", "a matrix of zeros"},
    {"ones", fn_ones, 1, "z = ones(n), z = ones(r, c)", "a matrix of ones"},
    {"linspace", fn_linspace, 1, "x = linspace(a, b, n)", "n points (default 100) evenly spaced from a to b, as a row"},
    {"pi", fn_pi, 1, "pi", "the constant 3.14159..."},
    {"inf", fn_inf, 1, "inf", "positive infinity"},
    {"nan", fn_nan, 1, "nan", "not a number"},
    {"disp", fn_disp, 0, "disp(x)", "shows a value without its name (a string as plain text)"},
    {"printf", fn_printf, 0, "printf(format, ...)", "writes formatted text: %d %i %f %e %g %s %c %x with flags, width and precision; \\n, \\t; the format repeats while values remain"},
    {"sprintf", fn_sprintf, 1, "s = sprintf(format, ...)", "formats as printf into a string"},
    {"num2str", fn_num2str, 1, "s = num2str(x)", "the numbers of x as text"},
    {"error", fn_error, 0, "error(message), error(format, ...)", "stops with a language error carrying the message"},
    {"load", fn_load, 1, "x = load(file)", "reads a numeric matrix from a text file: one row a line, values separated by commas or blanks; lines starting with # and empty lines are skipped"},
    {"save", fn_save, 0, "save(file, x)", "writes a real matrix as comma-separated text, one row a line, with every digit needed to read it back exactly"},
    {"plot", fn_plot, 0, "plot(file, x1, y1, [label1,] x2, y2, [label2,] ..., [option, value, ...])",
     "writes an SVG line plot of the curves (y against x; plot(file, y) uses 1..n), with axes, ticks, grid and a legend of the labels; options 'title', 'xlabel', 'ylabel'. Points that are not finite, or equal to the missing-value marker 1e6, break the curve"},
    {"mkdir", fn_mkdir, 0, "mkdir(folder)", "creates a folder and its parents (an existing one is fine)"},
    {"help", fn_help, 0, "help, help(name)", "lists the commands and functions, or describes one: its inputs and outputs"},
    {"exit", fn_exit, 0, "exit, exit(status)", "ends the session or script with this exit status (default 0)"},
};

}  // namespace

const std::vector<Builtin>& builtins() { return kBuiltins; }

const Builtin* find_builtin(std::string_view name) {
  for (const auto& b : kBuiltins)
    if (name == b.name) return &b;
  return nullptr;
}

}  // namespace sarnel::lang
