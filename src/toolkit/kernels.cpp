// The five smoothing kernels and the keyword parsers of the density estimators. The constants
// are the decimal values the estimators have always used (2.5066283 for sqrt(2 pi), and so
// on), not their exact counterparts, so that densities come out the same to the last bit.
#include <cmath>


#include "support/diagnostics.hpp"
#include "support/keywords.hpp"
#include "vortane/density.h"

namespace diag = vortane::diag;

using vortane::Keyword;
using vortane::parse_keyword;

extern "C" {

VORTANE_API double MFAM_boxcar(double u) { return std::fabs(u) <= 0.5 ? 1.0 : 0.0; }

VORTANE_API double MFAM_triangle(double u) {
  if (!(std::fabs(u) <= 0.5)) return 0.0;
  return u > 0.0 ? 1.0 - 2.0 * u : 1.0 + 2.0 * u;
}

VORTANE_API double MFAM_gauss(double u) { return std::exp(-(u * u) / 2.0) / 2.5066283; }

VORTANE_API double MFAM_mol(double u) {
  if (!(std::fabs(u) <= 0.5)) return 0.0;
  return std::exp(-1.0 / std::fabs(1.0 - u * u)) / 0.4439938162;
}

VORTANE_API double MFAM_epa(double u) {
  if (!(std::fabs(u) <= 2.236068)) return 0.0;
  return (1.0 - (u * u) / 5.0) * 1.677051;
}

VORTANE_API int MFAM_kernelstr(const char* text, int* code) {
  static constexpr Keyword table[] = {{"integrated", 0}, {"box", 1}, {"tri", 2},
                                      {"gau", 3},        {"mol", 4}, {"epa", 5}};
  if (text == nullptr || code == nullptr) return 0;
  return parse_keyword(text, code, table);
}

VORTANE_API int MFAM_widthstr(const char* text, int* code) {
  static constexpr Keyword table[] = {{"hns", 0}, {"mindev", 1}, {"maxdev", 2}, {"meandev", 3}, {"adaptdev", 4}};
  if (text == nullptr || code == nullptr)
    return diag::arguments_error("MFAM_widthstr");
  return parse_keyword(text, code, table);
}

}  // extern "C"
