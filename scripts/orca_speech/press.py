"""Pressing everything ("press-all LABEL"): after the walk LABEL of a window, each push button,
check box, toggle, radio button and menu item the walk met, and each entry of the menus those
buttons and the lists' rows open (Shift+F10), is pressed once from the keyboard, each on a fresh
copy of the store: the application is started again on the data as it was when the walk began,
the scenario's way back to the window (its `way_in` for LABEL) is keyed in, the control reached by
name and pressed. A digest of the store (sqlite3's dump of a copy of the store file) before and
after tells whether the press changed data; the active window is watched for a few seconds, and
the application's processor time.

The findings: the store changed and Orca said nothing naming the change within a few seconds;
after a change, the keyboard on a control that ends the sheet, deletes, or acts on another task
than one Orca just said; the windows not settling (the active window changing again and again, or
the application busy for most of a few seconds); a control that could not be reached again. What
cannot be pressed in a walk at all (quitting, opening another program) is allowed by name, with
its reason, in NEVER_PRESSED."""

import hashlib
import os
import re
import shutil
import subprocess
import time

from orca_speech.act import ACT_ENDERS
from orca_speech.steps import count_lines, last_line, xdotool
from orca_speech.walk import stop_fields

PRESSABLE = {"push button", "check box", "toggle button", "radio button", "menu item", "check menu item",
             "radio menu item"}
LISTS = {"list", "list box", "table", "tree", "tree table"}
# Controls a walk never presses, each with why: what it does cannot happen inside the walk.
NEVER_PRESSED = [
    (r"^(Lumenrakeを)?終了$", "quits the application, ending the walk"),
    (r"^会議に参加する$", "opens the meeting's link in another program"),
]
# A spoken line that says a change was made ("…を追加しました", "保存しました").
CHANGE_SAID = re.compile(r"ました|しました")
# Deleting controls, where an action must not leave the keyboard.
DELETES = re.compile(r"削除")
TASK_NAMED = re.compile(r"「([^」]+)」")
# The seconds after a press in which the windows must settle, and the limits they are held to.
WATCH_SECONDS = 4.0
MAX_WINDOW_SWITCHES = 6
MAX_BUSY_SHARE = 0.6


def never_pressed(name):
    for pattern, reason in NEVER_PRESSED:
        if re.search(pattern, name):
            return reason
    return None


def candidates(stops):
    """The controls to press from the stop lines of a walk, in the order met, once each: (role,
    name) of the pressable ones and (list, name) of the lists, whose rows' menus are read later."""
    found, seen = [], set()
    for stop in stops:
        role, name = stop_fields(stop.split("\t"))[:2]
        if not name or (role, name) in seen:
            continue
        if role in PRESSABLE or role in LISTS:
            seen.add((role, name))
            found.append((role, name))
    return found


def exact(name):
    return "^" + re.escape(name) + "$"


class Store:
    """The application's store and settings in the private desktop, their snapshot and digest."""

    def __init__(self, desktop):
        self.data = os.path.join(desktop.path("data"), "Lumenrake")
        self.config = os.path.join(desktop.path("config"), "Lumenrake")
        self.snapshot = desktop.path("press-snapshot")
        self.scratch = desktop.path("press-scratch")

    def file(self):
        return os.path.join(self.data, "Lumenrake.sqlite")

    def take_snapshot(self):
        shutil.rmtree(self.snapshot, ignore_errors=True)
        os.makedirs(self.data, exist_ok=True)
        shutil.copytree(self.data, os.path.join(self.snapshot, "data"))
        if os.path.isdir(self.config):
            shutil.copytree(self.config, os.path.join(self.snapshot, "config"))

    def restore(self):
        for live, kept in ((self.data, "data"), (self.config, "config")):
            shutil.rmtree(live, ignore_errors=True)
            if os.path.isdir(os.path.join(self.snapshot, kept)):
                shutil.copytree(os.path.join(self.snapshot, kept), live)

    def dump(self):
        """sqlite3's dump of a copy of the store (with its write-ahead log), so that the live file
        is only read."""
        shutil.rmtree(self.scratch, ignore_errors=True)
        os.makedirs(self.scratch)
        copy = os.path.join(self.scratch, "store.sqlite")
        for suffix in ("", "-wal"):
            if os.path.exists(self.file() + suffix):
                shutil.copyfile(self.file() + suffix, copy + suffix)
        if not os.path.exists(copy):
            return "", []
        dump = subprocess.run(["sqlite3", copy, ".dump"], stdout=subprocess.PIPE, text=True, errors="replace").stdout
        left = subprocess.run(["sqlite3", copy, LEFT_PLANNED], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True, errors="replace").stdout
        return dump, [title for title in left.splitlines() if title]


# A closed day leaves none of its tasks planned: the review carries each unfinished one on or
# closes it. (Dates are stored as seconds; a day's review holds the start of its day.)
LEFT_PLANNED = """SELECT t.title FROM TaskItem t JOIN DayReview r
  ON t.plannedDate >= r.date AND t.plannedDate < r.date + 86400
  WHERE r.closedAt IS NOT NULL AND t.deletedAt IS NULL AND t.statusRaw = 'planned' ORDER BY t.title"""


def digest(dump):
    return hashlib.sha256(dump.encode()).hexdigest()[:16]


ROW = re.compile(r'^INSERT INTO "?(\w+)"? VALUES\((.*)\);$')
VALUE = re.compile(r"'(?:[^']|'')*'|[^,]+")


def dump_rows(dump):
    """The dump's rows by (table, first value), each as its list of values."""
    rows = {}
    for line in dump.splitlines():
        found = ROW.match(line)
        if found:
            values = VALUE.findall(found.group(2))
            rows[(found.group(1), values[0] if values else "")] = values
    return rows


def changed_rows(before, after, limit=4):
    """What a press changed, row by row: a row added or removed, or the values of a row that
    changed (by their place in the row)."""
    old, new = dump_rows(before), dump_rows(after)
    changes = []
    for key in sorted(set(old) | set(new)):
        table, row = key
        if key not in old:
            changes.append("%s row %s added (%s)" % (table, row, ",".join(new[key])[:80]))
        elif key not in new:
            changes.append("%s row %s removed (%s)" % (table, row, ",".join(old[key])[:80]))
        elif old[key] != new[key]:
            values = ["#%d %s -> %s" % (i, a[:40], b[:40]) for i, (a, b) in enumerate(zip(old[key], new[key])) if a != b]
            changes.append("%s row %s: %s" % (table, row, ", ".join(values)))
    if not changes and before != after:
        changes.append("the dump differs outside the rows")
    return changes[:limit]


def processor_seconds(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return 0.0


class Presser:
    def __init__(self, runner, label, way_in):
        self.runner = runner
        self.label = label
        self.way_in = way_in
        self.desktop = runner.desktop
        self.store = Store(self.desktop)
        self.log_path = self.desktop.path("press.log")

    def restart(self):
        """The application started again on the snapshot, its window active, Orca told."""
        desktop = self.desktop
        process = desktop.app_process
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.store.restore()
        said = desktop.speech.size()
        desktop.app_process = desktop.spawn([desktop.options.app], desktop.path("lumenrake.log"),
                                            extra_env=desktop.app_env)
        for _ in range(300):
            found = subprocess.run(["xdotool", "search", "--name", "^Lumenrake"], stdout=subprocess.PIPE, text=True,
                                   stderr=subprocess.DEVNULL).stdout.split()
            if found:
                subprocess.run(["xdotool", "windowactivate", "--sync", found[0]], stderr=subprocess.DEVNULL)
                break
            time.sleep(0.1)
        for _ in range(100):
            if desktop.speech.size() > said:
                break
            time.sleep(0.1)
        desktop.speech.settles(self.runner.settings.walk_quiet)
        time.sleep(self.runner.settings.settle)

    def reach(self):
        """The way back to the walked window, keyed in anew."""
        return self.runner.run(self.way_in)

    def row_menu(self, name):
        """The entries of the menu Shift+F10 opens on a list's chosen row, read while it is open."""
        self.restart()
        if not self.reach() or not self.runner.focus_by_name("Tab", exact(name)):
            return []
        seen = count_lines(self.runner.focus_log)
        xdotool("key", "shift+F10")
        self.runner.focus_moves(seen)
        return self.open_menu()

    def open_menu(self):
        """The entries of the menu that has the keyboard, if one has, closed again."""
        if not last_line(self.runner.focus_log).startswith("menu item\t"):
            return []
        out, _ = self.runner.helper("atspi_read", "menu-items")
        xdotool("key", "Escape")
        return [line for line in out.splitlines() if line]

    def press(self, number, role, name, entry, log):
        """Presses the control (or the entry of the menu it opens) on a fresh copy of the store and
        notes what followed; the entries of a menu the press opened, to be pressed in turn."""
        runner, speech, desktop = self.runner, self.desktop.speech, self.desktop
        self.restart()
        if not self.reach() or not runner.focus_by_name("Tab", exact(name)):
            log.write("%d\t%s\t%s\t%s\t%s\tunreached\n" % (number, self.label, role, name, entry or ""))
            return []
        before, left_before = self.store.dump()
        window = desktop.active_window_name()
        speech.mark("press #%d" % number)
        start = speech.line_count()
        if entry is None:
            xdotool("key", "space")
        else:
            seen = count_lines(runner.focus_log)
            xdotool("key", "shift+F10" if role in LISTS else "space")
            runner.focus_moves(seen)
            if not runner.focus_by_name("Down", exact(entry)):
                xdotool("key", "Escape")
                log.write("%d\t%s\t%s\t%s\t%s\tunreached\n" % (number, self.label, role, name, entry))
                return []
            xdotool("key", "Return")
        switches, busy = self.watch(desktop.app_process.pid)
        speech.settles(runner.settings.walk_quiet)
        landing, _ = runner.helper("atspi_read", "landing")
        after, left_after = self.store.dump()
        left = sorted(set(left_after) - set(left_before))
        said = " | ".join(speech.lines_after(start))
        changes = " ; ".join(changed_rows(before, after))
        # A box the press opened (a question, an error) is answered as a keyboard user does, with
        # Escape, and the windows must settle after that too.
        active = desktop.active_window_name()
        for _ in range(2):
            now = desktop.active_window_name()
            if now == window or now.startswith("Lumenrake") or not now:
                break
            xdotool("key", "Escape")
            more_switches, more_busy = self.watch(desktop.app_process.pid)
            switches, busy = max(switches, more_switches), max(busy, more_busy)
        log.write("%d\t%s\t%s\t%s\t%s\tpressed\t%d\t%s\t%s\t%d\t%.2f\t%s\t%s\t%s\n" % (
            number, self.label, role, name, entry or "", int(digest(before) != digest(after)), window, active,
            switches, busy, said, changes, "、".join(left)))
        log.write(landing.rstrip("\n") + "\n")
        return self.open_menu() if entry is None else []

    def watch(self, pid):
        """The active window's changes in the seconds after a press (each one the window manager
        tells, not a sample), and the share of the last three of them the application spent on
        the processor."""
        spy = subprocess.Popen(["stdbuf", "-oL", "xprop", "-root", "-spy", "_NET_ACTIVE_WINDOW"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        time.sleep(WATCH_SECONDS - 3.0)
        busy_start, busy_from = processor_seconds(pid), time.monotonic()
        time.sleep(3.0)
        busy = (processor_seconds(pid) - busy_start) / (time.monotonic() - busy_from)
        spy.terminate()
        told = spy.communicate()[0].splitlines()
        # The first line is the active window as the spying began.
        changes = [line for line in told[1:] if line.strip()]
        return len(changes), busy


def press_all(runner, label, way_in):
    """Presses every control the walk LABEL met, each on a fresh copy of the store."""
    presser = Presser(runner, label, way_in)
    presser.store.take_snapshot()
    stops = [row.split("\t", 4)[4] for row in open(runner.walk_log, encoding="utf-8").read().splitlines()
             if row.startswith(label + "\t") and len(row.split("\t", 4)) == 5 and row.split("\t", 4)[4]]
    with open(presser.log_path, "a", encoding="utf-8") as log:
        for role, name in candidates(stops):
            reason = never_pressed(name)
            if reason:
                log.write("0\t%s\t%s\t%s\t\tnever\t%s\n" % (label, role, name, reason))
                continue
            if role in LISTS:
                entries = presser.row_menu(name)
            else:
                runner.presses += 1
                entries = presser.press(runner.presses, role, name, None, log)
            for entry in entries:
                reason = never_pressed(entry)
                if reason:
                    log.write("0\t%s\t%s\t%s\t%s\tnever\t%s\n" % (label, role, name, entry, reason))
                    continue
                runner.presses += 1
                presser.press(runner.presses, role, name, entry, log)
            log.flush()
    # The window as the walk found it, for the steps after.
    presser.restart()
    presser.reach()


def another_task(name, entry, said, landing):
    """The task the landing control acts on when it is another than the one the press was for
    (named by the control, its menu entry or what Orca said of the change), unless the landing is
    the same control of the row that took the place (「B」を明日へ after 「A」を明日へ)."""
    pressed_tasks = set(TASK_NAMED.findall(name + entry))
    heard = set(TASK_NAMED.findall(" ".join(line for line in said.split(" | ") if CHANGE_SAID.search(line))))
    for task in TASK_NAMED.findall(landing):
        if task in pressed_tasks or task in heard:
            continue
        for own in pressed_tasks | heard:
            if landing.replace("「%s」" % task, "「%s」" % own) in (name, entry):
                return None
        return task
    return None


def press_findings(rows, report, enders=ACT_ENDERS):
    """Prints each press (`rows`: the press log's lines) and what is wrong with any; returns the
    number of controls pressed."""
    enders = re.compile(enders)
    count, i = 0, 0
    while i < len(rows):
        row = rows[i].split("\t")
        i += 1
        if len(row) < 6:
            continue
        number, label, role, name, entry, kind = row[:6]
        what = "%s %r%s" % (role, name, " => %r" % entry if entry else "")
        if kind == "never":
            report.out("%s: %s not pressed: %s" % (label, what, row[6] if len(row) > 6 else ""))
            continue
        if kind == "unreached":
            report.out("press #%s %s: %s not reached" % (number, label, what))
            report("press #%s %s: %s" % (number, label, what), ["the control could not be reached again"])
            continue
        changed, window, active, switches, busy, said, changes, left = (row[6:] + [""] * 8)[:8]
        landing = stop_fields(rows[i].split("\t")) if i < len(rows) else stop_fields([])
        i += 1
        count += 1
        findings = []
        l_role, l_name = landing[0], landing[1]
        if changed == "1":
            if not CHANGE_SAID.search(said):
                findings.append("the store changed (%s) and Orca said nothing naming the change" % changes)
            if l_name and enders.search(l_name):
                findings.append("after the change the keyboard landed on %s %r, which ends the sheet" % (l_role, l_name))
            elif l_name and DELETES.search(l_name) and not DELETES.search(name + entry):
                findings.append("after the change the keyboard landed on %s %r, which deletes" % (l_role, l_name))
            else:
                other = another_task(name, entry, said, l_name)
                if other:
                    findings.append("after the change the keyboard landed on %s %r, which acts on 「%s」, not on the task "
                                    "the press was for" % (l_role, l_name, other))
        if left:
            findings.append("the closed day left %s planned on it, carried nowhere" % left)
        if int(switches or 0) > MAX_WINDOW_SWITCHES or float(busy or 0) > MAX_BUSY_SHARE:
            findings.append("the windows did not settle (%s changes of the active window, the application busy %d%% "
                            "of the last three seconds)" % (switches, round(float(busy or 0) * 100)))
        report.out("press #%s %s: %s%s; then on %s %r in %r: %s" % (
            number, label, what, " (the store changed)" if changed == "1" else "", l_role, l_name, active,
            said or "(silence)"))
        report("press #%s %s: %s" % (number, label, what), findings)
    return count
