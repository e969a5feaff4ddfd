"""The walks: every screen and sheet walked with Tab once round, and the controls that change data
pressed ("act") once their screen is walked; see the modules walk and act."""

from orca_speech.scenarios import scenario

ACT_TAG_CHIP = "act ^急ぎ$ => 急ぎ.*(checked|pressed|選択)|^(not )?(checked|pressed)$|「急ぎ」"


def walk_everything(s):
    """A day planned with two tasks (one of them made a routine), a tag, a project and four backlog
    items; the planning sheet walked with Tab once round before the day starts, then every
    destination of the sidebar (今日 and バックログ once more with a row's inspector open) and every
    other sheet (the feedback, the settings, the introduction again, the day's review), then the day
    closed and the review history, its editor and the closed day walked too. Each stop must be a
    named control, spoken by that name, in the window the walk began in, and showing, with no other
    control of its role and name in that window; a list entered says its chosen item. On the way,
    each control that changes data is pressed from the keyboard once its screen is walked: a backlog
    item added from the planning sheet, a tag chip of each inspector, the routine's, the project's
    and the tag's delete buttons, the backlog's row menu (明日へ追加, 削除, 今日へ追加), Today's row
    menu before the day ends (削除 on a task added for it, 明日へ送る, 今日から外す; last, as a task
    leaving the list may open the inspector, which folds the sidebar away) and the review editor's
    変更を保存: each must be spoken with what it changed, and leave the keyboard on a named control
    of its window. Needs nothing but the application: the keys make the day's data."""
    s.steps += ["focus ^スキップ$", "key space", "sleep 2",
                "type --delay 200 経費精算", "key Return", "type --delay 200 名刺の発注", "key Return",
                "focus-back ^計画を保存$", "key space", "sleep 2",
                "focus ^名刺の発注、", "key Return", "sleep 1", "focus ^繰り返し$", "key Down", "sleep 1",
                "focus-back ^タスク詳細を閉じる$", "key space", "sleep 1",
                "focus ^タグ$", "key space", "sleep 1", "focus ^タグを追加$", "type --delay 200 急ぎ", "key Return",
                "sleep 1", "focus ^プロジェクト$", "key space", "sleep 1", "focus ^プロジェクトを追加$",
                "type --delay 200 営業", "key Return", "sleep 1", "focus ^バックログ$", "key space", "sleep 1",
                "focus ^覚えておきたいタスク$"]
    for i in range(1, 5):
        s.steps += ["type item%d" % i, "key Return"]
    s.steps += ["sleep 1", "focus ^今日$", "key space", "sleep 1", "focus ^計画を見直す$", "key space", "sleep 2",
                "walk 計画", "press-all 計画", "act ^item4を今日へ追加$ => 「item4」を追加しました",
                "focus ^この計画で一日を始める$", "key space", "sleep 2"]
    for item in ("今日", "ルーチン", "バックログ", "プロジェクト", "タグ", "ふりかえり"):
        s.steps += ["focus ^%s$" % item, "key space", "sleep 1", "walk " + item, "press-all " + item]
        s.way_in[item] = ["focus ^%s$" % item, "key space", "sleep 1"]
        s.steps += {
            "今日": ["focus 、", "key Home", "focus-down ^名刺の発注、", "key Return", "sleep 1", "walk 今日とタスク詳細",
                   ACT_TAG_CHIP, "focus ^タスク詳細を閉じる$", "key space", "sleep 1"],
            "ルーチン": ["act ^「名刺の発注」を削除$ => 「名刺の発注」.*削除しました"],
            "バックログ": ["focus ^item[0-9]$", "key Home", "focus-down ^item2$", "key Return", "sleep 1",
                      "walk バックログとバックログ詳細", ACT_TAG_CHIP,
                      "focus ^バックログ詳細を閉じる$", "key space", "sleep 1",
                      "focus ^item2$", "act ^item2$ => menu ^明日へ追加$ => 「item2」を明日へ移しました",
                      "focus ^item[13]$", "key Home", "focus-down ^item3$",
                      "act ^item3$ => menu ^削除$ => 「item3」を削除しました",
                      "focus ^item1$", "act ^item1$ => menu ^今日へ追加$ => 「item1」を今日へ移しました"],
            "プロジェクト": ["act ^「営業」を削除$ => 「営業」を削除しました"],
            "タグ": ["act ^「急ぎ」を削除$ => 「急ぎ」を削除しました"],
        }.get(item, [])
    s.steps += ["focus ^フィードバックを送る$", "key space", "sleep 2", "walk フィードバック", "press-all フィードバック",
                "key Escape", "sleep 1",
                "focus ^設定$", "key space", "sleep 2", "walk 設定", "press-all 設定",
                # The calendar's controls once its switch is off (再接続, and the boxes it opens).
                "focus ^Calendar予定を終了予定時刻に含める$", "key space", "sleep 1", "walk 設定のCalendar",
                "press-all 設定のCalendar", "focus ^オンボーディングをもう一度見る$", "key space",
                "sleep 2", "walk オンボーディング", "focus ^スキップ$", "key space", "sleep 2", "focus ^今日$", "key space",
                "sleep 1", "focus ^タスクを追加$", "type --delay 200 資料の送付", "key Return", "sleep 1",
                "focus 、", "key Home", "focus-down ^資料の送付、",
                "act ^資料の送付、 => menu ^削除$ => 「資料の送付」を削除しました",
                "focus 、", "key Home", "focus-down ^item4、",
                "act ^item4、 => menu ^明日へ送る$ => 「item4」を明日へ送りました",
                # Sent to tomorrow and brought back: the day's review must carry it on all the same.
                "focus ^今日から調整したタスク", "key space", "sleep 1", "focus 、", "key End", "focus-down ^item4、",
                "act ^item4、 => menu ^今日に戻す$ => 「item4」を今日に戻しました",
                "focus 、", "key Home", "act ^経費精算、 => menu ^今日から外す$ => 「経費精算」を今日から外しました",
                "focus ^一日を終える$", "key space", "sleep 2", "focus ^残ったものを調整$", "key space",
                "focus ^詳しいログを見る$", "key space", "walk 一日を終える", "press-all 一日を終える",
                "focus ^今日の記録を保存$", "key space", "sleep 2",
                "focus ^タスク詳細を閉じる$", "key space", "sleep 1", "focus ^ふりかえり$", "key space", "sleep 1",
                "walk ふりかえりの記録", "focus ^編集$", "key space", "sleep 1",
                "walk ふりかえりの編集", "press-all ふりかえりの編集", "act ^変更を保存$ => closes => 保存しました", "sleep 1",
                "focus ^今日$", "key space", "sleep 1", "walk 閉じた今日"]
    s.way_in["計画"] = ["focus ^計画を見直す$", "key space", "sleep 2"]
    s.way_in["フィードバック"] = ["focus ^フィードバックを送る$", "key space", "sleep 2"]
    s.way_in["設定"] = s.way_in["設定のCalendar"] = ["focus ^設定$", "key space", "sleep 2"]
    s.way_in["一日を終える"] = ["focus ^一日を終える$", "key space", "sleep 2", "focus ^残ったものを調整$", "key space",
                           "focus ^詳しいログを見る$", "key space"]
    s.way_in["ふりかえりの編集"] = ["focus ^ふりかえり$", "key space", "sleep 1", "focus ^編集$", "key space", "sleep 1"]


@scenario
def scenario_walk_everything(s):
    """The walk above on the screen's 1366 pixels, where the sidebar folds away beside an
    inspector."""
    walk_everything(s)


@scenario
def scenario_walk_everything_wide(s):
    """The walk above on a screen of 1600 pixels."""
    s.width = 1600
    walk_everything(s)


@scenario
def scenario_walk_carried_day(s):
    """The benchmark's ten years of history on the morning after them, its two carried rows
    (進捗の共有 and 採用面接の準備資料のレビュー, as the generator writes them) waiting on the planning
    sheet: the sheet walked and the buttons that change the day pressed: the first row's 明日へ, the
    second's 今日から外す, the first estimate suggestion's 採用 (its card starts open), the next
    one's 後で (its card opens as the first goes) and a backlog item's 今日へ追加. The day started,
    今日 walked, the second row brought back with its menu's 今日に戻す (in the section of the tasks
    taken off today, opened, which the list's Down goes on into from its last row), then バックログ
    and ふりかえり walked on ten years of records. A carried row's バックログへ is pressed on a
    morning of its own (carried-row-to-backlog): the sheet has two rows, and once the day has
    started it is not opened again."""
    s.history = True
    s.walk_allowed.append(r"\(/」をバックログへ\$/\) the walk never pressed")
    s.steps += ["walk 前日からの計画", "press-all 前日からの計画",
                "act ^「進捗の共有」を明日へ$ => 「進捗の共有」を明日へ送りました",
                "act ^「採用面接の準備資料のレビュー」を今日から外す$ => 「採用面接の準備資料のレビュー」を今日から外しました",
                "act 採用$ => 「[^」]+」.*[0-9]+分", "act ^後で$ => 「[^」]+」", "act 今日へ追加$ => 「[^」]+」を追加しました",
                "focus ^この計画で一日を始める$", "key space", "sleep 2",
                "focus ^今日$", "key space", "sleep 2", "walk 今日", "press-all 今日",
                "focus ^今日から調整したタスク", "key space", "sleep 1", "focus 、", "key End",
                "focus-down ^採用面接の準備資料のレビュー、",
                "act ^採用面接の準備資料のレビュー、 => menu ^今日に戻す$ => 「採用面接の準備資料のレビュー」を今日に戻しました",
                "focus ^タスク詳細を閉じる$", "key space", "sleep 1"]
    for item in ("バックログ", "ふりかえり"):
        s.steps += ["focus ^%s$" % item, "key space", "sleep 2", "walk " + item, "press-all " + item]
        s.way_in[item] = ["focus ^%s$" % item, "key space", "sleep 2"]
    # The sheet opens by itself on that morning.
    s.way_in["前日からの計画"] = []
    s.way_in["今日"] = ["focus ^今日$", "key space", "sleep 2"]


@scenario
def scenario_carried_row_to_backlog(s):
    """The same morning: the first carried row sent to the backlog with its バックログへ, which must
    be spoken with the task's name and leave the keyboard on the sheet, not on its キャンセル."""
    s.history = True
    s.steps += ["act ^「進捗の共有」をバックログへ$ => 「進捗の共有」をバックログへ戻しました"]
