#!/usr/bin/env bash
# Runs Lumenrake under the Orca screen reader in a desktop of its own and prints what Orca says.
#
# Usage: scripts/orca-speech.sh [--app FILE] [--data FOLDER] [--import FILE] [--keep FOLDER] [--positions] [--] STEP...
#        scripts/orca-speech.sh [--app FILE] [--import FILE] [--keep FOLDER] --scenario NAME
#
# Builds the application (preset `app`), then starts a virtual X server, a window manager
# (openbox), a session bus and its accessibility bus, the application with a data folder of its
# own and Orca, whose speech goes to a log instead of a sound device. Each STEP is an xdotool
# command, given as one argument ("key Down", "key ctrl+Return", "type 経費", "sleep 2"), or
# "focus REGEX" (Tab until the focused object's accessible name, read over AT-SPI, matches the
# extended regular expression; it fails after 60 keys) or "focus-back REGEX" (the same with
# Shift+Tab) or "focus-down REGEX" (the same with Down, along a list) or "click BUTTON REGEX" (the
# mouse button BUTTON, 1 or 3, on the middle of the showing object whose name matches) or
# "walk LABEL" (Tab once round the active window, noting each stop and what Orca said for it:
# after the speech it prints them, and fails on a stop without a name, one whose name Orca did not
# say, a Tab that leaves the window or lands on a control that does not show, two controls of the
# window with one role and name, a list entered without its chosen item spoken) or
# "act CONTROL => [menu ITEM =>] [confirm BUTTON =>] [closes =>] SPEECH" (press a control that
# changes data from the keyboard, see act.py: fails unless Orca speaks SPEECH within a few
# seconds and the keyboard rests on a named, showing control of the window that does not end it) or
# "press-all LABEL" (after "walk LABEL": each push button, check box, toggle and menu item the walk
# met pressed once on a fresh copy of the store, the application started again for each; see
# press.py: fails when the store changed and Orca said nothing of it, when the keyboard lands on a
# control that ends the sheet, deletes or acts on another task, or when the windows do not settle);
# they run in order once Orca has spoken the window. Then it prints every line Orca spoke, one a
# line, and stops what it started.
#
#   --app FILE     runs this build of the application instead of building one
#   --data FOLDER  copies FOLDER into the application's data folder first (its store and
#                  settings, as XDG_DATA_HOME/<application> holds them), for a day to work on
#   --import FILE  an archive for the steps to import: "@import@" in a step stands for the path of
#                  a copy of it in the private folders (the scenarios that import need one);
#                  "@home@" stands for the application's home folder, where a step may export one
#   --keep FOLDER  keeps the private folders there: Orca's full debug log (orca-debug.log), its
#                  speech log (speech.log) and the application's data
#   --positions    has Orca say where an item stands in its list ("2 of 5"), as its setting
#                  "Speak object's position" (off unless the user turns it on) does
#   --scenario NAME  runs a scenario of its own from a first start (the keys below, under
#                  "Scenarios"), prints what Orca spoke and then each line the scenario expects
#                  Orca to speak with "ok" or "MISSING"; exits 1 when one is missing or a focus
#                  step did not reach its control; "--scenario all" runs each in turn and ends
#                  with a line a scenario and "N passed, N failed"
#   LUMENRAKE_ORCA_SETTLE  seconds each step is followed by (default 1.5), for Orca to speak
#   LUMENRAKE_ORCA_DISPLAY the virtual X server's display number (default: the first free one)
#   LUMENRAKE_ORCA_WIDTH   the virtual screen's width in pixels (default 1366; 800 high)
#   LUMENRAKE_ORCA_WALK_QUIET  tenths of a second of Orca's silence that end a walk's stop (default 5)
#   LUMENRAKE_ORCA_ACT_WAIT    seconds an "act" waits for Orca to speak the change (default 5)
#   LUMENRAKE_ORCA_WALK_SPEAK  seconds a walk's stop waits for Orca to begin speaking (default 10)
#
# The work is done by the Python package scripts/orca_speech (Debian's python3 with its AT-SPI
# bindings, python3-pyatspi), one module per concern: the private desktop, Orca's log, the steps,
# the walk, the presses and the scenarios, which are its functions scenario_<name> in
# scenarios.py and walks.py. Its unit tests (tests/speech) run in the test command.
#
# Scenarios need nothing but the application, except import-on-projects (--import),
# walk-carried-day and carried-row-to-backlog (the benchmark's ten years of history, which it
# generates once into build/bench if it is not there, and Debian's faketime). The walks (walk-everything at 1366 pixels,
# walk-everything-wide at 1600) make their day by keys; walk-carried-day walks the morning after
# the ten years. Pressing everything on each screen (press-all), they take far longer than the others (some 40 seconds a control pressed).
#
# A scenario that sets `tray` runs a tray host of its own on the session bus (a
# StatusNotifierWatcher that takes Lumenrake's item, so that closing the window leaves it running),
# and three more steps then reach it: "tray-menu LABEL" clicks the item's menu entry LABEL,
# "tray-click" clicks the item itself, and "launch-again" starts the application a second time.
# The step "focused-object" (with any words after it, to tell one from another) adds a line
# "focused object: ROLE NAME" to what Orca spoke: the first object of the active window that says
# it is focused, looking from the window down, parents first, as Orca looks for the focus when it
# starts or a key is pressed with a window as its focus.
#
# Example: from a first start, skip the introduction and tab to the planning sheet's buttons:
#   scripts/orca-speech.sh "key Tab" "key space" "sleep 2" "key Tab" "key Tab" "key Tab"
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  -h | --help) sed -n '/^set -euo pipefail$/q;3,$p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
./scripts/deps.sh orca xdotool python3-pyatspi >/dev/null
export PYTHONPATH="$PWD/scripts${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
exec /usr/bin/python3 -m orca_speech "$@"
