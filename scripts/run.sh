#!/usr/bin/env bash
# Builds and starts the main program; without arguments it opens the sample.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
if [ "$#" -eq 0 ]; then
  set -- samples/triangle.vel
fi
exec build/src/app/vel5 "$@"
