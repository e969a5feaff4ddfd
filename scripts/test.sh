#!/usr/bin/env bash
# Installs what is missing, checks the format of the sources (scripts/format.sh --check), builds
# every test suite with clang, AddressSanitizer and UndefinedBehaviorSanitizer and warnings as
# errors (the application's libraries one source at a time, as the application is built), checks
# that every header compiles on its own and that g++, which the application ships built with,
# accepts every source, and runs the suites; then builds the fuzz targets and runs each for a
# minute from its seeds, so that they keep compiling and shallow faults are caught.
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

# Each stage prints a line "== time: <stage> <m> min, <p> processor-min (<m> min in all)" as it
# ends, and a stage run in the background its own such line at the end of its log, so that a run
# of the command says where its time went (docs/building.md, "The test command's time"). The
# processor time is that of the stage's processes that have ended (children of processes that
# were not waited for are left out): far less than twice the minutes on two cores means the
# stage waited, about twice means it was bound by the processors' speed.
# The processor seconds of the finished children of process $1.
processor_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($14 + $15) / hz }' "/proc/$1/stat"
}
# Prints the line for stage $1 that took $2 seconds and $3 processor seconds, $4 seconds in all.
time_line() {
  awk -v stage="$1" -v s="$2" -v p="$3" -v all="$4" 'BEGIN {
    printf "== time: %s%.1f min, %.1f processor-min", stage == "" ? "" : stage " ", s / 60, p / 60
    if (all != "") printf " (%.1f min in all)", all / 60
    printf "\n"
  }'
}
export -f processor_seconds time_line
started=$(date +%s)
stage_started=$started
stage_processor=0
stage_done() {
  local now processor
  now=$(date +%s)
  processor=$(processor_seconds $$)
  time_line "$1" $((now - stage_started)) "$(awk -v a="$processor" -v b="$stage_processor" 'BEGIN { print a - b }')" \
    $((now - started))
  stage_started=$now
  stage_processor=$processor
}

quick=false
if [[ "${1:-}" == "--quick" ]]; then
  quick=true
  shift
fi

./scripts/deps.sh
$quick || ./scripts/format.sh --check
export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
cmake --preset test
stage_done "configure and format"
cmake --build --preset test --parallel "$(nproc)"
stage_done "build"
if $quick; then
  ctest --preset test --parallel "$(nproc)" "$@"
  stage_done "suites"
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
  setsid --wait bash -c '{ echo 19 >/proc/self/autogroup; } 2>/dev/null || true
    begun=$(date +%s)
    status=0
    nice -n 19 "$@" || status=$?
    time_line "" $(($(date +%s) - begun)) "$(processor_seconds $$)"
    exit "$status"' \
    background "$@" >"$log" 2>&1 &
  background+=("$!")
}
# Waits for a stage started by in_background, shows its output and ends the command if it failed.
# Its processor time, counted once it is waited for, is left out of the stage that waits: its log
# gives it.
finish_background() {
  local what="$1" pid="$2" log="$3" status=0 before
  echo "== $what ($log)"
  before=$(processor_seconds $$)
  wait "$pid" || status=$?
  stage_processor=$(awk -v s="$stage_processor" -v a="$(processor_seconds $$)" -v b="$before" 'BEGIN { print s + a - b }')
  cat "$log"
  if ((status != 0)); then
    echo "$what failed (exit status $status)." >&2
    exit 1
  fi
}

in_background "$logs/compile-alone.log" cmake --build --preset test --parallel "$(nproc)" --target compile_alone
alone=$!
in_background "$logs/fuzz-build.log" \
  bash -c 'cmake --preset fuzz && cmake --build --preset fuzz --parallel "$(nproc)"'
fuzz=$!

status=0
ctest --preset test --parallel "$(nproc)" --label-exclude '^runs_the_build_tool$' "$@" || status=$?
stage_done "suites"

finish_background "The compile-alone check" "$alone" "$logs/compile-alone.log"
stage_done "rest of the compile-alone check"
ctest --preset test --parallel "$(nproc)" --label-regex '^runs_the_build_tool$' "$@" || status=$?
stage_done "package test"
((status == 0)) || exit "$status"

finish_background "The fuzz build" "$fuzz" "$logs/fuzz-build.log"
stage_done "rest of the fuzz build"
ctest --preset fuzz --parallel "$(nproc)" "$@"
stage_done "fuzzing"
