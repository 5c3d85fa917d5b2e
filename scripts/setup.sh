#!/usr/bin/env bash
# Installs what the build needs on Debian 12, then configures and builds.
#   scripts/setup.sh            the normal build in build/
#   scripts/setup.sh --all      also the sanitizer build in build-asan/
#   scripts/setup.sh --product  the normal build in build/ without tests and benchmarks
#   scripts/setup.sh --fuzz     only the fuzz targets, with clang, in build-fuzz/
# KERVO_WERROR=ON makes every warning an error (the test command sets it).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config python3
          libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev zlib1g-dev libfreetype-dev libdxflib-dev
          fonts-dejavu-core fonts-liberation2 fonts-wqy-microhei)
# clang and its libFuzzer runtime serve the fuzz build only.
[ "${1:-}" = "--fuzz" ] && packages+=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" = "--fuzz" ] && exec fuzz/build.sh

jobs=$(nproc)
werror=-DKERVO_WERROR=${KERVO_WERROR:-OFF}
# Both options are given every time: build/ may have been configured by the other command.
parts=(-DKERVO_TESTS=ON -DKERVO_BENCH=ON)
[ "${1:-}" = "--product" ] && parts=(-DKERVO_TESTS=OFF -DKERVO_BENCH=OFF)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" "${parts[@]}" >/dev/null
cmake --build build -j "$jobs"
if [ "${1:-}" = "--all" ]; then
  # Per-series tests of two series only (README: "Tests in two builds").
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKERVO_SANITIZE=ON -DKERVO_BENCH=OFF "$werror" \
    "-DKERVO_TEST_SERIES=9;14" >/dev/null
  cmake --build build-asan -j "$jobs"
fi
