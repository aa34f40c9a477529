#!/usr/bin/env bash
# Runs one fuzz target for a while: scripts/fuzz.sh validator_fuzz|hybridcheck_fuzz SECONDS
# Builds the clang build of ./test.sh --sanitize when needed. What the fuzzer
# finds new is kept in build-sanitize/fuzz/<target>-corpus; a crash lands in
# build-sanitize/fuzz/ as crash-*, and the run ends with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: $0 TARGET SECONDS}
seconds=${2:?usage: $0 TARGET SECONDS}
case "$target" in
  validator_fuzz) seeds=(einvoice/tests/data fuzz/corpus/validator) ;;
  hybridcheck_fuzz) seeds=(fuzz/corpus/hybridcheck) ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac

scripts/setup.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DQUILLMARK_OFFICE=OFF -DQUILLMARK_FUZZ=ON >/dev/null
cmake --build build-sanitize --target "$target" -j"$(nproc)"

work="build-sanitize/fuzz/$target-corpus"
mkdir -p "$work"
cd build-sanitize/fuzz
export ASAN_OPTIONS=detect_leaks=1
# Each input gets 10 s and 2 GB, as the tools promise for any file.
"./$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
  -print_final_stats=1 "$target-corpus" "${seeds[@]/#/../../}"
