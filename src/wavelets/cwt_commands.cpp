// Command cwt: the continuous transform of a signal with the Mexican hat or the Morlet wavelet,
// with the scales and frequencies used.
#include <climits>
#include <cmath>

#include "bridge/entry.hpp"
#include "vortane/commands.h"
#include "vortane/cwt.h"
#include "wavelets/cwt.hpp"
#include "wavelets/cwt_scales.hpp"
#include "wavelets/filtering.hpp"
#include "wavelets/qmf.hpp"

namespace {

using vortane::entry::Command;
using vortane::entry::Outputs;
using namespace vortane::wavelets;

constexpr const char* kTooBig = "cwt: The maximum scale is too big. Decrease the wavelet size or the lower frequency.\n";

}  // namespace

extern "C" VORTANE_API int VRT_cwt(void) {
  Command cmd("cwt", " : ");
  if (cmd.nin() < 4) return cmd.fail("cwt : you must give at least 4 input parameters\n");
  if (cmd.nout() > 3) return cmd.fail("cwt : you must give at most 3 output parameter\n");
  const char* not_real = "cwt : Input signal must be a real matrix\n";
  auto x = cmd.real(0, not_real);
  if (!x) return 0;
  if (!x->is_line()) return cmd.fail("cwt : Input signal must be a one_dimensional matrix\n");
  const char* band = "cwt : Fmin and Fmax must be real scalars\n";
  auto fmin = cmd.scalar(1, band, band, band);
  if (!fmin) return 0;
  auto fmax = cmd.scalar(2, band, band, band);
  if (!fmax) return 0;
  // Written so that NaN fails: it is not positive.
  if (!(*fmin > 0) || !(*fmax > 0)) return cmd.fail("cwt : Fmin and Fmax must be positive\n");
  if (*fmin >= *fmax) return cmd.fail("cwt : Fmax must be strictly bigger than Fmin\n");
  const char* scales_text = "cwt : Nscales must be a real scalar\n";
  auto nscales = cmd.scalar(3, scales_text, scales_text, scales_text);
  if (!nscales) return 0;
  const double ns = std::floor(*nscales);
  if (!(ns >= 1)) return cmd.fail("cwt : Nscales must be positive\n");
  double size = 0;
  if (cmd.present(4)) {
    const char* size_text = "cwt : Size must be a real scalar\n";
    auto s = cmd.scalar(4, size_text, size_text, size_text);
    if (!s) return 0;
    size = *s;
  }
  if (!(size >= 0)) return cmd.fail("cwt : Size must not be negative\n");
  const std::size_t N = x->length();
  // The transform must fit a host matrix.
  if (N > static_cast<std::size_t>(kMaxLength) || !(ns * static_cast<double>(N) <= INT_MAX))
    return cmd.fail("cwt : Nscales * length of the signal is too large\n");
  const int Nscales = static_cast<int>(ns);
  const double G = *fmax / *fmin;

  ondelette w{};
  if (size != 0) {
    if (!(size * G <= static_cast<double>(N)) || !(2 * std::ceil(size * G) + 1 <= CWT_FILTER_CAPACITY))
      return cmd.fail(kTooBig);
    cwt_sigma = size / std::sqrt(2 * std::log(1000.0));
    cwt_f0 = *fmax;
    w = {-size, size, CWT1D_MorletReel, CWT1D_MorletComplexe};
  } else {
    cwt_sigma = 1 / (std::sqrt(2.0) * 3.1415926515 * *fmax);
    const double l = std::sqrt(2.5 * std::log(300.0)) * cwt_sigma;
    // The filter at the largest scale G, even when fewer scales are computed.
    if (!(2 * std::ceil(G * l) + 1 <= CWT_FILTER_CAPACITY)) return cmd.fail(kTooBig);
    w = {-l, l, CWT1D_MexHat, nullptr};
  }
  const bool complex = w.imag != nullptr;
  Outputs out(cmd);
  Matrix* coefficients = out.matrix(Nscales, static_cast<int>(N), complex);
  double* scales = out.row(static_cast<std::size_t>(Nscales));
  double* freqs = out.row(static_cast<std::size_t>(Nscales));
  if (!out) return out.failure();
  // The filters the engine will sample, rounding of the walk included, must fit the record. The
  // walk takes a step per scale: it comes after the outputs, so that a request too large for the
  // stack is refused before it.
  if (largest_sampled_size(w, 1.0, G, Nscales) < 0) return cmd.fail(kTooBig);
  // Scale i, time t at row i, column t of the host matrix: the transform writes there directly.
  if (!transform(x->data, static_cast<int>(N), MatrixGetPr(coefficients), complex ? MatrixGetPi(coefficients) : nullptr,
                 w, 1.0, G, Nscales, 1, Nscales, nullptr))
    return cmd.engine_failed("CWT1D_WT");
  const double scale_step = Nscales > 1 ? std::log(G) / (Nscales - 1) : 0.0;
  const double freq_step = Nscales > 1 ? (std::log(*fmin) - std::log(*fmax)) / (Nscales - 1) : 0.0;
  double v = 0, u = std::log(*fmax);
  for (int j = 0; j < Nscales; ++j) {
    scales[j] = std::exp(v);
    freqs[j] = std::exp(u);
    v = v + scale_step;
    u = u + freq_step;
  }
  out.push();
  return 1;
}
