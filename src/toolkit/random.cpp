// The process-wide random generator and the variates built on it.
//
// One 15-bit linear congruential generator serves the whole library, so that a seed reproduces
// every cascade, synthesis and sample drawn after it:
//
//     s <- s * 214013 + 2531011   (mod 2^32)      draw = bits 16 ... 30 of s, 0 ... 32767
//
// The state starts at 1, so the first draws of a fresh process are those of seed 1 (41, 18467,
// 6334, ...). Each variate makes its draws in the order written here; changing that order would
// change every result downstream. Uniform values u = draw / 32768 never reach 1, so ln(1 - u)
// is always finite.
//
// The random routines reseed from the clock in whole seconds, each through reseed_from_clock.
// A reseed in the second already used continues the stream instead: restarting it would repeat
// the previous call's draws. A caller who seeds with vortane_seed fixes the stream, and every
// clock reseed is skipped until vortane_seed_from_clock.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "toolkit/random.hpp"

#include "support/diagnostics.hpp"
#include "vortane/random.h"
#include "vortane/runtime.h"

namespace diag = vortane::diag;

namespace {

std::uint32_t generator_state = 1;
int last_clock_seed = 0;
bool clock_seed_taken = false;  // last_clock_seed holds a second the stream started from
bool seed_fixed = false;        // vortane_seed is in force

constexpr double kPi = 3.141592653589793;

// One draw of the generator, 0 ... 32767.
std::uint32_t draw() {
  generator_state = generator_state * 214013u + 2531011u;
  return (generator_state >> 16) & 0x7FFFu;
}

// A draw as a uniform value in [0, 1).
double unit_draw() { return draw() / 32768.0; }

void seed_with(int seed) { generator_state = static_cast<std::uint32_t>(seed); }

int clock_seconds() { return static_cast<int>(std::time(nullptr)); }

// every_call: reseed even within the second last used (the exported shuffle's own rule).
void clock_reseed(bool every_call) {
  if (seed_fixed) return;
  const int now = clock_seconds();
  if (!every_call && clock_seed_taken && now == last_clock_seed) return;
  last_clock_seed = now;
  clock_seed_taken = true;
  seed_with(now);
}

// Each round moves one element drawn from the still unshuffled prefix x[0 ... e] to position
// e, the others keeping their order. A draw of e + 1 (the top draw, once in 32768) falls one
// past the prefix; it is taken as e, which leaves x[e] where it is and touches nothing outside.
void shuffle_prefixes(int n, double* x) {
  for (int e = n - 1; e >= 0; --e) {
    int i = MFAM_uniform_integer(e + 1);
    if (i > e) i = e;
    const double v = x[i];
    std::memmove(x + i, x + i + 1, static_cast<std::size_t>(e - i) * sizeof(double));
    x[e] = v;
  }
}

// Box-Muller with a sine: the angle from the first draw, the radius from the second. (The
// radius draw never equals 1, so exactly two draws are made.)
double standard_normal() {
  const double theta = (unit_draw() - 0.5) * kPi;
  const double u2 = unit_draw();
  return std::sqrt(2.0 * (-std::log(1.0 - u2))) * std::sin(theta);
}

}  // namespace

namespace vortane::random {

void reseed_from_clock() noexcept { clock_reseed(false); }

void shuffle(int n, double* x) noexcept { shuffle_prefixes(n, x); }

}  // namespace vortane::random

extern "C" {

VORTANE_API void vortane_seed(unsigned int seed) {
  seed_with(static_cast<int>(seed));
  seed_fixed = true;
}

VORTANE_API void vortane_seed_from_clock(void) {
  seed_fixed = false;
  clock_seed_taken = false;
}

VORTANE_API int vortane_seed_is_fixed(void) { return seed_fixed ? 1 : 0; }

VORTANE_API void vortane_srand48(int seed) { seed_with(seed); }

VORTANE_API double vortane_lrand48(void) { return static_cast<double>(draw()); }

VORTANE_API double vortane_drand48(void) { return draw() / 32767.0; }

VORTANE_API void random_seed(void) { vortane::random::reseed_from_clock(); }

VORTANE_API double MFAM_uniform(double a, double b) {
  const double centre = (a + b) * 0.5;
  return (unit_draw() - 0.5) * (b - a) + centre;
}

VORTANE_API double MFAM_Rayleigh(double s) {
  const double k = -2.0 * s * s;
  return std::sqrt(std::log(1.0 - unit_draw()) * k);
}

VORTANE_API double MFAM_normal(double m, double sd) { return standard_normal() * sd + m; }

VORTANE_API double MFAM_lognormal(double m, double sd) { return std::exp(MFAM_normal(m, sd)); }

VORTANE_API int MFAM_uniform_integer(int a) {
  const double d = draw();
  return static_cast<int>((d * a) / 32767.0);
}

// Reseeds at every call, even within one second: two shuffles of equal inputs started in the
// same second give the same permutation.
VORTANE_API int MFAM_shuffle(int n, double* x) {
  if (n <= 0 || x == nullptr)
    return diag::arguments_error("MFAM_shuffle");
  clock_reseed(true);
  shuffle_prefixes(n, x);
  return 1;
}

}  // extern "C"
