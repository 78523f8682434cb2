// The threaded commands give the same bits on one thread and on several, and the one-pass paths
// give the bits of the routines they replace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "forced_clock.hpp"
#include "host_fixture.hpp"
#include "vortane/contents.h"
#include "vortane/legendre.h"
#include "vortane/random.h"
#include "vortane/runtime.h"
#include "vortane/stable.h"

namespace {

using vortane::testing::CommandTest;
using vortane::testing::Value;
using Vec = std::vector<double>;

// Seeds the generator before drawing, so the same arguments give the same sample whatever was
// drawn before. Anything that draws afterwards goes on from this seed.
Vec stable_draws(int n, double alpha, int seed) {
  vortane_srand48(seed);
  Vec x(static_cast<std::size_t>(n));
  for (double& v : x) v = stable_s(alpha, 0.0);
  return x;
}

// Stricter than ==: 0.0 and -0.0 differ, while a NaN equals a NaN of the same bits. The empty case
// is settled first because data() of an empty vector may be null, which memcmp must not be given.
bool same_bits(const Vec& a, const Vec& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Kind and shape come first, so a 2 x 3 and a 3 x 2 matrix of the same six numbers differ. Nested
// items are compared by recursion.
bool same_bits(const Value& a, const Value& b) {
  if (a.kind != b.kind || a.rows != b.rows || a.cols != b.cols || a.complex != b.complex) return false;
  if (!same_bits(a.re, b.re) || !same_bits(a.im, b.im) || a.strings != b.strings) return false;
  if (a.items.size() != b.items.size()) return false;
  for (std::size_t i = 0; i < a.items.size(); ++i)
    if (!same_bits(a.items[i], b.items[i])) return false;
  return true;
}

struct Case {
  const char* name;
  const char* command;
  // A function and not the values themselves: the table is built before main, while the inputs
  // call the host and seed the generator, which should wait until a test asks for them.
  std::function<std::vector<Value>()> inputs;
  int nout;
  std::time_t clock = 0;  // the clock the random commands seed from (0: left alone)
};

class Threaded : public CommandTest {
 protected:
  // The thread count and the forced clock are settings of the whole process, so they are put back
  // here, even after a failed ASSERT has left the test early.
  void TearDown() override {
    vortane_set_threads(0);
    vortane::testing::release_clock();
    CommandTest::TearDown();
  }

  sarnel::Result call_on(int threads, const Case& c, const std::vector<Value>& in) {
    vortane_set_threads(threads);
    // Forced again before each call, so that a random command seeds from the same time on one
    // thread and on four. Without it the two runs would draw different numbers.
    if (c.clock != 0) vortane::testing::force_clock(c.clock);
    return call(c.command, in, c.nout);
  }
};

// Drawn at the first call and then shared by several cases and tests. A test that needs to change
// the sample must copy it.
const Vec& pairs_a() {
  static const Vec v = stable_draws(60000, 1.5, 21);
  return v;
}
const Vec& pairs_b() {
  // A seed other than that of pairs_a, or the two coordinates of each pair would be equal.
  static const Vec v = stable_draws(60000, 1.5, 22);
  return v;
}

// A rough function: a random walk of n steps.
Vec walk(int n, int seed) {
  vortane_srand48(seed);
  Vec f(static_cast<std::size_t>(n));
  double y = 0;
  // y is the running sum and each sample stores it after its step, a draw less 0.5, so that steps
  // go up as well as down.
  for (double& v : f) v = y += vortane_drand48() - 0.5;
  return f;
}

// A positive measure without repeated contents, some cells empty.
Vec measure(int n, int seed) {
  vortane_srand48(seed);
  Vec mu(static_cast<std::size_t>(n));
  // The first draw decides whether the cell is empty, about one in ten; a second draw gives the
  // content of the others. The empty cells exercise the paths that must skip a zero measure.
  for (double& v : mu) v = vortane_drand48() < 0.1 ? 0.0 : vortane_drand48();
  return mu;
}

// mch1d's exponents of a measure at 6 scales and the scales: the inputs of cfg1d.
std::vector<Value> exponents_of(const Vec& mu) {
  auto r = vortane::testing::host().call("mch1d", {Value::row(mu), Value::row({2, 64, 6})}, 2);
  // If mch1d fails, the result still has two values, the number of inputs the cfg1d case passes
  // on.
  return r.ok() ? r.outputs : std::vector<Value>{Value::scalar(0), Value::scalar(0)};
}

// Includes the exponents that need care: negative ones, for which an empty box would give
// infinity, 0, which counts the boxes that are not empty, and 1, the plain sum.
const Vec kQ = {-3, -1.5, -0.5, 0, 0.5, 1, 2, 3.5, 5};

// An image of rows x cols values (column-major), smooth with a little noise.
Value picture(int rows, int cols, int seed) {
  vortane_srand48(seed);
  Vec v(static_cast<std::size_t>(rows) * cols);
  // The rows run in the inner loop, so the noise is drawn in storage order: with 120 rows, row 2
  // of column 3 is cell 362.
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) v[r + static_cast<std::size_t>(rows) * c] = std::sin(r * 0.05) * c + vortane_drand48();
  return Value::matrix(rows, cols, v);
}

const Vec kFilter = {1, 2, 0.4829629131445341, 0.8365163037378079, 0.2241438680420134, -0.1294095225512604};

// Makes the input of the IWT2D case by running FWT2D on a picture and keeping its first output.
Value wavelet_transform(int rows, int cols, int seed) {
  auto r = vortane::testing::host().call("FWT2D", {picture(rows, cols, seed), Value::scalar(3), Value::row(kFilter)}, 1);
  return r.ok() ? r.outputs[0] : Value::scalar(0);
}

// Each entry gives a name for the messages, the command, its inputs, the number of outputs and,
// for the two sim_stable cases, a clock. A new case whose command seeds from the clock needs one
// too, or its two runs will differ. The stop test below picks three entries by name, so renaming
// one of those must be done there as well.
const Case kCases[] = {
    {"sim_stable", "sim_stable",
     [] { return std::vector{Value::scalar(1.3), Value::scalar(0.4), Value::scalar(0.1), Value::scalar(2), Value::scalar(100000)}; }, 2, 31},
    {"sim_stable alpha 1", "sim_stable",
     [] { return std::vector{Value::scalar(1), Value::scalar(-0.5), Value::scalar(0), Value::scalar(1), Value::scalar(100000)}; }, 2, 32},
    {"holder2d sum", "holder2d", [] { return std::vector{picture(120, 100, 23), Value::string("sum"), Value::scalar(3)}; }, 1},
    {"holder2d min", "holder2d", [] { return std::vector{picture(120, 100, 24), Value::string("min"), Value::scalar(3)}; }, 1},
    {"holder2d max", "holder2d", [] { return std::vector{picture(120, 100, 28), Value::string("max"), Value::scalar(3)}; }, 1},
    {"holder2d frontmax", "holder2d",
     [] { return std::vector{picture(120, 100, 25), Value::string("frontmax"), Value::scalar(3)}; }, 1},
    {"holder2d against a reference", "holder2d",
     [] { return std::vector{picture(120, 100, 26), Value::string("var"), Value::scalar(3), picture(120, 100, 27), Value::string("var")}; }, 1},
    {"FWT2D", "FWT2D", [] { return std::vector{picture(200, 136, 19), Value::scalar(3), Value::row(kFilter)}; }, 3},
    {"IWT2D", "IWT2D", [] { return std::vector{wavelet_transform(200, 136, 20)}; }, 1},
    {"cwt morlet", "cwt",
     [] { return std::vector{Value::row(walk(4096, 12)), Value::scalar(0.01), Value::scalar(0.2), Value::scalar(12), Value::scalar(8)}; }, 3},
    {"cwt mexican hat", "cwt",
     [] { return std::vector{Value::row(walk(4096, 13)), Value::scalar(0.05), Value::scalar(0.4), Value::scalar(12)}; }, 3},
    {"mch1d asym", "mch1d",
     [] { return std::vector{Value::row(measure(4096, 14)), Value::row({2, 64, 6}), Value::string("log"), Value::string("asym")}; }, 3},
    {"mch1d star", "mch1d",
     [] { return std::vector{Value::row(measure(4096, 15)), Value::row({2, 64, 6}), Value::string("lin"), Value::string("star")}; }, 3},
    {"mch1d cent", "mch1d",
     [] { return std::vector{Value::row(measure(4096, 16)), Value::row({2, 64, 6}), Value::string("log"), Value::string("cent")}; }, 3},
    {"mcfg1d hkern", "mcfg1d",
     [] { return std::vector{Value::row(measure(4096, 17)), Value::row({2, 64, 6}), Value::string("log"), Value::string("asym"),
                             Value::scalar(60), Value::row(Vec(60, 0.0)), Value::string("hkern"), Value::string("maxdev"),
                             Value::string("gau"), Value::string("suppdf")}; }, 6},
    {"mcfg1d hnokern", "mcfg1d",
     [] { return std::vector{Value::row(measure(4096, 18)), Value::row({2, 64, 6}), Value::string("log"), Value::string("cent"),
                             Value::scalar(60), Value::row(Vec(60, 0.0)), Value::string("hnokern")}; }, 6},
    {"mdzq1d decsize", "mdzq1d",
     [] { return std::vector{Value::row(measure(16384, 6)), Value::row(kQ), Value::row({1, 4096, 13}), Value::string("decsize")}; }, 2},
    {"mdzq1d linpart", "mdzq1d",
     [] { return std::vector{Value::row(measure(16384, 7)), Value::row(kQ), Value::row({4, 4096, 8}), Value::string("linpart")}; }, 2},
    {"mdzq2d", "mdzq2d", [] { return std::vector{Value::matrix(128, 128, measure(128 * 128, 8)), Value::row(kQ)}; }, 2},
    {"mdzq2d logpart", "mdzq2d",
     [] { return std::vector{Value::matrix(128, 128, measure(128 * 128, 9)), Value::row(kQ), Value::row({2, 64, 5}), Value::string("logpart")}; }, 2},
    {"mdfl1d", "mdfl1d",
     [] { return std::vector{Value::row(measure(16384, 10)), Value::row(kQ), Value::row({1, 4096, 13}), Value::string("decsize"), Value::string("ls")}; }, 5},
    {"fch1d osc", "fch1d",
     [] { return std::vector{Value::row(walk(6000, 1)), Value::row({2, 40, 6}), Value::string("log"), Value::string("osc")}; }, 2},
    {"fch1d oscdelta", "fch1d",
     [] { return std::vector{Value::row(walk(6000, 2)), Value::row({2, 40, 6}), Value::string("lin"), Value::string("oscdelta")}; }, 2},
    {"fch1d l2", "fch1d",
     [] { return std::vector{Value::row(walk(6000, 3)), Value::row({2, 40, 6}), Value::string("lin"), Value::string("l2")}; }, 2},
    {"fcfg1d hkern", "fcfg1d",
     [] { return std::vector{Value::row(walk(6000, 4)), Value::row({2, 40, 6}), Value::string("log"), Value::string("linfty"),
                             Value::scalar(50), Value::row(Vec(50, 0.0)), Value::string("hkern")}; }, 6},
    // One scale over several stretches of samples (and runs of levels in the crossing measure);
    // an odd length leaves a short last stretch.
    {"fcfg1d one scale", "fcfg1d", [] { return std::vector{Value::row(walk(140001, 33))}; }, 6},
    {"fcfg1d oscdelta one scale", "fcfg1d",
     [] { return std::vector{Value::row(walk(140001, 34)), Value::row({3, 3, 1}), Value::string("log"), Value::string("oscdelta")}; }, 6},
    // Fewer scales than threads over several stretches: one scale after the other, each on the pool.
    {"fcfg1d two scales", "fcfg1d",
     [] { return std::vector{Value::row(walk(140001, 39)), Value::row({3, 6, 2}), Value::string("lin"), Value::string("osc"),
                             Value::scalar(60), Value::row(Vec(60, 0.0)), Value::string("hkern"), Value::string("meanadaptdev")}; }, 6},
    {"fch1d l2 one scale", "fch1d",
     [] { return std::vector{Value::row(walk(140001, 35)), Value::row({3, 3, 1}), Value::string("log"), Value::string("l2")}; }, 2},
    {"mcfg1d one scale", "mcfg1d", [] { return std::vector{Value::row(measure(140001, 36))}; }, 6},
    {"mcfg1d cells of two", "mcfg1d",
     [] { return std::vector{Value::row(measure(140001, 37)), Value::row({2, 2, 1}), Value::string("log"), Value::string("asym"),
                             Value::scalar(80), Value::row(Vec(80, 0.0)), Value::string("hkern"), Value::string("maxadaptdev")}; }, 2},
    {"cfg1d", "cfg1d", [] { return exponents_of(measure(30001, 38)); }, 4},
    {"Koutrouvelis", "Koutrouvelis", [] { return std::vector{Value::row(stable_draws(20000, 1.4, 5))}; }, 4},
    // Long enough for the sort split on the pool and for the quantiles read in place.
    {"Koutrouvelis long", "Koutrouvelis", [] { return std::vector{Value::row(stable_draws(140000, 1.2, 6))}; }, 4},
    {"McCulloch long", "McCulloch", [] { return std::vector{Value::row(stable_draws(140000, 1.7, 7))}; }, 2},
    {"stable_sm long", "stable_sm",
     [] { return std::vector{Value::row(stable_draws(140000, 1.5, 8)), Value::row(stable_draws(140000, 1.5, 9))}; }, 2},
    {"stable_sm", "stable_sm", [] { return std::vector{Value::row(pairs_a()), Value::row(pairs_b())}; }, 2},
    {"stable_cov", "stable_cov", [] { return std::vector{Value::row(pairs_a()), Value::row(pairs_b())}; }, 1},
};

TEST_F(Threaded, OneThreadAndFourGiveTheSameBits) {
  for (const Case& c : kCases) {
    // Built once and given to both calls, so that a difference can only come from the commands.
    const std::vector<Value> in = c.inputs();
    const auto one = call_on(1, c, in);
    const auto four = call_on(4, c, in);
    ASSERT_TRUE(one.ok()) << c.name << ": " << error_of(one);
    ASSERT_TRUE(four.ok()) << c.name << ": " << error_of(four);
    // An ASSERT, since the loop below indexes both lists by the length of the first.
    ASSERT_EQ(one.outputs.size(), four.outputs.size()) << c.name;
    for (std::size_t k = 0; k < one.outputs.size(); ++k)
      EXPECT_TRUE(same_bits(one.outputs[k], four.outputs[k])) << c.name << " output " << k;
    // What the command prints must agree too, in text and in order, not just its outputs.
    EXPECT_EQ(one.console, four.console) << c.name;
  }
}

int stop_at_once(void*, double) { return 1; }

// A stop from the progress handler ends a threaded command as on one thread: "interrupted",
// nothing pushed; the next call runs whole.
TEST_F(Threaded, AStoppedCommandIsInterruptedOnAnyNumberOfThreads) {
  // Counts the cases picked by name. Without the check at the end, a renamed case would be skipped
  // and the test would still pass.
  int tried = 0;
  for (const Case& each : kCases) {
    const std::string name = each.name;
    if (name != "fch1d osc" && name != "mdzq2d" && name != "fcfg1d two scales") continue;
    ++tried;
    const std::vector<Value> in = each.inputs();
    for (int threads : {1, 4}) {
      vortane_set_progress_handler(stop_at_once, nullptr);
      const auto stopped = call_on(threads, each, in);
      // Removed before the checks and the second call, which would otherwise be stopped as well.
      vortane_set_progress_handler(nullptr, nullptr);
      EXPECT_EQ(error_of(stopped), std::string(each.command) + ": interrupted\n") << each.name << " on " << threads;
      EXPECT_TRUE(stopped.outputs.empty()) << each.name;
      EXPECT_TRUE(call_on(threads, each, in).ok()) << each.name;
    }
  }
  EXPECT_EQ(tried, 3);
}

// mdzq2d's box sums, taken once per size, against one pass over the boxes per exponent.
TEST_F(Threaded, BoxSumsOncePerSize) {
  const int Nx = 100, Ny = 70;
  const Vec mu = measure(Nx * Ny, 11);
  // Most sizes leave clipped boxes at the edges of the 100 x 70 grid. Size 33 starts boxes at x =
  // 0, 33, 66 and 99, the last 1 wide, and at y = 0, 33 and 66, the last 4 high. Size 100 is one
  // box over the whole grid, and size 1 takes each cell alone.
  const Vec sizes = {1, 3, 8, 33, 100};
  const int J = static_cast<int>(sizes.size()), Q = static_cast<int>(kQ.size());
  Vec old(static_cast<std::size_t>(J * Q));
  for (int i = 0; i < J; ++i) {
    const int s = static_cast<int>(sizes[i]);
    for (int j = 0; j < Q; ++j) {
      double z = 0;
      for (int y0 = 0; y0 < Ny; y0 += s)
        for (int x0 = 0; x0 < Nx; x0 += s) {
          // The box starts at cell Nx * y0 + x0, and Nx is passed as the step from one row to the
          // next. The two minima cut the box at the right and lower edges, so that no cell outside
          // the grid is read.
          const double m = MFAM_mu_S2d(mu.data() + Nx * y0 + x0, std::min(s, Nx - x0), std::min(s, Ny - y0), Nx);
          // Empty boxes are left out: std::pow(0, -3) is infinite, and std::pow(0, 0) is 1 and
          // would count them. So exponent 0 gives the number of boxes that are not empty.
          if (m != 0.0) z += kQ[j] == 0 ? 1.0 : std::pow(m, kQ[j]);
        }
      // One row of Q values per size, the layout Z must have for the comparison: with 9 exponents,
      // size index 1 and exponent index 2 is cell 11.
      old[i * Q + j] = z;
    }
  }
  for (int threads : {1, 4}) {
    vortane_set_threads(threads);
    Vec Z(old.size());
    ASSERT_EQ(MFAL_mdZSq2d(Nx, Ny, mu.data(), J, sizes.data(), Q, kQ.data(), Z.data()), 1);
    // Bits and not a tolerance: floating-point sums depend on the order of their terms, so adding
    // the boxes in another order on four threads could show here.
    EXPECT_TRUE(same_bits(Z, old)) << threads;
  }
}

// The sector counts of every angle in one pass are those of one pass per angle.
TEST_F(Threaded, SpectralMeasureAndCovariationInOnePass) {
  // Copies, because the next lines change element 5 and the vectors behind pairs_a and pairs_b are
  // shared with other tests.
  Vec a = pairs_a(), b = pairs_b();
  a[5] = 0;  // a pair at the origin: no angle
  b[5] = 0;
  const int n = static_cast<int>(a.size());
  Vec R(a.size());
  for (int i = 0; i < n; ++i) R[i] = stable_modu(a.data(), b.data(), i);
  // The moduli are sorted once here, and the same R goes to every function below that takes a k.
  stable_sort(n, R.data());
  // A very small tail, a middling one and a third of the 60000 pairs, 20000.
  for (int k : {3, 700, n / 3}) {
    {
      // stable_cov as the sum over the 101 sectors of stable_dspect's one-angle counts.
      const double alpha = 1.5;
      double sum = 0;
      // The value at a sector's upper angle is also the lower one of the next sector, so it is
      // carried over in next and here: 102 calls serve the 101 sectors.
      double next = stable_dspect(a.data(), b.data(), n, 0.0, R.data(), k, alpha);
      for (int i = 0; i <= 100; ++i) {
        // The digits of pi are part of the result: a more exact constant would change the bits of
        // the angles and could change those of the sum.
        const double theta = 2 * 3.1415926535 * i / 101;
        const double here = next;
        next = stable_dspect(a.data(), b.data(), n, 2 * 3.1415926535 * (i + 1) / 101, R.data(), k, alpha);
        const double s = std::sin(theta);
        // The difference of the two counts is the sector's share, weighted at its lower angle by
        // the cosine times the sine's signed power, here 0.5. For i = 0 the sine is 0, so the
        // weight is 0 and the first sector adds nothing.
        sum += (next - here) * std::cos(theta) * (s < 0 ? -1.0 : 1.0) * std::pow(std::fabs(s), alpha - 1);
      }
      for (int threads : {1, 4}) {
        vortane_set_threads(threads);
        const double cov = stable_cov(a.data(), b.data(), n, R.data(), k, alpha);
        EXPECT_EQ(std::memcmp(&cov, &sum, sizeof cov), 0) << k << " on " << threads;
      }
    }
  }
  // stable_sm's measure against stable_mspect angle by angle.
  const auto r = call("stable_sm", {Value::row(a), Value::row(b)}, 2);
  ASSERT_TRUE(r.ok()) << error_of(r);
  // The command's k is the tail whose index is closest to the margins' exponent: the k for
  // which every gamma * k is a whole count is checked against stable_mspect.
  const Vec& theta = r.outputs[0].re;
  const Vec& gamma = r.outputs[1].re;
  bool found = false;
  for (int k = 3; k < n / 2 && !found; ++k) {
    bool whole = true;
    // gamma[j] * k is rounded, so a whole count may come out slightly off and is accepted within
    // 1e-6. The first value that is not whole ends the check of this k.
    for (int j = 0; j < 100 && whole; ++j) whole = std::fabs(gamma[j] * k - std::round(gamma[j] * k)) < 1e-6;
    if (!whole) continue;
    Vec old(100);
    // A k that passes is only a candidate: values of 0.25 and 0.5 are whole for 4 and also for 8.
    // So the measure is worked out again at this k, and the search goes on if its bits differ.
    for (int j = 0; j < 100; ++j) old[j] = stable_mspect(a.data(), b.data(), n, theta[j], R.data(), k);
    found = same_bits(old, gamma);
  }
  // Fails if no k from 3 to just below n / 2 gives all 100 values bit for bit.
  EXPECT_TRUE(found);
}

}  // namespace
