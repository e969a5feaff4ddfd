#!/usr/bin/env bash
# Installs what is missing, builds the application and launches it. Without a display the window
# opens inside a virtual X server (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
cmake --preset app
cmake --build --preset app --parallel "$(nproc)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" ./build/app/src/lumenrake "$@"
fi
exec ./build/app/src/lumenrake "$@"
