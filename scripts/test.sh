#!/usr/bin/env bash
# Installs what is missing, checks the format of the sources (scripts/format.sh --check), builds
# every test suite with AddressSanitizer and UndefinedBehaviorSanitizer and warnings as errors,
# checks that every source and header of the application compiles on its own (as the application
# is built, without the test preset's unity batches), and runs the suites; then, when clang is
# there, builds the fuzz targets and runs each for a minute from its seeds, so that they keep
# compiling and shallow faults are caught.
#
# The suites spend about half their time waiting (for X servers, buses, other processes), so the
# compile-alone check and the fuzz build run beside them at the lowest priority (nice 19): they take
# the processor time the suites leave idle and yield it whenever a suite's process can run. Their
# output is kept in build/test-command/ and shown once the suites are done. The package test drives
# the test tree's own build tool (cpack's preinstall), which must not run beside the compile-alone
# check's in the same tree, so it runs after that check (it has the label runs_the_build_tool).
#
# With --quick first, for the edit-and-test loop only: builds the suites and runs them, without the
# format check, the compile-alone check and the fuzz targets. CI runs the full command.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
if [[ "${1:-}" == "--quick" ]]; then
  quick=true
  shift
fi

./scripts/deps.sh
$quick || ./scripts/format.sh --check
export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
cmake --preset test
cmake --build --preset test --parallel "$(nproc)"
if $quick; then
  ctest --preset test --parallel "$(nproc)" "$@"
  exit 0
fi

logs=build/test-command
mkdir -p "$logs"
# Each runs at the lowest priority in a session of its own, so that an early end stops it with every
# compiler it started. Where the kernel schedules each session as a group (autogroup), a nice value
# ranks a process only against its own session, so the new session's group is lowered too;
# otherwise it would get half of the processor beside the suites.
background=()
stop_background() {
  for pid in "${background[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
}
trap stop_background EXIT
in_background() {
  local log="$1"
  shift
  setsid --wait bash -c '{ echo 19 >/proc/self/autogroup; } 2>/dev/null || true; exec nice -n 19 "$@"' \
    background "$@" >"$log" 2>&1 &
  background+=("$!")
}
# Waits for a stage started by in_background, shows its output and ends the command if it failed.
finish_background() {
  local what="$1" pid="$2" log="$3" status=0
  echo "== $what ($log)"
  wait "$pid" || status=$?
  cat "$log"
  if ((status != 0)); then
    echo "$what failed (exit status $status)." >&2
    exit 1
  fi
}

in_background "$logs/compile-alone.log" cmake --build --preset test --parallel "$(nproc)" --target compile_alone
alone=$!
fuzz=""
if command -v clang++ >/dev/null; then
  in_background "$logs/fuzz-build.log" \
    bash -c 'cmake --preset fuzz && cmake --build --preset fuzz --parallel "$(nproc)"'
  fuzz=$!
fi

status=0
ctest --preset test --parallel "$(nproc)" --label-exclude '^runs_the_build_tool$' "$@" || status=$?

finish_background "The compile-alone check" "$alone" "$logs/compile-alone.log"
ctest --preset test --parallel "$(nproc)" --label-regex '^runs_the_build_tool$' "$@" || status=$?
((status == 0)) || exit "$status"

if [[ -n "$fuzz" ]]; then
  finish_background "The fuzz build" "$fuzz" "$logs/fuzz-build.log"
  ctest --preset fuzz --parallel "$(nproc)" "$@"
fi
