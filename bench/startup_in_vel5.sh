#!/usr/bin/env bash
# Times start-up to the first paint under Xvfb: vel5 opening the triangle
# sample (VELORA_FIRST_PAINT_PROBE=1 makes it say "first paint" once a
# sketch view has painted) beside the empty Qt main window of the bench
# folder (the same probe), alternately, each start in a fresh home and
# runtime folder. Prints each program's median and the ratio of the two,
# and the shared libraries each has mapped at its first paint.
#
#   bench/startup_in_vel5.sh [runs]
#
# Environment: BUILD_DIR (build), VEL5_STARTUP_DISPLAY (:95).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-15}"
build="${BUILD_DIR:-build}"
display="${VEL5_STARTUP_DISPLAY:-:95}"
sample="$PWD/samples/triangle.vel"
work="$(mktemp -d)"
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# One start: microseconds from the start to the "first paint" line; the
# program is then ended. With LIBS set, the libraries mapped at that
# moment go to that file instead.
start_once() {
  local home="$work/h$RANDOM$RANDOM"
  mkdir -m 700 -p "$home/home" "$home/run"
  local t0 t1 line
  t0=$(date +%s%N)
  coproc PROGRAM {
    HOME="$home/home" XDG_RUNTIME_DIR="$home/run" VELORA_FIRST_PAINT_PROBE=1 exec "$@" 2>/dev/null
  }
  local pid=$PROGRAM_PID
  while IFS= read -r line <&"${PROGRAM[0]}"; do
    [ "$line" = "first paint" ] && break
  done
  t1=$(date +%s%N)
  if [ -n "${LIBS:-}" ]; then
    grep -o '/[^ ]*\.so[^ ]*' "/proc/$pid/maps" | sort -u >"$LIBS" || true
  fi
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  echo $(((t1 - t0) / 1000))
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

vel5=("$build/src/app/vel5" "$sample")
empty=("$build/bench/empty_window")
# One start of each first, untimed: the file cache warm for both.
start_once "${vel5[@]}" >/dev/null
start_once "${empty[@]}" >/dev/null
: >"$work/vel5.us"
: >"$work/empty.us"
for _ in $(seq "$runs"); do
  start_once "${vel5[@]}" >>"$work/vel5.us"
  start_once "${empty[@]}" >>"$work/empty.us"
done
LIBS="$work/vel5.libs" start_once "${vel5[@]}" >/dev/null
LIBS="$work/empty.libs" start_once "${empty[@]}" >/dev/null

v=$(median <"$work/vel5.us")
e=$(median <"$work/empty.us")
echo "vel5 to first paint:         median $((v / 1000)) ms ($runs starts)"
echo "empty Qt window, same probe: median $((e / 1000)) ms"
awk -v v="$v" -v e="$e" 'BEGIN {printf "ratio: %.2f\n", v / e}'
echo "libraries mapped at first paint: vel5 $(wc -l <"$work/vel5.libs"), empty window $(wc -l <"$work/empty.libs")"
if [ -n "${VEL5_STARTUP_LIST:-}" ]; then
  echo "vel5's beyond the empty window's:"
  comm -23 <(xargs -n1 basename <"$work/vel5.libs" | sort) \
    <(xargs -n1 basename <"$work/empty.libs" | sort) | sed 's/^/  /'
fi
