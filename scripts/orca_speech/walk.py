"""The walk ("walk LABEL"): Tab once round the active window, noting each stop as the bridge
reported it and what Orca said for it; and the findings made from what it noted: a stop without a
name, one whose name Orca did not say, a Tab that leaves the window or lands on a control that
does not show, two controls of the window with one role and name, a list entered without its
chosen item spoken."""

import re
import subprocess
import time

from orca_speech.steps import count_lines, last_line

# A walk gives up after this many Tabs.
WALK_TABS = 150


def active_window(runner):
    return runner.desktop.active_window_name()


def walk_stops(runner, label):
    """Tabs from the focus once round the active window's focus chain, until the first stop comes
    back (at most 150 Tabs), and notes each stop, as the bridge reported it, with the window active
    then, for the walk's checks at the end. Orca's speech for a stop is what follows its "--- walk"
    line."""
    speech, stops_log = runner.speech, runner.stops_log
    window = active_window(runner)
    first, passed, misses, active = None, set(), 0, ""
    with open(runner.walk_log, "a", encoding="utf-8") as walk_log:
        def note(index, stop):
            walk_log.write("%s\t%d\t%s\t%s\t%s\n" % (label, index, window, active, stop))
            walk_log.flush()

        for i in range(1, WALK_TABS + 1):
            seen = count_lines(stops_log)
            speech.mark("walk %s #%d" % (label, i))
            said = speech.size()
            subprocess.run(["xdotool", "key", "Tab"])
            for _ in range(30):
                if count_lines(stops_log) > seen:
                    break
                time.sleep(0.05)
            # Orca may think a while before it speaks (entering a list, it asks every item its role,
            # a few seconds for thousands of them): a moment of quiet before it begins is no
            # silence, and the next Tab would only make it drop what it was about to say.
            if count_lines(stops_log) > seen:
                for _ in range(int(runner.settings.walk_speak * 10)):
                    if speech.size() > said:
                        break
                    time.sleep(0.1)
            speech.settles(runner.settings.walk_quiet)
            active = active_window(runner)
            stop = last_line(stops_log) if count_lines(stops_log) > seen else ""
            note(i, stop)
            if not stop:
                # A Tab that moves the focus nowhere, three times running: a trap (or a control that
                # tells nothing), and the walk of this window ends there.
                misses += 1
                if misses >= 3:
                    return
                continue
            misses = 0
            key, path, place = round_keys(stop)
            if first is None:
                first = key
            elif key == first or path in passed or place in passed:
                return
            passed.update((path, place))
        note(0, "")


def round_keys(stop):
    """What tells a stop met again, the walk round: the same object (by its path, wherever it has
    moved to), or one of its role and name at the place it had (an item a list made anew). The
    first stop may be one the focus passes only on the way in, so it is kept by role, name and
    path. Another control of the same role and name is no round: the checks tell it as a twin."""
    fields = stop_fields(stop.split("\t"))
    key = "\t".join((fields[0], fields[1], fields[8]))
    place = "place " + "\t".join((fields[0], fields[1], fields[4]))
    path = "path " + fields[8] if fields[8] else place
    return key, path, place


def stop_fields(stop):
    return (list(stop) + [""] * 10)[:10]


def squeeze(text):
    return "".join(text.split())


def box(text):
    return [int(v) for v in text.split()]


class Report:
    """Prints the findings; one that matches a pattern of the scenario's allowed findings is listed
    but passes."""

    def __init__(self, allowed, out):
        self.allowed = [re.compile(a) for a in allowed]
        self.out = out
        self.failed = False
        self.findings = []

    def __call__(self, where, findings):
        for finding in findings:
            text = "%s: %s" % (where, finding)
            if any(a.search(text) for a in self.allowed):
                self.out("  allowed: " + finding)
            else:
                self.out("  WALK FINDING: " + finding)
                self.findings.append(text)
                self.failed = True


def walk_findings(rows, spoken, report):
    """Prints each stop of the walks (`rows`: the walk log's lines) with what Orca said for it
    (`spoken`: orca_log.sections), and what is wrong with any; returns (label, name) of every stop,
    for the presses' check of the controls never pressed."""
    previous, previous_label = None, None
    seen_names = {}  # (label, role, name) -> [(index, path, extents)]
    walked = []
    for row in rows:
        label, index, window, active, *stop = row.split("\t")
        said = spoken.get("walk %s #%s" % (label, index), [])
        findings = []
        if index == "0":
            findings.append("the Tabs did not come back to the first stop within 150 presses")
            role = name = ""
        elif not stop or not stop[0]:
            role = name = ""
            # A time field's Tab goes on to its next part (the minutes) before it leaves the field.
            if not (previous and previous[0] == "spin button" and said):
                findings.append("the Tab moved the focus to no control that told it")
        else:
            role, name, showing, visible, extents, _, window_name, window_extents, path, chosen = stop_fields(stop)
            x, y, w, h = box(extents)
            wx, wy, ww, wh = box(window_extents)
            walked.append((label, name))
            if not name:
                findings.append("a stop without a name")
            if not said:
                findings.append("Orca said nothing")
            elif name and not any(squeeze(name) in squeeze(line) for line in said):
                findings.append("Orca did not say the control's name")
            if chosen and not any(squeeze(chosen) in squeeze(line) for line in said):
                findings.append("entering the list, Orca did not say its chosen item %r" % chosen)
            if window_name != window or active != window:
                findings.append("the Tab left the window %r for %r" % (window, window_name or active))
            if showing != "1" or visible != "1" or w <= 0 or h <= 0:
                findings.append("the control does not show (showing %s, visible %s, size %dx%d)" % (showing, visible, w, h))
            elif x + w <= wx or y + h <= wy or x >= wx + ww or y >= wy + wh:
                findings.append("the control lies outside its window (%s, the window %s)" % (extents, window_extents))
            # Another object of the same role and name, at another place: a listener cannot tell the
            # two apart. (One object met again, or an item a list made anew at its place, is not.)
            if name:
                twins = seen_names.setdefault((label, role, name), [])
                for _, other_path, other_extents in twins:
                    if (path and other_path == path) or other_extents == extents:
                        break
                else:
                    if twins:
                        findings.append("the same role and name as stop #%s, another control" % twins[0][0])
                    twins.append((index, path, extents))
        previous = stop if stop and stop[0] else (previous if label == previous_label else None)
        previous_label = label
        report.out("%s #%s: %s %r: %s" % (label, index, role, name, " | ".join(said) or "(silence)"))
        report("%s #%s: %s %r" % (label, index, role, name), findings)
    return walked
