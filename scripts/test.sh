#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, a short run of
# each fuzz target, then the engine libraries again under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the engine and values libraries under
# ThreadSanitizer (the worker pool's threads).
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

# The benchmarks are built too (not run), so they keep up with the code.
scripts/build.sh -DVELORA_BUILD_BENCH=ON
(cd build && ctest --output-on-failure --parallel "$(nproc)")

# Each reader of outside bytes gets a short fuzzing run.
FUZZ_RUNS="${FUZZ_RUNS:-20000}" scripts/fuzz.sh

BUILD_DIR=build-asan BUILD_TYPE=Debug scripts/build.sh -DVELORA_SANITIZE=ON -DVELORA_BUILD_APP=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure --parallel "$(nproc)")

# A lean build: only the engine, constructions and values libraries and the
# engine and values tests.
BUILD_DIR=build-tsan scripts/build.sh -DVELORA_TSAN=ON -DVELORA_BUILD_APP=OFF
# Each program runs once as a whole: a sanitized process is slow to start,
# too slow to start one per test.
for t in build-tsan/tests/engine/engine_tests build-tsan/tests/values/values_tests; do
  TSAN_OPTIONS=halt_on_error=1 "$t"
done
