#!/usr/bin/env bash
# Times quitting the real program under Xvfb with a large document open:
# vel5 opens a 200 000-object document (make_sample --large-grid), paints
# it, and is asked to quit (SIGTERM, which quits as the Quit command does);
# the time from the request to the end of the process is the quit. The
# same with the triangle sample open is the same-run reference (the
# program's own fixed cost of quitting). Prints the medians of the wall
# time and of the processor time the program spends from the request on
# (perf stat; steadier on a busy machine).
#
#   bench/quit_in_vel5.sh [runs]
#
# Environment: BUILD_DIR (build), VEL5_QUIT_DISPLAY (:95), VEL5_QUIT_PERF
# (a file: one quit of the large document recorded by perf into it).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
build="${BUILD_DIR:-build}"
display="${VEL5_QUIT_DISPLAY:-:95}"
work="$(mktemp -d)"
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tools/make_sample" --large-grid "$work/large.vel"
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# One run: opens the document, waits for its first paint and a while for
# the whole paint, then prints the microseconds from the quit request to
# the end of the process, and the milliseconds of processor time the
# program used from just before the request (all its threads).
quit_once() {
  local home="$work/h$RANDOM$RANDOM"
  mkdir -m 700 -p "$home/home" "$home/run"
  local line t0 t1
  coproc PROGRAM {
    HOME="$home/home" XDG_RUNTIME_DIR="$home/run" VELORA_FIRST_PAINT_PROBE=1 \
      exec "$build/src/app/vel5" "$1" 2>/dev/null
  }
  local pid=$PROGRAM_PID
  local out="${PROGRAM[0]}"
  while IFS= read -r line <&"$out"; do
    [ "$line" = "first paint" ] && break
  done
  sleep "${2:-4}"
  local perf=""
  if [ -n "${3:-}" ]; then
    perf record -F 4000 --call-graph dwarf,16384 -o "$3" -p "$pid" >/dev/null 2>&1 &
    perf=$!
    sleep 1
  fi
  perf stat -e task-clock -x, -o "$home/cpu" -p "$pid" >/dev/null 2>&1 &
  local stat=$!
  sleep 0.3
  t0=$(date +%s%N)
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  t1=$(date +%s%N)
  [ -n "$perf" ] && wait "$perf" 2>/dev/null
  wait "$stat" 2>/dev/null || true
  local cpu
  cpu=$(awk -F, '/task-clock/ {printf "%d", $1}' "$home/cpu" 2>/dev/null)
  rm -rf "$home"
  echo "$(((t1 - t0) / 1000)) ${cpu:-0}"
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

: >"$work/large"
: >"$work/small"
for _ in $(seq "$runs"); do
  quit_once "$work/large.vel" 4 >>"$work/large"
  quit_once "$PWD/samples/triangle.vel" 1 >>"$work/small"
done
if [ -n "${VEL5_QUIT_PERF:-}" ]; then quit_once "$work/large.vel" 4 "$VEL5_QUIT_PERF" >/dev/null; fi
lw=$(cut -d' ' -f1 "$work/large" | median)
lc=$(cut -d' ' -f2 "$work/large" | median)
sw=$(cut -d' ' -f1 "$work/small" | median)
sc=$(cut -d' ' -f2 "$work/small" | median)
echo "quit with 200 000 objects open: median $((lw / 1000)) ms wall, $lc ms processor ($runs runs)"
echo "quit with the triangle open:    median $((sw / 1000)) ms wall, $sc ms processor (same run)"
