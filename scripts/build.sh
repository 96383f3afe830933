#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR) with Ninja, on $JOBS
# parallel jobs (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."
"$PWD/scripts/setup.sh"
BUILD_DIR="${BUILD_DIR:-build}"
# The compiler cache is shared by every checkout on the machine: paths are
# hashed relative to the checkout, not by where it lies.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros,include_file_mtime,include_file_ctime}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}"
