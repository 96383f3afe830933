#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded number of
# inputs (FUZZ_RUNS, default 20000) and at most FUZZ_SECONDS (default 30).
# What a target finds (crash-, leak-, timeout-, oom- files) goes to
# fuzz/artifacts/, which git ignores; see fuzz/README.md for what to do
# with it.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ BUILD_DIR=build-fuzz BUILD_TYPE=Debug scripts/build.sh \
  -DVELORA_FUZZ=ON -DVELORA_BUILD_APP=OFF -DVELORA_BUILD_TESTS=OFF
mkdir -p fuzz/artifacts
for target in build-fuzz/fuzz/*_fuzz; do
  name="$(basename "$target")"
  # A seed corpus in fuzz/corpus/<name without _fuzz> is read (seeds may be
  # longer than 512 bytes); new inputs go to a scratch folder so the seeds
  # stay as they are.
  corpus=()
  max_len=512
  if [ -d "fuzz/corpus/${name%_fuzz}" ]; then
    corpus=("$(mktemp -d)" "fuzz/corpus/${name%_fuzz}")
    max_len=4096
  fi
  echo "fuzz: $name"
  if ! "$target" ${corpus[@]+"${corpus[@]}"} -runs="${FUZZ_RUNS:-20000}" \
    -max_total_time="${FUZZ_SECONDS:-30}" -max_len="$max_len" -seed=1 \
    -artifact_prefix="fuzz/artifacts/$name-" >"fuzz/artifacts/$name.log" 2>&1; then
    tail -n 20 "fuzz/artifacts/$name.log"
    echo "fuzz: $name failed; the input is in fuzz/artifacts/, the log in fuzz/artifacts/$name.log"
    exit 1
  fi
  tail -n 1 "fuzz/artifacts/$name.log"
done
