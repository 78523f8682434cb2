// The language's own functions: sizes, elementwise mathematics, reductions, constructors,
// text output and formatting, files, plots and help.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "internal.hpp"

namespace sarnel::lang {

namespace {

using Args = std::vector<Ref>;

// Checks the number of arguments before a function touches a[0] or a[1]; the indexing that follows
// relies on it, so it comes first in the functions that call it. Both bounds are inclusive:
// count(a, 1, 2, "size") lets one or two arguments through and throws for none or three.
void count(const Args& a, std::size_t lo, std::size_t hi, const char* fn) {
  if (a.size() < lo || a.size() > hi) {
    // With equal bounds the message names one number ("takes 1"), otherwise a span ("takes 1 to
    // 2").
    std::string want = lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
    throw LangError(std::string(fn) + ": takes " + want + " argument(s), not " + std::to_string(a.size()));
  }
}

// Wraps a single result, since every function here returns a list of outputs. A function without a
// result returns {} instead.
Args one(Ref r) { return {std::move(r)}; }

// Applies f to each element and keeps the shape. The input is read through the shared Ref and
// never changed; the results go into a new vector that becomes a new value. fn serves the messages
// about argument 1.
Ref map(const Ref& v, const char* fn, double (*f)(double)) {
  const Value& m = real_arg(v, fn, 1);
  std::vector<double> out(m.size());
  for (std::size_t k = 0; k < m.size(); ++k) poll_at(k), out[k] = f(m.re[k]);
  return make_matrix(m.rows, m.cols, std::move(out));
}

// NAME becomes the function's name (fn_NAME) and also the name shown in messages, so it must match
// the entry in kBuiltins. EXPR sees the element as x. The lambda captures nothing, which is what
// lets it convert to map's plain function pointer, and it picks the double overload of the
// overloaded std functions.
#define ELEMENTWISE(NAME, EXPR)                                   \
  Args fn_##NAME(Context&, const Args& a, int) {                  \
    count(a, 1, 1, #NAME);                                        \
    return one(map(a[0], #NAME, [](double x) -> double { return EXPR; })); \
  }

// These work on real numbers and give real numbers, following the C library at the edges: sqrt(-4)
// and log(-1) are NaN, not complex values, and log(0) is -Inf.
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

// A mask of where f holds.
Ref test(const Ref& v, const char* fn, bool (*f)(double)) {
  // Same walk as map, but the result is built with make_logical, so that it counts as a mask and
  // not as a matrix that happens to hold ones and zeros.
  const Value& m = real_arg(v, fn, 1);
  std::vector<double> out(m.size());
  for (std::size_t k = 0; k < m.size(); ++k) poll_at(k), out[k] = f(m.re[k]) ? 1.0 : 0.0;
  return make_logical(m.rows, m.cols, std::move(out));
}
Args fn_isnan(Context&, const Args& a, int) {
  count(a, 1, 1, "isnan");
  return one(test(a[0], "isnan", [](double x) { return std::isnan(x); }));
}
Args fn_isfinite(Context&, const Args& a, int) {
  count(a, 1, 1, "isfinite");
  return one(test(a[0], "isfinite", [](double x) { return std::isfinite(x); }));
}

// Does not go through map because it also accepts complex matrices, which real_arg is not used for
// here. The result is a real matrix in either case.
Args fn_abs(Context&, const Args& a, int) {
  count(a, 1, 1, "abs");
  const Value& v = *a[0];
  if (!v.is_numeric()) throw LangError("abs: argument 1 must be a numeric matrix, not a " + kind_name(v));
  std::vector<double> out(v.size());
  // The im array is read just when complex is set; a real matrix goes through fabs. For 3+4i hypot
  // gives 5, and it does so without overflowing on large parts whose squares would not fit a
  // double.
  for (std::size_t k = 0; k < v.size(); ++k) out[k] = v.complex ? std::hypot(v.re[k], v.im[k]) : std::fabs(v.re[k]);
  return one(make_matrix(v.rows, v.cols, std::move(out)));
}

// Shared by real and imag. The chosen part is copied into a new real matrix, so the argument keeps
// both of its parts.
Args part(const Args& a, bool imaginary, const char* fn) {
  count(a, 1, 1, fn);
  const Value& v = *a[0];
  if (!v.is_numeric()) throw LangError(std::string(fn) + ": argument 1 must be a numeric matrix");
  // For a real matrix the imaginary part is made up as zeros of the same size, so imag(x) has the
  // shape of x whether or not x is complex.
  std::vector<double> out = imaginary ? (v.complex ? v.im : std::vector<double>(v.size(), 0.0)) : v.re;
  return one(make_matrix(v.rows, v.cols, std::move(out)));
}
Args fn_real(Context&, const Args& a, int) { return part(a, false, "real"); }
Args fn_imag(Context&, const Args& a, int) { return part(a, true, "imag"); }

// The cases go from special to general: a list counts its items, a single string its characters,
// and anything else, including a value of several strings, takes the larger of its dimensions.
Args fn_length(Context&, const Args& a, int) {
  count(a, 1, 1, "length");
  const Value& v = *a[0];
  if (v.is_list()) return one(make_scalar(static_cast<double>(v.items.size())));
  if (v.is_string() && v.size() == 1) return one(make_scalar(static_cast<double>(v.strings[0].size())));
  // The test for a zero dimension comes before max: a 0x5 matrix has length 0, not 5, while a 3x7
  // matrix has length 7.
  return one(make_scalar(v.rows == 0 || v.cols == 0 ? 0.0 : static_cast<double>(std::max(v.rows, v.cols))));
}

// Uses the same element_count as isempty, so numel(x) == 0 and isempty(x) agree for every kind of
// value.
Args fn_numel(Context&, const Args& a, int) {
  count(a, 1, 1, "numel");
  return one(make_scalar(static_cast<double>(element_count(*a[0]))));
}

Args fn_isempty(Context&, const Args& a, int) {
  count(a, 1, 1, "isempty");
  return one(make_scalar(element_count(*a[0]) == 0 ? 1 : 0));
}

// Has three result forms: one number when a dimension is asked for, two scalars for [r, c] =
// size(x), and otherwise a 1x2 matrix, the form that shape_args accepts in zeros(size(x)).
Args fn_size(Context&, const Args& a, int nout) {
  count(a, 1, 2, "size");
  const Value& v = *a[0];
  // A list has no rows and columns of its own and is reported as one row of its items: a list of 4
  // items is 1x4.
  const double r = v.is_list() ? 1 : v.rows, c = v.is_list() ? static_cast<double>(v.items.size()) : v.cols;
  if (a.size() == 2) {
    const double d = scalar_arg(a[1], "size", 2);
    if (d != 1 && d != 2) throw LangError("size: the dimension must be 1 or 2");
    return one(make_scalar(d == 1 ? r : c));
  }
  // Reached without a dimension argument; size(x, dim) has returned its single number above,
  // whatever nout is.
  if (nout >= 2) return {make_scalar(r), make_scalar(c)};
  return one(make_matrix(1, 2, {r, c}));
}

// Reductions work along a vector, or down each column of a matrix.
struct Lanes {
  // Element i of lane k lies at k * stride_lane + i * stride_elem in the value's storage, which
  // runs down the columns. lanes is the number of results and length the number of elements that
  // go into each.
  std::size_t lanes, length, stride_lane, stride_elem;
  // Shape of the result: 1x1 for a vector, one row with an entry per column for a matrix, so
  // out_rows * out_cols equals lanes.
  int out_rows, out_cols;
};

// A row and a column vector are treated alike, as one lane over all elements. A 3x2 matrix gives 2
// lanes of length 3 with stride_lane 3: lane 1 covers elements 3, 4 and 5, the second column.
// Callers deal with empty values first, because a length of 0 would leave nothing to divide by or
// compare.
Lanes lanes_of(const Value& v) {
  if (v.rows == 1 || v.cols == 1) return {1, v.size(), 0, 1, 1, 1};
  return {static_cast<std::size_t>(v.cols), static_cast<std::size_t>(v.rows), static_cast<std::size_t>(v.rows), 1, 1, v.cols};
}

// Folds each lane with f, beginning at start, and divides by the lane's length when mean is set.
// start must be neutral for f (0 for a sum, 1 for a product), because it takes part in the result.
// For the 3x2 matrix with columns 1 2 3 and 4 5 6, sum gives the row 6 15.
Args reduce(const Args& a, const char* fn, double start, double (*f)(double, double), bool mean) {
  count(a, 1, 1, fn);
  const Value& v = real_arg(a[0], fn, 1);
  // An empty argument yields the neutral value as a scalar: sum is 0, prod is 1, any is 0 and all
  // is 1. A mean has no such value and is NaN.
  if (v.size() == 0) return one(make_scalar(mean ? std::nan("") : start));
  const Lanes l = lanes_of(v);
  std::vector<double> out(l.lanes);
  for (std::size_t k = 0; k < l.lanes; ++k) {
    double acc = start;
    for (std::size_t i = 0; i < l.length; ++i) poll_at(i), acc = f(acc, v.re[k * l.stride_lane + i * l.stride_elem]);
    out[k] = mean ? acc / static_cast<double>(l.length) : acc;
  }
  return one(make_matrix(l.out_rows, l.out_cols, std::move(out)));
}

// The functions built on reduce differ in the start value, the step and the mean flag. NaN is not
// skipped here as it is in max and min: one NaN element makes the sum, mean or product of its lane
// NaN.
Args fn_sum(Context&, const Args& a, int) { return reduce(a, "sum", 0, [](double s, double x) { return s + x; }, false); }
Args fn_mean(Context&, const Args& a, int) { return reduce(a, "mean", 0, [](double s, double x) { return s + x; }, true); }
Args fn_prod(Context&, const Args& a, int) { return reduce(a, "prod", 1, [](double s, double x) { return s * x; }, false); }
// any and all give masks (their results are new: nobody else holds them).
Args mask_of(Args r) {
  // Sets the flag in place, which is acceptable for a value reduce has just made. Applied to one
  // of the caller's arguments, it would turn a shared value into a mask for every holder of it.
  const_cast<Value&>(*r[0]).logical = true;
  return r;
}
// The step keeps the accumulator at exactly 0 or 1, as a mask needs. NaN differs from 0 and
// therefore counts as true, in any as well as in all.
Args fn_any(Context&, const Args& a, int) { return mask_of(reduce(a, "any", 0, [](double s, double x) { return (s != 0 || x != 0) ? 1.0 : 0.0; }, false)); }
Args fn_all(Context&, const Args& a, int) { return mask_of(reduce(a, "all", 1, [](double s, double x) { return (s != 0 && x != 0) ? 1.0 : 0.0; }, false)); }

// f of two real matrices elementwise: the same size, or one of them a scalar.
template <class F>
Ref pairwise(const Value& x, const Value& y, const char* fn, F f) {
  // A 1x1 operand is repeated: its index stays at 0 while the other operand's index runs. The size
  // check is skipped as soon as one side is such a scalar.
  const bool xs = x.size() == 1, ys = y.size() == 1;
  if (!xs && !ys && (x.rows != y.rows || x.cols != y.cols))
    throw LangError(std::string(fn) + ": sizes " + dims(x) + " and " + dims(y) + " do not agree");
  // The result takes the shape of the operand that is not a scalar. A scalar paired with an empty
  // matrix gives an empty matrix, and no element is read.
  const Value& shape = xs && !ys ? y : x;
  std::vector<double> out(shape.size());
  for (std::size_t k = 0; k < out.size(); ++k) poll_at(k), out[k] = f(x.re[xs ? 0 : k], y.re[ys ? 0 : k]);
  return make_matrix(shape.rows, shape.cols, std::move(out));
}

// max and min: of a vector (with the 1-based position of the first extreme), down the columns
// of a matrix, or elementwise of two arguments. NaN is skipped.
Args extreme(const Args& a, int nout, const char* fn, bool largest) {
  // Two arguments select the elementwise form, which returns one output and no positions; one
  // argument selects the search along lanes.
  count(a, 1, 2, fn);
  // The comparison is strict, so an equal element never replaces the current best and the first of
  // several equal extremes keeps its position: for [3 7 7], max gives 7 at position 2.
  auto better = [largest](double x, double best) { return largest ? x > best : x < best; };
  if (a.size() == 2) {
    const Value& x = real_arg(a[0], fn, 1);
    const Value& y = real_arg(a[1], fn, 2);
    // A NaN on one side gives way to the other side's number; the result is NaN where both are
    // NaN.
    return one(pairwise(x, y, fn, [&](double p, double q) { return std::isnan(p) ? q : std::isnan(q) ? p : (better(q, p) ? q : p); }));
  }
  const Value& v = real_arg(a[0], fn, 1);
  // With no element there is neither a value nor a position, so both outputs are 0x0 matrices.
  if (v.size() == 0) return {make_matrix(0, 0, {}), make_matrix(0, 0, {})};
  const Lanes l = lanes_of(v);
  std::vector<double> best(l.lanes), where(l.lanes);
  for (std::size_t k = 0; k < l.lanes; ++k) {
    // NaN stands for "nothing found yet" and is replaced by the first real number in the lane. A
    // lane holding nothing but NaN ends with NaN at position 1.
    double b = std::nan("");
    double at = 1;
    for (std::size_t i = 0; i < l.length; ++i) {
      const double x = v.re[k * l.stride_lane + i * l.stride_elem];
      if (std::isnan(x)) continue;
      // The position counts from 1 within the lane, so for a matrix it is the row number, not an
      // index into the whole matrix.
      if (std::isnan(b) || better(x, b)) b = x, at = static_cast<double>(i + 1);
    }
    best[k] = b;
    where[k] = at;
  }
  Args out{make_matrix(l.out_rows, l.out_cols, std::move(best))};
  // The positions are added on request, that is, when the caller asked for a second output.
  if (nout >= 2) out.push_back(make_matrix(l.out_rows, l.out_cols, std::move(where)));
  return out;
}
Args fn_max(Context&, const Args& a, int nout) { return extreme(a, nout, "max", true); }
Args fn_min(Context&, const Args& a, int nout) { return extreme(a, nout, "min", false); }

// A size argument: a whole number >= 0 (the element cap is checked on the whole shape).
double dimension(double d, const char* fn) {
  // Written as !(d >= 0) so that NaN is refused too, since every comparison with NaN is false.
  // Infinity equals its own floor and gets past this test; check_shape stops it.
  if (!(d >= 0) || d != std::floor(d)) throw LangError(std::string(fn) + ": sizes must be whole numbers >= 0");
  return d;
}
// Overload for an argument still held as a Ref; position is the argument's number in messages.
double dimension(const Ref& v, const char* fn, int position) { return dimension(scalar_arg(v, fn, position), fn); }

// Rows and columns of a shape, within the elements a value may hold.
void check_shape(double r, double c, const char* fn) {
  // The limits on the single sides are needed besides the product: a 0 x 3e9 shape has no
  // elements, yet 3e9 does not fit an int.
  if (r * c > kMaxElements || r > 2147483647.0 || c > 2147483647.0)
    throw LangError(std::string(fn) + ": a " + format_number(r) + "x" + format_number(c) + " matrix is beyond the " +
                    format_number(kMaxElements) + " elements a value may hold");
}

// zeros(n), zeros(r, c) and the like, or zeros(size(x)): a shape given as [r c].
std::pair<int, int> shape_args(const Args& a, std::size_t from, const char* fn) {
  // A lone argument of exactly two elements is read as [rows columns], so zeros([2 3]) is 2x3.
  // from is the index of the first shape argument, which lets a function have other arguments
  // before it.
  if (a.size() == from + 1 && is_real_matrix(*a[from]) && a[from]->size() == 2) {
    const Value& s = *a[from];
    const double r = dimension(s.re[0], fn), c = dimension(s.re[1], fn);
    check_shape(r, c, fn);
    return {static_cast<int>(r), static_cast<int>(c)};
  }
  // Without any shape argument the result is 1x1, which is why plain rand gives a single number.
  const double r = a.size() > from ? dimension(a[from], fn, static_cast<int>(from) + 1) : 1;
  // A single size stands for both sides: zeros(3) is 3x3.
  const double c = a.size() > from + 1 ? dimension(a[from + 1], fn, static_cast<int>(from) + 2) : a.size() > from ? r : 1;
  check_shape(r, c, fn);
  return {static_cast<int>(r), static_cast<int>(c)};
}

Args filled(const Args& a, const char* fn, double value) {
  count(a, 1, 2, fn);
  const auto [r, c] = shape_args(a, 0, fn);
  // The cast comes first so that the product is formed in size_t; two int sides multiplied as int
  // could overflow.
  return one(make_matrix(r, c, std::vector<double>(static_cast<std::size_t>(r) * c, value)));
}
Args fn_zeros(Context&, const Args& a, int) { return filled(a, "zeros", 0.0); }
Args fn_ones(Context&, const Args& a, int) { return filled(a, "ones", 1.0); }

Args fn_eye(Context&, const Args& a, int) {
  count(a, 1, 2, "eye");
  const auto [r, c] = shape_args(a, 0, "eye");
  std::vector<double> v(static_cast<std::size_t>(r) * c, 0.0);
  // In column storage element (k, k) lies at k * r + k = k * (r + 1). For a 3x2 matrix the ones go
  // to indices 0 and 4. The loop ends at the smaller side, so a matrix that is not square is
  // filled as far as its diagonal reaches.
  for (int k = 0; k < std::min(r, c); ++k) v[static_cast<std::size_t>(k) * (static_cast<std::size_t>(r) + 1)] = 1.0;
  return one(make_matrix(r, c, std::move(v)));
}

// Common part of linspace and logspace, which differ in the default number of points (fallback)
// and in what they do with the values afterwards.
std::vector<double> spaced(const Args& a, const char* fn, int fallback) {
  count(a, 2, 3, fn);
  const double lo = scalar_arg(a[0], fn, 1), hi = scalar_arg(a[1], fn, 2);
  const double count_n = a.size() == 3 ? dimension(a[2], fn, 3) : fallback;
  // Checked before the cast to int and before the allocation, because the point count comes
  // straight from the script.
  check_shape(1, count_n, fn);
  const int n = static_cast<int>(count_n);
  std::vector<double> v(static_cast<std::size_t>(n));
  // The case n == 1 is separate because it would divide by n - 1 = 0; the single point is then hi.
  // For spaced values from 0 to 1 with n = 5, k = 1 gives 0 + 1 * 1 / 4 = 0.25. With n = 0 the
  // loop does not run and the row is empty.
  for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = n == 1 ? hi : lo + (hi - lo) * k / (n - 1);
  return v;
}

Args fn_linspace(Context&, const Args& a, int) {
  auto v = spaced(a, "linspace", 100);
  // Taken before the move: C++ leaves the order of evaluating call arguments open, so v.size()
  // written next to std::move(v) might see a vector already emptied.
  const int n = static_cast<int>(v.size());
  return one(make_matrix(1, n, std::move(v)));
}

Args fn_logspace(Context&, const Args& a, int) {
  auto v = spaced(a, "logspace", 50);
  // The evenly spaced numbers are exponents: logspace(0, 2, 3) spaces 0, 1, 2 and returns 1, 10,
  // 100.
  for (double& x : v) x = std::pow(10.0, x);
  const int n = static_cast<int>(v.size());
  return one(make_matrix(1, n, std::move(v)));
}

// rand and randn draw from the library's own generator, so that a seed given with
// rand('seed', s) reproduces them and the library's random commands alike.
Args random_matrix(Context& c, const Args& a, const char* fn, bool normal) {
  // The seed form is recognised before count and shape_args, which expect sizes and would refuse
  // the string.
  if (a.size() == 2 && a[0]->is_string()) {
    if (string_arg(a[0], fn, 1) != "seed") throw LangError(std::string(fn) + ": the only option is 'seed'");
    // The bounds cover signed and unsigned 32-bit numbers together. The cast below wraps negative
    // ones, so -1 and 4294967295 set the same seed.
    const auto seed = whole_number(scalar_arg(a[1], fn, 2), -2147483648.0, 4294967295.0, std::string(fn) + ": the seed");
    // The function is looked up by name and cast to its signature. The compiler cannot check that
    // cast, so the types written here must match the library's definition exactly; the same goes
    // for draw below.
    auto fix_seed = reinterpret_cast<void (*)(unsigned)>(c.symbol("vortane_seed"));
    fix_seed(static_cast<std::uint32_t>(seed));
    return {};
  }
  count(a, 0, 2, fn);
  const auto [r, cols] = shape_args(a, 0, fn);
  std::vector<double> v(static_cast<std::size_t>(r) * cols);
  auto draw = reinterpret_cast<double (*)(double, double)>(c.symbol(normal ? "MFAM_normal" : "MFAM_uniform"));
  // Elements are drawn one by one in column order, so after a given seed the shape decides where
  // each draw lands: rand(2, 3) and rand(3, 2) hold the same sequence arranged differently. The
  // arguments 0 and 1 are the bounds of the uniform draw, or the mean and spread of the normal
  // one.
  for (std::size_t k = 0; k < v.size(); ++k) poll_at(k), v[k] = draw(0.0, 1.0);
  return one(make_matrix(r, cols, std::move(v)));
}
Args fn_rand(Context& c, const Args& a, int) { return random_matrix(c, a, "rand", false); }
Args fn_randn(Context& c, const Args& a, int) { return random_matrix(c, a, "randn", true); }

// Built with make_logical like a comparison's result, so that the value can select elements as a
// mask; a plain 1 would be a number.
Args fn_true(Context&, const Args& a, int) { count(a, 0, 0, "true"); return one(make_logical(1, 1, {1.0})); }
Args fn_false(Context&, const Args& a, int) { count(a, 0, 0, "false"); return one(make_logical(1, 1, {0.0})); }

// Along a vector, or down each column of a matrix: the lanes' elements in order.
template <class F>
Ref per_lane(const Value& v, int out_length_change, F f) {
  // Calls f once per lane with a copy of the lane's elements and a pointer to the place for its
  // results. f may write at most length + out_length_change values there. An empty vector still
  // counts as one lane, so f must cope with an empty input.
  const bool vector = v.rows == 1 || v.cols == 1;
  const std::size_t lanes = vector ? 1 : static_cast<std::size_t>(v.cols);
  const std::size_t length = vector ? v.size() : static_cast<std::size_t>(v.rows);
  // Computed in signed arithmetic and clamped at 0: with a length of 0 and a change of -1,
  // unsigned arithmetic would wrap to a huge size.
  const std::size_t out_length = static_cast<std::size_t>(std::max<long long>(0, static_cast<long long>(length) + out_length_change));
  std::vector<double> out(lanes * out_length);
  for (std::size_t k = 0; k < lanes; ++k, poll())
    f(std::vector<double>(v.re.begin() + static_cast<std::ptrdiff_t>(k * length), v.re.begin() + static_cast<std::ptrdiff_t>((k + 1) * length)),
      out.data() + k * out_length);
  const int n = static_cast<int>(out_length);
  // The result keeps the orientation of the input: a matrix keeps its number of columns, a row
  // stays a row and a column stays a column. A 1x1 input falls through to the last line, where it
  // is treated as a column.
  if (!vector) return make_matrix(n, v.cols, std::move(out));
  if (v.rows == 1 && v.cols != 1) return make_matrix(1, n, std::move(out));
  if (v.size() == 0) return make_matrix(v.rows, v.cols, {});
  return make_matrix(n, 1, std::move(out));
}

Args fn_cumsum(Context&, const Args& a, int) {
  count(a, 1, 1, "cumsum");
  return one(per_lane(real_arg(a[0], "cumsum", 1), 0, [](const std::vector<double>& x, double* out) {
    double s = 0;
    // Stores the running sum after adding each element: 1 2 3 becomes 1 3 6. The sum starts again
    // at 0 in every lane, and from a NaN onward the rest of the lane is NaN.
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = s += x[i];
  }));
}

Args fn_diff(Context&, const Args& a, int) {
  count(a, 1, 1, "diff");
  const Value& v = real_arg(a[0], "diff", 1);
  return one(per_lane(v, -1, [](const std::vector<double>& x, double* out) {
    // Starting at 1 gives every element a predecessor and yields one result fewer than there are
    // elements: 1 4 9 becomes 3 5. Lanes of no or one element write nothing, in line with the
    // clamped length in per_lane.
    for (std::size_t i = 1; i < x.size(); ++i) out[i - 1] = x[i] - x[i - 1];
  }));
}

// sort(x), sort(x, 'descend'), [s, i] = sort(x): stable, NaN last.
Args fn_sort(Context&, const Args& a, int nout) {
  count(a, 1, 2, "sort");
  const Value& v = real_arg(a[0], "sort", 1);
  bool descend = false;
  if (a.size() == 2) {
    const std::string order = string_arg(a[1], "sort", 2);
    if (order != "ascend" && order != "descend") throw LangError("sort: the order is 'ascend' or 'descend', not '" + order + "'");
    descend = order == "descend";
  }
  // Filled lane after lane. per_lane visits the columns in order, so the positions end up in the
  // same column layout as the sorted values.
  std::vector<double> where;
  Ref sorted = per_lane(v, 0, [&](const std::vector<double>& x, double* out) {
    std::vector<std::size_t> order(x.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::size_t steps = 0;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
      poll_at(steps++);
      // NaN needs rules of its own, because with plain < or > the comparison would not be a
      // consistent ordering, which std::stable_sort requires. A number goes before NaN, and two
      // NaN count as equal. Placed ahead of the descend choice, this puts NaN last in both
      // directions.
      if (std::isnan(x[q])) return !std::isnan(x[p]);
      if (std::isnan(x[p])) return false;
      return descend ? x[p] > x[q] : x[p] < x[q];
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
      out[i] = x[order[i]];
      where.push_back(static_cast<double>(order[i] + 1));
    }
  });
  Args out{sorted};
  if (nout >= 2) out.push_back(make_matrix(sorted->rows, sorted->cols, std::move(where)));
  return out;
}

// find(x): the positions (from 1, counted down the columns) of the elements that are not zero.
Args fn_find(Context&, const Args& a, int) {
  count(a, 1, 1, "find");
  const Value& v = real_arg(a[0], "find", 1);
  std::vector<double> at;
  for (std::size_t k = 0; k < v.size(); ++k)
    if (v.re[k] != 0) at.push_back(static_cast<double>(k + 1));
  const int n = static_cast<int>(at.size());
  // A row argument gives a row, even an empty 1x0 one. Any other shape gives a column, or 0x0 when
  // nothing is found.
  if (v.rows == 1 && v.cols != 1) return one(make_matrix(1, n, std::move(at)));
  return one(make_matrix(n, n ? 1 : 0, std::move(at)));
}

// mod(a, b) = a - floor(a / b) * b, with the sign of b; mod(a, 0) = a.
Args fn_mod(Context&, const Args& a, int) {
  count(a, 2, 2, "mod");
  const Value& x = real_arg(a[0], "mod", 1);
  const Value& y = real_arg(a[1], "mod", 2);
  return one(pairwise(x, y, "mod", [](double p, double q) {
    // Handled apart because fmod by zero would give NaN.
    if (q == 0) return p;
    double m = std::fmod(p, q);
    // fmod gives a remainder with the sign of p, so one q is added when that sign differs from the
    // sign of q. mod(-1, 3): fmod is -1, plus 3 is 2. mod(5, -3): fmod is 2, plus -3 is -1. A zero
    // remainder is left alone, otherwise mod(6, -3) would become -3.
    if (m != 0 && ((m < 0) != (q < 0))) m += q;
    return m;
  }));
}

// reshape(x, r, c) or reshape(x, [r c]): the same elements, in the same column order.
Args fn_reshape(Context&, const Args& a, int) {
  count(a, 2, 3, "reshape");
  const Value& v = real_arg(a[0], "reshape", 1);
  double r = 0, c = 0;
  if (a.size() == 3) {
    r = dimension(a[1], "reshape", 2);
    c = dimension(a[2], "reshape", 3);
  } else {
    const Value& s = real_arg(a[1], "reshape", 2);
    if (s.size() != 2) throw LangError("reshape: argument 2 must be [rows columns]");
    r = dimension(make_scalar(s.re[0]), "reshape", 2);
    c = dimension(make_scalar(s.re[1]), "reshape", 2);
  }
  // Compared as doubles, so the product of two large sizes cannot overflow on the way to the test.
  if (r * c != static_cast<double>(v.size()))
    throw LangError("reshape: a " + dims(v) + " matrix has " + std::to_string(v.size()) + " elements, not " + format_number(r) +
                    "x" + format_number(c));
  // A mask keeps selecting in its new shape.
  return one(v.logical ? make_logical(static_cast<int>(r), static_cast<int>(c), v.re)
                       : make_matrix(static_cast<int>(r), static_cast<int>(c), v.re));
}

// Standard deviation with the n - 1 normalisation (0 for one element).
Args fn_std(Context&, const Args& a, int) {
  count(a, 1, 1, "std");
  const Value& v = real_arg(a[0], "std", 1);
  if (v.size() == 0) return one(make_scalar(std::nan("")));
  const Lanes l = lanes_of(v);
  std::vector<double> out(l.lanes);
  for (std::size_t k = 0; k < l.lanes; ++k) {
    auto x = [&](std::size_t i) { return v.re[k * l.stride_lane + i * l.stride_elem]; };
    double m = 0;
    for (std::size_t i = 0; i < l.length; ++i) m += x(i);
    m /= static_cast<double>(l.length);
    double s = 0;
    for (std::size_t i = 0; i < l.length; ++i) s += (x(i) - m) * (x(i) - m);
    // A lane of one element would divide by n - 1 = 0, so its deviation is set to 0.
    out[k] = l.length > 1 ? std::sqrt(s / static_cast<double>(l.length - 1)) : 0.0;
  }
  return one(make_matrix(l.out_rows, l.out_cols, std::move(out)));
}

// The constants are functions without arguments, so they go through the same table and the same
// argument check as everything else.
Args fn_pi(Context&, const Args& a, int) { count(a, 0, 0, "pi"); return one(make_scalar(3.14159265358979323846)); }
Args fn_inf(Context&, const Args& a, int) { count(a, 0, 0, "inf"); return one(make_scalar(std::numeric_limits<double>::infinity())); }
Args fn_nan(Context&, const Args& a, int) { count(a, 0, 0, "nan"); return one(make_scalar(std::nan(""))); }

// The longest text printf and sprintf make.
constexpr double kMaxTextLength = 1e8;

// One C conversion into a string of whatever length it takes.
template <class T>
std::string c_format(const std::string& conversion, T value) {
  // The first call writes nothing and returns the length needed; the second fills a buffer of that
  // size. The type of value must match the conversion (const char* for s, int for c, long long
  // with ll, double for the rest), which the compiler cannot verify because the format is put
  // together at run time.
  const int n = std::snprintf(nullptr, 0, conversion.c_str(), value);
  if (n < 0) throw LangError("cannot format with '" + conversion + "'");
  // One extra character leaves room for the terminating zero that snprintf writes; pop_back
  // removes it again.
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), conversion.c_str(), value);
  out.pop_back();
  return out;
}

// printf-style formatting: each conversion takes the next element of the arguments (a string
// is one element); the format is reused while arguments remain.
std::string format(const Args& a, const char* fn) {
  // Takes the format in a[0] and its values in the rest. It first flattens the values into items,
  // then walks the format as often as needed to use them up. Used by printf, fprintf, sprintf and
  // error, with fn naming the caller in messages.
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
      // A value holding several strings contributes one item per string. A matrix contributes its
      // elements one by one, down the columns.
      for (const auto& s : v.strings) items.push_back({true, 0, s});
    } else if (is_real_matrix(v)) {
      for (double x : v.re) items.push_back({false, x, {}});
    } else {
      throw LangError(std::string(fn) + ": cannot format a " + kind_name(v));
    }
  }
  std::string out;
  std::size_t next = 0;
  // The body runs at least once, so a format without values is still written out. With the format
  // "%d, " and the values 1 and 2, two passes give "1, 2, ".
  do {
    bool consumed = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
      const char c = f[i];
      if (c == '\\' && i + 1 < f.size()) {
        const char e = f[++i];
        // Escapes are decoded in the format, not in strings inserted by %s. An unknown one yields
        // the character itself, and a lone backslash at the very end is kept as it is.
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
      // %[flags][width][.precision]conversion
      std::size_t j = i + 1;
      std::string flags;
      while (j < f.size() && std::strchr("-+ #0", f[j])) flags += f[j++];
      // Reads a run of digits at j and moves j past it; the result may be empty. The cap of six
      // digits bounds the size of a single field, and with it what c_format allocates.
      auto digits = [&](const char* what) {
        const std::size_t from = j;
        while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j]))) ++j;
        if (j - from > 6) throw LangError(std::string(fn) + ": the " + what + " of '" + f.substr(i, j - i) + "' is too large");
        return f.substr(from, j - from);
      };
      const std::string width = digits("width");
      std::string precision;
      if (j < f.size() && f[j] == '.') {
        ++j;
        precision = "." + digits("precision");
      }
      if (j >= f.size()) throw LangError(std::string(fn) + ": incomplete conversion '" + f.substr(i) + "' at the end of the format");
      const char conv = f[j];
      // Anything outside this list is refused before a directive is built, so the C library never
      // sees an unexpected conversion such as %n, or a * that would read an argument nobody
      // passes.
      if (!std::strchr("dioxXeEfgGcs", conv)) {
        std::size_t k = j;  // the conversion as written, up to its letter
        while (k + 1 < f.size() && !std::isalpha(static_cast<unsigned char>(f[k])) && f[k + 1] != '%' && f[k + 1] != ' ') ++k;
        throw LangError(std::string(fn) + ": malformed conversion '" + f.substr(i, k + 1 - i) +
                        "' (flags - + space # 0, a width, a .precision, then one of d i o x X e E f g G c s)");
      }
      const std::string directive = "%" + flags + width + precision;
      // Moves on to the conversion letter, so that the loop's ++i continues right behind it.
      i = j;
      // When the values run out during a later pass, output stops at the first conversion that has
      // none, with the text before it already written: "%d %d\n" with 1 2 3 gives "1 2", a new
      // line, then "3 ". A format that has conversions but no values at all is an error.
      if (next >= items.size()) {
        if (!items.empty() || consumed) break;
        throw LangError(std::string(fn) + ": more conversions than values");
      }
      const Item& it = items[next++];
      consumed = true;
      if (out.size() > kMaxTextLength)
        throw LangError(std::string(fn) + ": the text is beyond the " + format_number(kMaxTextLength) + " characters it may hold");
      // A string item is printed as text whatever the conversion letter, and a number under %s is
      // first turned into text by format_number. Flags, width and precision still apply, so a
      // string "abc" under "%.2f" comes out as "ab".
      if (conv == 's' || it.text) {
        out += c_format(directive + "s", (it.text ? it.str : format_number(it.num)).c_str());
      } else if (conv == 'c') {
        // A number under %c is a character code, checked against 0 to 255 before the narrowing
        // cast to int. %c with 65 writes A.
        const auto code = whole_number(it.num, 0, 255, std::string(fn) + ": the character code of %c");
        out += c_format(directive + "c", static_cast<int>(code));
      } else if (!std::isfinite(it.num)) {
        // NaN and Inf as the language shows them, in the field's width.
        out += c_format("%" + std::string(flags.find('-') != std::string::npos ? "-" : "") + width + "s", format_number(it.num).c_str());
      } else if (std::strchr("dioxX", conv)) {
        // The integer conversions need a long long. The bound of 9e18 keeps the cast within its
        // range, which ends near 9.22e18. Other values are written with %g instead of being cut
        // off: %d shows 2.5 as 2.5.
        if (it.num == std::floor(it.num) && std::fabs(it.num) < 9e18)
          out += c_format(directive + "ll" + conv, static_cast<long long>(it.num));
        else
          out += c_format(directive + "g", it.num);
      } else {
        out += c_format(directive + conv, it.num);
      }
    }
    // A format without conversions would use no item and repeat forever, so one pass ends it and
    // the remaining values are ignored.
    if (!consumed) break;
  } while (next < items.size());
  return out;
}

Args fn_printf(Context& c, const Args& a, int) {
  std::fputs(format(a, "printf").c_str(), c.out);
  return {};
}

// fid = fopen(file, mode): 'w' (the default) replaces the file, 'a' appends to it.
Args fn_fopen(Context& c, const Args& a, int) {
  count(a, 1, 2, "fopen");
  const std::string path = string_arg(a[0], "fopen", 1);
  const std::string mode = a.size() == 2 ? string_arg(a[1], "fopen", 2) : "w";
  if (mode != "w" && mode != "a") throw LangError("fopen: the mode is 'w' (write) or 'a' (append), not '" + mode + "'");
  // The limit is tested before the file is opened, so a refused call with mode 'w' does not empty
  // an existing file.
  if (c.files.size() >= 64) throw LangError("fopen: 64 files are open already; fclose some");
  std::FILE* f = std::fopen(path.c_str(), mode == "w" ? "wb" : "ab");
  if (!f) throw LangError("fopen: cannot open '" + path + "': " + std::strerror(errno));
  // Takes the lowest free number from 3 up, because 1 and 2 stand for the output and error
  // streams. A number is used again once its file has been closed.
  int fid = 3;
  while (c.files.count(fid)) ++fid;
  c.files[fid] = f;
  return one(make_scalar(fid));
}

// Turns a file number from a script into its stream, or throws, so callers never get a null
// pointer.
std::FILE* stream_of(Context& c, const Ref& fid, const char* fn) {
  const double id = scalar_arg(fid, fn, 1);
  if (id == 1) return c.out;
  if (id == 2) return c.err;
  // The number is tested for being whole and below 1e9 in size before the cast to int. NaN, 3.5
  // and huge values thus end as "no open file".
  auto it = id == std::floor(id) && std::fabs(id) < 1e9 ? c.files.find(static_cast<int>(id)) : c.files.end();
  if (it == c.files.end()) throw LangError(std::string(fn) + ": " + format_number(id) + " is no open file");
  return it->second;
}

Args fn_fclose(Context& c, const Args& a, int) {
  count(a, 1, 1, "fclose");
  std::FILE* f = stream_of(c, a[0], "fclose");
  // The program's own output and error streams are left open: fclose(1) and fclose(2) do nothing.
  if (f == c.out || f == c.err) return {};
  // The entry goes before the stream is closed, so even when fclose reports an error the map holds
  // no pointer to a closed stream.
  c.files.erase(static_cast<int>(a[0]->re[0]));
  // Written text may sit in a buffer until now, so a write error such as a full disk can first
  // show up here.
  if (std::fclose(f) != 0) throw LangError(std::string("fclose: error while writing: ") + std::strerror(errno));
  return {};
}

// fprintf(fid, format, ...) writes to an open file (1: the output, 2: the error stream);
// fprintf(format, ...) is printf.
Args fn_fprintf(Context& c, const Args& a, int) {
  // A string in first place is the format, not a file number, and the whole argument list goes on
  // to printf.
  if (!a.empty() && a[0]->is_string()) return fn_printf(c, a, 0);
  if (a.size() < 2) throw LangError("fprintf: give the file number, then the format");
  std::FILE* f = stream_of(c, a[0], "fprintf");
  // The file number is dropped because format expects the format string as its first element. The
  // text is complete before anything is written, so a formatting error leaves the file untouched.
  const std::string text = format(Args(a.begin() + 1, a.end()), "fprintf");
  if (std::fputs(text.c_str(), f) < 0) throw LangError(std::string("fprintf: error while writing: ") + std::strerror(errno));
  return {};
}

Args fn_sprintf(Context&, const Args& a, int) { return one(make_string(format(a, "sprintf"))); }

// Joins the elements with single blanks in column order, without marking rows: [1 2; 3 4] becomes
// "1 3 2 4". An empty matrix gives an empty string.
Args fn_num2str(Context&, const Args& a, int) {
  count(a, 1, 1, "num2str");
  const Value& v = real_arg(a[0], "num2str", 1);
  std::string s;
  for (std::size_t k = 0; k < v.size(); ++k) poll_at(k), s += (k ? " " : "") + format_number(v.re[k]);
  return one(make_string(s));
}

Args fn_disp(Context& c, const Args& a, int) {
  count(a, 1, 1, "disp");
  show_bare(c.out, *a[0]);
  return {};
}

Args fn_error(Context&, const Args& a, int) {
  // A single string is the message as it stands, so a % or a backslash in it needs no escaping.
  // With more arguments the first is a format. Without arguments, format itself throws.
  throw LangError(a.size() == 1 && a[0]->is_string() ? string_arg(a[0], "error", 1) : format(a, "error"));
}

Args fn_load(Context&, const Args& a, int) {
  count(a, 1, 3, "load");
  if (a.size() == 2) throw LangError("load: the option 'header' needs the number of lines to skip");
  // The value -1 tells load_matrix that no header count was given, which differs from an explicit
  // 0.
  long long header = -1;
  if (a.size() == 3) {
    if (string_arg(a[1], "load", 2) != "header") throw LangError("load: the only option is 'header'");
    header = whole_number(scalar_arg(a[2], "load", 3), 0, 1e6, "load: the number of header lines");
  }
  return one(std::make_shared<Value>(load_matrix(string_arg(a[0], "load", 1), static_cast<int>(header))));
}

Args fn_save(Context&, const Args& a, int) {
  count(a, 2, 2, "save");
  save_matrix(string_arg(a[0], "save", 1), *a[1]);
  return {};
}

Args fn_plot(Context&, const Args& a, int) {
  if (a.size() < 2) throw LangError("plot: give the file name, then the curves");
  // The file name is split off here; write_plot receives the curves and options as one flat list.
  write_plot(string_arg(a[0], "plot", 1), Args(a.begin() + 1, a.end()));
  return {};
}

// Creates a folder and its parents; an existing folder is fine.
Args fn_mkdir(Context&, const Args& a, int) {
  count(a, 1, 1, "mkdir");
  const std::string path = string_arg(a[0], "mkdir", 1);
  // Creates one prefix after the other, each ending before a slash or at the end of the path: for
  // a/b/c these are a, a/b and a/b/c. Starting at 1 skips a leading slash, which would otherwise
  // give an empty prefix.
  for (std::size_t k = 1; k <= path.size(); ++k) {
    if (k < path.size() && path[k] != '/') continue;
    const std::string prefix = path.substr(0, k);
    // An existing prefix is no error, which makes a repeated call succeed. EEXIST is also reported
    // for an ordinary file, which is why the whole path is checked with stat afterwards.
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
      throw LangError("mkdir: cannot create '" + prefix + "': " + std::strerror(errno));
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw LangError("mkdir: '" + path + "' is not a folder");
  return {};
}

// Puts the usage line first and the description indented below it, both taken from the kBuiltins
// entry.
std::string function_help(const Builtin& b) { return std::string(b.usage) + "\n  " + b.doc + "\n"; }

Args fn_help(Context& c, const Args& a, int) {
  count(a, 0, 1, "help");
  if (a.empty()) {
    std::fputs(help_index(c.probe).c_str(), c.out);
    return {};
  }
  const std::string name = string_arg(a[0], "help", 1);
  // The library's commands are asked first, so a command hides a function of the same name in
  // help. An empty text means there is no such command, and the search goes on in kBuiltins.
  std::string text = command_help(name, c.probe);
  if (text.empty()) {
    const Builtin* b = find_builtin(name);
    if (!b) throw LangError("help: no command or function is named '" + name + "'");
    text = function_help(*b);
  }
  std::fputs(text.c_str(), c.out);
  return {};
}

Args fn_exit(Context&, const Args& a, int) {
  count(a, 0, 1, "exit");
  // Leaves by exception, so the destructors of everything in progress run on the way out. The
  // status must lie in 0 to 255, the range an exit status can carry.
  throw ExitRequest{a.empty() ? 0 : static_cast<int>(whole_number(scalar_arg(a[0], "exit", 1), 0, 255, "exit: the status"))};
}

// Collects arguments that are names. Each must be a single string; messages count them from 1.
std::vector<std::string> names_of(const Args& a, const char* fn) {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (!a[k]->is_string() || a[k]->size() != 1)
      throw LangError(std::string(fn) + ": argument " + std::to_string(k + 1) + " must be a name");
    names.push_back(a[k]->strings[0]);
  }
  return names;
}

// clear: every variable (and function) but args; clear x y: those.
Args fn_clear(Context& c, const Args& a, int) {
  c.workspace->clear(names_of(a, "clear"));
  return {};
}

// who: the variables' names, then the script's functions with ().
Args fn_who(Context& c, const Args& a, int) {
  // The names are collected just to see whether there are any; an argument that is not a name is
  // refused by names_of first.
  if (!names_of(a, "who").empty()) throw LangError("who: takes no argument");
  std::string text;
  for (const auto& v : c.workspace->variable_names()) text += (text.empty() ? "" : "  ") + v;
  for (const auto& f : c.workspace->function_names()) text += (text.empty() ? "" : "  ") + f + "()";
  if (!text.empty()) std::fputs((text + "\n").c_str(), c.out);
  return {};
}

// Each entry holds the name used in scripts, the function, a number that is 1 where the function
// gives a value and 0 where it is called for its effect, and the usage and description shown by
// help. Entries that create files or folders by name carry kWritesFiles. Names must be unique,
// because find_builtin returns the first match. The table is filled during static initialisation,
// so static initialisers in other source files must not rely on it.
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
    {"cumsum", fn_cumsum, 1, "c = cumsum(x)", "running sums of a vector, or down each column of a matrix"},
    {"diff", fn_diff, 1, "d = diff(x)", "differences of successive elements, x(2:end) - x(1:end-1), of a vector or down each column"},
    {"std", fn_std, 1, "s = std(x)", "standard deviation (normalised by n - 1) of a vector, or of each column of a matrix"},
    {"sort", fn_sort, 1, "[s, i] = sort(x), sort(x, 'descend')", "sorted elements of a vector or of each column (NaN last), stable, and their positions in x"},
    {"find", fn_find, 1, "k = find(x)", "positions (from 1, down the columns) of the elements that are not zero"},
    {"mod", fn_mod, 1, "m = mod(a, b)", "a - floor(a ./ b) .* b, elementwise: the sign of b; mod(a, 0) is a"},
    {"reshape", fn_reshape, 1, "y = reshape(x, r, c), reshape(x, [r c])", "the elements of x, in their column order, as an r x c matrix"},
    {"eye", fn_eye, 1, "I = eye(n), I = eye(r, c)", "identity matrix"},
    {"rand", fn_rand, 1, "x = rand, rand(n), rand(r, c), rand(size(x)), rand('seed', s)",
     "uniform draws in [0, 1) from the library's own generator (15-bit: 32768 levels), which rand('seed', s) seeds for rand, randn and the library's random commands alike"},
    {"randn", fn_randn, 1, "x = randn, randn(n), randn(r, c), randn(size(x)), randn('seed', s)", "standard normal draws from the library's generator (see rand)"},
    {"true", fn_true, 1, "true", "1, a mask of one element (as comparisons give)"},
    {"false", fn_false, 1, "false", "0, a mask of one element"},
    {"zeros", fn_zeros, 1, "z = zeros(n), z = zeros(r, c), z = zeros(size(x))", "a matrix of zeros"},
    {"ones", fn_ones, 1, "z = ones(n), z = ones(r, c), z = ones(size(x))", "a matrix of ones"},
    {"linspace", fn_linspace, 1, "x = linspace(a, b, n)", "n points (default 100) evenly spaced from a to b, as a row"},
    {"logspace", fn_logspace, 1, "x = logspace(a, b, n)", "n points (default 50) from 10^a to 10^b, evenly spaced in logarithm, as a row"},
    {"pi", fn_pi, 1, "pi", "the constant 3.14159..."},
    {"inf", fn_inf, 1, "inf", "positive infinity"},
    {"nan", fn_nan, 1, "nan", "not a number"},
    {"disp", fn_disp, 0, "disp(x)", "shows a value without its name (a string as plain text), all of it: a name alone shows a large value (over 1000 elements) in part, its size and its first and last rows and columns"},
    {"printf", fn_printf, 0, "printf(format, ...)", "writes formatted text: %d %i %f %e %g %s %c %x with flags, width and precision; \\n, \\t; the format repeats while values remain"},
    {"fprintf", fn_fprintf, 0, "fprintf(fid, format, ...), fprintf(format, ...)", "formats as printf into a file opened with fopen (1: the output, 2: the error stream)"},
    {"fopen", fn_fopen, 1, "fid = fopen(file, mode)", "opens a file for fprintf: mode 'w' (default) replaces it, 'a' appends to it", kWritesFiles},
    {"fclose", fn_fclose, 0, "fclose(fid)", "closes a file opened with fopen"},
    {"sprintf", fn_sprintf, 1, "s = sprintf(format, ...)", "formats as printf into a string"},
    {"num2str", fn_num2str, 1, "s = num2str(x)", "the numbers of x as text"},
    {"error", fn_error, 0, "error(message), error(format, ...)", "stops with a language error carrying the message"},
    {"load", fn_load, 1, "x = load(file), load(file, 'header', n)", "reads a numeric matrix from a text file: one row a line, values separated by commas, semicolons, tabs or blanks; lines starting with # or % and empty lines are skipped, and so is a first line that is not numeric (a header); load(file, 'header', n) skips the first n lines"},
    {"save", fn_save, 0, "save(file, x)", "writes a real matrix as comma-separated text, one row a line, with every digit needed to read it back exactly", kWritesFiles},
    {"plot", fn_plot, 0, "plot(file, x1, y1, [label1,] [curve options,] x2, y2, ..., [option, value, ...])",
     "writes an SVG line plot of the curves (y against x; plot(file, y) uses 1..n), with axes, ticks, grid and a legend of the labels; options 'title', 'xlabel', 'ylabel', and 'xlog', 'ylog' (logarithmic axes, no value); after a curve, 'style' (a line '-', '--', ':', '-.' and/or a marker o s + x ^ .), 'width' (of the line) and 'band', lo, hi (a shaded band between two bounds). Points that are not finite, or equal to the missing-value marker 1e6 (or <= 0 on a logarithmic axis), break the curve; a curve of more points than the drawing resolves keeps the first, last, lowest and highest of each pixel column", kWritesFiles},
    {"image", builtin_image, 0, "image(file, M, [option, value, ...])",
     "writes an SVG picture of a matrix: its values as colours (a complex matrix by its modulus, as a scalogram of cwt), a colour bar with the range, the row and column indices (or 'x', 'y' coordinates; geometric ones on a logarithmic axis) and a title; options 'title', 'xlabel', 'ylabel', 'clabel' (the colour bar's), 'map' ('viridis', the default, or 'grey'), 'range' ([lo hi], else the values' own). Values that are not finite, or equal to the missing-value marker 1e6, are red and left out of the range", kWritesFiles},
    {"writegif", builtin_writegif, 0, "writegif(file, M), writegif(file, M, map), writegif(file, M, mapname), ..., 'range', [lo hi]",
     "writes a GIF file through the library's writer: M of colour indices 0 ... n-1 into map (n rows of red, green, blue in 0 ... 255), or M's values scaled onto 256 levels of a map ('grey', the default, or 'viridis'; a numeric map with 'range'), from the smallest to the largest value or over [lo hi]; values that are not finite, or equal to 1e6, take a colour of their own (red). readgif reads it back", kWritesFiles},
    {"mkdir", fn_mkdir, 0, "mkdir(folder)", "creates a folder and its parents (an existing one is fine)", kWritesFiles},
    {"help", fn_help, 0, "help, help(name)", "lists the commands and functions, or describes one: its inputs and outputs", kNamesAsText},
    {"clear", fn_clear, 0, "clear, clear x y, clear('x')", "removes all variables and functions (args stays), or those named"},
    {"who", fn_who, 0, "who", "lists the variables (and the functions of the script, with ())"},
    {"exit", fn_exit, 0, "exit, exit(status)", "ends the session or script with this exit status (default 0)"},
};

}  // namespace

const std::vector<Builtin>& builtins() { return kBuiltins; }

// Searches the table from the start and returns null for an unknown name, which the caller has to
// check. The pointer stays valid while the program runs, because the table is constant.
const Builtin* find_builtin(std::string_view name) {
  for (const auto& b : kBuiltins)
    if (name == b.name) return &b;
  return nullptr;
}

}  // namespace sarnel::lang
