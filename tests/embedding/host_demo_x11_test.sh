#!/usr/bin/env bash
# The demo host with the real control edition on a private X server: the
# program's window sits inside the host's, shows the widget's document
# without menu and toolbox, is reused by a second widget, closes its
# document and waits when the widget hides, hands a save in the program
# back to the host's N, and goes, with the widgets' files, when the last
# widget goes.
# Usage: host_demo_x11_test.sh VELHOSTDEMO VEL5CR5 DOCUMENT X11-TEST-TOOL
set -euo pipefail
demo=$1 program=$2 document=$3 x11_tool=$4

# shellcheck source=../support/x11_script_lib.sh
source "$(dirname "$0")/../support/x11_script_lib.sh"
require_x11_tools

work=$(mktemp -d)
xvfb_pid=
demo_pid=
holder_pid=
desktop_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null || true
  [ -n "$desktop_pid" ] && kill "$desktop_pid" 2>/dev/null || true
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

# A display number nobody uses.
start_private_xvfb 141 199 "$work/xvfb.log"

contract() { # request
  local socket
  socket=$(xprop -id "$program_window" _VELORA_CONTRACT | sed -n 's/.*= "\(.*\)"/\1/p')
  "$x11_tool" contract "$socket" "$1"
}
absolute() { # window X|Y
  xwininfo -id "$1" | awk -v axis="$2" '$0 ~ "Absolute upper-left " axis ":" { print $4 }'
}

# The host's script lines go through a pipe held open for the whole run.
mkfifo "$work/in"
sleep 100000 >"$work/in" &
holder_pid=$!
ask() { # line -> the demo's answer
  local answered
  answered=$(wc -l <"$work/demo.out")
  echo "$1" >"$work/in"
  wait_for '[ "$(wc -l <"$work/demo.out")" -gt '"$answered"' ]'
  sed -n "$((answered + 1))p" "$work/demo.out"
}

cp "$document" "$work/one.vel"
cp "$document" "$work/two.vel"
"$demo" --program "$program" --host-file "$work/host.dat" "$work/one.vel" "$work/two.vel" \
  <"$work/in" >"$work/demo.out" 2>"$work/demo.err" &
demo_pid=$!

# 1. The program shows the first widget's document inside the host.
wait_for 'kill -0 "$demo_pid" && [ -n "$(window_of_class Vel5MainWin)" ]'
program_window=$(window_of_class Vel5MainWin)
program_pid=$(pid_of "$program_window")
wait_for '[ "$(pid_of "$(toplevel_of "$program_window")")" = "$demo_pid" ]'
xwininfo -id "$program_window" | grep -q IsViewable || fail "the program's window does not show"
wait_for '[ "$(contract state)" = "state menu=0 toolbox=0 status=0 pagebars=1 documents=1 scrollbars=0" ]'
[ "$(ask program)" = "program pid=$program_pid folder=$(sed -n 's/.*folder=//p' <<<"$(ask program)")" ] ||
  fail "the host drives another program than the one in its window"
folder=$(ask program | sed -n 's/.*folder=//p')
[ "$(stat -c %a "$folder")" = 700 ] || fail "the private folder is open to others"
[ "$(readlink "/proc/$program_pid/cwd")" = "$folder" ] || fail "the program does not run in the private folder"

# 2. The second widget reuses the program.
[ "$(ask 'tab 1')" = ok ] || fail "tab"
sleep 1
[ "$(contract state)" = "state menu=0 toolbox=0 status=0 pagebars=1 documents=1 scrollbars=0" ] ||
  fail "second widget: $(contract state)"
[ "$(window_of_class Vel5MainWin)" = "$program_window" ] || fail "a second program window"
[ "$(pgrep -c -f "^$(realpath "$program")")" = 1 ] || fail "a second program was started"
[ "$(pid_of "$(toplevel_of "$program_window")")" = "$demo_pid" ] || fail "the window left the host"

# 3. Hiding the widget closes its document; the program waits.
[ "$(ask 'hide 1')" = ok ] || fail "hide"
wait_for '[ "$(contract state)" = "state menu=0 toolbox=0 status=0 pagebars=1 documents=0 scrollbars=0" ]'
kill -0 "$program_pid" || fail "the program ended when the widget hid"

# 4. Saving in the program gives the host new N: the widget keeps its
#    document's bytes, shows them from its private copy, and the user
#    changes the document and presses Ctrl+S.
[ "$(ask 'embed 1 1')" = ok ] || fail "embed"
before=$(ask save)
[ "$(ask 'show 1')" = ok ] || fail "show"
wait_for '[ "$(contract state)" = "state menu=0 toolbox=0 status=0 pagebars=1 documents=1 scrollbars=0" ]'
copy=$(ask 'copy 1' | sed 's/^copy //')
[ -f "$copy" ] || fail "no private copy at $copy"
x=$(absolute "$program_window" X)
y=$(absolute "$program_window" Y)
# The sample's vertex A, dragged a little; then saved.
"$x11_tool" drag $((x + 300)) $((y + 420)) $((x + 340)) $((y + 454))
sleep 0.3
"$x11_tool" ctrl s
wait_for '[ "$(ask "dirty 1")" = "dirty 1" ]'
after=$(ask save)
[ "$after" != "$before" ] || fail "the host's N did not change: $after"
cmp -s "$document" "$work/two.vel" || fail "the user's own file was written"

# 5. The control's keys: Ctrl+Alt+M flips the program's menu whether the
#    host or the program has the keyboard, Ctrl+Alt+Page Down asks the host
#    for its next slide, and nothing happens once another window has the
#    keyboard. A key the desktop holds is reported. In full screen the floating toolbar waits at the top edge,
#    comes down under the pointer, and its menu button works.
host_window=$(toplevel_of "$program_window")
"$x11_tool" focus root # the host lets its keys go
sleep 0.5
"$x11_tool" holdkey Left 20 >"$work/holder.out" &
desktop_pid=$!
wait_for 'grep -q held "$work/holder.out"'
"$x11_tool" focus "$host_window"
sleep 0.5
"$x11_tool" ctrlalt m
wait_for '[ "$(contract state)" = "state menu=1 toolbox=0 status=0 pagebars=1 documents=1 scrollbars=0" ]'
"$x11_tool" focus "$program_window"
sleep 0.5
"$x11_tool" ctrlalt m
wait_for '[ "$(contract state)" = "state menu=0 toolbox=0 status=0 pagebars=1 documents=1 scrollbars=0" ]'
wait_for 'grep -q "keys refused 1" "$work/demo.err"'
kill "$desktop_pid" 2>/dev/null || true
"$x11_tool" ctrlalt Next
wait_for 'grep -q "slide next" "$work/demo.err"'
"$x11_tool" focus root
sleep 0.5
"$x11_tool" ctrlalt m
"$x11_tool" ctrlalt Prior
sleep 1
[ "$(contract state)" = "state menu=0 toolbox=0 status=0 pagebars=1 documents=1 scrollbars=0" ] ||
  fail "the keys acted with another window in front"
grep -q "slide previous" "$work/demo.err" && fail "a slide turned with another window in front"
[ "$(ask 'toolbar 1')" = "toolbar hidden" ] || fail "a toolbar while the host is not full screen"
[ "$(ask 'fullhost 1')" = ok ] || fail "fullhost"
"$x11_tool" point 600 600 # the pointer away from the top edge
wait_for '[ "$(ask "toolbar 1")" = "toolbar 970 -65" ]'
"$x11_tool" point 1200 1 # the pointer touches the strip
wait_for '[ "$(ask "toolbar 1")" = "toolbar 970 -1" ]'
"$x11_tool" click 1010 28 # the menu button
wait_for '[ "$(contract state)" = "state menu=1 toolbox=0 status=0 pagebars=1 documents=1 scrollbars=0" ]'
[ "$(ask 'fullhost 0')" = ok ] || fail "fullhost 0"
wait_for '[ "$(ask "toolbar 1")" = "toolbar hidden" ]'

# 6. The widgets go: their files and then the program go with them.
[ "$(ask 'remove 1')" = ok ] || fail "remove"
[ ! -e "$copy" ] || fail "the removed widget's copy stayed"
kill -0 "$program_pid" || fail "the program ended with a widget left"
[ "$(ask 'remove 0')" = ok ] || fail "remove the last"
wait_for '! kill -0 "$program_pid"'
[ ! -e "$folder" ] || fail "the private folder stayed: $(ls -R "$folder")"
kill -0 "$demo_pid" || fail "the host ended"
echo "PASS"
