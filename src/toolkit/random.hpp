// The library's own uses of the generator beside its exported routines.
#pragma once

namespace vortane::random {

// The one clock reseed of every random routine and command. It seeds the generator with the
// calendar time in seconds, unless that second is the one it last seeded with (then the draws
// continue the stream, so that calls within one second differ) or the caller fixed the seed
// with vortane_seed (then it does nothing).
void reseed_from_clock() noexcept;

// Permutes x[0 ... n-1] as MFAM_shuffle does, from the stream as it stands: no reseed.
void shuffle(int n, double* x) noexcept;

}  // namespace vortane::random
