#!/usr/bin/env bash
# Two starts of the program on one private X server: the second start with
# the document the first has open hands it over; the first says it opens a
# copy, and once that message is answered it shows the copy and runs on
# with both documents. A start on another display of the same user runs a
# program of its own.
# Usage: double_open_x11_test.sh VEL5 DOCUMENT X11-TEST-TOOL
set -euo pipefail
program=$1 document=$2 x11_tool=$3

# shellcheck source=../support/x11_script_lib.sh
source "$(dirname "$0")/../support/x11_script_lib.sh"
require_x11_tools

work=$(mktemp -d)
xvfb_pid=
other_xvfb=
first_pid=
other_pid=
cleanup() {
  [ -n "$first_pid" ] && kill -9 "$first_pid" 2>/dev/null || true
  [ -n "$other_pid" ] && kill -9 "$other_pid" 2>/dev/null || true
  for server in "$xvfb_pid" "$other_xvfb"; do
    [ -n "$server" ] || continue
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/config" "$work/data" "$work/run" "$work/tmp"
chmod 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
unset QT_QPA_PLATFORM VELORA_START_HIDDEN

exec 3>&1
fail() {
  echo "FAIL: $*" >&3
  for log in "$work"/*.err; do
    [ -f "$log" ] && sed "s|^|$(basename "$log"): |" "$log" >&3
  done
  exit 1
}

start_private_xvfb 201 259 "$work/xvfb.log"
contract() { # request
  local socket
  socket=$(xprop -id "$main_window" _VELORA_CONTRACT | sed -n 's/.*= "\(.*\)"/\1/p')
  "$x11_tool" contract "$socket" "$1"
}
# The top-level windows of a process that show, other than its main window
# and those that showed before (the start-up picture).
before=
dialogs_of() { # pid
  local window
  for window in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
    [ "$window" = "$main_window" ] && continue
    grep -qw -- "$window" <<<"$before" && continue
    [ "$(pid_of "$window")" = "$1" ] || continue
    xwininfo -id "$window" 2>/dev/null | grep -q IsViewable && echo "$window"
  done
}

cp "$document" "$work/a.vel"
cd "$work"
"$program" a.vel 2>"$work/first.err" &
first_pid=$!
wait_for '[ -n "$(window_of_class Vel5MainWin)" ]'
main_window=$(window_of_class Vel5MainWin)
[ "$(pid_of "$main_window")" = "$first_pid" ] || fail "the main window is not the first start's"
wait_for '[ "$(contract state | sed -n "s/.*documents=\([0-9]*\).*/\1/p")" = 1 ]'
before=$(xwininfo -root -children | awk '/^ +0x/ { print $1 }')

# The second start hands the open document over and ends.
"$program" a.vel 2>"$work/second.err" || fail "the second start failed"
wait_for '[ -n "$(dialogs_of "$first_pid")" ]'
message=$(dialogs_of "$first_pid")
# The message is answered: the running copy goes on and opens the copy.
"$x11_tool" close "$message"
wait_for '[ "$(contract state | sed -n "s/.*documents=\([0-9]*\).*/\1/p")" = 2 ]'
kill -0 "$first_pid" || fail "the running copy ended when the message was answered"
sleep 0.5
kill -0 "$first_pid" || fail "the running copy ended after the message"

# Another display of the same user: a program of its own, which the first
# does not hear of.
first_display=$DISPLAY
xvfb_first=$xvfb_pid
start_private_xvfb 260 299 "$work/xvfb2.log"
other_xvfb=$xvfb_pid
xvfb_pid=$xvfb_first
"$program" 2>"$work/other.err" &
other_pid=$!
wait_for '[ -n "$(window_of_class Vel5MainWin)" ]'
[ "$(pid_of "$(window_of_class Vel5MainWin)")" = "$other_pid" ] ||
  fail "the start on the second display has no window there"
kill -0 "$other_pid" || fail "the start on the second display ended"
export DISPLAY=$first_display
[ "$(contract state | sed -n "s/.*documents=\([0-9]*\).*/\1/p")" = 2 ] || fail "the first program got a document"

# Both end in order on a quit signal: nothing is modified.
kill -TERM "$first_pid" "$other_pid"
wait "$first_pid" || fail "the first program ended with $?"
first_pid=
wait "$other_pid" || fail "the second program ended with $?"
other_pid=
echo "PASS"
