// The algebra of language values: elementwise operations, the matrix product, transposition,
// concatenation, ranges, indexing, indexed assignment and deletion.
#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>

#include "internal.hpp"

namespace sarnel::lang {

namespace {

// An index that is not a positive whole number, or one beyond what any value may hold.
std::size_t checked_index(double p) {
  // The test is written as !(p >= 1) so that NaN, for which every comparison is false, is refused
  // here together with zero, negatives and fractions.
  if (!(p >= 1) || p != std::floor(p)) throw LangError("index " + format_number(p) + " is not a positive integer");
  // Infinity equals its own floor and so passes the test above; this one stops it. Both must come
  // before the cast below, because converting a double that size_t cannot hold is undefined.
  if (p > kMaxElements)
    throw LangError("index " + format_number(p) + " is beyond the " + format_number(kMaxElements) +
                    " elements a value may hold");
  return static_cast<std::size_t>(p);
}

// 0-based position of 1-based index p into a dimension of `extent` (an empty one has none).
std::size_t position(double p, std::size_t extent, const char* what, const Value& v) {
  // Unlike checked_index, this serves reads and deletions, where the value cannot grow: the upper
  // bound is the extent itself, so an extent of 0 refuses every index.
  if (!(p >= 1) || p != std::floor(p)) throw LangError("index " + format_number(p) + " is not a positive integer");
  if (p > static_cast<double>(extent)) {
    if (v.is_list())
      throw LangError("index " + format_number(p) + " is out of bounds (the list has " + std::to_string(extent) +
                      (extent == 1 ? " item)" : " items)"));
    throw LangError(std::string("index ") + format_number(p) + " is out of bounds (" + what + " of a " + dims(v) + " " +
                    kind_name(v) + " is " + std::to_string(extent) + ")");
  }
  return static_cast<std::size_t>(p) - 1;
}

// 0-based position of index p for an assignment, which may grow the value.
std::size_t growing_position(double p) { return checked_index(p) - 1; }

// Turns one index argument into 0-based positions, in the order given and with repeats kept, so
// x([3 1 1]) yields 2, 0, 0. A ':' lists the whole extent and needs no check. One bad index
// throws, and no partial result comes out.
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
// logical: the result is a mask (comparisons, !, &, |).
Ref elementwise(const Value& a, const Value& b, const std::string& op, const std::function<double(double, double)>& f,
                bool logical = false) {
  // Strings and lists are refused before anything reads re, which holds the parts of numeric
  // values only.
  if (!a.is_numeric() || !b.is_numeric())
    throw LangError("operator " + op + " needs numeric operands, not a " + kind_name(a) + " and a " + kind_name(b));
  // binary_operation sends complex operands to complex_binary first, so this refusal is the one
  // met by unary ! on a complex value.
  if (a.complex || b.complex) throw LangError("operator " + op + " does not work on complex values");
  const bool as = a.size() == 1, bs = b.size() == 1;
  if (!as && !bs && (a.rows != b.rows || a.cols != b.cols))
    throw LangError("operator " + op + ": sizes " + dims(a) + " and " + dims(b) + " do not agree");
  // The result takes the size of the operand that is not a scalar. With an empty matrix and a
  // scalar that is the empty one, so 5 + [] is empty and f is never called.
  const Value& shape = (as && !bs) ? b : a;
  std::vector<double> out(shape.size());
  // A scalar operand is read at position 0 on every step, which spreads it over the other operand
  // without building a second matrix.
  for (std::size_t k = 0; k < out.size(); ++k) poll_at(k), out[k] = f(a.re[as ? 0 : k], b.re[bs ? 0 : k]);
  return logical ? make_logical(shape.rows, shape.cols, std::move(out)) : make_matrix(shape.rows, shape.cols, std::move(out));
}

using Complex = std::complex<double>;

// Reads one element as a complex number. The imaginary part of a real value is taken as 0 without
// touching im, which is filled for complex values only; mixed operands rely on this.
Complex element(const Value& v, std::size_t k) { return {v.re[k], v.complex ? v.im[k] : 0.0}; }

// The same for operands of which one at least is complex; comparisons give real values.
Ref elementwise_complex(const Value& a, const Value& b, const std::string& op, const std::function<Complex(Complex, Complex)>& f,
                        bool real_result = false) {
  if (!a.is_numeric() || !b.is_numeric())
    throw LangError("operator " + op + " needs numeric operands, not a " + kind_name(a) + " and a " + kind_name(b));
  const bool as = a.size() == 1, bs = b.size() == 1;
  if (!as && !bs && (a.rows != b.rows || a.cols != b.cols))
    throw LangError("operator " + op + ": sizes " + dims(a) + " and " + dims(b) + " do not agree");
  const Value& shape = (as && !bs) ? b : a;
  std::vector<double> re(shape.size()), im(shape.size());
  for (std::size_t k = 0; k < re.size(); ++k) {
    poll_at(k);
    const Complex z = f(element(a, as ? 0 : k), element(b, bs ? 0 : k));
    re[k] = z.real();
    im[k] = z.imag();
  }
  // For comparisons f returns 1 or 0 in the real part, so the imaginary parts are dropped and the
  // result is a real mask.
  if (real_result) return make_logical(shape.rows, shape.cols, std::move(re));
  return std::make_shared<Value>(Value::complex_matrix(shape.rows, shape.cols, std::move(re), std::move(im)));
}

// Both branches go column by column through the result, adding column k of a times b(k, j) to
// column j. The inner loop therefore walks contiguous memory, as storage is column-major. The
// result starts at zero, so an inner size of 0 gives zeros: 3x0 times 0x2 is a 3x2 matrix of
// zeros.
Ref matrix_product(const Value& a, const Value& b) {
  if (a.cols != b.rows) throw LangError("operator *: inner sizes of " + dims(a) + " and " + dims(b) + " do not agree");
  if (a.complex || b.complex) {
    std::vector<Complex> out(static_cast<std::size_t>(a.rows) * b.cols);
    for (int j = 0; j < b.cols; ++j)
      for (int k = 0; k < a.cols; ++k) {
        poll_at(static_cast<std::size_t>(j) * static_cast<std::size_t>(a.cols) + static_cast<std::size_t>(k));
        // Fetched once per (j, k) pair, since it stays the same over the inner loop on i. With b
        // of 3 rows, k = 1 and j = 1 reads position 1 + 3*1 = 4.
        const Complex bk = element(b, static_cast<std::size_t>(k) + static_cast<std::size_t>(b.rows) * j);
        for (int i = 0; i < a.rows; ++i)
          out[static_cast<std::size_t>(i) + static_cast<std::size_t>(a.rows) * j] +=
              element(a, static_cast<std::size_t>(i) + static_cast<std::size_t>(a.rows) * k) * bk;
      }
    // The product is accumulated in complex numbers, while a Value keeps real and imaginary parts
    // in two separate vectors, so it is split here.
    std::vector<double> re(out.size()), im(out.size());
    for (std::size_t k = 0; k < out.size(); ++k) re[k] = out[k].real(), im[k] = out[k].imag();
    return std::make_shared<Value>(Value::complex_matrix(a.rows, b.cols, std::move(re), std::move(im)));
  }
  if (a.cols != b.rows) throw LangError("operator *: inner sizes of " + dims(a) + " and " + dims(b) + " do not agree");
  std::vector<double> out(static_cast<std::size_t>(a.rows) * b.cols, 0.0);
  for (int j = 0; j < b.cols; ++j)
    for (int k = 0; k < a.cols; ++k) {
      poll_at(static_cast<std::size_t>(j) * static_cast<std::size_t>(a.cols) + static_cast<std::size_t>(k));
      const double bk = b.at(k, j);
      for (int i = 0; i < a.rows; ++i) out[static_cast<std::size_t>(i) + static_cast<std::size_t>(a.rows) * j] += a.at(i, k) * bk;
    }
  return make_matrix(a.rows, b.cols, std::move(out));
}

// The 0-based positions of an assignment along one index (or the only one) of a value of
// `size` there, and the size it needs for them.
std::vector<std::size_t> assignment_positions(const IndexArg& a, std::size_t size, std::size_t& top) {
  std::vector<std::size_t> at;
  // Starting from the present size means an assignment can enlarge a value but never shrink it.
  // For a size of 3 and indices [2 5], the positions are 1 and 4 and top ends at 5.
  top = size;
  // A ':' covers just what is there already and so never causes growth. On an empty value the
  // two-index caller passes a size taken from the right-hand side instead.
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

// Whether a mask that takes these values stays a mask.
bool zeros_and_ones(const Value& v) {
  // A value flagged as a mask needs no scan. An ordinary one is scanned in full; an empty one
  // passes, and a NaN fails because it equals neither 0 nor 1.
  return v.logical || std::all_of(v.re.begin(), v.re.end(), [](double x) { return x == 0 || x == 1; });
}

// The right-hand side must have one value per place, or a single value that is repeated in all of
// them. Only counts are compared, not shapes, so a 1x4 row may fill a 2x2 block.
void check_count(const Value& rhs, std::size_t places) {
  if (rhs.size() != 1 && rhs.size() != places)
    throw LangError("cannot put " + std::to_string(rhs.size()) + " values into " + std::to_string(places) + " places");
}

// Which of `extent` positions a deletion removes (its indices checked against the extent).
std::vector<bool> doomed(const IndexArg& a, std::size_t extent, const char* what, const Value& v) {
  // Flags rather than a list of positions make repeated indices harmless: x([2 2]) = [] removes
  // one element.
  std::vector<bool> out(extent, false);
  for (std::size_t k : positions(a, extent, what, v)) out[k] = true;
  return out;
}

// Picks the complex form of an operator; binary_operation calls it once either operand is complex.
// Ordering comparisons, & and | have no branch here, and neither has / by a matrix or ^ without a
// scalar side, so all of these end in the error at the bottom.
Ref complex_binary(const std::string& op, const Value& a, const Value& b, bool scalar_side) {
  if (op == "+") return elementwise_complex(a, b, op, [](Complex x, Complex y) { return x + y; });
  if (op == "-") return elementwise_complex(a, b, op, [](Complex x, Complex y) { return x - y; });
  // scalar_side must be tested before the plain * below: a 1x1 value times a 2x3 one is a scaling,
  // and matrix_product would refuse its inner sizes.
  if (op == ".*" || (op == "*" && scalar_side)) return elementwise_complex(a, b, op, [](Complex x, Complex y) { return x * y; });
  if (op == "*") return matrix_product(a, b);
  if (op == "./" || (op == "/" && b.size() == 1)) return elementwise_complex(a, b, op, [](Complex x, Complex y) { return x / y; });
  if (op == ".^" || (op == "^" && scalar_side))
    return elementwise_complex(a, b, op, [](Complex x, Complex y) { return std::pow(x, y); });
  if (op == "==") return elementwise_complex(a, b, op, [](Complex x, Complex y) { return Complex(x == y ? 1.0 : 0.0); }, true);
  if (op == "~=") return elementwise_complex(a, b, op, [](Complex x, Complex y) { return Complex(x != y ? 1.0 : 0.0); }, true);
  throw LangError("operator " + op + " does not work on complex values");
}

}  // namespace

Ref transpose(const Value& v) {
  if (v.is_list()) throw LangError("a list cannot be transposed");
  // Starting from a copy carries over the kind and the complex and logical flags, and gives the
  // vectors their final length; the loop then overwrites every element. Complex values are not
  // conjugated.
  Value t = v;
  t.rows = v.cols;
  t.cols = v.rows;
  for (int i = 0; i < v.rows; ++i)
    for (int j = 0; j < v.cols; ++j) {
      // In a 2x3 value, the element at row 0, column 1 is read from 0 + 2*1 = 2 and written to 1 +
      // 3*0 = 1.
      const std::size_t from = static_cast<std::size_t>(i) + static_cast<std::size_t>(v.rows) * j;
      const std::size_t to = static_cast<std::size_t>(j) + static_cast<std::size_t>(v.cols) * i;
      if (v.is_numeric()) {
        t.re[to] = v.re[from];
        if (v.complex) t.im[to] = v.im[from];
      } else {
        t.strings[to] = v.strings[from];
      }
    }
  return std::make_shared<Value>(std::move(t));
}

// Horizontal then vertical concatenation of the elements of a matrix literal.
Ref concatenate(const std::vector<std::vector<Ref>>& rows) {
  // Each row of the literal is first joined into one block, then the blocks are stacked. A row
  // that yields no block leaves no trace in the result.
  std::vector<Value> built;
  for (const auto& row : rows) {
    std::vector<const Value*> parts;
    for (const auto& r : row)
      if (!(r->is_numeric() && r->size() == 0)) parts.push_back(r.get());
    // Empty numeric parts were left out above, so [[], 1] is simply 1 and a row made only of them
    // is skipped, whatever their sizes.
    if (parts.empty()) continue;
    // One string makes the whole row text, and its parts are joined into a single string: "ab"
    // beside "cd" gives the 1x1 string "abcd", not a 1x2 string matrix.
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
    bool complex = false;
    // Masks side by side make a mask.
    out.logical = std::all_of(parts.begin(), parts.end(), [](const Value* p) { return p->logical; });
    // A first pass checks the parts and settles whether any is complex, which must be known before
    // the copying pass can tell if a real part needs imaginary zeros.
    for (const Value* p : parts) {
      if (!p->is_numeric()) throw LangError("a " + kind_name(*p) + " cannot be an element of a matrix");
      if (p->rows != out.rows)
        throw LangError("horizontal concatenation: a " + dims(*p) + " matrix beside a " + std::to_string(out.rows) + "-row one");
      complex = complex || p->complex;
    }
    for (const Value* p : parts) {
      out.cols += p->cols;
      // With column-major storage and equal row counts, appending the parts one after another is
      // the horizontal join: [1;2] beside [3;4] is stored as 1, 2, 3, 4.
      out.re.insert(out.re.end(), p->re.begin(), p->re.end());
      // Real parts contribute zeros, which keeps im the same length as re and each imaginary part
      // at the position of its real part.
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
  // The first block decides whether the result is text or numbers; a later block of the other kind
  // is an error in either case. Stacked strings become an n x 1 string matrix.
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
  out.logical = std::all_of(built.begin(), built.end(), [](const Value& b) { return b.logical; });
  bool complex = false;
  // All rows are counted before any element is placed, because the position of an element in
  // column j depends on the final number of rows.
  for (const auto& b : built) {
    if (!b.is_numeric()) throw LangError("rows of strings and numbers cannot be stacked");
    if (b.cols != out.cols)
      throw LangError("vertical concatenation: a row of " + std::to_string(b.cols) + " columns under one of " + std::to_string(out.cols));
    out.rows += b.rows;
    complex = complex || b.complex;
  }
  out.complex = complex;
  out.re.resize(static_cast<std::size_t>(out.rows) * out.cols);
  // The resize fills with zeros, so blocks that are real need no imaginary copy below.
  if (complex) out.im.resize(out.re.size());
  // First row of the current block in the result. Stacking [1 2] over [3 4], the second block has
  // row0 = 1 and puts 3 at 1 and 4 at 1 + 2*1 = 3, giving 1, 3, 2, 4.
  int row0 = 0;
  for (const auto& b : built) {
    for (int i = 0; i < b.rows; ++i)
      for (int j = 0; j < b.cols; ++j) {
        const std::size_t to = static_cast<std::size_t>(row0 + i) + static_cast<std::size_t>(out.rows) * j;
        out.re[to] = b.at(i, j);
        if (complex && b.complex) out.im[to] = b.im[static_cast<std::size_t>(i) + static_cast<std::size_t>(b.rows) * j];
      }
    row0 += b.rows;
  }
  return std::make_shared<Value>(std::move(out));
}

Ref make_range(double start, double step, double stop) {
  // Besides being meaningless as bounds, a NaN would slip through the comparisons below, which are
  // all false for it, and reach the cast to an integer.
  if (!std::isfinite(start) || !std::isfinite(step) || !std::isfinite(stop)) throw LangError("a range needs finite bounds and step");
  if (step == 0) return make_matrix(1, 0, {});
  const double span = (stop - start) / step;
  // The step points away from the stop, as in 5:1:1, where the span is -4: the range is empty, not
  // an error. Equal bounds give a span of 0 and hence one element.
  if (span < 0) return make_matrix(1, 0, {});
  // A small allowance so that 0:0.1:1 ends at 1 despite rounding.
  const double count = std::floor(span + 1e-10) + 1;
  // Compared while still a double, before the cast and the allocation. A span that overflowed to
  // infinity is caught here too.
  if (count > kMaxElements)
    throw LangError("a range of " + format_number(count) + " elements is beyond the " + format_number(kMaxElements) +
                    " elements a value may hold");
  const auto n = static_cast<std::size_t>(count);
  std::vector<double> v(n);
  // Each element is computed from the start rather than by repeated addition, so rounding errors
  // do not pile up. For 0:0.1:0.3 the span comes out just under 3; the allowance lifts it to give
  // 4 elements, the last being 3 times 0.1.
  for (std::size_t k = 0; k < n; ++k) poll_at(k), v[k] = start + static_cast<double>(k) * step;
  return make_matrix(1, static_cast<int>(n), std::move(v));
}

// The elements (or items) of v at these indices.
Ref index_value(const Value& v, const std::vector<IndexArg>& idx, bool brace) {
  // Braces give the item itself, whereas parentheses on a list give a list again, even for one
  // index: l{2} is the second item and l(2) a list of length 1 holding it.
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
  // Empty parentheses select everything and return a copy of the value.
  if (idx.empty()) return std::make_shared<Value>(v);
  std::vector<std::size_t> at;
  int rows = 0, cols = 0;
  if (idx.size() == 1) {
    // A single index counts through the elements in column-major order whatever the shape: in a
    // 2x3 matrix, x(4) has position 3, which is row 2, column 2.
    at = positions(idx[0], v.size(), "the number of elements", v);
    const int n = static_cast<int>(at.size());
    // A column gives a column; anything else a row (x(:) gives a column, and so does a mask
    // of a matrix).
    if (idx[0].all || (v.cols == 1 && v.rows != 1) || (idx[0].mask && v.rows != 1)) rows = n, cols = 1;
    else rows = 1, cols = n;
  } else if (idx.size() == 2) {
    const auto is = positions(idx[0], static_cast<std::size_t>(v.rows), "the number of rows", v);
    const auto js = positions(idx[1], static_cast<std::size_t>(v.cols), "the number of columns", v);
    rows = static_cast<int>(is.size());
    cols = static_cast<int>(js.size());
    // Columns form the outer loop so that the positions come out in the column-major order of the
    // result. For rows [1 3] and column 2 of a value with 3 rows, they are 3 and 5.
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
  out.complex = v.complex;
  // A selection from a mask is still a mask, so it goes on selecting where it is 1 when it is used
  // as an index.
  out.logical = v.logical;
  out.re.reserve(at.size());
  for (std::size_t k : at) out.re.push_back(v.re[k]);
  if (v.complex)
    for (std::size_t k : at) out.im.push_back(v.im[k]);
  return std::make_shared<Value>(std::move(out));
}

// Replaces the elements (or the list item) of v at the indices by those of rhs, growing v if
// needed. Everything is checked before v changes, so that a failed assignment leaves it whole;
// growth goes through the vectors' own doubling, so that appending in a loop is amortised.
void assign_into(Value& v, const std::vector<IndexArg>& idx, const Value& rhs, bool brace) {
  // Once v is a list, parentheses and braces assign alike: both store rhs whole as one item, even
  // when rhs is itself a matrix or a list.
  if (brace || v.is_list()) {
    if (!v.is_list()) {
      // An empty numeric value may turn into a list, so that a variable set to [] can be filled
      // with x{1} = ...; anything else that is not a list is refused.
      if (v.size() != 0 || !v.is_numeric()) throw LangError("{ } assigns into lists only; this is a " + kind_name(v));
      v = Value::list({});
    }
    if (idx.size() != 1 || idx[0].all || idx[0].at.size() != 1) throw LangError("{ } takes one item number");
    const std::size_t k = growing_position(idx[0].at[0]);
    if (static_cast<double>(k) + 1 > kMaxListItems)
      throw LangError("item " + format_number(idx[0].at[0]) + " is beyond the " + format_number(kMaxListItems) +
                      " items a list may hold");
    if (k == v.items.size()) {
      v.items.push_back(rhs);
      return;
    }
    // Assigning past the end fills the gap with 0x0 matrices: with 2 items and index 5, k is 4,
    // the list grows to 5 items, and items 3 and 4 are empty.
    if (k > v.items.size()) v.items.resize(k + 1, Value::matrix(0, 0, {}));
    v.items[k] = rhs;
    return;
  }
  if (!is_real_matrix(v) || !is_real_matrix(rhs)) throw LangError("indexed assignment works on real matrices only");
  if (idx.size() == 1) {
    std::size_t top = 0;
    const auto at = assignment_positions(idx[0], v.size(), top);
    check_count(rhs, at.size());
    // Only a vector, a scalar or an empty value can grow by a single index; a true matrix has no
    // one shape to grow into. A column of several rows gets longer, and the rest become rows: x =
    // 5 followed by x(3) = 7 gives the 1x3 row 5, 0, 7.
    if (top > v.size()) {
      if (v.rows > 1 && v.cols > 1) throw LangError("index " + std::to_string(top) + " is outside the " + dims(v) + " matrix");
      v.re.resize(top, 0.0);
      if (v.cols == 1 && v.rows > 1) v.rows = static_cast<int>(top);
      else v.rows = 1, v.cols = static_cast<int>(top);
    }
    // Values are written in index order, so with repeated indices the last one wins: x([2 2]) = [5
    // 6] leaves 6 in place 2.
    for (std::size_t k = 0; k < at.size(); ++k) v.re[at[k]] = rhs.re[rhs.size() == 1 ? 0 : k];
    // The zeros that fill a gap suit a mask, so only the new values matter. Storing a 2 turns the
    // mask into an ordinary matrix, and later assignments of 0 or 1 do not turn it back.
    v.logical = v.logical && zeros_and_ones(rhs);
    return;
  }
  if (idx.size() != 2) throw LangError("a matrix takes one or two indices");
  // An empty value takes the shape of the right-hand side along a ':'.
  const int have_rows = idx[0].all && v.size() == 0 ? std::max(v.rows, rhs.rows) : v.rows;
  const int have_cols = idx[1].all && v.size() == 0 ? std::max(v.cols, rhs.cols) : v.cols;
  std::size_t rows = 0, columns = 0;
  // With x empty and x(:, 1) = [1;2;3], the row extent is taken as 3, so the positions are rows 0
  // to 2 of column 0 and x becomes 3x1.
  const auto is = assignment_positions(idx[0], static_cast<std::size_t>(have_rows), rows);
  const auto js = assignment_positions(idx[1], static_cast<std::size_t>(have_cols), columns);
  // The product is taken in doubles so that two large sizes cannot wrap around in integer
  // arithmetic and pass the limit.
  if (static_cast<double>(rows) * static_cast<double>(columns) > kMaxElements)
    throw LangError("a " + std::to_string(rows) + "x" + std::to_string(columns) + " matrix is beyond the " +
                    format_number(kMaxElements) + " elements a value may hold");
  check_count(rhs, is.size() * js.size());
  const int nr = static_cast<int>(rows), nc = static_cast<int>(columns);
  if (nr != v.rows || nc != v.cols) {
    // With the number of rows unchanged, each old element keeps its position, so the vector only
    // needs lengthening.
    if (nr == v.rows) {
      v.re.resize(static_cast<std::size_t>(nr) * nc, 0.0);  // new columns go after the old ones
    } else {
      // A new row count moves the start of every column after the first, so the elements are
      // placed afresh. Growing a 2x2 value stored as 1, 3, 2, 4 to three rows gives 1, 3, 0, 2, 4,
      // 0.
      std::vector<double> grown(static_cast<std::size_t>(nr) * nc, 0.0);
      for (int i = 0; i < v.rows; ++i)
        for (int j = 0; j < v.cols; ++j) grown[static_cast<std::size_t>(i) + static_cast<std::size_t>(nr) * j] = v.at(i, j);
      v.re = std::move(grown);
    }
    v.rows = nr;
    v.cols = nc;
  }
  // Walks through rhs in its own column-major order, in step with the loops over columns and then
  // rows. A scalar rhs never advances it.
  std::size_t k = 0;
  for (std::size_t j : js)
    for (std::size_t i : is) v.re[i + rows * j] = rhs.re[rhs.size() == 1 ? 0 : k++];
  v.logical = v.logical && zeros_and_ones(rhs);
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
    // The survivors keep their column-major order, and a matrix is flattened: with [1 2; 3 4],
    // x(2) = [] removes the 3 and leaves the row 1, 2, 4.
    const auto gone = doomed(idx[0], v.size(), "the number of elements", v);
    std::vector<double> kept;
    for (std::size_t k = 0; k < v.size(); ++k)
      if (!gone[k]) kept.push_back(v.re[k]);
    const int n = static_cast<int>(kept.size());
    const bool mask = v.logical;  // what is left of a mask is a mask
    // A column stays a column; anything else leaves a row.
    if (v.cols == 1 && v.rows != 1) v = Value::matrix(n, 1, std::move(kept));
    else v = Value::matrix(1, n, std::move(kept));
    v.logical = mask;
    return;
  }
  if (idx.size() != 2) throw LangError("a matrix takes one or two indices");
  // x(i, :) = [] removes rows i, x(:, j) = [] columns j.
  if (!idx[0].all && !idx[1].all) throw LangError("deleting from a matrix needs ':' as one of its two indices");
  // When both indices are ':', this is true and every row goes, so x(:, :) = [] leaves a value
  // with 0 rows and its old number of columns.
  const bool by_rows = idx[1].all;
  const auto gone = by_rows ? doomed(idx[0], static_cast<std::size_t>(v.rows), "the number of rows", v)
                            : doomed(idx[1], static_cast<std::size_t>(v.cols), "the number of columns", v);
  // One of these two lists always keeps its whole dimension; the flags in gone apply to the other.
  std::vector<int> keep_r, keep_c;
  for (int i = 0; i < v.rows; ++i)
    if (!(by_rows && gone[static_cast<std::size_t>(i)])) keep_r.push_back(i);
  for (int j = 0; j < v.cols; ++j)
    if (!(!by_rows && gone[static_cast<std::size_t>(j)])) keep_c.push_back(j);
  std::vector<double> kept;
  for (int j : keep_c)
    for (int i : keep_r) kept.push_back(v.at(i, j));
  // Read before v is replaced, since the new matrix does not carry the old flag over.
  const bool mask = v.logical;
  v = Value::matrix(static_cast<int>(keep_r.size()), static_cast<int>(keep_c.size()), std::move(kept));
  v.logical = mask;
}

Ref unary_operation(const std::string& op, const Ref& a) {
  if (!a->is_numeric()) throw LangError("operator " + op + " needs a numeric operand, not a " + kind_name(*a));
  // A unary + turns a mask into ordinary numbers, so that it indexes by value instead of
  // selecting. Any other numeric value comes back as the same shared reference, not as a copy.
  if (op == "+") return a->logical ? make_matrix(a->rows, a->cols, a->re) : a;
  if (op == "-") {
    if (a->complex) {
      Value v = *a;
      for (auto& x : v.re) x = -x;
      for (auto& x : v.im) x = -x;
      return std::make_shared<Value>(std::move(v));
    }
    // The scalar 0 is only a placeholder for the second operand, which the function ignores; being
    // 1x1, it leaves the shape to a. The result is not flagged as a mask even when a is one.
    return elementwise(*a, Value::scalar(0), "-", [](double x, double) { return -x; });
  }
  // Every operator other than + and - ends here as logical not. A NaN gives 0, because it does not
  // equal zero.
  return elementwise(*a, Value::scalar(0), "!", [](double x, double) { return x == 0 ? 1.0 : 0.0; }, true);
}

Ref binary_operation(const std::string& op, const Ref& a, const Ref& b) {
  // Strings are compared as a whole and give one 1x1 mask, not one result per element. A string
  // against a number is simply unequal rather than an error.
  if ((op == "==" || op == "~=") && (a->is_string() || b->is_string())) {
    const bool same = a->is_string() && b->is_string() && a->strings == b->strings;
    // The result is 1 when the question asked matches the answer: for ~= on different strings both
    // sides are false, and false == false gives 1.
    return make_logical(1, 1, {(op == "==") == same ? 1.0 : 0.0});
  }
  const bool scalar_side = a->size() == 1 || b->size() == 1;
  // Must come before the real operators, as elementwise refuses complex operands and the lambdas
  // below see real parts only.
  if (a->complex || b->complex) return complex_binary(op, *a, *b, scalar_side);
  if (op == "+") return elementwise(*a, *b, op, [](double x, double y) { return x + y; });
  if (op == "-") return elementwise(*a, *b, op, [](double x, double y) { return x - y; });
  // As in complex_binary, a scalar on either side makes * a scaling; only when neither side is 1x1
  // does the next line take the matrix product.
  if (op == ".*" || (op == "*" && scalar_side)) return elementwise(*a, *b, op, [](double x, double y) { return x * y; });
  if (op == "*") return matrix_product(*a, *b);
  if (op == "./" || (op == "/" && b->size() == 1)) return elementwise(*a, *b, op, [](double x, double y) { return x / y; });
  if (op == "/") throw LangError("operator / needs a scalar divisor; use ./ for elementwise division");
  if (op == ".^" || (op == "^" && scalar_side)) return elementwise(*a, *b, op, [](double x, double y) { return std::pow(x, y); });
  if (op == "^") throw LangError("operator ^ needs a scalar operand; use .^ for elementwise powers");
  if (op == "==") return elementwise(*a, *b, op, [](double x, double y) { return x == y ? 1.0 : 0.0; }, true);
  if (op == "~=") return elementwise(*a, *b, op, [](double x, double y) { return x != y ? 1.0 : 0.0; }, true);
  if (op == "<") return elementwise(*a, *b, op, [](double x, double y) { return x < y ? 1.0 : 0.0; }, true);
  if (op == "<=") return elementwise(*a, *b, op, [](double x, double y) { return x <= y ? 1.0 : 0.0; }, true);
  if (op == ">") return elementwise(*a, *b, op, [](double x, double y) { return x > y ? 1.0 : 0.0; }, true);
  if (op == ">=") return elementwise(*a, *b, op, [](double x, double y) { return x >= y ? 1.0 : 0.0; }, true);
  // Any nonzero value counts as true, NaN included. Both operands have already been evaluated by
  // the time this runs, so nothing is skipped when the left one is 0.
  if (op == "&") return elementwise(*a, *b, op, [](double x, double y) { return x != 0 && y != 0 ? 1.0 : 0.0; }, true);
  if (op == "|") return elementwise(*a, *b, op, [](double x, double y) { return x != 0 || y != 0 ? 1.0 : 0.0; }, true);
  throw LangError("unknown operator " + op);
}

}  // namespace sarnel::lang
