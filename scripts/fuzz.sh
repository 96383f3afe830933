#!/usr/bin/env bash
# Runs each fuzz target for a bounded number of inputs (FUZZ_RUNS, default
# 20000) and at most FUZZ_SECONDS (default 30), as many targets at a time as
# there are processors. The targets come from $FUZZ_BUILD_DIR when it is
# given (the test command's sanitized build), else they are built with
# clang into build-fuzz. What a target finds (crash-, leak-, timeout-, oom-
# files) goes to fuzz/artifacts/, which git ignores; see fuzz/README.md for
# what to do with it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${FUZZ_BUILD_DIR:-}"
if [ -z "$build_dir" ]; then
  build_dir=build-fuzz
  CC=clang CXX=clang++ BUILD_DIR="$build_dir" BUILD_TYPE=Debug scripts/build.sh \
    -DVELORA_FUZZ=ON -DVELORA_BUILD_APP=OFF -DVELORA_BUILD_TESTS=OFF
fi
mkdir -p fuzz/artifacts

# fuzz_one TARGET: one target's run; its log is kept in fuzz/artifacts/.
fuzz_one() {
  local target="$1"
  local name
  name="$(basename "$target")"
  # A seed corpus in fuzz/corpus/<name without _fuzz> is read (seeds may be
  # longer than 512 bytes); new inputs go to a scratch folder so the seeds
  # stay as they are.
  local corpus=() max_len=512 scratch=""
  if [ -d "fuzz/corpus/${name%_fuzz}" ]; then
    scratch="$(mktemp -d)"
    corpus=("$scratch" "fuzz/corpus/${name%_fuzz}")
    max_len=4096
  fi
  local status=0
  "$target" ${corpus[@]+"${corpus[@]}"} -runs="${FUZZ_RUNS:-20000}" \
    -max_total_time="${FUZZ_SECONDS:-30}" -max_len="$max_len" -seed=1 \
    -artifact_prefix="fuzz/artifacts/$name-" >"fuzz/artifacts/$name.log" 2>&1 || status=$?
  [ -z "$scratch" ] || rm -rf "$scratch"
  if [ "$status" -ne 0 ]; then
    tail -n 20 "fuzz/artifacts/$name.log"
    echo "fuzz: $name failed; the input is in fuzz/artifacts/, the log in fuzz/artifacts/$name.log"
    return 1
  fi
  echo "fuzz: $name: $(tail -n 1 "fuzz/artifacts/$name.log")"
}
export -f fuzz_one

targets=("$build_dir"/fuzz/*_fuzz)
[ -x "${targets[0]}" ] || { echo "fuzz: no targets in $build_dir/fuzz"; exit 1; }
printf '%s\0' "${targets[@]}" | xargs -0 -n 1 -P "${JOBS:-$(nproc)}" bash -c 'fuzz_one "$1"' _
