// Command alphagifs: Hölder exponents of a sampled signal through a generalised IFS.
#include <cstring>

#include "bridge/entry.hpp"
#include "ifs/gifs_layout.hpp"
#include "support/keywords.hpp"
#include "vortane/commands.h"
#include "vortane/ifs.h"

namespace {

using vortane::Keyword;
using vortane::WorkArray;
using vortane::entry::Command;
using vortane::entry::Outputs;

enum Limit { kSlope, kCesaro, kNoCesaro };
constexpr Keyword kLimits[] = {{"slope", kSlope}, {"cesaro", kCesaro}, {"nocesaro", kNoCesaro}};

}  // namespace

extern "C" {

// The signal is first brought to 2^J + 1 samples, CoefandSigne_ifs then fills the vertical
// factors, and one estimator reads them. Each failure returns before the push, so results are
// handed over only when complete.
VORTANE_API int VRT_alphagifs(void) {
  Command cmd("alphagifs", " : ");
  if (!cmd.inputs_exactly(2, " alphagifs : You must give 2 input parameters")) return 0;
  if (cmd.nout() > 2) return cmd.fail(" alphagifs : You must give at most 2 output parameters");
  auto signal = cmd.real(0, " alphagifs : The first Input must be a real matrix",
                         " alphagifs : The first Input must be a real matrix");
  if (!signal) return 0;
  auto limit_text = cmd.string(1, " alphagifs : The second Input must be a string");
  if (!limit_text) return 0;
  if (!signal->is_vector())
    return cmd.fail(" alphagifs : The dimension of the input signal must be  n*1 or 1*n");
  int limit = kSlope;
  if (!vortane::parse_keyword(limit_text.get(), &limit, kLimits))
    return cmd.fail(" alphagifs : The limit type must be slope, cesaro or nocesaro");
  const std::size_t n = signal->length();
  // Fewer than 4 samples leave no level of coefficients to estimate from.
  if (n < 4) return cmd.fail(" alphagifs : The input signal must have at least 4 samples");

  // With 7 samples M is 4 and 7 > 6, so J = 3 and two zeros follow the data; with 6 samples J = 2
  // and the sixth is dropped.
  const vortane::ifs::WorkingSignal plan = vortane::ifs::working_signal(n);
  // Must precede the int casts of the output sizes below: 2^30 still fits an int.
  if (plan.levels > vortane::ifs::kMaxLevels) return cmd.fail("Je ne peux pas alouer le nouveau signal input\n");
  const int J = plan.levels;
  WorkArray<double> buffer;
  const double* samples = signal->data;
  if (!plan.as_given) {
    buffer = WorkArray<double>(plan.samples);
    if (!buffer) return cmd.fail("Je ne peux pas alouer le nouveau signal input\n");
    // Writes plan.copied samples only, so the zero tail relies on the buffer starting zeroed.
    std::memcpy(buffer.data(), signal->data, plan.copied * sizeof(double));
    samples = buffer.data();
  }

  Outputs out(cmd);
  double* alpha = out.real(static_cast<int>(vortane::ifs::exponent_count(J)), 1);
  // An output and also the estimators' input, so it is needed whatever nout is.
  double* coefs = out.real(static_cast<int>(vortane::ifs::coefficient_count(J)), 1);
  if (!out) return out.failure();
  // Scratch: CoefandSigne_ifs rejects a null signs array, but the signs are not returned.
  WorkArray<double> signs(vortane::ifs::coefficient_count(J));
  if (!signs) return cmd.malloc_error();

  if (!CoefandSigne_ifs(samples, J, coefs, signs.data()))
    return cmd.fail(" alphagifs : A vertical factor is exactly 0: the signal has no exponent estimate");
  // For J = 3 and a chain with |c| = 0.5, then 0.7071, the clipped logs are -1 and -0.5: cesaro
  // gives 0.75, nocesaro 0.5, and slope 0.5 from the points (1, 1) and (2, 1.5). At J = 2 the
  // slope has a single point and is 0.
  const int ok = limit == kSlope    ? alpha_regression(coefs, J, alpha)
                 : limit == kCesaro ? alpha_ifs(coefs, J, 0, alpha)
                                    : alpha_ifs(coefs, J, 1, alpha);
  if (!ok) return cmd.engine_failed(limit == kSlope ? "alpha_regression" : "alpha_ifs");
  out.push();
  return 1;
}

}  // extern "C"
