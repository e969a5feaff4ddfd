"""The presses ("act CONTROL => [menu ITEM =>] [confirm BUTTON =>] [closes =>] SPEECH"): Tab to the
control whose name matches CONTROL and press it as a keyboard user does (Space; or, with "menu",
open its menu with Shift+F10, go Down to the entry ITEM and press Return; with "confirm", Tab in
the question that follows to BUTTON and press Space), wait for Orca to speak a line matching
SPEECH, let Orca finish and note where the keyboard landed. The findings made from what was noted:
what changed unspoken, the keyboard left on no control, an unnamed or hidden one, one of another
window or one that ends the window; and a control that changes data walked past but never
pressed."""

import re
import subprocess
import time

from orca_speech.steps import count_lines, last_line
from orca_speech.walk import box, stop_fields

# The controls that change data, by name, which a walk must press ("act") wherever it walks past
# one: the carried rows' three buttons, the estimate suggestions' 採用 and 後で, the review
# editor's 変更を保存, delete buttons and the add buttons of backlog items.
ACT_KINDS = ["」を明日へ$", "」を今日から外す$", "」をバックログへ$", "採用$", "^後で$", "^変更を保存$", "を削除$", "^削除$",
             "今日へ追加$", "明日へ追加$"]
# Where the keyboard must not be left by a press: the controls that end a sheet or the window.
ACT_ENDERS = "^(キャンセル|閉じる|スキップ|この計画で一日を始める|今日の記録を保存|.+を閉じる)$"


class Act:
    """An act step's parts."""

    def __init__(self, spec):
        self.spec = spec
        self.control, rest = spec.split(" => ", 1)
        self.menu = self.confirm = None
        self.closes = False
        while " => " in rest:
            part, rest = rest.split(" => ", 1)
            if part.startswith("menu "):
                self.menu = part[len("menu "):]
            elif part.startswith("confirm "):
                self.confirm = part[len("confirm "):]
            elif part == "closes":
                self.closes = True
            else:
                raise ValueError("act: unknown part '%s' in '%s'" % (part, spec))
        self.speech = rest


def act_on(runner, spec):
    act = Act(spec)
    runner.acts += 1
    number = runner.acts
    speech = runner.speech
    with open(runner.act_log, "a", encoding="utf-8") as act_log:
        def unreached():
            act_log.write("%d\t%s\tunreached\n" % (number, spec))

        if not runner.focus_by_name("Tab", act.control):
            return unreached()
        window = runner.desktop.active_window_name()
        pressed = last_line(runner.stops_log)
        speech.mark("act #%d" % number)
        start = speech.line_count()
        if act.menu is not None:
            seen = count_lines(runner.focus_log)
            subprocess.run(["xdotool", "key", "shift+F10"])
            runner.focus_moves(seen)
            if not runner.focus_by_name("Down", act.menu):
                subprocess.run(["xdotool", "key", "Escape"])
                return unreached()
            pressed = last_line(runner.stops_log)
            subprocess.run(["xdotool", "key", "Return"])
        else:
            subprocess.run(["xdotool", "key", "space"])
        if act.confirm is not None:
            runner.focus_moves(count_lines(runner.focus_log))
            if not runner.focus_by_name("Tab", act.confirm):
                return unreached()
            subprocess.run(["xdotool", "key", "space"])
        heard = wait_for_speech(speech, start, act.speech, runner.settings.act_wait)
        speech.settles(runner.settings.walk_quiet)
        landing, _ = runner.helper("atspi_read", "landing")
        active = runner.desktop.active_window_name()
        # The press, what was pressed (role and name), whether SPEECH was heard, the window before
        # and after, and the control the keyboard landed on (a stop line, or nothing).
        fields = stop_fields(pressed.split("\t"))
        act_log.write("%d\t%s\tpressed\t%s\t%s\t%s\t%d\t%s\t%s\t%s\n" % (
            number, spec, fields[0], fields[1], act.speech, heard, window, active, "1" if act.closes else ""))
        act_log.write(landing.rstrip("\n") + "\n")


def wait_for_speech(speech, start, pattern, seconds):
    """Whether Orca speaks a line matching `pattern` after the log's first `start` lines within
    `seconds`."""
    matcher = re.compile(pattern)
    for _ in range(int(seconds * 10)):
        if any(matcher.search(line) for line in speech.lines_after(start)):
            return True
        time.sleep(0.1)
    return False


def act_findings(rows, spoken, enders, report):
    """Prints each press (`rows`: the act log's lines) with where the keyboard landed and what Orca
    said, and what is wrong with any; returns the names of the controls pressed."""
    pressed = []
    enders = re.compile(enders)
    i = 0
    if any(rows):
        report.out("=== the presses")
    while i < len(rows):
        row = rows[i].split("\t")
        i += 1
        if len(row) < 3:
            continue
        number, spec, kind = row[0], row[1], row[2]
        said = spoken.get("act #%s" % number, [])
        findings = []
        if kind == "unreached":
            findings.append("the control (or its menu entry, or the question's button) was not reached")
            report.out("act #%s %s: not pressed" % (number, spec))
            report("act #%s %s" % (number, spec), findings)
            continue
        _, _, _, role, name, speech, heard, window, active, closes = (row + [""] * 10)[:10]
        landing = rows[i].split("\t") if i < len(rows) else []
        i += 1
        pressed.append(name)
        if heard != "1":
            findings.append("Orca did not say what changed (/%s/) within the wait" % speech)
        if not landing or not landing[0]:
            findings.append("the keyboard was left on no control of the active window %r" % active)
            where = "nothing"
        else:
            l_role, l_name, showing, visible, extents, _, l_window, _, _, _ = stop_fields(landing)
            where = "%s %r" % (l_role, l_name)
            if not l_name:
                findings.append("the keyboard landed on a control without a name (%s)" % l_role)
            if showing != "1" or visible != "1" or box(extents)[2] <= 0 or box(extents)[3] <= 0:
                findings.append("the keyboard landed on a control that does not show (%s)" % where)
            if not closes and (l_window != window or active != window):
                findings.append("the press left the window %r for %r" % (window, l_window or active))
            if enders.search(l_name):
                findings.append("the keyboard landed on %s, which ends the window" % where)
        report.out("act #%s %s: pressed %s %r; then on %s in %r: %s" % (
            number, spec, role, name, where, active, " | ".join(said) or "(silence)"))
        report("act #%s %s" % (number, spec), findings)
    return pressed


def unpressed_kinds(walked, pressed, kinds, report):
    """A control that changes data, walked past on some screen and pressed nowhere."""
    told = set()
    for label, name in walked:
        for kind in kinds:
            matcher = re.compile(kind)
            if matcher.search(name) and not any(matcher.search(p) for p in pressed) and (label, kind) not in told:
                told.add((label, kind))
                report.out("%s: %r" % (label, name))
                report("%s: %r" % (label, name), ["a control that changes data (/%s/) the walk never pressed" % kind])
