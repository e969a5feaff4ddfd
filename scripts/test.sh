#!/usr/bin/env bash
# Installs what is missing, checks the format of the sources (scripts/format.sh --check), builds
# every test suite with AddressSanitizer and UndefinedBehaviorSanitizer and warnings as errors,
# checks that every source and header of the application compiles on its own (as the application
# is built, without the test preset's unity batches), and runs the suites; then, when clang is
# there, builds the fuzz targets and runs each for a minute from its seeds, so that they keep
# compiling and shallow faults are caught.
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
$quick || cmake --build --preset test --parallel "$(nproc)" --target compile_alone
ctest --preset test --parallel "$(nproc)" "$@"
if $quick; then
  exit 0
fi
if command -v clang++ >/dev/null; then
  cmake --preset fuzz
  cmake --build --preset fuzz --parallel "$(nproc)"
  ctest --preset fuzz --parallel "$(nproc)" "$@"
fi
