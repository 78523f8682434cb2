// Sorts on the thread pool, in place.
//
// The range is cut into value ranges by pivots, each partition spread over the pool, until every
// piece is small enough to share out; the pieces are then sorted on the pool, each with
// std::sort. Nothing of the size of the range is allocated. A sort whose loop is stopped finishes
// on the calling thread, still sorted.
#pragma once

namespace vortane {

// Sorts values among which equal ones have the same bits (no zeros of both signs, no NaN): every
// sorted order of them is the same array, std::sort's included.
void sort_values(double* first, double* last) noexcept;

// Sorts [first, last) into the order std::stable_sort gives. Equal values have the same bits
// except zeros of both signs, so the array of any sort is the stable one once its run of zeros
// is written back in the zeros' first order. The values must be ordered by < (no NaN).
void stable_sort(double* first, double* last) noexcept;

}  // namespace vortane
