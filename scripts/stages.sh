# Runs the test command's stages and keeps each one's wall and CPU time
# (user and system, of every process the stage waited for), printed as a
# table by stage_summary together with the compiler cache's hits.
# Sourced by scripts/test.sh.

STAGE_TIMES="$(mktemp)"
trap 'rm -f "$STAGE_TIMES"' EXIT
ccache_before="$(ccache --print-stats 2>/dev/null || true)"

# stage NAME COMMAND...: runs the command; a failure ends the run (after
# the figures so far are printed).
stage() {
  local name="$1"
  shift
  echo "== $name"
  local status=0
  /usr/bin/time -f "%e %U %S" -o "$STAGE_TIMES.one" "$@" || status=$?
  if [ -s "$STAGE_TIMES.one" ]; then
    printf '%s %s\n' "${name// /_}" "$(tail -n 1 "$STAGE_TIMES.one")" >>"$STAGE_TIMES"
  fi
  rm -f "$STAGE_TIMES.one"
  if [ "$status" -ne 0 ]; then
    stage_summary
    echo "== $name failed"
    exit "$status"
  fi
}

# ccache_stat STATS KEY: the number of KEY in --print-stats output, 0 when absent.
ccache_stat() {
  printf '%s\n' "$1" | awk -v key="$2" '$1 == key { n = $2 } END { print n + 0 }'
}

stage_summary() {
  echo
  echo "stage                wall s    user s     sys s   CPU min"
  awk '{ cpu = ($3 + $4) / 60; tw += $2; tc += cpu; gsub("_", " ", $1);
         printf "%-18s %8.0f %9.0f %9.0f %9.1f\n", $1, $2, $3, $4, cpu }
       END { printf "%-18s %8.0f %29.1f\n", "total", tw, tc }' "$STAGE_TIMES"
  local after
  after="$(ccache --print-stats 2>/dev/null || true)"
  [ -n "$after" ] || return 0
  local hits=0 key
  for key in direct_cache_hit preprocessed_cache_hit; do
    hits=$((hits + $(ccache_stat "$after" $key) - $(ccache_stat "$ccache_before" $key)))
  done
  local misses=$(($(ccache_stat "$after" cache_miss) - $(ccache_stat "$ccache_before" cache_miss)))
  if [ $((hits + misses)) -gt 0 ]; then
    echo "compiler cache: $hits hits, $misses misses ($((100 * hits / (hits + misses)))% hits)"
  fi
}
