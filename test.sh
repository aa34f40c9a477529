#!/usr/bin/env bash
# Sets up what is missing, builds Quillmark and runs every test.
#   ./test.sh             the build and every test, the office tests included
#   ./test.sh --sanitize  a clang build with AddressSanitizer and
#                         UndefinedBehaviorSanitizer: every test that needs no
#                         office, and each fuzz target on its seed corpus
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
case "$mode" in
  "" | --sanitize) ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac

scripts/setup.sh
if [ "$mode" = --sanitize ]; then
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DQUILLMARK_OFFICE=OFF -DQUILLMARK_FUZZ=ON
  cmake --build build-sanitize -j"$(nproc)"
  cd build-sanitize
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
  xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j2
  exit 0
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cd build
# The window tests and the tests of a visible Calc need an X display.
xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j2
