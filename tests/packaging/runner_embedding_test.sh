#!/usr/bin/env bash
# End to end on a private X server: pack the sample document, run the
# package, and check from outside with the X11 tools that the program's
# window sits inside the runner's, that the bars are as the options say,
# that the tool hot key reaches the program, what happens to the program
# and document copies and the geometry file, that a package fills the
# screen unless it is windowed, that the program's questions and menus show
# above and beside the runner where they belong, that a run without saving
# closes without a question, and that the runner ends with the program.
# Usage: runner_embedding_test.sh PACKAGER VELBOOTPRO VEL5CR5 DOCUMENT X11-TEST-TOOL
set -euo pipefail
packager=$1 runner=$2 program=$3 document=$4 x11_tool=$5

# shellcheck source=../support/x11_script_lib.sh
source "$(dirname "$0")/../support/x11_script_lib.sh"
require_x11_tools

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  # The server first, gently, so that it removes its socket.
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  pkill -KILL -f "$work/" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/config" "$work/data" "$work/run" "$work/tmp"
chmod 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
unset QT_QPA_PLATFORM

# Failures reach the log even from a check whose output is silenced.
exec 3>&1
fail() {
  echo "FAIL: $*" >&3
  exit 1
}

# Standard keymaps give Ctrl+Alt+F1..F12 to terminal switching, which the
# server acts on before any client sees the key; the runner's hot keys need
# a keymap without it, as on a desktop that has switched it off.
cp -r /usr/share/X11/xkb "$work/xkb"
sed -i 's/srvr_ctrl(fkey2vt)/srvr_ctrl(no_srvr_keys)/' "$work/xkb/symbols/pc"

# A display number nobody uses.
start_private_xvfb 87 140 "$work/xvfb.log" -xkbdir "$work/xkb"

# The program image: the control edition, without debug data, padded to the
# length that packager and runner agree on.
length=$("$packager" --program-image-length)
cp "$program" "$work/program.img"
if command -v objcopy >/dev/null; then objcopy --strip-debug "$work/program.img"; fi
[ "$(stat -c %s "$work/program.img")" -le "$length" ] || fail "program larger than $length bytes"
truncate -s "$length" "$work/program.img"

pack() { # flags output
  "$packager" --no-packer --stub "$runner" --program "$work/program.img" --flags "$1" \
    "$document" "$2" >/dev/null || fail "packing with flags $1"
}

bars() { # window
  xprop -id "$1" _VELORA_BARS | sed -n 's/.*= "\(.*\)"/\1/p'
}

runner_alive() {
  kill -0 "$runner_pid" 2>/dev/null || fail "the runner ended: $(cat "$work/runner.log")"
}

start_package() { # path
  "$1" >"$work/runner.log" 2>&1 &
  runner_pid=$!
  wait_for 'runner_alive && [ -n "$(window_of_class Vel5MainWin)" ]'
  program_window=$(window_of_class Vel5MainWin)
  # The runner's window is the program window's top-level ancestor, and
  # it must belong to the runner's process and show. The program's window
  # may still be on its way there, so this is asked until it holds.
  wait_for 'runner_window=$(toplevel_of "$program_window") &&
    [ "$(pid_of "$runner_window")" = "$runner_pid" ] &&
    xwininfo -id "$runner_window" | grep -q IsViewable'
  program_pid=$(xprop -id "$program_window" _NET_WM_PID | awk '{ print $3 }')
}

# Waits until the program's bars are as given: the runner sends its
# requests one after another.
wait_for_bars() { # expected state
  for _ in $(seq 600); do
    if bars "$program_window" 2>/dev/null | grep -q "$1"; then return 0; fi
    sleep 0.1
  done
  fail "bars: $(bars "$program_window") instead of $1"
}

close_runner() {
  "$x11_tool" close "$runner_window"
  wait_for '! kill -0 "$program_pid"'
  wait_for '! kill -0 "$runner_pid"'
}

# One request over the program's contract socket, as a host sends it; the
# reply is printed.
contract() { # request
  local socket
  socket=$(xprop -id "$program_window" _VELORA_CONTRACT | sed -n 's/.*= "\(.*\)"/\1/p')
  "$x11_tool" contract "$socket" "$1"
}

# The program's windows that show on their own beside its main window
# (message boxes, menus), one id a line.
program_toplevels() {
  local window
  for window in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
    [ "$(pid_of "$window")" = "$program_pid" ] || continue
    xwininfo -id "$window" 2>/dev/null | grep -q IsViewable && echo "$window"
  done
  return 0
}

same_window() { # id id
  [ -n "$1" ] && [ -n "$2" ] && [ "$(printf '%d' "$1")" = "$(printf '%d' "$2")" ]
}

absolute() { # window X|Y
  xwininfo -id "$1" | awk -v axis="$2" '$0 ~ "Absolute upper-left " axis ":" { print $4 }'
}

# A question of the hosted program belongs to the runner's window and is
# kept above it, although the runner's window is kept on top.
expect_above_runner() { # window
  local transient
  transient=$(xprop -id "$1" WM_TRANSIENT_FOR | awk '{ print $NF }')
  same_window "$transient" "$runner_window" ||
    fail "the program's window $1 belongs to $transient, not to the runner's $runner_window"
  xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
    fail "the program's window $1 is not kept above: $(xprop -id "$1" _NET_WM_STATE)"
  # And it is: the display lists the topmost first.
  local first
  first=$(xwininfo -root -children | awk -v a="$1" -v b="$runner_window" \
    '$1 == a || $1 == b { print $1; exit }')
  same_window "$first" "$1" || fail "the program's window $1 is below the runner's"
}

# Changes the document: drags the sample's vertex A, which the full-screen
# packages show at (480, 390) in the program's window.
change_document() {
  local x y
  x=$(absolute "$program_window" X)
  y=$(absolute "$program_window" Y)
  "$x11_tool" drag $((x + 480)) $((y + 390)) $((x + 520)) $((y + 430))
}

# File > Quit of the built-in menus.
quit_command=36875

private=$TMPDIR/velora-$(id -u)

# A program copy of the same size left by another build must not be run.
mkdir -p "$private"
chmod 700 "$private"
head -c "$length" /dev/zero >"$private/Vel5cr5.exe"
chmod 700 "$private/Vel5cr5.exe"

# Only the program copy outlives a run.
expect_runs_gone() {
  [ -z "$(find "$private" -mindepth 1 ! -name Vel5cr5.exe)" ] ||
    fail "a run left files: $(ls -R "$private")"
}

# 1. Full screen with the default options: title bar, menu and toolbox hidden.
pack 101100010 "$work/lesson.exe"
start_package "$work/lesson.exe"
xprop -id "$runner_window" WM_CLASS | grep -q '"VelBootPro"' || fail "the runner's window class"
wait_for_bars "menu=0 toolbox=0 status=0 pagebars=1 documents=1"
"$x11_tool" hotkey 5
wait_for 'bars "$program_window" | grep -q "toolbox=1"'
"$x11_tool" hotkey 5
wait_for 'bars "$program_window" | grep -q "toolbox=0"'
[ -x "$private/Vel5cr5.exe" ] || fail "no program copy"
cmp -s "$private/Vel5cr5.exe" "$work/program.img" || fail "the program copy is not this package's"
# The document copy, in a folder of this run alone, is the packed document
# byte for byte, and it is what the program was started on.
copies=("$private"/run-*/lesson)
[ "${#copies[@]}" = 1 ] && [ -f "${copies[0]}" ] || fail "document copies: ${copies[*]}"
cmp -s "${copies[0]}" "$document" || fail "the document copy is not the packed document"
[ "$(stat -c %a "$(dirname "${copies[0]}")")" = 700 ] || fail "the run's folder is open to others"
tr '\0' '\n' <"/proc/$program_pid/cmdline" | grep -qxF "${copies[0]}" ||
  fail "the program was not started on the run's copy"
# Not windowed: the screen is the runner's, with no title bar of its own.
xprop -id "$runner_window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
  fail "not full screen: $(xprop -id "$runner_window" _NET_WM_STATE)"
xwininfo -id "$runner_window" | grep -q "Width: 1280" || fail "the runner does not fill the screen"
# A file that is not a document is refused at once; the program says why
# afterwards, above the runner.
printf 'shopping list\n' >"$work/notes.txt"
reply=$(contract "open $work/notes.txt") || fail "no answer to open while the message shows"
[ "$reply" = refused ] || fail "open of a file that is not a document: $reply"
wait_for '[ -n "$(program_toplevels)" ]'
box=$(program_toplevels | head -n 1)
expect_above_runner "$box"
"$x11_tool" close "$box"
wait_for '[ -z "$(program_toplevels)" ]'
# Without saving, a changed document closes without a question (the same
# change asks with saving, below).
change_document
close_runner
[ ! -e "$work/lesson.ini" ] || fail "a full-screen run wrote the geometry file"
expect_runs_gone

# 2. Full screen with saving: the question on closing a changed document
#    shows above the runner; the runner ends with the program.
pack 101100000 "$work/saving.exe"
start_package "$work/saving.exe"
change_document
"$x11_tool" close "$runner_window"
wait_for '[ -n "$(program_toplevels)" ]'
question=$(program_toplevels | head -n 1)
expect_above_runner "$question"
# SIGTERM would only ask to quit again behind the open question.
kill -KILL "$program_pid"
wait_for '! kill -0 "$program_pid"'
wait_for '! kill -0 "$runner_pid"'
expect_runs_gone

# 3. Windowed without scroll bars: the first run writes its geometry, a
#    later run reads it and leaves the file as it is. File > Quit ends the
#    program, and the runner with it.
pack 000010100 "$work/window.exe"
start_package "$work/window.exe"
wait_for_bars "menu=1 toolbox=1 status=0 pagebars=0 documents=1"
[ "$(contract "command $quit_command")" = ok ] || fail "quit"
wait_for '! kill -0 "$program_pid"'
wait_for '! kill -0 "$runner_pid"'
[ -f "$work/window.ini" ] || fail "the windowed run wrote no geometry file"
grep -q "有边框=0" "$work/window.ini" || fail "geometry file: $(cat "$work/window.ini")"
printf '[位置大小]\n左边界=10\n上边界=20\n宽度=640\n高度=480\n有边框=1\n' >"$work/window.ini"
cp "$work/window.ini" "$work/expected.ini"
start_package "$work/window.exe"
xwininfo -id "$runner_window" | grep -q "Width: 640" || fail "geometry not read"
# Moved, as a window manager moves it: the program's menus open under
# their titles where the program's window now is. The File title is the
# menu bar's first, after the document window's icon.
"$x11_tool" move "$runner_window" 300 200
wait_for '[ "$(absolute "$program_window" X)" -ge 300 ]'
program_x=$(absolute "$program_window" X)
program_y=$(absolute "$program_window" Y)
"$x11_tool" click $((program_x + 47)) $((program_y + 10))
wait_for '[ -n "$(program_toplevels)" ]'
menu=$(program_toplevels | head -n 1)
menu_x=$(absolute "$menu" X)
menu_y=$(absolute "$menu" Y)
[ "$menu_x" -ge $((program_x - 5)) ] && [ "$menu_x" -le $((program_x + 60)) ] &&
  [ "$menu_y" -ge $((program_y + 5)) ] && [ "$menu_y" -le $((program_y + 60)) ] ||
  fail "the File menu opened at $menu_x,$menu_y for a window at $program_x,$program_y"
"$x11_tool" click 5 1015
wait_for '[ -z "$(program_toplevels)" ]'
close_runner
cmp -s "$work/window.ini" "$work/expected.ini" || fail "an existing geometry file was rewritten"
expect_runs_gone

# 4. A package whose document cannot be read: the program says so and then
#    ends rather than leave an empty window over the screen; the runner
#    then says that the package could not run, and ends when that message
#    is closed.
printf 'shopping list\n' >"$work/garbage.vel"
"$packager" --no-packer --stub "$runner" --program "$work/program.img" --flags 101100010 \
  "$work/garbage.vel" "$work/garbage.exe" >/dev/null || fail "packing the garbage document"
"$work/garbage.exe" >"$work/runner.log" 2>&1 &
runner_pid=$!
wait_for 'program_pid=$(pgrep -n -f "^$private/Vel5cr5.exe") && [ -n "$(program_toplevels)" ]'
"$x11_tool" close "$(program_toplevels | head -n 1)"
wait_for '! kill -0 "$program_pid"'
runner_box() {
  local window
  for window in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
    [ "$(pid_of "$window")" = "$runner_pid" ] || continue
    xwininfo -id "$window" 2>/dev/null | grep -q IsViewable && echo "$window"
  done
  return 0
}
wait_for '[ -n "$(runner_box)" ]'
"$x11_tool" close "$(runner_box | head -n 1)"
wait_for '! kill -0 "$runner_pid"'
grep -q "本课件运行出错！！！" "$work/runner.log" || fail "the runner's message: $(cat "$work/runner.log")"
expect_runs_gone
echo "PASS"
