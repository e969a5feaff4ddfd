#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (CMake preset "bench", optimised, with Debian's
# Google Benchmark), generates ten years of synthetic history once (kept in build/bench and reused)
# and measures every hot path on an empty store and on that history, then prints the ratio table.
# The test command builds the harness and runs none of its measures but the calendar's memory, alone
# (bench_calendar_memory_alone); nothing here is asserted.
#
# Extra arguments go to the harness, e.g. --years=5, --repetitions=5, --regenerate or
# --benchmark_filter=tick.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
cmake --preset bench
cmake --build --preset bench --parallel "$(nproc)"
exec ./build/bench/bench/lumenrake_bench --cache-dir="$PWD/build/bench" "$@"
