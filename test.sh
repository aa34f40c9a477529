#!/usr/bin/env bash
# Sets up what is missing, builds Quillmark and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cd build
# The window tests and the tests of a visible Calc need an X display.
xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j2
