"""Pressing everything: which controls a walk's stops give, and the findings from the press log."""

import sqlite3
import unittest

from orca_speech.press import LEFT_PLANNED, another_task, candidates, changed_rows, never_pressed, press_findings
from orca_speech.walk import Report

SHEET = "今日の計画"


def stop(role, name, window=SHEET):
    return "\t".join([role, name, "1", "1", "10 10 80 24", "dialog", window, "0 0 1366 800", "/1", ""])


def pressed(name, entry="", changed="1", said="", switches="0", busy="0.05", role="push button", changes="+ INSERT",
            left=""):
    return "\t".join(["1", "計画", role, name, entry, "pressed", changed, SHEET, SHEET, switches, busy, said, changes,
                      left])


def findings_of(rows):
    printed = []
    report = Report([], printed.append)
    count = press_findings(rows, report)
    return report.findings, count


class CandidatesTest(unittest.TestCase):
    def test_pressable_controls_and_lists_once_each(self):
        stops = [stop("push button", "計画を保存"), stop("text", "タスクを追加"), stop("check box", "急ぎ"),
                 stop("push button", "計画を保存"), stop("list", "今日のタスク"), stop("push button", ""),
                 stop("toggle button", "詳細"), stop("label", "合計")]
        self.assertEqual(candidates(stops), [("push button", "計画を保存"), ("check box", "急ぎ"), ("list", "今日のタスク"),
                                             ("toggle button", "詳細")])

    def test_what_is_never_pressed_says_why(self):
        self.assertIn("quits", never_pressed("終了"))
        self.assertIn("another program", never_pressed("会議に参加する"))
        self.assertIsNone(never_pressed("計画を保存"))


class PressFindingsTest(unittest.TestCase):
    def test_each_fault_of_a_press(self):
        cases = [
            ("a change said, the keyboard on the next row's same button",
             pressed("「A」を明日へ", said="「A」を明日へ送りました | 「B」を明日へ push button"), stop("push button", "「B」を明日へ"), []),
            ("a change unsaid (計画を保存 heard as the window and 今日)",
             pressed("計画を保存", said="Lumenrake frame. | 今日"), stop("push button", "今日"),
             ["the store changed (+ INSERT) and Orca said nothing naming the change"]),
            ("no change, nothing said: not a finding", pressed("詳しいログを見る", changed="0"), stop("push button", "x"), []),
            ("after a change, on キャンセル",
             pressed("「A」の調整", entry="明日へ送る", said="「A」を明日へ送りました"), stop("push button", "キャンセル"),
             ["after the change the keyboard landed on push button 'キャンセル', which ends the sheet"]),
            ("after a change, on a delete button",
             pressed("「A」を今日から外す", said="「A」を今日から外しました"), stop("push button", "「B」を削除"),
             ["after the change the keyboard landed on push button '「B」を削除', which deletes"]),
            ("after a change, on another task's other control",
             pressed("「C」を明日へ", said="「C」を明日へ送りました | 「X」の調整 push button"), stop("push button", "「X」の調整"),
             ["after the change the keyboard landed on push button '「X」の調整', which acts on 「X」, not on the task the "
              "press was for"]),
            ("a closed day leaving a task planned",
             pressed("今日の記録を保存", said="今日の記録を保存しました", left="probe A"), stop("push button", "ふりかえり"),
             ["the closed day left probe A planned on it, carried nowhere"]),
            ("windows taking turns", pressed("再接続", changed="0", switches="40"), stop("push button", "再接続"),
             ["the windows did not settle (40 changes of the active window, the application busy 5% of the last three "
              "seconds)"]),
            ("a busy application", pressed("再接続", changed="0", busy="0.97"), stop("push button", "再接続"),
             ["the windows did not settle (0 changes of the active window, the application busy 97% of the last three "
              "seconds)"]),
        ]
        for title, press, landing, expected in cases:
            with self.subTest(title):
                found, count = findings_of([press, landing, ""])
                self.assertEqual([f.split(": ", 2)[-1] for f in found], expected)
                self.assertEqual(count, 1)

    def test_unreached_and_never_pressed(self):
        rows = ["3\t計画\tpush button\t「A」の調整\t明日へ送る\tunreached", "0\t計画\tpush button\t終了\t\tnever\tquits",
                pressed("計画を保存", said="計画を保存しました"), stop("push button", "今日"), ""]
        found, count = findings_of(rows)
        self.assertEqual(found, ["press #3 計画: push button '「A」の調整' => '明日へ送る': the control could not be reached again"])
        self.assertEqual(count, 1)


class LeftPlannedTest(unittest.TestCase):
    def test_a_closed_day_with_a_task_still_planned_on_it(self):
        store = sqlite3.connect(":memory:")
        store.executescript("""
            CREATE TABLE TaskItem (rowKey INTEGER PRIMARY KEY, title TEXT, statusRaw TEXT, plannedDate REAL,
                                   deletedAt REAL);
            CREATE TABLE DayReview (rowKey INTEGER PRIMARY KEY, date REAL, closedAt REAL);
            INSERT INTO DayReview VALUES (1, 1797552000.0, 1797620000.0);
            INSERT INTO DayReview VALUES (2, 1797638400.0, NULL);
            INSERT INTO TaskItem VALUES (1, 'probe A', 'planned', 1797552000.0, NULL);
            INSERT INTO TaskItem VALUES (2, 'probe B', 'carriedOver', 1797552000.0, NULL);
            INSERT INTO TaskItem VALUES (3, 'probe C', 'planned', 1797552000.0, 1797600000.0);
            INSERT INTO TaskItem VALUES (4, 'probe D', 'planned', 1797638400.0, NULL);
            INSERT INTO TaskItem VALUES (5, 'probe E', 'planned', 1797638400.0 + 3600, NULL);
        """)
        # only the live task left planned on the closed day; the next day's review is not closed
        self.assertEqual([row[0] for row in store.execute(LEFT_PLANNED)], ["probe A"])


class AnotherTaskTest(unittest.TestCase):
    def test_the_landing_task(self):
        cases = [
            ("「A」を明日へ", "", "「A」を明日へ送りました", "「B」を明日へ", None),
            ("「A」を明日へ", "", "「A」を明日へ送りました", "「B」の調整", "B"),
            ("「A」の調整", "明日へ送る", "「A」を明日へ送りました", "「B」の調整", None),
            ("「A」の調整", "明日へ送る", "「A」を明日へ送りました", "「A」の調整", None),
            ("採用", "", "「週次」の見積を40分に更新しました", "「週次」の見積の更新を取り消す", None),
            ("計画を保存", "", "", "今日", None),
        ]
        for name, entry, said, landing, task in cases:
            with self.subTest(landing):
                self.assertEqual(another_task(name, entry, said, landing), task)

    def test_changed_rows_row_by_row(self):
        before = "INSERT INTO TaskItem VALUES(1,'経費精算',25,'planned');\nINSERT INTO TaskItem VALUES(2,'名刺, 発注',25,'planned');\n"
        after = "INSERT INTO TaskItem VALUES(1,'経費精算',25,'deferred');\nINSERT INTO Tag VALUES(7,'急ぎ');\n"
        self.assertEqual(changed_rows(before, after), ["Tag row 7 added (7,'急ぎ')",
                                                       "TaskItem row 1: #3 'planned' -> 'deferred'",
                                                       "TaskItem row 2 removed (2,'名刺, 発注',25,'planned')"])
        self.assertEqual(changed_rows(before, before), [])
        self.assertEqual(changed_rows("PRAGMA a;", "PRAGMA b;"), ["the dump differs outside the rows"])


if __name__ == "__main__":
    unittest.main()
