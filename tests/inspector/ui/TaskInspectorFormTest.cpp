/*
 * Drives the inspector form through its real widgets, sending key, mouse and focus events to a
 * shown panel and checking both the task and the text on screen. The fixture supplies one
 * 25-minute task; each test arranges its data, calls show(), acts, and lets settle() deliver
 * queued updates before it reads the result. Since the clock moves only when a test moves it,
 * advancing it before an edit reveals whether the edit stamped the change time. One test also
 * reopens the store to prove that the edits were saved.
 */
#include "inspector/ui/TaskInspectorForm.h"
#include "inspector/ui/TaskInspectorPanel.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/StatusPill.h"
#include "model/TextHelpers.h"
#include "support/EngineFixture.h"
#include "support/QStringPrinter.h"
#include "support/ScopedProcessState.h"
#include "support/StoreFixture.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Types text the way a keyboard (or an input method) delivers it, any script.
void typeText(QWidget *widget, const QString &text)
{
    // The character travels as the event's text with an unknown key code, because Japanese
    // characters have no key of their own. Each QChar makes one event, as if typed singly.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The inspector panel over a root with one selected planned task.
class TaskInspectorFormTest : public EngineFixture
{
public:
    // Built on the root's objects, so it has to go before the root does: TearDown() releases it,
    // and so does the test that reopens the store.
    std::unique_ptr<TaskInspectorPanel> panel;
    // Borrowed from the root, not owned. The saving test copies the id and change time before
    // reopen() and then looks the record up again.
    TaskItem *task = nullptr;

    void SetUp() override
    {
        EngineFixture::SetUp();
        task = addTask(QStringLiteral("資料を書く"), 25, 0);
    }

    void TearDown() override { panel.reset(); }

    // Called by each test and not by SetUp(), so that tags, projects and locale can be put in
    // place before the widgets exist. The task is selected first, which means the form starts out
    // bound to it.
    void show()
    {
        root->day().setSelectedTaskID(task->id());
        panel = std::make_unique<TaskInspectorPanel>(root->day(), root->execution(), root->listEditing(),
                                                     root->routineOperations(), *root, *windowState);
        panel->resize(TaskInspectorPanel::kWidth, 900);
        panel->show();
        settle();
    }

    void settle()
    {
        // Several rounds, so that an update which queues another one also gets through before a
        // widget is read.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Looks the widget up anew on each call. A missing one fails the test with its name, and null
    // is returned.
    template<class T = QWidget>
    T *child(const QString &name)
    {
        T *found = panel->findChild<T *>(name);
        EXPECT_TRUE(found) << s(name);
        return found;
    }

    QLineEdit *estimateEdit()
    {
        // The field is a composite; keys and focus events have to go to the line edit inside it.
        return child<DirectMinuteField>(QStringLiteral("inspector.form.estimate"))->lineEdit();
    }
    QString text(const char *label) { return child<QLabel>(QString::fromLatin1(label))->text(); }

    // Sends the event straight to the widget, so neither an active window nor another focus target
    // is needed. With the Tab reason a QLineEdit ends its editing, which it would not do for a
    // window change or a popup.
    static void focusOut(QWidget *widget)
    {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(widget, &event);
    }

    static void replaceText(QLineEdit *edit, const QString &text)
    {
        // Emptied by a key press first, so that replacing with an empty text leaves an empty
        // field; typing nothing over a selection would keep the old text.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, text);
    }

    // Searches the reopened root by id, since records loaded anew are different objects. Null
    // means the task is not on its day.
    TaskItem *reopenedTask(const QUuid &id)
    {
        for (TaskItem *t : root->day().tasks.records()) {
            if (t->id() == id)
                return t;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(TaskInspectorFormTest, EditsStampTheChangeTimeOnlyThroughTypedMembersAndReachTheStoreByAutosave)
{
    auto *deep = root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("集中")));
    auto *project = root->modelContext().insert(std::make_unique<ProjectItem>(QStringLiteral("Alpha")));
    root->modelContext().insert(std::make_unique<ProjectItem>(QStringLiteral("Archived")))->setIsArchived(true);
    // Saved beforehand, so that what is pending later comes from the edits alone.
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    // A short delay keeps the wait for the autosave at the end brief.
    root->modelContext().setAutosaveDelay(50);
    show();

    // The rows run in order on the same task and build on each other. The last one presses Return
    // on the 40 that the focus row left there, so it stamps without changing the value.
    const struct
    {
        const char *edit;
        std::function<void(TaskInspectorFormTest &)> act;
        // Whether the edit moves updatedAt. First action, memo, tags and a committed estimate do;
        // title, project, variance comment and an estimate ended by losing focus do not, although
        // they are stored as well.
        bool stamps;
    } edits[] = {
        {"title",
         [](TaskInspectorFormTest &f) {
             // The stored title shows from its start; the user types after its end.
             QLineEdit *title = f.child<InspectorTextField>(QStringLiteral("inspector.form.title"))->lineEdit();
             title->end(false);
             typeText(title, QStringLiteral("と直す"));
         },
         false},
        {"project",
         [](TaskInspectorFormTest &f) {
             auto *combo = f.child<QComboBox>(QStringLiteral("inspector.form.project"));
             ASSERT_EQ(combo->count(), 2); // "なし" and the project that is not archived
             // One step down from "なし" chooses Alpha.
             QTest::keyClick(combo, Qt::Key_Down);
         },
         false},
        {"variance comment",
         [](TaskInspectorFormTest &f) {
             typeText(f.child<QWidget>(QStringLiteral("inspector.form.varianceComment")),
                      QStringLiteral("会議が延びた"));
         },
         false},
        {"estimate typed, editing ended by focus",
         [](TaskInspectorFormTest &f) {
             replaceText(f.estimateEdit(), QStringLiteral("40"));
             focusOut(f.estimateEdit());
         },
         false},
        {"first action",
         [](TaskInspectorFormTest &f) {
             // The spaces around the text are typed on purpose; the stored value below is expected
             // without them.
             typeText(f.child<QWidget>(QStringLiteral("inspector.form.firstAction")),
                      QStringLiteral("  見出しを書く "));
         },
         true},
        {"memo",
         [](TaskInspectorFormTest &f) {
             typeText(f.child<QWidget>(QStringLiteral("inspector.form.note")), QStringLiteral("参考: 先週の資料"));
         },
         true},
        {"tag chip",
         [deep](TaskInspectorFormTest &f) {
             QTest::mouseClick(f.child<QPushButton>(QStringLiteral("inspector.form.tag.") + uuidText(deep->id())),
                               Qt::LeftButton);
         },
         true},
        {"estimate committed", [](TaskInspectorFormTest &f) { QTest::keyClick(f.estimateEdit(), Qt::Key_Return); },
         true},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.edit);
        // Moves the time before each edit. Otherwise a stamp would equal the previous one and the
        // two outcomes could not be told apart.
        clock.advanceSeconds(60);
        const QDateTime before = task->updatedAt();
        e.act(*this);
        settle();
        EXPECT_EQ(task->updatedAt(), e.stamps ? clock.current() : before);
        // The "更新日" row follows at once.
        EXPECT_EQ(s(text("inspector.form.updatedAt")), s(inspectorFullDate(task->updatedAt())));
    }

    // Nothing was saved by the form itself; autosave writes it shortly after.
    ASSERT_TRUE(processEventsUntil([this] { return !root->modelContext().hasChanges(); }));
    // Copied while the objects are still alive; after reopen() only these values are used.
    const QUuid id = task->id();
    const QUuid projectID = project->id();
    const QUuid tagID = deep->id();
    const QDateTime stamped = task->updatedAt();
    panel.reset();
    reopen();
    TaskItem *stored = reopenedTask(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(s(stored->title()), "資料を書くと直す");
    EXPECT_EQ(stored->projectId(), std::optional(projectID));
    EXPECT_EQ(s(stored->varianceComment()), "会議が延びた");
    EXPECT_EQ(stored->estimatedMinutes(), 40);
    EXPECT_EQ(stored->firstActionStorage(), QStringLiteral("見出しを書く"));
    EXPECT_EQ(stored->noteStorage(), QStringLiteral("参考: 先週の資料"));
    EXPECT_EQ(stored->tagIDs(), QList<QUuid>{tagID});
    // Saving and loading must bring back the edit's own time, not the time of the save.
    EXPECT_EQ(stored->updatedAt(), stamped);
}

TEST_F(TaskInspectorFormTest, EstimateCommitsOnReturnAndKeepsTheCallersBounds)
{
    // Makes the comma the grouping sign, so "1,200" reads and shows as 1200 whatever the machine's
    // locale. It has to be set before show() builds the field.
    const ScopedDefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    show();
    const struct
    {
        const char *typed;
        // Return writes the value and then commits it, which raises it to at least 1 and stamps
        // the task. Losing focus only writes: "0" becomes 1 with Return but stays 0 without, and "
        // 30 " is stored as 30 with no stamp.
        bool pressReturn; // otherwise the focus leaves
        qint64 estimate;
        const char *shown;
        bool stamps;
    } cases[] = {
        {"40", true, 40, "40", true},
        {"0", true, 1, "1", true}, // 0 is written, then the commit keeps 1
        {"-5", true, 1, "1", true},
        {"abc", true, 25, "25", true}, // letters leave the value; the commit still runs
        {"", true, 25, "25", true},
        {"1,200", true, 1200, "1,200", true},
        {"0", false, 0, "0", false}, // no commit without Return
        {"abc", false, 25, "25", false},
        {" 30 ", false, 30, "30", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.pressReturn ? " + Return" : " + focus out"));
        // Each row starts again from 25. Settling lets the field show it before new text is typed,
        // and the time to compare with is taken only after this write.
        task->setEstimatedMinutes(25);
        settle();
        clock.advanceSeconds(60);
        const QDateTime before = task->updatedAt();
        QLineEdit *edit = estimateEdit();
        replaceText(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(task->estimatedMinutes(), 25); // nothing is written while typing
        if (c.pressReturn)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            focusOut(edit);
        settle();
        EXPECT_EQ(task->estimatedMinutes(), c.estimate);
        EXPECT_EQ(s(edit->text()), c.shown);
        EXPECT_EQ(task->updatedAt(), c.stamps ? clock.current() : before);
    }
}

TEST_F(TaskInspectorFormTest, ButtonsRunTheRootsOperationsWithinTheirGates)
{
    show();
    // These pointers are kept for the whole test, even across the change of selection near its
    // end: the form binds the same buttons to the new task.
    auto *start = child<QPushButton>(QStringLiteral("inspector.form.start"));
    auto *complete = child<QPushButton>(QStringLiteral("inspector.form.complete"));
    auto *carryOver = child<QPushButton>(QStringLiteral("inspector.form.carryOver"));
    // The day was not started: only "明日へ" works.
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(complete->isEnabled());
    EXPECT_TRUE(carryOver->isEnabled());

    // Opens the gate for execution. Complete stays disabled, since the task itself has not
    // started.
    startDay();
    settle();
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(complete->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    settle();
    EXPECT_EQ(task->status(), TaskStatus::running);
    EXPECT_FALSE(root->modelContext().hasChanges()); // saved under the operation's label
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(s(child<StatusPill>(QStringLiteral("inspector.form.status"))->title()), "実行中");
    EXPECT_EQ(s(text("inspector.form.startedAt")), "今日 9:00");

    // The clock and the remaining time follow the tick.
    auto *clockLabel = child<QLabel>(QStringLiteral("inspector.form.clock"));
    EXPECT_TRUE(clockLabel->isVisible());
    // 65 of 1500 seconds are used, so 1435 remain, just under 24 minutes, and round up to "24分".
    tick(65);
    settle();
    EXPECT_EQ(s(clockLabel->text()), "01:05");
    EXPECT_EQ(s(text("inspector.form.remaining")), "24分");
    EXPECT_TRUE(complete->isEnabled()); // a minute in, the task counts as started
    // The stretch is now 65 + 1500 = 1565 seconds against an estimate of 1500. The 65 seconds too
    // many round up to "2分".
    tick(25 * 60);
    settle();
    EXPECT_EQ(s(text("inspector.form.remainingTitle")), "超過");
    EXPECT_EQ(s(text("inspector.form.remaining")), "2分");

    QTest::mouseClick(complete, Qt::LeftButton);
    settle();
    EXPECT_EQ(task->status(), TaskStatus::completed);
    EXPECT_FALSE(clockLabel->isVisible());
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(complete->isEnabled());
    EXPECT_FALSE(carryOver->isEnabled());

    TaskItem *other = addTask(QStringLiteral("明日でいい"), 15, 1);
    root->day().setSelectedTaskID(other->id());
    settle();
    QTest::mouseClick(carryOver, Qt::LeftButton);
    settle();
    EXPECT_EQ(other->status(), TaskStatus::carriedOver);
    EXPECT_TRUE(taskNamed(QStringLiteral("明日でいい")));
}

TEST_F(TaskInspectorFormTest, RepeatPickerMakesAndUndoesTheRoutine)
{
    show();
    auto *picker = child<QComboBox>(QStringLiteral("inspector.form.recurrence"));
    QStringList options;
    for (int i = 0; i < picker->count(); ++i)
        options << picker->itemText(i);
    EXPECT_EQ(s(options.join(u',')), "繰り返さない,毎日,平日,毎週同曜日,毎週特定曜日,隔週,毎月");
    EXPECT_EQ(s(picker->currentText()), "繰り返さない");

    // The first step away from "繰り返さない" creates a routine and turns the planned task into a
    // routine task.
    QTest::keyClick(picker, Qt::Key_Down);
    settle();
    ASSERT_EQ(root->day().routines.records().size(), 1u);
    EXPECT_EQ(root->day().routines.records().front()->recurrenceType(), RecurrenceType::daily);
    EXPECT_EQ(task->source(), TaskSource::routine);
    EXPECT_EQ(s(picker->currentText()), "毎日");

    // Another recurrence changes the routine only; the task's change time stays.
    clock.advanceSeconds(60);
    const QDateTime before = task->updatedAt();
    // The count stays at one: the second step changes the existing routine and does not add
    // another.
    QTest::keyClick(picker, Qt::Key_Down);
    settle();
    ASSERT_EQ(root->day().routines.records().size(), 1u);
    EXPECT_EQ(root->day().routines.records().front()->recurrenceType(), RecurrenceType::weekdays);
    EXPECT_EQ(task->updatedAt(), before);
    EXPECT_EQ(s(picker->currentText()), "平日");

    // Home returns to the first option, which removes the routine and makes the task a planned one
    // again.
    QTest::keyClick(picker, Qt::Key_Home);
    settle();
    EXPECT_TRUE(root->day().routines.records().empty());
    EXPECT_EQ(task->source(), TaskSource::planned);
    EXPECT_EQ(s(picker->currentText()), "繰り返さない");
}

TEST_F(TaskInspectorFormTest, TagChipsToggleAndTheHintStandsInForNoTags)
{
    show();
    // The hint shows while no tag exists at all, not merely while the task has none.
    EXPECT_TRUE(child<QLabel>(QStringLiteral("inspector.form.tagsHint"))->isVisible());
    EXPECT_EQ(s(text("inspector.form.tagsHint")), "タグ管理から追加できます");

    // Inserted while the panel is open, so the form has to pick up the new tags by itself.
    auto *a = root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("A")));
    auto *b = root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("B")));
    settle();
    EXPECT_FALSE(child<QLabel>(QStringLiteral("inspector.form.tagsHint"))->isVisible());
    task->setTagIDs({b->id()});
    settle();
    const auto chip = [this](const TagItem *tag) {
        return child<QPushButton>(QStringLiteral("inspector.form.tag.") + uuidText(tag->id()));
    };
    EXPECT_TRUE(chip(b)->property("selectedTag").toBool());
    EXPECT_FALSE(chip(a)->property("selectedTag").toBool());
    QTest::mouseClick(chip(a), Qt::LeftButton);
    settle();
    // Switching a tag on appends it, so the order is that of choosing, b then a, and not that of
    // the chips.
    EXPECT_EQ(task->tagIDs(), (QList<QUuid>{b->id(), a->id()}));
    EXPECT_TRUE(chip(a)->property("selectedTag").toBool());
    QTest::mouseClick(chip(b), Qt::LeftButton);
    settle();
    EXPECT_EQ(task->tagIDs(), QList<QUuid>{a->id()});
    EXPECT_FALSE(chip(b)->property("selectedTag").toBool());
}

// A chip is a check box to a screen reader, checked while its tag is on the task, whichever way
// the tag came or went; the chips are one Tab stop, the arrows move along them and Space toggles
// the tag of the chip the keyboard is on.
TEST_F(TaskInspectorFormTest, TagChipsAreCheckBoxesThatMakeOneTabStop)
{
    auto *a = root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("A")));
    auto *b = root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("B")));
    auto *c = root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("C")));
    task->setTagIDs({b->id()});
    show();
    panel->activateWindow();
    // Keyboard focus is checked through QApplication::focusWidget(), which needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get(), kHangGuardMs));
    const auto chip = [this](const TagItem *tag) {
        return child<QPushButton>(QStringLiteral("inspector.form.tag.") + uuidText(tag->id()));
    };
    // Compares each chip's accessible state with the tags expected to be on. The assertion inside
    // leaves only this lambda, so the test goes on after a failure.
    const auto expectChecked = [&](std::initializer_list<const TagItem *> on) {
        for (const TagItem *tag : {a, b, c}) {
            SCOPED_TRACE(s(tag->name()));
            const bool wanted = std::find(on.begin(), on.end(), tag) != on.end();
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(chip(tag));
            ASSERT_TRUE(iface);
            EXPECT_EQ(iface->role(), QAccessible::CheckBox);
            EXPECT_TRUE(iface->state().checkable);
            EXPECT_EQ(bool(iface->state().checked), wanted);
        }
    };
    expectChecked({b});

    int stops = 0;
    for (const TagItem *tag : {a, b, c})
        stops += (chip(tag)->focusPolicy() & Qt::TabFocus) ? 1 : 0;
    // One chip alone accepts Tab, so a long row of tags does not have to be tabbed through; the
    // arrow keys reach the others.
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(chip(a)->focusPolicy() & Qt::TabFocus) << "Tab enters on the first chip";

    chip(a)->setFocus(Qt::TabFocusReason);
    // The arrow moves the focus without toggling. Space then acts on b, the one tag the task has,
    // and leaves the list empty.
    QTest::keyClick(chip(a), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), chip(b));
    QTest::keyClick(chip(b), Qt::Key_Space);
    settle();
    EXPECT_TRUE(task->tagIDs().isEmpty());
    expectChecked({});
    QTest::keyClick(chip(b), Qt::Key_Right);
    QTest::keyClick(chip(c), Qt::Key_Space);
    settle();
    EXPECT_EQ(task->tagIDs(), QList<QUuid>{c->id()});
    expectChecked({c});
    EXPECT_EQ(QApplication::focusWidget(), chip(c)) << "the keyboard stays on the chip it toggled";

    // Changed elsewhere (the backlog, an import), the tags show as checked or not all the same.
    task->setTagIDs({a->id(), b->id()});
    settle();
    expectChecked({a, b});
}

TEST_F(TaskInspectorFormTest, TagChipsShowTheirNameAsWrittenWithoutMnemonics)
{
    auto *tag = root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("R&D")));
    show();
    auto *chip = child<QPushButton>(QStringLiteral("inspector.form.tag.") + uuidText(tag->id()));
    ASSERT_TRUE(chip);
    // A doubled ampersand draws one and underlines nothing; a single one would turn "D" into a
    // shortcut and hide the ampersand from both the eye and the screen reader.
    EXPECT_EQ(s(chip->text()), "R&&D");
    EXPECT_EQ(s(chip->accessibleName()), "R&D");
}

TEST_F(TaskInspectorFormTest, SwitchingTheSelectionRebindsTheFormAndDropsUnfinishedTyping)
{
    TaskItem *other = addTask(QStringLiteral("メール返信"), 10, 1);
    other->setFirstAction(QStringLiteral("受信箱を開く"));
    show();
    // Typed but neither committed nor left, so 99 exists in the field alone when the selection
    // changes.
    replaceText(estimateEdit(), QStringLiteral("99"));
    root->day().setSelectedTaskID(other->id());
    settle();
    // The focus leaves only after the form shows the other task. The 99 must reach neither task at
    // this point.
    focusOut(estimateEdit());
    EXPECT_EQ(task->estimatedMinutes(), 25);
    EXPECT_EQ(other->estimatedMinutes(), 10);
    EXPECT_EQ(s(estimateEdit()->text()), "10");
    EXPECT_EQ(s(child<InspectorTextField>(QStringLiteral("inspector.form.title"))->text()), "メール返信");
    EXPECT_EQ(s(child<InspectorGrowingTextField>(QStringLiteral("inspector.form.firstAction"))->text()),
              "受信箱を開く");

    // A first action being typed keeps its spaces in the field while the task stores it trimmed.
    auto *firstAction = child<InspectorGrowingTextField>(QStringLiteral("inspector.form.firstAction"));
    firstAction->clear();
    // The trailing space matters: writing the trimmed value back into the field after each key
    // would swallow the space before the next word.
    typeText(firstAction, QStringLiteral("件名 "));
    settle();
    EXPECT_EQ(s(firstAction->text()), "件名 ");
    EXPECT_EQ(s(other->firstAction()), "件名");
}
