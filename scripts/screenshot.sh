#!/usr/bin/env bash
# Builds the application, opens it in a virtual X server and saves a screenshot of the screen.
# Usage: scripts/screenshot.sh [output.png] [seconds to wait]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-screenshot.png}")"
wait="${2:-4}"

./scripts/deps.sh imagemagick x11-utils
export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
cmake --preset app >/dev/null
cmake --build --preset app --parallel "$(nproc)" >/dev/null

xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  ./build/app/src/lumenrake & app=$!
  sleep "$1"
  xwininfo -root -tree | grep -F "\"Lumenrake\"" || { echo "no window titled Lumenrake" >&2; kill $app; exit 1; }
  import -window root "$2"
  kill $app
' _ "$wait" "$out"
echo "saved $out"
