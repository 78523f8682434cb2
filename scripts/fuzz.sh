#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and UndefinedBehaviorSanitizer
# on) and runs each for a bounded time from its seed corpus:
#   scripts/fuzz.sh [seconds per target] [target names...]
# Fails if any target finds a crash, a sanitizer report, a leak or a timeout.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-${VORTANE_FUZZ_SECONDS:-60}}"
shift || true
only=("$@")
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTANE_FUZZ=ON \
  -DVORTANE_BUILD_TESTS=OFF -DVORTANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"

# A unit taking longer than this is a finding: the interpreter's own limit (2 s a script, held
# inside its functions and displays) leaves it ample room, even under the sanitizers.
unit_seconds=20
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for target in "$build"/fuzz/*_fuzz; do
  name="$(basename "$target" _fuzz)"
  if [ ${#only[@]} -gt 0 ] && ! printf '%s\n' "${only[@]}" | grep -qx "$name"; then continue; fi
  corpus="$work/$name"
  mkdir -p "$corpus"
  # The committed seeds, and for the interpreter every script of the examples and the tests.
  [ -d "$root/fuzz/corpus/$name" ] && cp "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  [ "$name" = sarnel ] && cp "$root"/examples/*.srn "$corpus"/ 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s"
  # In the work folder, so that anything a target might create stays there.
  if ! (cd "$work" && ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$target" -max_total_time="$seconds" -timeout="$unit_seconds" -rss_limit_mb=6144 -malloc_limit_mb=3072 \
        -max_len=4096 -print_final_stats=1 "$corpus" >"$work/$name.log" 2>&1); then
    echo "fuzz: $name FAILED" >&2
    tail -60 "$work/$name.log" >&2
    mkdir -p "$root/build-fuzz/findings"
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$root/build-fuzz/findings/" 2>/dev/null || true
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$work/$name.log" | head -2 || true
  fi
done
exit $status
