#!/usr/bin/env bash
# Set-up, both builds, and every test of both.
set -euo pipefail
cd "$(dirname "$0")/.."
KERVO_WERROR=ON scripts/setup.sh --all
jobs=$(nproc)
echo "== tests (normal build)"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600
echo "== tests (address and undefined-behaviour sanitizers)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 900
echo "== fuzz targets (30 seconds each)"
scripts/setup.sh --fuzz
fuzz/run.sh --ci
