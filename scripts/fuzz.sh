#!/usr/bin/env bash
# Builds the fuzz targets (preset `fuzz`: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs one of them for as long as one wants:
#
#   ./scripts/fuzz.sh archive|icalendar [seconds] [libFuzzer options...]
#
# (default one hour). It starts from the seeds in fuzz/corpus/<target> and the corpus of earlier
# runs in build/fuzz/corpus/<target>, keeps going after a finding, and leaves each crashing, hanging
# or memory-hungry input in build/fuzz/artifacts/<target>/ (reproduce one with
# `build/fuzz/fuzz/<target>_fuzzer <file>`). It runs on one core, at the lowest priority; on a
# busy machine an input can then take many times longer than alone, so an input counts as a hang
# only after 30 seconds, and a timeout is worth reproducing alone before it is taken for one.
set -euo pipefail
cd "$(dirname "$0")/.."

target="${1:-}"
if [[ "$target" != archive && "$target" != icalendar ]]; then
  echo "usage: $0 archive|icalendar [seconds] [libFuzzer options...]" >&2
  exit 2
fi
seconds="${2:-3600}"
shift $(($# < 2 ? $# : 2))

./scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${target}_fuzzer"

corpus="build/fuzz/corpus/$target"
artifacts="build/fuzz/artifacts/$target/"
mkdir -p "$corpus" "$artifacts"
exec nice -n 19 "build/fuzz/fuzz/${target}_fuzzer" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -dict="fuzz/$target.dict" \
  -artifact_prefix="$artifacts" -print_final_stats=1 "$@" "$corpus" "fuzz/corpus/$target"
