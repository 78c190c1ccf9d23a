#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour sanitizers) and
# runs each for a few seconds from its corpus in fuzz/corpus/<name>.
#   tools/fuzz.sh [seconds per target, default 5] [target names...]
# New inputs found on the way go to a scratch folder; copy the ones worth keeping into the
# corpus. A crash leaves its input in the build folder and fails the run.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${NORVANTA_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_EACH="${1:-5}"
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(decoder calendar_envelope deep_link log_filter ics_reader answer_head)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$ROOT/fuzz" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null \
  || { echo "fuzz: configure failed"; exit 1; }
cmake --build "$BUILD" -j "${NORVANTA_FUZZ_JOBS:-4}" >/dev/null || { echo "fuzz: build failed"; cmake --build "$BUILD" -j 1; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
for name in "${TARGETS[@]}"; do
  mkdir -p "$scratch/$name"
  if (cd "$BUILD" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "./fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=0 "$scratch/$name" "$ROOT/fuzz/corpus/$name" >"$scratch/$name.log" 2>&1); then
    echo "fuzz: $name ok ($(grep -o 'Done [0-9]* runs' "$scratch/$name.log" | tail -1))"
  else
    echo "fuzz: $name FAILED"
    tail -60 "$scratch/$name.log"
    failed=1
  fi
done
exit $failed
