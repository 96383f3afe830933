#!/usr/bin/env bash
# A runner whose package is damaged says so in a message box; a quit
# signal while the box is up ends it, as it ends a run.
# Usage: runner_message_term_x11_test.sh VELBOOTPRO
set -euo pipefail
runner=$1

# shellcheck source=../support/x11_script_lib.sh
source "$(dirname "$0")/../support/x11_script_lib.sh"
require_x11_tools

work=$(mktemp -d)
xvfb_pid=
runner_pid=
cleanup() {
  [ -n "$runner_pid" ] && kill -9 "$runner_pid" 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/run" "$work/tmp"
chmod 700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
unset QT_QPA_PLATFORM

exec 3>&1
fail() {
  echo "FAIL: $*" >&3
  exit 1
}

start_private_xvfb 360 399 "$work/xvfb.log"

# The stub alone: no package follows it.
cp "$runner" "$work/broken"
"$work/broken" >"$work/runner.log" 2>&1 &
runner_pid=$!
shown() {
  local window
  for window in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
    [ "$(pid_of "$window")" = "$runner_pid" ] || continue
    xwininfo -id "$window" 2>/dev/null | grep -q IsViewable && return 0
  done
  return 1
}
wait_for shown
kill -TERM "$runner_pid"
for _ in $(seq 50); do
  kill -0 "$runner_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$runner_pid" 2>/dev/null && fail "the runner ignored SIGTERM with its message up"
wait "$runner_pid" || true
runner_pid=
grep -q "本课件运行出错" "$work/runner.log" || fail "no message: $(cat "$work/runner.log")"
echo "PASS"
