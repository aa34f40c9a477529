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

# The attach tool knows where cups-pdf writes this user's PDFs, as cups-pdf
# itself resolves its "Out" setting.
echo "Pravex Printer (PRVX): PDFs go to $("$prefix/bin/quillmark-attach" --show-pdf-folder)," \
  "named after the document's title."

# The attach tool's watch mode joins every invoice printed with "Print
# ZUGFeRD" and its XML into einvoices/<invoice number>.pdf. It runs once per
# user in the background: a start ends the watch mode of another install or
# an older program and serves this install; one of this very install goes on
# and the start ends at once. What keeps it from serving (the printer's
# folder cannot be made, a watch mode that does not end) it says at its start
# on standard error, which stays on the terminal, and in its log.
setsid -f "$prefix/bin/quillmark-attach" --watch </dev/null >/dev/null

exec "$prefix/bin/quillmark"
