#!/usr/bin/env bash
# Regenerates the figures of the subsystem pages (docs/*.md): builds the sarnel program, runs
# every example script into a temporary folder and copies the pictures the pages show into
# docs/figures/. The figures are the examples' own output, never edited by hand.
# Usage: scripts/figures.sh            (then review and commit docs/figures/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The main job's script builds the program (as scripts/main.sh does) and writes its own figures.
"$root/scripts/main.sh" "$work/main" >/dev/null

# example script: the pictures it writes that the pages show
figures=(
  "main: spectrum.svg tau.svg"
  "cascades: cascade_spectrum.svg cascade_cdf.svg"
  "grain: grain_exponents.svg"
  "grain_spectra: grain_spectrum.svg"
  "legendre: legendre_spectrum.svg"
  "wavelets: scalogram.svg cwt_tone.svg fwt_roundtrip.svg"
  "ifs: ifs_function.svg ifs_alpha.svg"
  "stable: stable_path.svg stable_paths.svg"
  "image: holder_map.svg holder_profiles.svg cascade_map.svg"
)
mkdir -p "$root/docs/figures"
cd "$root"
for entry in "${figures[@]}"; do
  script="${entry%%:*}"
  out="$work/$script"
  [ "$script" = main ] || "$root/build/host/sarnel" "examples/$script.srn" "$out" >/dev/null
  for f in ${entry#*:}; do
    cp "$out/$f" "$root/docs/figures/$f"
  done
done
du -ch "$root"/docs/figures/*.svg | tail -1 | sed 's/total/docs\/figures: total/'
