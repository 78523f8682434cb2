// Commands mdzq1d and mdzq2d (partition functions), reynitq (Renyi exponents) and mdfl1d
// (Legendre spectrum of a measure on the line).
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

#include "bridge/entry.hpp"
#include "support/missing.hpp"
#include "support/work_array.hpp"
#include "vortane/commands.h"
#include "vortane/grids.h"
#include "vortane/legendre.h"
#include "vortane/regression.h"

namespace {

using vortane::WorkArray;
using vortane::entry::Command;
using vortane::entry::count16;
using vortane::entry::Outputs;
using vortane::entry::RealInput;

// The partitions asked for: the kind, the number J and both pairs of bounds.
struct Partitions {
  int kind = 2;
  short J = 10;
  double smin = 1, smax = 512, pmin = 2, pmax = 1024;
};

// The texts of the checks of [min max J] and partstr.
struct PartitionMessages {
  const char* vector_not_numeric;
  const char* vector_not_real;
  const char* vector_illegal;
};

constexpr const char* kPartstrNotString = "mcfg1d: The string: partstr must be a string\n";
constexpr const char* kPartstrIllegal = "mcfg1d: The string: partstr is illegal\n";

// Reads the optional inputs [min max J] (index 2) and partstr (index 3) and settles the bounds:
// given bounds go to the pair of the chosen kind; without them both pairs and J come from the
// natural base b of N (J = floor(ln N / ln b), bounds 1 ... floor(N / b)), and a length with no
// natural base gets J = 0, which the engines refuse.
std::optional<Partitions> read_partitions(const Command& cmd, int N, int default_kind, const PartitionMessages& text) {
  Partitions p;
  p.kind = default_kind;
  std::optional<RealInput> bounds;
  if (cmd.present(2)) {
    bounds = cmd.real(2, text.vector_not_numeric, text.vector_not_real);
    if (!bounds) return std::nullopt;
    if (bounds->count() != 3) return cmd.fail(text.vector_illegal), std::nullopt;
  }
  if (cmd.present(3)) {
    auto keyword = cmd.string(3, kPartstrNotString);
    if (!keyword) return std::nullopt;
    if (!MFAM_partstr(keyword.get(), &p.kind)) return cmd.fail(kPartstrIllegal), std::nullopt;
  }
  if (bounds) {
    const double lo = (*bounds)[0], hi = (*bounds)[1];
    if (p.kind == 0) {
      p.smin = lo;
      p.smax = hi;
    } else {
      p.pmin = lo;
      p.pmax = hi;
    }
    p.J = count16((*bounds)[2]);
    // A negative count would reach the creation of the outputs.
    if (p.J < 0) return cmd.fail(text.vector_illegal), std::nullopt;
  } else {
    // An empty measure goes through MFAM_base too, which says so on the standard output and
    // leaves the base at 0.
    short base = 0;
    MFAM_base(N, &base);
    if (base == 0) {
      p.J = 0;
    } else {
      p.J = static_cast<short>(std::floor(std::log(static_cast<double>(N)) / std::log(static_cast<double>(base))));
      p.smin = p.pmin = 1;
      p.smax = p.pmax = std::floor(static_cast<double>(N) / base);
    }
  }
  return p;
}

// The exponents' count as the engines take it (16 bits); an empty vector has none to use.
std::optional<short> exponent_count(const Command& cmd, const RealInput& q, const char* empty) {
  const short Q = static_cast<short>(static_cast<unsigned short>(q.length() & 0xffffu));
  if (Q <= 0) return cmd.fail(empty), std::nullopt;
  return Q;
}

struct PartitionCommand {
  const char* name;
  const char* too_few_in;
  const char* too_many_in;
  const char* too_few_out;
  const char* too_many_out;
  const char* mu_not_numeric;
  const char* mu_not_real;
  const char* q_not_numeric;
  const char* q_not_real;
  const char* q_empty;
  PartitionMessages partitions;
  const char* engine_failed;
};

// mdzq1d and mdzq2d: they differ in the measure's shape, the default partition and the engine.
int partition_command(const PartitionCommand& text, bool plane) {
  Command cmd(text.name);
  if (!cmd.inputs_between(2, 4, text.too_few_in, text.too_many_in)) return 0;
  if (!cmd.outputs_between(1, 2, text.too_few_out, text.too_many_out)) return 0;
  auto mu = cmd.real(0, text.mu_not_numeric, text.mu_not_real);
  if (!mu) return 0;
  auto q = cmd.real(1, text.q_not_numeric, text.q_not_real);
  if (!q) return 0;
  const int Nx = plane ? mu->width : static_cast<int>(mu->length());
  const int Ny = mu->height;
  auto parts = read_partitions(cmd, Nx, plane ? 0 : 2, text.partitions);
  if (!parts) return 0;
  auto Q = exponent_count(cmd, *q, text.q_empty);
  if (!Q) return 0;
  const Partitions& p = *parts;

  Outputs out(cmd);
  double* Z = out.real(*Q, p.J);
  double* scales = out.row(static_cast<std::size_t>(p.J));
  if (!out) return cmd.malloc_error();
  const int ok = plane ? MFAL_mdZq2d(Nx, Ny, mu->data, p.kind, p.J, p.smin, p.smax, p.pmin, p.pmax, scales, *Q,
                                     q->data, Z)
                       : MFAL_mdZq1d(Nx, mu->data, p.kind, p.J, p.smin, p.smax, p.pmin, p.pmax, scales, *Q, q->data, Z);
  if (!ok) return cmd.fail(text.engine_failed);
  MatrixTranspose(out.record(0));  // one row per partition
  out.push();
  return 1;
}

}  // namespace

extern "C" {

VORTANE_API int VRT_mdzq1d(void) {
  static const PartitionCommand text{
      "mdzq1d",
      "mdzq1d: You must give at least 2 input arguments\n",
      "mdzq1d: You must give at least 4 input arguments\n",
      "mdzq1d: You must give at most 1 output argument\n",
      "mdzq1d: You must give at most 2 output arguments\n",
      "mdzq1d: The measure: mu_n must be a numeric matrix\n",
      "mdzq1d: The measure: mu_n must be a real matrix\n",
      "mdzq1d: The exponents: q must be a numeric matrix\n",
      "mdzq1d: The exponents: q must be a real matrix\n",
      "mdzq1d: The exponents: q must hold 1 to 32767 values\n",
      {"mdzq1d: The vector: [min max J] must be a numeric matrix\n",
       "mdzq1d: The vector: [min max J] must be a real matrix\n", "mdzq1d: The vector: [min max J] is illegal\n"},
      "mdzq1d: Call of the C function MFAL_mdZq1d error\n"};
  return partition_command(text, false);
}

VORTANE_API int VRT_mdzq2d(void) {
  static const PartitionCommand text{
      "mdzq2d",
      "mdzq2d: You must give at least 2 input arguments\n",
      "mdzq2d: You must give at least 4 input arguments\n",
      "mdzq2d: You must give at most 1 output argument\n",
      "mdzq2d: You must give at most 2 output arguments\n",
      "mdzq2d: The measure: mu_n must be a numeric matrix\n",
      "mdzq2d: The measure: mu_n must be a real matrix\n",
      "mdzq2d: The exponents: q must be a numeric matrix\n",
      "mdzq2d: The exponents: q must be a real matrix\n",
      "mdzq2d: The exponents: q must hold 1 to 32767 values\n",
      {"mdzq2d: The vector: [min max J] must be a numeric matrix\n",
       "mdzq2d: The vector: [min max J] must be a real matrix\n", "mdzq2d: The vector: [min max J] is illegal\n"},
      "mdzq2d: Call of the C function MFAL_mdZq2d error\n"};
  return partition_command(text, true);
}

VORTANE_API int VRT_reynitq(void) {
  Command cmd("reynitq");
  if (!cmd.inputs_between(3, 4, "reynitq: You must give at least 3 input arguments\n",
                          "reynitq: You must give at most 4 input arguments\n"))
    return 0;
  if (!cmd.outputs_between(1, 2, "reynitq: You must give at least 1 output argument\n",
                           "reynitq: You must give at most 2 output arguments\n"))
    return 0;
  auto Zin = cmd.real(0, "reynitq: The Partition function: Z_a_q must be a numeric matrix\n",
                      "reynitq: The input Partition function Z_a_q must be a real matrix\n");
  if (!Zin) return 0;
  // One row per partition on the host: J partitions (its height) and Q exponents (its width).
  const int J = Zin->height;
  const int Q = Zin->width;
  auto q = cmd.real(1, "reynitq: The exponents: q must be a numeric matrix\n",
                    "reynitq: The exponents: q must be a real matrix\n");
  if (!q) return 0;
  if (q->length() != static_cast<std::size_t>(Q))
    return cmd.fail(
        "reynitq: The Partition function: Z_a_q must be of height equal to the size of exponents vector: q\n");
  auto a = cmd.real(2, "reynitq: The scales: a  must be a numeric matrix\n", "reynitq: The scales: a must be a real matrix\n");
  if (!a) return 0;
  if (a->length() != static_cast<std::size_t>(J))
    return cmd.fail("reynitq: The Partition function: Z_a_q must be of width equal to the size of scale vector: a\n");
  int kind = 0;
  if (cmd.present(3)) {
    auto keyword = cmd.string(3, "reynitq: The string: lrstr must be a string\n");
    if (!keyword) return 0;
    if (!MFAM_lrstr(keyword.get(), &kind)) return cmd.fail("reynitq: The string: lrstr is illegal\n");
  }

  // The engine takes the partitions as rows of Q values: the host matrix, transposed.
  WorkArray<double> Z(static_cast<std::size_t>(J) * static_cast<std::size_t>(Q));
  if (!Z) return cmd.malloc_error();
  for (int i = 0; i < J; ++i)
    for (int j = 0; j < Q; ++j)
      Z[static_cast<std::size_t>(Q) * i + j] = (*Zin)[static_cast<std::size_t>(J) * j + i];

  Outputs out(cmd);
  double* tau = out.real(Q, 1);
  double* dimensions = out.row(static_cast<std::size_t>(Q));
  if (!out) return cmd.malloc_error();
  if (!MFAL_dtq(static_cast<short>(J), a->data, Q, q->data, Z.data(), kind, tau))
    return cmd.fail("reynitq: Call of the C function MFAL_dtq failed\n");
  // tau / (q - 1) has no value at q = 1: that entry carries the missing-value marker.
  for (int j = 0; j < Q; ++j) dimensions[j] = (*q)[j] != 1.0 ? tau[j] / ((*q)[j] - 1.0) : vortane::kMissing;
  out.push();
  return 1;
}

VORTANE_API int VRT_mdfl1d(void) {
  Command cmd("mdfl1d");
  if (!cmd.inputs_between(2, 5, "mdfl1d: You must give at least 2 input arguments\n",
                          "mdzq1d: You must give at most 5 input arguments\n"))
    return 0;
  if (!cmd.outputs_between(2, 5, "mdfl1d: You must give at least 2 output arguments\n",
                           "mdfl1d: You must give at most 5 output arguments\n"))
    return 0;
  auto mu = cmd.real(0, "mdfl1d: The measure: mu_n must be a numeric matrix\n",
                     "mdfl1d: The measure: mu_n must be a real matrix\n");
  if (!mu) return 0;
  const int N = static_cast<int>(mu->length());
  auto qin = cmd.real(1, "mdzq1d: The exponents: q must be a numeric matrix\n",
                      "mdzq1d: The exponents: q must be a real matrix\n");
  if (!qin) return 0;
  const PartitionMessages vector_text{"mdzq1d: The vector: [min max J] must be a numeric matrix\n",
                                      "mdzq1d: The vector: [min max J] must be a real matrix\n",
                                      "mdzq1d: The vector: [min max J] is illegal\n"};
  auto parts = read_partitions(cmd, N, 2, vector_text);
  if (!parts) return 0;
  int lrkind = 0;
  if (cmd.present(4)) {
    auto keyword = cmd.string(4, "dtq: The string: lrstr must be a string\n");
    if (!keyword) return 0;
    if (!MFAM_lrstr(keyword.get(), &lrkind)) return cmd.fail("dtq: The string: lrstr is illegal\n");
  }
  auto Qcount = exponent_count(cmd, *qin, "mdfl1d: The exponents: q must hold 1 to 32767 values\n");
  if (!Qcount) return 0;
  const short Q = *Qcount;
  const Partitions& p = *parts;
  const std::size_t nq = static_cast<std::size_t>(Q), nj = static_cast<std::size_t>(p.J);

  // The engine compacts q in place and writes everything else before the number of spectrum
  // points is known: it works in arrays of its own, copied into the outputs afterwards.
  WorkArray<double> alpha(nq), f(nq);
  if (!alpha || !f) return cmd.malloc_error();
  WorkArray<double> q(qin->values().first(nq)), scales(nj), Z(nq * nj), tau(nq);
  if (!q || !scales || !Z || !tau) return cmd.malloc_error();
  short m = 0;
  if (!MFAL_mdfl1d(N, mu->data, p.kind, p.J, p.smin, p.smax, p.pmin, p.pmax, scales.data(), Q, q.data(), Z.data(),
                   lrkind, tau.data(), &m, alpha.data(), f.data()))
    return cmd.fail("mdfl1d: Call of the C function MFAL_mdfl1d failed\n");

  const std::size_t points = m > 0 ? static_cast<std::size_t>(m) : 0;
  Outputs out(cmd);
  double* alpha_out = out.row(points);
  double* f_out = out.row(points);
  double* Z_out = cmd.nout() >= 3 ? out.real(p.J, Q) : nullptr;
  double* scales_out = cmd.nout() >= 4 ? out.row(nj) : nullptr;
  double* tau_out = cmd.nout() >= 5 ? out.row(nq) : nullptr;
  if (!out) return cmd.malloc_error();
  if (points > 0) {
    std::memcpy(alpha_out, alpha.data(), points * sizeof(double));
    std::memcpy(f_out, f.data(), points * sizeof(double));
  }
  if (Z_out != nullptr)  // one row per partition
    for (std::size_t i = 0; i < nj; ++i)
      for (std::size_t j = 0; j < nq; ++j) Z_out[nj * j + i] = Z[nq * i + j];
  if (scales_out != nullptr && nj > 0) std::memcpy(scales_out, scales.data(), nj * sizeof(double));
  if (tau_out != nullptr) std::memcpy(tau_out, tau.data(), nq * sizeof(double));
  out.push();
  return 1;
}

}  // extern "C"
