"""Reading Orca's speech log and matching a scenario's expected lines against it."""

import os
import tempfile
import unittest

from orca_speech import orca_log

# Orca's speech log of a short run: the window, two steps, and a row menu's Escape run twice.
LOG = """Lumenrake frame.
今日
--- key shift+F10
「名刺の発注」の操作 menu
開始
--- key Escape
名刺の発注、未着手
--- key F6
Lumenrake frame.
今日 push button
--- key Escape
経費精算、未着手
今日のタスク
--- walk 計画 #1
キャンセル push button
--- walk 計画 #2
--- act #1
「item4」を追加しました
--- key space
not in a section""".splitlines()


class ExpectedLinesTest(unittest.TestCase):
    def test_each_kind_of_expected_line(self):
        cases = [
            # a plain pattern: anywhere in the log
            ("^開始", True),
            ("^「名刺の発注」の操作", True),
            ("^閉じる", False),
            # after the LAST time the step ran: the first Escape's row is not after the second
            ("key Escape => ^経費精算、", True),
            ("key Escape => ^名刺の発注、", False),
            # first: only the first line spoken after the step
            ("key Escape => first: ^経費精算、", True),
            ("key Escape => first: ^今日のタスク", False),
            # first after the window: the line after the "… frame." line
            ("key F6 => first after the window: ^今日 push button", True),
            ("key F6 => first after the window: ^Lumenrake", False),
            # a step that never ran has nothing after it
            ("key ctrl+w => .", False),
            ("key ctrl+w => first: .", False),
        ]
        for expectation, met in cases:
            with self.subTest(expectation):
                self.assertEqual(orca_log.spoken_as_expected(LOG, expectation), met)

    def test_first_is_the_next_marker_when_nothing_was_spoken(self):
        # The walk's second Tab was met with silence: the first line after it is the next marker.
        self.assertFalse(orca_log.spoken_as_expected(LOG, "walk 計画 #2 => first: 追加しました"))
        self.assertTrue(orca_log.spoken_as_expected(LOG, "walk 計画 #2 => first: ^--- act #1$"))

    def test_check_prints_each_line_and_fails_on_a_missing_one(self):
        printed = []
        self.assertFalse(orca_log.check_expected(LOG, ["^開始", "key Escape => ^名刺の発注、"], printed.append))
        self.assertEqual(printed, ["ok: ^開始", "MISSING: key Escape => ^名刺の発注、"])
        printed.clear()
        self.assertTrue(orca_log.check_expected(LOG, ["^今日$"], printed.append))

    def test_a_window_line_must_end_the_line(self):
        log = ["--- key F6", "a frame. not the window", "今日", "Lumenrake frame.", "設定"]
        self.assertTrue(orca_log.spoken_as_expected(log, "key F6 => first after the window: ^設定$"))


class SectionsTest(unittest.TestCase):
    def test_walk_and_act_sections_hold_what_followed_their_markers(self):
        spoken = orca_log.sections(LOG)
        self.assertEqual(spoken, {"walk 計画 #1": ["キャンセル push button"], "walk 計画 #2": [],
                                  "act #1": ["「item4」を追加しました"]})

    def test_a_step_marker_ends_a_section(self):
        spoken = orca_log.sections(["--- act #3", "one", "--- key Tab", "two"])
        self.assertEqual(spoken, {"act #3": ["one"]})


class SpeechLogTest(unittest.TestCase):
    def test_marks_counts_and_reads_after(self):
        with tempfile.TemporaryDirectory() as folder:
            log = orca_log.SpeechLog(os.path.join(folder, "speech.log"))
            log.create()
            self.assertFalse(log.spoken())
            log.note("Lumenrake frame.")
            log.mark("act #1")
            start = log.line_count()
            log.note("「item4」を追加しました")
            self.assertEqual(log.lines(), ["Lumenrake frame.", "--- act #1", "「item4」を追加しました"])
            self.assertEqual(log.lines_after(start), ["「item4」を追加しました"])

    def test_settles_once_quiet(self):
        with tempfile.TemporaryDirectory() as folder:
            log = orca_log.SpeechLog(os.path.join(folder, "speech.log"))
            log.create()
            self.assertTrue(log.settles(2))


if __name__ == "__main__":
    unittest.main()
