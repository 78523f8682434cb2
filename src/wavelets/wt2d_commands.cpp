// Commands FWT2D and IWT2D: the 2D transform of an image and its inverse.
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

// This is the failure text when read_header rejects the vector; inverse_filter is handed the same
// text.
constexpr const char* kIncorrect = "IWT2D : Input Wavelet Transform is not correct\n";

// The header of a 2D transform vector: H, W, J and the extents of the stored QMF; false unless
// they are numbers an int holds, H, W, J >= 1, the stored QMF has room for its own L and R, and
// the length is L + R + 6 + siz_tab_sortieWT2D(H, W, J).
struct Header {
  int H = 0, W = 0, J = 0, L = 0, R = 0;
};
// The counts are added up and compared with the real length, so a truncated or padded vector is
// refused before anything is indexed by its header. For H = W = 4, J = 1, L = 0, R = 1 there are 2
// filter values, 5 header values and four 2 x 2 blocks, so the length must be 23.
bool read_header(const RealInput& wt, Header& h) {
  if (wt.length() < 5) return false;
  if (!floor_to_int(wt[0], h.H) || !floor_to_int(wt[1], h.W) || !floor_to_int(wt[2], h.J) ||
      !floor_to_int(wt[3], h.L) || !floor_to_int(wt[4], h.R))
    return false;
  if (h.H < 1 || h.W < 1 || h.J < 1) return false;
  // L and R may each be near the int limits, so the sum is widened first. Zero passes: it means
  // that no filter coefficients are stored.
  const long long stored = static_cast<long long>(h.L) + h.R + 1;
  if (stored < 0) return false;
  return static_cast<long long>(wt.length()) == stored + 5 + coefficient_count_2d(h.H, h.W, h.J);
}

}  // namespace

extern "C" {

// The first output is H, W, J, the stored QMF and then the coefficients, the layout VRT_IWT2D
// reads back. The other two give each level's block positions and block sizes.
VORTANE_API int VRT_FWT2D(void) {
  Command cmd("FWT2D", " : ");
  if (!cmd.inputs_between(3, 4, "FWT2D : You must give at least 3 input arguments\n",
                          "FWT2D : You must give at most 4 input arguments\n"))
    return 0;
  if (cmd.nout() > 3) return cmd.fail("FWT2D : You must give at most 4 output arguments\n");
  const char* not_real = "FWT2D: The input signal must be a real matrix\n";
  auto x = cmd.real(0, not_real, not_real);
  if (!x) return 0;
  if (x->empty()) return cmd.fail("FWT2D : The input signal must not be empty\n");
  const char* levels = "FWT2D : The Number of decomposition levels must be a real scalar\n";
  auto jin = cmd.scalar(1, levels, levels, levels);
  if (!jin) return 0;
  const double jfloor = std::floor(*jin);
  // Written as a negated comparison so that NaN is refused too. A fractional count is floored: 2.7
  // gives 2 levels, 0.9 is refused.
  if (!(jfloor >= 1)) return cmd.fail("FWT2D : The Number of decomposition mevels must be >=1\n");
  auto qmf = cmd.vector(2, "FWT2D : The QMF must be a real matrix\n", "FWT2D : The QMF must be a (1xN) or (Nx1) matrix\n");
  if (!qmf) return 0;
  // The transform itself is computed with h, from the third input. A fourth input changes only the
  // filter saved in the output vector.
  std::optional<RealInput> stored = qmf;
  if (cmd.present(3)) {
    stored = cmd.vector(3, "FWT2D : The 2nd QMF must be a real matrix\n",
                         "FWT2D  : The 2nd QMF must be a (1xN) or (Nx1) matrix\n");
    if (!stored) return 0;
  }
  filtre h;
  if (!qmf_to_filter(cmd, *qmf,
                     {nullptr, nullptr, "FWT2D : The QMF is not defined correctly. \nIts size doesn't fit the first two parameters.",
                      "FWT2D : The QMF must have 1 to 50 coefficients and extents L, R >= -50\n"},
                     h))
    return 0;

  const int H = x->height, W = x->width;
  const long long q = static_cast<long long>(stored->length());
  // The range test comes before the cast because converting a double that is too large to an
  // integer is undefined; LLONG_MAX then fails the next test. q already counts the filter's L and
  // R, so only H, W and J are added.
  const long long total = jfloor < INT_MAX ? q + 3 + coefficient_count_2d(H, W, static_cast<long long>(jfloor)) : LLONG_MAX;
  if (total > INT_MAX) return cmd.fail("FWT2D : The Number of decomposition levels is too large\n");
  const int J = static_cast<int>(jfloor);
  // Level 1 has the largest blocks, so buffers of its size serve every level. A 5 x 3 image gives
  // H1 = 3 and W1 = 2: 9 values for work, 6 for approx.
  const std::size_t H1 = (static_cast<std::size_t>(H) + 1) / 2, W1 = (static_cast<std::size_t>(W) + 1) / 2;

  // The header, the filter, the coefficients, every position and size: all written below.
  Outputs out(cmd, Outputs::Data::unset);
  double* wt = out.row(static_cast<std::size_t>(total));
  double* positions = out.real(J, 4);
  double* sizes = out.real(J, 2);
  if (!out) return out.failure();
  WorkArray<noeudWT2D> tree(static_cast<std::size_t>(J));
  // (each level writes its rows and approximation before reading them)
  WorkArray<double> work(H1 * static_cast<std::size_t>(W), vortane::unfilled), approx(H1 * W1, vortane::unfilled);
  if (!tree || !work || !approx) return cmd.malloc_error();

  wt[0] = H;
  wt[1] = W;
  wt[2] = J;
  // The stored QMF begins with its own L and R, which land in wt[3] and wt[4], where read_header
  // looks for them.
  std::memcpy(wt + 3, stored->data, static_cast<std::size_t>(q) * sizeof(double));
  if (!WT2D(tree.data(), x->data, wt + 3 + q, work.data(), approx.data(), &h, J, H, W, WT2D_Periodisation))
    return cmd.engine_failed("WT2D");
  // Positions count from 1: the first coefficient is at index q + 3 of wt, hence q + 4.
  double position = static_cast<double>(q + 4);
  for (int l = 0; l < J; ++l) {
    const noeudWT2D& node = tree[static_cast<std::size_t>(l)];
    // positions is J x 4 and column-major, so column k starts at k * J. The columns follow the
    // block order of const_arbreWT2D: HG, GG, GH, approximation. A 4 x 4 image with J = 1 and q =
    // 4 gives 8, 12, 16 and 20.
    for (int k = 0; k < 3; ++k) positions[k * J + l] = position + k * static_cast<double>(node.taille);
    position += 3 * static_cast<double>(node.taille);
    // Only the last level keeps its approximation in the vector; 0, which is no valid position,
    // marks the others.
    positions[3 * J + l] = l + 1 == J ? position : 0.0;
    sizes[l] = node.hauteur;
    sizes[J + l] = node.largeur;
  }
  out.push();
  return 1;
}

VORTANE_API int VRT_IWT2D(void) {
  Command cmd("IWT2D", " : ");
  if (!cmd.inputs_between(1, 2, "IWT2D : You must give at least 1 input arguments\n",
                          "IWT2D : You must give at most 2 input arguments\n"))
    return 0;
  if (!cmd.outputs_at_most(1, "IWT2D : You must give at most 1 output argument\n")) return 0;
  auto wt = cmd.vector(0, "IWT2D: The input Wavelet transform must be a real matrix\n",
                        "IWT2D : The input Wavelet transform must be a (1xN) or (Nx1) matrix\n");
  if (!wt) return 0;
  Header head;
  if (!read_header(*wt, head)) return cmd.fail(kIncorrect);
  filtre h;
  if (!inverse_filter(cmd, 1,
                      {"IWT2D : The QMF must be a real matrix\n", "DWT : The QMF must be a (1xN) or (Nx1) matrix\n",
                       kQmfSizeMessage, "IWT2D : The QMF must have 1 to 50 coefficients and extents L, R >= -50\n"},
                      *wt, 3, head.L, head.R, kIncorrect, h))
    return 0;

  // Skips the 5 header values and the L + R + 1 filter values; read_header has ensured that the
  // latter count is not negative.
  const std::size_t offset = static_cast<std::size_t>(head.L + head.R + 6);
  const std::size_t pixels = static_cast<std::size_t>(head.H) * static_cast<std::size_t>(head.W);
  Outputs out(cmd, Outputs::Data::unset);  // the inverse writes every pixel
  double* image = out.real(head.H, head.W);
  if (!out) return out.failure();
  WorkArray<noeudWT2D> tree(static_cast<std::size_t>(head.J));
  WorkArray<double> work(pixels, vortane::unfilled);  // each level's output
  if (!tree || !work) return cmd.malloc_error();
  // The tree is rebuilt from H, W and J with the layout the forward transform used. The cast is
  // needed because the nodes hold non-const pointers; WT2DInverse only reads the coefficients
  // through them.
  const_arbreWT2D(const_cast<double*>(wt->data) + offset, tree.data(), head.H, head.W, head.J);
  if (!WT2DInverse(tree.data(), image, work.data(), &h, head.J, head.H, head.W, WT2D_Periodisation))
    return cmd.engine_failed("WT2DInverse");
  out.push();
  return 1;
}

}  // extern "C"
