#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the test run).
set -euo pipefail
cd "$(dirname "$0")/.."
# The painting and start-up benchmarks need no display.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
BUILD_DIR=build-bench BUILD_TYPE=Release scripts/build.sh -DVELORA_BUILD_BENCH=ON -DVELORA_BUILD_TESTS=OFF
for b in build-bench/bench/*_bench; do "$b" "$@"; done
