// Host value records built by the library: sizes and layouts, queries, transposition, lists.
// The host's own encoder/decoder (written apart from the library's record code) is the referee.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sarnel/host.hpp"
#include "vortane/bridge.h"

namespace {

using sarnel::Value;

// Views a record as 32-bit words. Word 0 is the kind: the tests below expect 1 for numeric, 10 for
// string and 15 for list.
const std::int32_t* words(const Matrix* m) { return reinterpret_cast<const std::int32_t*>(m); }
// The result borrows the vector's storage: the vector must outlive it, and a call that works in
// place, such as MatrixTranspose, changes the vector itself. It must not go to MatrixFree.
Matrix* as_record(std::vector<std::int64_t>& w) { return reinterpret_cast<Matrix*>(w.data()); }

// Decodes a library-built record with the host's reader.
Value host_view(const Matrix* m) {
  // MatrixMemSize counts bytes, while the decoder wants a count of 64-bit words.
  const int size = MatrixMemSize(m);
  return sarnel::decode(reinterpret_cast<const std::int64_t*>(m), static_cast<std::size_t>(size) / 8);
}

// Lets Owned release library records through the library's own MatrixFree; unique_ptr does not
// call it for a null pointer.
struct RecordDeleter {
  void operator()(Matrix* m) const { MatrixFree(m); }
};
using Owned = std::unique_ptr<Matrix, RecordDeleter>;

class RecordTest : public ::testing::Test {
 protected:
  // Taking the errors also empties the host's list, so each test starts with none and a second
  // errors() call sees only newer messages.
  void SetUp() override { sarnel::take_errors(); }
  std::vector<std::string> errors() { return sarnel::take_errors(); }
};

// A numeric record is a 16-byte header plus 8 bytes per value, twice that for complex: 2 x 3 real
// is 16 + 48 = 64, 2 x 2 complex is 16 + 64 = 80. An empty matrix is the header alone, but keeps
// its nonzero dimension and its complex flag.
TEST_F(RecordTest, NumericSizesAndHeaders) {
  struct Case {
    int h, w;
    const char* type;
    int size, complex;
  };
  const Case cases[] = {{0, 0, "real", 16, 0},   {0, 5, "real", 16, 0},    {1, 1, "real", 24, 0},
                        {2, 3, "real", 64, 0},   {2, 2, "complex", 80, 1}, {0, 3, "complex", 16, 1}};
  for (const auto& c : cases) {
    Owned m(MatrixCreate(c.h, c.w, c.type));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(MatrixMemSize(m.get()), c.size) << c.h << "x" << c.w << " " << c.type;
    const std::int32_t* w = words(m.get());
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[1], c.h);
    EXPECT_EQ(w[2], c.w);
    EXPECT_EQ(w[3], c.complex);
  }
  EXPECT_TRUE(errors().empty());
}

// The host reads every record back bit for bit: each part from its own place, signed zeros,
// infinities, subnormals and NaN payloads kept, inside lists too.
TEST_F(RecordTest, TheHostReadsRecordsBackBitForBit) {
  double payload_nan;
  const std::uint64_t bits = 0x7ff4000000000123ull;
  // Copying the bytes keeps the exact NaN pattern, which a numeric conversion would not.
  std::memcpy(&payload_nan, &bits, sizeof payload_nan);
  const Value cases[] = {
      Value::matrix(2, 3, {-0.0, 1e-310, -INFINITY, payload_nan, 1.0 / 3, -2.5}),
      Value::complex_matrix(2, 2, {1, 2, 3, 4}, {-0.0, payload_nan, 5, 6}),
      Value::matrix(0, 3, {}),
      Value::complex_matrix(1, 0, {}, {}),
      Value::list({Value::complex_matrix(1, 2, {7, 8}, {9, -0.0}), Value::string("ab"), Value::row({payload_nan})}),
  };
  for (const Value& v : cases) {
    std::vector<std::int64_t> record = sarnel::encode(v);
    const Value back = sarnel::decode(record.data(), record.size());
    // The encoded words are compared, not the values: NaN is unequal to itself, and -0.0 equals
    // 0.0, so comparing doubles would fail on the first and miss a lost sign on the second.
    EXPECT_EQ(sarnel::encode(back), record);
  }
}

// Type names are case-sensitive, so "Real" is refused although "real" is valid.
TEST_F(RecordTest, UnknownTypeIsReportedWithABoundedMessage) {
  EXPECT_EQ(MatrixCreate(1, 1, "Real"), nullptr);
  const std::string long_type(1000, 'x');
  EXPECT_EQ(MatrixCreate(1, 1, long_type.c_str()), nullptr);
  const auto e = errors();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0], "Real is not an implemented type");
  // The type name leads the message, so a long one fills the buffer and pushes the explanation
  // out; the last byte holds the terminator.
  EXPECT_EQ(e[1].size(), 199u);  // cut to the 200-byte buffer
  EXPECT_EQ(e[1], std::string(199, 'x'));
}

// A string record has six 32-bit header words and one word per character, rounded up to a multiple
// of 8 bytes. "abc" takes 24 + 12 = 36, hence 40, while "abcd" fits 40 exactly.
TEST_F(RecordTest, StringRecordsUseTheHostsCharacterCodes) {
  struct Case {
    const char* text;
    int size;
  };
  for (const Case& c : {Case{"", 24}, Case{"a", 32}, Case{"abc", 40}, Case{"abcd", 40}, Case{"hello world", 72}}) {
    Owned m(MatrixCreateString(c.text));
    ASSERT_NE(m, nullptr);
    const std::int32_t* w = words(m.get());
    const int len = static_cast<int>(std::strlen(c.text));
    EXPECT_EQ(MatrixMemSize(m.get()), c.size) << c.text;
    // The last two words are offsets counted from 1: where the string starts and one past its end,
    // so their difference is the length.
    EXPECT_EQ((std::vector<std::int32_t>(w, w + 6)), (std::vector<std::int32_t>{10, 1, 1, 0, 1, len + 1}));
    for (int i = 0; i < len; ++i) EXPECT_EQ(w[6 + i], sarnel::char_to_code(static_cast<unsigned char>(c.text[i])));
    EXPECT_TRUE(MatrixIsString(m.get()));
    EXPECT_EQ(host_view(m.get()), Value::string(c.text));
    char* back = MatrixReadString(m.get());
    EXPECT_STREQ(back, c.text);
    // The text from MatrixReadString belongs to the caller and is released with MatrixFree, like a
    // record.
    MatrixFree(back);
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(RecordTest, ReadStringTakesTheFirstStringOfAStringMatrix) {
  auto w = sarnel::encode(Value::string_matrix(2, 2, {"first", "b", "cc", "dddd"}));
  char* text = MatrixReadString(as_record(w));
  EXPECT_STREQ(text, "first");
  MatrixFree(text);
  EXPECT_FALSE(MatrixIsString(as_record(w)));  // a matrix of strings is not a single string
  EXPECT_EQ(MatrixMemSize(as_record(w)), static_cast<int>(sarnel::record_size(Value::string_matrix(2, 2, {"first", "b", "cc", "dddd"}))));
}

// Each kind of record is put to every predicate, so one that accepts too much is caught as well.
// The 1 x 1 complex matrix is not a scalar: MatrixIsScalar wants a real value.
TEST_F(RecordTest, Queries) {
  auto scalar = sarnel::encode(Value::scalar(2.5));
  auto column = sarnel::encode(Value::column({1, 2, 3}));
  auto cplx = sarnel::encode(Value::complex_matrix(1, 1, {1}, {2}));
  auto text = sarnel::encode(Value::string("s"));
  auto list = sarnel::encode(Value::list({}));
  struct Case {
    Matrix* m;
    int numeric, real, complex, scalar, string, is_list;
    const char* type;
  };
  const Case cases[] = {{as_record(scalar), 1, 1, 0, 1, 0, 0, "real"},
                        {as_record(column), 1, 1, 0, 0, 0, 0, "real"},
                        {as_record(cplx), 1, 0, 1, 0, 0, 0, "complex"},
                        {as_record(text), 0, 0, 0, 0, 1, 0, "string"},
                        {as_record(list), 0, 0, 0, 0, 0, 1, "list"}};
  for (const auto& c : cases) {
    // Eight bytes hold the longest type names tested, "complex" and "unknown", with their
    // terminator.
    char buffer[8];
    EXPECT_STREQ(MatrixGetType(c.m, buffer), c.type);
    EXPECT_EQ(MatrixIsNumeric(c.m), c.numeric) << c.type;
    EXPECT_EQ(MatrixIsReal(c.m), c.real) << c.type;
    EXPECT_EQ(MatrixIsComplex(c.m), c.complex) << c.type;
    EXPECT_EQ(MatrixIsScalar(c.m), c.scalar) << c.type;
    EXPECT_EQ(MatrixIsString(c.m), c.string) << c.type;
    EXPECT_EQ(MatrixIsList(c.m), c.is_list) << c.type;
  }
  EXPECT_EQ(MatrixGetHeight(as_record(column)), 3);
  EXPECT_EQ(MatrixGetWidth(as_record(column)), 1);
  EXPECT_EQ(MatrixGetScalar(as_record(scalar)), 2.5);
  EXPECT_EQ(MatrixGetPi(as_record(cplx))[0], 2.0);
  EXPECT_TRUE(errors().empty());
}

// A refused access returns null, 0.0 or -1 and leaves one message. MatrixGetType is the exception:
// it answers "unknown" and reports nothing. The message texts are matched exactly, spelling
// included.
TEST_F(RecordTest, AccessorsRefuseTheWrongKind) {
  auto text = sarnel::encode(Value::string("s"));
  auto real = sarnel::encode(Value::scalar(1));
  auto bad = sarnel::encode(Value::raw_record({7, 0, 0, 0}));
  char buffer[8];
  EXPECT_EQ(MatrixGetPr(as_record(text)), nullptr);
  EXPECT_EQ(MatrixGetPi(as_record(text)), nullptr);
  EXPECT_EQ(MatrixGetPi(as_record(real)), nullptr);
  EXPECT_EQ(MatrixGetScalar(as_record(text)), 0.0);
  EXPECT_EQ(MatrixMemSize(as_record(bad)), -1);
  EXPECT_STREQ(MatrixGetType(as_record(bad), buffer), "unknown");
  EXPECT_EQ(errors(), (std::vector<std::string>{"MatrixGetPr : Matrix is not numeric\n",
                                                "MatrixGetPi : Matrix is not numeric\n",
                                                "MatrixGetPi : Matrix is must be complex\n",
                                                "MatrixGetScalar : matrix must be numeric\n",
                                                "MatrixMemSize: matrix tupe is not valid\n"}));
  std::int64_t target[4] = {0, 0, 0, 0};
  // MatrixCopy asks MatrixMemSize for the size first, so one failed copy leaves two messages, and
  // the target keeps its zero.
  MatrixCopy(as_record(bad), target);
  EXPECT_EQ(errors(), (std::vector<std::string>{"MatrixMemSize: matrix tupe is not valid\n",
                                                "MatrixCopy : Cannot determinate the matrix memory size\n"}));
  EXPECT_EQ(target[0], 0);
}

// The transposition is done in place on the encoded vector, with the real and imaginary parts
// reordered separately. The 0 x 4 case has no values to move, but its dimensions must still be
// swapped.
TEST_F(RecordTest, TransposeRealAndComplex) {
  // 2 x 3, column-major: rows (1 2 3) and (4 5 6).
  auto w = sarnel::encode(Value::complex_matrix(2, 3, {1, 4, 2, 5, 3, 6}, {-1, -4, -2, -5, -3, -6}));
  MatrixTranspose(as_record(w));
  EXPECT_EQ(sarnel::decode(w.data(), w.size()),
            Value::complex_matrix(3, 2, {1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6}));
  auto r = sarnel::encode(Value::row({1, 2, 3}));
  MatrixTranspose(as_record(r));
  EXPECT_EQ(sarnel::decode(r.data(), r.size()), Value::column({1, 2, 3}));
  auto empty = sarnel::encode(Value::matrix(0, 4, {}));
  MatrixTranspose(as_record(empty));
  EXPECT_EQ(sarnel::decode(empty.data(), empty.size()), Value::matrix(4, 0, {}));

  auto text = sarnel::encode(Value::string("abc"));
  // The copy shows that a refused record is left untouched, not merely reported.
  const auto before = text;
  MatrixTranspose(as_record(text));
  EXPECT_EQ(text, before);
  EXPECT_EQ(errors(), std::vector<std::string>{"MatrixTranspose : Unfortunately, the matrix must be numeric\n"});
}

TEST_F(RecordTest, ListsGrowWithTheHostLayout) {
  Owned list(ListCreate());
  // An empty list holds three words, the kind, the count and a first offset of 1: 12 bytes,
  // rounded up to 16.
  ASSERT_EQ(MatrixMemSize(list.get()), 16);
  EXPECT_EQ((std::vector<std::int32_t>(words(list.get()), words(list.get()) + 3)), (std::vector<std::int32_t>{15, 0, 1}));

  Owned one(MatrixCreate(1, 1, "real"));
  MatrixGetPr(one.get())[0] = 7.0;
  Owned abc(MatrixCreateString("abc"));
  // AppendList takes over the list it is given and returns the one to own from then on, hence
  // release and reset. The element is copied: one and abc stay owned here and are appended again
  // to outer.
  list.reset(AppendList(list.release(), one.get()));
  list.reset(AppendList(list.release(), abc.get()));
  ASSERT_EQ(MatrixMemSize(list.get()), 88);
  // Offsets count 8-byte units from 1. The scalar takes 24 bytes, so the next element starts at 4;
  // "abc" takes 40, so the end is 9. The five words round up to 24 bytes, and 24 + 24 + 40 = 88.
  EXPECT_EQ((std::vector<std::int32_t>(words(list.get()), words(list.get()) + 5)), (std::vector<std::int32_t>{15, 2, 1, 4, 9}));
  EXPECT_EQ(host_view(list.get()), Value::list({Value::scalar(7), Value::string("abc")}));

  // A list inside a list, then a third element after it.
  Owned outer(ListCreate());
  outer.reset(AppendList(outer.release(), list.get()));
  outer.reset(AppendList(outer.release(), one.get()));
  outer.reset(AppendList(outer.release(), abc.get()));
  EXPECT_EQ(host_view(outer.get()),
            Value::list({Value::list({Value::scalar(7), Value::string("abc")}), Value::scalar(7), Value::string("abc")}));
  EXPECT_EQ(ListGetSize(outer.get()), 3);
  // A cell is a complete record inside the outer one, so it can be measured and decoded on its
  // own. It is not owned, and must not be freed separately.
  EXPECT_EQ(host_view(ListGetCell(0, outer.get())), Value::list({Value::scalar(7), Value::string("abc")}));
  EXPECT_EQ(host_view(ListGetCell(2, outer.get())), Value::string("abc"));
  EXPECT_TRUE(errors().empty());

  // Indices start at 0, so -1 and the size itself, 3, are the nearest values out of range.
  EXPECT_EQ(ListGetCell(-1, outer.get()), nullptr);
  EXPECT_EQ(ListGetCell(3, outer.get()), nullptr);
  // The return value is left unchecked; only the message is expected below.
  ListGetSize(one.get());
  EXPECT_EQ(ListGetCell(0, one.get()), nullptr);
  EXPECT_EQ(errors(), (std::vector<std::string>{"Cell index out of range", "Cell index out of range",
                                                "The input parameter is not a list",
                                                "The input parameter is not a list"}));
}

TEST_F(RecordTest, HostListsAreMeasuredRecursively) {
  const Value nested = Value::list({Value::list({Value::row({1, 2}), Value::list({})}), Value::string("xy"),
                                    Value::complex_matrix(1, 2, {1, 2}, {3, 4})});
  auto w = sarnel::encode(nested);
  // A nested list's size comes from its own elements. The inner list is 24 + 32 + 16 = 72 bytes,
  // and the whole is 24 + 72 + 32 + 48 = 176.
  EXPECT_EQ(MatrixMemSize(as_record(w)), static_cast<int>(sarnel::record_size(nested)));
  EXPECT_EQ(host_view(ListGetCell(1, as_record(w))), Value::string("xy"));
}

}  // namespace
