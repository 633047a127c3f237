#!/usr/bin/env bash
# Builds pinwright, then either writes the example symbol or runs every test.
#   ./build.sh example | test
# As root on a Debian-family machine it installs what the build is missing.
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
case "$mode" in
  example | test) ;;
  *) echo "usage: ./build.sh example|test" >&2; exit 2 ;;
esac

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v g++ >/dev/null || missing+=(g++)
# expat reads vendors' XML pin files; its static library is in the -dev package.
[ -e /usr/include/expat.h ] || missing+=(libexpat1-dev)
if [ "$mode" = test ] && [ ! -e /usr/include/gtest/gtest.h ] && [ ! -e /usr/local/include/gtest/gtest.h ]; then
  missing+=(libgtest-dev)
fi
# The tests of the man page and the Debian package use these when they are
# there and skip themselves when not, so only root installs them.
extras=()
if [ "$mode" = test ]; then
  command -v groff >/dev/null || extras+=(groff-base)
  command -v mandoc >/dev/null || extras+=(mandoc)
  command -v dpkg-shlibdeps >/dev/null || extras+=(dpkg-dev)
  command -v file >/dev/null || extras+=(file)
  command -v lintian >/dev/null || extras+=(lintian)
fi
if [ ${#missing[@]} -gt 0 ] || [ ${#extras[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" "${extras[@]}" >/dev/null
  elif [ ${#missing[@]} -gt 0 ]; then
    echo "pinwright needs these packages first: ${missing[*]}" >&2
    exit 1
  fi
fi

# KiCad's own symbol libraries, real data for the tests of adding to a
# library, which skip themselves without it; KiCad itself is not needed.
if [ "$mode" = test ] && [ ! -d /usr/share/kicad/symbols ] && [ "$(id -u)" = 0 ] &&
   command -v apt-get >/dev/null; then
  install_symbols() {
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends kicad-symbols >/dev/null
  }
  install_symbols || { apt-get update -qq && install_symbols; } ||
    echo "kicad-symbols could not be installed: its tests will skip" >&2
fi

tests=OFF
[ "$mode" = test ] && tests=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPINWRIGHT_TESTS=$tests >/dev/null
cmake --build build -j "$(nproc)"

if [ "$mode" = example ]; then
  ./build/pinwright --name my_simple_device --type QUAD pin1 pin2 pin3 pin4 pin5 pin6 pin7 pin8
  cat my_simple_device.lib
else
  # --no-tests=error: a build that quietly made no tests must not pass.
  cd build && ctest --output-on-failure --no-tests=error -j "$(nproc)"
fi
