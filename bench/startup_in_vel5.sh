#!/usr/bin/env bash
# Times start-up to the first paint under Xvfb: vel5 opening the triangle
# sample (VELORA_FIRST_PAINT_PROBE=1 makes it say "first paint" once a
# sketch view has painted) beside the empty Qt main window of the bench
# folder (the same probe), alternately, each start in a fresh home and
# runtime folder. Prints each program's median and the ratio of the two,
# the same for the processor time each has used by then (its threads that
# are still running; steadier than the wall time on a busy machine), and
# the shared libraries each has mapped at its first paint.
#
#   bench/startup_in_vel5.sh [runs]
#
# Environment: BUILD_DIR (build), VEL5_STARTUP_DISPLAY (:95), VEL5_COMPARE
# (another vel5, e.g. one built before a change: it takes its turn too and
# gets its own median and ratio).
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

# One start: microseconds from the start to the "first paint" line and
# microseconds of processor time by then; the program is then ended. With
# LIBS set, the libraries mapped at that moment go to that file instead.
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
  local cpu
  cpu=$(cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s / 1000}')
  if [ -n "${LIBS:-}" ]; then
    grep -o '/[^ ]*\.so[^ ]*' "/proc/$pid/maps" | sort -u >"$LIBS" || true
  fi
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  echo "$(((t1 - t0) / 1000)) $cpu"
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

vel5=("$build/src/app/vel5" "$sample")
empty=("$build/bench/empty_window")
compare=()
[ -n "${VEL5_COMPARE:-}" ] && compare=("$VEL5_COMPARE" "$sample")
# One start of each first, untimed: the file cache warm for all.
start_once "${vel5[@]}" >/dev/null
start_once "${empty[@]}" >/dev/null
[ ${#compare[@]} -eq 0 ] || start_once "${compare[@]}" >/dev/null
: >"$work/vel5.us"
: >"$work/empty.us"
: >"$work/compare.us"
for _ in $(seq "$runs"); do
  start_once "${vel5[@]}" >>"$work/vel5.us"
  start_once "${empty[@]}" >>"$work/empty.us"
  [ ${#compare[@]} -eq 0 ] || start_once "${compare[@]}" >>"$work/compare.us"
done
LIBS="$work/vel5.libs" start_once "${vel5[@]}" >/dev/null
LIBS="$work/empty.libs" start_once "${empty[@]}" >/dev/null

v=$(cut -d' ' -f1 "$work/vel5.us" | median)
e=$(cut -d' ' -f1 "$work/empty.us" | median)
vc=$(cut -d' ' -f2 "$work/vel5.us" | median)
ec=$(cut -d' ' -f2 "$work/empty.us" | median)
echo "vel5 to first paint:         median $((v / 1000)) ms, processor $((vc / 1000)) ms ($runs starts)"
echo "empty Qt window, same probe: median $((e / 1000)) ms, processor $((ec / 1000)) ms"
awk -v v="$v" -v e="$e" -v vc="$vc" -v ec="$ec" \
  'BEGIN {printf "ratio: %.2f (processor %.2f)\n", v / e, vc / ec}'
if [ ${#compare[@]} -ne 0 ]; then
  c=$(cut -d' ' -f1 "$work/compare.us" | median)
  cc=$(cut -d' ' -f2 "$work/compare.us" | median)
  echo "$VEL5_COMPARE to first paint: median $((c / 1000)) ms, processor $((cc / 1000)) ms"
  awk -v c="$c" -v e="$e" -v cc="$cc" -v ec="$ec" \
    'BEGIN {printf "its ratio: %.2f (processor %.2f)\n", c / e, cc / ec}'
fi
echo "libraries mapped at first paint: vel5 $(wc -l <"$work/vel5.libs"), empty window $(wc -l <"$work/empty.libs")"
if [ -n "${VEL5_STARTUP_LIST:-}" ]; then
  echo "vel5's beyond the empty window's:"
  comm -23 <(xargs -n1 basename <"$work/vel5.libs" | sort) \
    <(xargs -n1 basename <"$work/empty.libs" | sort) | sed 's/^/  /'
fi
