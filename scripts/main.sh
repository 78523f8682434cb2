#!/usr/bin/env bash
# Builds the project and runs the main example through the stand-in host.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build" -DVORTANE_BUILD_TESTS=OFF -DVORTANE_BUILD_BENCH=OFF
"$root/build/examples/example_legendre_demo"
