#!/bin/sh
# run_apart.sh PROGRAM [ARGS...]: runs one in-window test case apart from every other, so that
# ctest can run them side by side: in a network namespace of its own with only loopback up (the
# development API address 127.0.0.1:5066 and every port are its own, nothing outside the machine
# is reachable), on a virtual display of its own and with a session bus of its own (the tray
# watcher's name on it is its own). Profiles and temporary folders are each test's own already.
# Listing the cases (--gtest_list_tests) needs none of this. Needs root, unshare, ip, Xvfb and
# dbus-run-session; CMakeLists.txt sets it up only where these work.
# The script is one function, read whole before it runs: a copy that runs while the file is
# edited goes on as it began.
set -u

# -displayfd: the server takes the first free display number itself and writes it once it
# listens (several servers starting at once never pick the same one). -noreset: the tests
# connect and leave in parallel; a server that resets when its last client leaves refuses the
# next one for a moment. Sets `xvfb`; false when the server ended or hung while it started.
start_display() {
  : >"$work/display"
  Xvfb -screen 0 1600x1200x24 -nolisten tcp -noreset -displayfd 3 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  # Generous: a loaded machine starts a server in seconds; this bounds only a server that hangs.
  waited=0
  until [ "$(wc -l <"$work/display")" -ge 1 ]; do
    if ! kill -0 "$xvfb" 2>/dev/null || [ "$waited" -ge 1200 ]; then
      kill "$xvfb" 2>/dev/null
      wait "$xvfb" 2>/dev/null
      xvfb=""
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Whatever the case leaves running in its namespace (a crashed test's program, service or
# display) would hold ctest's output open, and ctest would wait for it without end: every other
# process of the namespace ends with the case.
end_the_rest() {
  own="$(readlink /proc/$$/ns/net)"
  # One listing of every process's namespace (a command per process costs seconds on a busy
  # machine, at the end of every case).
  for pid in $(ls -l /proc/[0-9]*/ns/net 2>/dev/null |
    awk -v own="$own" -v self="$$" '$NF == own { split($(NF - 2), at, "/"); if (at[3] != self) print at[3] }'); do
    kill -KILL "$pid" 2>/dev/null
  done
}

finish() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  end_the_rest
  rm -rf "$work"
}

run_apart() {
  for arg; do
    case "$arg" in --gtest_list_tests) exec "$@" ;; esac
  done
  if [ "${1:-}" != "--inside" ]; then
    exec unshare -n "$0" --inside "$@"
  fi
  shift

  ip link set lo up || { echo "run_apart.sh: cannot bring loopback up" >&2; exit 1; }
  work="$(mktemp -d "${TMPDIR:-/tmp}/run-apart.XXXXXX")" || exit 1
  xvfb=""
  trap finish EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT

  # A server that ends while it starts (seen on a very busy machine: its keyboard map failed to
  # compile) is started again, twice at most.
  attempt=1
  until start_display; do
    if [ "$attempt" -ge 3 ]; then
      echo "run_apart.sh: the virtual display did not start:" >&2
      cat "$work/xvfb.log" >&2
      exit 1
    fi
    attempt=$((attempt + 1))
  done
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY

  dbus-run-session -- "$@"
}

run_apart "$@"; exit $?
