"""Orca's speech log: every line Orca spoke, one a line, as the speech server module writes it, with
the steps' markers ("--- STEP") between them, and what a scenario expects Orca to have spoken."""

import os
import re
import time

MARK = "--- "
FIRST = "first: "
FIRST_AFTER_WINDOW = "first after the window: "
# The line Orca speaks for a window coming to the front ends so ("Lumenrake frame.").
WINDOW_LINE = re.compile(r" frame\.$")


class SpeechLog:
    """The log Orca's speech server appends to; the steps append their markers to it too, so that
    what Orca said is read between them."""

    def __init__(self, path):
        self.path = path

    def create(self):
        open(self.path, "w", encoding="utf-8").close()

    def note(self, line):
        with open(self.path, "a", encoding="utf-8") as log:
            log.write(line + "\n")

    def mark(self, text):
        self.note(MARK + text)

    def text(self):
        with open(self.path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def lines(self):
        return self.text().splitlines()

    def line_count(self):
        with open(self.path, "rb") as log:
            return log.read().count(b"\n")

    def lines_after(self, count):
        return self.lines()[count:]

    def size(self):
        return os.stat(self.path).st_size

    def spoken(self):
        return self.size() > 0

    def settles(self, quiet_tenths):
        """Waits until Orca has been quiet for a moment (the log unchanged for `quiet_tenths` tenths
        of a second), at most four seconds."""
        last, quiet = None, 0
        for _ in range(40):
            size = self.size()
            if size == last:
                quiet += 1
                if quiet >= quiet_tenths:
                    return True
            else:
                quiet, last = 0, size
            time.sleep(0.1)
        return False


def sections(lines):
    """What Orca said after each walk's Tab ("--- walk LABEL #N") and each press ("--- act #N"),
    by the marker's text; the lines after any other marker belong to no section."""
    spoken, current = {}, None
    for line in lines:
        if line.startswith(MARK):
            is_section = line.startswith(MARK + "walk ") or line.startswith(MARK + "act #")
            current = line[len(MARK):] if is_section and " #" in line else None
            if current is not None:
                spoken[current] = []
        elif current is not None:
            spoken[current].append(line)
    return spoken


def lines_for(lines, expectation):
    """The lines an expected line is looked for in, and its pattern. "STEP => REGEX": the lines
    after the last time STEP ran (none if it never ran); "STEP => first: REGEX": the first of them;
    "STEP => first after the window: REGEX": the first after the window's own "… frame." line;
    a plain REGEX: the whole log."""
    if " => " not in expectation:
        return lines, expectation
    step, pattern = expectation.split(" => ", 1)
    marker = MARK + step
    ran = [i for i, line in enumerate(lines) if line == marker]
    after = lines[ran[-1] + 1:] if ran else []
    if pattern.startswith(FIRST):
        return after[:1], pattern[len(FIRST):]
    if pattern.startswith(FIRST_AFTER_WINDOW):
        for i, line in enumerate(after):
            if WINDOW_LINE.search(line):
                return after[i + 1:i + 2], pattern[len(FIRST_AFTER_WINDOW):]
        return [], pattern[len(FIRST_AFTER_WINDOW):]
    return after, pattern


def spoken_as_expected(lines, expectation):
    candidates, pattern = lines_for(lines, expectation)
    matcher = re.compile(pattern)
    return any(matcher.search(line) for line in candidates)


def check_expected(lines, expected, out):
    """Prints "ok: LINE" or "MISSING: LINE" for each expected line; True when none is missing."""
    all_met = True
    for expectation in expected:
        if spoken_as_expected(lines, expectation):
            out("ok: " + expectation)
        else:
            out("MISSING: " + expectation)
            all_met = False
    return all_met
