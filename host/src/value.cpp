// Host values and their records on the host stack, written by the host itself (independently
// of the library's record code, so that each checks the other).
#include <sys/mman.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "blocks.hpp"
#include "sarnel/host.hpp"

namespace sarnel {

Value Value::matrix(int rows, int cols, std::vector<double> column_major) {
  // A negative dimension is rejected before the cast, which would wrap it to a huge unsigned
  // count. The product is formed in size_t, so it cannot overflow int.
  if (rows < 0 || cols < 0 || column_major.size() != static_cast<std::size_t>(rows) * cols)
    throw std::invalid_argument("matrix: data size does not match its shape");
  Value v;
  v.rows = rows;
  v.cols = cols;
  v.re = std::move(column_major);
  return v;
}

// Transposes while copying: {{1,2,3},{4,5,6}} becomes 1,4,2,5,3,6. The first row fixes the width,
// a row of another length throws, and no rows at all gives a 0 by 0 matrix.
Value Value::matrix_rows(const std::vector<std::vector<double>>& rows) {
  const int m = static_cast<int>(rows.size());
  const int n = m == 0 ? 0 : static_cast<int>(rows[0].size());
  std::vector<double> data(static_cast<std::size_t>(m) * n);
  for (int i = 0; i < m; ++i) {
    if (static_cast<int>(rows[i].size()) != n) throw std::invalid_argument("matrix: ragged rows");
    for (int j = 0; j < n; ++j) data[i + static_cast<std::size_t>(m) * j] = rows[i][j];
  }
  return matrix(m, n, std::move(data));
}

Value Value::row(std::vector<double> v) {
  // The size is taken before the move: inside the call below, the order of evaluation could leave
  // v already emptied.
  const int n = static_cast<int>(v.size());
  return matrix(1, n, std::move(v));
}

Value Value::column(std::vector<double> v) {
  const int n = static_cast<int>(v.size());
  return matrix(n, 1, std::move(v));
}

Value Value::scalar(double x) { return matrix(1, 1, {x}); }

Value Value::complex_matrix(int rows, int cols, std::vector<double> re, std::vector<double> im) {
  Value v = matrix(rows, cols, std::move(re));
  // matrix() has already checked re against the shape, so equal lengths are enough to prove that
  // im fits it too.
  if (im.size() != v.re.size()) throw std::invalid_argument("complex matrix: parts differ in size");
  v.complex = true;
  v.im = std::move(im);
  return v;
}

Value Value::string(std::string text) { return string_matrix(1, 1, {std::move(text)}); }

Value Value::string_matrix(int rows, int cols, std::vector<std::string> column_major) {
  if (rows < 0 || cols < 0 || column_major.size() != static_cast<std::size_t>(rows) * cols)
    throw std::invalid_argument("string matrix: count does not match its shape");
  Value v;
  v.kind = Kind::String;
  v.rows = rows;
  v.cols = cols;
  v.strings = std::move(column_major);
  return v;
}

Value Value::list(std::vector<Value> items) {
  Value v;
  v.kind = Kind::List;
  v.items = std::move(items);
  return v;
}

Value Value::raw_record(std::vector<std::int32_t> words) {
  // Records are counted in 8-byte words, so encode() halves the 32-bit count and a list places its
  // next element at an 8-byte boundary. An odd count would break both.
  if (words.size() % 2 != 0 || words.empty()) throw std::invalid_argument("raw record: an even, non-zero word count");
  Value v;
  v.kind = Kind::Raw;
  v.raw = std::move(words);
  return v;
}

namespace {

// Type, count and n + 1 offsets make n + 3 words of 32 bits, rounded up to an even number. For n =
// 2 that is 5 words, padded to 6, or 24 bytes.
std::size_t list_header_bytes(std::size_t n) { return (n + 4) / 2 * 8; }

std::size_t characters(const Value& v) {
  std::size_t total = 0;
  for (const auto& s : v.strings) total += s.size();
  return total;
}

// The header of a numeric record.
void numeric_header(std::int32_t* w, int rows, int cols, bool complex) {
  w[0] = 1;
  w[1] = rows;
  w[2] = cols;
  w[3] = complex ? 1 : 0;
}

// Writes the record of v at 32-bit word `at_word` of out (already sized and zero-filled).
void write(const Value& v, std::int32_t* out, std::size_t at_word) {
  std::int32_t* w = out + at_word;
  switch (v.kind) {
    case Value::Kind::Numeric: {
      numeric_header(w, v.rows, v.cols, v.complex);
      if (!v.re.empty()) std::memcpy(w + 4, v.re.data(), v.re.size() * sizeof(double));
      // The imaginary part follows the real one directly, and each double takes two 32-bit words.
      // The emptiness tests avoid handing memcpy the null pointer that an empty vector may return.
      if (v.complex && !v.im.empty()) std::memcpy(w + 4 + 2 * v.re.size(), v.im.data(), v.im.size() * sizeof(double));
      break;
    }
    case Value::Kind::String: {
      w[0] = 10;
      w[1] = v.rows;
      w[2] = v.cols;
      w[3] = 0;
      const std::size_t count = v.strings.size();
      // Starts are 1-based and there is one more than there are strings, so that string k ends
      // where k + 1 starts. For "ab" and "c" the starts are 1, 3, 4 in words 4 to 6, and the codes
      // begin at word 7.
      std::int32_t start = 1;
      std::size_t code = 5 + count;
      for (std::size_t k = 0; k < count; ++k) {
        w[4 + k] = start;
        // Iterating as unsigned char keeps bytes above 127 from reaching char_to_code as negative
        // numbers where char is signed.
        for (unsigned char c : v.strings[k]) w[code++] = char_to_code(c);
        start += static_cast<std::int32_t>(v.strings[k].size());
      }
      w[4 + count] = start;
      break;
    }
    case Value::Kind::List: {
      const std::size_t n = v.items.size();
      w[0] = 15;
      w[1] = static_cast<std::int32_t>(n);
      w[2] = 1;
      std::size_t element_word = at_word + list_header_bytes(n) / 4;
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t bytes = record_size(v.items[k]);
        write(v.items[k], out, element_word);
        element_word += bytes / 4;
        // Each offset is the previous one plus the element's size in 8-byte words, so w[2] = 1
        // must be stored before the loop. Two real scalars of 24 bytes each give offsets 1, 4, 7.
        // The division is exact because every record size is a multiple of 8.
        out[at_word + 3 + k] = static_cast<std::int32_t>(out[at_word + 2 + k] + bytes / 8);
      }
      break;
    }
    case Value::Kind::Raw:
      std::memcpy(w, v.raw.data(), v.raw.size() * sizeof(std::int32_t));
      break;
  }
}

// v = [from, from + n). A large part gets its storage first and asks for huge pages on it before
// the copy touches it: the kernel then hands it out in 2 MiB pages, 512 times fewer faults than
// 4 KiB ones (a part of gigabytes read back one small page at a time takes seconds).
void assign_large(std::vector<double>& v, const double* from, std::size_t n) {
  if (n * sizeof(double) >= 16 * detail::kHugePage) {
    // reserve allocates without writing to the elements, and the assign below fits that capacity,
    // so the advised storage is the one that gets filled.
    v.reserve(n);
    detail::advise_huge_pages(v.data(), v.data() + n, MADV_HUGEPAGE);
  }
  v.assign(from, from + n);
}

[[noreturn]] void malformed(const char* what) { throw std::runtime_error(std::string("malformed record: ") + what); }

// Parses one record at w, reading no further than max_words32, and reports its length in
// used_words32. Lists recurse with the bound narrowed to each element's slot; any inconsistency
// throws.
Value read(const std::int32_t* w, std::size_t max_words32, std::size_t& used_words32) {
  if (max_words32 < 4) malformed("shorter than a header");
  switch (w[0]) {
    case 1: {
      if (w[1] < 0 || w[2] < 0 || (w[3] != 0 && w[3] != 1)) malformed("numeric header");
      const std::size_t count = static_cast<std::size_t>(w[1]) * static_cast<std::size_t>(w[2]);
      const std::size_t need = 4 + (w[3] ? 4 : 2) * count;
      if (need > max_words32) malformed("numeric data past its end");
      Value v;
      v.rows = w[1];
      v.cols = w[2];
      v.complex = w[3] == 1;
      // Each part is built from its range on the stack: one pass, no zero-fill first.
      const auto* re = reinterpret_cast<const double*>(w + 4);
      assign_large(v.re, re, count);
      if (v.complex) assign_large(v.im, re + count, count);
      used_words32 = need;
      return v;
    }
    case 10: {
      if (w[1] < 0 || w[2] < 0) malformed("string header");
      const std::size_t count = static_cast<std::size_t>(w[1]) * static_cast<std::size_t>(w[2]);
      // This bound has to hold before w[4 + count], the last start, may be read.
      if (5 + count > max_words32) malformed("string starts past its end");
      if (w[4] != 1) malformed("first string start");
      // A last start below 1 would wrap here; the test on it below throws before chars is used to
      // bound any string.
      const std::size_t chars = static_cast<std::size_t>(w[4 + count]) - 1;
      std::size_t need = 5 + count + chars;
      // An odd word count includes one word of padding, which must be counted for the size to
      // match the slot of a list element.
      need += need % 2;
      if (w[4 + count] < 1 || need > max_words32) malformed("string codes past its end");
      Value v;
      v.kind = Value::Kind::String;
      v.rows = w[1];
      v.cols = w[2];
      for (std::size_t k = 0; k < count; ++k) {
        // With the first start fixed at 1, requiring starts that never decrease or pass the total
        // keeps every code index inside the record.
        if (w[5 + k] < w[4 + k] || static_cast<std::size_t>(w[5 + k]) - 1 > chars) malformed("string starts");
        std::string s;
        for (std::int32_t c = w[4 + k]; c < w[5 + k]; ++c) s += static_cast<char>(code_to_char(w[4 + count + c]));
        v.strings.push_back(std::move(s));
      }
      used_words32 = need;
      return v;
    }
    case 15: {
      if (w[1] < 0) malformed("list header");
      const std::size_t n = static_cast<std::size_t>(w[1]);
      const std::size_t header = list_header_bytes(n) / 4;
      if (header > max_words32) malformed("list header past its end");
      if (w[2] != 1) malformed("first list offset");
      Value v;
      v.kind = Value::Kind::List;
      std::size_t end = header;
      for (std::size_t k = 0; k < n; ++k) {
        // Offsets are 1-based and in 8-byte units, hence the minus one and the doubling. With n =
        // 2 the header is 6 words, so offsets 1 and 4 delimit words 6 to 12.
        const std::size_t start = header + (static_cast<std::size_t>(w[2 + k]) - 1) * 2;
        const std::size_t stop = header + (static_cast<std::size_t>(w[3 + k]) - 1) * 2;
        if (w[3 + k] < w[2 + k] || stop > max_words32) malformed("list offsets");
        std::size_t used = 0;
        v.items.push_back(read(w + start, stop - start, used));
        // An element must fill its slot exactly; slack between elements is refused. An empty slot
        // already fails in read() as shorter than a header.
        if (used != stop - start) malformed("list element size");
        end = stop;
      }
      used_words32 = end;
      return v;
    }
    default:
      malformed("unknown type");
  }
}

}  // namespace

std::size_t numeric_record_size(int rows, int cols, bool complex) {
  return 16 + (complex ? 16 : 8) * static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
}

std::size_t record_size(const NumericInput& v) { return numeric_record_size(v.rows, v.cols, v.complex); }

void encode_into(const NumericInput& v, std::int64_t* words) {
  numeric_header(reinterpret_cast<std::int32_t*>(words), v.rows, v.cols, v.complex);
  const std::size_t n = static_cast<std::size_t>(v.rows) * static_cast<std::size_t>(v.cols);
  double* re = reinterpret_cast<double*>(words + 2);
  // The callback writes straight into the record, past its 16-byte header, and gets a null
  // imaginary pointer for real data. Without a callback the data area keeps whatever it held.
  if (v.fill) v.fill(re, v.complex ? re + n : nullptr);
}

std::size_t record_size(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Numeric:
      return numeric_record_size(v.rows, v.cols, v.complex);
    case Value::Kind::String: {
      // Four header words, count + 1 starts and one word per character, rounded up to whole 8-byte
      // words. This must agree with the layout in write(), which does no bounds checking.
      const std::size_t words = 4 + (v.strings.size() + 1) + characters(v);
      return (words + 1) / 2 * 8;
    }
    case Value::Kind::List: {
      std::size_t total = list_header_bytes(v.items.size());
      for (const auto& item : v.items) total += record_size(item);
      return total;
    }
    case Value::Kind::Raw:
      return v.raw.size() * 4;
  }
  return 0;
}

std::vector<std::int64_t> encode(const Value& v) {
  // Zero-filling matters because write() leaves the padding words of strings and lists untouched.
  std::vector<std::int32_t> words(record_size(v) / 4, 0);
  write(v, words.data(), 0);
  std::vector<std::int64_t> out(words.size() / 2);
  std::memcpy(out.data(), words.data(), words.size() * sizeof(std::int32_t));
  return out;
}

void encode_into(const Value& v, std::int64_t* words) {
  // A numeric record has no padding; the others are small, so zero them whole first.
  if (v.kind != Value::Kind::Numeric) std::memset(words, 0, record_size(v));
  write(v, reinterpret_cast<std::int32_t*>(words), 0);
}

// max_words counts 8-byte words, while read() works in 32-bit ones. The length used is not
// compared with it, so words after the record are ignored. A raw record comes back as whatever
// kind its type word names, or throws.
Value decode(const std::int64_t* words, std::size_t max_words) {
  std::size_t used = 0;
  return read(reinterpret_cast<const std::int32_t*>(words), max_words * 2, used);
}

}  // namespace sarnel
