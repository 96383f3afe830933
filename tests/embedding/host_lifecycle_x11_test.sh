#!/usr/bin/env bash
# The program's life with the demo host on a private X server: a host that
# is killed takes the program and its private folder with it; a host that
# quits while the program shows a dialog ends at once, and so do the
# program and the folder.
# Usage: host_lifecycle_x11_test.sh VELHOSTDEMO VEL5CR5 DOCUMENT X11-TEST-TOOL
set -euo pipefail
demo=$1 program=$2 document=$3 x11_tool=$4

# shellcheck source=../support/x11_script_lib.sh
source "$(dirname "$0")/../support/x11_script_lib.sh"
require_x11_tools

work=$(mktemp -d)
xvfb_pid=
demo_pid=
holder_pid=
program_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill -9 "$demo_pid" 2>/dev/null || true
  [ -n "$program_pid" ] && kill -9 "$program_pid" 2>/dev/null || true
  [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/config" "$work/data" "$work/run" "$work/tmp"
chmod 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
unset QT_QPA_PLATFORM

exec 3>&1
fail() {
  echo "FAIL: $*" >&3
  [ -f "$work/demo.err" ] && sed 's/^/demo: /' "$work/demo.err" >&3
  exit 1
}

start_private_xvfb 300 359 "$work/xvfb.log"

ask() { # line -> the demo's answer
  local answered
  answered=$(wc -l <"$work/demo.out")
  echo "$1" >"$work/in"
  wait_for '[ "$(wc -l <"$work/demo.out")" -gt '"$answered"' ]'
  sed -n "$((answered + 1))p" "$work/demo.out"
}
# Starts the demo with one widget and waits for the program in it.
start_demo() {
  rm -f "$work/in"
  mkfifo "$work/in"
  sleep 100000 >"$work/in" &
  holder_pid=$!
  : >"$work/demo.out"
  "$demo" --program "$program" "$work/one.vel" <"$work/in" >"$work/demo.out" 2>"$work/demo.err" &
  demo_pid=$!
  wait_for 'kill -0 "$demo_pid" && [ -n "$(window_of_class Vel5MainWin)" ]'
  program_window=$(window_of_class Vel5MainWin)
  program_pid=$(pid_of "$program_window")
  folder=$(ask program | sed -n 's/.*folder=//p')
  [ -d "$folder" ] || fail "no private folder"
}
cp "$document" "$work/one.vel"

# 1. The host is killed: the program notices and goes, and so does the folder.
start_demo
kill -9 "$demo_pid"
wait "$demo_pid" 2>/dev/null || true
demo_pid=
kill "$holder_pid"
holder_pid=
wait_for '! kill -0 "$program_pid"'
program_pid=
[ ! -e "$folder" ] || fail "the private folder stayed after the host was killed"
[ -z "$(window_of_class Vel5MainWin)" ] || fail "a program window stayed"

# 2. The host quits while the program shows a dialog (its Open dialog).
start_demo
"$x11_tool" focus "$program_window"
sleep 0.5
"$x11_tool" ctrl o
dialogs() {
  local window
  for window in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
    [ "$(pid_of "$window")" = "$program_pid" ] || continue
    xwininfo -id "$window" 2>/dev/null | grep -q IsViewable && echo "$window"
  done
}
wait_for '[ -n "$(dialogs)" ]'
start=$(date +%s%N)
echo quit >"$work/in"
wait "$demo_pid" || fail "the host ended with $?"
demo_pid=
took=$((($(date +%s%N) - start) / 1000000))
[ "$took" -lt 6000 ] || fail "the host took $took ms to quit"
wait_for '! kill -0 "$program_pid"'
program_pid=
[ ! -e "$folder" ] || fail "the private folder stayed after the host quit"
echo "PASS (host quit in $took ms)"
