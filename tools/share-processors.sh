#!/usr/bin/env bash
# share-processors.sh [--room=N] [COMMAND [ARGS...]]: waits until the machine has a processor to
# spare, then runs COMMAND in its place (or returns, without one).
#
# The build's compiles and links, the in-window cases and the browser test files start through it
# under ./test. Each of them starts as many jobs as there are processors; a second run beside it
# (another clone's ./test, say) does the same, and twice as many busy jobs as processors cost
# about a quarter more processor time for the same work (a clean build measured at 8 jobs and at
# 16 on 8 processors: 1,054 against 1,303 processor-seconds), as they push each other out of the
# caches. A job that asks here starts once fewer tasks are ready to run than there are processors,
# whoever's they are; with --room=N, once fewer than N more than that (the build's steps, which
# the suites after it wait for, go before the test runs that only add up).
#
# One job decides at a time (a lock every run on the machine shares); the lock stays held a
# moment after a start, so that the next decision sees the started job at work. No job waits more
# than NORVANTA_SHARE_WAIT seconds (60 unless set): a machine kept busy by something else slows
# the run down but never stops it. Where the machine does not say how many tasks are ready
# (no /proc/loadavg) or no lock can be taken, the command runs at once.
set -u

run() {
  if [ $# -gt 0 ]; then exec "$@"; fi
  exit 0
}

room=0
case "${1:-}" in --room=*)
  room="${1#--room=}"
  shift
  ;;
esac
case "$room" in '' | *[!0-9]*)
  echo "share-processors.sh: --room takes a whole number of tasks, not '$room'" >&2
  exit 2
  ;;
esac
[ -r /proc/loadavg ] && command -v flock >/dev/null || run "$@"
processors="$(nproc 2>/dev/null || echo 1)"
limit=$((processors + room))
wait_s="${NORVANTA_SHARE_WAIT:-60}"
lock="${NORVANTA_SHARE_LOCK:-/tmp/norvanta-share-processors.lock}"
exec 9>>"$lock" 2>/dev/null || run "$@"
chmod a+rw "$lock" 2>/dev/null
flock -w "$wait_s" 9 || {
  exec 9>&-
  run "$@"
}

# The tasks ready to run, other than this script, into `ready`: the fourth field of /proc/loadavg
# counts them at this instant ("running/total").
look() {
  local field
  read -r _ _ _ field _ </proc/loadavg
  ready=$((${field%/*} - 1))
}

# A machine with room starts the job at once. Else it waits until there is room. The count jumps
# from one moment to the next: three looks 50 ms apart are added up. The pauses are reads that time
# out on a pipe nobody writes to (a sleep command started twenty times a second costs more than
# the look).
look
if [ "$ready" -ge "$limit" ]; then
  pipe="$(mktemp -u "${TMPDIR:-/tmp}/share-processors.XXXXXX")"
  if mkfifo -m 600 "$pipe" 2>/dev/null; then
    exec 8<>"$pipe"
    rm -f "$pipe"
    pause() { read -r -t 0.05 -u 8 _; }
  else
    pause() { sleep 0.05; }
  fi
  until [ "$SECONDS" -ge "$wait_s" ]; do
    sum=0
    for _ in 1 2 3; do
      pause
      look
      sum=$((sum + ready))
    done
    [ "$sum" -lt $((limit * 3)) ] && break
  done
  exec 8>&-
fi

# The lock goes with the last holder of its open file: a short sleep keeps it for the moment the
# command takes to get going (started from a subshell that ends at once, so that it is nobody's
# child to wait for), and this script closes its own copy before the command runs. A tenth of a
# second: at most ten starts a second, the pace of a build's shortest steps.
(sleep 0.1 </dev/null >/dev/null 2>&1 &)
exec 9>&-
run "$@"
