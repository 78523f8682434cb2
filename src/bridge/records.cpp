// Host value records built in the library heap, and the record queries used by entry functions.
#include "bridge/records.hpp"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge/host_link.hpp"

namespace vortane::bridge {

namespace {

// A record's storage. A numeric record's data are left unset, for its maker writes every one of
// them (zeroing them first would be a pass over the whole record for nothing); strings and lists,
// whose headers and padding are not all written, start zeroed.
Matrix* allocate_record(std::int64_t bytes, bool zeroed) {
  // Sixteen bytes are the four header words, the least a record can take: an empty numeric matrix
  // is exactly that. The upper bound also turns away sizes the host's word addresses could not
  // reach.
  if (bytes < 16 || bytes > kMaxRecordBytes) return nullptr;
  const auto size = static_cast<std::size_t>(bytes);
  // Both branches come from the C heap because MatrixFree and AppendList release records with
  // std::free; storage obtained with new could not be mixed in here.
  return static_cast<Matrix*>(zeroed ? std::calloc(size, 1) : std::malloc(size));
}

void report_invalid_size() { InterfError("MatrixMemSize: matrix tupe is not valid\n"); }

}  // namespace

// Trusts the counts and start positions it reads and has no extent to stop at, so the record must
// be whole in memory. Where that is not known, record_within judges the same layout against a byte
// limit.
std::int64_t record_bytes(const Matrix* m) {
  const std::int32_t* w = words(m);
  switch (w[0]) {
    case kNumeric: {
      if (w[1] < 0 || w[2] < 0) return -1;
      return numeric_record_bytes(std::int64_t{w[1]} * w[2], w[3] == 1);
    }
    case kString: {
      if (w[1] < 0 || w[2] < 0) return -1;
      const std::int64_t count = std::int64_t{w[1]} * w[2];
      // The start positions are 1-based and one more than the strings, so the last, less 1, is the
      // total of characters. For "ab" and "cde" they are 1, 3, 6, giving 5 characters.
      const std::int64_t chars = std::int64_t{w[4 + count]} - 1;
      if (chars < 0) return -1;
      const std::int64_t word_count = 4 + (count + 1) + chars;
      // Rounds the 4-byte words up to an even number, since records fill whole 8-byte words. One
      // string of 3 characters takes 4 + 2 + 3 = 9 words, rounded to 10, so 40 bytes.
      return (word_count + 1) / 2 * 2 * 4;
    }
    case kList: {
      const std::int64_t n = w[1];
      if (n < 0) return -1;
      std::int64_t total = list_header_bytes(n);
      const char* area = reinterpret_cast<const char*>(m) + total;
      for (std::int64_t k = 0; k < n; ++k) {
        // Start positions count 8-byte words from 1, relative to the area after the header:
        // position 4 lies 24 bytes into it. One element without a valid size makes the whole list
        // invalid.
        const auto* element = reinterpret_cast<const Matrix*>(area + (std::int64_t{w[2 + k]} - 1) * 8);
        const std::int64_t s = record_bytes(element);
        if (s < 0) return -1;
        total += s;
      }
      return total;
    }
    default:
      return -1;
  }
}

std::int64_t checked_record_bytes(const Matrix* m) {
  // Null is treated as an invalid record. The recursion in record_bytes reports nothing itself, so
  // a bad element deep in a list still gives a single message here.
  const std::int64_t s = m == nullptr ? -1 : record_bytes(m);
  if (s < 0) report_invalid_size();
  return s;
}

bool record_within(const Matrix* m, std::int64_t extent) {
  // The type and the three words after it are read below, so these 16 bytes must be inside the
  // extent first.
  if (extent < 16) return false;
  const std::int32_t* w = words(m);
  switch (w[0]) {
    case kNumeric: {
      if (w[1] < 0 || w[2] < 0) return false;
      return numeric_record_bytes(std::int64_t{w[1]} * w[2], w[3] == 1) <= extent;
    }
    case kString: {
      if (w[1] < 0 || w[2] < 0) return false;
      const std::int64_t count = std::int64_t{w[1]} * w[2];
      // Must come before the next line, which reads the last start position at word 4 + count;
      // only then can the character total be known and the full size compared.
      if ((5 + count) * 4 > extent) return false;  // the start positions
      const std::int64_t chars = std::int64_t{w[4 + count]} - 1;
      return chars >= 0 && (4 + (count + 1) + chars + 1) / 2 * 8 <= extent;
    }
    case kList: {
      const std::int64_t n = w[1];
      if (n < 0) return false;
      const std::int64_t header = list_header_bytes(n);
      // The n + 1 start positions have to be inside the extent before the loop reads them, as it
      // looks at position k + 1 as well as k.
      if (header > extent || (n + 3) * 4 > extent) return false;
      const char* area = reinterpret_cast<const char*>(m) + header;
      for (std::int64_t k = 0; k < n; ++k) {
        const std::int64_t from = (std::int64_t{w[2 + k]} - 1) * 8, to = (std::int64_t{w[3 + k]} - 1) * 8;
        // Positions may not run backwards or leave the extent. Each element is then held to its
        // own slot, from its start to the next one's, so it cannot spill into its neighbour even
        // when the list as a whole would contain it.
        if (from < 0 || to < from || header + to > extent) return false;
        if (!record_within(reinterpret_cast<const Matrix*>(area + from), to - from)) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

}  // namespace vortane::bridge

using namespace vortane::bridge;

extern "C" {

VORTANE_API Matrix* MatrixCreate(int height, int width, const char* type) {
  if (type == nullptr) type = "(null)";
  // Widened before multiplying, as the product of two int dimensions can exceed an int.
  const std::int64_t count = std::int64_t{height} * width;
  if (std::strcmp(type, "real") == 0 || std::strcmp(type, "complex") == 0) {
    const bool is_complex = type[0] == 'c';
    if (height < 0 || width < 0) return nullptr;
    // Only the header is filled in below. The values stay indeterminate until the caller writes
    // them, imaginary parts included for a complex record.
    Matrix* m = allocate_record(numeric_record_bytes(count, is_complex), false);
    if (m == nullptr) return nullptr;
    std::int32_t* w = words(m);
    w[0] = kNumeric;
    w[1] = height;
    w[2] = width;
    w[3] = is_complex ? 1 : 0;
    return m;
  }
  if (std::strcmp(type, "sys-string") == 0) {
    // Here height and width only give the number of characters; the record made is a 1 x 1 string
    // matrix. The end position count + 1 must fit a 32-bit word, hence the limit.
    if (height < 0 || width < 0 || count >= INT_MAX) return nullptr;
    Matrix* m = allocate_record(string_record_bytes(count), true);
    if (m == nullptr) return nullptr;
    std::int32_t* w = words(m);
    w[0] = kString;
    w[1] = 1;
    w[2] = 1;
    w[3] = 0;
    w[4] = 1;
    // One past the last character, 1-based: for 3 characters the positions are 1 and 4, and the
    // codes start at word 6.
    w[5] = static_cast<std::int32_t>(count + 1);
    return m;
  }
  char message[200];
  std::snprintf(message, sizeof message, "%s is not an implemented type", type);
  InterfError(message);
  return nullptr;
}

// Null text gives an empty string record, the same as "". Direction 0 converts text to codes, and
// with no characters there is nothing to convert, so that step is skipped.
VORTANE_API Matrix* MatrixCreateString(const char* text) {
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  if (length >= INT_MAX / 8) return nullptr;
  int n = static_cast<int>(length);
  Matrix* m = MatrixCreate(1, n, "sys-string");
  if (m != nullptr && n > 0) {
    int direction = 0;
    convert_text(&n, words(m) + 6, const_cast<char*>(text), &direction, static_cast<long>(n));
  }
  return m;
}

// Returns the first string only, in a new buffer the caller releases with MatrixFree. Null stands
// for a record that is not a string, one holding no strings, start positions that run backwards,
// or a failed allocation; none of these is reported.
VORTANE_API char* MatrixReadString(const Matrix* record) {
  if (record == nullptr || words(record)[0] != kString) return nullptr;
  const std::int32_t* w = words(record);
  if (w[1] < 0 || w[2] < 0) return nullptr;
  const std::int64_t count = std::int64_t{w[1]} * w[2];
  if (count < 1) return nullptr;
  // The first string's codes follow the count + 1 start positions.
  int length = w[5] - w[4];
  if (length < 0) return nullptr;
  char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (text == nullptr) return nullptr;
  if (length > 0) {
    int direction = 1;
    convert_text(&length, const_cast<std::int32_t*>(w + 5 + count), text, &direction,
           static_cast<long>(length) + 1);
  }
  text[length] = '\0';
  return text;
}

VORTANE_API void MatrixFree(void* pointer) { std::free(pointer); }

// Null and invalid records give -1 after a message, so callers need only test the sign.
VORTANE_API int MatrixMemSize(const Matrix* record) {
  const std::int64_t s = checked_record_bytes(record);
  if (s < 0) return -1;
  // A record beyond 2 GiB has no size in an int: reported as one without a valid size.
  if (s > INT_MAX) {
    report_invalid_size();
    return -1;
  }
  return static_cast<int>(s);
}

// The destination must have room for the whole record. The size is kept in 64 bits, so a record
// too large for MatrixMemSize can still be copied. An invalid record produces two messages and
// leaves the destination untouched.
VORTANE_API void MatrixCopy(const Matrix* record, void* destination) {
  const std::int64_t s = checked_record_bytes(record);
  if (s < 0) {
    InterfError("MatrixCopy : Cannot determinate the matrix memory size\n");
    return;
  }
  std::memcpy(destination, record, static_cast<std::size_t>(s));
}

// The buffer needs at least 8 bytes: "complex" and "unknown" are 7 characters and a terminator.
VORTANE_API char* MatrixGetType(const Matrix* record, char* buffer) {
  const std::int32_t* w = words(record);
  const char* kind = "unknown";
  if (w[0] == kNumeric) kind = w[3] == 1 ? "complex" : "real";
  else if (w[0] == kString) kind = "string";
  else if (w[0] == kList) kind = "list";
  std::strcpy(buffer, kind);
  return buffer;
}

VORTANE_API int MatrixIsNumeric(const Matrix* record) { return words(record)[0] == kNumeric; }
VORTANE_API int MatrixIsReal(const Matrix* record) {
  return words(record)[0] == kNumeric && words(record)[3] == 0;
}
VORTANE_API int MatrixIsComplex(const Matrix* record) {
  return words(record)[0] == kNumeric && words(record)[3] == 1;
}
// Stricter than the name suggests: a complex 1 x 1 value is not a scalar here.
VORTANE_API int MatrixIsScalar(const Matrix* record) {
  const std::int32_t* w = words(record);
  return w[0] == kNumeric && w[1] == 1 && w[2] == 1 && w[3] == 0;
}
VORTANE_API int MatrixIsString(const Matrix* record) {
  const std::int32_t* w = words(record);
  return w[0] == kString && w[1] == 1 && w[2] == 1 && w[3] == 0;
}
VORTANE_API int MatrixIsList(const Matrix* record) { return words(record)[0] == kList; }
// For strings these dimensions count strings, not characters. For a list they are no dimensions:
// the height is the element count and the width is the first start position.
VORTANE_API int MatrixGetHeight(const Matrix* record) { return words(record)[1]; }
VORTANE_API int MatrixGetWidth(const Matrix* record) { return words(record)[2]; }

VORTANE_API double* MatrixGetPr(Matrix* record) {
  if (words(record)[0] != kNumeric) {
    InterfError("MatrixGetPr : Matrix is not numeric\n");
    return nullptr;
  }
  return numeric_data(record);
}

VORTANE_API double* MatrixGetPi(Matrix* record) {
  const std::int32_t* w = words(record);
  if (w[0] != kNumeric) {
    InterfError("MatrixGetPi : Matrix is not numeric\n");
    return nullptr;
  }
  if (w[3] != 1) {
    InterfError("MatrixGetPi : Matrix is must be complex\n");
    return nullptr;
  }
  // The imaginary parts follow the full block of real parts: in a 2 x 3 complex record they start
  // at value 6, byte 64 of the record.
  return numeric_data(record) + std::int64_t{w[1]} * w[2];
}

// Gives the first real part whatever the dimensions, so the caller must know that the record holds
// at least one value.
VORTANE_API double MatrixGetScalar(const Matrix* record) {
  if (words(record)[0] != kNumeric) {
    InterfError("MatrixGetScalar : matrix must be numeric\n");
    return 0.0;
  }
  double x;
  std::memcpy(&x, numeric_data(record), sizeof x);
  return x;
}

VORTANE_API void MatrixTranspose(Matrix* record) {
  std::int32_t* w = words(record);
  if (w[0] != kNumeric) {
    InterfError("MatrixTranspose : Unfortunately, the matrix must be numeric\n");
    return;
  }
  const std::int64_t m = w[1], n = w[2], count = m * n;
  // At least one value is requested because malloc(0) may return null, which would make an empty
  // matrix look like a failed allocation.
  double* scratch = static_cast<double*>(std::malloc(static_cast<std::size_t>(count > 0 ? count : 1) * sizeof(double)));
  if (scratch == nullptr) {
    InterfError("MatrixTranspose : Not enough memory to allocate the buffer\nTry to quit applications\n");
    return;
  }
  double* part = numeric_data(record);
  const int parts = w[3] == 1 ? 2 : 1;
  // Values are stored by columns, and a complex record has its two parts transposed separately. A
  // 2 x 3 part holding 1 2 3 4 5 6 becomes 1 3 5 2 4 6, read as 3 x 2.
  for (int p = 0; p < parts; ++p, part += count) {
    for (std::int64_t i = 0; i < m; ++i)
      for (std::int64_t j = 0; j < n; ++j) scratch[j + n * i] = part[i + m * j];
    std::memcpy(part, scratch, static_cast<std::size_t>(count) * sizeof(double));
  }
  std::free(scratch);
  // The dimensions change only after the data, so a failed allocation above leaves the record as
  // it was.
  w[1] = static_cast<std::int32_t>(n);
  w[2] = static_cast<std::int32_t>(m);
}

VORTANE_API Matrix* ListCreate(void) {
  Matrix* list = allocate_record(16, true);
  if (list == nullptr) return nullptr;
  std::int32_t* w = words(list);
  w[0] = kList;
  w[1] = 0;
  // An empty list still has one start position, 1, which marks where the first appended element
  // will go.
  w[2] = 1;
  return list;
}

// Takes over the list, which must be a heap record, and copies the element, which stays the
// caller's. Continue with the returned pointer: it is the same list if either size is invalid, a
// new one on success. Null means a failed allocation, with the old list still alive.
VORTANE_API Matrix* AppendList(Matrix* list, const Matrix* element) {
  const std::int64_t old_size = MatrixMemSize(list);
  const std::int64_t element_size = MatrixMemSize(element);
  if (old_size < 0 || element_size < 0) return list;
  const std::int32_t* old_w = words(list);
  const std::int32_t n = old_w[1];
  // One more start position lengthens the padded header by 0 or 8 bytes, so 8 extra bytes cover
  // both cases.
  Matrix* grown = allocate_record(old_size + element_size + 8, true);
  if (grown == nullptr) return nullptr;
  std::int32_t* w = words(grown);
  std::memcpy(w, old_w, static_cast<std::size_t>(n + 3) * sizeof(std::int32_t));
  w[1] = n + 1;
  const std::int64_t old_area = list_header_bytes(n), new_area = list_header_bytes(n + 1);
  const std::int64_t area_words = std::int64_t{old_w[2 + n]} - old_w[2];
  char* base = reinterpret_cast<char*>(grown);
  // Start positions are relative to the area, so the old elements move behind the longer header
  // without renumbering.
  std::memcpy(base + new_area, reinterpret_cast<const char*>(list) + old_area,
              static_cast<std::size_t>(area_words) * 8);
  std::memcpy(base + new_area + (std::int64_t{old_w[2 + n]} - 1) * 8, element,
              static_cast<std::size_t>(element_size));
  // Record sizes are multiples of 8, so the division is exact. Appending a 24-byte record to a
  // list with positions 1, 4 puts it 24 bytes into the area and adds position 7.
  w[3 + n] = static_cast<std::int32_t>(old_w[2 + n] + element_size / 8);
  // Last, since the old positions are read up to the line above. Pointers that ListGetCell gave
  // into the old list end here.
  std::free(list);
  return grown;
}

VORTANE_API int ListGetSize(const Matrix* list) {
  if (words(list)[0] != kList) {
    InterfError("The input parameter is not a list");
    return -1;
  }
  return words(list)[1];
}

// The index is 0-based. The result points into the list itself, so it must not be freed and lasts
// no longer than the list.
VORTANE_API Matrix* ListGetCell(int index, const Matrix* list) {
  const std::int32_t* w = words(list);
  if (w[0] != kList) {
    InterfError("The input parameter is not a list");
    return nullptr;
  }
  if (index < 0 || index >= w[1]) {
    InterfError("Cell index out of range");
    return nullptr;
  }
  const char* area = reinterpret_cast<const char*>(list) + list_header_bytes(w[1]);
  return reinterpret_cast<Matrix*>(const_cast<char*>(area) + (std::int64_t{w[2 + index]} - 1) * 8);
}

}  // extern "C"
