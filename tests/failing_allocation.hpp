// Allocation failures on request: the library's work allocations (work arrays and the buffers
// of the GIF reader) ask this test program whether to fail.
#pragma once

namespace vortane::testing {

// The nth allocation from now fails (1: the next one); 0 lets every allocation succeed.
void fail_allocation(int nth);
// Allocations asked for since the last fail_allocation.
int allocations_seen();

}  // namespace vortane::testing
