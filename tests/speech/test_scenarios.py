"""The scenarios as data: every one builds, its patterns compile, its presses parse and each
"STEP => …" line names a step the scenario runs (else the line could never be met); and the data
some start from (the import archive, the benchmark's morning)."""

import datetime
import json
import os
import re
import time
import unittest

from orca_speech import history, scenarios
from orca_speech.act import Act
from orca_speech.archive import Archive


class ScenariosTest(unittest.TestCase):
    def test_every_scenario_is_whole(self):
        for name in scenarios.names():
            with self.subTest(name):
                plan = scenarios.make(name)
                self.assertTrue(plan.steps)
                for step in plan.steps:
                    word, _, rest = step.partition(" ")
                    if word in ("focus", "focus-back", "focus-down"):
                        re.compile(rest)
                    elif word == "click":
                        self.assertIn(rest.split(" ", 1)[0], ("1", "3"))
                        re.compile(rest.split(" ", 1)[1])
                    elif word == "act":
                        act = Act(rest)
                        for pattern in (act.control, act.menu, act.confirm, act.speech):
                            if pattern is not None:
                                re.compile(pattern)
                for expectation in plan.expected:
                    if " => " in expectation:
                        self.assertIn(expectation.split(" => ", 1)[0], plan.steps)
                    re.compile(expectation.split(" => ", 1)[-1].split(": ", 1)[-1])
                for allowed in plan.walk_allowed:
                    re.compile(allowed)
                # Pressing everything of a window needs the walk of it first and the way back to it.
                for step in plan.steps:
                    if step.startswith("press-all "):
                        label = step[len("press-all "):]
                        self.assertIn(label, plan.way_in)
                        self.assertIn("walk " + label, plan.steps[:plan.steps.index(step)])

    def test_names_and_order(self):
        names = scenarios.names()
        self.assertEqual(len(names), len(set(names)))
        for name in ("stop-in-the-first-minute", "walk-everything", "walk-everything-wide", "walk-carried-day",
                     "carried-row-to-backlog", "back-from-the-tray", "import-on-projects"):
            self.assertIn(name, names)
        self.assertEqual(names, sorted(names, key=lambda n: n.replace("-", "_")))

    def test_what_each_kind_of_scenario_asks_of_its_desktop(self):
        self.assertTrue(scenarios.make("walk-carried-day").history)
        self.assertTrue(scenarios.make("import-on-projects").needs_import)
        self.assertTrue(scenarios.make("back-from-the-tray").tray)
        self.assertEqual(scenarios.make("walk-everything-wide").width, 1600)
        self.assertIsNotNone(scenarios.make("planning-carried-rows").archive)
        self.assertIsNone(scenarios.make("review-sheet").archive)


class ArchiveTest(unittest.TestCase):
    def setUp(self):
        self.zone = os.environ.get("TZ")
        os.environ["TZ"] = "Asia/Tokyo"
        time.tzset()

    def tearDown(self):
        if self.zone is None:
            os.environ.pop("TZ")
        else:
            os.environ["TZ"] = self.zone
        time.tzset()

    def test_carried_and_history_tasks(self):
        now = datetime.datetime(2026, 12, 15, 1, 0, tzinfo=datetime.timezone.utc)
        archive = Archive(now=now, today=datetime.date(2026, 12, 15))
        archive.carried("進捗の共有")
        archive.history("週次レポート", 40)
        data = json.loads(archive.text())
        self.assertEqual(data["version"], 1)
        tasks = data["tasks"]
        self.assertEqual([(t["title"], t["plannedDate"], t["statusRaw"], t.get("actualSeconds"), t["sortOrder"])
                          for t in tasks],
                         [("進捗の共有", "2026-12-14T01:00:00Z", "planned", None, 0),
                          ("週次レポート", "2026-12-13T01:00:00Z", "completed", 2400, 1),
                          ("週次レポート", "2026-12-12T01:00:00Z", "completed", 2400, 2),
                          ("週次レポート", "2026-12-11T01:00:00Z", "completed", 2400, 3),
                          ("週次レポート", "2026-12-15T14:00:00Z", "planned", None, 4)])
        self.assertEqual([t["hasStarted"] for t in tasks], [False, True, True, True, False])
        self.assertEqual(tasks[1]["actualMinutes"], 40)
        self.assertEqual(len({t["id"] for t in tasks}), 5)


class BenchMorningTest(unittest.TestCase):
    def test_the_day_and_the_version_from_the_sources(self):
        measures = "QDate other()\n{\n    return QDate(2020, 1, 1);\n}\n\nQDate benchToday()\n{\n" \
                   "    return QDate(2026, 12, 4);\n}\n"
        self.assertEqual(history.bench_day(measures), "2026-12-04")
        self.assertEqual(history.generator_version("constexpr int kGeneratorVersion = 4;"), "4")
        with self.assertRaises(ValueError):
            history.bench_day("QDate benchYesterday()\n{\n    return QDate(2026, 12, 4);\n}\n")

    def test_the_benchmark_sources_still_say_them(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        with open(os.path.join(root, "bench", "Measures.cpp"), encoding="utf-8") as source:
            self.assertRegex(history.bench_day(source.read()), r"^[0-9]{4}-[0-9]{2}-[0-9]{2}$")
        with open(os.path.join(root, "bench", "BenchMain.cpp"), encoding="utf-8") as source:
            self.assertRegex(history.generator_version(source.read()), r"^[0-9]+$")


if __name__ == "__main__":
    unittest.main()
