"""The scenarios: each starts from a first start with no data (or, with `history`, on the morning
after the benchmark's ten years) and sets its steps (the keys) and the lines Orca must speak, as
regular expressions: "STEP => REGEX" for a line it must speak after the last time that step ran,
"STEP => first: REGEX" for the first line it speaks then, and "STEP => first after the window:
REGEX" for the first line after it has spoken a window coming to the front, "… frame.". Keys are
what a keyboard user presses; a control is reached by its name ("focus …"), never by a count of
Tabs, so that a new stop in the focus order does not silently send the keys after it elsewhere; a
pointer's click ("click BUTTON REGEX") lands on the middle of the showing control of that name.

One function each, registered under its name (scenario_stop_in_the_first_minute is
"stop-in-the-first-minute"); the walks are in the module walks."""

from orca_speech.archive import Archive


class Scenario:
    def __init__(self, name):
        self.name = name
        self.steps = []
        self.expected = []
        self.walk_allowed = []
        self.positions = False
        self.tray = False
        # Starts on the benchmark's ten years of history, on the morning after them, instead of a
        # first start.
        self.history = False
        self.width = None
        self.needs_import = False
        self.archive = None
        # The way back to each window a "press-all LABEL" presses everything of: the steps from
        # the application's start, on the data it had when the walk began.
        self.way_in = {}


SCENARIOS = {}


def scenario(function):
    name = function.__name__[len("scenario_"):].replace("_", "-")
    SCENARIOS[name] = function
    return function


def make(name):
    """The scenario of that name, its steps and lines set."""
    built = Scenario(name)
    SCENARIOS[name](built)
    return built


def names():
    return sorted(SCENARIOS, key=lambda name: name.replace("-", "_"))


def plan_a_day(s):
    """The introduction skipped, two tasks planned and the day started; the last task planned is the
    chosen one and the sidebar's 今日 has the focus."""
    s.steps += ["focus ^スキップ$", "key space", "sleep 2",
                "type --delay 200 経費精算", "key Return", "type --delay 200 名刺の発注", "key Return",
                "focus-back ^この計画で一日を始める$", "key space", "sleep 2"]


def save_a_plan(s):
    """The same two tasks planned and the plan saved, the day not started: 今日 offers 計画を見直す."""
    s.steps += ["focus ^スキップ$", "key space", "sleep 2",
                "type --delay 200 経費精算", "key Return", "type --delay 200 名刺の発注", "key Return",
                "focus-back ^計画を保存$", "key space", "sleep 2"]


def archive_of(s):
    if s.archive is None:
        s.archive = Archive()
    return s.archive


def import_and_replan(s):
    """The scenario's archive read in from 設定's JSONを読み込む and confirmed, then the planning
    sheet opened again from 今日's 計画を見直す."""
    archive_of(s)
    s.steps += ["focus ^設定$", "key space", "sleep 3", "focus ^JSONを読み込む$", "key space", "sleep 3",
                "type --delay 20 @import@", "key Return", "sleep 4", "key Return", "sleep 5", "key Escape", "sleep 2",
                "focus ^今日$", "key space", "sleep 1", "focus ^計画を見直す$", "key space", "sleep 2"]


def make_tag(s, name):
    s.steps += ["focus ^タグ$", "key space", "sleep 1", "focus ^タグを追加$", "type --delay 200 " + name, "key Return",
                "sleep 1"]


def open_backlog_field(s):
    s.steps += ["focus ^バックログ$", "key space", "sleep 1", "focus ^覚えておきたいタスク$"]


@scenario
def scenario_stop_in_the_first_minute(s):
    """A task started and stopped at about 20 seconds, from the keyboard."""
    plan_a_day(s)
    s.steps += ["key ctrl+Return", "sleep 18", "key ctrl+Return"]
    s.expected += ["「名刺の発注」を開始しました", "「名刺の発注」を停止しました（1分未満のため未着手に戻しました）"]


@scenario
def scenario_review_sheet(s):
    """一日を終える, 残ったものを調整 opened, and the first task's handling moved down."""
    plan_a_day(s)
    s.steps += ["focus ^一日を終える$", "key space", "sleep 2", "focus ^残ったものを調整$", "key space",
                "focus ^経費精算の扱い$", "key Down", "key Up"]
    s.expected += ["^残ったものを調整 collapsed push button", "^expanded", "^経費精算の扱い combo box",
                   "^今日の記録として閉じる", "^明日へ送る"]


@scenario
def scenario_inspector_pickers(s):
    """The inspector of the second task, opened from the list, and its 繰り返し moved down."""
    plan_a_day(s)
    s.steps += ["focus ^名刺の発注、", "key Down", "key Return", "sleep 1", "focus ^繰り返し$", "key Down", "key Down"]
    s.expected += ["^繰り返し combo box", "^毎日", "^平日"]


@scenario
def scenario_settings_picker(s):
    """設定's 「ミニ実行パネル」 moved up from the choice it starts with."""
    plan_a_day(s)
    s.steps += ["focus ^設定$", "key space", "sleep 2", "focus ^ミニ実行パネル$", "key Up"]
    s.expected += ["^ミニ実行パネル combo box", "^表示しない"]


@scenario
def scenario_backlog_list(s):
    """Five backlog items added, then the list walked with the arrow keys, each item's place spoken."""
    s.positions = True
    plan_a_day(s)
    open_backlog_field(s)
    for i in range(1, 6):
        s.steps += ["type item%d" % i, "key Return"]
    s.steps += ["focus ^item5", "key Down", "key Down"]
    s.expected += ["^バックログの項目", "^List with 5 items", "^item4", "^2 of 5", "^item3", "^3 of 5"]


@scenario
def scenario_import_on_projects(s):
    """On プロジェクト, 設定's JSONを読み込む with the archive given by --import (the ten years of the
    benchmark's history: build/bench/bench/lumenrake_bench --write-archive=FILE), confirmed; its
    result is spoken once the window has settled, after the project screen took the rows in."""
    s.needs_import = True
    plan_a_day(s)
    s.steps += ["focus ^プロジェクト$", "key space", "sleep 2", "focus ^設定$", "key space", "sleep 3",
                "focus ^JSONを読み込む$", "key space", "sleep 3", "type --delay 20 @import@", "key Return", "sleep 20",
                "key Return", "sleep 30"]
    s.expected += ["^JSONを読み込む push button", "読み込みました: タスク [0-9]+件"]


@scenario
def scenario_settings_beside_the_inspector(s):
    """With the inspector open on the screen's 1366 pixels (the sidebar folded away), 設定 reached
    by keys alone: Ctrl+, from the list, then F6 and Shift+F6 round the panes to the sidebar and on
    to its settings button."""
    plan_a_day(s)
    s.steps += ["focus ^名刺の発注、", "key Up", "sleep 1", "key ctrl+comma", "sleep 2", "key Escape", "sleep 1",
                "key F6", "key shift+F6", "key shift+F6", "focus ^設定$", "key space", "sleep 2"]
    s.expected += ["^設定 dialog", "key F6 => first: ^タスク詳細を閉じる push button",
                   "key shift+F6 => first: ^今日 push button"]


@scenario
def scenario_quick_add_field_names(s):
    """Shift+Tab from quick add's 見積もり（分）, its text selected, onto the empty タスクを追加: the
    field's name is the first thing said."""
    plan_a_day(s)
    s.steps += ["focus-back ^見積もり（分）$", "key shift+Tab"]
    s.expected += ["key shift+Tab => first: ^タスクを追加 text"]


@scenario
def scenario_adding_announced(s):
    """A task added from the planning sheet, from Today's quick add and an item from the backlog's
    field, each announced."""
    plan_a_day(s)
    s.steps += ["focus ^タスクを追加$", "type --delay 200 資料の送付", "key Return", "sleep 1"]
    open_backlog_field(s)
    s.steps += ["type --delay 200 本棚の整理", "key Return"]
    s.expected += ["「名刺の発注」を追加しました", "「資料の送付」を追加しました", "「本棚の整理」を追加しました"]


@scenario
def scenario_backlog_tab_order(s):
    """A tag made, three backlog items added and the first one's inspector opened from the list: Tab
    goes from the list to the inspector, not to the rows' tag buttons."""
    plan_a_day(s)
    make_tag(s, "急ぎ")
    open_backlog_field(s)
    for i in range(1, 4):
        s.steps += ["type item%d" % i, "key Return"]
    s.steps += ["focus ^item3", "key Return", "sleep 1", "key Tab"]
    s.expected += ["^バックログ詳細を閉じる push button"]


@scenario
def scenario_routine_manager(s):
    """Both planned tasks made routines of 毎週特定曜日 from their inspectors, then the routine
    manager tabbed through from the first row's 日曜日 to the second's, each day chosen and the
    second left again: every control says whose it is, and a day says whether it is chosen. The
    focus rests on each control whose speech is checked (Orca may pass over one that the next Tab
    leaves at once)."""
    plan_a_day(s)
    s.steps += ["focus ^名刺の発注、", "key Return", "sleep 1", "focus ^繰り返し$", "key Down", "key Down", "key Down",
                "key Down", "focus-back ^名刺の発注、", "key Up", "sleep 1", "focus ^繰り返し$", "key Down", "key Down",
                "key Down", "key Down", "focus-back ^タスク詳細を閉じる$", "key space", "sleep 1", "focus ^ルーチン$",
                "key space", "sleep 1", "focus ^「名刺の発注」の日曜日$", "key space", "focus ^「名刺の発注」を削除$",
                "focus ^「経費精算」を有効にする$", "focus ^「経費精算」の繰り返し$", "focus ^「経費精算」の日曜日$",
                "key space", "key space"]
    s.expected += ["^「名刺の発注」の日曜日 check box not checked", "^checked$", "^「名刺の発注」を削除 push button",
                   "^「経費精算」を有効にする check box", "^「経費精算」の繰り返し combo box",
                   "^「経費精算」の日曜日 check box not checked", "^not checked$"]


@scenario
def scenario_start_time_steps(s):
    """設定's 開始時間 stepped up three times: each new time is spoken."""
    plan_a_day(s)
    s.steps += ["focus ^設定$", "key space", "sleep 2", "focus ^開始時間$", "key Up", "key Up", "key Up"]
    s.expected += ["^開始時間 9:00 spin button", "^10:00", "^11:00", "^12:00"]


def two_backlog_items(s):
    open_backlog_field(s)
    s.steps += ["type item1", "key Return", "type item2", "key Return"]


@scenario
def scenario_backlog_row_menu(s):
    """Two backlog items added, and the row menu of the one the list is on opened from the keyboard:
    its name and its first item are spoken at once."""
    plan_a_day(s)
    two_backlog_items(s)
    s.steps += ["focus ^item2$", "key shift+F10"]
    s.expected += ["^今日へ追加", "^「item2」の操作"]


@scenario
def scenario_today_row_menu_escape(s):
    """Today's row menu opened from the keyboard and closed with Escape: the row is spoken again."""
    plan_a_day(s)
    s.steps += ["focus ^名刺の発注、", "key shift+F10", "key Escape"]
    s.expected += ["^開始", "^「名刺の発注」の操作", "key Escape => ^名刺の発注、"]


@scenario
def scenario_backlog_row_menu_escape(s):
    """The backlog's row menu opened from the keyboard and closed with Escape: the row is spoken
    again."""
    plan_a_day(s)
    two_backlog_items(s)
    s.steps += ["focus ^item2$", "key shift+F10", "key Escape"]
    s.expected += ["^今日へ追加", "^「item2」の操作", "key Escape => ^item2"]


@scenario
def scenario_onboarding_pages(s):
    """The introduction of a first start, its first card read with it as it opens, walked with 次へ
    (which has the focus then) to its last card and one card back with 戻る: each new card's title
    and text are spoken with its step, and the forward button's new name. The step list is a list
    of pages, not of check boxes, which Shift+Tab enters on the card shown."""
    s.steps += ["key space", "key space", "key space", "key space", "focus-back ^戻る$", "key space",
                "focus-back ^崩れたら整える"]
    s.expected += ["^Lumenrakeへようこそ dialog まず1件だけ記録する、ステップ 1 / 5。Lumenrakeは、",
                   "今日の計画は3件以下、ステップ 2 / 5。タイトルだけで追加できます。",
                   "1分だけ開始する、ステップ 3 / 5。開始するとログが残ります。", "一日を30秒で閉じる、ステップ 5 / 5。メモは任意です。",
                   "^1件だけ始める準備へ$", "key space => 崩れたら整える、ステップ 4 / 5。割り込みや予定変更が起きたら",
                   "focus-back ^崩れたら整える => ^崩れたら整える page tab"]


@scenario
def scenario_projects_pickers(s):
    """On プロジェクト with one project: the period and the metric pickers are spoken with their
    names, and the Tab after the metric goes on to the add field (the chart, whose figures the table
    below holds, is no stop)."""
    plan_a_day(s)
    s.steps += ["focus ^プロジェクト$", "key space", "sleep 1", "focus ^プロジェクトを追加$", "type --delay 200 営業",
                "key Return", "sleep 1", "focus-back ^30日$", "focus ^実績$", "key Tab"]
    s.expected += ["focus-back ^30日$ => ^期間", "focus ^実績$ => ^表示する指標", "key Tab => first: ^プロジェクトを追加"]


@scenario
def scenario_panes_beside_the_inspector(s):
    """With the second task's inspector open on the screen's 1366 pixels (the sidebar folded away),
    F6 goes from the list to the inspector, the sidebar (shown over the list), the list and the
    inspector again, and Shift+F6 back to the list and the sidebar: the inspector stays open, and
    every stop is spoken by its name (coming from the sidebar, after the name of the screen). The
    presses' --delay options change nothing but tell the presses apart in the expected lines."""
    plan_a_day(s)
    s.steps += ["focus ^名刺の発注、", "key Return", "sleep 1",
                "key F6", "key --delay 11 F6", "key --delay 12 F6", "key --delay 13 F6",
                "key shift+F6", "key --delay 11 shift+F6"]
    s.expected += ["key F6 => first: ^タスク詳細を閉じる push button", "key --delay 11 F6 => first: ^今日 push button",
                   "key --delay 12 F6 => first: ^今日$", "key --delay 12 F6 => ^名刺の発注、",
                   "key --delay 13 F6 => first: ^タスク詳細を閉じる push button",
                   "key shift+F6 => first: ^今日のタスク", "key shift+F6 => ^名刺の発注、",
                   "key --delay 11 shift+F6 => first: ^今日 push button"]


@scenario
def scenario_changes_announced(s):
    """A tag typed into タグを追加 and added with Return, then three backlog items added and, from the
    keyboard, the first moved to 明日 and the next deleted through its row's menu (Up from the
    menu's first item wraps round to its last, 削除): each change is spoken with what it changed."""
    plan_a_day(s)
    make_tag(s, "kyoutsuu")
    open_backlog_field(s)
    for i in range(1, 4):
        s.steps += ["type item%d" % i, "key Return"]
    s.steps += ["focus ^item3$", "key shift+F10", "key Down", "key Return", "sleep 1",
                "key shift+F10", "key Up", "key Return"]
    s.expected += ["「kyoutsuu」を追加しました", "「item3」を明日へ移しました", "key Up => 「item2」を削除しました"]


@scenario
def scenario_backlog_tag_menu(s):
    """Two tags made and two backlog items added; the first row's tag menu opened with Space on its
    button, a tag chosen with Return, then opened again and left with Escape: each time the button
    is the first thing spoken after the menu (the window is not announced again, nor the list)."""
    plan_a_day(s)
    make_tag(s, "急ぎ")
    s.steps += ["focus ^タグを追加$", "type --delay 200 電話", "key Return", "sleep 1"]
    two_backlog_items(s)
    s.steps += ["focus ^「item2」にタグを追加$", "key space", "key Return", "key --delay 11 space", "key Escape"]
    s.expected += ["key Return => first: ^「item2」にタグを追加", "key Escape => first: ^「item2」にタグを追加"]


@scenario
def scenario_backlog_to_today(s):
    """A backlog item sent to today from its row menu: Today shows with the keyboard on the new
    task's row, which is spoken (not the day's buttons above the list)."""
    plan_a_day(s)
    open_backlog_field(s)
    s.steps += ["type --delay 200 本棚の整理", "key Return", "focus ^本棚の整理$", "key shift+F10",
                "key --delay 11 Return", "sleep 1"]
    s.expected += ["key --delay 11 Return => ^本棚の整理、"]


@scenario
def scenario_today_row_menu_by_pointer(s):
    """With the list on 名刺の発注, the other row's その他 clicked and the menu left with Escape: the
    focus is spoken on the row whose menu it was."""
    plan_a_day(s)
    s.steps += ["focus ^名刺の発注、", "click 1 ^「経費精算」のその他$", "key Escape"]
    s.expected += ["key Escape => first: ^経費精算、"]


@scenario
def scenario_backlog_row_menu_by_pointer(s):
    """With the backlog's list on its first item, the second row's menu opened by a secondary click
    and left with Escape: the focus is spoken on that row."""
    plan_a_day(s)
    two_backlog_items(s)
    s.steps += ["focus ^item2$", "click 3 ^item1$", "key Escape"]
    s.expected += ["key Escape => first: ^item1"]


@scenario
def scenario_back_from_the_tray(s):
    """With a tray, the window closed with Ctrl+W and brought back three ways: the tray menu's
    「Lumenrakeを表示」, a click on the tray item and a second launch, once with the focus on the
    sidebar as the window went and twice on the list. Each time the focus comes back on Today's
    list and its chosen row (the first open task), spoken after the window and the screen's name,
    and the first object Orca finds focused, looking from the window down, is that list or row:
    never the unnamed part around the list."""
    s.tray = True
    plan_a_day(s)
    s.steps += ["key ctrl+w", "sleep 2", "tray-menu Lumenrakeを表示", "sleep 2", "focused-object after tray-menu",
                "focus ^経費精算、", "key --delay 11 ctrl+w", "sleep 2", "tray-click", "sleep 2",
                "focused-object after tray-click", "key --delay 12 ctrl+w", "sleep 2", "launch-again", "sleep 2",
                "focused-object after launch-again"]
    for back in ("tray-menu Lumenrakeを表示", "tray-click", "launch-again"):
        s.expected += [back + " => first after the window: ^今日$", back + " => ^今日のタスク", back + " => ^経費精算、",
                       "focused-object after %s => first: ^focused object: (list 今日のタスク|list item 経費精算、)"
                       % back.split(" ")[0]]


@scenario
def scenario_planning_carried_rows(s):
    """Three tasks left unstarted yesterday come back into the planning sheet; each carried row's
    buttons name its task, and each action is spoken with its task while the keyboard goes on to
    the same button of the row that takes the place: 明日へ on the first, 今日から外す on the next,
    then バックログへ on the last left, after which the keyboard lands on the control that now comes
    next in the Tab order (the backlog's row for the task just sent there, its 今日へ追加 ready to
    take it back), never on the footer."""
    save_a_plan(s)
    archive_of(s).carried("進捗の共有", "経費の入力", "議事録の整理")
    archive_of(s).history("週次レポート", 40)
    import_and_replan(s)
    s.steps += ["focus ^「進捗の共有」を明日へ$", "key space", "key --delay 13 Tab", "key --delay 11 space", "key Tab",
                "key --delay 12 space"]
    s.expected += ["^「進捗の共有」を明日へ push button",
                   "key space => 「進捗の共有」を明日へ送りました", "key space => ^「経費の入力」を明日へ push button",
                   "key --delay 13 Tab => first: ^「経費の入力」を今日から外す push button",
                   "key --delay 11 space => 「経費の入力」を今日から外しました",
                   "key --delay 11 space => ^「議事録の整理」を今日から外す push button",
                   "key Tab => first: ^「議事録の整理」をバックログへ push button",
                   "key --delay 12 space => 「議事録の整理」をバックログへ戻しました",
                   "key --delay 12 space => ^議事録の整理を今日へ追加 push button"]


@scenario
def scenario_today_list_collapsed_row(s):
    """A carried task sent to tomorrow from the planning sheet and the day started: Tab from quick
    add's 見積もり（分） into Today's list speaks the list of the two tasks in view and no row (the
    chosen one, sent away, stands in a folded section), never the folded section's list and row."""
    save_a_plan(s)
    archive_of(s).carried("進捗の共有")
    import_and_replan(s)
    s.steps += ["focus ^「進捗の共有」を明日へ$", "key space", "sleep 1", "focus ^この計画で一日を始める$", "key space",
                "sleep 2", "focus ^見積もり（分）$", "key Tab"]
    s.expected += ["key Tab => first: ^今日のタスク", "key Tab => ^List with 2 items"]


@scenario
def scenario_planning_adopt_suggestion(s):
    """A suggested estimate adopted in the planning sheet (today's 週次レポート, estimated at 25
    minutes, took 40 on three earlier days): the change is spoken with its task, and the keyboard
    lands on the confirmation's 取り消す, named after the task, not on the sheet's footer."""
    save_a_plan(s)
    archive_of(s).history("週次レポート", 40)
    import_and_replan(s)
    s.steps += ["focus ^このタスクに採用$", "key space", "sleep 1"]
    s.expected += ["key space => 「週次レポート」の見積を40分に更新しました",
                   "key space => ^「週次レポート」の見積の更新を取り消す push button"]


@scenario
def scenario_inspector_tag_chips(s):
    """Two tags made and the second task's inspector opened; its first tag chip turned on with
    Space, the arrow keys on to the second and back, then Tab: each chip is spoken with whether it
    is on, and the chips are one Tab stop, which Tab leaves for the control after them."""
    plan_a_day(s)
    make_tag(s, "急ぎ")
    s.steps += ["focus ^タグを追加$", "type --delay 200 電話", "key Return", "sleep 1",
                "focus ^今日$", "key space", "sleep 1", "focus ^名刺の発注、", "key Return", "sleep 1",
                "focus ^急ぎ$", "key space", "key Right", "key Left", "key Tab"]
    s.expected += ["focus ^急ぎ$ => ^急ぎ check box not checked", "key space => ^checked$",
                   "key Right => ^電話 check box not checked", "key Left => ^急ぎ check box checked",
                   "key Tab => first: ^差分の振り返り"]


@scenario
def scenario_backlog_menu_key_escape(s):
    """A tag made and three backlog items added; the middle one's menu opened with the Menu key on
    its タグ button and left with Escape, then the last one moved to 明日 from its タグ button's
    menu: Escape leaves the keyboard on the button it came from, and the move on a row of the
    list."""
    plan_a_day(s)
    make_tag(s, "urgent")
    open_backlog_field(s)
    s.steps += ["type mail", "key Return", "type book", "key Return", "type home", "key Return", "sleep 1",
                "focus ^「?book」?にタグを追加$", "key Menu", "key Escape", "sleep 1",
                "focus ^「?mail」?にタグを追加$", "key --delay 11 Menu", "key Down", "key Return", "sleep 1"]
    s.expected += ["key Menu => ^「book」の操作", "key Escape => first: ^「?book」?にタグを追加",
                   "key Return => 「mail」を明日へ移しました", r"key Return => ^book\.?$"]


@scenario
def scenario_backlog_names_brackets(s):
    """A tag made and a backlog item added: the item's タグ button and the tag's delete button say
    whose they are with the title in corner brackets, as every other such control does."""
    plan_a_day(s)
    make_tag(s, "home")
    s.steps += ["focus ^「home」を削除$"]
    open_backlog_field(s)
    s.steps += ["type mail", "key Return", "sleep 1", "focus ^「mail」にタグを追加$"]
    s.expected += ["^「home」を削除 push button", "^「mail」にタグを追加"]


@scenario
def scenario_onboarding_step_tabs(s):
    """The introduction of a first start: Shift+Tab from 次へ reaches its step list on the card
    shown, Down goes on to the next card's tab and shows it, and Shift+Tab leaves the list at once
    for スキップ: the five steps are one Tab stop, a tab bar moved with the arrow keys."""
    s.steps += ["focus-back ^まず1件だけ記録する$", "key Down", "key shift+Tab"]
    s.expected += ["focus-back ^まず1件だけ記録する$ => ^まず1件だけ記録する page tab",
                   "key Down => ^今日の計画は3件以下 page tab", "key Down => 今日の計画は3件以下、ステップ 2 / 5。",
                   "key shift+Tab => first: ^スキップ push button"]


@scenario
def scenario_onboarding_reopened(s):
    """The introduction opened again from 設定: the dialog is the first thing spoken, not the main
    window behind it."""
    plan_a_day(s)
    s.steps += ["focus ^設定$", "key space", "sleep 2", "focus ^オンボーディングをもう一度見る$", "key --delay 11 space",
                "sleep 2"]
    s.expected += ["key --delay 11 space => first: ^Lumenrakeへようこそ dialog"]


@scenario
def scenario_quit_during_import(s):
    """設定's JSONを書き出す into the home folder, then JSONを読み込む of that file: at its question
    「このバックアップを読み込みますか？」 Ctrl+Q is refused, and why is spoken; キャンセル (Escape)
    then ends the import."""
    plan_a_day(s)
    s.steps += ["focus ^設定$", "key space", "sleep 3", "focus ^JSONを書き出す$", "key space", "sleep 3", "key ctrl+a",
                "type --delay 20 @home@/lumenrake.json", "key Return", "sleep 5", "focus ^JSONを読み込む$", "key space",
                "sleep 3", "type --delay 20 @home@/lumenrake.json", "key Return", "sleep 5", "key ctrl+q", "sleep 2",
                "key Escape", "sleep 3"]
    s.expected += ["key Return => このバックアップを読み込みますか",
                   "key ctrl+q => 読み込み中は終了できません。読み込みが終わるか、キャンセルしてから終了してください。",
                   "key Escape => 読み込みをキャンセルしました。"]


def close_the_day_and_open_the_history(s):
    """The day planned and closed, then the review history opened."""
    plan_a_day(s)
    s.steps += ["focus ^一日を終える$", "key space", "sleep 2", "focus ^今日の記録を保存$", "key space", "sleep 2",
                "focus ^ふりかえり$", "key space", "sleep 1"]


@scenario
def scenario_review_history_chosen_record(s):
    """On the review history, Tab from 編集 into the list: the chosen record is spoken with its
    place, not the list alone."""
    s.positions = True
    close_the_day_and_open_the_history(s)
    s.steps += ["focus ^編集$", "key Tab"]
    s.expected += ["key Tab => ^過去の記録", r"key Tab => [0-9]+年[0-9]+月[0-9]+日 \(.\)、実績 [^、]+、差異 ",
                   "key Tab => ^1 of 1"]


@scenario
def scenario_calendar_question(s):
    """「Calendarを表示」 opens the access question, read with its explanation as it opens; Escape
    leaves it unanswered and the error box that follows is closed with Escape too: the keyboard is
    back on the calendar button, which now reads カレンダー設定を開く."""
    plan_a_day(s)
    s.steps += ["focus ^Calendarを表示$", "key space", "sleep 2", "key Escape", "sleep 2", "key --delay 11 Escape",
                "sleep 1"]
    s.expected += ["^カレンダーへのアクセス dialog Lumenrakeにカレンダーの読み取りを許可しますか？ ?許可すると、",
                   "key Escape => ^カレンダーを表示できません", "key --delay 11 Escape => ^カレンダー設定を開く push button"]


@scenario
def scenario_review_editor_save(s):
    """The closed day's review edited from the history and saved with 変更を保存: the save is spoken
    with the day it was for, and the keyboard is back on 編集."""
    close_the_day_and_open_the_history(s)
    s.steps += ["focus ^編集$", "key space", "sleep 1", "focus ^この日にわかったこと$", "type --delay 100 memo",
                "focus ^変更を保存$", "key --delay 11 space", "sleep 1"]
    s.expected += [r"key --delay 11 space => 「[0-9]+年[0-9]+月[0-9]+日 \(.\)」のふりかえりを保存しました",
                   "key --delay 11 space => ^編集 push button"]


# The walks register themselves.
from orca_speech import walks  # noqa: E402,F401
