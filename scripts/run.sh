#!/usr/bin/env bash
# Builds and starts the main program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/src/app/vel5 "$@"
