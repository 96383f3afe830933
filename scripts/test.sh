#!/usr/bin/env bash
# Builds everything and runs every test: the normal build (with the
# benchmarks, built but not run; optimised as Release is) and its tests;
# one sanitized build with clang (AddressSanitizer, UndefinedBehaviorSanitizer
# and the fuzzers' coverage) that runs the portable libraries' tests and a
# short run of each fuzz target; and the engine and values libraries (the worker pool's
# threads) and the repaint's band replay under ThreadSanitizer. At the end,
# each stage's wall and CPU time and the compiler cache's hits.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
"$PWD/scripts/setup.sh"
# shellcheck source=scripts/stages.sh
source scripts/stages.sh
jobs="$(nproc)"

# At Release's optimisation level, with line tables and NDEBUG as always:
# g++ finds some faults (-Wrestrict, -Warray-bounds) only at -O3, and a
# Release build must not be the first to meet them.
stage "build" scripts/build.sh -DVELORA_BUILD_BENCH=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O3 -g1 -DNDEBUG"
stage "tests" ctest --test-dir build --output-on-failure --parallel "$jobs"

# The fuzz targets and the sanitized tests share one build.
# Optimised a little and with line tables only: the sanitizers' reports keep
# their file and line, and the tests and fuzzers run several times faster.
stage "sanitized build" env CC=clang CXX=clang++ BUILD_DIR=build-san BUILD_TYPE=Debug \
  scripts/build.sh -DVELORA_SANITIZE=ON -DVELORA_FUZZ=ON -DVELORA_BUILD_APP=OFF \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only"
stage "sanitized tests" env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-san --output-on-failure --parallel "$jobs"
# Each reader of outside bytes gets a short fuzzing run.
stage "fuzz" env FUZZ_RUNS="${FUZZ_RUNS:-20000}" FUZZ_BUILD_DIR=build-san scripts/fuzz.sh

# A lean build: the engine, constructions and values libraries with the
# engine and values tests, and the render and view tests that play bands on
# threads (only the threaded sources of render and view are instrumented;
# their other sources match the normal build's and come from the cache).
stage "tsan build" env BUILD_DIR=build-tsan scripts/build.sh -DVELORA_TSAN=ON -DVELORA_BUILD_APP=OFF
stage "tsan tests" env TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir build-tsan --output-on-failure --parallel "$jobs"

stage_summary
