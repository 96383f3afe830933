#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, a short run of
# each fuzz target, then the engine libraries again under AddressSanitizer
# and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

scripts/build.sh
(cd build && ctest --output-on-failure --parallel "$(nproc)")

# Each reader of outside bytes gets a short fuzzing run.
FUZZ_RUNS="${FUZZ_RUNS:-20000}" scripts/fuzz.sh

BUILD_DIR=build-asan BUILD_TYPE=Debug scripts/build.sh -DVELORA_SANITIZE=ON -DVELORA_BUILD_APP=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure --parallel "$(nproc)")
