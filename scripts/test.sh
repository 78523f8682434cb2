#!/usr/bin/env bash
# Builds and runs every test, in the normal configuration and under AddressSanitizer and
# UndefinedBehaviorSanitizer (with leak detection). Fails if any test fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
jobs="$(nproc)"
source "$root/scripts/config.sh"

"$root/scripts/build.sh" "$root/build" "${normal_options[@]}"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

"$root/scripts/build.sh" "$root/build-asan" -DVORTANE_SANITIZE=ON -DVORTANE_WERROR=ON -DVORTANE_BUILD_TESTS=ON -DVORTANE_BUILD_BENCH=OFF
# Fresh heap blocks are filled with a non-zero byte over their whole size (not only their first
# 4 KiB), so that any output a command leaves partly unwritten shows in the tests that compare
# outputs (the test suites set the same for themselves).
asan="detect_leaks=1:abort_on_error=1:malloc_fill_byte=190:max_malloc_fill_size=2147483647"
ASAN_OPTIONS="$asan" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
# The suites of the engines that run on the thread pool, again with four threads whatever the
# machine's count.
VORTANE_THREADS=4 ASAN_OPTIONS="$asan" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -L '^(threads|support|stable|grain|legendre|wavelets|image)$'

# ThreadSanitizer on the pool and its users: the library and the two suites that drive them.
"$root/scripts/build.sh" "$root/build-tsan" -DVORTANE_SANITIZE_THREAD=ON -DVORTANE_WERROR=ON -DVORTANE_BUILD_TESTS=ON \
  -DVORTANE_BUILD_BENCH=OFF --target test_threads test_support
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -L '^(threads|support)$'

# The fuzz targets (the interpreter, the GIF reader...), a bounded time each, with clang.
"$root/scripts/fuzz.sh" "${VORTANE_FUZZ_SECONDS:-45}"
