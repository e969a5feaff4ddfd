// The window while an import holds the store: every window is blocked behind the import's box, so
// that an edit can be neither made nor lost, and the box goes with the import's end.

#include "app/shell/ui/ImportBlockDialog.h"
#include "app/shell/ui/MainWindow.h"
#include "kit/MotionSystem.h"
#include "kit/ProgressPace.h"
#include "model/ModelContext.h"
#include "model/TextHelpers.h"
#include "support/EngineFixture.h"
#include "support/ScopedProcessState.h"
#include "support/Waits.h"
#include "transfer/BackupFolder.h"
#include "transfer/ImportScripts.h"
#include "transfer/TransferJob.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <semaphore>
#include <utility>

namespace {

// Counts the widgets that turn enabled or disabled, and keeps their names: with a screen reader's
// bridge on, each one tells it its new state.
class EnabledChanges final : public QObject
{
public:
    EnabledChanges() { qApp->installEventFilter(this); }
    int count = 0;
    // Compared only with widgets alive since before the count began.
    QSet<const QObject *> objects;
    QSet<QString> names;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::EnabledChange)
            return false;
        ++count;
        objects.insert(object);
        names.insert(object->objectName());
        return false;
    }
};

class ImportBlockWindowTest : public EngineFixture
{
protected:
    ScopedDataHome home;
    std::unique_ptr<MainWindow> window;
    TaskItem *task = nullptr;
    QDialog *block = nullptr;
    std::optional<HeldImport> import;
    std::optional<ScopedReduceMotion> motion;

    void TearDown() override
    {
        // A case that failed half-way still lets the worker end.
        import.reset();
        window.reset();
    }

    // The window over a day with one planned task "B", and an import of an archive that renames it
    // "B・改" (or the task `imported` makes of B), confirmed and held before it writes until
    // finishTheImport(): the store is the import's and its box is up. `beforeTheBox` runs just before
    // the import starts.
    void holdAnImport(const std::function<TaskRecord(const TaskItem &)> &imported = {},
                      const std::function<void()> &beforeTheBox = {})
    {
        motion.emplace(true);
        startDay();
        task = addTask(QStringLiteral("B"), 30, 1);
        ASSERT_TRUE(root->modelContext().save());
        root->day().setSelectedTaskID(task->id());
        window = std::make_unique<MainWindow>(*root, *windowState);
        window->show();
        // The case moves the day itself: the window's own tick would bring the waiting new day at
        // the machine's pace, however long the waits below take.
        window->tickTimer().stop();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kHangGuardMs));
        ASSERT_TRUE(window->startStopAction()->isEnabled());
        ASSERT_TRUE(primaryButton() && primaryButton()->isEnabled());

        TaskRecord record = TaskRecord::fromModel(*task);
        record.title = QStringLiteral("B・改");
        if (imported)
            record = imported(*task);
        if (beforeTheBox)
            beforeTheBox();
        // The worker waits before it writes until the test has tried its edits.
        import.emplace(root->archiveImport());
        const std::optional<QString> failed = import->start(record, dir.filePath(QStringLiteral("archive.json")),
                                                            clock.current());
        ASSERT_EQ(failed, std::nullopt) << failed->toStdString();
        ASSERT_TRUE(root->modelContext().savesHeld());
        block = window->importBlock();
        ASSERT_TRUE(block);
        ASSERT_TRUE(QTest::qWaitFor([&] { return block->isVisible(); }, kHangGuardMs));
        EXPECT_EQ(block->windowModality(), Qt::ApplicationModal);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == block; }, kHangGuardMs));
    }

    // Lets the import write, and waits until it is over and its box gone.
    void finishTheImport()
    {
        import->letItWrite();
        ASSERT_TRUE(root->archiveImport().job());
        root->archiveImport().job()->waitForFinished();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !root->modelContext().savesHeld(); }, kHangGuardMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->importBlock(); }, kHangGuardMs));
    }

    // The start button of B's row in the Today list.
    QWidget *primaryButton() const { return rowPart(task->id(), QStringLiteral(".primary")); }
    // A part of a task's row in the Today list by its suffix; the row itself for an empty one.
    QWidget *rowPart(const QUuid &id, const QString &suffix) const
    {
        return window->findChild<QWidget *>(QStringLiteral("row.task.") + uuidText(id) + suffix);
    }
};

TEST_F(ImportBlockWindowTest, EveryEditIsRefusedUntilTheImportEndsAndNothingChanges)
{
    holdAnImport();
    ASSERT_FALSE(HasFatalFailure());
    QAction *startStop = window->startStopAction();
    // It shows the import's progress, and its cancel may still stop it.
    auto *progress = block->findChild<QLabel *>(QStringLiteral("importBlock.text"));
    ASSERT_TRUE(progress);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return progress->text() == QStringLiteral("読み込み中… 0 / 1件"); }, kHangGuardMs));
    EXPECT_TRUE(block->findChild<QPushButton *>(QStringLiteral("importBlock.cancel"))->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), block);

    // What an assistive technology reaches beneath the box reads as unavailable: the toolbar's
    // buttons and the row's start button.
    QWidget *button = window->findChild<QToolBar *>(QStringLiteral("toolbar"))->widgetForAction(startStop);
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(primaryButton());
    EXPECT_FALSE(primaryButton()->isEnabled());
    // The window's shortcut and its toolbar button, as the window system delivers them.
    QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window.get(), button->rect().center()));
    // The operations themselves, whatever route reaches them.
    root->execution().start(task);
    root->execution().toggleSelectedTask();
    root->listEditing().deleteTask(task);
    // The day's tick, a day later: the new day waits for the import.
    const QDateTime before = root->day().now();
    tick(24 * 60 * 60);
    EXPECT_EQ(root->day().now(), before);
    EXPECT_TRUE(block->isVisible());
    EXPECT_EQ(task->statusRaw(), QStringLiteral("planned"));
    EXPECT_FALSE(task->isDeleted());
    EXPECT_EQ(task->title(), QStringLiteral("B"));
    EXPECT_TRUE(root->day().index.openEntries().empty());
    EXPECT_TRUE(entriesOf(task).empty());
    EXPECT_FALSE(root->modelContext().hasChanges());

    finishTheImport();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(task->title(), QStringLiteral("B・改"));
    EXPECT_EQ(task->statusRaw(), QStringLiteral("planned"));
    EXPECT_TRUE(root->day().index.openEntries().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return primaryButton() && primaryButton()->isEnabled(); }, kHangGuardMs));

    // The same shortcut works again once the import is over (the day that waited has come first).
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, kHangGuardMs));
    tick(1);
    root->lifecycle().startToday();
    TaskItem *today = root->day().activeTasks().empty() ? nullptr : root->day().activeTasks().front();
    ASSERT_TRUE(today);
    root->day().setSelectedTaskID(today->id());
    QCoreApplication::processEvents();
    QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(today->isRunning());
}

TEST_F(ImportBlockWindowTest, TheControlsComeBackInATurnAfterTheOneThatTakesTheRowsIn)
{
    holdAnImport();
    ASSERT_FALSE(HasFatalFailure());
    // The turn that takes the import's rows in: from memory's first write of them until the event
    // loop turns again. Every control coming back in that turn as well held the window for both.
    // Only what the window refreshes itself as the day comes back (its toolbar, the bars that
    // follow the store) changes state in it.
    EnabledChanges changes;
    std::optional<int> atTakingIn;
    std::optional<int> atNextTurn;
    bool boxAtNextTurn = false;
    QObject marks;
    QObject::connect(&root->modelContext(), &ModelContext::attributeWritten, &marks, [&] {
        if (atTakingIn)
            return;
        atTakingIn = changes.count;
        QMetaObject::invokeMethod(
            &marks,
            [&] {
                atNextTurn = changes.count;
                boxAtNextTurn = window->importBlock() != nullptr;
            },
            Qt::QueuedConnection);
    });
    finishTheImport();
    ASSERT_FALSE(HasFatalFailure());
    const int atRelease = changes.count;
    ASSERT_TRUE(atTakingIn.has_value()) << "the import's rows were not taken in";
    ASSERT_TRUE(QTest::qWaitFor([&] { return atNextTurn.has_value(); }, kHangGuardMs));
    EXPECT_EQ(task->title(), QStringLiteral("B・改"));
    EXPECT_TRUE(boxAtNextTurn) << "the box went in the turn that took the rows in";
    EXPECT_LT(*atNextTurn - *atTakingIn, atRelease - *atNextTurn)
        << "controls came back in the turn that took the rows in";
    // They all come back right after.
    EXPECT_TRUE(QTest::qWaitFor([&] { return primaryButton() && primaryButton()->isEnabled(); }, kHangGuardMs));
}

// The lock-out disables the controls, not what holds or labels them: with a screen reader's bridge
// on, every widget that changes state is announced twice, and a full day's window has hundreds of
// labels and frames. A row the import brings, made once the store is given back, is made enabled
// and stays so.
TEST_F(ImportBlockWindowTest, OnlyTheControlsChangeStateAndANewRowIsMadeEnabled)
{
    std::optional<EnabledChanges> changes;
    const QUuid added = QUuid::createUuid();
    holdAnImport(
        [&](const TaskItem &b) {
            TaskRecord record = TaskRecord::fromModel(b);
            record.id = added;
            record.title = QStringLiteral("C");
            return record;
        },
        [&] { changes.emplace(); });
    ASSERT_FALSE(HasFatalFailure());
    QWidget *toolbarButton = window->findChild<QToolBar *>(QStringLiteral("toolbar"))
                                 ->widgetForAction(window->startStopAction());
    ASSERT_TRUE(toolbarButton);
    struct Part
    {
        const char *name;
        QWidget *widget;
        bool enabled;
    };
    const Part parts[] = {
        {"the toolbar's start", toolbarButton, false},
        {"B's start", primaryButton(), false},
        {"the window's content", window->centralWidget(), true},
        {"the Today list", window->findChild<QWidget *>(QStringLiteral("today.list")), true},
        {"B's row", rowPart(task->id(), QString()), true},
        {"B's title", rowPart(task->id(), QStringLiteral(".title")), true},
        {"B's planned start", rowPart(task->id(), QStringLiteral(".plannedStart")), true},
    };
    for (const Part &part : parts) {
        SCOPED_TRACE(part.name);
        ASSERT_TRUE(part.widget);
        EXPECT_EQ(part.widget->isEnabled(), part.enabled);
        EXPECT_EQ(changes->objects.contains(part.widget), !part.enabled);
    }

    finishTheImport();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(rowPart(added, QStringLiteral(".primary")));
    EXPECT_TRUE(rowPart(added, QStringLiteral(".primary"))->isEnabled());
    EXPECT_TRUE(primaryButton() && primaryButton()->isEnabled());
    for (const QString &suffix :
         {QString(), QStringLiteral(".primary"), QStringLiteral(".title"), QStringLiteral(".plannedStart")})
        EXPECT_FALSE(changes->names.contains(QStringLiteral("row.task.") + uuidText(added) + suffix))
            << "C's row" << suffix.toStdString() << " changed state";
}

// The box reads the import's count ten times a second, and each reading it shows tells a screen
// reader the line's text, the bar's value and its description: it takes its readings at the
// progress pace (whose rules ProgressPaceTest holds), the total becoming known being a new phase.
TEST_F(ImportBlockWindowTest, TheBoxShowsAFewReadingsASecond)
{
    std::counting_semaphore<16> totalSet(0), step(0), counted(0);
    TransferJob job(TransferJob::Kind::importArchive, true, [&](TransferControl &control) -> TransferJob::Completion {
        totalSet.acquire();
        control.setTotal(4);
        counted.release();
        for (int i = 0; i < 4; ++i) {
            step.acquire();
            control.advance(1);
            counted.release();
        }
        return [] { return std::optional<QString>(); };
    });
    job.start();
    // However the case ends, the worker runs to its end before the job goes.
    const std::shared_ptr<void> letTheWorkerEnd(nullptr, [&](void *) {
        totalSet.release();
        step.release(4);
        job.waitForFinished();
    });
    ImportBlockDialog box([&] { return job.isDone() ? nullptr : &job; }, nullptr);
    auto *line = box.findChild<QLabel *>(QStringLiteral("importBlock.text"));
    auto *bar = box.findChild<QProgressBar *>(QStringLiteral("importBlock.bar"));
    ASSERT_TRUE(line && bar);
    const auto shows = [&](int done, int maximum) {
        const QString text = QStringLiteral("読み込み中… %1 / %2件").arg(done).arg(maximum ? 4 : 0);
        return line->text() == text && bar->accessibleDescription() == text && bar->maximum() == maximum
            && bar->value() == (maximum ? 250 * done : 0);
    };
    ASSERT_TRUE(shows(0, 0));

    // Records the worker counts and the time that passes, then the reading shown meanwhile.
    struct Step
    {
        bool totalSet;
        int records;
        qint64 laterMs;
        int shownDone;
        int shownMaximum;
    };
    const Step steps[] = {
        {true, 0, 0, 0, 1000},
        {false, 1, 0, 0, 1000},
        {false, 1, ProgressPace::kEveryMs, 2, 1000},
    };
    int stepNumber = 0;
    int shownDone = 0;
    int shownMaximum = 0;
    for (const Step &at : steps) {
        SCOPED_TRACE(++stepNumber);
        if (at.totalSet) {
            totalSet.release();
            counted.acquire();
        }
        for (int i = 0; i < at.records; ++i) {
            step.release();
            counted.acquire();
        }
        clock.advanceMilliseconds(at.laterMs);
        if (at.shownDone == shownDone && at.shownMaximum == shownMaximum) {
            const auto moved = [&] { return !shows(shownDone, shownMaximum); };
            // A short wait, a few of the box's readings long: the reading shown stays.
            EXPECT_FALSE(QTest::qWaitFor(moved, 3 * ImportBlockDialog::kRefreshMs));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return shows(at.shownDone, at.shownMaximum); }, kHangGuardMs))
            << line->text().toStdString();
        shownDone = at.shownDone;
        shownMaximum = at.shownMaximum;
    }
}

TEST_F(ImportBlockWindowTest, TheFocusStartsOnTheProgressSoThatOnlyADeliberateKeyCancels)
{
    holdAnImport();
    ASSERT_FALSE(HasFatalFailure());
    auto *bar = block->findChild<QProgressBar *>(QStringLiteral("importBlock.bar"));
    auto *cancel = block->findChild<QPushButton *>(QStringLiteral("importBlock.cancel"));
    ASSERT_TRUE(bar && cancel);
    // The focus is on the bar, which a screen reader reads by its name; "キャンセル" is one Tab on
    // and never the default button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == bar; }, kHangGuardMs));
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("読み込みの進行状況"));
    EXPECT_FALSE(cancel->isDefault());
    EXPECT_EQ(bar->nextInFocusChain(), cancel);

    // Space and Return, as a stray key or a phrase typed into the wrong window, do nothing.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_A})
        QTest::keyClick(block->windowHandle(), key);
    QCoreApplication::processEvents();
    TransferJob *job = root->archiveImport().job();
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->canCancel()) << "a stray key asked the import to stop";
    EXPECT_TRUE(cancel->isEnabled());
    // The window's own close does not end it either.
    block->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(block->isVisible());
    EXPECT_TRUE(job->canCancel());

    // Escape does: the import stops before it writes, and the box stays until it has ended.
    QTest::keyClick(block->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(job->canCancel());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_TRUE(block->isVisible());
    finishTheImport();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(task->title(), QStringLiteral("B"));
    EXPECT_TRUE(window->centralWidget()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return primaryButton() && primaryButton()->isEnabled(); }, kHangGuardMs));
}

TEST_F(ImportBlockWindowTest, TheCancelButtonStopsTheImportWhenPressedOnPurpose)
{
    holdAnImport();
    ASSERT_FALSE(HasFatalFailure());
    auto *cancel = block->findChild<QPushButton *>(QStringLiteral("importBlock.cancel"));
    ASSERT_TRUE(cancel);
    // Tab to it, then Space.
    QTest::keyClick(block->windowHandle(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == cancel; }, kHangGuardMs));
    QTest::keyClick(block->windowHandle(), Qt::Key_Space);
    QCoreApplication::processEvents();
    ASSERT_TRUE(root->archiveImport().job());
    EXPECT_FALSE(root->archiveImport().job()->canCancel());
    finishTheImport();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(task->title(), QStringLiteral("B"));
}

} // namespace
