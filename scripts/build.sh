#!/usr/bin/env bash
# Configures and builds one configuration:
#   scripts/build.sh <build-dir> [cmake options...] [--target <targets...>]
# With --target, only the named targets (and what they need) are built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"
shift
options=()
targets=()
while (($#)); do
  if [[ "$1" == --target ]]; then
    shift
    targets=("$@")
    break
  fi
  options+=("$1")
  shift
done
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
if ((${#targets[@]})); then
  cmake --build "$dir" --target "${targets[@]}"
else
  cmake --build "$dir"
fi
