/*
 * Tests the panel around the form: which page and title a selection brings up, what a closed day
 * disables, closing, and the calendar inspector with its links and plain texts. Tests change a
 * task or the root's selection, let settle() deliver the queued signals and then find widgets by
 * object name. Addresses that would be opened are collected in a list by a replaced opener.
 * Several checks rely on a widget being absent, so looking one up may return null here.
 */
#include "inspector/ui/TaskInspectorPanel.h"
#include "inspector/ui/CalendarEventInspectorView.h"
#include "inspector/ui/TaskInspectorForm.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/StatusPill.h"
#include "model/TextHelpers.h"
#include "support/EngineFixture.h"
#include "support/LongNames.h"
#include "support/QStringPrinter.h"
#include "support/Waits.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class TaskInspectorPanelTest : public EngineFixture
{
protected:
    std::unique_ptr<TaskInspectorPanel> panel;
    // Emptied before each click that is checked, so that an entry can only come from that click.
    QList<QUrl> opened;

    void TearDown() override { panel.reset(); }

    // Selects nothing, so a panel shown before any selection starts on its empty page.
    void show()
    {
        panel = std::make_unique<TaskInspectorPanel>(root->day(), root->execution(), root->listEditing(),
                                                     root->routineOperations(), *root, *windowState);
        panel->resize(TaskInspectorPanel::kWidth, 760);
        panel->show();
        // Replaced before a test can click, so that no link reaches the desktop's browser. The
        // calendar inspector exists from the start, even with no event selected.
        panel->calendarInspector()->setUrlOpener([this](const QUrl &url) { opened.append(url); });
        settle();
    }

    // Lets the root's and the context's coalesced signals arrive.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void select(const TaskItem *task)
    {
        // Null clears the selection.
        root->day().setSelectedTaskID(task ? std::optional(task->id()) : std::nullopt);
        settle();
    }

    // Does not report a missing widget, because tests use null to show that a row or button is
    // gone.
    template<class T = QWidget>
    T *child(const char *name)
    {
        return panel->findChild<T *>(QString::fromLatin1(name));
    }

    QString title() { return child<QLabel>("inspector.title")->text(); }
    QWidget *page() { return child<QStackedWidget>("inspector.content")->currentWidget(); }

    // An event from 10:00 to 11:00 on the 14th, matching its 60 minutes; the time row is checked
    // against these hours.
    TaskItem *addCalendarTask(const QString &title)
    {
        TaskItem *task = addTask(title, 60, 0, {}, TaskSource::calendar);
        task->setScheduledStartAt(at(14, 10));
        task->setScheduledEndAt(at(14, 11));
        task->setCalendarName(QStringLiteral("仕事"));
        return task;
    }

    // A review with a closing time is what makes the day read-only. It is inserted directly,
    // without running the operation that closes a day.
    void closeToday()
    {
        root->modelContext()
            .insert(std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString()))
            ->setClosedAt(root->day().now());
        settle();
    }
};

} // namespace

TEST_F(TaskInspectorPanelTest, ShowsEmptyStateCalendarInspectorOrFormByTheSelection)
{
    TaskItem *ordinary = addTask(QStringLiteral("資料を書く"), 25, 0);
    TaskItem *event = addCalendarTask(QStringLiteral("定例"));
    show();

    EXPECT_EQ(panel->width(), 320);
    EXPECT_EQ(s(title()), "タスク詳細");
    EXPECT_EQ(page()->objectName(), QStringLiteral("inspector.empty"));
    EXPECT_EQ(s(child<QLabel>("inspector.empty.title")->text()), "タスクを選択");
    EXPECT_EQ(s(child<QLabel>("inspector.empty.hint")->text()),
              "Todayリストの行を選ぶと、見積もりやログをここで調整できます。");

    select(event);
    EXPECT_EQ(s(title()), "Calendar予定");
    // The calendar inspector and the form are themselves pages of the stack, so the pages can be
    // compared by pointer.
    EXPECT_EQ(page(), panel->calendarInspector());
    EXPECT_EQ(s(child<InspectorTextLabel>("inspector.calendar.title")->text()), "定例");

    select(ordinary);
    EXPECT_EQ(s(title()), "タスク詳細");
    EXPECT_EQ(page(), panel->form());
    EXPECT_EQ(s(child<InspectorTextField>("inspector.form.title")->text()), "資料を書く");

    // A task of another day is not today's selection.
    TaskItem *tomorrow = addTask(QStringLiteral("明日の"), 25, 1, at(15, 9));
    // The id is selected like any other, yet the panel falls back to its empty page because the
    // task belongs to the 15th.
    select(tomorrow);
    EXPECT_EQ(page()->objectName(), QStringLiteral("inspector.empty"));
}

TEST_F(TaskInspectorPanelTest, CloseHidesThePanelAndKeepsTheSelection)
{
    TaskItem *task = addTask(QStringLiteral("資料を書く"), 25, 0);
    show();
    select(task);
    // Visibility is a flag of the window state. The button clears that flag and leaves the root's
    // selection alone, which is what is checked here.
    windowState->setInspectorVisible(true);
    auto *close = child<QToolButton>("inspector.close");
    EXPECT_EQ(s(close->toolTip()), "タスク詳細を閉じる");
    EXPECT_EQ(s(close->accessibleName()), "タスク詳細を閉じる");
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(windowState->isInspectorVisible());
    EXPECT_EQ(root->day().selectedTaskID(), std::optional(task->id()));

    // Closing must work without a selected task too.
    select(nullptr);
    windowState->setInspectorVisible(true);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(windowState->isInspectorVisible());
}

TEST_F(TaskInspectorPanelTest, ReadOnlyDayDisablesTheFormAndTheHideButtonButNotCloseOrLinks)
{
    // Without a started day the start button would be disabled on the open day as well, and the
    // two rounds would not differ.
    startDay();
    TaskItem *ordinary = addTask(QStringLiteral("資料を書く"), 25, 0);
    TaskItem *event = addCalendarTask(QStringLiteral("定例"));
    // A meeting address gives the event both a join button and a clickable address; the two are
    // clicked separately below.
    event->setCalendarURL(QStringLiteral("https://zoom.us/j/42"));
    show();

    const struct
    {
        bool readOnly;
    } days[] = {{false}, {true}};
    for (const auto &day : days) {
        SCOPED_TRACE(day.readOnly ? "closed day" : "open day");
        if (day.readOnly)
            closeToday();

        select(ordinary);
        EXPECT_EQ(panel->form()->isEnabled(), !day.readOnly);
        // Complete is left out: the task has not started, so that button is disabled in either
        // round.
        for (const char *name : {"inspector.form.start", "inspector.form.carryOver"})
            EXPECT_EQ(child<QPushButton>(name)->isEnabled(), !day.readOnly) << name;
        EXPECT_EQ(child<InspectorTextField>("inspector.form.title")->lineEdit()->isEnabled(), !day.readOnly);
        EXPECT_TRUE(child<QToolButton>("inspector.close")->isEnabled());

        select(event);
        EXPECT_EQ(page(), panel->calendarInspector());
        // Hiding changes the task and is refused on a closed day. Joining and opening the address
        // change nothing and stay available.
        EXPECT_EQ(child<QPushButton>("inspector.calendar.hide")->isEnabled(), !day.readOnly);
        auto *join = child<QPushButton>("inspector.calendar.join");
        ASSERT_TRUE(join);
        EXPECT_TRUE(join->isEnabled());
        opened.clear();
        QTest::mouseClick(join, Qt::LeftButton);
        EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://zoom.us/j/42"))});
        opened.clear();
        auto *url = child<InspectorTextLabel>("inspector.calendar.url");
        ASSERT_TRUE(url);
        QTest::mouseClick(url, Qt::LeftButton);
        EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://zoom.us/j/42"))});
        EXPECT_TRUE(child<QToolButton>("inspector.close")->isEnabled());
    }
}

TEST_F(TaskInspectorPanelTest, EventAddressesOpenOnlyAsWebOrMailAddresses)
{
    TaskItem *event = addCalendarTask(QStringLiteral("定例"));
    show();
    select(event);
    // Addresses with the schemes http, https and mailto open. Other schemes, and texts with no
    // scheme such as a relative path or a bare identifier, remain plain text.
    const struct
    {
        const char *address;
        bool opens;
    } cases[] = {
        {"https://example.com/event/1", true},  {"http://example.com/", true},
        {"mailto:organizer@example.com", true}, {"javascript:alert(document.cookie)", false},
        {"file:///etc/passwd", false},          {"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==", false},
        {"ftp://example.com/file", false},      {"smb://fileserver/share", false},
        {"../relative/path.html", false},       {"calendar-event-42", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        // Changed while the event is already shown, so each row also checks that the open view
        // follows the task.
        event->setCalendarURL(QString::fromUtf8(c.address));
        settle();
        auto *url = child<InspectorTextLabel>("inspector.calendar.url");
        ASSERT_TRUE(url);
        EXPECT_EQ(s(url->text()), c.address); // shown as written either way
        EXPECT_EQ(url->isClickable(), c.opens);
        opened.clear();
        // Clicked even when it is not clickable, to show that nothing is opened then.
        QTest::mouseClick(url, Qt::LeftButton);
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(opened.front(), QUrl(QString::fromUtf8(c.address)));
        }
        // None of these is a meeting: no join button.
        EXPECT_FALSE(child<QPushButton>("inspector.calendar.join"));
    }
}

TEST_F(TaskInspectorPanelTest, CalendarInspectorShowsEventTextsAsPlainTextAndFollowsSynchronisation)
{
    // Title, location, notes and attendees all carry markup here, since a label left to detect
    // rich text by itself would render it.
    TaskItem *event = addCalendarTask(QStringLiteral("<b>定例</b>"));
    event->setCalendarLocation(QStringLiteral("  本社 <i>5F</i> "));
    event->setCalendarNotes(
        QStringLiteral("<a href=\"javascript:alert(1)\">参加</a>\nhttps://meet.google.com/abc-defg-hij"));
    // One attendee a line: blank lines are dropped and spaces trimmed, but a repeated name is
    // kept, so three entries are expected.
    event->setCalendarAttendeesRaw(QStringLiteral("佐藤\n\n  <b>鈴木</b>  \n佐藤"));
    show();
    select(event);

    EXPECT_EQ(s(child<InspectorTextLabel>("inspector.calendar.title")->text()), "<b>定例</b>");
    EXPECT_EQ(s(child<InspectorSelectableText>("inspector.calendar.location")->text()), "本社 <i>5F</i>");
    auto *notes = child<InspectorSelectableText>("inspector.calendar.notes");
    EXPECT_EQ(s(notes->text()), s(*event->calendarNotes()));
    // The markup stays text: no link in the document.
    for (QTextBlock block = notes->document()->begin(); block.isValid(); block = block.next()) {
        // Rich text would turn the <a> element into a fragment with an anchor format, so each
        // fragment of each block is examined.
        for (auto it = block.begin(); !it.atEnd(); ++it)
            EXPECT_FALSE(it.fragment().charFormat().isAnchor());
    }
    QStringList attendees;
    for (auto *name : panel->findChildren<InspectorTextLabel *>(QStringLiteral("inspector.calendar.attendee.name")))
        attendees << name->text();
    EXPECT_EQ(attendees, (QStringList{QStringLiteral("佐藤"), QStringLiteral("<b>鈴木</b>"), QStringLiteral("佐藤")}));
    EXPECT_EQ(s(child<InspectorSelectableText>("inspector.calendar.time")->text()), "12/14 10:00 - 11:00");
    EXPECT_EQ(s(child<InspectorSelectableText>("inspector.calendar.calendarName")->text()), "仕事");
    EXPECT_TRUE(child<QPushButton>("inspector.calendar.join")); // the link in the notes
    // The event has no address of its own. The join button comes from the meeting link inside the
    // notes, and the address row is left out.
    EXPECT_FALSE(child<InspectorTextLabel>("inspector.calendar.url"));

    auto *pill = child<StatusPill>("inspector.calendar.pill");
    EXPECT_EQ(s(pill->title()), "予定");
    // The synchronisation completes the event and clears its texts; the open panel follows.
    event->setStatus(TaskStatus::completed);
    // Notes made of white space alone count as no notes.
    event->setCalendarNotes(QStringLiteral("  \n"));
    event->setCalendarLocation(std::nullopt);
    event->setCalendarAttendeesRaw(std::nullopt);
    settle();
    // Looked up again, since the view may have replaced its widgets while following the change.
    pill = child<StatusPill>("inspector.calendar.pill");
    EXPECT_EQ(s(pill->title()), "予定終了");
    EXPECT_EQ(pill->color(), AppTheme::green());
    EXPECT_EQ(s(pill->systemImage()), "checkmark.circle.fill");
    EXPECT_FALSE(child<QWidget>("inspector.calendar.notes"));
    EXPECT_FALSE(child<QWidget>("inspector.calendar.location"));
    EXPECT_FALSE(child<QWidget>("inspector.calendar.attendee"));
    // The meeting link went with the notes, and the button with it.
    EXPECT_FALSE(child<QPushButton>("inspector.calendar.join"));
}

TEST_F(TaskInspectorPanelTest, HidingACalendarTaskGoesThroughTheRootAndIsSaved)
{
    TaskItem *next = addTask(QStringLiteral("資料を書く"), 25, 1);
    TaskItem *event = addCalendarTask(QStringLiteral("定例"));
    // Copied first, because the event is looked for again among the reopened records.
    const QUuid eventID = event->id();
    show();
    select(event);
    QTest::mouseClick(child<QPushButton>("inspector.calendar.hide"), Qt::LeftButton);
    settle();
    // Hiding marks the task as deleted and hidden but leaves the object readable for these checks.
    EXPECT_TRUE(event->isDeleted());
    EXPECT_TRUE(event->calendarHiddenAt());
    // No wait for an autosave: the operation has already saved its change.
    EXPECT_FALSE(root->modelContext().hasChanges());
    // The selection moved on to the next active task, and the panel with it.
    EXPECT_EQ(root->day().selectedTaskID(), std::optional(next->id()));
    EXPECT_EQ(page(), panel->form());

    panel.reset();
    reopen();
    // If the reopened day still lists the event, both marks must have come back from the store.
    for (TaskItem *t : root->day().tasks.records()) {
        if (t->id() == eventID) {
            EXPECT_TRUE(t->deletedAt());
            EXPECT_TRUE(t->calendarHiddenAt());
        }
    }
}

// A 40-character title shows from its first character (its end was shown, with half a character
// at the left edge); a 40-character tag is cut at its end with "…" in its chip and whole in its
// tooltip and accessible name; the chosen project's whole name is the picker's tooltip.
TEST_F(TaskInspectorPanelTest, LongNamesShowTheirBeginning)
{
    auto *project = root->modelContext().insert(std::make_unique<ProjectItem>(LongNames::kProject));
    auto *tag = root->modelContext().insert(std::make_unique<TagItem>(LongNames::kTag));
    TaskItem *task = addTask(LongNames::kTitle, 25, 0);
    task->setProjectId(project->id());
    task->setTagIDs({tag->id()});
    TaskItem *other = addTask(QStringLiteral("資料を書く"), 25, 1);
    show();
    // Shown again after another task: each binding starts the field anew.
    for (const TaskItem *shown : {task, other, task}) {
        select(shown);
        if (shown == other)
            continue;
        EXPECT_TRUE(LongNames::showsItsBeginning(child<QWidget>("inspector.form.title")->findChild<QLineEdit *>(),
                                                 LongNames::kTitle));
        EXPECT_TRUE(LongNames::elidesAtItsEnd(
            panel->findChild<QPushButton *>(QStringLiteral("inspector.form.tag.") + uuidText(tag->id())),
            LongNames::kTag));
        EXPECT_EQ(child<QWidget>("inspector.form.project")->toolTip(), LongNames::kProject);
    }
    // The title is cut at its end with "…", not through a character; edited and left for the next
    // field, it shows from its start again.
    QLineEdit *field = child<InspectorTextField>("inspector.form.title")->lineEdit();
    EXPECT_TRUE(LongNames::drawsItsStartCutWithAnEllipsis(field));
    // The title field has to gain and lose real focus below, which needs an active window.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get(), kHangGuardMs));
    field->setFocus(Qt::MouseFocusReason);
    // Puts the cursor behind the last character without selecting anything, so that "X" is
    // appended and does not replace the title.
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("X"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(task->title(), LongNames::kTitle + QStringLiteral("X"));
    // The end of the title was in view while typing; moving the focus to another field is what
    // must bring its start back.
    child("inspector.form.firstAction")->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_TRUE(LongNames::showsItsBeginning(field, task->title()));
    EXPECT_TRUE(LongNames::drawsItsStartCutWithAnEllipsis(field));
}
