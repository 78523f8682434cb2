// The evaluator: variables, operators, indexing, assignment, control flow, and the calls of the
// library's commands through the stand-in host.
//
// Values are shared and never changed in place once made, so handing a variable to a command
// copies nothing: the host copies each input once onto its stack and each output once off it.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>

#include "ast.hpp"
#include "internal.hpp"

namespace sarnel::lang {

namespace {

// Evaluates a parsed program by walking its statements and expressions, with each result held as a
// shared Ref. A run parses the text, registers its functions and executes the statements in order;
// a name is sought among the variables first, then the script's functions, the built-ins and the
// host's commands. break, continue and return travel upwards as the Flow a block returns, while
// errors and exit travel as exceptions that end up as a Status. Matrix data lies column by column,
// element (i, j) at i + rows * j, and indexing, concatenation and assignment depend on that
// layout.
enum class Flow { Normal, Break, Continue, Return };

// One flag for the whole process, shared by all interpreters: interrupt() sets it and
// check_interrupt() takes it. It is atomic because the two may happen on different threads.
std::atomic<bool> g_interrupted{false};

// Calls of user functions may nest this deep (each takes a share of the interpreter's stack).
constexpr int kMaxCallDepth = 256;

// One index of x(i, j) or x{i}: a whole dimension, or 1-based positions.
struct IndexArg {
  // When set, `at` stays empty and the positions come from the extent of the value being indexed.
  bool all = false;
  // Kept as the doubles the script computed; they are checked and made 0-based later, since
  // reading and assigning have different upper bounds.
  std::vector<double> at;
};

// An index that is not a positive whole number, or one beyond what any value may hold.
std::size_t checked_index(double p) {
  // Written as !(p >= 1) rather than p < 1 so that NaN, which fails every comparison, is refused
  // too. Infinity passes this test, being its own floor, and is caught by the limit below.
  if (!(p >= 1) || p != std::floor(p)) throw LangError("index " + format_number(p) + " is not a positive integer");
  // Must come before the cast: converting a double that does not fit in size_t is undefined
  // behaviour.
  if (p > kMaxElements)
    throw LangError("index " + format_number(p) + " is beyond the " + format_number(kMaxElements) +
                    " elements a value may hold");
  return static_cast<std::size_t>(p);
}

// 0-based position of 1-based index p into a dimension of `extent` (an empty one has none).
std::size_t position(double p, std::size_t extent, const char* what, const Value& v) {
  // NaN, zero, negative and fractional indices stop here, so the subtraction at the end cannot
  // wrap below 0.
  if (!(p >= 1) || p != std::floor(p)) throw LangError("index " + format_number(p) + " is not a positive integer");
  // Compared as doubles, before any conversion, so that a huge or infinite index is reported as
  // out of bounds. With an extent of 0 even index 1 fails.
  if (p > static_cast<double>(extent)) {
    // `what` and `v` serve the error message alone; a list reports its length, a matrix or string
    // the dimension that was exceeded and its full size.
    if (v.is_list())
      throw LangError("index " + format_number(p) + " is out of bounds (the list has " + std::to_string(extent) +
                      (extent == 1 ? " item)" : " items)"));
    throw LangError(std::string("index ") + format_number(p) + " is out of bounds (" + what + " of a " + dims(v) + " " +
                    kind_name(v) + " is " + std::to_string(extent) + ")");
  }
  // Index 1 becomes position 0 and index `extent` becomes extent - 1.
  return static_cast<std::size_t>(p) - 1;
}

// 0-based position of index p for an assignment, which may grow the value.
std::size_t growing_position(double p) { return checked_index(p) - 1; }

// Turns one index into 0-based positions in the order written, repeats included: [3 1 1] gives 2,
// 0, 0. An index out of range throws before the caller has used any of them.
std::vector<std::size_t> positions(const IndexArg& a, std::size_t extent, const char* what, const Value& v) {
  std::vector<std::size_t> out;
  if (a.all) {
    for (std::size_t k = 0; k < extent; ++k) out.push_back(k);
    return out;
  }
  out.reserve(a.at.size());
  for (double p : a.at) out.push_back(position(p, extent, what, v));
  return out;
}

// Elementwise operation of two numeric values: same size, or one of them a scalar.
Ref elementwise(const Value& a, const Value& b, const std::string& op, const std::function<double(double, double)>& f) {
  // f sees one pair of numbers at a time, and a scalar operand is paired with each element of the
  // other. The result is a new matrix; neither operand is touched.
  if (!a.is_numeric() || !b.is_numeric())
    throw LangError("operator " + op + " needs numeric operands, not a " + kind_name(a) + " and a " + kind_name(b));
  // Complex operands of the operators that support them go through complex_binary instead, so what
  // arrives here complex has no complex form, such as the ! operator.
  if (a.complex || b.complex) throw LangError("operator " + op + " does not work on complex values");
  const bool as = a.size() == 1, bs = b.size() == 1;
  if (!as && !bs && (a.rows != b.rows || a.cols != b.cols))
    throw LangError("operator " + op + ": sizes " + dims(a) + " and " + dims(b) + " do not agree");
  // The result takes b's shape if a alone is a scalar, else a's. A scalar with an empty matrix
  // therefore gives an empty matrix: in [] + 1 the shape is a's 0x0, and f is not called.
  const Value& shape = (as && !bs) ? b : a;
  std::vector<double> out(shape.size());
  // Index 0 is reused for a scalar side; the other side advances with k.
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = f(a.re[as ? 0 : k], b.re[bs ? 0 : k]);
  return make_matrix(shape.rows, shape.cols, std::move(out));
}

using Complex = std::complex<double>;

// Reads an element as complex from either kind of value. A real value is given imaginary part 0
// without looking at its `im`, which need not be filled.
Complex element(const Value& v, std::size_t k) { return {v.re[k], v.complex ? v.im[k] : 0.0}; }

// The same for operands of which one at least is complex; comparisons give real values.
Ref elementwise_complex(const Value& a, const Value& b, const std::string& op, const std::function<Complex(Complex, Complex)>& f,
                        bool real_result = false) {
  if (!a.is_numeric() || !b.is_numeric())
    throw LangError("operator " + op + " needs numeric operands, not a " + kind_name(a) + " and a " + kind_name(b));
  const bool as = a.size() == 1, bs = b.size() == 1;
  if (!as && !bs && (a.rows != b.rows || a.cols != b.cols))
    throw LangError("operator " + op + ": sizes " + dims(a) + " and " + dims(b) + " do not agree");
  // The same choice of shape as in elementwise: a lone scalar lends its value, not its size.
  const Value& shape = (as && !bs) ? b : a;
  std::vector<double> re(shape.size()), im(shape.size());
  for (std::size_t k = 0; k < re.size(); ++k) {
    const Complex z = f(element(a, as ? 0 : k), element(b, bs ? 0 : k));
    re[k] = z.real();
    im[k] = z.imag();
  }
  // A comparison returns 1 or 0 in the real part, so the imaginary parts can be dropped and the
  // result can serve as a condition or an index.
  if (real_result) return make_matrix(shape.rows, shape.cols, std::move(re));
  return std::make_shared<Value>(Value::complex_matrix(shape.rows, shape.cols, std::move(re), std::move(im)));
}

// Each column of the result is a sum of columns of a, weighted by a column of b; the inner loop
// thus runs down contiguous memory. A 2x3 by a 3x4 gives a 2x4, and an inner size of 0 leaves the
// result all zeros.
Ref matrix_product(const Value& a, const Value& b) {
  if (a.cols != b.rows) throw LangError("operator *: inner sizes of " + dims(a) + " and " + dims(b) + " do not agree");
  if (a.complex || b.complex) {
    // The cast widens the product before it is formed, so that rows times columns is not computed
    // in int. The Complex elements start at 0, ready for the sums.
    std::vector<Complex> out(static_cast<std::size_t>(a.rows) * b.cols);
    for (int j = 0; j < b.cols; ++j)
      for (int k = 0; k < a.cols; ++k) {
        // The weight of column k of a in column j of the result; it stays the same through the
        // whole inner loop.
        const Complex bk = element(b, static_cast<std::size_t>(k) + static_cast<std::size_t>(b.rows) * j);
        for (int i = 0; i < a.rows; ++i)
          out[static_cast<std::size_t>(i) + static_cast<std::size_t>(a.rows) * j] +=
              element(a, static_cast<std::size_t>(i) + static_cast<std::size_t>(a.rows) * k) * bk;
      }
    // A Value keeps real and imaginary parts in separate arrays, so the sums are split at the end.
    std::vector<double> re(out.size()), im(out.size());
    for (std::size_t k = 0; k < out.size(); ++k) re[k] = out[k].real(), im[k] = out[k].imag();
    return std::make_shared<Value>(Value::complex_matrix(a.rows, b.cols, std::move(re), std::move(im)));
  }
  if (a.cols != b.rows) throw LangError("operator *: inner sizes of " + dims(a) + " and " + dims(b) + " do not agree");
  std::vector<double> out(static_cast<std::size_t>(a.rows) * b.cols, 0.0);
  for (int j = 0; j < b.cols; ++j)
    for (int k = 0; k < a.cols; ++k) {
      const double bk = b.at(k, j);
      for (int i = 0; i < a.rows; ++i) out[static_cast<std::size_t>(i) + static_cast<std::size_t>(a.rows) * j] += a.at(i, k) * bk;
    }
  return make_matrix(a.rows, b.cols, std::move(out));
}

Ref transpose(const Value& v) {
  if (v.is_list()) throw LangError("a list cannot be transposed");
  // Starting from a copy gives the arrays their right length and keeps the kind and the complex
  // flag; the loops then overwrite each element.
  Value t = v;
  t.rows = v.cols;
  t.cols = v.rows;
  for (int i = 0; i < v.rows; ++i)
    for (int j = 0; j < v.cols; ++j) {
      // In a 2x3 matrix, element (0, 1) is read from 0 + 2 * 1 = 2 and written to 1 + 3 * 0 = 1,
      // its place in the 3x2 result.
      const std::size_t from = static_cast<std::size_t>(i) + static_cast<std::size_t>(v.rows) * j;
      const std::size_t to = static_cast<std::size_t>(j) + static_cast<std::size_t>(v.cols) * i;
      if (v.is_numeric()) {
        t.re[to] = v.re[from];
        // Moves imaginary parts without changing their sign; the conjugation that the ' operator
        // adds is done by the caller.
        if (v.complex) t.im[to] = v.im[from];
      } else {
        t.strings[to] = v.strings[from];
      }
    }
  return std::make_shared<Value>(std::move(t));
}

// Horizontal then vertical concatenation of the elements of a matrix literal.
Ref concatenate(const std::vector<std::vector<Ref>>& rows) {
  // One value per row of the literal that has something in it. Numeric elements with no entries
  // are dropped and a row of nothing else disappears, so that [[] 5] is 5 and a matrix can be
  // built up starting from [].
  std::vector<Value> built;
  for (const auto& row : rows) {
    std::vector<const Value*> parts;
    for (const auto& r : row)
      if (!(r->is_numeric() && r->size() == 0)) parts.push_back(r.get());
    if (parts.empty()) continue;
    // One string makes the whole row text, and then each other part must be a single string too:
    // ["ab" "cd"] gives "abcd", while a number beside a string is an error.
    const bool text = std::any_of(parts.begin(), parts.end(), [](const Value* p) { return p->is_string(); });
    if (text) {
      std::string joined;
      for (const Value* p : parts) {
        if (!p->is_string() || p->size() != 1) throw LangError("a string can only be joined with other strings");
        joined += p->strings[0];
      }
      built.push_back(Value::string(joined));
      continue;
    }
    Value out;
    out.rows = parts[0]->rows;
    // Found over the whole row before anything is copied, because real parts to the left of the
    // first complex one need imaginary zeros as well.
    bool complex = false;
    for (const Value* p : parts) {
      if (!p->is_numeric()) throw LangError("a " + kind_name(*p) + " cannot be an element of a matrix");
      if (p->rows != out.rows)
        throw LangError("horizontal concatenation: a " + dims(*p) + " matrix beside a " + std::to_string(out.rows) + "-row one");
      complex = complex || p->complex;
    }
    // With column-major storage, putting matrices side by side is appending their data one after
    // the other; no element has to be re-indexed.
    for (const Value* p : parts) {
      out.cols += p->cols;
      out.re.insert(out.re.end(), p->re.begin(), p->re.end());
      // Once the row is complex, `im` must stay as long as `re`, element for element, so a real
      // part adds as many zeros as it has elements.
      if (complex) {
        if (p->complex) out.im.insert(out.im.end(), p->im.begin(), p->im.end());
        else out.im.insert(out.im.end(), p->size(), 0.0);
      }
    }
    out.complex = complex;
    built.push_back(std::move(out));
  }
  if (built.empty()) return make_matrix(0, 0, {});
  if (built.size() == 1) return std::make_shared<Value>(std::move(built[0]));
  // The first row decides whether this is a stack of text or of numbers, and a row of the other
  // sort is refused. Each text row was joined to one string above, so the result has one column.
  if (built[0].is_string()) {
    std::vector<std::string> texts;
    for (auto& b : built) {
      if (!b.is_string()) throw LangError("rows of strings and numbers cannot be stacked");
      texts.push_back(b.strings[0]);
    }
    const int n = static_cast<int>(texts.size());
    return std::make_shared<Value>(Value::string_matrix(n, 1, std::move(texts)));
  }
  Value out;
  out.cols = built[0].cols;
  bool complex = false;
  for (const auto& b : built) {
    if (!b.is_numeric()) throw LangError("rows of strings and numbers cannot be stacked");
    if (b.cols != out.cols)
      throw LangError("vertical concatenation: a row of " + std::to_string(b.cols) + " columns under one of " + std::to_string(out.cols));
    out.rows += b.rows;
    complex = complex || b.complex;
  }
  out.complex = complex;
  // The height is known only after the first pass, and element positions depend on it, so storage
  // is sized here and filled afterwards. resize sets zeros, which is what real rows leave in `im`.
  out.re.resize(static_cast<std::size_t>(out.rows) * out.cols);
  if (complex) out.im.resize(out.re.size());
  int row0 = 0;
  for (const auto& b : built) {
    for (int i = 0; i < b.rows; ++i)
      for (int j = 0; j < b.cols; ++j) {
        // row0 is the number of rows already placed above b. For [1 2; 3 4] the first row goes to
        // positions 0 and 2, the second to 1 and 3, and the data reads 1, 3, 2, 4.
        const std::size_t to = static_cast<std::size_t>(row0 + i) + static_cast<std::size_t>(out.rows) * j;
        out.re[to] = b.at(i, j);
        if (complex && b.complex) out.im[to] = b.im[static_cast<std::size_t>(i) + static_cast<std::size_t>(b.rows) * j];
      }
    row0 += b.rows;
  }
  return std::make_shared<Value>(std::move(out));
}

Ref make_range(double start, double step, double stop) {
  // Infinities and NaN are refused first, since no element count could be worked out from them.
  if (!std::isfinite(start) || !std::isfinite(step) || !std::isfinite(stop)) throw LangError("a range needs finite bounds and step");
  // A step of 0, or one that leads away from the end as in 5:1, gives an empty 1x0 row and not an
  // error, so a for loop over it runs no rounds.
  if (step == 0) return make_matrix(1, 0, {});
  // The number of steps that fit, not yet whole. 0:2:5 has a span of 2.5, floored to 2, plus 1 for
  // the start: the three elements 0, 2, 4. Equal bounds give a span of 0 and one element.
  const double span = (stop - start) / step;
  if (span < 0) return make_matrix(1, 0, {});
  // A small allowance so that 0:0.1:1 ends at 1 despite rounding.
  const double count = std::floor(span + 1e-10) + 1;
  // Tested as a double before the cast, which also catches a span that overflowed to infinity
  // between very distant bounds.
  if (count > kMaxElements)
    throw LangError("a range of " + format_number(count) + " elements is beyond the " + format_number(kMaxElements) +
                    " elements a value may hold");
  const auto n = static_cast<std::size_t>(count);
  std::vector<double> v(n);
  // Each element is computed from the start, not from the one before, so rounding errors do not
  // pile up along the range.
  for (std::size_t k = 0; k < n; ++k) v[k] = start + static_cast<double>(k) * step;
  return make_matrix(1, static_cast<int>(n), std::move(v));
}

// The elements (or items) of v at these indices.
Ref index_value(const Value& v, const std::vector<IndexArg>& idx, bool brace) {
  // Braces take an item out of a list, while parentheses keep the wrapping: for a list x, x{2} is
  // the second item itself and x(2) a list holding that item.
  if (brace) {
    if (!v.is_list()) throw LangError("{ } indexes lists only; this is a " + kind_name(v));
    if (idx.size() != 1 || idx[0].all || idx[0].at.size() != 1) throw LangError("{ } takes one item number");
    return std::make_shared<Value>(v.items[position(idx[0].at[0], v.items.size(), "the length", v)]);
  }
  if (v.is_list()) {
    if (idx.size() != 1) throw LangError("a list takes one index");
    std::vector<Value> items;
    for (std::size_t k : positions(idx[0], v.items.size(), "the length", v)) items.push_back(v.items[k]);
    return make_list(std::move(items));
  }
  // Empty parentheses after a matrix or string give the whole value.
  if (idx.empty()) return std::make_shared<Value>(v);
  // Both forms of index are reduced to linear positions in `at`, in the column-major order of the
  // result, so that strings, real and complex parts can be picked by the same list.
  std::vector<std::size_t> at;
  int rows = 0, cols = 0;
  // A single index counts through the elements column by column: in a 2x3 matrix, x(3) is row 1 of
  // column 2.
  if (idx.size() == 1) {
    at = positions(idx[0], v.size(), "the number of elements", v);
    const int n = static_cast<int>(at.size());
    // A column gives a column; anything else a row (x(:) gives a column).
    if (idx[0].all || (v.cols == 1 && v.rows != 1)) rows = n, cols = 1;
    else rows = 1, cols = n;
  } else if (idx.size() == 2) {
    const auto is = positions(idx[0], static_cast<std::size_t>(v.rows), "the number of rows", v);
    const auto js = positions(idx[1], static_cast<std::size_t>(v.cols), "the number of columns", v);
    rows = static_cast<int>(is.size());
    cols = static_cast<int>(js.size());
    // Columns run in the outer loop so that the positions come out in the result's storage order.
    // Repeats are kept: x([1 1], :) gives the first row twice.
    for (std::size_t j : js)
      for (std::size_t i : is) at.push_back(i + static_cast<std::size_t>(v.rows) * j);
  } else {
    throw LangError("a matrix takes one or two indices");
  }
  if (v.is_string()) {
    std::vector<std::string> s;
    for (std::size_t k : at) s.push_back(v.strings[k]);
    return std::make_shared<Value>(Value::string_matrix(rows, cols, std::move(s)));
  }
  Value out;
  out.rows = rows;
  out.cols = cols;
  // Picking from a complex matrix gives a complex result even where the picked imaginary parts are
  // 0.
  out.complex = v.complex;
  out.re.reserve(at.size());
  for (std::size_t k : at) out.re.push_back(v.re[k]);
  if (v.complex)
    for (std::size_t k : at) out.im.push_back(v.im[k]);
  return std::make_shared<Value>(std::move(out));
}

// The 0-based positions of an assignment along one index (or the only one) of a value of
// `size` there, and the size it needs for them.
std::vector<std::size_t> assignment_positions(const IndexArg& a, std::size_t size, std::size_t& top) {
  std::vector<std::size_t> at;
  // The needed size starts from the present one, so an assignment can enlarge a value but not
  // shrink it. With size 3 and indices [2 5], `at` becomes 1, 4 and top 5.
  top = size;
  if (a.all) {
    for (std::size_t k = 0; k < size; ++k) at.push_back(k);
    return at;
  }
  at.reserve(a.at.size());
  for (double p : a.at) {
    at.push_back(growing_position(p));
    top = std::max(top, at.back() + 1);
  }
  return at;
}

// A single value fills all the places. Otherwise the counts must match, but shapes are not
// compared: a 1x4 row may fill a 2x2 block, taken column by column.
void check_count(const Value& rhs, std::size_t places) {
  if (rhs.size() != 1 && rhs.size() != places)
    throw LangError("cannot put " + std::to_string(rhs.size()) + " values into " + std::to_string(places) + " places");
}

// Replaces the elements (or the list item) of v at the indices by those of rhs, growing v if
// needed. Everything is checked before v changes, so that a failed assignment leaves it whole;
// growth goes through the vectors' own doubling, so that appending in a loop is amortised.
void assign_into(Value& v, const std::vector<IndexArg>& idx, const Value& rhs, bool brace) {
  // On a list, parentheses and braces assign alike: both store rhs as one item.
  if (brace || v.is_list()) {
    if (!v.is_list()) {
      // An empty numeric value may turn into a list, which lets x{1} = ... create a list from a
      // name not yet set, since assign() starts such a name as 0x0.
      if (v.size() != 0 || !v.is_numeric()) throw LangError("{ } assigns into lists only; this is a " + kind_name(v));
      v = Value::list({});
    }
    if (idx.size() != 1 || idx[0].all || idx[0].at.size() != 1) throw LangError("{ } takes one item number");
    const std::size_t k = growing_position(idx[0].at[0]);
    // Checked before the list grows, so that a mistyped large item number does not allocate first.
    if (static_cast<double>(k) + 1 > kMaxListItems)
      throw LangError("item " + format_number(idx[0].at[0]) + " is beyond the " + format_number(kMaxListItems) +
                      " items a list may hold");
    // Appending goes through push_back, whose spare capacity keeps a loop of x{end+1} = ... from
    // copying the list each time.
    if (k == v.items.size()) {
      v.items.push_back(rhs);
      return;
    }
    // Items skipped over become empty matrices: x{5} = 7 on a list of two makes k 4, resizes to 5
    // and leaves items 3 and 4 empty.
    if (k > v.items.size()) v.items.resize(k + 1, Value::matrix(0, 0, {}));
    v.items[k] = rhs;
    return;
  }
  if (!is_real_matrix(v) || !is_real_matrix(rhs)) throw LangError("indexed assignment works on real matrices only");
  if (idx.size() == 1) {
    std::size_t top = 0;
    const auto at = assignment_positions(idx[0], v.size(), top);
    check_count(rhs, at.size());
    if (top > v.size()) {
      // A grown linear index has no clear meaning for a true matrix, where it could add rows or
      // columns, so growth here is for rows, columns, scalars and empty values.
      if (v.rows > 1 && v.cols > 1) throw LangError("index " + std::to_string(top) + " is outside the " + dims(v) + " matrix");
      // New elements between the old end and the assigned one are 0: with x = 4, x(3) = 5 gives 4,
      // 0, 5. The shape is updated after the resize, so running out of memory here leaves v
      // consistent.
      v.re.resize(top, 0.0);
      if (v.cols == 1 && v.rows > 1) v.rows = static_cast<int>(top);
      else v.rows = 1, v.cols = static_cast<int>(top);
    }
    // Written in index order, so for a repeated position the last value stays: x([1 1]) = [5 6]
    // leaves 6.
    for (std::size_t k = 0; k < at.size(); ++k) v.re[at[k]] = rhs.re[rhs.size() == 1 ? 0 : k];
    return;
  }
  if (idx.size() != 2) throw LangError("a matrix takes one or two indices");
  // An empty value takes the shape of the right-hand side along a ':'.
  const int have_rows = idx[0].all && v.size() == 0 ? std::max(v.rows, rhs.rows) : v.rows;
  // With x empty, x(:, 1) = [1; 2; 3] takes 3 rows from the right-hand side; the plain extent of 0
  // would give the ':' no places to fill.
  const int have_cols = idx[1].all && v.size() == 0 ? std::max(v.cols, rhs.cols) : v.cols;
  std::size_t rows = 0, columns = 0;
  const auto is = assignment_positions(idx[0], static_cast<std::size_t>(have_rows), rows);
  const auto js = assignment_positions(idx[1], static_cast<std::size_t>(have_cols), columns);
  // Each index is within the limit by itself but their product may not be. Multiplying as doubles
  // keeps the test itself from overflowing.
  if (static_cast<double>(rows) * static_cast<double>(columns) > kMaxElements)
    throw LangError("a " + std::to_string(rows) + "x" + std::to_string(columns) + " matrix is beyond the " +
                    format_number(kMaxElements) + " elements a value may hold");
  check_count(rhs, is.size() * js.size());
  const int nr = static_cast<int>(rows), nc = static_cast<int>(columns);
  if (nr != v.rows || nc != v.cols) {
    // With the row count unchanged, the old elements keep their positions and the vector can grow
    // at its end.
    if (nr == v.rows) {
      v.re.resize(static_cast<std::size_t>(nr) * nc, 0.0);  // new columns go after the old ones
    } else {
      // A new row count moves every column but the first: growing 2x2 to 3x2 takes element (0, 1)
      // from position 2 to 3. The new storage is complete before it replaces the old.
      std::vector<double> grown(static_cast<std::size_t>(nr) * nc, 0.0);
      for (int i = 0; i < v.rows; ++i)
        for (int j = 0; j < v.cols; ++j) grown[static_cast<std::size_t>(i) + static_cast<std::size_t>(nr) * j] = v.at(i, j);
      v.re = std::move(grown);
    }
    v.rows = nr;
    v.cols = nc;
  }
  // Runs through rhs column by column, in step with the target block; it stays at 0 when rhs is a
  // single value.
  std::size_t k = 0;
  for (std::size_t j : js)
    for (std::size_t i : is) v.re[i + rows * j] = rhs.re[rhs.size() == 1 ? 0 : k++];
}

// Which of `extent` positions a deletion removes (its indices checked against the extent).
std::vector<bool> doomed(const IndexArg& a, std::size_t extent, const char* what, const Value& v) {
  std::vector<bool> out(extent, false);
  // Flags instead of a list of positions make repeats harmless: x([2 2]) = [] removes one element,
  // and the survivors keep their order.
  for (std::size_t k : positions(a, extent, what, v)) out[k] = true;
  return out;
}

// x(i) = [], x(i, :) = [], x(:, j) = []: removes elements, rows or columns (items of a list).
void delete_from(Value& v, const std::vector<IndexArg>& idx) {
  if (v.is_list()) {
    if (idx.size() != 1) throw LangError("a list takes one index");
    // The indices are checked here, before any item is moved out, so a bad index leaves the list
    // as it was.
    const auto gone = doomed(idx[0], v.items.size(), "the length", v);
    std::vector<Value> kept;
    for (std::size_t k = 0; k < v.items.size(); ++k)
      if (!gone[k]) kept.push_back(std::move(v.items[k]));
    v.items = std::move(kept);
    return;
  }
  if (!is_real_matrix(v)) throw LangError("deleting elements works on real matrices and lists only");
  if (idx.size() == 1) {
    // Deleting by one index flattens a matrix: taking one element from a 2x3 leaves a row of 5, as
    // the rest no longer fills a rectangle.
    const auto gone = doomed(idx[0], v.size(), "the number of elements", v);
    std::vector<double> kept;
    for (std::size_t k = 0; k < v.size(); ++k)
      if (!gone[k]) kept.push_back(v.re[k]);
    const int n = static_cast<int>(kept.size());
    // A column stays a column; anything else leaves a row.
    if (v.cols == 1 && v.rows != 1) v = Value::matrix(n, 1, std::move(kept));
    else v = Value::matrix(1, n, std::move(kept));
    return;
  }
  if (idx.size() != 2) throw LangError("a matrix takes one or two indices");
  // x(i, :) = [] removes rows i, x(:, j) = [] columns j.
  if (!idx[0].all && !idx[1].all) throw LangError("deleting from a matrix needs ':' as one of its two indices");
  // The ':' marks the dimension that survives. For x(:, :) = [] this is true and all the rows go,
  // leaving 0 rows with the column count unchanged.
  const bool by_rows = idx[1].all;
  const auto gone = by_rows ? doomed(idx[0], static_cast<std::size_t>(v.rows), "the number of rows", v)
                            : doomed(idx[1], static_cast<std::size_t>(v.cols), "the number of columns", v);
  // Each list holds the old indices that stay. by_rows is tested before `gone` is read, because
  // `gone` has the length of one dimension and must not be indexed by the other.
  std::vector<int> keep_r, keep_c;
  for (int i = 0; i < v.rows; ++i)
    if (!(by_rows && gone[static_cast<std::size_t>(i)])) keep_r.push_back(i);
  for (int j = 0; j < v.cols; ++j)
    if (!(!by_rows && gone[static_cast<std::size_t>(j)])) keep_c.push_back(j);
  std::vector<double> kept;
  for (int j : keep_c)
    for (int i : keep_r) kept.push_back(v.at(i, j));
  v = Value::matrix(static_cast<int>(keep_r.size()), static_cast<int>(keep_c.size()), std::move(kept));
}

}  // namespace

// Sends the standard output and error of the process to /dev/null while it lives.
struct Silenced {
  // -1 means there is nothing to restore, as when /dev/null could not be opened and the streams
  // were left alone.
  int saved_out = -1, saved_err = -1;
  Silenced() {
    // Text already buffered belongs to the real output, so it is flushed before the descriptors
    // are redirected.
    std::fflush(stdout);
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0) return;
    // The duplicates keep the original targets open while descriptors 1 and 2 point elsewhere.
    // Descriptors belong to the process, so output of other threads is silenced too.
    saved_out = ::dup(STDOUT_FILENO);
    saved_err = ::dup(STDERR_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~Silenced() {
    // Flushed while still redirected; otherwise what was buffered in silence would appear once the
    // descriptors are restored.
    std::fflush(stdout);
    std::fflush(stderr);
    if (saved_out >= 0) ::dup2(saved_out, STDOUT_FILENO), ::close(saved_out);
    if (saved_err >= 0) ::dup2(saved_err, STDERR_FILENO), ::close(saved_err);
  }
  Silenced(const Silenced&) = delete;
  Silenced& operator=(const Silenced&) = delete;
};

// The interpreter parses and evaluates by recursion, as deep as the nesting limits of the
// parser allow. It runs on a thread of its own whose stack is large enough for those limits
// in every build (the sanitizers' frames are several times larger) and whatever the stack of
// the thread that calls it. The thread lives as long as the interpreter; an interactive
// session runs whole on it (see Interpreter::session), so that its many short inputs cost no
// hand-over each.
class InterpreterThread {
 public:
  InterpreterThread() = default;
  InterpreterThread(const InterpreterThread&) = delete;
  InterpreterThread& operator=(const InterpreterThread&) = delete;

  ~InterpreterThread() {
    // If the thread was not started there is nothing to wake, and joining an uninitialised
    // pthread_t is not allowed.
    if (!started_) return;
    {
      // quit_ is changed under the mutex so that the loop cannot test it, miss the change and then
      // go to sleep.
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    pthread_join(thread_, nullptr);
  }

  // Runs work on the thread (directly when already there, or when no thread can be had).
  void run(const std::function<void()>& work) {
    // Calling directly when already on such a thread avoids a deadlock: the thread would otherwise
    // wait for itself to finish. This is how run() works from inside a session.
    if (tl_inside || !start()) return work();
    std::unique_lock<std::mutex> lock(mutex_);
    // A pointer is enough because this call blocks until the job is done, so `work` outlives its
    // use. There is one slot, so callers must take turns, and work must not let an exception out,
    // as nothing catches it on the thread.
    job_ = &work;
    done_ = false;
    wake_.notify_all();
    // The predicate guards against spurious wake-ups, and the wait releases the mutex so that the
    // loop can pick up the job.
    finished_.wait(lock, [this] { return done_; });
  }

 private:
  // 512 MiB: 512 shifted left by 20 bits.
  static constexpr std::size_t kStack = std::size_t{512} << 20;
  // Belongs to the thread, not to an object: work started from any interpreter's thread, even
  // another interpreter's, runs directly there.
  static thread_local bool tl_inside;

  pthread_t thread_{};
  bool started_ = false, failed_ = false;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  const std::function<void()>* job_ = nullptr;
  bool done_ = false, quit_ = false;

  // Creates the thread at the first need and remembers the outcome both ways: after a failure it
  // is not tried again, and later work runs on the caller's stack.
  bool start() {
    if (started_ || failed_) return started_;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) == 0) {
      // Both steps must succeed; a thread with the default stack would not do for the nesting
      // depth allowed.
      started_ = pthread_attr_setstacksize(&attr, kStack) == 0 && pthread_create(&thread_, &attr, loop, this) == 0;
      pthread_attr_destroy(&attr);
    }
    failed_ = !started_;
    return started_;
  }

  // The thread's life: wait for a job, run it with the mutex released, report it done, and wait
  // again until told to quit.
  static void* loop(void* p) {
    auto* self = static_cast<InterpreterThread*>(p);
    tl_inside = true;
    std::unique_lock<std::mutex> lock(self->mutex_);
    while (true) {
      self->wake_.wait(lock, [self] { return self->quit_ || self->job_; });
      if (self->quit_) return nullptr;
      const auto* job = self->job_;
      // Cleared before the job runs, or the next wait would find it still set and run it a second
      // time.
      self->job_ = nullptr;
      lock.unlock();
      (*job)();
      lock.lock();
      // Set with the mutex held again, so the waiting caller cannot miss it.
      self->done_ = true;
      self->finished_.notify_all();
    }
  }
};

thread_local bool InterpreterThread::tl_inside = false;

struct Interpreter::Impl {
  std::string library;
  Context ctx;
  // std::less<> lets the map be searched by string_view without building a string. While a user
  // function runs, this map holds that function's variables and the caller's are set aside in
  // call_user.
  std::map<std::string, Ref, std::less<>> vars;
  // Null until something needs the library, so a script that uses no command does not start it.
  std::unique_ptr<Host> host;
  int exit_code = 0;
  // Shared pointers, so that a function that is cleared or redefined while it runs stays alive
  // until its call returns.
  std::map<std::string, std::shared_ptr<const Function>, std::less<>> functions;
  int call_depth = 0;
  std::vector<int> command_states;  // by command number; -2: not asked yet
  int flow_line = 0;                // the line of the last break, continue or return
  Interpreter::Limits limits;
  std::chrono::steady_clock::time_point deadline{};  // of the run in progress, when limited
  InterpreterThread thread;         // last: it ends before the rest goes

  // The value and dimension that `end` refers to inside an index.
  struct EndFrame {
    // Not owned: the code that evaluates the index keeps the value alive for as long as the frame
    // exists.
    const Value* v;
    std::size_t dim;
    std::size_t count;
  };
  // The innermost index is at the back. In x(y(end)) the frame of y lies above that of x, and
  // `end` means the last of y. A call pushes no frame, so `end` in x(min(end, 3)) still refers to
  // x.
  std::vector<EndFrame> ends;

  Impl(std::string lib, std::FILE* out, std::FILE* err) : library(std::move(lib)), ctx{out, err, {}, {}, {}} {
    // Starts the host if need be and either returns a usable address or throws, so built-ins need
    // not test for null. The lambdas hold `this`, which stays put because the Impl lives behind a
    // unique_ptr.
    ctx.symbol = [this](const char* name) {
      void* p = the_host().symbol(name);
      if (!p) throw LangError(std::string("the library has no routine ") + name);
      return p;
    };
    ctx.probe = [this](int number) { return command_state(number); };
  }

  ~Impl() {
    // The files that scripts left open are closed with the interpreter.
    for (auto& f : ctx.files) std::fclose(f.second);
  }

  // Calls the command with no input: a command not built answers that it is not available yet.
  int command_state(int number) {
    // The answers are 1 for available, 0 for not available and -1 for out of range or could not be
    // asked.
    if (number < 1 || number > 42) return -1;
    // 43 entries so that numbers 1 to 42 index directly; entry 0 goes unused.
    if (command_states.empty()) command_states.assign(43, -2);
    int& state = command_states[static_cast<std::size_t>(number)];
    // Each command is tried once and its answer kept, including a -1 after a failure.
    if (state != -2) return state;
    try {
      Host& h = the_host();
      // What the command writes to the process's own streams (beep's alert) is no one's business.
      Silenced quiet;
      const Result r = h.call_refs(number, {}, 0);
      // An error about the missing inputs still proves that the command exists, so the answer is 1
      // unless the one telling message is found.
      state = 1;
      for (const auto& m : r.errors)
        if (m.find("this command is not available yet") != std::string::npos) state = 0;
    } catch (...) {
      // A host that cannot start counts as an answer too; nothing is thrown to the caller.
      state = -1;
    }
    return state;
  }

  Host& the_host() {
    // The stack size is read when the host is first needed, so limits set after that do not change
    // it.
    if (!host) {
      try {
        // The whole stack capacity: only the pages a call touches cost anything.
        host = std::make_unique<Host>(limits.stack_words != 0 ? limits.stack_words : std::size_t{1} << 24, library);
      } catch (const std::exception& e) {
        // Recast as a language error so that it is reported with the line of the statement that
        // first needed the host.
        throw LangError(std::string("cannot start the host: ") + e.what());
      }
    }
    return *host;
  }

  // The pointer goes into the map: it survives the addition of other variables but not the removal
  // of this one.
  const Ref* lookup(std::string_view name) const {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : &it->second;
  }

  bool is_function(std::string_view name) const {
    return functions.count(name) || find_builtin(name) != nullptr || Host::command_number(name) != 0;
  }

  // Whether an expression calls a function or command (and may give several outputs).
  bool is_call(const Expr& e) const {
    // A name that is not a variable counts as a call even if nothing bears it; eval_multi then
    // reports it as unknown.
    if (e.kind == EK::Ident) return !lookup(e.text);
    return e.kind == EK::Index && e.args[0]->kind == EK::Ident && !lookup(e.args[0]->text);
  }

  // ---- expressions --------------------------------------------------------------------------

  Ref eval(const Expr& e) {
    // Variables and expressions that call nothing need no list of outputs.
    if (e.kind == EK::Ident) {
      // Hands out another reference to the same value, not a copy. The raised use count is what
      // later stops assign() from changing the value in place.
      if (const Ref* v = lookup(e.text)) return *v;
    } else if (e.kind != EK::Index || e.args[0]->kind != EK::Ident || lookup(e.args[0]->text)) {
      return eval_single(e);
    }
    auto values = eval_multi(e, 1);
    if (values.empty()) {
      const Expr& callee = e.kind == EK::Index ? *e.args[0] : e;
      throw LangError("'" + callee.text + "' gives no value");
    }
    // A caller that needs one value asked for one output; if more come back, the first is used.
    return values[0];
  }

  // A call of a function or command (with nout outputs), or any other expression.
  std::vector<Ref> eval_multi(const Expr& e, int nout) {
    if (e.kind == EK::Ident && !lookup(e.text)) {
      if (is_function(e.text)) return call(e.text, {}, nout, e.line);
      throw LangError("unknown variable or function '" + e.text + "'", e.line);
    }
    if (e.kind == EK::Index && e.args[0]->kind == EK::Ident && !lookup(e.args[0]->text)) {
      const std::string& name = e.args[0]->text;
      if (!is_function(name)) throw LangError("unknown variable or function '" + name + "'", e.line);
      std::vector<Ref> args;
      // help(bbch) names the command itself.
      if (name == "help" && e.args.size() == 2 && e.args[1]->kind == EK::Ident && !lookup(e.args[1]->text)) {
        args.push_back(make_string(e.args[1]->text));
      } else {
        for (std::size_t k = 1; k < e.args.size(); ++k) {
          if (e.args[k]->kind == EK::Colon) throw LangError("':' is not an argument of " + name, e.line);
          args.push_back(eval(*e.args[k]));
        }
      }
      return call(name, args, nout, e.line);
    }
    // Reached by anything that is not a call, a variable included, so [a, b] = x is an error even
    // when x has two elements.
    if (nout > 1) throw LangError("only a call of a function or command gives several outputs", e.line);
    return {eval_single(e)};
  }

  Ref eval_single(const Expr& e) {
    switch (e.kind) {
      case EK::Number:
        if (e.imaginary) return std::make_shared<Value>(Value::complex_matrix(1, 1, {0.0}, {e.number}));
        return make_scalar(e.number);
      case EK::String: return make_string(e.text);
      case EK::Ident: return *lookup(e.text);
      case EK::Colon: throw LangError("':' alone stands only in an index", e.line);
      case EK::End: {
        if (ends.empty()) throw LangError("'end' stands only in an index", e.line);
        const EndFrame& f = ends.back();
        // For a 3x4 matrix, `end` is 12 as the only index, 3 as the first of two and 4 as the
        // second. For a list it is the number of items.
        if (f.v->is_list()) return make_scalar(static_cast<double>(f.v->items.size()));
        if (f.count == 1) return make_scalar(static_cast<double>(f.v->size()));
        return make_scalar(static_cast<double>(f.dim == 0 ? f.v->rows : f.v->cols));
      }
      case EK::Matrix: {
        std::vector<std::vector<Ref>> rows;
        for (const auto& row : e.rows) {
          rows.emplace_back();
          for (const auto& x : row) rows.back().push_back(eval(*x));
        }
        return concatenate(rows);
      }
      case EK::List: {
        std::vector<Value> items;
        // The rows of a list literal are run together: a list has a length but no rows.
        for (const auto& row : e.rows)
          for (const auto& x : row) items.push_back(*eval(*x));
        return make_list(std::move(items));
      }
      case EK::Range: {
        auto num = [&](const Expr& x, const char* what) {
          Ref v = eval(x);
          if (!is_real_matrix(*v) || v->size() == 0) throw LangError(std::string("the ") + what + " of a range must be a real number", e.line);
          // A bound that is a matrix lends its first element.
          return v->re[0];
        };
        const double start = num(*e.args[0], "start");
        // In the syntax tree the end comes second and the optional step third, unlike the written
        // order start:step:end.
        const double stop = num(*e.args[1], "end");
        const double step = e.args.size() > 2 ? num(*e.args[2], "step") : 1.0;
        return make_range(start, step, stop);
      }
      case EK::Unary: {
        Ref a = eval(*e.args[0]);
        if (!a->is_numeric())
          throw LangError("operator " + e.text + " needs a numeric operand, not a " + kind_name(*a), e.line);
        if (e.text == "+") return a;
        if (e.text == "-") {
          if (a->is_numeric() && a->complex) {
            Value v = *a;
            for (auto& x : v.re) x = -x;
            for (auto& x : v.im) x = -x;
            return std::make_shared<Value>(std::move(v));
          }
          // The zero is a filler that the lambda ignores. Negating x itself turns 0 into -0, which
          // 0 - x would not.
          return elementwise(*a, Value::scalar(0), "-", [](double x, double) { return -x; });
        }
        // What is neither + nor - is taken as logical not: 0 becomes 1 and anything else 0,
        // element by element.
        return elementwise(*a, Value::scalar(0), "!", [](double x, double) { return x == 0 ? 1.0 : 0.0; });
      }
      case EK::Binary: return binary(e);
      case EK::Transpose: {
        Ref t = transpose(*eval(*e.args[0]));
        // The ' operator conjugates complex values, whereas the other transpose leaves the signs
        // as they are.
        if (e.text == "'" && t->complex) {
          for (double& x : const_cast<Value&>(*t).im) x = -x;  // t is new: nobody else holds it
        }
        return t;
      }
      case EK::Index:
      case EK::Brace: {
        // `base` is held by a Ref of its own through both steps, because the frames for `end`
        // point into it.
        Ref base = eval(*e.args[0]);
        auto idx = index_args(e.args, 1, *base);
        return index_value(*base, idx, e.kind == EK::Brace);
      }
    }
    throw LangError("unknown expression", e.line);
  }

  // `from` skips the indexed expression itself, which is args[0] in an Index; an assignment's
  // targets have none and pass 0.
  std::vector<IndexArg> index_args(const std::vector<ExprP>& args, std::size_t from, const Value& base) {
    std::vector<IndexArg> out;
    const std::size_t count = args.size() - from;
    for (std::size_t k = from; k < args.size(); ++k) {
      IndexArg a;
      if (args[k]->kind == EK::Colon) {
        a.all = true;
      } else {
        // Pushed per index, because `end` depends on which position it stands in. It is popped on
        // the error path too; a frame left behind would point to a value that may be gone.
        ends.push_back({&base, k - from, count});
        Ref v;
        try {
          v = eval(*args[k]);
        } catch (...) {
          ends.pop_back();
          throw;
        }
        ends.pop_back();
        if (!is_real_matrix(*v)) throw LangError("an index must be a real number or vector, not a " + kind_name(*v), args[k]->line);
        // All the elements are taken column by column, whatever the shape. They are positions, not
        // a mask, so a comparison result containing a 0 is refused as an index.
        a.at = v->re;
      }
      out.push_back(std::move(a));
    }
    return out;
  }

  Ref binary(const Expr& e) {
    const std::string& op = e.text;
    if (op == "&&" || op == "||") {
      // The right side is evaluated only if the left does not settle the answer, so a test such as
      // n > 0 && x(n) > 1 does not index with n = 0.
      const bool left = truth(*eval(*e.args[0]));
      if (op == "&&" && !left) return make_scalar(0);
      if (op == "||" && left) return make_scalar(1);
      return make_scalar(truth(*eval(*e.args[1])) ? 1 : 0);
    }
    Ref a = eval(*e.args[0]);
    Ref b = eval(*e.args[1]);
    // Strings compare as a whole and give one answer, not one per character. A string and a number
    // are simply unequal: == gives 0 and ~= gives 1.
    if ((op == "==" || op == "~=") && (a->is_string() || b->is_string())) {
      const bool same = a->is_string() && b->is_string() && a->strings == b->strings;
      return make_scalar((op == "==") == same ? 1 : 0);
    }
    // With a scalar on either side, * and ^ mean the elementwise operation, so the test for it
    // precedes the matrix forms below.
    const bool scalar_side = a->size() == 1 || b->size() == 1;
    if (a->complex || b->complex) return complex_binary(op, *a, *b, scalar_side, e.line);
    if (op == "+") return elementwise(*a, *b, op, [](double x, double y) { return x + y; });
    if (op == "-") return elementwise(*a, *b, op, [](double x, double y) { return x - y; });
    if (op == ".*" || (op == "*" && scalar_side)) return elementwise(*a, *b, op, [](double x, double y) { return x * y; });
    if (op == "*") return matrix_product(*a, *b);
    if (op == "./" || (op == "/" && b->size() == 1)) return elementwise(*a, *b, op, [](double x, double y) { return x / y; });
    // The elementwise cases with a scalar divisor have been taken above, so what is left would be
    // a matrix division.
    if (op == "/") throw LangError("operator / needs a scalar divisor; use ./ for elementwise division", e.line);
    if (op == ".^" || (op == "^" && scalar_side)) return elementwise(*a, *b, op, [](double x, double y) { return std::pow(x, y); });
    if (op == "^") throw LangError("operator ^ needs a scalar operand; use .^ for elementwise powers", e.line);
    if (op == "==") return elementwise(*a, *b, op, [](double x, double y) { return x == y ? 1.0 : 0.0; });
    if (op == "~=") return elementwise(*a, *b, op, [](double x, double y) { return x != y ? 1.0 : 0.0; });
    if (op == "<") return elementwise(*a, *b, op, [](double x, double y) { return x < y ? 1.0 : 0.0; });
    if (op == "<=") return elementwise(*a, *b, op, [](double x, double y) { return x <= y ? 1.0 : 0.0; });
    if (op == ">") return elementwise(*a, *b, op, [](double x, double y) { return x > y ? 1.0 : 0.0; });
    if (op == ">=") return elementwise(*a, *b, op, [](double x, double y) { return x >= y ? 1.0 : 0.0; });
    if (op == "&") return elementwise(*a, *b, op, [](double x, double y) { return x != 0 && y != 0 ? 1.0 : 0.0; });
    if (op == "|") return elementwise(*a, *b, op, [](double x, double y) { return x != 0 || y != 0 ? 1.0 : 0.0; });
    throw LangError("unknown operator " + op, e.line);
  }

  // Covers arithmetic and equality. Complex numbers have no order, so <, > and their kin fall
  // through to the error, as do & and |.
  Ref complex_binary(const std::string& op, const Value& a, const Value& b, bool scalar_side, int line) {
    if (op == "+") return elementwise_complex(a, b, op, [](Complex x, Complex y) { return x + y; });
    if (op == "-") return elementwise_complex(a, b, op, [](Complex x, Complex y) { return x - y; });
    if (op == ".*" || (op == "*" && scalar_side)) return elementwise_complex(a, b, op, [](Complex x, Complex y) { return x * y; });
    if (op == "*") return matrix_product(a, b);
    if (op == "./" || (op == "/" && b.size() == 1)) return elementwise_complex(a, b, op, [](Complex x, Complex y) { return x / y; });
    if (op == ".^" || (op == "^" && scalar_side))
      return elementwise_complex(a, b, op, [](Complex x, Complex y) { return std::pow(x, y); });
    if (op == "==") return elementwise_complex(a, b, op, [](Complex x, Complex y) { return Complex(x == y ? 1.0 : 0.0); }, true);
    if (op == "~=") return elementwise_complex(a, b, op, [](Complex x, Complex y) { return Complex(x != y ? 1.0 : 0.0); }, true);
    throw LangError("operator " + op + " does not work on complex values", line);
  }

  // ---- calls --------------------------------------------------------------------------------

  // nout < 0: a bare call, which asks for the outputs the function gives by itself.
  std::vector<Ref> call(const std::string& name, const std::vector<Ref>& args, int nout, int line) {
    // The script's own functions come first and can replace a built-in or a command of the same
    // name.
    if (auto f = functions.find(name); f != functions.end()) return call_user(f->second, args, nout, line);
    if (const Builtin* b = find_builtin(name)) {
      // These two need the variables and functions of the interpreter, which the context handed to
      // a built-in does not carry.
      if (name == "clear" || name == "who") return variables_builtin(name, args, line);
      if (name == "exit") {
        const int code = args.empty() ? 0 : static_cast<int>(whole_number(scalar_arg(args[0], "exit", 1), 0, 255, "exit: the status"));
        // Unwinds through all open calls and blocks to run_parsed, which keeps the code and
        // returns Status::Exit.
        throw ExitRequest{code};
      }
      try {
        return b->fn(ctx, args, nout < 0 ? b->default_outputs : nout);
      } catch (LangError& err) {
        if (err.line == 0) err.line = line;
        throw;
      }
    }
    const int number = Host::command_number(name);
    if (nout < 0) nout = command_outputs_of_bare_call(name);
    Host& h = the_host();
    // Plain pointers suffice: `args` holds the references until the call returns.
    std::vector<const Value*> inputs;
    inputs.reserve(args.size());
    for (const auto& a : args) inputs.push_back(a.get());
    Result r;
    try {
      r = h.call_refs(number, inputs, nout);
    } catch (const std::exception& ex) {
      throw LangError(name + ": " + ex.what(), line);
    }
    // The host's own findings about the call (outputs left out) are language errors.
    if (!r.ok() && r.errors.size() == 1 && r.errors[0].rfind("sarnel: ", 0) == 0)
      throw LangError(r.errors[0].substr(8), line);
    // Errors of the command itself take another type, which carries the console text and the
    // messages to be printed as they stand.
    if (!r.ok()) throw CommandError{name, r.console, r.errors, line};
    if (!r.console.empty()) std::fputs(r.console.c_str(), ctx.out);
    std::vector<Ref> out;
    out.reserve(r.outputs.size());
    for (auto& v : r.outputs) out.push_back(std::make_shared<Value>(std::move(v)));
    return out;
  }

  // clear: every variable (and function) but args; clear x y: those. who: the variables' names.
  std::vector<Ref> variables_builtin(const std::string& name, const std::vector<Ref>& args, int line) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < args.size(); ++k) {
      if (!args[k]->is_string() || args[k]->size() != 1)
        throw LangError(name + ": argument " + std::to_string(k + 1) + " must be a name", line);
      names.push_back(args[k]->strings[0]);
    }
    if (name == "who") {
      if (!names.empty()) throw LangError("who: takes no argument", line);
      std::string text;
      for (const auto& v : vars) text += (text.empty() ? "" : "  ") + v.first;
      for (const auto& f : functions) text += (text.empty() ? "" : "  ") + f.first + "()";
      if (!text.empty()) std::fputs((text + "\n").c_str(), ctx.out);
      return {};
    }
    if (names.empty()) {
      Ref args_list = vars["args"];
      vars.clear();
      functions.clear();
      vars["args"] = std::move(args_list);
      return {};
    }
    for (const auto& n : names) {
      vars.erase(n);
      functions.erase(n);
    }
    return {};
  }

  // A function of the script: its own variables, the inputs given bound to its parameters.
  std::vector<Ref> call_user(std::shared_ptr<const Function> f, const std::vector<Ref>& args, int nout, int line) {
    // Fewer arguments than parameters are allowed: the rest stay unset, and the function can tell
    // by nargin.
    if (args.size() > f->params.size())
      throw LangError(f->name + ": takes " + std::to_string(f->params.size()) + " argument(s), not " + std::to_string(args.size()), line);
    // A bare call asks for the first output if the function has one, and for none otherwise.
    const std::size_t want = nout < 0 ? std::min<std::size_t>(1, f->outputs.size()) : static_cast<std::size_t>(nout);
    if (want > f->outputs.size())
      throw LangError(f->name + " gives " + std::to_string(f->outputs.size()) + " output(s), not " + std::to_string(want), line);
    if (call_depth >= kMaxCallDepth)
      throw LangError(f->name + ": calls nested more than " + std::to_string(kMaxCallDepth) + " deep", line);
    std::map<std::string, Ref, std::less<>> local;
    // Binding shares the caller's value. The function may still assign into its parameter, because
    // a shared value is copied before it is changed.
    for (std::size_t k = 0; k < args.size(); ++k) local[f->params[k]] = args[k];
    local["nargin"] = make_scalar(static_cast<double>(args.size()));
    // After the swap `local` holds the caller's variables and `vars` the function's, so the rest
    // of the evaluator needs no notion of scope.
    std::swap(vars, local);
    ++call_depth;
    // Puts the caller's variables and the depth back on every way out, exceptions included. It is
    // declared after `local`, so it is destroyed first, while the saved map still exists.
    struct Restore {
      Impl& in;
      std::map<std::string, Ref, std::less<>>& saved;
      ~Restore() {
        std::swap(in.vars, saved);
        --in.call_depth;
      }
    } restore{*this, local};
    const Flow flow = exec_block(f->body);
    // A loop around the call is not a loop around the body, so these do not pass into the caller.
    // A return has done its work by ending the block.
    if (flow == Flow::Break || flow == Flow::Continue)
      throw LangError(std::string(flow == Flow::Break ? "'break'" : "'continue'") + " outside a loop", flow_line);
    // The outputs are read while `vars` is still the function's own map, before Restore runs.
    std::vector<Ref> out;
    for (std::size_t k = 0; k < want; ++k) {
      const Ref* v = lookup(f->outputs[k]);
      if (!v) throw LangError(f->name + ": output '" + f->outputs[k] + "' was not set", line);
      out.push_back(*v);
    }
    return out;
  }

  // ---- statements ---------------------------------------------------------------------------

  void show(const std::string& name, const Value& v) { std::fputs(display(name, v).c_str(), ctx.out); }

  // deleting: the right-hand side is the literal [] (x(i) = [] removes elements).
  void assign(const Target& t, Ref value, bool print, bool deleting = false) {
    // A ~ among the targets discards that output.
    if (t.name == "~") return;
    if (t.indexed) {
      auto it = vars.find(t.name);
      // An unset name is indexed as a 0x0 matrix, so in x(end + 1) = 5 `end` is 0 and the
      // assignment creates x with one element.
      static const Value empty = Value::matrix(0, 0, {});
      const Value& base = it != vars.end() ? *it->second : empty;
      auto idx = index_args(t.index, 0, base);
      if (deleting && !t.brace && it == vars.end()) throw LangError("unknown variable '" + t.name + "'");
      // A value nobody else holds is changed in place (Refs are made of non-const Values).
      if (it != vars.end() && it->second.use_count() == 1) {
        Value& v = const_cast<Value&>(*it->second);
        if (deleting && !t.brace) delete_from(v, idx);
        else assign_into(v, idx, *value, t.brace);
        if (print) show(t.name, v);
        return;
      }
      // Other holders keep the old contents. If the index or the sizes are wrong, the exception
      // leaves before the variable is set, and the copy is dropped.
      auto copy = std::make_shared<Value>(base);
      if (deleting && !t.brace) delete_from(*copy, idx);
      else assign_into(*copy, idx, *value, t.brace);
      value = std::move(copy);
    }
    vars[t.name] = value;
    if (print) show(t.name, *value);
  }

  Flow exec_block(const std::vector<Stmt>& body) {
    for (const auto& s : body) {
      const Flow f = exec(s);
      if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }

  Flow exec(const Stmt& s) {
    try {
      return exec_inner(s);
    } catch (LangError& e) {
      // The innermost statement fills in the line, so an error inside a function is reported where
      // it happened and not at the call.
      if (e.line == 0) e.line = s.line;
      throw;
    } catch (const std::bad_alloc&) {
      throw LangError("out of memory", s.line);
    } catch (const std::length_error&) {
      throw LangError("out of memory", s.line);
    }
  }

  void check_interrupt() {
    // exchange takes the flag and clears it in one step, so one interrupt ends one run. The flag
    // is looked at between statements and rounds of a loop, not in the middle of a command.
    if (g_interrupted.exchange(false)) throw LangError("interrupted");
    if (limits.seconds > 0 && std::chrono::steady_clock::now() > deadline)
      throw LangError("the run took longer than its time limit");
  }

  Flow exec_inner(const Stmt& s) {
    check_interrupt();
    switch (s.kind) {
      case SK::Expr: {
        // A variable's name alone shows the variable.
        if (s.expr->kind == EK::Ident) {
          if (const Ref* v = lookup(s.expr->text)) {
            if (s.print) show(s.expr->text, **v);
            return Flow::Normal;
          }
        }
        // A bare expression asks for its natural number of outputs; the first goes to `ans`, and a
        // call that gives none leaves `ans` alone.
        auto values = eval_multi(*s.expr, -1);
        if (!values.empty()) {
          vars["ans"] = values[0];
          if (s.print) show("ans", *values[0]);
        }
        return Flow::Normal;
      }
      case SK::Assign: {
        const int n = static_cast<int>(s.targets.size());
        // True for the literal [] alone. It matters only with parentheses: x = [] stores an empty
        // matrix and x{2} = [] stores one as an item, while x(2) = [] removes.
        const bool deleting = n == 1 && s.expr->kind == EK::Matrix && s.expr->rows.size() == 1 && s.expr->rows[0].empty();
        if (n == 1 && !is_call(*s.expr)) {
          assign(s.targets[0], eval(*s.expr), s.print, deleting);
          return Flow::Normal;
        }
        // With several targets the right-hand side must be a call, and eval_multi refuses anything
        // else.
        auto values = eval_multi(*s.expr, n);
        if (static_cast<int>(values.size()) < n)
          throw LangError("the right-hand side gives " + std::to_string(values.size()) + " value(s) for " + std::to_string(n) + " name(s)");
        // Nothing is assigned unless everything was computed.
        values.resize(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) assign(s.targets[static_cast<std::size_t>(k)], std::move(values[static_cast<std::size_t>(k)]), s.print, deleting);
        return Flow::Normal;
      }
      case SK::If:
        for (std::size_t k = 0; k < s.conditions.size(); ++k) {
          // A null condition marks the else branch, so its body runs once it is reached.
          if (!s.conditions[k] || truth(*eval(*s.conditions[k]))) return exec_block(s.bodies[k]);
        }
        return Flow::Normal;
      case SK::For: {
        // Evaluated once and held for the whole loop, so the body may reassign or clear the
        // variable it came from.
        Ref range = eval(*s.expr);
        const Value& r = *range;
        // A list is walked item by item and anything else column by column: a 2x3 matrix gives
        // three rounds with a 2x1 column each.
        const std::size_t count = r.is_list() ? r.items.size() : static_cast<std::size_t>(r.cols);
        for (std::size_t k = 0; k < count; ++k) {
          // Looked up anew each round, because the body may have cleared the variable.
          Ref& slot = vars[s.var];
          if (!r.is_list() && r.rows == 1 && !r.complex && r.is_numeric()) {
            // The loop variable, a scalar nobody else holds, takes the next value in place.
            if (slot && slot.use_count() == 1 && is_real_matrix(*slot) && slot->size() == 1) {
              const_cast<Value&>(*slot).re[0] = r.re[k];
            } else {
              slot = make_scalar(r.re[k]);
            }
            // Besides the check in each statement, one per round lets a loop with an empty body be
            // stopped.
            check_interrupt();
            const Flow f = exec_block(s.bodies[0]);
            if (f == Flow::Break) break;
            if (f == Flow::Return) return f;
            continue;
          }
          Ref item;
          if (r.is_list()) {
            item = std::make_shared<Value>(r.items[k]);
          } else {
            // Equivalent to r(:, k + 1) in the language, with its 1-based column.
            IndexArg all{true, {}}, col{false, {static_cast<double>(k + 1)}};
            item = index_value(r, {all, col}, false);
          }
          vars[s.var] = item;
          check_interrupt();
          const Flow f = exec_block(s.bodies[0]);
          if (f == Flow::Break) break;
          if (f == Flow::Return) return f;
        }
        return Flow::Normal;
      }
      case SK::While:
        while (truth(*eval(*s.expr))) {
          check_interrupt();
          const Flow f = exec_block(s.bodies[0]);
          if (f == Flow::Break) break;
          if (f == Flow::Return) return f;
        }
        return Flow::Normal;
      case SK::Break:
      case SK::Continue:
      case SK::Return:
        // Recorded because Flow carries no position, and a break outside any loop is noticed only
        // further up.
        flow_line = s.line;
        return s.kind == SK::Break ? Flow::Break : s.kind == SK::Continue ? Flow::Continue : Flow::Return;
      case SK::Function:
        return Flow::Normal;  // defined before the text ran
    }
    return Flow::Normal;
  }

  void report_command_error(const CommandError& e, const std::string& name) {
    // What the script printed so far is flushed first, so that the error follows it when both
    // streams go to the same place.
    std::fflush(ctx.out);
    std::string text = e.console;
    for (const auto& m : e.messages) {
      text += m;
      // Ends each message with one line break, whether or not the command supplied it.
      if (text.empty() || text.back() != '\n') text += '\n';
    }
    text += "  (" + e.command + " called at " + name + ":" + std::to_string(e.line) + ")\n";
    std::fputs(text.c_str(), ctx.err);
  }

  void report(const std::string& name, int line, const std::string& message) {
    std::fflush(ctx.out);
    std::fprintf(ctx.err, "%s:%d: error: %s\n", name.c_str(), line, message.c_str());
  }

  Status run(std::string_view source, const std::string& name, bool more_may_follow, int first_line) {
    // The time allowed counts from here, parsing included. The clock is steady, so changes to the
    // system time do not matter.
    if (limits.seconds > 0)
      deadline = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(limits.seconds));
    // An interrupt that came while nothing was running is dropped instead of stopping this run at
    // its first statement.
    g_interrupted = false;
    std::vector<Stmt> program;
    try {
      program = parse(source, first_line);
    } catch (const ParseError& e) {
      // Text that stops short is not an error if more can come: the caller may add to it and run
      // the whole again. Nothing has been executed at this point.
      if (e.at_end && more_may_follow) return Status::Incomplete;
      report(name, e.line, e.what());
      return Status::Error;
    }
    return run_parsed(program, name);
  }

  Status run_parsed(const std::vector<Stmt>& program, const std::string& name) {
    // The text's functions exist from its start, so that it may call them before they are defined.
    for (const auto& st : program)
      if (st.kind == SK::Function) functions[st.function->name] = st.function;
    // A top-level return ends the text normally. After an error, the variables and functions set
    // before it remain.
    try {
      const Flow f = exec_block(program);
      if (f == Flow::Break || f == Flow::Continue) {
        report(name, flow_line, std::string(f == Flow::Break ? "'break'" : "'continue'") + " outside a loop");
        return Status::Error;
      }
    } catch (const LangError& e) {
      report(name, e.line, e.what());
      return Status::Error;
    } catch (const CommandError& e) {
      report_command_error(e, name);
      return Status::Error;
    } catch (const ExitRequest& x) {
      exit_code = x.code;
      std::fflush(ctx.out);
      return Status::Exit;
    } catch (const std::exception& e) {
      // A general exception has no line of the script, so 0 is printed.
      report(name, 0, e.what());
      return Status::Error;
    }
    std::fflush(ctx.out);
    return Status::Ok;
  }
};

Interpreter::Interpreter(std::string library, std::FILE* out, std::FILE* err)
    : impl_(std::make_unique<Impl>(std::move(library), out, err)) {
  // Makes `args` exist as an empty list even if the caller sets no arguments.
  set_args({});
}

Interpreter::~Interpreter() = default;

Status Interpreter::run(std::string_view source, const std::string& name, bool more_may_follow, int first_line) {
  Status status = Status::Error;
  // Capturing by reference is sound because the call returns only after the work is done.
  impl_->thread.run([&] { status = impl_->run(source, name, more_may_follow, first_line); });
  return status;
}

int Interpreter::session(const std::function<int()>& work) {
  // Ctrl-C goes to the interpreter's thread, which reads the input: the caller only waits.
  sigset_t interrupt, before;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  // Blocked before the thread may be created, because a new thread inherits the mask of its
  // creator; the interpreter's thread then unblocks the signal for itself.
  pthread_sigmask(SIG_BLOCK, &interrupt, &before);
  int code = 1;
  impl_->thread.run([&] {
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    code = work();
  });
  // Restores the caller's former mask, whatever it was, and also covers the case where the work
  // ran on this very thread.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return code;
}

int Interpreter::command_state(int number) { return impl_->command_state(number); }

// Sets the flag and returns at once; the run ends at its next check.
void interrupt() { g_interrupted = true; }

void Interpreter::set_args(const std::vector<std::string>& args) {
  std::vector<Value> items;
  for (const auto& a : args) items.push_back(Value::string(a));
  impl_->vars["args"] = make_list(std::move(items));
}

void Interpreter::set_limits(const Limits& limits) { impl_->limits = limits; }

int Interpreter::exit_code() const { return impl_->exit_code; }

// Null if there is no such variable. The pointer belongs to the interpreter and should not be kept
// across a run, which may replace or remove the value.
const Value* Interpreter::variable(const std::string& name) const {
  const Ref* r = impl_->lookup(name);
  return r ? r->get() : nullptr;
}

}  // namespace sarnel::lang
