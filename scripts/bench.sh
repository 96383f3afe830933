#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the test run).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=build-bench BUILD_TYPE=Release scripts/build.sh -DVELORA_BUILD_BENCH=ON -DVELORA_BUILD_APP=OFF -DVELORA_BUILD_TESTS=OFF
for b in build-bench/bench/*_bench; do "$b" "$@"; done
