#!/usr/bin/env bash
# Builds the project and runs the main example with the sarnel program: the multifractal
# spectrum of a binomial cascade by large deviations and by the Legendre transform, against the
# closed form, with its data and plots written to out/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
source "$root/scripts/config.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${normal_options[@]}" >/dev/null
cmake --build "$root/build" --target vortane sarnel_program
cd "$root"
"$root/build/host/sarnel" examples/main.srn "${1:-out}"
