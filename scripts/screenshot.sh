#!/usr/bin/env bash
# Builds the application, opens it in a virtual X server and saves a screenshot of the screen.
# Usage: scripts/screenshot.sh [output.png] [seconds to wait]
#        scripts/screenshot.sh --today [folder]   the window over a sample day (running, planned,
#                                                  completed and calendar tasks, inspector open)
#        scripts/screenshot.sh --panel [folder]   the floating panel over a running task
#        scripts/screenshot.sh --review [folder]  the review history with the weekly strip
#        scripts/screenshot.sh --planning [folder] the planning sheet (tasks, an event, a backlog
#                                                  item, the previous review)
#        scripts/screenshot.sh --replanning [folder] the Today pane with the replanning banner open
#        scripts/screenshot.sh --hints [folder]   the planning sheet's "今日へのヒント" with both
#                                                  suggestion cards and an open row
#        scripts/screenshot.sh --screens [folder] every sidebar destination (Today also with the
#                                                  replanning banner open) and every sheet over a
#                                                  busy day, at the default and the minimum window
#                                                  size, and Today beside the inspector on a
#                                                  laptop, as the X server shows the real window
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == --screens ]]; then
  # The desktop suite that compares the window on a private X server with what its widgets paint
  # leaves the server's picture of each step in the folder.
  folder="$(realpath -m "${2:-.}")"
  mkdir -p "$folder"
  ./scripts/deps.sh
  cmake --preset test >/dev/null
  cmake --build --preset test --target app_desktop_tests >/dev/null
  ASAN_OPTIONS=detect_leaks=0 LUMENRAKE_SCREENSHOT_DIR="$folder" ./build/test/tests/app_desktop_tests \
    --gtest_filter='WindowOnScreenTest.EveryDestinationAndSheetAt*:WindowOnScreenTest.TheTodayScreen*' >/dev/null
  echo "saved $(find "$folder" -maxdepth 1 -name '*.png' | wc -l) pictures in $folder"
  exit 0
fi
case "${1:-}" in --today | --panel | --review | --planning | --replanning | --hints) pictures=1 ;; *) pictures= ;; esac
if [[ -n "$pictures" ]]; then
  # Pictures drawn by a widget suite's screenshot test: the suite, the test and the file it saves.
  case "$1" in
    --today) suite=app_ui_tests test='WindowScreenshot.*' picture=today-window.png ;;
    --panel) suite=integration_ui_tests test='CompactPanelScreenshot.*' picture=compact-panel.png ;;
    --review) suite=review_ui_tests test='ReviewHistoryViewTest.Screenshot*' picture=review-history.png ;;
    --planning) suite=planning_ui_tests test='PlanningSheetTest.Screenshot' picture=planning-sheet.png ;;
    --replanning) suite=app_ui_tests test='ReplanningBannerTest.Screenshot' picture=replanning-banner.png ;;
    --hints) suite=learning_ui_tests test='PlanningLearningHintsViewTest.Screenshot' picture=planning-learning-hints.png ;;
  esac
  folder="$(realpath -m "${2:-.}")"
  mkdir -p "$folder"
  ./scripts/deps.sh
  cmake --preset test >/dev/null
  cmake --build --preset test --target "$suite" >/dev/null
  # X client libraries keep a few allocations for the process lifetime; they are not ours.
  ASAN_OPTIONS=detect_leaks=0 LUMENRAKE_SCREENSHOT_DIR="$folder" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" \
    "./build/test/tests/$suite" --gtest_filter="$test" >/dev/null
  echo "saved $folder/$picture"
  exit 0
fi
out="$(realpath -m "${1:-screenshot.png}")"
wait="${2:-4}"

./scripts/deps.sh imagemagick x11-utils
export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
cmake --preset app >/dev/null
cmake --build --preset app --parallel "$(nproc)" >/dev/null

# A private data and settings folder unless the caller chose one, so a screenshot never touches
# the user's own store.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="${XDG_DATA_HOME:-$scratch/data}" XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$scratch/config}"

xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  ./build/app/src/lumenrake & app=$!
  sleep "$1"
  xwininfo -root -tree | grep -F "\"Lumenrake\"" || { echo "no window titled Lumenrake" >&2; kill $app; exit 1; }
  import -window root "$2"
  kill $app
' _ "$wait" "$out"
echo "saved $out"
