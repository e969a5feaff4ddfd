"""The steps, run in order once Orca has spoken the window: an xdotool command given as one
argument ("key Down", "type 経費", "sleep 2"), "focus REGEX" (Tab until the focused object's name
matches), "focus-back REGEX" (Shift+Tab), "focus-down REGEX" (Down, along a list), "click BUTTON
REGEX", "focused-object …", the tray's "tray-menu LABEL", "tray-click" and "launch-again", "walk
LABEL" and "act …". Each step is marked in Orca's speech log ("--- STEP") and followed by the
settle time."""

import os
import re
import subprocess
import sys
import time

# A focus step gives up after this many keys.
FOCUS_KEYS = 60


def count_lines(path):
    with open(path, "rb") as log:
        return log.read().count(b"\n")


def last_line(path):
    with open(path, encoding="utf-8", errors="replace") as log:
        lines = log.read().splitlines()
    return lines[-1] if lines else ""


def xdotool(*words):
    return subprocess.run(["xdotool", *words]).returncode


def name_of(focus_line):
    """The name of a focus log's line ("role<TAB>name")."""
    return focus_line.split("\t", 1)[1] if "\t" in focus_line else focus_line


class Settings:
    """The waits, from the environment (see the launcher's header)."""

    def __init__(self, env):
        self.settle = float(env.get("LUMENRAKE_ORCA_SETTLE", "1.5"))
        self.walk_quiet = int(env.get("LUMENRAKE_ORCA_WALK_QUIET", "5"))
        self.act_wait = float(env.get("LUMENRAKE_ORCA_ACT_WAIT", "5"))
        self.walk_speak = float(env.get("LUMENRAKE_ORCA_WALK_SPEAK", "10"))


class Runner:
    def __init__(self, desktop, settings, substitutions):
        self.desktop = desktop
        self.settings = settings
        self.speech = desktop.speech
        self.substitutions = substitutions
        self.focus_log = desktop.path("focus.log")
        self.stops_log = desktop.path("stops.log")
        self.walk_log = desktop.path("walk.log")
        self.act_log = desktop.path("act.log")
        self.acts = 0
        self.presses = 0
        # For each "press-all LABEL", the steps that bring the application from its start back to
        # the window walked as LABEL.
        self.way_in = {}

    def helper(self, module, *args):
        """Runs a helper of this package as its own process; its output and whether it succeeded."""
        done = subprocess.run([sys.executable, "-m", "orca_speech." + module, *args], stdout=subprocess.PIPE,
                              text=True)
        return done.stdout, done.returncode == 0

    def focus_moves(self, seen):
        """Waits (at most five seconds) for a focus the bridge reports after the line count `seen`,
        then for the focus to settle."""
        for _ in range(50):
            if count_lines(self.focus_log) > seen:
                break
            time.sleep(0.1)
        for _ in range(10):
            seen = count_lines(self.focus_log)
            time.sleep(0.2)
            if count_lines(self.focus_log) == seen:
                break

    def focus_by_name(self, key, pattern):
        """Presses a key until the focused object's name matches a pattern: each key waits for its
        focus event (a control that sends none is passed after a few seconds), and the name is what
        the bridge reports, the same that Orca speaks."""
        matcher = re.compile(pattern)
        for i in range(FOCUS_KEYS + 1):
            last = last_line(self.focus_log)
            if last and matcher.search(name_of(last)):
                return True
            if i == FOCUS_KEYS:
                break
            seen = count_lines(self.focus_log)
            xdotool("key", key)
            # One key may tell two focuses (a list, then its current row): the last one counts, so
            # the next key waits for the focus to settle rather than leaving a control about to be
            # named.
            self.focus_moves(seen)
        line = "FOCUS NOT REACHED: %s (last focus: %s)" % (pattern, last_line(self.focus_log).replace("\t", " "))
        self.speech.note(line)
        print(line, file=sys.stderr)
        return False

    def click_by_name(self, spec):
        """Clicks the middle of the showing object whose accessible name matches a pattern with a
        mouse button ("1 REGEX": the primary one, "3 REGEX": the secondary one), as a pointer user
        would."""
        button, pattern = spec.split(" ", 1)
        at, found = self.helper("atspi_read", "find", pattern)
        if not found:
            line = "NOT FOUND TO CLICK: " + pattern
            self.speech.note(line)
            print(line, file=sys.stderr)
            return False
        xdotool("mousemove", "--sync", *at.split(), "click", button)
        return True

    def substitute(self, step):
        for placeholder, value in self.substitutions.items():
            step = step.replace(placeholder, value)
        return step

    def run(self, steps):
        """Runs the steps in order; False when a focus or click step did not reach its control, or
        a command failed (the steps after it are not run)."""
        from orca_speech.act import act_on
        from orca_speech.press import press_all
        from orca_speech.walk import walk_stops
        for step in steps:
            step = self.substitute(step)
            self.speech.mark(step)
            word, _, rest = step.partition(" ")
            if word == "focus" and rest:
                ok = self.focus_by_name("Tab", rest)
            elif word == "focus-back" and rest:
                ok = self.focus_by_name("shift+Tab", rest)
            elif word == "focus-down" and rest:
                ok = self.focus_by_name("Down", rest)
            elif word == "click" and rest:
                ok = self.click_by_name(rest)
            elif step.startswith("focused-object"):
                said, ok = self.helper("atspi_read", "focused-object")
                self.speech.note(said.rstrip("\n"))
            elif word == "tray-menu" and rest:
                ok = self.helper("tray", "menu", self.desktop.path("tray-items"), rest)[1]
            elif step == "tray-click":
                ok = self.helper("tray", "click", self.desktop.path("tray-items"))[1]
            elif step == "launch-again":
                ok = self.desktop.launch_again() == 0
            elif word == "walk" and rest:
                walk_stops(self, rest)
                ok = True
            elif word == "act" and rest:
                act_on(self, rest)
                ok = True
            elif word == "press-all" and rest:
                press_all(self, rest, self.way_in.get(rest, []))
                ok = True
            else:
                ok = xdotool(*step.split()) == 0
            if not ok and word not in ("focus", "focus-back", "focus-down", "click"):
                # A command that failed ends the run, as a failing focus step does.
                self.speech.note("STEP FAILED: " + step)
                print("STEP FAILED: " + step, file=sys.stderr)
            if not ok:
                return False
            time.sleep(self.settings.settle)
            self.orca_catches_up()
        return True

    def orca_catches_up(self, quiet=0.5, most=10.0):
        """Waits (at most `most` seconds) until Orca has handled the events the step caused: its
        debug log, which it writes for every event it handles, unchanged for `quiet` seconds. On a
        loaded machine Orca can be seconds behind the keys, and what it has yet to say would be
        missing from the lines checked after the last step."""
        path = self.desktop.path("orca-debug.log")
        end = time.monotonic() + most
        last, since = None, time.monotonic()
        while time.monotonic() < end:
            size = os.stat(path).st_size if os.path.exists(path) else 0
            if size != last:
                last, since = size, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return True
            time.sleep(0.1)
        return False
