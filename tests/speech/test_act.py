"""The presses' steps and their findings from recorded data."""

import unittest

from orca_speech import orca_log
from orca_speech.act import ACT_ENDERS, ACT_KINDS, Act, act_findings, unpressed_kinds
from orca_speech.walk import Report

WINDOW = "Lumenrake"


def landing(name, role="push button", window=WINDOW, showing="1", extents="10 10 80 24"):
    return "\t".join([role, name, showing, "1", extents, "frame", window, "0 0 1366 800", "/5", ""])


def pressed(number, spec, name, heard="1", active=WINDOW, closes=""):
    speech = spec.rsplit(" => ", 1)[1]
    return "\t".join([str(number), spec, "pressed", "push button", name, speech, heard, WINDOW, active, closes])


def findings_of(rows, speech=()):
    printed = []
    report = Report([], printed.append)
    names = act_findings(rows, orca_log.sections(list(speech)), ACT_ENDERS, report)
    return [line.strip() for line in printed if "FINDING" in line], names


class ActStepTest(unittest.TestCase):
    def test_parts(self):
        act = Act("^item2$ => menu ^明日へ追加$ => confirm ^削除$ => closes => 「item2」を明日へ移しました")
        self.assertEqual((act.control, act.menu, act.confirm, act.closes, act.speech),
                         ("^item2$", "^明日へ追加$", "^削除$", True, "「item2」を明日へ移しました"))
        plain = Act("^「営業」を削除$ => 「営業」を削除しました")
        self.assertEqual((plain.menu, plain.confirm, plain.closes, plain.speech), (None, None, False, "「営業」を削除しました"))

    def test_an_unknown_part_is_refused(self):
        with self.assertRaises(ValueError):
            Act("^x$ => twice => said")


class ActFindingsTest(unittest.TestCase):
    def test_each_fault_of_a_press(self):
        spec = "^「A」を明日へ$ => 「A」を明日へ送りました"
        cases = [
            ("heard, on the next row's button", pressed(1, spec, "「A」を明日へ"), landing("「B」を明日へ"), []),
            ("unspoken", pressed(1, spec, "「A」を明日へ", heard="0"), landing("「B」を明日へ"),
             ["Orca did not say what changed (/「A」を明日へ送りました/) within the wait"]),
            ("on nothing", pressed(1, spec, "「A」を明日へ"), "",
             ["the keyboard was left on no control of the active window 'Lumenrake'"]),
            ("on a nameless control", pressed(1, spec, "「A」を明日へ"), landing(""),
             ["the keyboard landed on a control without a name (push button)"]),
            ("on a hidden control", pressed(1, spec, "「A」を明日へ"), landing("保存", showing="0"),
             ["the keyboard landed on a control that does not show (push button '保存')"]),
            ("on キャンセル", pressed(1, spec, "「A」を明日へ"), landing("キャンセル"),
             ["the keyboard landed on push button 'キャンセル', which ends the window"]),
            ("on a close button", pressed(1, spec, "「A」を明日へ"), landing("タスク詳細を閉じる"),
             ["the keyboard landed on push button 'タスク詳細を閉じる', which ends the window"]),
            ("in another window", pressed(1, spec, "「A」を明日へ", active="設定"), landing("OK", window="設定"),
             ["the press left the window 'Lumenrake' for '設定'"]),
            ("a press that closes its dialog", pressed(1, spec, "「A」を明日へ", active="設定", closes="1"),
             landing("編集", window="設定"), []),
        ]
        for title, press, land, expected in cases:
            with self.subTest(title):
                found, names = findings_of([press, land, ""])
                self.assertEqual(found, ["WALK FINDING: " + f for f in expected])
                self.assertEqual(names, ["「A」を明日へ"])

    def test_an_unreached_control_is_a_finding_and_the_next_press_is_read_on(self):
        rows = ["1\t^x$ => said\tunreached", pressed(2, "^y$ => said", "y"), landing("z"), ""]
        found, names = findings_of(rows)
        self.assertEqual(found, ["WALK FINDING: the control (or its menu entry, or the question's button) was not reached"])
        self.assertEqual(names, ["y"])

    def test_a_press_is_printed_with_what_orca_said(self):
        printed = []
        act_findings([pressed(1, "^y$ => said", "y"), landing("z"), ""], {"act #1": ["said", "z push button"]},
                     ACT_ENDERS, Report([], printed.append))
        self.assertIn("act #1 ^y$ => said: pressed push button 'y'; then on push button 'z' in 'Lumenrake': said | "
                      "z push button", printed)


class UnpressedKindsTest(unittest.TestCase):
    def test_a_kind_walked_past_and_pressed_nowhere(self):
        walked = [("計画", "「A」を明日へ"), ("計画", "「B」を明日へ"), ("計画", "「A」を今日から外す"), ("今日", "保存")]
        printed = []
        report = Report([], printed.append)
        unpressed_kinds(walked, ["「C」を今日から外す"], ACT_KINDS, report)
        # once for its screen, whatever the number of rows; a kind pressed anywhere is no finding
        self.assertEqual(report.findings, ["計画: '「A」を明日へ': a control that changes data (/」を明日へ$/) the walk never pressed"])


if __name__ == "__main__":
    unittest.main()
