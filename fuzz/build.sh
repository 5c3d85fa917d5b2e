#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz/ with clang, libFuzzer and the address and
# undefined-behaviour sanitizers: only the targets and what they link.
#   fuzz/build.sh            (clang comes with scripts/setup.sh --fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DKERVO_FUZZ=ON -DKERVO_TESTS=OFF -DKERVO_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "${KERVO_JOBS:-$(nproc)}" --target fuzz_targets
