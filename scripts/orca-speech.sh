#!/usr/bin/env bash
# shellcheck disable=SC2317 # the scenarios' functions are called by name, which it does not follow
# Runs Lumenrake under the Orca screen reader in a desktop of its own and prints what Orca says.
#
# Usage: scripts/orca-speech.sh [--app FILE] [--data FOLDER] [--import FILE] [--keep FOLDER] [--positions] [--] STEP...
#        scripts/orca-speech.sh [--app FILE] [--import FILE] [--keep FOLDER] --scenario NAME
#
# Builds the application (preset `app`), then starts a virtual X server, a window manager
# (openbox), a session bus and its accessibility bus, the application with a data folder of its
# own and Orca, whose speech goes to a log instead of a sound device. Each STEP is an xdotool
# command, given as one argument ("key Down", "key ctrl+Return", "type 経費", "sleep 2"), or
# "focus REGEX" (Tab until the focused object's accessible name, read over AT-SPI, matches the
# extended regular expression; it fails after 60 keys) or "focus-back REGEX" (the same with
# Shift+Tab) or "focus-down REGEX" (the same with Down, along a list) or "click BUTTON REGEX" (the
# mouse button BUTTON, 1 or 3, on the middle of the showing object whose name matches) or
# "walk LABEL" (Tab once round the active window, noting each stop and what Orca said for it:
# after the speech it prints them, and fails on a stop without a name, one whose name Orca did not
# say, a Tab that leaves the window or lands on a control that does not show, two controls of the
# window with one role and name, a list entered without its chosen item spoken) or
# "act CONTROL => [menu ITEM =>] [confirm BUTTON =>] [closes =>] SPEECH" (press a control that
# changes data from the keyboard, see act_on below: fails unless Orca speaks SPEECH within a few
# seconds and the keyboard rests on a named, showing control of the window that does not end it);
# they run in order once Orca has spoken the window. Then it prints every line Orca spoke, one a
# line, and stops what it started.
#
#   --app FILE     runs this build of the application instead of building one
#   --data FOLDER  copies FOLDER into the application's data folder first (its store and
#                  settings, as XDG_DATA_HOME/<application> holds them), for a day to work on
#   --import FILE  an archive for the steps to import: "@import@" in a step stands for the path of
#                  a copy of it in the private folders (the scenarios that import need one);
#                  "@home@" stands for the application's home folder, where a step may export one
#   --keep FOLDER  keeps the private folders there: Orca's full debug log (orca-debug.log), its
#                  speech log (speech.log) and the application's data
#   --positions    has Orca say where an item stands in its list ("2 of 5"), as its setting
#                  "Speak object's position" (off unless the user turns it on) does
#   --scenario NAME  runs a scenario of its own from a first start (the keys below, under
#                  "Scenarios"), prints what Orca spoke and then each line the scenario expects
#                  Orca to speak with "ok" or "MISSING"; exits 1 when one is missing or a focus
#                  step did not reach its control; "--scenario all" runs each in turn and ends
#                  with a line a scenario and "N passed, N failed"
#   LUMENRAKE_ORCA_SETTLE  seconds each step is followed by (default 1.5), for Orca to speak
#   LUMENRAKE_ORCA_DISPLAY the virtual X server's display number (default: the first free one)
#   LUMENRAKE_ORCA_WIDTH   the virtual screen's width in pixels (default 1366; 800 high)
#   LUMENRAKE_ORCA_WALK_QUIET  tenths of a second of Orca's silence that end a walk's stop (default 5)
#   LUMENRAKE_ORCA_ACT_WAIT    seconds an "act" waits for Orca to speak the change (default 5)
#   LUMENRAKE_ORCA_WALK_SPEAK  seconds a walk's stop waits for Orca to begin speaking (default 10)
#
# Scenarios need nothing but the application, except import-on-projects (--import),
# walk-carried-day and carried-row-to-backlog (the benchmark's ten years of history, which it
# generates once into build/bench if it is not there, and Debian's faketime). The walks (walk-everything at 1366 pixels,
# walk-everything-wide at 1600) make their day by keys; walk-carried-day walks the morning after
# the ten years. They take about ten minutes each.
#
# A scenario that sets `tray` runs a tray host of its own on the session bus (a
# StatusNotifierWatcher that takes Lumenrake's item, so that closing the window leaves it running),
# and three more steps then reach it: "tray-menu LABEL" clicks the item's menu entry LABEL,
# "tray-click" clicks the item itself, and "launch-again" starts the application a second time.
# The step "focused-object" (with any words after it, to tell one from another) adds a line
# "focused object: ROLE NAME" to what Orca spoke: the first object of the active window that says
# it is focused, looking from the window down, parents first, as Orca looks for the focus when it
# starts or a key is pressed with a window as its focus.
#
# Example: from a first start, skip the introduction and tab to the planning sheet's buttons:
#   scripts/orca-speech.sh "key Tab" "key space" "sleep 2" "key Tab" "key Tab" "key Tab"
set -euo pipefail
cd "$(dirname "$0")/.."

app=
data=
import=
keep=
positions=
tray=
scenario=
while (($#)); do
  case "$1" in
    --app) app="$(realpath "$2")"; shift 2 ;;
    --data) data="$(realpath "$2")"; shift 2 ;;
    --import) import="$(realpath "$2")"; shift 2 ;;
    --keep) keep="$(realpath -m "$2")"; shift 2 ;;
    --) shift; break ;;
    --positions) positions=1; shift ;;
    --scenario) scenario="$2"; shift 2 ;;
    -h | --help) sed -n '3,62p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
  esac
done
settle="${LUMENRAKE_ORCA_SETTLE:-1.5}"
walk_quiet="${LUMENRAKE_ORCA_WALK_QUIET:-5}"
act_wait="${LUMENRAKE_ORCA_ACT_WAIT:-5}"
walk_speak="${LUMENRAKE_ORCA_WALK_SPEAK:-10}"
width="${LUMENRAKE_ORCA_WIDTH:-1366}"

# Scenarios: each starts from a first start with no data and sets `steps` (the keys, as STEP
# arguments) and `expected` (lines Orca must speak, as extended regular expressions; "STEP =>
# REGEX" for a line it must speak after the last time that step ran, "STEP => first: REGEX"
# for the first line it speaks then, and "STEP => first after the window: REGEX" for the first
# line after it has spoken a window coming to the front, "… frame."); one function each,
# scenario_<name>. Keys are what a
# keyboard user presses; a control is reached by
# its name ("focus …"), never by a count of Tabs, so that a new stop in the focus order does not
# silently send the keys after it elsewhere; a pointer's click ("click BUTTON REGEX") lands on the
# middle of the showing control of that name.
steps=()
expected=()
walk_allowed=()
# The controls that change data, by name, which a walk must press ("act") wherever it walks past
# one: the carried rows' three buttons, the estimate suggestions' 採用 and 後で, the review
# editor's 変更を保存, delete buttons and the add buttons of backlog items.
act_kinds=("」を明日へ$" "」を今日から外す$" "」をバックログへ$" "採用$" "^後で$" "^変更を保存$" "を削除$" "^削除$"
  "今日へ追加$" "明日へ追加$")
# Where the keyboard must not be left by a press: the controls that end a sheet or the window.
act_enders='^(キャンセル|閉じる|スキップ|この計画で一日を始める|今日の記録を保存|.+を閉じる)$'
# Set by a scenario that starts on the benchmark's ten years of history, on the morning after
# them (see history_store below), instead of a first start.
history=

# The introduction skipped, two tasks planned and the day started; the last task planned is the
# chosen one and the sidebar's 今日 has the focus.
plan_a_day() {
  steps+=("focus ^スキップ$" "key space" "sleep 2"
    "type --delay 200 経費精算" "key Return" "type --delay 200 名刺の発注" "key Return"
    "focus-back ^この計画で一日を始める$" "key space" "sleep 2")
}

# An archive for a scenario to import (its text in `import_text`, written to "@import@"): tasks
# planned yesterday and never started, which the import carries onto today, as a morning's first
# launch does, each given as its title; with `archive_history TITLE MINUTES`, also three earlier
# days on which a task of that title took MINUTES, from which today's task of that title (planned
# with an estimate of 25) gets a suggested estimate.
import_text=
archive_tasks=()
archive_task() { # title, estimate, status, source, planned (a date for date -d), seconds worked
  local id now planned worked=""
  id="$(tr a-z A-Z </proc/sys/kernel/random/uuid)"
  now="$(date -u +%Y-%m-%dT%H:%M:%SZ)"
  planned="$(date -u -d "$5" +%Y-%m-%dT%H:%M:%SZ)"
  [[ "$6" == 0 ]] || worked=", \"actualSeconds\": $6, \"startedAt\": \"$planned\", \"completedAt\": \"$planned\""
  archive_tasks+=("{\"id\": \"$id\", \"title\": \"$1\", \"note\": \"\", \"firstAction\": \"\",
    \"varianceComment\": \"\", \"estimatedMinutes\": $2, \"actualMinutes\": $(($6 / 60)), \"statusRaw\": \"$3\",
    \"sourceRaw\": \"$4\", \"hasStarted\": $([[ "$6" == 0 ]] && echo false || echo true),
    \"plannedDate\": \"$planned\", \"sortOrder\": ${#archive_tasks[@]}, \"createdAt\": \"$now\",
    \"updatedAt\": \"$now\"$worked}")
}
archive_carried() {
  local title
  for title in "$@"; do archive_task "$title" 25 planned planned "yesterday 10:00" 0; done
}
archive_history() {
  local days
  for days in 2 3 4; do archive_task "$1" 25 completed planned "$days days ago 10:00" $(($2 * 60)); done
  archive_task "$1" 25 planned planned "today 23:00" 0
}
archive_write() {
  local IFS=,
  import_text="{\"entries\": [], \"exportedAt\": \"$(date -u +%Y-%m-%dT%H:%M:%SZ)\", \"plans\": [],
    \"reviews\": [], \"routines\": [], \"tasks\": [${archive_tasks[*]}], \"version\": 1}"
}
# The archive made above read in from 設定's JSONを読み込む and confirmed, then the planning sheet
# opened again from 今日's 計画を見直す.
import_and_replan() {
  archive_write
  steps+=("focus ^設定$" "key space" "sleep 3" "focus ^JSONを読み込む$" "key space" "sleep 3"
    "type --delay 20 @import@" "key Return" "sleep 4" "key Return" "sleep 5" "key Escape" "sleep 2"
    "focus ^今日$" "key space" "sleep 1" "focus ^計画を見直す$" "key space" "sleep 2")
}

# The same two tasks planned and the plan saved, the day not started: 今日 offers 計画を見直す.
save_a_plan() {
  steps+=("focus ^スキップ$" "key space" "sleep 2"
    "type --delay 200 経費精算" "key Return" "type --delay 200 名刺の発注" "key Return"
    "focus-back ^計画を保存$" "key space" "sleep 2")
}

# A task started and stopped at about 20 seconds, from the keyboard.
scenario_stop_in_the_first_minute() {
  plan_a_day
  steps+=("key ctrl+Return" "sleep 18" "key ctrl+Return")
  expected+=("「名刺の発注」を開始しました"
    "「名刺の発注」を停止しました（1分未満のため未着手に戻しました）")
}

# 一日を終える, 残ったものを調整 opened, and the first task's handling moved down.
scenario_review_sheet() {
  plan_a_day
  steps+=("focus ^一日を終える$" "key space" "sleep 2" "focus ^残ったものを調整$" "key space"
    "focus ^経費精算の扱い$" "key Down" "key Up")
  expected+=("^残ったものを調整 collapsed push button" "^expanded" "^経費精算の扱い combo box"
    "^今日の記録として閉じる" "^明日へ送る")
}

# The inspector of the second task, opened from the list, and its 繰り返し moved down.
scenario_inspector_pickers() {
  plan_a_day
  steps+=("focus ^名刺の発注、" "key Down" "key Return" "sleep 1" "focus ^繰り返し$" "key Down" "key Down")
  expected+=("^繰り返し combo box" "^毎日" "^平日")
}

# 設定's 「ミニ実行パネル」 moved up from the choice it starts with.
scenario_settings_picker() {
  plan_a_day
  steps+=("focus ^設定$" "key space" "sleep 2" "focus ^ミニ実行パネル$" "key Up")
  expected+=("^ミニ実行パネル combo box" "^表示しない")
}

# Five backlog items added, then the list walked with the arrow keys, each item's place spoken.
scenario_backlog_list() {
  positions=1
  plan_a_day
  steps+=("focus ^バックログ$" "key space" "sleep 1" "focus ^覚えておきたいタスク$")
  local i
  for i in 1 2 3 4 5; do steps+=("type item$i" "key Return"); done
  steps+=("focus ^item5" "key Down" "key Down")
  expected+=("^バックログの項目" "^List with 5 items" "^item4" "^2 of 5" "^item3" "^3 of 5")
}

# On プロジェクト, 設定's JSONを読み込む with the archive given by --import (the ten years of
# the benchmark's history: build/bench/bench/lumenrake_bench --write-archive=FILE), confirmed;
# its result is spoken once the window has settled, after the project screen took the rows in.
scenario_import_on_projects() {
  [[ -n "$import" ]] || { echo "the scenario import-on-projects imports the archive given by --import" >&2; exit 2; }
  plan_a_day
  steps+=("focus ^プロジェクト$" "key space" "sleep 2" "focus ^設定$" "key space" "sleep 3"
    "focus ^JSONを読み込む$" "key space" "sleep 3" "type --delay 20 @import@" "key Return" "sleep 20"
    "key Return" "sleep 30")
  expected+=("^JSONを読み込む push button" "読み込みました: タスク [0-9]+件")
}

# With the inspector open on the screen's 1366 pixels (the sidebar folded away), 設定 reached by
# keys alone: Ctrl+, from the list, then F6 and Shift+F6 round the panes to the sidebar and on to
# its settings button.
scenario_settings_beside_the_inspector() {
  plan_a_day
  steps+=("focus ^名刺の発注、" "key Up" "sleep 1" "key ctrl+comma" "sleep 2" "key Escape" "sleep 1"
    "key F6" "key shift+F6" "key shift+F6" "focus ^設定$" "key space" "sleep 2")
  expected+=("^設定 dialog" "key F6 => first: ^タスク詳細を閉じる push button" "key shift+F6 => first: ^今日 push button")
}

# Shift+Tab from quick add's 見積もり（分）, its text selected, onto the empty タスクを追加: the
# field's name is the first thing said.
scenario_quick_add_field_names() {
  plan_a_day
  steps+=("focus-back ^見積もり（分）$" "key shift+Tab")
  expected+=("key shift+Tab => first: ^タスクを追加 text")
}

# A task added from the planning sheet, from Today's quick add and an item from the backlog's
# field, each announced.
scenario_adding_announced() {
  plan_a_day
  steps+=("focus ^タスクを追加$" "type --delay 200 資料の送付" "key Return" "sleep 1"
    "focus ^バックログ$" "key space" "sleep 1" "focus ^覚えておきたいタスク$"
    "type --delay 200 本棚の整理" "key Return")
  expected+=("「名刺の発注」を追加しました" "「資料の送付」を追加しました" "「本棚の整理」を追加しました")
}

# A tag made, three backlog items added and the first one's inspector opened from the list: Tab
# goes from the list to the inspector, not to the rows' tag buttons.
scenario_backlog_tab_order() {
  plan_a_day
  steps+=("focus ^タグ$" "key space" "sleep 1" "focus ^タグを追加$" "type --delay 200 急ぎ" "key Return"
    "sleep 1" "focus ^バックログ$" "key space" "sleep 1" "focus ^覚えておきたいタスク$")
  local i
  for i in 1 2 3; do steps+=("type item$i" "key Return"); done
  steps+=("focus ^item3" "key Return" "sleep 1" "key Tab")
  expected+=("^バックログ詳細を閉じる push button")
}

# Both planned tasks made routines of 毎週特定曜日 from their inspectors, then the routine manager
# tabbed through from the first row's 日曜日 to the second's, each day chosen and the second left
# again: every control says whose it is, and a day says whether it is chosen. The focus rests on
# each control whose speech is checked (Orca may pass over one that the next Tab leaves at once).
scenario_routine_manager() {
  plan_a_day
  steps+=("focus ^名刺の発注、" "key Return" "sleep 1" "focus ^繰り返し$" "key Down" "key Down" "key Down" "key Down"
    "focus-back ^名刺の発注、" "key Up" "sleep 1" "focus ^繰り返し$" "key Down" "key Down" "key Down" "key Down"
    "focus-back ^タスク詳細を閉じる$" "key space" "sleep 1" "focus ^ルーチン$" "key space" "sleep 1"
    "focus ^「名刺の発注」の日曜日$" "key space" "focus ^「名刺の発注」を削除$" "focus ^「経費精算」を有効にする$"
    "focus ^「経費精算」の繰り返し$" "focus ^「経費精算」の日曜日$" "key space" "key space")
  expected+=("^「名刺の発注」の日曜日 check box not checked" "^checked$"
    "^「名刺の発注」を削除 push button" "^「経費精算」を有効にする check box" "^「経費精算」の繰り返し combo box"
    "^「経費精算」の日曜日 check box not checked" "^not checked$")
}

# 設定's 開始時間 stepped up three times: each new time is spoken.
scenario_start_time_steps() {
  plan_a_day
  steps+=("focus ^設定$" "key space" "sleep 2" "focus ^開始時間$" "key Up" "key Up" "key Up")
  expected+=("^開始時間 9:00 spin button" "^10:00" "^11:00" "^12:00")
}

# Two backlog items added, and the row menu of the one the list is on opened from the keyboard:
# its name and its first item are spoken at once.
scenario_backlog_row_menu() {
  plan_a_day
  steps+=("focus ^バックログ$" "key space" "sleep 1" "focus ^覚えておきたいタスク$"
    "type item1" "key Return" "type item2" "key Return" "focus ^item2$" "key shift+F10")
  expected+=("^今日へ追加" "^「item2」の操作")
}

# Today's row menu opened from the keyboard and closed with Escape: the row is spoken again.
scenario_today_row_menu_escape() {
  plan_a_day
  steps+=("focus ^名刺の発注、" "key shift+F10" "key Escape")
  expected+=("^開始" "^「名刺の発注」の操作" "key Escape => ^名刺の発注、")
}

# The backlog's row menu opened from the keyboard and closed with Escape: the row is spoken again.
scenario_backlog_row_menu_escape() {
  plan_a_day
  steps+=("focus ^バックログ$" "key space" "sleep 1" "focus ^覚えておきたいタスク$"
    "type item1" "key Return" "type item2" "key Return" "focus ^item2$" "key shift+F10" "key Escape")
  expected+=("^今日へ追加" "^「item2」の操作" "key Escape => ^item2")
}

# The introduction of a first start, its first card read with it as it opens, walked with 次へ
# (which has the focus then) to its last card and one card back with 戻る: each new card's title
# and text are spoken with its step, and the forward button's new name. The step list is a list of
# pages, not of check boxes, which Shift+Tab enters on the card shown.
scenario_onboarding_pages() {
  steps+=("key space" "key space" "key space" "key space" "focus-back ^戻る$" "key space"
    "focus-back ^崩れたら整える")
  expected+=("^Lumenrakeへようこそ dialog まず1件だけ記録する、ステップ 1 / 5。Lumenrakeは、"
    "今日の計画は3件以下、ステップ 2 / 5。タイトルだけで追加できます。" "1分だけ開始する、ステップ 3 / 5。開始するとログが残ります。"
    "一日を30秒で閉じる、ステップ 5 / 5。メモは任意です。" "^1件だけ始める準備へ$"
    "key space => 崩れたら整える、ステップ 4 / 5。割り込みや予定変更が起きたら"
    "focus-back ^崩れたら整える => ^崩れたら整える page tab")
}

# On プロジェクト with one project: the period and the metric pickers are spoken with their names,
# and the Tab after the metric goes on to the add field (the chart, whose figures the table below
# holds, is no stop).
scenario_projects_pickers() {
  plan_a_day
  steps+=("focus ^プロジェクト$" "key space" "sleep 1" "focus ^プロジェクトを追加$" "type --delay 200 営業"
    "key Return" "sleep 1" "focus-back ^30日$" "focus ^実績$" "key Tab")
  expected+=("focus-back ^30日$ => ^期間" "focus ^実績$ => ^表示する指標" "key Tab => first: ^プロジェクトを追加")
}

# With the second task's inspector open on the screen's 1366 pixels (the sidebar folded away), F6
# goes from the list to the inspector, the sidebar (shown over the list), the list and the
# inspector again, and Shift+F6 back to the list and the sidebar: the inspector stays open, and
# every stop is spoken by its name (coming from the sidebar, after the name of the screen). The
# presses' --delay options change nothing but tell the presses apart in the expected lines.
scenario_panes_beside_the_inspector() {
  plan_a_day
  steps+=("focus ^名刺の発注、" "key Return" "sleep 1"
    "key F6" "key --delay 11 F6" "key --delay 12 F6" "key --delay 13 F6"
    "key shift+F6" "key --delay 11 shift+F6")
  expected+=("key F6 => first: ^タスク詳細を閉じる push button" "key --delay 11 F6 => first: ^今日 push button"
    "key --delay 12 F6 => first: ^今日$" "key --delay 12 F6 => ^名刺の発注、"
    "key --delay 13 F6 => first: ^タスク詳細を閉じる push button"
    "key shift+F6 => first: ^今日のタスク" "key shift+F6 => ^名刺の発注、"
    "key --delay 11 shift+F6 => first: ^今日 push button")
}

# A tag typed into タグを追加 and added with Return, then three backlog items added and, from the
# keyboard, the first moved to 明日 and the next deleted through its row's menu (Up from the menu's
# first item wraps round to its last, 削除): each change is spoken with what it changed.
scenario_changes_announced() {
  plan_a_day
  steps+=("focus ^タグ$" "key space" "sleep 1" "focus ^タグを追加$" "type --delay 200 kyoutsuu" "key Return"
    "sleep 1" "focus ^バックログ$" "key space" "sleep 1" "focus ^覚えておきたいタスク$")
  local i
  for i in 1 2 3; do steps+=("type item$i" "key Return"); done
  steps+=("focus ^item3$" "key shift+F10" "key Down" "key Return" "sleep 1"
    "key shift+F10" "key Up" "key Return")
  expected+=("「kyoutsuu」を追加しました" "「item3」を明日へ移しました" "key Up => 「item2」を削除しました")
}

# Two tags made and two backlog items added; the first row's tag menu opened with Space on its
# button, a tag chosen with Return, then opened again and left with Escape: each time the button is
# the first thing spoken after the menu (the window is not announced again, nor the list).
scenario_backlog_tag_menu() {
  plan_a_day
  steps+=("focus ^タグ$" "key space" "sleep 1" "focus ^タグを追加$" "type --delay 200 急ぎ" "key Return"
    "sleep 1" "focus ^タグを追加$" "type --delay 200 電話" "key Return" "sleep 1"
    "focus ^バックログ$" "key space" "sleep 1" "focus ^覚えておきたいタスク$"
    "type item1" "key Return" "type item2" "key Return" "focus ^「item2」にタグを追加$" "key space" "key Return"
    "key --delay 11 space" "key Escape")
  expected+=("key Return => first: ^「item2」にタグを追加" "key Escape => first: ^「item2」にタグを追加")
}

# A backlog item sent to today from its row menu: Today shows with the keyboard on the new task's
# row, which is spoken (not the day's buttons above the list).
scenario_backlog_to_today() {
  plan_a_day
  steps+=("focus ^バックログ$" "key space" "sleep 1" "focus ^覚えておきたいタスク$"
    "type --delay 200 本棚の整理" "key Return" "focus ^本棚の整理$" "key shift+F10" "key --delay 11 Return" "sleep 1")
  expected+=("key --delay 11 Return => ^本棚の整理、")
}

# With the list on 名刺の発注, the other row's その他 clicked and the menu left with Escape: the
# focus is spoken on the row whose menu it was.
scenario_today_row_menu_by_pointer() {
  plan_a_day
  steps+=("focus ^名刺の発注、" "click 1 ^「経費精算」のその他$" "key Escape")
  expected+=("key Escape => first: ^経費精算、")
}

# With the backlog's list on its first item, the second row's menu opened by a secondary click and
# left with Escape: the focus is spoken on that row.
scenario_backlog_row_menu_by_pointer() {
  plan_a_day
  steps+=("focus ^バックログ$" "key space" "sleep 1" "focus ^覚えておきたいタスク$"
    "type item1" "key Return" "type item2" "key Return" "focus ^item2$" "click 3 ^item1$" "key Escape")
  expected+=("key Escape => first: ^item1")
}

# With a tray, the window closed with Ctrl+W and brought back three ways: the tray menu's
# 「Lumenrakeを表示」, a click on the tray item and a second launch, once with the focus on the
# sidebar as the window went and twice on the list. Each time the focus comes back on Today's list
# and its chosen row (the first open task), spoken after the window and the screen's name, and the
# first object Orca finds focused, looking from the window down, is that list or row: never the
# unnamed part around the list.
scenario_back_from_the_tray() {
  tray=1
  plan_a_day
  steps+=("key ctrl+w" "sleep 2" "tray-menu Lumenrakeを表示" "sleep 2" "focused-object after tray-menu"
    "focus ^経費精算、" "key --delay 11 ctrl+w" "sleep 2" "tray-click" "sleep 2" "focused-object after tray-click"
    "key --delay 12 ctrl+w" "sleep 2" "launch-again" "sleep 2" "focused-object after launch-again")
  local back
  for back in "tray-menu Lumenrakeを表示" tray-click launch-again; do
    expected+=("$back => first after the window: ^今日$" "$back => ^今日のタスク" "$back => ^経費精算、"
      "focused-object after ${back%% *} => first: ^focused object: (list 今日のタスク|list item 経費精算、)")
  done
}

# Three tasks left unstarted yesterday come back into the planning sheet; each carried row's
# buttons name its task, and each action is spoken with its task while the keyboard goes on to the
# same button of the row that takes the place: 明日へ on the first, 今日から外す on the next,
# then バックログへ on the last left, after which the keyboard lands on the control that now comes
# next in the Tab order (the backlog's row for the task just sent there, its 今日へ追加 ready to
# take it back), never on the footer.
scenario_planning_carried_rows() {
  save_a_plan
  archive_carried 進捗の共有 経費の入力 議事録の整理
  archive_history 週次レポート 40
  import_and_replan
  steps+=("focus ^「進捗の共有」を明日へ$" "key space" "key --delay 13 Tab" "key --delay 11 space" "key Tab"
    "key --delay 12 space")
  expected+=("^「進捗の共有」を明日へ push button"
    "key space => 「進捗の共有」を明日へ送りました" "key space => ^「経費の入力」を明日へ push button"
    "key --delay 13 Tab => first: ^「経費の入力」を今日から外す push button"
    "key --delay 11 space => 「経費の入力」を今日から外しました"
    "key --delay 11 space => ^「議事録の整理」を今日から外す push button"
    "key Tab => first: ^「議事録の整理」をバックログへ push button"
    "key --delay 12 space => 「議事録の整理」をバックログへ戻しました"
    "key --delay 12 space => ^議事録の整理を今日へ追加 push button")
}

# A carried task sent to tomorrow from the planning sheet and the day started: Tab from quick
# add's 見積もり（分） into Today's list speaks the list of the two tasks in view and no row (the
# chosen one, sent away, stands in a folded section), never the folded section's list and row.
scenario_today_list_collapsed_row() {
  save_a_plan
  archive_carried 進捗の共有
  import_and_replan
  steps+=("focus ^「進捗の共有」を明日へ$" "key space" "sleep 1" "focus ^この計画で一日を始める$" "key space"
    "sleep 2" "focus ^見積もり（分）$" "key Tab")
  expected+=("key Tab => first: ^今日のタスク" "key Tab => ^List with 2 items")
}

# A suggested estimate adopted in the planning sheet (today's 週次レポート, estimated at 25 minutes,
# took 40 on three earlier days): the change is spoken with its task, and the keyboard lands on the
# confirmation's 取り消す, named after the task, not on the sheet's footer.
scenario_planning_adopt_suggestion() {
  save_a_plan
  archive_history 週次レポート 40
  import_and_replan
  steps+=("focus ^このタスクに採用$" "key space" "sleep 1")
  expected+=("key space => 「週次レポート」の見積を40分に更新しました"
    "key space => ^「週次レポート」の見積の更新を取り消す push button")
}

# Two tags made and the second task's inspector opened; its first tag chip turned on with Space,
# the arrow keys on to the second and back, then Tab: each chip is spoken with whether it is on,
# and the chips are one Tab stop, which Tab leaves for the control after them.
scenario_inspector_tag_chips() {
  plan_a_day
  steps+=("focus ^タグ$" "key space" "sleep 1" "focus ^タグを追加$" "type --delay 200 急ぎ" "key Return"
    "sleep 1" "focus ^タグを追加$" "type --delay 200 電話" "key Return" "sleep 1"
    "focus ^今日$" "key space" "sleep 1" "focus ^名刺の発注、" "key Return" "sleep 1"
    "focus ^急ぎ$" "key space" "key Right" "key Left" "key Tab")
  expected+=("focus ^急ぎ\$ => ^急ぎ check box not checked" "key space => ^checked$"
    "key Right => ^電話 check box not checked" "key Left => ^急ぎ check box checked"
    "key Tab => first: ^差分の振り返り")
}

# A tag made and three backlog items added; the middle one's menu opened with the Menu key on its
# タグ button and left with Escape, then the last one moved to 明日 from its タグ button's menu:
# Escape leaves the keyboard on the button it came from, and the move on a row of the list.
scenario_backlog_menu_key_escape() {
  plan_a_day
  steps+=("focus ^タグ$" "key space" "sleep 1" "focus ^タグを追加$" "type --delay 200 urgent" "key Return"
    "sleep 1" "focus ^バックログ$" "key space" "sleep 1" "focus ^覚えておきたいタスク$"
    "type mail" "key Return" "type book" "key Return" "type home" "key Return" "sleep 1"
    "focus ^「?book」?にタグを追加$" "key Menu" "key Escape" "sleep 1"
    "focus ^「?mail」?にタグを追加$" "key --delay 11 Menu" "key Down" "key Return" "sleep 1")
  expected+=("key Menu => ^「book」の操作" "key Escape => first: ^「?book」?にタグを追加"
    "key Return => 「mail」を明日へ移しました" "key Return => ^book\\.?$")
}

# A tag made and a backlog item added: the item's タグ button and the tag's delete button say
# whose they are with the title in corner brackets, as every other such control does.
scenario_backlog_names_brackets() {
  plan_a_day
  steps+=("focus ^タグ$" "key space" "sleep 1" "focus ^タグを追加$" "type --delay 200 home" "key Return"
    "sleep 1" "focus ^「home」を削除$" "focus ^バックログ$" "key space" "sleep 1"
    "focus ^覚えておきたいタスク$" "type mail" "key Return" "sleep 1" "focus ^「mail」にタグを追加$")
  expected+=("^「home」を削除 push button" "^「mail」にタグを追加")
}

# The introduction of a first start: Shift+Tab from 次へ reaches its step list on the card shown,
# Down goes on to the next card's tab and shows it, and Shift+Tab leaves the list at once for
# スキップ: the five steps are one Tab stop, a tab bar moved with the arrow keys.
scenario_onboarding_step_tabs() {
  steps+=("focus-back ^まず1件だけ記録する$" "key Down" "key shift+Tab")
  expected+=("focus-back ^まず1件だけ記録する\$ => ^まず1件だけ記録する page tab"
    "key Down => ^今日の計画は3件以下 page tab" "key Down => 今日の計画は3件以下、ステップ 2 / 5。"
    "key shift+Tab => first: ^スキップ push button")
}

# The introduction opened again from 設定: the dialog is the first thing spoken, not the main
# window behind it.
scenario_onboarding_reopened() {
  plan_a_day
  steps+=("focus ^設定$" "key space" "sleep 2" "focus ^オンボーディングをもう一度見る$" "key --delay 11 space"
    "sleep 2")
  expected+=("key --delay 11 space => first: ^Lumenrakeへようこそ dialog")
}

# A day planned with two tasks (one of them made a routine), a tag, a project and four backlog
# items; the planning sheet walked with Tab once round before the day starts, then every
# destination of the sidebar (今日 and バックログ once more with a row's inspector open) and every
# other sheet (the feedback, the settings, the introduction again, the day's review), then the day
# closed and the review history, its editor and the closed day walked too. Each stop must be a
# named control, spoken by that name, in the window the walk began in, and showing, with no other
# control of its role and name in that window; a list entered says its chosen item. On the way,
# each control that changes data is pressed from the keyboard once its screen is walked: a backlog
# item added from the planning sheet, a tag chip of each inspector, the routine's, the project's
# and the tag's delete buttons, the backlog's row menu (明日へ追加, 削除, 今日へ追加), Today's row
# menu before the day ends (削除 on a task added for it, 明日へ送る, 今日から外す; last, as a
# task leaving the list may open the inspector, which folds the sidebar away) and the review
# editor's 変更を保存: each must be spoken with what it changed, and leave the keyboard on a
# named control of its window.
# Needs nothing but the application: the keys make the day's data.
walk_everything() {
  steps+=("focus ^スキップ$" "key space" "sleep 2"
    "type --delay 200 経費精算" "key Return" "type --delay 200 名刺の発注" "key Return"
    "focus-back ^計画を保存$" "key space" "sleep 2"
    "focus ^名刺の発注、" "key Return" "sleep 1" "focus ^繰り返し$" "key Down" "sleep 1"
    "focus-back ^タスク詳細を閉じる$" "key space" "sleep 1"
    "focus ^タグ$" "key space" "sleep 1" "focus ^タグを追加$" "type --delay 200 急ぎ" "key Return" "sleep 1"
    "focus ^プロジェクト$" "key space" "sleep 1" "focus ^プロジェクトを追加$" "type --delay 200 営業" "key Return"
    "sleep 1" "focus ^バックログ$" "key space" "sleep 1" "focus ^覚えておきたいタスク$")
  local i
  for i in 1 2 3 4; do steps+=("type item$i" "key Return"); done
  steps+=("sleep 1" "focus ^今日$" "key space" "sleep 1" "focus ^計画を見直す$" "key space" "sleep 2" "walk 計画"
    "act ^item4を今日へ追加$ => 「item4」を追加しました"
    "focus ^この計画で一日を始める$" "key space" "sleep 2")
  local item
  for item in 今日 ルーチン バックログ プロジェクト タグ ふりかえり; do
    steps+=("focus ^$item$" "key space" "sleep 1" "walk $item")
    case "$item" in
      今日) steps+=("focus 、" "key Home" "focus-down ^名刺の発注、" "key Return" "sleep 1" "walk 今日とタスク詳細"
        "act ^急ぎ$ => 急ぎ.*(checked|pressed|選択)|^(not )?(checked|pressed)$|「急ぎ」"
        "focus ^タスク詳細を閉じる$" "key space" "sleep 1") ;;
      ルーチン) steps+=("act ^「名刺の発注」を削除$ => 「名刺の発注」.*削除しました") ;;
      バックログ) steps+=("focus ^item[0-9]$" "key Home" "focus-down ^item2$" "key Return" "sleep 1"
        "walk バックログとバックログ詳細"
        "act ^急ぎ$ => 急ぎ.*(checked|pressed|選択)|^(not )?(checked|pressed)$|「急ぎ」"
        "focus ^バックログ詳細を閉じる$" "key space" "sleep 1"
        "focus ^item2$" "act ^item2$ => menu ^明日へ追加$ => 「item2」を明日へ移しました"
        "focus ^item[13]$" "key Home" "focus-down ^item3$" "act ^item3$ => menu ^削除$ => 「item3」を削除しました"
        "focus ^item1$" "act ^item1$ => menu ^今日へ追加$ => 「item1」を今日へ移しました") ;;
      プロジェクト) steps+=("act ^「営業」を削除$ => 「営業」を削除しました") ;;
      タグ) steps+=("act ^「急ぎ」を削除$ => 「急ぎ」を削除しました") ;;
    esac
  done
  steps+=("focus ^フィードバックを送る$" "key space" "sleep 2" "walk フィードバック" "key Escape" "sleep 1"
    "focus ^設定$" "key space" "sleep 2" "walk 設定" "focus ^オンボーディングをもう一度見る$" "key space" "sleep 2"
    "walk オンボーディング" "focus ^スキップ$" "key space" "sleep 2" "focus ^今日$" "key space" "sleep 1"
    "focus ^タスクを追加$" "type --delay 200 資料の送付" "key Return" "sleep 1"
    "focus 、" "key Home" "focus-down ^資料の送付、" "act ^資料の送付、 => menu ^削除$ => 「資料の送付」を削除しました"
    "focus 、" "key Home" "focus-down ^item4、" "act ^item4、 => menu ^明日へ送る$ => 「item4」を明日へ送りました"
    "focus 、" "key Home" "act ^経費精算、 => menu ^今日から外す$ => 「経費精算」を今日から外しました"
    "focus ^一日を終える$" "key space" "sleep 2" "focus ^残ったものを調整$" "key space" "focus ^詳しいログを見る$"
    "key space" "walk 一日を終える" "focus ^今日の記録を保存$" "key space" "sleep 2"
    "focus ^タスク詳細を閉じる$" "key space" "sleep 1" "focus ^ふりかえり$" "key space" "sleep 1" "walk ふりかえりの記録" "focus ^編集$" "key space" "sleep 1"
    "walk ふりかえりの編集" "act ^変更を保存$ => closes => 保存しました" "sleep 1"
    "focus ^今日$" "key space" "sleep 1" "walk 閉じた今日")
}

# 設定's JSONを書き出す into the home folder, then JSONを読み込む of that file: at its question
# 「このバックアップを読み込みますか？」 Ctrl+Q is refused, and why is spoken; キャンセル (Escape)
# then ends the import.
scenario_quit_during_import() {
  plan_a_day
  steps+=("focus ^設定$" "key space" "sleep 3" "focus ^JSONを書き出す$" "key space" "sleep 3" "key ctrl+a"
    "type --delay 20 @home@/lumenrake.json" "key Return" "sleep 5" "focus ^JSONを読み込む$" "key space" "sleep 3"
    "type --delay 20 @home@/lumenrake.json" "key Return" "sleep 5" "key ctrl+q" "sleep 2" "key Escape" "sleep 3")
  expected+=("key Return => このバックアップを読み込みますか"
    "key ctrl+q => 読み込み中は終了できません。読み込みが終わるか、キャンセルしてから終了してください。"
    "key Escape => 読み込みをキャンセルしました。")
}

# The day planned and closed, then the review history opened.
close_the_day_and_open_the_history() {
  plan_a_day
  steps+=("focus ^一日を終える$" "key space" "sleep 2" "focus ^今日の記録を保存$" "key space" "sleep 2"
    "focus ^ふりかえり$" "key space" "sleep 1")
}

# On the review history, Tab from 編集 into the list: the chosen record is spoken with its place,
# not the list alone.
scenario_review_history_chosen_record() {
  positions=1
  close_the_day_and_open_the_history
  steps+=("focus ^編集$" "key Tab")
  expected+=("key Tab => ^過去の記録" "key Tab => [0-9]+年[0-9]+月[0-9]+日 \\(.\\)、実績 [^、]+、差異 " "key Tab => ^1 of 1")
}

# 「Calendarを表示」 opens the access question, read with its explanation as it opens; Escape
# leaves it unanswered and the error box that follows is closed with Escape too: the keyboard is
# back on the calendar button, which now reads カレンダー設定を開く.
scenario_calendar_question() {
  plan_a_day
  steps+=("focus ^Calendarを表示$" "key space" "sleep 2" "key Escape" "sleep 2" "key --delay 11 Escape" "sleep 1")
  expected+=("^カレンダーへのアクセス dialog Lumenrakeにカレンダーの読み取りを許可しますか？ ?許可すると、"
    "key Escape => ^カレンダーを表示できません"
    "key --delay 11 Escape => ^カレンダー設定を開く push button")
}

# The closed day's review edited from the history and saved with 変更を保存: the save is spoken
# with the day it was for, and the keyboard is back on 編集.
scenario_review_editor_save() {
  close_the_day_and_open_the_history
  steps+=("focus ^編集$" "key space" "sleep 1" "focus ^この日にわかったこと$" "type --delay 100 memo"
    "focus ^変更を保存$" "key --delay 11 space" "sleep 1")
  expected+=("key --delay 11 space => 「[0-9]+年[0-9]+月[0-9]+日 \\(.\\)」のふりかえりを保存しました"
    "key --delay 11 space => ^編集 push button")
}

# The walk above on the screen's 1366 pixels, where the sidebar folds away beside an inspector.
scenario_walk_everything() {
  walk_everything
}

# The benchmark's ten years of history on the morning after them, its two carried rows (進捗の共有
# and 採用面接の準備資料のレビュー, as the generator writes them) waiting on the planning sheet: the
# sheet walked and the buttons that change the day pressed: the first row's 明日へ, the second's
# 今日から外す, the first estimate suggestion's 採用 (its card starts open), the next one's 後で
# (its card opens as the first goes) and a backlog item's 今日へ追加. The day started, 今日
# walked, the second row brought back with its menu's 今日に戻す (in the section of the tasks
# taken off today, opened, which the list's Down goes on into from its last row), then バックログ and ふりかえり walked on ten years of records. A
# carried row's バックログへ is pressed on a morning of its own (carried-row-to-backlog): the
# sheet has two rows, and once the day has started it is not opened again.
scenario_walk_carried_day() {
  history=1
  walk_allowed+=('\(/」をバックログへ\$/\) the walk never pressed')
  steps+=("walk 前日からの計画"
    "act ^「進捗の共有」を明日へ$ => 「進捗の共有」を明日へ送りました"
    "act ^「採用面接の準備資料のレビュー」を今日から外す$ => 「採用面接の準備資料のレビュー」を今日から外しました"
    "act 採用$ => 「[^」]+」.*[0-9]+分" "act ^後で$ => 「[^」]+」" "act 今日へ追加$ => 「[^」]+」を追加しました"
    "focus ^この計画で一日を始める$" "key space" "sleep 2"
    "focus ^今日$" "key space" "sleep 2" "walk 今日"
    "focus ^今日から調整したタスク" "key space" "sleep 1" "focus 、" "key End"
    "focus-down ^採用面接の準備資料のレビュー、"
    "act ^採用面接の準備資料のレビュー、 => menu ^今日に戻す$ => 「採用面接の準備資料のレビュー」を今日に戻しました"
    "focus ^タスク詳細を閉じる$" "key space" "sleep 1")
  local item
  for item in バックログ ふりかえり; do
    steps+=("focus ^$item$" "key space" "sleep 2" "walk $item")
  done
}

# The same morning: the first carried row sent to the backlog with its バックログへ, which must be
# spoken with the task's name and leave the keyboard on the sheet, not on its キャンセル.
scenario_carried_row_to_backlog() {
  history=1
  steps+=("act ^「進捗の共有」をバックログへ$ => 「進捗の共有」をバックログへ戻しました")
}

# The walk above on a screen of 1600 pixels.
scenario_walk_everything_wide() {
  width=1600
  walk_everything
}

# Every scenario in turn, each in a desktop of its own, with the application built once.
if [[ "$scenario" == all ]]; then
  if [[ -z "$app" ]]; then
    ./scripts/deps.sh orca xdotool >/dev/null
    export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
    cmake --preset app >/dev/null
    cmake --build --preset app --parallel "$(nproc)" >/dev/null
    app="$PWD/build/app/src/lumenrake"
  fi
  passed=0 failed=0 results=()
  for name in $(declare -F | sed -n 's/^declare -f scenario_//p' | tr _ -); do
    echo "=== $name"
    if "$0" --app "$app" ${keep:+--keep "$keep/$name"} ${import:+--import "$import"} --scenario "$name"; then
      passed=$((passed + 1)) results+=("passed: $name")
    else
      failed=$((failed + 1)) results+=("FAILED: $name")
    fi
  done
  printf '%s\n' "${results[@]}"
  echo "$passed passed, $failed failed"
  ((failed == 0))
  exit
fi

if [[ -n "$scenario" ]]; then
  if ! declare -F "scenario_${scenario//-/_}" >/dev/null; then
    echo "no scenario $scenario; there are: $(declare -F | sed -n 's/^declare -f scenario_//p' | tr _ - | xargs)" >&2
    exit 2
  fi
  [[ -z "$data" ]] || { echo "--scenario starts with no data; leave out --data" >&2; exit 2; }
  "scenario_${scenario//-/_}"
  set -- "${steps[@]}"
fi

./scripts/deps.sh orca xdotool >/dev/null
if [[ -z "$app" ]]; then
  export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
  cmake --preset app >/dev/null
  cmake --build --preset app --parallel "$(nproc)" >/dev/null
  app="$PWD/build/app/src/lumenrake"
fi

# The benchmark's ten years of history (the store scripts/bench.sh keeps in build/bench, of the
# generator's version), generated first if it is not there yet, and the day after its last working
# day, which the benchmark calls today (in its zone, Asia/Tokyo).
history_store() {
  local version store
  version="$(sed -n 's/.*kGeneratorVersion = \([0-9]*\);.*/\1/p' bench/BenchMain.cpp)"
  store="$PWD/build/bench/history-10y-v$version.sqlite"
  if [[ ! -s "$store" ]]; then
    local bench="$PWD/build/bench/bench/lumenrake_bench"
    if [[ ! -x "$bench" ]]; then
      export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
      cmake --preset bench >/dev/null
      cmake --build --preset bench --parallel "$(nproc)" --target lumenrake_bench >/dev/null
    fi
    # Writing the archive generates the history first and measures nothing.
    "$bench" --cache-dir="$PWD/build/bench" --write-archive="$PWD/build/bench/orca-history.json" >&2
  fi
  echo "$store"
}
history_day() {
  sed -n '/^QDate benchToday()/,/^}/s/.*QDate(\([0-9]*\), \([0-9]*\), \([0-9]*\)).*/\1 \2 \3/p' bench/Measures.cpp |
    { read -r y m d; printf '%04d-%02d-%02d' "$y" "$m" "$d"; }
}
app_env=(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
if [[ -n "$history" ]]; then
  history_file="$(history_store)"
  # The application's clock starts at 09:00 of that morning (libfaketime, Debian's faketime).
  app_env+=(TZ=Asia/Tokyo LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1
    "FAKETIME=@$(history_day) 09:00:00")
fi

if [[ -n "$keep" ]]; then
  mkdir -p "$keep"
  root="$keep"
else
  root="$(mktemp -d)"
fi
pids=()
finish() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [[ -n "$keep" ]] || rm -rf "$root"
}
trap finish EXIT

# Folders of its own: nothing of the user's session, settings or data is read or changed.
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
export XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$root/orca"
chmod 700 "$XDG_RUNTIME_DIR"
if [[ -n "$data" ]]; then
  cp -a "$data/." "$XDG_DATA_HOME/"
fi
if [[ -n "$history" ]]; then
  # A user of ten years has long left the introduction behind.
  mkdir -p "$XDG_DATA_HOME/Lumenrake" "$XDG_CONFIG_HOME/Lumenrake"
  cp "$history_file" "$XDG_DATA_HOME/Lumenrake/Lumenrake.sqlite"
  printf '[General]\nhasCompletedOnboarding=true\n' >"$XDG_CONFIG_HOME/Lumenrake/Lumenrake.conf"
fi
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

# The X server picks a free display number itself and writes it (or takes the one it is given).
exec {displayfd}<> <(:)
Xvfb ${LUMENRAKE_ORCA_DISPLAY:+":$LUMENRAKE_ORCA_DISPLAY"} -displayfd "$displayfd" -screen 0 "${width}x800x24" \
  -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 30 number <&"$displayfd"
export DISPLAY=":$number"

# A session bus that starts no services of the machine.
cat >"$root/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$root/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
exec {busfd}<> <(:)
dbus-daemon --config-file="$root/session.conf" --nofork --print-address="$busfd" >/dev/null 2>&1 &
pids+=($!)
read -r -t 30 address <&"$busfd"
export DBUS_SESSION_BUS_ADDRESS="$address"

/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do
  dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done
openbox --sm-disable >"$root/openbox.log" 2>&1 &
pids+=($!)
# Orca counts a frame as the active window only once a window manager has made it so: the
# application starts once openbox manages the screen (which a loaded machine can keep waiting).
for _ in $(seq 900); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || {
  echo "openbox did not start on $DISPLAY:" >&2
  cat "$root/openbox.log" >&2
  exit 1
}

# Orca's speech server: each utterance goes to the speech log, nothing to a sound device. Orca's
# own debug log keeps why it spoke or did not.
cat >"$root/orca/lumenrake_speech_log.py" <<'EOF'
import os
from orca import speechserver

class SpeechServer(speechserver.SpeechServer):
    _server = None

    @staticmethod
    def getFactoryName():
        return "Speech log"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._server is None:
            SpeechServer._server = SpeechServer()
        return SpeechServer._server

    @staticmethod
    def shutdownActiveServers():
        pass

    def getInfo(self):
        return ["Speech log", "log"]

    def getVoiceFamilies(self):
        return []

    def _write(self, text):
        with open(os.environ["LUMENRAKE_SPEECH_LOG"], "a", encoding="utf-8") as log:
            log.write(" ".join(str(text).split()) + "\n")

    def speak(self, text=None, acss=None, interrupt=True):
        if text:
            self._write(text)

    def speakCharacter(self, character, acss=None):
        self._write(character)

    def speakKeyEvent(self, event, acss=None):
        pass

    def sayAll(self, utteranceIterator, progressCallback):
        for context, acss in utteranceIterator:
            self._write(context.utterance)
EOF
cat >"$root/orca/user-settings.conf" <<EOF
{
  "general": {
    "speechServerFactory": "lumenrake_speech_log",
    "speechServerInfo": ["Speech log", "log"],
    "enableSound": false,
    "enableBraille": false,
    "enableTutorialMessages": false,
    "firstStart": false,
    "enablePositionSpeaking": $([[ -n "$positions" ]] && echo true || echo false),
    "orcaModifierKeys": ["Insert", "KP_Insert"]
  },
  "pronunciations": {},
  "keybindings": {},
  "profiles": {
    "default": {"profile": ["Default", "default"]}
  }
}
EOF
# Orca as its launcher runs it (with the system's Python, which has its modules), without the launcher's hunt for other Orcas of the same user
# (which would end another desktop's reader, or refuse to start beside it).
cat >"$root/orca/run_orca.py" <<'EOF'
import sys
prefs, debug_file = sys.argv[1], sys.argv[2]
sys.argv = [sys.argv[0]]
from orca import debug
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(debug_file, "w")
from orca import orca
manager = orca.getSettingsManager()
manager.activate(prefs, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
EOF
export LUMENRAKE_SPEECH_LOG="$root/speech.log"
: >"$LUMENRAKE_SPEECH_LOG"

# The tray host of the scenarios that set `tray`: a StatusNotifierWatcher that keeps the items
# registered with it (a line "service<TAB>path" each in tray-items), and its client, which clicks
# an entry of the live item's menu or the item itself, as a panel does.
if [[ -n "$tray" ]]; then
  cat >"$root/tray.py" <<'PY'
import sys
from gi.repository import Gio, GLib

WATCHER = """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
</interface></node>"""

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
items_file = sys.argv[2]

def call(service, path, interface, method, args, reply=None):
    return bus.call_sync(service, path, interface, method, args, reply and GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 10000, None)

def watch():
    items = []
    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            # An item names its bus name, or only its object path on the caller's connection.
            name = params.unpack()[0]
            service, item_path = (sender, name) if name.startswith("/") else (name, "/StatusNotifierItem")
            items.append(service + item_path)
            with open(items_file, "a", encoding="utf-8") as out:
                out.write(service + "\t" + item_path + "\n")
            connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (service + item_path,)))
        invocation.return_value(None)
    def on_property(connection, sender, path, interface, name):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[name]
    info = Gio.DBusNodeInfo.new_for_xml(WATCHER).interfaces[0]
    bus.register_object("/StatusNotifierWatcher", info, on_call, on_property, None)
    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE, None, None)
    GLib.MainLoop().run()

def live_item():
    # The last item registered whose owner is still on the bus (a second launch ends at once).
    with open(items_file, encoding="utf-8") as lines:
        for service, path in reversed([line.rstrip("\n").split("\t") for line in lines if line.strip()]):
            owned = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         GLib.Variant("(s)", (service,)), "(b)").unpack()[0]
            if owned:
                return service, path
    sys.exit("no tray item is registered")

def click_menu(label):
    service, path = live_item()
    menu = call(service, path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)").unpack()[0]
    _, layout = call(service, menu, "com.canonical.dbusmenu", "GetLayout",
                     GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
    for child in layout[2]:
        entry, properties = child[0], child[1]
        if properties.get("label", "").replace("_", "") == label:
            call(service, menu, "com.canonical.dbusmenu", "Event",
                 GLib.Variant("(isvu)", (entry, "clicked", GLib.Variant("i", 0), 0)))
            return
    sys.exit("no tray menu entry " + label)

def click_item():
    service, path = live_item()
    call(service, path, "org.kde.StatusNotifierItem", "Activate", GLib.Variant("(ii)", (0, 0)))

{"watch": watch, "menu": lambda: click_menu(sys.argv[3]), "click": click_item}[sys.argv[1]]()
PY
  : >"$root/tray-items"
  /usr/bin/python3 "$root/tray.py" watch "$root/tray-items" >"$root/tray.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do
    dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q 'boolean true' && break
    sleep 0.1
  done
fi

env "${app_env[@]}" "$app" >"$root/lumenrake.log" 2>&1 &
pids+=($!)
app_pid=$!
for _ in $(seq 300); do
  xdotool search --name '^Lumenrake' >/dev/null 2>&1 && break
  sleep 0.1
done
/usr/bin/python3 "$root/orca/run_orca.py" "$root/orca" "$root/orca-debug.log" >"$root/orca.log" 2>&1 &
pids+=($!)
# Orca is ready once it has said something (its start message).
for _ in $(seq 300); do
  [[ -s "$LUMENRAKE_SPEECH_LOG" ]] && break
  sleep 0.1
done
window="$(xdotool search --name '^Lumenrake' | head -1)"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
# The application's window, or its dialog over it (the introduction on a first start, the planning
# sheet on a morning), is active.
if [[ "$(xdotool getactivewindow getwindowname 2>/dev/null)" != Lumenrake* &&
  "$(xdotool getactivewindow getwindowpid 2>/dev/null)" != "$app_pid" ]]; then
  echo "no window of the application is active" >&2
  exit 1
fi
sleep "$settle"

# Presses a key until the focused object's name matches a pattern: each key waits for its focus
# event (a control that sends none is passed after a few seconds), and the name is what the
# bridge reports, the same that Orca speaks.
focus_by_name() {
  local key="$1" pattern="$2" i seen
  for ((i = 0; i <= 60; i++)); do
    if [[ -s "$focus_log" ]] && tail -n 1 "$focus_log" | cut -f 2- | grep -Eq -- "$pattern"; then
      return 0
    fi
    ((i < 60)) || break
    seen=$(wc -l <"$focus_log")
    xdotool key "$key"
    # One key may tell two focuses (a list, then its current row): the last one counts, so the
    # next key waits for the focus to settle rather than leaving a control about to be named.
    focus_moves "$seen"
  done
  echo "FOCUS NOT REACHED: $pattern (last focus: $(tail -n 1 "$focus_log" | tr '\t' ' '))" |
    tee -a "$LUMENRAKE_SPEECH_LOG" >&2
  return 1
}

# Clicks the middle of the showing object whose accessible name matches a pattern with a mouse
# button ("1 REGEX": the primary one, "3 REGEX": the secondary one), as a pointer user would.
click_by_name() {
  local button="${1%% *}" pattern="${1#* }" at
  if ! at=$(/usr/bin/python3 "$root/find_by_name.py" "$pattern"); then
    echo "NOT FOUND TO CLICK: $pattern" | tee -a "$LUMENRAKE_SPEECH_LOG" >&2
    return 1
  fi
  # shellcheck disable=SC2086 # the two coordinates
  xdotool mousemove --sync $at click "$button"
}
cat >"$root/find_by_name.py" <<'PY'
import re
import sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
from stop_line import lumenrake_windows

pattern = re.compile(sys.argv[1])

def find(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        states = node.get_state_set()
        if not states.contains(Atspi.StateType.SHOWING):
            return None
        if pattern.search(" ".join((node.get_name() or "").split())):
            box = node.get_extents(Atspi.CoordType.SCREEN)
            if box.width > 0 and box.height > 0:
                return box
        for i in range(node.get_child_count()):
            found = find(node.get_child_at_index(i), depth + 1)
            if found:
                return found
    except Exception:
        return None
    return None

for window in lumenrake_windows():
    box = find(window)
    if box:
        print(box.x + box.width // 2, box.y + box.height // 2)
        sys.exit(0)
sys.exit(1)
PY

# Waits until Orca has been quiet for a moment (its speech log unchanged), at most a few seconds.
speech_settles() {
  local size last="" quiet=0 _
  for _ in $(seq 40); do
    size=$(stat -c %s "$LUMENRAKE_SPEECH_LOG")
    if [[ "$size" == "$last" ]]; then
      quiet=$((quiet + 1))
      ((quiet >= walk_quiet)) && return 0
    else
      quiet=0 last="$size"
    fi
    sleep 0.1
  done
}

# Tabs from the focus once round the active window's focus chain, until the first stop comes back
# (at most 150 Tabs), and notes each stop, as the bridge reported it, with the window active then,
# for the walk's checks at the end. Orca's speech for a stop is what follows its "--- walk" line.
walk_stops() {
  local label="$1" window active seen said stop key path place first="" passed="" misses=0 i _
  window="$(xdotool getactivewindow getwindowname 2>/dev/null || true)"
  for ((i = 1; i <= 150; i++)); do
    seen=$(wc -l <"$stops_log")
    echo "--- walk $label #$i" >>"$LUMENRAKE_SPEECH_LOG"
    said=$(stat -c %s "$LUMENRAKE_SPEECH_LOG")
    xdotool key Tab
    for _ in $(seq 30); do
      (($(wc -l <"$stops_log") > seen)) && break
      sleep 0.05
    done
    # Orca may think a while before it speaks (entering a list, it asks every item its role, a
    # few seconds for thousands of them): a moment of quiet before it begins is no silence, and the
    # next Tab would only make it drop what it was about to say.
    if (($(wc -l <"$stops_log") > seen)); then
      for _ in $(seq $((walk_speak * 10))); do
        (($(stat -c %s "$LUMENRAKE_SPEECH_LOG") > said)) && break
        sleep 0.1
      done
    fi
    speech_settles
    active="$(xdotool getactivewindow getwindowname 2>/dev/null || true)"
    stop=
    (($(wc -l <"$stops_log") > seen)) && stop="$(tail -n 1 "$stops_log")"
    printf '%s\t%d\t%s\t%s\t%s\n' "$label" "$i" "$window" "$active" "$stop" >>"$walk_log"
    if [[ -z "$stop" ]]; then
      # A Tab that moves the focus nowhere, three times running: a trap (or a control that tells
      # nothing), and the walk of this window ends there.
      misses=$((misses + 1))
      ((misses < 3)) || return 0
      continue
    fi
    misses=0
    # Round once the first control comes back, or any control passed before: the same object (by
    # its path, wherever it has moved to), or one of its role and name at the place it had (an
    # item a list made anew). The first stop may be one the focus passes only on the way in.
    # Another control of the same role and name is no round: the checks tell it as a twin.
    key="$(cut -f 1,2,9 <<<"$stop")" path="path $(cut -f 9 <<<"$stop")" place="place $(cut -f 1,2,5 <<<"$stop")"
    [[ "$path" != "path " ]] || path="$place"
    if [[ -z "$first" ]]; then
      first="$key"
    elif [[ "$key" == "$first" ]] || grep -qxF -e "$path" -e "$place" <<<"$passed"; then
      return 0
    fi
    passed+="$path"$'\n'"$place"$'\n'
  done
  printf '%s\t%d\t%s\t%s\t%s\n' "$label" 0 "$window" "$active" "" >>"$walk_log"
}

# Waits (at most five seconds) for a focus the bridge reports after the line count `seen`, then
# for the focus to settle.
focus_moves() {
  local seen="$1" _
  for _ in $(seq 50); do
    (($(wc -l <"$focus_log") > seen)) && break
    sleep 0.1
  done
  for _ in $(seq 10); do
    seen=$(wc -l <"$focus_log")
    sleep 0.2
    (($(wc -l <"$focus_log") == seen)) && break
  done
}

# "act CONTROL => [menu ITEM =>] [confirm BUTTON =>] [closes =>] SPEECH": Tab to the control
# whose name matches CONTROL and press it as a keyboard user does (Space; or, with "menu", open its
# menu with Shift+F10, go Down to the entry ITEM and press Return; with "confirm", Tab in the
# question that follows to BUTTON and press Space). Then waits up to act_wait seconds for Orca to
# speak a line matching SPEECH, lets Orca finish and notes where the keyboard landed, for the
# checks at the end: what changed must be spoken, and the keyboard must rest on a named, showing
# control of the same window (of the window it returns to, with "closes", for a press that ends
# its dialog) that does not end that window.
acts=0
act_on() {
  local spec="$1" control speech part menu="" confirm="" closes="" window pressed start heard=0 landing active _
  control="${spec%% => *}" spec="${spec#* => }"
  while [[ "$spec" == *" => "* ]]; do
    part="${spec%% => *}" spec="${spec#* => }"
    case "$part" in
      "menu "*) menu="${part#menu }" ;;
      "confirm "*) confirm="${part#confirm }" ;;
      closes) closes=1 ;;
      *) echo "act: unknown part '$part' in '$1'" >&2; return 1 ;;
    esac
  done
  speech="$spec"
  acts=$((acts + 1))
  focus_by_name Tab "$control" || { printf '%d\t%s\tunreached\n' "$acts" "$1" >>"$act_log"; return 0; }
  window="$(xdotool getactivewindow getwindowname 2>/dev/null || true)"
  pressed="$(tail -n 1 "$stops_log")"
  echo "--- act #$acts" >>"$LUMENRAKE_SPEECH_LOG"
  start=$(wc -l <"$LUMENRAKE_SPEECH_LOG")
  if [[ -n "$menu" ]]; then
    local seen
    seen=$(wc -l <"$focus_log")
    xdotool key shift+F10
    focus_moves "$seen"
    if ! focus_by_name Down "$menu"; then
      xdotool key Escape
      printf '%d\t%s\tunreached\n' "$acts" "$1" >>"$act_log"
      return 0
    fi
    pressed="$(tail -n 1 "$stops_log")"
    xdotool key Return
  else
    xdotool key space
  fi
  if [[ -n "$confirm" ]]; then
    focus_moves "$(wc -l <"$focus_log")"
    focus_by_name Tab "$confirm" || { printf '%d\t%s\tunreached\n' "$acts" "$1" >>"$act_log"; return 0; }
    xdotool key space
  fi
  for _ in $(seq $((act_wait * 10))); do
    if tail -n +"$((start + 1))" "$LUMENRAKE_SPEECH_LOG" | grep -Eq -- "$speech"; then
      heard=1
      break
    fi
    sleep 0.1
  done
  speech_settles
  landing="$(/usr/bin/python3 "$root/act_probe.py")"
  active="$(xdotool getactivewindow getwindowname 2>/dev/null || true)"
  # The press, what was pressed (role and name), whether SPEECH was heard, the window before and
  # after, and the control the keyboard landed on (a stop line, or nothing).
  printf '%d\t%s\tpressed\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$acts" "$1" "$(cut -f 1 <<<"$pressed")" \
    "$(cut -f 2 <<<"$pressed")" "$speech" "$heard" "$window" "$active" "$closes" >>"$act_log"
  printf '%s\n' "$landing" >>"$act_log"
}
cat >"$root/act_probe.py" <<'PY'
# The control that has the keyboard in the active window, as stop_line.py notes it: the first one
# that says it is focused, from the window down, parents first, among those that show (a list's
# items are not looked through: an item has the focus only in a focused list, which stands for it).
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
from stop_line import LISTS, lumenrake_windows, stop_line

def focused(node, depth=0):
    if node is None or depth > 40:
        return None
    states = node.get_state_set()
    if depth > 0 and not states.contains(Atspi.StateType.SHOWING):
        return None
    if depth > 0 and states.contains(Atspi.StateType.FOCUSED):
        return node
    if node.get_role() in LISTS:
        return None
    for i in range(node.get_child_count()):
        found = focused(node.get_child_at_index(i), depth + 1)
        if found:
            return found
    return None

for window in lumenrake_windows():
    if window.get_state_set().contains(Atspi.StateType.ACTIVE):
        found = focused(window)
        print(stop_line(found) if found else "")
        raise SystemExit
print("")
PY

# Every focus the bridge reports, as "role<TAB>name" a line, for the focus steps.
focus_log="$root/focus.log" stops_log="$root/stops.log" walk_log="$root/walk.log" act_log="$root/act.log"
: >"$act_log"
: >"$focus_log"
: >"$stops_log"
: >"$walk_log"
# What the walk and the presses note of a control: its role, name, whether it shows, where, in
# which window, its object path (which tells two controls of one name apart, and one control that
# moved from two) and, for a list, the name of its chosen item ("role, name, showing, visible,
# x y w h, window role, window name, window x y w h, path, chosen"), a line each.
cat >"$root/stop_line.py" <<'PY'
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

LISTS = {Atspi.Role.LIST, Atspi.Role.LIST_BOX, Atspi.Role.TABLE, Atspi.Role.TREE, Atspi.Role.TREE_TABLE}

def flat(text):
    return " ".join((text or "").split())

def lumenrake_windows():
    # The top-level objects (windows and dialogs) of the application, whichever else is running.
    desktop = Atspi.get_desktop(0)
    for a in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(a)
        if app is None or (app.get_name() or "").lower() != "lumenrake":
            continue
        for w in range(app.get_child_count()):
            window = app.get_child_at_index(w)
            if window is not None:
                yield window

def extents(accessible):
    box = accessible.get_extents(Atspi.CoordType.SCREEN)
    return "%d %d %d %d" % (box.x, box.y, box.width, box.height)

def chosen(source):
    # The item a list has chosen: what Orca should say on entering it. The first hundred items
    # only: each is a question to the application, which Orca is asking too as the list takes the
    # focus (a list of years of records holds thousands).
    if source.get_role() not in LISTS:
        return ""
    for i in range(min(source.get_child_count(), 100)):
        child = source.get_child_at_index(i)
        if child is None:
            continue
        states = child.get_state_set()
        if states.contains(Atspi.StateType.SELECTED) or states.contains(Atspi.StateType.FOCUSED):
            return flat(child.get_name())
    return ""

def stop_line(source):
    role, name = source.get_role_name(), flat(source.get_name())
    try:
        states = source.get_state_set()
        window = source
        while window.get_parent() is not None and window.get_parent().get_role() != Atspi.Role.APPLICATION:
            window = window.get_parent()
        return "\t".join([role, name, str(int(states.contains(Atspi.StateType.SHOWING))),
                          str(int(states.contains(Atspi.StateType.VISIBLE))), extents(source),
                          window.get_role_name(), flat(window.get_name()), extents(window),
                          source.path or "", chosen(source)])
    except Exception:
        return "\t".join([role, name, "?", "?", "0 0 0 0", "?", "?", "0 0 0 0", "", ""])
PY
cat >"$root/focus_listener.py" <<'PY'
import sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
from stop_line import flat, stop_line

log = open(sys.argv[1], "a", encoding="utf-8", buffering=1)
# The same focus with what the walk checks, as stop_line.py notes it.
stops = open(sys.argv[2], "a", encoding="utf-8", buffering=1)

def on_focus(event):
    if event.detail1 != 1:
        return
    try:
        role, name = event.source.get_role_name(), flat(event.source.get_name())
    except Exception:
        return
    log.write(role + "\t" + name + "\n")
    stops.write(stop_line(event.source) + "\n")

listener = Atspi.EventListener.new(on_focus)
listener.register("object:state-changed:focused")
print("listening", flush=True)
Atspi.event_main()
PY
cat >"$root/focused_object.py" <<'PY'
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

def focused(node):
    if node.get_state_set().contains(Atspi.StateType.FOCUSED):
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = child and focused(child)
        if found:
            return found
    return None

desktop = Atspi.get_desktop(0)
for a in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(a)
    for w in range(app.get_child_count() if app else 0):
        window = app.get_child_at_index(w)
        if window and window.get_state_set().contains(Atspi.StateType.ACTIVE):
            found = focused(window)
            print("focused object: " + (found.get_role_name() + " " + " ".join((found.get_name() or "").split())
                                        if found else "none"))
            raise SystemExit
print("focused object: no active window")
PY
/usr/bin/python3 "$root/focus_listener.py" "$focus_log" "$stops_log" >"$root/focus_listener.log" 2>&1 &
pids+=($!)
# The first step may be a walk, whose first Tab must not pass before the listener hears it.
for _ in $(seq 100); do
  grep -q listening "$root/focus_listener.log" && break
  sleep 0.1
done

reached=0

if [[ -n "$import_text" ]]; then
  printf '%s\n' "$import_text" >"$root/import.json"
elif [[ -n "$import" ]]; then
  cp "$import" "$root/import.json"
fi
for step in "$@"; do
  step="${step//@import@/$root/import.json}"
  step="${step//@home@/$HOME}"
  echo "--- $step" >>"$LUMENRAKE_SPEECH_LOG"
  case "$step" in
    "focus "*) focus_by_name Tab "${step#focus }" || { reached=1; break; } ;;
    "focus-back "*) focus_by_name shift+Tab "${step#focus-back }" || { reached=1; break; } ;;
    "focus-down "*) focus_by_name Down "${step#focus-down }" || { reached=1; break; } ;;
    "click "*) click_by_name "${step#click }" || { reached=1; break; } ;;
    focused-object*) /usr/bin/python3 "$root/focused_object.py" >>"$LUMENRAKE_SPEECH_LOG" ;;
    "tray-menu "*) /usr/bin/python3 "$root/tray.py" menu "$root/tray-items" "${step#tray-menu }" ;;
    tray-click) /usr/bin/python3 "$root/tray.py" click "$root/tray-items" ;;
    # The second start hands over to the running one and ends.
    launch-again) env "${app_env[@]}" "$app" >>"$root/lumenrake.log" 2>&1 ;;
    "walk "*) walk_stops "${step#walk }" ;;
    "act "*) act_on "${step#act }" ;;
    # shellcheck disable=SC2086 # a step is an xdotool command and its words
    *) xdotool $step ;;
  esac
  sleep "$settle"
done
cat "$LUMENRAKE_SPEECH_LOG"

missing=$reached
if [[ -s "$walk_log" || -s "$act_log" ]]; then
  # Each stop of the walks, then what is wrong with any: a stop spoken without a name, one whose
  # spoken words hold no control's name, a Tab that leaves the window or lands on a control that
  # does not show, two controls of one window with the same role and name, a list entered without
  # its chosen item spoken. Then each press ("act"): what changed unspoken, or the keyboard left on
  # no control, an unnamed or hidden one, one of another window or one that ends the window. Last,
  # a control that changes data (act_kinds) walked past but never pressed. A finding that matches
  # a pattern of walk_allowed is listed but passes.
  cat >"$root/walk_check.py" <<'PY'
import re
import sys

speech_path, walk_path, act_path, kinds_text, enders_text = sys.argv[1:6]
allowed = [re.compile(a) for a in sys.argv[6:]]
kinds = [re.compile(k) for k in kinds_text.split("\n") if k]
enders = re.compile(enders_text)
spoken, current = {}, None
for line in open(speech_path, encoding="utf-8").read().splitlines():
    if line.startswith("--- "):
        current = line[4:] if (line.startswith("--- walk ") or line.startswith("--- act #")) and " #" in line else None
        if current is not None:
            spoken[current] = []
    elif current is not None:
        spoken[current].append(line)

def squeeze(text):
    return "".join(text.split())

def box(text):
    return [int(v) for v in text.split()]

failed = False

def report(where, findings):
    global failed
    for finding in findings:
        text = "%s: %s" % (where, finding)
        if any(a.search(text) for a in allowed):
            print("  allowed: " + finding)
        else:
            print("  WALK FINDING: " + finding)
            failed = True

def stop_fields(stop):
    return (stop + [""] * 10)[:10]

previous, previous_label = None, None
seen_names = {}  # (label, role, name) -> [(index, path, extents)]
walked = []      # (label, name) of every stop, for the acting controls never pressed
for row in open(walk_path, encoding="utf-8").read().splitlines():
    label, index, window, active, *stop = row.split("\t")
    said = spoken.get("walk %s #%s" % (label, index), [])
    findings = []
    if index == "0":
        findings.append("the Tabs did not come back to the first stop within 150 presses")
        role = name = ""
    elif not stop or not stop[0]:
        role = name = ""
        # A time field's Tab goes on to its next part (the minutes) before it leaves the field.
        if not (previous and previous[0] == "spin button" and said):
            findings.append("the Tab moved the focus to no control that told it")
    else:
        role, name, showing, visible, extents, window_role, window_name, window_extents, path, chosen = \
            stop_fields(stop)
        x, y, w, h = box(extents)
        wx, wy, ww, wh = box(window_extents)
        walked.append((label, name))
        if not name:
            findings.append("a stop without a name")
        if not said:
            findings.append("Orca said nothing")
        elif name and not any(squeeze(name) in squeeze(line) for line in said):
            findings.append("Orca did not say the control's name")
        if chosen and not any(squeeze(chosen) in squeeze(line) for line in said):
            findings.append("entering the list, Orca did not say its chosen item %r" % chosen)
        if window_name != window or active != window:
            findings.append("the Tab left the window %r for %r" % (window, window_name or active))
        if showing != "1" or visible != "1" or w <= 0 or h <= 0:
            findings.append("the control does not show (showing %s, visible %s, size %dx%d)" % (showing, visible, w, h))
        elif x + w <= wx or y + h <= wy or x >= wx + ww or y >= wy + wh:
            findings.append("the control lies outside its window (%s, the window %s)" % (extents, window_extents))
        # Another object of the same role and name, at another place: a listener cannot tell the
        # two apart. (One object met again, or an item a list made anew at its place, is not.)
        if name:
            twins = seen_names.setdefault((label, role, name), [])
            for other_index, other_path, other_extents in twins:
                if (path and other_path == path) or other_extents == extents:
                    break
            else:
                if twins:
                    findings.append("the same role and name as stop #%s, another control" % twins[0][0])
                twins.append((index, path, extents))
    previous = stop if stop and stop[0] else (previous if label == previous_label else None)
    previous_label = label
    print("%s #%s: %s %r: %s" % (label, index, role, name, " | ".join(said) or "(silence)"))
    report("%s #%s: %s %r" % (label, index, role, name), findings)

pressed = []
act_rows = open(act_path, encoding="utf-8").read().split("\n")
i = 0
if any(act_rows):
    print("=== the presses")
while i < len(act_rows):
    row = act_rows[i].split("\t")
    i += 1
    if len(row) < 3:
        continue
    number, spec, kind = row[0], row[1], row[2]
    said = spoken.get("act #%s" % number, [])
    findings = []
    if kind == "unreached":
        findings.append("the control (or its menu entry, or the question's button) was not reached")
        print("act #%s %s: not pressed" % (number, spec))
        report("act #%s %s" % (number, spec), findings)
        continue
    _, _, _, role, name, speech, heard, window, active, closes = (row + [""] * 10)[:10]
    landing = act_rows[i].split("\t") if i < len(act_rows) else []
    i += 1
    pressed.append(name)
    if heard != "1":
        findings.append("Orca did not say what changed (/%s/) within the wait" % speech)
    if not landing or not landing[0]:
        findings.append("the keyboard was left on no control of the active window %r" % active)
        where = "nothing"
    else:
        l_role, l_name, showing, visible, extents, _, l_window, _, _, _ = stop_fields(landing)
        where = "%s %r" % (l_role, l_name)
        if not l_name:
            findings.append("the keyboard landed on a control without a name (%s)" % l_role)
        if showing != "1" or visible != "1" or box(extents)[2] <= 0 or box(extents)[3] <= 0:
            findings.append("the keyboard landed on a control that does not show (%s)" % where)
        if not closes and (l_window != window or active != window):
            findings.append("the press left the window %r for %r" % (window, l_window or active))
        if enders.search(l_name):
            findings.append("the keyboard landed on %s, which ends the window" % where)
    print("act #%s %s: pressed %s %r; then on %s in %r: %s" % (number, spec, role, name, where, active,
                                                            " | ".join(said) or "(silence)"))
    report("act #%s %s" % (number, spec), findings)

# A control that changes data, walked past on some screen and pressed nowhere.
told = set()
for label, name in walked:
    for kind in kinds:
        if kind.search(name) and not any(kind.search(p) for p in pressed) and (label, kind.pattern) not in told:
            told.add((label, kind.pattern))
            print("%s: %r" % (label, name))
            report("%s: %r" % (label, name), ["a control that changes data (/%s/) the walk never pressed" % kind.pattern])
sys.exit(1 if failed else 0)
PY
  echo "=== the walk's stops"
  python3 "$root/walk_check.py" "$LUMENRAKE_SPEECH_LOG" "$walk_log" "$act_log" "$(printf '%s\n' ${act_kinds[@]+"${act_kinds[@]}"})" \
    "$act_enders" ${walk_allowed[@]+"${walk_allowed[@]}"} || missing=1
fi
for line in "${expected[@]}"; do
  # "STEP => REGEX": spoken after the last time STEP ran, not before it; "STEP => first: REGEX":
  # the first thing spoken then; "STEP => first after the window: REGEX": the first thing spoken
  # then after the window's own line.
  pattern="$line" after= lines=cat
  if [[ "$line" == *" => "* ]]; then
    after="--- ${line%% => *}" pattern="${line#* => }"
    if [[ "$pattern" == "first: "* ]]; then
      pattern="${pattern#first: }" lines="head -n 1"
    elif [[ "$pattern" == "first after the window: "* ]]; then
      pattern="${pattern#first after the window: }" lines="awk seen{print;exit}/\x20frame\.$/{seen=1}"
    fi
  fi
  if awk -v after="$after" 'BEGIN { n = after == "" ? 0 : -1 } after != "" && $0 == after { n = NR }
      { spoken[NR] = $0 } END { if (n >= 0) for (i = n + 1; i <= NR; i++) print spoken[i] }' \
    "$LUMENRAKE_SPEECH_LOG" | $lines | grep -Eq -- "$pattern"; then
    echo "ok: $line"
  else
    echo "MISSING: $line"
    missing=1
  fi
done
exit "$missing"
