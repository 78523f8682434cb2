// The QMF vector of the wavelet commands: its checks, with each command's own messages, and its
// conversion into a filter record.
#pragma once

#include <cmath>
#include <climits>

#include "bridge/entry.hpp"
#include "wavelets/filtering.hpp"
#include "vortane/wavelets.h"

namespace vortane::wavelets {

// floor(v) when it is a number that an int holds.
inline bool floor_to_int(double v, int& out) {
  const double f = std::floor(v);
  if (!(f >= static_cast<double>(INT_MIN) && f <= static_cast<double>(INT_MAX))) return false;
  out = static_cast<int>(f);
  return true;
}

struct QmfMessages {
  const char* not_real;    // not numeric, or not real (read_filter only)
  const char* not_vector;  // not (1xN) or (Nx1) (read_filter only)
  const char* size;        // length other than L + R + 3
  const char* capacity;    // more coefficients than a filter record holds, or extents below -50
};

inline constexpr const char* kQmfSizeMessage =
    "The QMF is not defined correctly. Its size doesn't fit the first two parameters.";

// Checks a QMF vector already read as a real vector and fills f from it.
inline bool qmf_to_filter(const entry::Command& cmd, const entry::RealInput& q, const QmfMessages& text, filtre& f) {
  int L = 0, R = 0;
  if (q.length() < 2 || !floor_to_int(q[0], L) || !floor_to_int(q[1], R) ||
      static_cast<long long>(q.length()) != static_cast<long long>(L) + R + 3)
    return cmd.fail(text.size), false;
  if (L + R + 1 < 1 || L + R + 1 > WT_FILTER_CAPACITY || L < kMinExtent || R < kMinExtent)
    return cmd.fail(text.capacity), false;
  f = filtre{};
  f.taille = L + R + 1;
  f.gauche = L;
  f.droite = R;
  for (int i = 0; i < f.taille; ++i) f.coef[i] = q[static_cast<std::size_t>(i) + 2];
  return true;
}

// Input k read as a real vector and checked as a QMF into f, each fault with its message.
inline bool read_filter(const entry::Command& cmd, int k, const QmfMessages& text, filtre& f) {
  const auto q = cmd.vector(k, text.not_real, text.not_vector);
  return q && qmf_to_filter(cmd, *q, text, f);
}

// The filter of an inverse transform: the QMF of input k when it is given, else the QMF stored
// in the transform vector wt from index at on (L, R, then its L + R + 1 coefficients), whose
// every fault is reported as incorrect.
inline bool inverse_filter(const entry::Command& cmd, int k, const QmfMessages& given, const entry::RealInput& wt,
                           std::size_t at, int L, int R, const char* incorrect, filtre& f) {
  if (cmd.present(k)) return read_filter(cmd, k, given, f);
  const entry::RealInput stored{1, L + R + 3, wt.data + at};
  return qmf_to_filter(cmd, stored, {nullptr, nullptr, incorrect, incorrect}, f);
}

}  // namespace vortane::wavelets
