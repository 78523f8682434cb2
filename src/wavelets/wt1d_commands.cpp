// Commands FWT, IWT (the 1D transform and its inverse) and WTDwnHi, WTDwnLo (one analysis step).
#include <climits>
#include <cmath>
#include <cstring>

#include "bridge/entry.hpp"
#include "support/work_array.hpp"
#include "vortane/commands.h"
#include "vortane/wavelets.h"
#include "wavelets/qmf.hpp"
#include "wavelets/sizes.hpp"

namespace {

using vortane::WorkArray;
using vortane::entry::Command;
using vortane::entry::Outputs;
using vortane::entry::RealInput;
using namespace vortane::wavelets;

// Shared by read_header's faults and by those of the stored QMF, which inverse_filter reports with
// this one text.
constexpr const char* kIwtIncorrect = "IWT : Input Wavelet Transform is not correct\n";

// The header of a transform vector: N, J and the extents of the stored QMF, with the length the
// vector must have. False when a header value is not a number an int holds, N or J is below 1,
// the stored QMF has no room for its own L and R, or the length differs.
struct Header {
  int N = 0, J = 0, L = 0, R = 0;
};
// Fields are filled one by one, so after false h may be partly set; the caller uses it only after
// true.
bool read_header(const RealInput& wt, Header& h) {
  // The four header values are read by index below, so the length is checked first.
  if (wt.length() < 4) return false;
  if (!floor_to_int(wt[0], h.N) || !floor_to_int(wt[1], h.J) || !floor_to_int(wt[2], h.L) ||
      !floor_to_int(wt[3], h.R))
    return false;
  if (h.N < 1 || h.N > kMaxLength || h.J < 1) return false;
  // Widened before adding, since two extents near the int limits would overflow an int sum.
  const long long stored = static_cast<long long>(h.L) + h.R + 1;  // coefficients of the stored QMF
  if (stored < 0) return false;
  // For N = 8, J = 2, L = 0, R = 1: 2 stored coefficients + 4 header values + (4 + 2 + 2) = 14.
  // Each level counts at least one value, so a match also keeps J below the vector's length, which
  // bounds the tree allocated from it.
  return static_cast<long long>(wt.length()) == stored + 4 + coefficient_count(h.N, h.J);
}

}  // namespace

extern "C" {

VORTANE_API int VRT_FWT(void) {
  Command cmd("DWT", " : ");
  if (!cmd.inputs_between(3, 4, "DWT : You must give at least 3 input arguments\n",
                          "DWT : You must give at most 4 input arguments\n"))
    return 0;
  if (!cmd.outputs_at_most(3, "DWT : You must give at most 3 output arguments\n")) return 0;
  auto x = cmd.vector(0, "DWT: The input signal must be a real matrix\n",
                       "DWT : The input signal must be a (1xN) or (Nx1) matrix\n");
  if (!x) return 0;
  const char* levels = "DWT : The Number of decomposition levels must be a real scalar\n";
  auto jin = cmd.scalar(1, levels, levels, levels);
  if (!jin) return 0;
  const double jfloor = std::floor(*jin);
  if (!(jfloor >= 1)) return cmd.fail("DWT : The Number of decomposition mevels must be >=1\n");
  auto qmf = cmd.vector(2, "DWT: The QMF must be a real matrix\n", "DWT : The QMF must be a (1xN) or (Nx1) matrix\n");
  if (!qmf) return 0;
  std::optional<RealInput> stored = qmf;
  if (cmd.present(3)) {
    stored = cmd.vector(3, "DWT: The 2nd QMF must be a real matrix\n",
                         "DWT : The 2nd QMF must be a (1xN) or (Nx1) matrix\n");
    if (!stored) return 0;
  }
  filtre h;
  if (!qmf_to_filter(cmd, *qmf,
                     {nullptr, nullptr, kQmfSizeMessage, "DWT : The QMF must have 1 to 50 coefficients and extents L, R >= -50\n"},
                     h))
    return 0;

  const int N = static_cast<int>(x->length());
  if (N > kMaxLength) return cmd.fail("DWT : The input signal is too long\n");
  const long long q = static_cast<long long>(stored->length());
  const long long total = jfloor < INT_MAX ? q + 2 + coefficient_count(N, static_cast<long long>(jfloor)) : LLONG_MAX;
  if (total > INT_MAX) return cmd.fail("DWT : The Number of decomposition levels is too large\n");
  const int J = static_cast<int>(jfloor);

  // The header, the filter, the coefficients, every position and size: all written below.
  Outputs out(cmd, Outputs::Data::unset);
  double* wt = out.row(static_cast<std::size_t>(total));
  double* positions = out.row(static_cast<std::size_t>(J) + 1);
  double* sizes = out.row(static_cast<std::size_t>(J) + 1);
  if (!out) return out.failure();
  WorkArray<noeudWT> tree(static_cast<std::size_t>(J));
  // Approximations of levels 1 ... J-1: a_1 + ... + a_(J-1) values (this count adds a_(J-1)).
  // (each level writes its approximation before the next reads it)
  WorkArray<double> work(J > 1 ? static_cast<std::size_t>(coefficient_count(N, J - 1)) : 0, vortane::unfilled);
  if (!tree || !work) return cmd.malloc_error();

  wt[0] = N;
  wt[1] = J;
  std::memcpy(wt + 2, stored->data, static_cast<std::size_t>(q) * sizeof(double));
  double* coefficients = wt + 2 + q;
  if (!WT1D(tree.data(), x->data, coefficients, work.data(), &h, J, N, WT_Periodisation))
    return cmd.engine_failed("WT1D");
  double position = static_cast<double>(q + 3);
  for (int l = 0; l < J; ++l) {
    positions[l] = position;
    sizes[l] = tree[static_cast<std::size_t>(l)].taille;
    position += tree[static_cast<std::size_t>(l)].taille;
  }
  positions[J] = position;
  sizes[J] = tree[static_cast<std::size_t>(J) - 1].taille;
  out.push();
  return 1;
}

VORTANE_API int VRT_IWT(void) {
  Command cmd("IWT", " : ");
  if (!cmd.inputs_between(1, 2, "IWT : You must give at least 1 input arguments\n",
                          "IWT : You must give at most 2 input arguments\n"))
    return 0;
  if (!cmd.outputs_at_most(1, "IWT : You must give at most 1 output argument\n")) return 0;
  auto wt = cmd.vector(0, "IWT: The input Wavelet transform must be a real matrix\n",
                        "IWT : The input Wavelet transform must be a (1xN) or (Nx1) matrix\n");
  if (!wt) return 0;
  Header head;
  if (!read_header(*wt, head)) return cmd.fail(kIwtIncorrect);
  filtre h;
  if (!inverse_filter(cmd, 1,
                      {"DWT: The QMF must be a real matrix\n", "DWT : The QMF must be a (1xN) or (Nx1) matrix\n",
                       kQmfSizeMessage, "DWT : The QMF must have 1 to 50 coefficients and extents L, R >= -50\n"},
                      *wt, 2, head.L, head.R, kIwtIncorrect, h))
    return 0;

  const std::size_t offset = static_cast<std::size_t>(head.L + head.R + 5);
  Outputs out(cmd, Outputs::Data::unset);  // the inverse writes every sample
  double* signal = out.row(static_cast<std::size_t>(head.N));
  if (!out) return out.failure();
  WorkArray<noeudWT> tree(static_cast<std::size_t>(head.J));
  WorkArray<double> work(static_cast<std::size_t>(head.N), vortane::unfilled);  // each level's output
  if (!tree || !work) return cmd.malloc_error();
  const_arbreWT(const_cast<double*>(wt->data) + offset, tree.data(), head.N, head.J);
  if (!WT1DInverse(tree.data(), signal, work.data(), &h, head.J, head.N, WT_Periodisation))
    return cmd.engine_failed("WT1DInverse");
  out.push();
  return 1;
}

}  // extern "C"

namespace {

// WTDwnHi and WTDwnLo: one analysis step with the conjugate of the QMF or with the QMF itself.
int one_step(bool high) {
  Command cmd("WTUpLow", " : ");
  if (!cmd.inputs_exactly(2, "WTUpLow : You must give 2 input arguments\n")) return 0;
  if (!cmd.outputs_at_most(1, "WTUpLow : You must give at most 1 output argument\n")) return 0;
  auto x = cmd.vector(0, "WTUpLow : The input signal must be a real matrix\n",
                       "WTUpLow : The input signal must be a (1xN) or (Nx1) matrix\n");
  if (!x) return 0;
  filtre h;
  if (!read_filter(cmd, 1,
                   {"WTUpLow : The QMF must be a real matrix\n", "WTUpLow : The QMF must be a (1xN) or (Nx1) matrix\n",
                    kQmfSizeMessage, "WTUpLow : The QMF must have 1 to 50 coefficients and extents L, R >= -50\n"},
                   h))
    return 0;
  const std::size_t n = x->length();
  if (n > static_cast<std::size_t>(kMaxLength)) return cmd.fail("WTUpLow : The input signal is too long\n");
  filtre f = h;
  if (high) calcul_filtre_conjugue(&h, &f);
  Outputs out(cmd);
  double* y = out.row((n + 1) / 2);
  if (!out) return cmd.malloc_error();
  Filtrage(x->data, y, static_cast<int>(n), &f, WT_Periodisation);
  out.push();
  return 1;
}

}  // namespace

extern "C" {

VORTANE_API int VRT_WTDwnHi(void) { return one_step(true); }
VORTANE_API int VRT_WTDwnLo(void) { return one_step(false); }

}  // extern "C"
