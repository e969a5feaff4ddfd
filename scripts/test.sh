#!/usr/bin/env bash
# Installs what is missing, checks the format of the sources (scripts/format.sh --check), builds
# every test suite with AddressSanitizer and UndefinedBehaviorSanitizer and warnings as errors, and
# runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
./scripts/format.sh --check
export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
cmake --preset test
cmake --build --preset test --parallel "$(nproc)"
ctest --preset test --parallel "$(nproc)" "$@"
