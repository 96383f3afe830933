# Shell helpers of the end-to-end tests that run the program on a private
# X server. Sourced; the sourcing script defines `fail MESSAGE`.

# Exits with the skip code when an X11 tool is missing.
require_x11_tools() {
  local tool
  for tool in Xvfb xwininfo xprop xdpyinfo; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
}

# Starts Xvfb on the first display number from FIRST to LAST that nobody
# uses, sets DISPLAY and xvfb_pid; further arguments go to Xvfb. The log
# goes to LOG.
start_private_xvfb() { # first last log [xvfb arguments...]
  local first=$1 last=$2 log=$3 n
  shift 3
  xvfb_pid=
  for n in $(seq "$first" "$last"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: the server must not restart when its last client leaves,
    # which between the checks can be a moment before the next one comes.
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset "$@" >"$log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 200); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
    # Our own server answers, not one that took the number first.
    kill -0 "$xvfb_pid" 2>/dev/null && xdpyinfo >/dev/null 2>&1 && return 0
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  fail "no X server could be started"
}

# Polls a command until it succeeds, for up to 60 seconds.
wait_for() {
  for _ in $(seq 600); do
    if eval "$1" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}

window_of_class() { # class
  # A window that goes while the tree is read fails the whole query: read
  # it again.
  local tree
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    if tree=$(xwininfo -root -tree 2>/dev/null); then
      awk -v c="\"$1\")" '$0 ~ c { print $1; exit }' <<<"$tree"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

parent_of() { # window
  xwininfo -children -id "$1" | awk '/Parent window id:/ { print $4; exit }'
}

root_window() {
  xwininfo -root | awk '/Window id:/ { print $4; exit }'
}

toplevel_of() { # window
  local window=$1 parent root
  root=$(root_window)
  while parent=$(parent_of "$window" 2>/dev/null) && [ -n "$parent" ] && [ "$parent" != "$root" ]; do
    window=$parent
  done
  [ -n "$parent" ] && echo "$window"
}

pid_of() { # window
  [ -n "$1" ] && xprop -id "$1" _NET_WM_PID 2>/dev/null | awk '{ print $3 }'
}
