#!/usr/bin/env bash
# Runs Lumenrake under the Orca screen reader in a desktop of its own and prints what Orca says.
#
# Usage: scripts/orca-speech.sh [--app FILE] [--data FOLDER] [--keep FOLDER] [--] STEP...
#
# Builds the application (preset `app`), then starts a virtual X server, a window manager
# (openbox), a session bus and its accessibility bus, the application with a data folder of its
# own and Orca, whose speech goes to a log instead of a sound device. Each STEP is an xdotool
# command, given as one argument ("key Down", "key ctrl+Return", "type 経費", "sleep 2"); they run
# in order once Orca has spoken the window. Then it prints every line Orca spoke, one a line, and
# stops what it started.
#
#   --app FILE     runs this build of the application instead of building one
#   --data FOLDER  copies FOLDER into the application's data folder first (its store and
#                  settings, as XDG_DATA_HOME/<application> holds them), for a day to work on
#   --keep FOLDER  keeps the private folders there: Orca's full debug log (orca-debug.log), its
#                  speech log (speech.log) and the application's data
#   LUMENRAKE_ORCA_SETTLE  seconds each step is followed by (default 1.5), for Orca to speak
#
# Example: open the settings and move the floating panel's picker down:
#   scripts/orca-speech.sh "key ctrl+comma" "sleep 2" "key Tab" "key Down"
set -euo pipefail
cd "$(dirname "$0")/.."

app=
data=
keep=
while (($#)); do
  case "$1" in
    --app) app="$(realpath "$2")"; shift 2 ;;
    --data) data="$(realpath "$2")"; shift 2 ;;
    --keep) keep="$(realpath -m "$2")"; shift 2 ;;
    --) shift; break ;;
    -h | --help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
  esac
done
settle="${LUMENRAKE_ORCA_SETTLE:-1.5}"

./scripts/deps.sh orca xdotool >/dev/null
if [[ -z "$app" ]]; then
  export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
  cmake --preset app >/dev/null
  cmake --build --preset app --parallel "$(nproc)" >/dev/null
  app="$PWD/build/app/src/lumenrake"
fi

if [[ -n "$keep" ]]; then
  mkdir -p "$keep"
  root="$keep"
else
  root="$(mktemp -d)"
fi
pids=()
finish() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [[ -n "$keep" ]] || rm -rf "$root"
}
trap finish EXIT

# Folders of its own: nothing of the user's session, settings or data is read or changed.
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
export XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$root/orca"
chmod 700 "$XDG_RUNTIME_DIR"
if [[ -n "$data" ]]; then
  cp -a "$data/." "$XDG_DATA_HOME/"
fi
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

# The X server picks a free display number itself and writes it.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1366x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 30 number <&"$displayfd"
export DISPLAY=":$number"

# A session bus that starts no services of the machine.
cat >"$root/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$root/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
exec {busfd}<> <(:)
dbus-daemon --config-file="$root/session.conf" --nofork --print-address="$busfd" >/dev/null 2>&1 &
pids+=($!)
read -r -t 30 address <&"$busfd"
export DBUS_SESSION_BUS_ADDRESS="$address"

/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do
  dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# Orca counts a frame as the active window only once a window manager has made it so: the
# application starts once openbox manages the screen.
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "openbox did not start" >&2; exit 1; }

# Orca's speech server: each utterance goes to the speech log, nothing to a sound device. Orca's
# own debug log keeps why it spoke or did not.
cat >"$root/orca/lumenrake_speech_log.py" <<'EOF'
import os
from orca import speechserver

class SpeechServer(speechserver.SpeechServer):
    _server = None

    @staticmethod
    def getFactoryName():
        return "Speech log"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._server is None:
            SpeechServer._server = SpeechServer()
        return SpeechServer._server

    @staticmethod
    def shutdownActiveServers():
        pass

    def getInfo(self):
        return ["Speech log", "log"]

    def getVoiceFamilies(self):
        return []

    def _write(self, text):
        with open(os.environ["LUMENRAKE_SPEECH_LOG"], "a", encoding="utf-8") as log:
            log.write(" ".join(str(text).split()) + "\n")

    def speak(self, text=None, acss=None, interrupt=True):
        if text:
            self._write(text)

    def speakCharacter(self, character, acss=None):
        self._write(character)

    def speakKeyEvent(self, event, acss=None):
        pass

    def sayAll(self, utteranceIterator, progressCallback):
        for context, acss in utteranceIterator:
            self._write(context.utterance)
EOF
cat >"$root/orca/user-settings.conf" <<'EOF'
{
  "general": {
    "speechServerFactory": "lumenrake_speech_log",
    "speechServerInfo": ["Speech log", "log"],
    "enableSound": false,
    "enableBraille": false,
    "enableTutorialMessages": false,
    "firstStart": false,
    "orcaModifierKeys": ["Insert", "KP_Insert"]
  },
  "pronunciations": {},
  "keybindings": {},
  "profiles": {
    "default": {"profile": ["Default", "default"]}
  }
}
EOF
# Orca as its launcher runs it (with the system's Python, which has its modules), without the launcher's hunt for other Orcas of the same user
# (which would end another desktop's reader, or refuse to start beside it).
cat >"$root/orca/run_orca.py" <<'EOF'
import sys
prefs, debug_file = sys.argv[1], sys.argv[2]
sys.argv = [sys.argv[0]]
from orca import debug
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(debug_file, "w")
from orca import orca
manager = orca.getSettingsManager()
manager.activate(prefs, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
EOF
export LUMENRAKE_SPEECH_LOG="$root/speech.log"
: >"$LUMENRAKE_SPEECH_LOG"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$app" >"$root/lumenrake.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do
  xdotool search --name '^Lumenrake' >/dev/null 2>&1 && break
  sleep 0.1
done
/usr/bin/python3 "$root/orca/run_orca.py" "$root/orca" "$root/orca-debug.log" >"$root/orca.log" 2>&1 &
pids+=($!)
# Orca is ready once it has said something (its start message).
for _ in $(seq 300); do
  [[ -s "$LUMENRAKE_SPEECH_LOG" ]] && break
  sleep 0.1
done
window="$(xdotool search --name '^Lumenrake' | head -1)"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
# The application's window, or its dialog over it (the introduction on a first start), is active.
if [[ "$(xdotool getactivewindow getwindowname 2>/dev/null)" != Lumenrake* ]]; then
  echo "no window of the application is active" >&2
  exit 1
fi
sleep "$settle"

for step in "$@"; do
  echo "--- $step" >>"$LUMENRAKE_SPEECH_LOG"
  # shellcheck disable=SC2086 # a step is an xdotool command and its words
  xdotool $step
  sleep "$settle"
done
cat "$LUMENRAKE_SPEECH_LOG"
