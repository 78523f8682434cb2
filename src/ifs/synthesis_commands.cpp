// Commands sgifs (stochastic GIFS function), prescalpha (function of prescribed Hölder
// exponents) and fif (fractal interpolation function by random iteration).
#include <climits>
#include <cmath>
#include <optional>

#include "bridge/entry.hpp"
#include "ifs/synthesis.hpp"
#include "support/keywords.hpp"
#include "toolkit/random.hpp"
#include "vortane/commands.h"

namespace {

using vortane::Keyword;
using vortane::entry::Command;
using vortane::entry::Outputs;
using vortane::entry::RealInput;
namespace ifs = vortane::ifs;

enum Law { kUniform, kNormal };
constexpr Keyword kLaws[] = {{"uniform", kUniform}, {"normal", kNormal}};
// Keyword values are plain ints, so the scoped enumerators are cast here and VRT_fif casts the
// parsed int back to MapKind.
constexpr Keyword kMapKinds[] = {{"affine", static_cast<int>(ifs::MapKind::affine)},
                                 {"sinusoidal", static_cast<int>(ifs::MapKind::sinusoidal)}};

// An H x 2 matrix: column 1 the abscissae, column 2 the ordinates.
const double* abscissae(const RealInput& points) { return points.data; }
// Matrices are stored column by column, so the second column starts height values after the first:
// for a 3 x 2 matrix the ordinates are data[3] ... data[5].
const double* ordinates(const RealInput& points) { return points.data + points.height; }

// The comparison is negated so that a NaN abscissa is refused as well as an equal or smaller one.
// Distinct abscissae matter because refine divides by differences of x. With n of 0 or 1 the loop
// does not run and the answer is true, so a minimum count needs its own check.
bool strictly_increasing(const double* x, int n) {
  for (int i = 1; i < n; ++i)
    if (!(x[i] > x[i - 1])) return false;
  return true;
}

// An optional real scalar, truncated toward zero; fallback when it is absent.
std::optional<double> truncated(const Command& cmd, int k, const char* message, double fallback) {
  // An empty optional is kept for a failed read; an absent argument gives a value, so callers only
  // have to test the optional and return 0.
  if (!cmd.present(k)) return fallback;
  auto v = cmd.scalar(k, message);
  if (!v) return std::nullopt;
  // 3.9 becomes 3 and -0.5 becomes -0. NaN and infinity pass through unchanged, so callers must
  // range-check the result before casting it to int.
  return std::trunc(*v);
}

}  // namespace

extern "C" {

// Returns the abscissae, the ordinates and the vertical factors that were drawn. All arguments are
// checked before anything is allocated, then refine fills x and y while its callback records each
// factor.
VORTANE_API int VRT_sgifs(void) {
  Command cmd("sgifs", " : ");
  if (!cmd.inputs_between(2, 5, " sgifs : You must give at least 2 input parameters",
                          " sgifs : You must give at most 5 input parameters"))
    return 0;
  if (cmd.nout() > 3) return cmd.fail(" sgifs : You must give at most 3 output parameters");
  auto points = cmd.real(0, " sgifs : The first Input must be a real matrix", " sgifs : The first Input must be a real matrix");
  if (!points) return 0;
  auto contraction = cmd.real(1, " sgifs : The second Input must be a real matrix",
                              " sgifs : The second Input must be a real matrix");
  if (!contraction) return 0;
  // refine reads exactly three points, for the start, the middle and the end of the grid.
  if (points->height != 3 || points->width != 2) return cmd.fail("sgifs : The dimension of the first input must be 3*2");
  if (!contraction->is_vector()) return cmd.fail("gifs : The dimension of the second input must be n*1 or 1*n");
  // The two coefficients are the means of the random factors, the first for left children and the
  // second for right ones.
  if (contraction->length() != 2)
    return cmd.fail("sgifs : The number of interpolation points must equal the number of contraction coefficients plus 1");
  // The default of 10 levels gives 1025 points and 1022 factors.
  auto levels = truncated(cmd, 2, " sgifs : The third input must be a real scalar", 10);
  if (!levels) return 0;
  vortane::entry::Text law_text;
  if (cmd.present(3)) {
    law_text = cmd.string(3, "sgifs : The fourth Input must be a string");
    if (!law_text) return 0;
  }
  // Exponent of the decay of the variance with the level; the default makes the variance of level
  // i equal to 1 / i.
  double h = 1;
  if (cmd.present(4)) {
    auto v = cmd.scalar(4, " sgifs : The fifth input must be a real scalar");
    if (!v) return 0;
    h = *v;
  }
  int law = kUniform;
  // Without a fourth argument law_text stays empty, the parser is skipped and the uniform law set
  // above is kept.
  if (law_text && !vortane::parse_keyword(law_text.get(), &law, kLaws))
    return cmd.fail("sgifs : The law type must be uniform or normal");
  if (!strictly_increasing(abscissae(*points), 3))
    return cmd.fail(" sgifs : The abscissa of the interpolation points must be in a strict increasing order");
  // The construction needs one level; 2^N + 1 points must fit a host matrix.
  if (!(*levels >= 1)) return cmd.fail("sgifs : The number of levels must be at least 1");
  Outputs out(cmd);
  // This test has to precede the cast below, since converting a double beyond the range of int is
  // undefined. Infinity is caught here too.
  if (*levels > ifs::kMaxSynthesisLevels) return out.too_large(std::pow(2.0, std::trunc(*levels)) + 1, 1);
  const int N = static_cast<int>(*levels);

  double* x = out.real(static_cast<int>(ifs::synthesis_points(N)), 1);
  double* y = out.real(static_cast<int>(ifs::synthesis_points(N)), 1);
  // One factor per interval of levels 1 ... N-1, that is 2 + 4 + ... + 2^(N-1) = 2^N - 2. N = 3
  // gives 2 + 4 = 6, and N = 1 gives an empty column because refine then asks for none.
  double* drawn = out.real(static_cast<int>(ifs::synthesis_factors(N)), 1);
  if (!out) return cmd.malloc_error();
  const double c[2] = {(*contraction)[0], (*contraction)[1]};
  // Both laws take (mean, variance), so one function pointer serves and the choice is made once,
  // outside the loop.
  const auto draw = law == kUniform ? ifs::uniform_law : ifs::normal_law;
  // Indexed by level: entry 0 is not read, and the last level, N - 1, is at most 29, which fits
  // the 30 entries.
  double variance[ifs::kMaxSynthesisLevels] = {};  // 1 / i^h, the spread of level i
  // With h = 0.5, level 4 gets 1 / 4^0.5 = 0.5; with h = 0 every level gets 1.
  for (int i = 1; i < N; ++i) variance[i] = 1 / std::pow(static_cast<double>(i), h);
  // refine calls this once per interval, level by level and left to right, so g runs from 0 to 2^N
  // - 3 and fills drawn exactly. An even k is a left child and takes c[0], an odd k takes c[1].
  // The value stored is the very one refine uses, so the third output describes the curve
  // returned.
  ifs::refine(N, abscissae(*points), ordinates(*points), x, y, [&](int i, std::size_t k, std::size_t g) {
    return drawn[g] = draw(c[k % 2], variance[i]);
  });
  out.push();
  return 1;
}

// Same construction as VRT_sgifs, but the vertical factors come from the caller's exponents
// instead of a random law, so equal inputs give equal curves.
VORTANE_API int VRT_prescalpha(void) {
  Command cmd("prescalpha", " : ");
  if (!cmd.inputs_between(2, 3, " prescalpha : You must give at least 2 input parameters",
                          " prescalpha : You must give at most 3 input parameters"))
    return 0;
  if (cmd.nout() > 2) return cmd.fail(" prescalpha : You must give at most 2 output parameters");
  auto points = cmd.real(0, " prescalpha : The first Input must be a real matrix",
                         " prescalpha : The first Input must be a real matrix");
  if (!points) return 0;
  auto alpha = cmd.real(1, " prescalpha : The second Input must be a real vector",
                        " prescalpha : The second Input must be a real vector");
  if (!alpha) return 0;
  if (points->height != 3 || points->width != 2)
    return cmd.fail("prescalpha : The dimension of the first input must be 3*2");
  if (!alpha->is_vector()) return cmd.fail("presclapha : The dimension of the second input must be n*1 or 1*n");
  // The level count is not free here: it must agree with the length of alpha, which is tested
  // below before the cast to int.
  auto levels = truncated(cmd, 2, " prescalpha : The third input must be a real scalar", 10);
  if (!levels) return 0;
  if (!strictly_increasing(abscissae(*points), 3))
    return cmd.fail("prescalpha : The abscissa of the interpolation points must be in a strict increasing order");
  // 2^N - 2 in floating point: no level count outside 1 ... 30 matches a length.
  if (std::pow(2.0, *levels) - 2 != static_cast<double>(alpha->length()) || *levels > ifs::kMaxSynthesisLevels)
    return cmd.fail("prescalpha : The length of the coefficients matrix must be 2^Iter - 2");
  // The length test leaves N within 1 ... 30 and has refused NaN, so the cast is exact. N = 4, for
  // instance, goes with 14 exponents.
  const int N = static_cast<int>(*levels);

  Outputs out(cmd);
  double* x = out.real(static_cast<int>(ifs::synthesis_points(N)), 1);
  double* y = out.real(static_cast<int>(ifs::synthesis_points(N)), 1);
  if (!out) return cmd.malloc_error();
  // Positive factors on left children, negative on right ones.
  ifs::refine(N, abscissae(*points), ordinates(*points), x, y, [&](int, std::size_t k, std::size_t g) {
    // alpha is read in generation order: for N = 3, entries 0 and 1 belong to level 1 and entries
    // 2 to 5 to level 2. An exponent of 1 gives 0.5 on a left child and -0.5 on a right one; a
    // negative exponent gives a factor of modulus above 1.
    return (k % 2 == 0 ? 1.0 : -1.0) / std::pow(2.0, (*alpha)[g]);
  });
  out.push();
  return 1;
}

// Unlike the two commands above, this one takes any number of interpolation points from 2 up and
// yields a chosen number of points of the curve, not a regular refinement of it.
VORTANE_API int VRT_fif(void) {
  Command cmd("fif", " : ");
  if (!cmd.inputs_between(2, 4, " fif : You must give at least 2 input parameters",
                          " fif : You must give at most 4 input parameters"))
    return 0;
  if (cmd.nout() > 2) return cmd.fail(" fif : You must give at most 2 output parameters");
  auto points = cmd.real(0, " fif : The first Input must be a real matrix", " fif : The first Input must be a real matrix");
  if (!points) return 0;
  auto factors = cmd.real(1, " fif : The second Input must be a real matrix", " fif : The second Input must be a real matrix");
  if (!factors) return 0;
  if (points->width != 2) return cmd.fail("fif : The dimension of the first input must be n*2");
  const int H = points->height;
  if (!factors->is_vector()) return cmd.fail("fif : The dimension of the second input must be n*1 or 1*n");
  // H points bound H - 1 maps with one vertical factor each. For H = 0 the cast wraps to the
  // largest size_t, which no vector length equals, so an empty matrix is refused here.
  if (factors->length() != static_cast<std::size_t>(H - 1))
    return cmd.fail("fif : The number of interpolation points must equal the number of contraction coefficients plus 1");
  auto count = truncated(cmd, 2, " fif : The third input must be a real scalar", 2048);
  if (!count) return 0;
  vortane::entry::Text kind_text;
  if (cmd.present(3)) {
    kind_text = cmd.string(3, "fif : The fourth Input must be a string");
    if (!kind_text) return 0;
  }
  if (!strictly_increasing(abscissae(*points), H))
    return cmd.fail("fif : The abscissa of the interpolation points must be in a strict increasing order");
  // Refusals beyond the checks above come after them, so that those keep their messages.
  int kind = static_cast<int>(ifs::MapKind::affine);
  if (kind_text && !vortane::parse_keyword(kind_text.get(), &kind, kMapKinds))
    return cmd.fail("fif : The map type must be affine or sinusoidal");
  // One interpolation point leaves no map to draw (the choice of map would never end).
  if (H < 2) return cmd.fail("fif : The number of interpolation points must be at least 2");
  // Negated so that NaN is refused too. A count of 0 is accepted and gives empty columns, as does
  // -0.5, already truncated to -0.
  if (!(*count >= 0)) return cmd.fail("fif : The number of points must not be negative");
  Outputs out(cmd);
  // Compared as doubles before the cast, so that an oversized or infinite count never reaches the
  // conversion to int.
  if (*count > INT_MAX) return out.too_large(std::trunc(*count), 1);
  const int T = static_cast<int>(*count);

  double* x = out.real(T, 1);
  double* y = out.real(T, 1);
  if (!out) return cmd.malloc_error();
  // fif_points draws from the generator's current state, so the reseeding must come before it. It
  // stands after the last refusal, so a rejected call does not reach it.
  vortane::random::reseed_from_clock();
  ifs::fif_points(static_cast<std::size_t>(H), abscissae(*points), ordinates(*points), factors->data,
                  static_cast<std::size_t>(T), static_cast<ifs::MapKind>(kind), x, y);
  out.push();
  return 1;
}

}  // extern "C"
