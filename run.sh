#!/usr/bin/env bash
# Sets up what is missing (packages, the PDF printer), builds Quillmark,
# installs it into a local install folder and starts it.
set -euo pipefail
cd "$(dirname "$0")"

prefix="${QUILLMARK_PREFIX:-$HOME/.local/opt/quillmark}"

scripts/setup.sh
scripts/printer.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUILLMARK_TESTS=OFF
cmake --build build-release -j"$(nproc)"
cmake --install build-release --prefix "$prefix"
exec "$prefix/bin/quillmark"
