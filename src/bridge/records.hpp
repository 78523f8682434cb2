// Word-level access to host value records, shared by the record and stack code of the bridge.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vortane/bridge.h"

namespace vortane::bridge {

enum RecordType : std::int32_t { kNumeric = 1, kString = 10, kList = 15 };

inline std::int32_t* words(Matrix* m) { return reinterpret_cast<std::int32_t*>(m); }
inline const std::int32_t* words(const Matrix* m) { return reinterpret_cast<const std::int32_t*>(m); }

// A numeric record's data: its real parts start after the four header words.
inline constexpr std::size_t kNumericDataOffset = 16;
inline double* numeric_data(Matrix* m) { return reinterpret_cast<double*>(reinterpret_cast<char*>(m) + kNumericDataOffset); }
inline const double* numeric_data(const Matrix* m) {
  return reinterpret_cast<const double*>(reinterpret_cast<const char*>(m) + kNumericDataOffset);
}

// Size in bytes of a numeric record of count values: the header words, then the real parts and,
// for a complex record, the imaginary parts. Any arithmetic type, so that a size beyond the
// record range can be judged in double before anything is made.
template <class T>
constexpr T numeric_record_bytes(T count, bool is_complex) {
  return static_cast<T>(kNumericDataOffset) + static_cast<T>(is_complex ? 16 : 8) * count;
}

// Header size in bytes of a list of n elements: n + 3 words padded to whole 8-byte words.
inline std::int64_t list_header_bytes(std::int64_t n) { return (n + 4) / 2 * 8; }

// Size in bytes of a single-string record of len characters.
inline std::int64_t string_record_bytes(std::int64_t len) { return (4 * (len + 6) + 7) / 8 * 8; }

// The largest record: the host's stack has 32-bit word addresses, so no record beyond this
// many bytes can be pushed. Records above 2 GiB have no size in MatrixMemSize's int, so the
// bridge itself measures them with record_bytes.
inline constexpr std::int64_t kMaxRecordBytes = std::int64_t{0x7fffffff} * 8;

// The record's size by the layout rules, or -1 for a record that is not valid.
std::int64_t record_bytes(const Matrix* m);

// record_bytes, reporting a record that is not valid as MatrixMemSize does.
std::int64_t checked_record_bytes(const Matrix* m);

// Whether a record of a known type lies within `extent` bytes, its header and every element of
// a list included, reading nothing beyond them. Records of other types are not judged (the
// commands refuse them by type).
bool record_within(const Matrix* m, std::int64_t extent);

}  // namespace vortane::bridge
