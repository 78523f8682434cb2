#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it as a native caller would: the example
# program built with find_package and with pkg-config (a C11 translation unit that includes
# vortane/vortane.h), run from the installed library; a C++ project of the compiler's default
# standard built on sarnel::sarnel; the installed sarnel program runs a command; nothing
# installed refers to the build or source tree or holds a test or benchmark.
# Usage: install_test.sh <build dir> <source dir>
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in lib/libvortane.so.0 lib/libvortane.so lib/libsarnel.so.0 bin/sarnel include/vortane/vortane.h \
         include/sarnel/host.hpp lib/cmake/vortane/vortaneConfig.cmake lib/cmake/sarnel/sarnelConfig.cmake \
         lib/pkgconfig/vortane.pc; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ "$(readlink "$prefix/lib/libvortane.so.0")" = "libvortane.so.0.1.0" ] || fail "libvortane.so.0 is not the versioned library"
objdump -p "$prefix/lib/libvortane.so.0" | grep -q 'SONAME *libvortane.so.0$' || fail "no SONAME libvortane.so.0"
if find "$prefix" \( -iname '*test*' -o -iname '*bench*' \) | grep -q .; then fail "a test or benchmark was installed"; fi
if grep -rIl -e "$build" -e "$source" "$prefix" >/dev/null; then fail "a text file refers to the build tree"; fi
for binary in "$prefix"/lib/*.so.* "$prefix"/bin/*; do
  if readelf -d "$binary" | grep -E 'RPATH|RUNPATH' | grep -q -e "$build" -e "$source"; then
    fail "$(basename "$binary") looks for libraries in the build tree"
  fi
done

expected="slope 2, intercept 1, mse 0"
cmake -S "$source/examples/native" -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/with-cmake" >/dev/null
out="$(LD_LIBRARY_PATH="$prefix/lib" "$work/with-cmake/lslr")"
[ "$out" = "$expected" ] || fail "find_package build printed '$out'"

flags="$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs vortane)"
cc -std=c11 -Wall -Wextra -pedantic -Werror "$source/examples/native/lslr.c" $flags -o "$work/with-pkg-config"
out="$(LD_LIBRARY_PATH="$prefix/lib" "$work/with-pkg-config")"
[ "$out" = "$expected" ] || fail "pkg-config build printed '$out'"

# A default C++ project on the installed host: the target brings the standard its header needs.
cmake -S "$source/tests/install/host_caller" -B "$work/host-caller" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/host-caller" >/dev/null || fail "a default C++ project does not build against sarnel::sarnel"
out="$(LD_LIBRARY_PATH="$prefix/lib" "$work/host-caller/host_caller")"
[ "$out" = "slope 2" ] || fail "the host caller printed '$out'"

# The installed program finds the installed library by itself.
out="$("$prefix/bin/sarnel" -e 'x = 0:4; [a, b] = monolr(x, 2 * x + 1); disp(a)')"
[ "$out" = "2" ] || fail "installed sarnel printed '$out'"
# The Python package, when the build made it, imports from the prefix and runs a command.
module="$(find "$prefix" -name '_vortane*.so' -print -quit)"
if [ -n "$module" ]; then
  out="$(cd "$work" && PYTHONPATH="$(dirname "$(dirname "$module")")" /usr/bin/python3 -c 'import vortane; print(vortane.binom(0.5, "meas", 1)[0])')"
  [ "$out" = "0.5" ] || fail "the installed Python module printed '$out'"
fi
echo "install test: passed"
