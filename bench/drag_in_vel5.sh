#!/usr/bin/env bash
# Drags in the real program under Xvfb and prints the frames' times: vel5
# opens a 10 000-object document (make_sample --drag-grid) with
# VEL5_FRAME_TIMES=1, xdotool presses on its first point and moves the
# pointer in small steps for a few seconds, and the frames' recompute and
# paint times (and their sum) are summarised as median and maximum; the
# first frame is also shown alone, and the press's own work (the still
# bands made before the pointer moves).
#
#   bench/drag_in_vel5.sh [one|all]
#
# one: drags the first point (its chain of 100 objects follows);
# all: selects everything (Ctrl+A) first, so that all 10 000 objects move.
# Environment: BUILD_DIR (build), VEL5_DRAG_DISPLAY (:95), VEL5_DRAG_STEPS
# (120 pointer moves, 10 ms apart), VEL5_DRAG_SHOT (a PNG of the screen
# after the drag, when set), VEL5_DRAG_LOG (a copy of the frames' lines),
# VEL5_DRAG_REST (seconds the pointer rests on the point before the press,
# as a user's does: 0.3; 0 presses as it arrives). The still bands are made
# while the pointer rests ("rest") or at the press ("press").
set -euo pipefail
cd "$(dirname "$0")/.."
what="${1:-one}"
build="${BUILD_DIR:-build}"
display="${VEL5_DRAG_DISPLAY:-:95}"
steps="${VEL5_DRAG_STEPS:-120}"
rest="${VEL5_DRAG_REST:-0.3}"
work="$(mktemp -d)"
trap 'kill "${vel5:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tools/make_sample" --drag-grid "$work/grid.vel"
mkdir -m 700 -p "$work/home" "$work/run"
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# Appended, so that the log can be emptied while vel5 writes it.
VEL5_FRAME_TIMES=1 "$build/src/app/vel5" "$work/grid.vel" >>"$work/frames.log" 2>/dev/null &
vel5=$!
window=""
for _ in $(seq 100); do
  window="$(xdotool search --onlyvisible --name 'grid' 2>/dev/null | head -1 || true)"
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "vel5 showed no window" >&2; exit 1; }
xdotool windowmove "$window" 0 0 windowsize "$window" 1920 1200
sleep 3  # the first paint of 10 000 objects
xdotool key Escape  # the start-up window
# Xvfb runs no window manager: the window is given the focus, as a
# desktop gives it to the window the user works in (moves over an inactive
# window do not reach the sketch).
xdotool windowfocus "$window" 2>/dev/null || true
sleep 1
# The sketch's (50, 50) on the screen: the view's client area starts below
# the menu and tool bars and right of the toolbox (as a fresh home lays
# them out).
origin_x="${VEL5_VIEW_X:-55}"
origin_y="${VEL5_VIEW_Y:-23}"
x=$((origin_x + 50))
y=$((origin_y + 50))
if [ "$what" = all ]; then
  xdotool mousemove "$x" "$y" click 1
  xdotool key ctrl+a
  sleep 1
fi
: >"$work/frames.log"
xdotool mousemove "$x" "$y"
sleep "$rest"
xdotool mousedown 1
for i in $(seq "$steps"); do
  offset=$(((i % 40 < 20 ? i % 40 : 40 - i % 40) * 3))
  xdotool mousemove "$((x + offset))" "$((y + offset / 2))"
  sleep 0.01
done
xdotool mouseup 1
sleep 0.2
cp "$work/frames.log" "$work/drag.log"
[ -n "${VEL5_DRAG_LOG:-}" ] && cp "$work/drag.log" "$VEL5_DRAG_LOG"
[ -n "${VEL5_DRAG_SHOT:-}" ] && import -window root "$VEL5_DRAG_SHOT"
python3 - "$work/drag.log" "$what" "$rest" <<'EOF'
import statistics, sys
frames = []
press = 0.0
rest = 0.0
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) == 3 and f[0] == "press" and f[1] == "paint":
        press += float(f[2])
    if len(f) == 3 and f[0] == "rest" and f[1] == "paint":
        rest += float(f[2])
    if len(f) == 6 and f[0] == "frame" and f[2] == "recompute" and f[4] == "paint":
        frames.append((float(f[3]), float(f[5])))
if not frames:
    sys.exit("no frames reported")
total = [r + p for r, p in frames]
print(f"{sys.argv[2]}: pointer rested {sys.argv[3]} s: still bands {rest:.1f} ms while it rested, "
      f"press {press:.1f} ms; {len(frames)} frames; "
      f"first {total[0]:.1f} ms (recompute {frames[0][0]:.1f}, paint {frames[0][1]:.1f}); "
      f"over 16 ms: {sum(t > 16 for t in total)}, over 33 ms: {sum(t > 33 for t in total)}")
for name, values in (("recompute", [r for r, _ in frames]), ("paint", [p for _, p in frames]),
                     ("frame", total)):
    print(f"  {name:9} median {statistics.median(values):6.1f} ms  max {max(values):6.1f} ms")
EOF
