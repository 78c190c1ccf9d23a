#!/bin/sh
# tools/share-processors.sh runs the command it is given as it is (its arguments, its exit status),
# without the lock every run on the machine shares, and never holds it back past its bound, even
# behind a holder of the lock that never lets go.
set -u
gate="$(cd "$(dirname "$0")/.." && pwd)/share-processors.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
export NORVANTA_SHARE_LOCK="$dir/lock"
# A busy machine holds each command back; a second at most here.
export NORVANTA_SHARE_WAIT=1
failed=0
fail() { echo "FAIL: $*"; failed=1; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

"$gate" sh -c 'exit 7'
[ $? -eq 7 ] || fail "the command's exit status is not passed on"
out="$("$gate" --room=2 printf '%s|' "a b" "" c)"
[ "$out" = "a b||c|" ] || fail "the arguments reached the command as '$out'"
"$gate" || fail "without a command it does not end with success"
"$gate" --room=x true 2>/dev/null && fail "a room that is not a number was taken"

# The command holds no open file of the lock: were it to, every other job would wait for it to end.
fds="$("$gate" sh -c 'for fd in /proc/$$/fd/*; do readlink "$fd"; done')"
case "$fds" in *"$dir/lock"*) fail "the command holds the lock open" ;; esac

# This script holds the lock (an open file of its own) while the command asks for it.
exec 7>>"$NORVANTA_SHARE_LOCK"
flock 7
start="$(now_ms)"
"$gate" true || fail "the command behind a held lock did not run"
took=$(($(now_ms) - start))
[ "$took" -ge 900 ] || fail "it did not wait for the held lock (${took} ms)"
[ "$took" -lt 10000 ] || fail "it waited ${took} ms past a bound of 1 s"
exec 7>&-

[ "$failed" = 0 ] && echo "share-processors: ok"
exit "$failed"
