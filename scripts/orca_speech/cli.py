"""The command line (see scripts/orca-speech.sh's header): one run of steps or of a scenario in a
desktop of its own, or "--scenario all", each scenario in turn in a desktop of its own with the
application built once. Paths are taken from the repository's root, where the launcher runs."""

import os
import signal
import subprocess
import sys

from orca_speech import history, orca_log, scenarios
from orca_speech.act import ACT_ENDERS, ACT_KINDS, act_findings, unpressed_kinds
from orca_speech.desktop import Desktop, DesktopError
from orca_speech.press import press_findings
from orca_speech.steps import Runner, Settings
from orca_speech.walk import Report, walk_findings


class UsageError(Exception):
    pass


class Options:
    def __init__(self):
        self.app = self.data = self.import_file = self.keep = self.scenario = None
        self.positions = False
        self.steps = []


def parse(arguments):
    options = Options()
    rest = list(arguments)
    while rest:
        word = rest[0]
        if word in ("--app", "--data", "--import", "--keep", "--scenario"):
            if len(rest) < 2:
                raise UsageError(word + " needs a value")
            value = rest[1]
            if word == "--scenario":
                options.scenario = value
            else:
                setattr(options, {"--import": "import_file"}.get(word, word[2:]), os.path.realpath(value))
            rest = rest[2:]
        elif word == "--positions":
            options.positions = True
            rest = rest[1:]
        elif word == "--":
            rest = rest[1:]
            break
        else:
            break
    options.steps = rest
    return options


def run_all(options):
    """Every scenario in turn, each in a desktop of its own, with the application built once."""
    app = options.app or history.build_app()
    results, passed, failed = [], 0, 0
    for name in scenarios.names():
        print("=== " + name, flush=True)
        command = [sys.executable, "-m", "orca_speech", "--app", app]
        if options.keep:
            command += ["--keep", os.path.join(options.keep, name)]
        if options.import_file:
            command += ["--import", options.import_file]
        if subprocess.run(command + ["--scenario", name]).returncode == 0:
            passed += 1
            results.append("passed: " + name)
        else:
            failed += 1
            results.append("FAILED: " + name)
    print("\n".join(results))
    print("%d passed, %d failed" % (passed, failed), flush=True)
    return 0 if failed == 0 else 1


class DesktopOptions:
    pass


def check(desktop, runner, plan, out):
    """The findings of the walks and presses, then each expected line; True when all pass."""
    lines = desktop.speech.lines()
    ok = True
    walk_rows = read_rows(runner.walk_log)
    act_rows = read_rows(runner.act_log)
    if any(walk_rows) or any(act_rows):
        out("=== the walk's stops")
        spoken = orca_log.sections(lines)
        report = Report(plan.walk_allowed, out)
        walked = walk_findings([row for row in walk_rows if row], spoken, report)
        pressed = act_findings(act_rows, spoken, ACT_ENDERS, report)
        unpressed_kinds(walked, pressed, ACT_KINDS, report)
        press_rows = read_rows(desktop.path("press.log")) if os.path.exists(desktop.path("press.log")) else []
        if any(press_rows):
            out("=== everything pressed")
            out("%d controls pressed" % press_findings(press_rows, report))
        ok = not report.failed
    return orca_log.check_expected(lines, plan.expected, out) and ok


def read_rows(path):
    with open(path, encoding="utf-8", errors="replace") as log:
        text = log.read()
    return text.split("\n") if text else []


def run_one(options):
    if options.scenario:
        if options.scenario not in scenarios.SCENARIOS:
            print("no scenario %s; there are: %s" % (options.scenario, " ".join(scenarios.names())), file=sys.stderr)
            return 2
        if options.data:
            print("--scenario starts with no data; leave out --data", file=sys.stderr)
            return 2
        plan = scenarios.make(options.scenario)
        if plan.needs_import and not options.import_file:
            print("the scenario %s imports the archive given by --import" % plan.name, file=sys.stderr)
            return 2
    else:
        plan = scenarios.Scenario("")
        plan.steps = options.steps
    app = options.app or history.build_app()
    settings = Settings(os.environ)
    d = DesktopOptions()
    d.app, d.keep, d.data, d.tray = app, options.keep, options.data, plan.tray
    d.positions = options.positions or plan.positions
    d.width = plan.width or os.environ.get("LUMENRAKE_ORCA_WIDTH", "1366")
    d.history_store = history.history_store() if plan.history else None
    d.history_day = history.history_day() if plan.history else None
    desktop = Desktop(d)
    # A terminated run still stops what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        desktop.start(settings.settle)
        desktop.start_listener()
        import_path = desktop.path("import.json")
        if plan.archive is not None:
            with open(import_path, "w", encoding="utf-8") as out:
                out.write(plan.archive.text() + "\n")
        elif options.import_file:
            with open(options.import_file, "rb") as source, open(import_path, "wb") as out:
                out.write(source.read())
        runner = Runner(desktop, settings, {"@import@": import_path, "@home@": os.environ["HOME"]})
        runner.way_in = plan.way_in
        reached = runner.run(plan.steps)
        sys.stdout.write(desktop.speech.text())
        passed = check(desktop, runner, plan, print)
        sys.stdout.flush()
        return 0 if reached and passed else 1
    except DesktopError as error:
        print(error, file=sys.stderr)
        return 1
    finally:
        desktop.stop()


def main(arguments):
    try:
        options = parse(arguments)
    except UsageError as error:
        print(error, file=sys.stderr)
        return 2
    if options.scenario == "all":
        return run_all(options)
    return run_one(options)
