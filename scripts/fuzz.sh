#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded number of
# inputs (FUZZ_RUNS, default 20000).
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ BUILD_DIR=build-fuzz BUILD_TYPE=Debug scripts/build.sh \
  -DVELORA_FUZZ=ON -DVELORA_BUILD_APP=OFF -DVELORA_BUILD_TESTS=OFF
for target in build-fuzz/fuzz/*_fuzz; do
  echo "fuzz: $(basename "$target")"
  "$target" -runs="${FUZZ_RUNS:-20000}" -max_len=512 -seed=1 2>&1 | tail -n 1
done
