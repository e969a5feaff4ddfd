"""The walk's findings from recorded data: the walk log's rows, the stops' lines and Orca's speech."""

import unittest

from orca_speech import orca_log
from orca_speech.walk import Report, round_keys, walk_findings

WINDOW = "Lumenrake"
WINDOW_BOX = "0 0 1366 800"


def stop(role, name, path, extents="10 10 80 24", showing="1", visible="1", window=WINDOW, chosen=""):
    return "\t".join([role, name, showing, visible, extents, "frame", window, WINDOW_BOX, path, chosen])


def row(index, stop_line, active=WINDOW, label="計画"):
    return "\t".join([label, str(index), WINDOW, active, stop_line])


def findings_of(rows, speech, allowed=()):
    printed = []
    report = Report(allowed, printed.append)
    walked = walk_findings(rows, orca_log.sections(speech), report)
    return [line.strip() for line in printed if "FINDING" in line or "allowed" in line], walked


def said(*stops):
    """The speech log of a walk whose stop #N was met with the lines of stops[N-1]."""
    lines = []
    for index, words in enumerate(stops, 1):
        lines.append("--- walk 計画 #%d" % index)
        lines.extend(words)
    return lines


class WalkFindingsTest(unittest.TestCase):
    def test_each_fault_of_a_single_stop(self):
        cases = [
            ("a good stop", stop("push button", "保存", "/1"), ["保存 push button"], []),
            ("no name", stop("push button", "", "/1"), ["push button"], ["a stop without a name"]),
            ("silence", stop("push button", "保存", "/1"), [], ["Orca said nothing"]),
            ("another name said", stop("push button", "保存", "/1"), ["キャンセル push button"],
             ["Orca did not say the control's name"]),
            ("name said with other spaces", stop("push button", "今日 から", "/1"), ["今日から push button"], []),
            ("list without its chosen item", stop("list", "今日のタスク", "/1", chosen="経費精算"),
             ["今日のタスク list"], ["entering the list, Orca did not say its chosen item '経費精算'"]),
            ("list with its chosen item", stop("list", "今日のタスク", "/1", chosen="経費精算"),
             ["今日のタスク list", "経費精算"], []),
            ("another window", stop("push button", "OK", "/1", window="設定"), ["OK"],
             ["the Tab left the window 'Lumenrake' for '設定'"]),
            ("hidden", stop("push button", "保存", "/1", showing="0"), ["保存"],
             ["the control does not show (showing 0, visible 1, size 80x24)"]),
            ("no size", stop("push button", "保存", "/1", extents="10 10 0 24"), ["保存"],
             ["the control does not show (showing 1, visible 1, size 0x24)"]),
            ("outside the window", stop("push button", "保存", "/1", extents="1400 10 80 24"), ["保存"],
             ["the control lies outside its window (1400 10 80 24, the window 0 0 1366 800)"]),
        ]
        for title, line, speech, expected in cases:
            with self.subTest(title):
                found, _ = findings_of([row(1, line)], said(speech))
                self.assertEqual(found, ["WALK FINDING: " + f for f in expected])

    def test_the_active_window_changing_is_a_finding(self):
        found, _ = findings_of([row(1, stop("push button", "保存", "/1"), active="設定")], said(["保存"]))
        self.assertEqual(found, ["WALK FINDING: the Tab left the window 'Lumenrake' for 'Lumenrake'"])

    def test_twins_are_two_controls_of_one_role_and_name(self):
        rows = [row(1, stop("push button", "明日へ", "/1", "10 10 80 24")),
                row(2, stop("push button", "明日へ", "/2", "10 40 80 24")),
                # the first met again (its path), and an item made anew at the place it had
                row(3, stop("push button", "明日へ", "/1", "10 70 80 24")),
                row(4, stop("push button", "明日へ", "/9", "10 40 80 24"))]
        found, _ = findings_of(rows, said(["明日へ"], ["明日へ"], ["明日へ"], ["明日へ"]))
        self.assertEqual(found, ["WALK FINDING: the same role and name as stop #1, another control"])

    def test_a_tab_to_nothing_is_a_finding_except_inside_a_time_field(self):
        time_field = [row(1, stop("spin button", "開始時間", "/1")), row(2, "")]
        found, _ = findings_of(time_field, said(["開始時間 9:00"], ["00"]))
        self.assertEqual(found, [])
        found, _ = findings_of(time_field, said(["開始時間 9:00"], []))
        self.assertEqual(found, ["WALK FINDING: the Tab moved the focus to no control that told it"])
        found, _ = findings_of([row(1, stop("push button", "保存", "/1")), row(2, "")], said(["保存"], ["x"]))
        self.assertEqual(found, ["WALK FINDING: the Tab moved the focus to no control that told it"])

    def test_a_walk_that_never_came_round(self):
        found, _ = findings_of([row(0, "")], [])
        self.assertEqual(found, ["WALK FINDING: the Tabs did not come back to the first stop within 150 presses"])

    def test_an_allowed_finding_is_listed_but_passes(self):
        printed = []
        report = Report([r"計画 #1: push button '': a stop without"], printed.append)
        walk_findings([row(1, stop("push button", "", "/1"))], orca_log.sections(said(["push button"])), report)
        self.assertFalse(report.failed)
        self.assertIn("  allowed: a stop without a name", printed)

    def test_walked_names_are_returned_by_label(self):
        _, walked = findings_of([row(1, stop("push button", "「A」を明日へ", "/1")), row(2, "")], said(["「A」を明日へ"], []))
        self.assertEqual(walked, [("計画", "「A」を明日へ")])


class RoundKeysTest(unittest.TestCase):
    def test_a_stop_is_known_by_its_path_or_by_its_place(self):
        key, path, place = round_keys(stop("list item", "経費精算", "/7", "5 6 7 8"))
        self.assertEqual(key, "list item\t経費精算\t/7")
        self.assertEqual(path, "path /7")
        self.assertEqual(place, "place list item\t経費精算\t5 6 7 8")

    def test_without_a_path_the_place_stands_for_it(self):
        _, path, place = round_keys(stop("list item", "経費精算", "", "5 6 7 8"))
        self.assertEqual(path, place)


if __name__ == "__main__":
    unittest.main()
