// Commands wave2gifs and gifs2wave (wavelet details to GIFS coefficients and back) and gifseg
// (segmentation into weakly self-affine pieces).
#include <cmath>
#include <cstring>
#include <optional>

#include "bridge/entry.hpp"
#include "ifs/gifs_layout.hpp"
#include "ifs/wavelet_gifs.hpp"
#include "ifs/wsaf.hpp"
#include "support/diagnostics.hpp"
#include "support/work_array.hpp"
#include "vortane/commands.h"
#include "vortane/wsaf.h"

namespace {

using vortane::WorkArray;
using vortane::entry::Command;
using vortane::entry::Outputs;
using vortane::entry::RealInput;
namespace ifs = vortane::ifs;

// The 0-based offset of a block of count values that starts at the 1-based position given,
// when the whole block lies inside a vector of length values.
std::optional<std::size_t> block_offset(double position, std::size_t count, std::size_t length) {
  // The negated comparisons refuse NaN. Keeping the position within 1 ... length also ensures that
  // length - offset below is at least 1 and cannot wrap.
  if (!(position >= 1) || !(position <= static_cast<double>(length))) return std::nullopt;
  // A fractional position is truncated: 5.7 is read as 5 and gives offset 4.
  const auto offset = static_cast<std::size_t>(position) - 1;
  // Written as a subtraction so that no sum can overflow. With length 10 and position 7 the offset
  // is 6, so a block of 4 values fits and one of 5 does not.
  if (count > length - offset) return std::nullopt;
  return offset;
}

// Depth h and resolution m as a GIFS coefficient vector's last two entries give them (truncated,
// still to be checked against its length).
struct DepthAndResolution {
  // Kept as doubles because the entries may be NaN or too large for an int; callers cast them only
  // after their range checks.
  double h, m;
};
// Needs at least two entries, otherwise n - 2 wraps; both callers test this first. The order, h
// and then m, is the one wavelet_to_gifs writes.
DepthAndResolution depth_and_resolution(const RealInput& Ci) {
  const std::size_t n = Ci.length();
  return {std::trunc(Ci[n - 2]), std::trunc(Ci[n - 1])};
}

}  // namespace

extern "C" {

// Checks the transform's own header and its index vectors, turns the start positions into offsets,
// then leaves the computation to wavelet_to_gifs, which does no bounds checks of its own.
VORTANE_API int VRT_wave2gifs(void) {
  Command cmd("wave2gifs", " : ");
  if (cmd.nin() > 6) return cmd.fail(" wave2gifs : You must give at most 6 input parameters");
  if (cmd.nin() < 5) return cmd.fail(" wave2gifs : You must give at least 5 input parameters");
  if (cmd.nout() > 5) return cmd.fail(" wave2gifs : You must give at most 5 output parameter");
  auto wt = cmd.real(0, " wave2gifs : The first Input must be a real matrix", " wave2gifs : The first Input must be a real matrix");
  if (!wt) return 0;
  auto starts = cmd.real(1, " wave2gifs : The second Input must be a real matrix",
                         " wave2gifs : The second Input must be a real matrix");
  if (!starts) return 0;
  auto sizes = cmd.real(2, " wave2gifs : The third Input must be a real matrix", " wave2gifs : The third Input must be a real matrix");
  if (!sizes) return 0;
  if (!wt->is_vector()) return cmd.fail(" wave2gifs : The dimension of the first input must be  n*1 or 1*n");
  // Upper end of the clipping range: ratios of modulus strictly between 1 and e become 0.99 with
  // their sign, so e = 1 or less clips nothing.
  auto e = cmd.scalar(3, " wave2gifs : The fourth Input must be a real scalar");
  if (!e) return 0;
  // lo and hi only choose which ratios are counted for the last output; they do not alter the
  // coefficients.
  auto lo = cmd.scalar(4, " wave2gifs : The fifth Input must be a real scalar");
  if (!lo) return 0;
  double hi = 2;
  if (cmd.present(5)) {
    auto v = cmd.scalar(5, " wave2gifs : The sixth Input must be a real scalar");
    if (!v) return 0;
    hi = *v;
  }
  const std::size_t length = wt->length();
  // The first two entries are read below as the signal length and the analysis depth.
  if (length < 2) return cmd.fail(" wave2gifs : The first input is too short to be a transform");
  // A signal length of 1024 gives 10. A first entry of 0 gives minus infinity and a negative one
  // NaN; both fail the test of hv against mv below.
  const double mv = std::trunc(std::log((*wt)[0]) / std::log(2.0));
  const double hv = std::trunc((*wt)[1]);
  if (!(hv >= 3)) return cmd.fail(" wave2gifs : The wavelet analysis depth must be strictly greater than 2");
  if (!(hv < mv)) return cmd.fail(" wave2gifs : The wavelet analysis depth must be strictly smaller than the maximale resolution");
  // Truncating the logarithm hides lengths that are not powers of 2, so the power is rebuilt and
  // compared: 1000 gives mv = 9, and 512 differs from 1000.
  if (std::pow(2.0, mv) != std::trunc((*wt)[0]))
    return cmd.fail(" wave2gifs : The length of the input is still not a power of 2");
  // Must come before the casts and before any offset is stored: it keeps 2^m within an int and h
  // within the fixed size of DetailOffsets.
  if (mv > ifs::kMaxResolution) return Outputs(cmd).too_large(std::pow(2.0, mv), 1);
  const int m = static_cast<int>(mv), h = static_cast<int>(hv);

  // Every block read must lie inside the transform vector.
  if (starts->count() < static_cast<std::size_t>(h) || sizes->count() < static_cast<std::size_t>(h))
    return cmd.fail(" wave2gifs : The start positions and sizes must give every scale of the transform");
  ifs::DetailOffsets offset{};
  const char* outside = " wave2gifs : The start positions do not fit the transform";
  // The coarsest block is located first because it parents scale h - 1. With m = 10 and h = 4 it
  // holds 2^6 = 64 coefficients.
  auto dh = block_offset((*starts)[static_cast<std::size_t>(h - 1)], ifs::pow2(m - h), length);
  if (!dh) return cmd.fail(outside);
  offset[static_cast<std::size_t>(h - 1)] = *dh;
  // Each finer scale doubles the block: with m = 10, d_3 holds 128 coefficients and d_1 holds 512.
  for (int s = h - 1; s >= 1; --s) {
    const std::size_t n = ifs::pow2(m - s);
    // A declared size above n is accepted, since only the first n coefficients of the block are
    // read.
    if ((*sizes)[static_cast<std::size_t>(s - 1)] < static_cast<double>(n))
      return cmd.fail("The size of you input signal must be a power of 2");
    auto at = block_offset((*starts)[static_cast<std::size_t>(s - 1)], n, length);
    if (!at) return cmd.fail(outside);
    offset[static_cast<std::size_t>(s - 1)] = *at;
  }

  Outputs out(cmd);
  // Levels 1 ... m-1 take 2^m - 2 entries, and the last two hold h and m. For m = 10 that is 1022
  // + 2.
  double* Ci = out.real(static_cast<int>(ifs::pow2(m)), 1);
  // One row for each scale that has ratios, 1 ... h-1; scale h has no parent and gets none.
  double* first = out.real(h - 1, 1);
  double* count = out.real(h - 1, 1);
  double* zero_parents = out.real(1, 1);
  double* counted = out.real(1, 1);
  if (!out) return cmd.malloc_error();
  const auto shares = ifs::wavelet_to_gifs(wt->data, offset, m, h, *e, *lo, hi, Ci, first, count);
  *zero_parents = shares.zero_parents;
  *counted = shares.counted;
  out.push();
  return 1;
}

// Inverse of VRT_wave2gifs. The second argument serves as a template: the result is a copy of it
// in which only d_1 ... d_(h-1) are recomputed.
VORTANE_API int VRT_gifs2wave(void) {
  Command cmd("gifs2wave", " : ");
  if (!cmd.inputs_exactly(4, " gifs2wave : You must give 4 input parameters")) return 0;
  if (cmd.nout() >= 2) return cmd.fail(" gifs2wave : You must give 1 output parameter");
  auto Ci = cmd.real(0, " gifs2wave : The first Input must be a real matrix", " gifs2wave : The first Input must be a real matrix");
  if (!Ci) return 0;
  auto wt = cmd.real(1, " gifs2wave : The second Input must be a real matrix", " gifs2wave : The second Input must be a real matrix");
  if (!wt) return 0;
  auto starts = cmd.real(2, " gifs2wave : The second Input must be a real matrix",
                         " gifs2wave : The second Input must be a real matrix");
  if (!starts) return 0;
  auto sizes = cmd.real(3, " gifs2wave : The third Input must be a real matrix", " gifs2wave : The third Input must be a real matrix");
  if (!sizes) return 0;
  const std::size_t n = Ci->count(), length = wt->count();
  // Guards the read of the last two entries in depth_and_resolution.
  if (n < 2) return cmd.fail(" gifs2wave : The GIFS coefficients must end with the depth and the resolution");
  if (length == 0) return cmd.fail(" gifs2wave : The template transform is empty");
  // The template's first entry is the signal length, which equals the number of GIFS coefficients,
  // 2^m.
  if (static_cast<double>(n) != std::trunc((*wt)[0]))
    return cmd.fail(" wave2gifs : The length of the input signal must be a power of 2");
  const auto [hv, mv] = depth_and_resolution(*Ci);
  // The order of the conditions matters: NaN and out-of-range values fail in the first group, and
  // only then is 2^m compared with n. A depth of 1 is allowed; nothing is rebuilt then and the
  // result equals the template.
  if (!(hv >= 1 && hv < mv && mv <= ifs::kMaxResolution) || std::pow(2.0, mv) != static_cast<double>(n))
    return cmd.fail(" gifs2wave : The depth and resolution at the end of the GIFS coefficients do not fit their length");
  const int m = static_cast<int>(mv), h = static_cast<int>(hv);

  // The blocks rebuilt (d_1 ... d_(h-1)) and d_h must lie inside the template.
  const char* outside = " gifs2wave : The start positions do not fit the transform";
  // Checked before the loop, which indexes starts up to h - 1.
  if (starts->count() < static_cast<std::size_t>(h)) return cmd.fail(outside);
  ifs::DetailOffsets offset{};
  for (int s = 1; s <= h; ++s) {
    auto at = block_offset((*starts)[static_cast<std::size_t>(s - 1)], ifs::pow2(m - s), length);
    if (!at) return cmd.fail(outside);
    offset[static_cast<std::size_t>(s - 1)] = *at;
  }

  Outputs out(cmd);
  double* rebuilt = out.real(static_cast<int>(length), 1);
  if (!out) return cmd.malloc_error();
  // The copy has to come first, because gifs_to_wavelet writes only the rebuilt blocks and leaves
  // the other entries as it finds them.
  std::memcpy(rebuilt, wt->data, length * sizeof(double));
  // d_h is read from the template itself. With m = 10 and h = 4, d_1[j] is d_4[j / 8] times three
  // ratios, one for each scale in between.
  ifs::gifs_to_wavelet(Ci->data, m, h, wt->data, offset, rebuilt);
  out.push();
  return 1;
}

// Returns the coefficients after modelling, the segment starts, the list of factors and the
// percentage of coefficients replaced. The last three are allocated after the segmentation, since
// the sizes of the two lists are known only then.
VORTANE_API int VRT_gifseg(void) {
  Command cmd("gifseg", " : ");
  if (cmd.nin() >= 5) return cmd.fail(" gifseg : You must give at most 4 input parameters");
  if (cmd.nin() < 1) return cmd.fail(" gifseg : You must give at least 1 input parameter");
  if (cmd.nout() >= 5) return cmd.fail(" gifseg : You must give at most 4 output parameters");
  auto Ci = cmd.real(0, " gifseg : The first input must be a real matrix", " gifseg : The first input must be a real matrix");
  if (!Ci) return 0;
  if (!Ci->is_vector()) return cmd.fail(" gifseg : The dimension of the input Ci's must be  n*1 or 1*n");
  // By default the ratios of modulus strictly between 0 and 1 are modelled, and a subtree is split
  // while its scaled error is 10 or more.
  double a = 0, b = 1, eps = 10;
  const char* const messages[] = {" gifseg : The second input must be a real scalar", " gifseg : The third input must be a real scalar",
                                  " gifseg : The fourth Input must be a real scalar"};
  double* values[] = {&a, &b, &eps};
  // The loop ends at the first absent argument; from there on the defaults stay.
  for (int k = 1; k <= 3 && cmd.present(k); ++k) {
    auto v = cmd.scalar(k, messages[k - 1]);
    if (!v) return 0;
    *values[k - 1] = *v;
  }
  const std::size_t n = Ci->length();
  if (n < 2) return cmd.fail(" gifseg : The input Ci's must end with the depth and the resolution");
  const auto [hv, mv] = depth_and_resolution(*Ci);
  if (!(hv >= 3)) return cmd.fail(" gifseg : The wavelet analysis depth must be strictly greater than 2");
  if (!(hv < mv)) return cmd.fail(" wave2gifs : The wavelet analysis depth must be strictly smaller than the maximale resolution");
  // Matching 2^m against the real length also bounds m, so the casts below are in range.
  if (std::pow(2.0, mv) != static_cast<double>(n))
    return cmd.fail(" wave2gifs : The length of the input signal must be a power of 2");
  // A tolerance of 0 or less splits down to the leaves, each its own segment.
  const int m = static_cast<int>(mv), h = static_cast<int>(hv), D = m - h;
  // The bounds may come in either order: 1 and 0 give the same range as 0 and 1.
  const double lo = a < b ? a : b, hi = a < b ? b : a;

  Outputs out(cmd);
  double* modified = out.real(static_cast<int>(n), 1);
  if (!out) return cmd.malloc_error();
  // segment_gifs overwrites the coefficients it models, so it works on this copy and the caller's
  // input stays as it was.
  std::memcpy(modified, Ci->data, n * sizeof(double));
  // The segment starts and the factor list grow as the segments come; their messages are those
  // of a failed growth.
  struct Work {
    std::size_t size;
    const char* message;
  } const needs[] = {{ifs::pow2(D), "Je ne peux pas alouer le tableau des Si\n"},
                     {static_cast<std::size_t>(m - 1), "Je ne peux pas alouer le tableau des lambdas gauches\n"},
                     {static_cast<std::size_t>(m - 1), "Je ne peux pas alouer le tableau des lambdas droits\n"}};
  // S holds the 2^D coefficients used as weights; L0 and L1 hold the left and right factors of a
  // subtree, at most m - 1 levels when it starts at the root.
  WorkArray<double> work[3];
  for (int i = 0; i < 3; ++i) {
    work[i] = WorkArray<double>(needs[i].size);
    // Tested right after each allocation so that the message names the array that failed.
    if (!work[i]) {
      vortane::diag::write(vortane::diag::Stream::error, needs[i].message);
      return cmd.malloc_error();
    }
  }
  WorkArray<double>&S = work[0], &L0 = work[1], &L1 = work[2];
  // Level D starts at index 2^D - 2, after the 2 + 4 + ... + 2^(D-1) entries of the levels above.
  // With m = 10 and h = 4, D is 6 and the block covers entries 62 to 125.
  std::memcpy(S.data(), modified + ifs::pow2(D) - 2, ifs::pow2(D) * sizeof(double));

  // The coefficient tree is walked in modified itself, not built node by node.
  ifs::Segments found;
  // A false result has two kinds of cause: a list that could not grow, which sets short_of_memory,
  // or a stop inside the walk, reported under the engine's name.
  if (!ifs::segment_gifs(modified, m, D, eps, S.data(), lo, hi, L0.data(), L1.data(), found))
    return found.short_of_memory ? cmd.malloc_error() : cmd.engine_failed("decoup_arbre");
  const int segments = static_cast<int>(found.starts.count), listed = static_cast<int>(found.factors.count);

  // One entry more than there are segments, for the closing bound written below.
  double* starts = out.real(segments + 1, 1);
  // Each segment contributes 2K + 1 values, K = m - depth - 1: K itself, K left factors, then K
  // right ones, with -1 where a level has no treated coefficient. With m = 10, a segment at depth
  // 7 gives K = 2 and 5 values.
  double* factors = out.real(listed, 1);
  double* replaced = out.real(1, 1);
  if (!out) return cmd.malloc_error();
  // An empty list is skipped because memcpy requires valid pointers even for 0 bytes.
  if (segments > 0) std::memcpy(starts, found.starts.values.data(), static_cast<std::size_t>(segments) * sizeof(double));
  // The last entry is the signal length, not a start: 1024 samples cut into two halves give 1,
  // 513, 1024.
  starts[segments] = static_cast<double>(n);
  if (listed > 0) std::memcpy(factors, found.factors.values.data(), static_cast<std::size_t>(listed) * sizeof(double));
  *replaced = 100.0 * found.changed / static_cast<double>(n);
  out.push();
  return 1;
}

}  // extern "C"
