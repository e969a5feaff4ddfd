/*
 * Opens the settings sheet over the main window, or builds it alone with made-up data actions, and
 * checks that each control shows the stored state and writes its change back. In the window tests
 * a flag opens the sheet, a click changes the root, and settle() lets the sheet redraw before it
 * is read. Calendar and notification answers are held by the services until a test gives them, so
 * the waiting state can be seen. The transfer tests run a real worker and hold it with promises or
 * semaphores, which must be released before anything waits for it to finish.
 */
#include "settings/ui/SettingsSheet.h"
#include "kit/ProgressPace.h"
#include "settings/CrashReportPolicy.h"
#include "settings/ui/CalendarSettingsCard.h"
#include "settings/ui/OnboardingView.h"
#include "settings/ui/SentryFeedbackView.h"
#include "support/AccessibleNames.h"
#include "support/ButtonOperations.h"
#include "support/QStringPrinter.h"
#include "support/SettingsSheetServices.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <semaphore>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// The main window over a root whose calendar store, notification center and panel the test
// answers; the settings sheet opens from the root's flag.
class SettingsSheetTest : public WindowFixture
{
public:
    // Stands in for the calendar, the notification center and the panel. It must be installed
    // before the window is shown and stays alive through the whole of TearDown.
    SettingsSheetServices services;

    void SetUp() override
    {
        WindowFixture::SetUp();
        services.install(*this);
        // With the introduction marked as done, it does not take the place of the settings as the
        // window's open sheet.
        root->settings().setHasCompletedOnboarding(true);
    }
    void TearDown() override
    {
        // The order matters to whoever adds a step: the base class tears down first, then the
        // services are taken out of the fixture, and the root they were installed on goes last.
        WindowFixture::TearDown();
        services.uninstall(*this);
        root.reset();
    }
    void show()
    {
        showWindow();
        // Needs the window, so it follows showWindow(). From here on the window uses the services'
        // manager instead of the fixture's own.
        window->setNotificationManager(services.notifications.get());
    }
    SettingsSheet *open()
    {
        // Goes through the root's flag, as the application does, rather than building a sheet. The
        // result is null if another kind of sheet is open.
        windowState->setShowingSettings(true);
        settle();
        return sheet();
    }
    SettingsSheet *sheet() const { return qobject_cast<SettingsSheet *>(window->openSheet()); }
    template<class T>
    T *part(const char *name) const
    {
        // A missing part is recorded as a failure under its name and null is returned. The test is
        // not stopped, so a caller that may go on without the part has to check for null.
        T *found = sheet() ? sheet()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
        EXPECT_TRUE(found) << name;
        return found;
    }
    QStringList texts(const char *name) const
    {
        QStringList out;
        // The labels come in the order they stand in the sheet's object tree, which is what lets a
        // test compare the disclosure's lines in order. Unlike part(), this needs an open sheet.
        for (QLabel *label : sheet()->findChildren<QLabel *>(QString::fromLatin1(name)))
            out << label->text();
        return out;
    }
    // A single H writes the hour without a leading zero, so nine o'clock reads 9:00.
    static QString hm(QTimeEdit *edit) { return edit->time().toString(u"H:mm"); }
};

TEST_F(SettingsSheetTest, OpensAtItsFixedSizeAndEachOpeningStartsWithoutAResultLine)
{
    show();
    SettingsSheet *first = open();
    ASSERT_TRUE(first);
    // boundedTo() takes the smaller value in each direction, leaving 40 pixels over. In a window
    // 700 high the sheet is 660 high, while its width stays at 640 as long as the window is at
    // least 680 wide.
    EXPECT_EQ(first->size(), QSize(640, 720).boundedTo(window->size() - QSize(40, 40)));
    EXPECT_TRUE(first->isModal() || first->windowModality() == Qt::WindowModal);
    // isVisibleTo() asks whether the row would show if the sheet did, so the answer rests on the
    // row's own state and not on whether the sheet is on screen.
    EXPECT_FALSE(first->latestBackupRow()->isVisibleTo(first)) << "no backup yet";

    part<QPushButton>("settings.backup")->click();
    settle();
    EXPECT_TRUE(first->transferMessageLabel()->isVisibleTo(first));
    EXPECT_TRUE(first->transferMessageLabel()->text().startsWith(u"バックアップ: Lumenrake-Auto-"_s))
        << s(first->transferMessageLabel()->text());
    EXPECT_TRUE(first->transferMessageLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(first->latestBackupRow()->isVisibleTo(first));
    // The month, day and hour are written without padding, and the time is that of the fixture's
    // clock, not the machine's.
    EXPECT_EQ(s(first->latestBackupLabel()->text()), "最新: 12/14 9:00");

    part<QPushButton>("sheet.close")->click();
    settle();
    EXPECT_FALSE(windowState->showingSettings());
    EXPECT_FALSE(window->openSheet());

    SettingsSheet *second = open();
    ASSERT_TRUE(second);
    // The result line belongs to one opening and is gone in the next, while the latest backup is a
    // lasting fact and is shown again.
    EXPECT_FALSE(second->transferMessageLabel()->isVisibleTo(second));
    EXPECT_TRUE(second->latestBackupRow()->isVisibleTo(second)) << "read again at opening";

    // Escape closes it as "閉じる" does.
    QTest::keyClick(second, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(windowState->showingSettings());
    EXPECT_FALSE(window->openSheet());
}

TEST_F(SettingsSheetTest, DataButtonsStoreExactlyWhatTheirActionReturns)
{
    std::optional<QString> result;
    // Export, import and backup all answer with the one variable that the loop sets before each
    // click. The last slot, which hands over the running transfer in the tests below, is empty
    // here, so a click has its result at once.
    SettingsDataActions data{[&] { return result; },
                             [&] { return result; },
                             [&] { return result; },
                             [] { return std::optional<QString>(); },
                             {}};
    // Built directly over the root with no window, so isVisibleTo() is used throughout and the
    // sheet is never shown.
    SettingsSheet sheet(root->settingsOperations(), *root, nullptr, nullptr, data);
    QLabel *line = sheet.transferMessageLabel();
    // Texts and empty answers alternate, and each button gets both. An empty answer therefore
    // always follows a line that was showing, and has to take it away.
    const struct
    {
        const char *button;
        std::optional<QString> returns;
    } steps[] = {
        {"settings.export", u"書き出しました: /tmp/a.json"_s}, {"settings.import", std::nullopt},
        {"settings.import", u"3件を読み込みました"_s},         {"settings.backup", std::nullopt},
        {"settings.backup", u"バックアップ: x.json"_s},        {"settings.export", std::nullopt},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.button);
        result = step.returns;
        sheet.findChild<QPushButton *>(QString::fromLatin1(step.button))->click();
        EXPECT_EQ(line->isVisibleTo(&sheet), step.returns.has_value());
        // After an empty answer the label's text is empty too, so no old message is left behind in
        // a hidden label.
        EXPECT_EQ(s(line->text()), s(step.returns.value_or(QString())));
    }
    EXPECT_FALSE(sheet.latestBackupRow()->isVisibleTo(&sheet));
}

TEST_F(SettingsSheetTest, ATransferShowsANamedBarWithItsCountAndCancelWhileItMay)
{
    // Two signals hold the worker and the test in step: the test releases the worker, and the
    // worker tells the test that it has counted one record.
    std::promise<void> release;
    // A shared future can be copied into the worker's function, which a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> count;
    std::future<void> counted = count.get_future();
    std::unique_ptr<TransferJob> job;
    // The action itself returns nothing, because the result is not known yet when it comes back.
    // The text arrives later from the function the worker returns.
    auto start = [&](TransferJob::Kind kind, bool cancellable) {
        job = std::make_unique<TransferJob>(kind, cancellable,
                                            [released, &count](TransferControl &control) -> TransferJob::Completion {
                                                control.setTotal(4);
                                                control.advance(1);
                                                // A promise can be set only once, so this worker can
                                                // run only once in the test; a second start would
                                                // throw here.
                                                count.set_value();
                                                released.wait();
                                                return [] { return std::optional<QString>(u"終わりました"_s); };
                                            });
        job->start();
        return std::optional<QString>();
    };
    SettingsDataActions data{[&] { return start(TransferJob::Kind::exportArchive, false); },
                             [&] { return start(TransferJob::Kind::importArchive, true); },
                             [] { return std::optional<QString>(); }, [] { return std::optional<QString>(); },
                             [&] { return job.get(); }};
    SettingsSheet sheet(root->settingsOperations(), *root, nullptr, nullptr, data);
    EXPECT_FALSE(sheet.transferProgressRow()->isVisibleTo(&sheet));

    sheet.findChild<QPushButton *>(u"settings.import"_s)->click();
    ASSERT_TRUE(sheet.transferProgressRow()->isVisibleTo(&sheet));
    // Once the worker has counted, its next report redraws the line (its readings a while apart).
    counted.wait();
    // The sheet holds back readings that come too close together, so without this step the report
    // below could leave the old reading on the line.
    clock.advanceMilliseconds(ProgressPace::kEveryMs);
    // The report is sent by hand from the test's thread, so the redraw has happened when the next
    // line runs.
    Q_EMIT job->progressed();
    EXPECT_EQ(s(sheet.transferProgressBar()->accessibleName()), s(u"読み込みの進行状況"_s));
    EXPECT_EQ(s(sheet.transferProgressBar()->accessibleDescription()), s(u"読み込み中… 1 / 4件"_s));
    // The bar runs to 1000, so one record of four stands at 250.
    EXPECT_EQ(sheet.transferProgressBar()->value(), 250);
    EXPECT_TRUE(sheet.transferCancelButton()->isVisibleTo(&sheet));
    EXPECT_EQ(s(sheet.transferCancelButton()->accessibleName()), s(u"読み込みをキャンセル"_s));
    EXPECT_FALSE(sheet.findChild<QPushButton *>(u"settings.export"_s)->isEnabled()) << "one transfer at a time";

    sheet.transferCancelButton()->click();
    // The button goes as soon as it is clicked, although the worker is still held and has not
    // noticed anything.
    EXPECT_FALSE(sheet.transferCancelButton()->isVisibleTo(&sheet));
    // The release has to come before the wait, or the worker would never end. This worker does not
    // look at the cancel request, so it finishes as usual and its text is shown.
    release.set_value();
    job->waitForFinished();
    EXPECT_FALSE(sheet.transferProgressRow()->isVisibleTo(&sheet));
    EXPECT_EQ(s(sheet.transferMessageLabel()->text()), s(u"終わりました"_s));
    // The end of the transfer gives the other data buttons back.
    EXPECT_TRUE(sheet.findChild<QPushButton *>(u"settings.export"_s)->isEnabled());
}

// The worker reports its count dozens of times a second, and each reading the line shows tells a
// screen reader its text, the bar's value and its description: the line takes its readings at the
// progress pace (whose rules ProgressPaceTest holds), the total becoming known being a new phase.
TEST_F(SettingsSheetTest, ATransfersLineShowsAFewReadingsASecond)
{
    // The first two let the worker go on, to set the total and to count one record; the third
    // comes back from the worker after each of those. A permit is handed over for every step, so
    // the test knows exactly how far the worker is.
    std::counting_semaphore<16> totalSet(0), step(0), counted(0);
    std::unique_ptr<TransferJob> job;
    const auto start = [&] {
        job = std::make_unique<TransferJob>(TransferJob::Kind::exportArchive, false,
                                            [&](TransferControl &control) -> TransferJob::Completion {
                                                totalSet.acquire();
                                                control.setTotal(4);
                                                counted.release();
                                                for (int i = 0; i < 4; ++i) {
                                                    step.acquire();
                                                    control.advance(1);
                                                    counted.release();
                                                }
                                                return [] { return std::optional<QString>(u"終わりました"_s); };
                                            });
        job->start();
        return std::optional<QString>();
    };
    SettingsDataActions data{start, start, [] { return std::optional<QString>(); },
                             [] { return std::optional<QString>(); }, [&] { return job.get(); }};
    SettingsSheet sheet(root->settingsOperations(), *root, nullptr, nullptr, data);
    // However the case ends, the worker runs to its end while the sheet is there.
    const std::shared_ptr<void> letTheWorkerEnd(nullptr, [&](void *) {
        totalSet.release();
        step.release(4);
        if (job)
            job->waitForFinished();
    });
    sheet.findChild<QPushButton *>(u"settings.export"_s)->click();
    QLabel *line = sheet.findChild<QLabel *>(u"settings.transferProgress.text"_s);
    QProgressBar *bar = sheet.transferProgressBar();
    ASSERT_TRUE(line && bar);
    // The text, the bar's range and value and its description are compared as one, so a reading
    // that updates only some of them fails.
    const auto shown = [&] {
        return std::tuple(s(line->text()), bar->maximum(), bar->value(), s(bar->accessibleDescription()));
    };
    // A maximum of 0 stands for the time before the total is known, when the line reads 0 / 0 and
    // the bar is at 0. Afterwards reading(2, 1000) expects the text 2 / 4 and a value of 500.
    const auto reading = [&](int done, int maximum) {
        const QString text = u"書き出し中… %1 / %2件"_s.arg(done).arg(maximum ? 4 : 0);
        return std::tuple(s(text), maximum, maximum ? 250 * done : 0, s(text));
    };
    // The worker is still waiting for its first permit, so the total cannot have arrived yet.
    ASSERT_EQ(shown(), reading(0, 0));

    // Records the worker counts, the time that passes, then the reading shown at its next report.
    struct Step
    {
        bool totalSet;
        int records;
        qint64 laterMs;
        int shownDone;
        int shownMaximum;
    };
    // The first row shows the total at once though no time has passed. In the second a record is
    // counted but no time passes, so the line stays at 0. In the third the time has passed and the
    // line goes straight to 2, never having shown 1.
    const Step steps[] = {
        {true, 0, 0, 0, 1000},
        {false, 1, 0, 0, 1000},
        {false, 1, ProgressPace::kEveryMs, 2, 1000},
    };
    int stepNumber = 0;
    int recordsCounted = 0;
    for (const Step &at : steps) {
        SCOPED_TRACE(++stepNumber);
        if (at.totalSet) {
            totalSet.release();
            // Waiting for the worker's answer before the report rules out a race over what the
            // report will find.
            counted.acquire();
        }
        for (int i = 0; i < at.records; ++i) {
            step.release();
            counted.acquire();
        }
        recordsCounted += at.records;
        clock.advanceMilliseconds(at.laterMs);
        // Sent whether or not the line is due, so the choice to show or hold back the reading is
        // the sheet's.
        Q_EMIT job->progressed();
        EXPECT_EQ(shown(), reading(at.shownDone, at.shownMaximum));
    }
    // The worker's records not counted yet, then its end.
    step.release(4 - recordsCounted);
    job->waitForFinished();
    EXPECT_FALSE(sheet.transferProgressRow()->isVisibleTo(&sheet));
}

// Space on a data action leaves the focus on it once its transfer is over. Meanwhile the focus waits
// on the progress bar: not on the cancel button that shows (a second Space would cancel), nor, once
// that hides, on the sheet's "閉じる" (a second Space would close the sheet).
TEST_F(SettingsSheetTest, TheFocusStaysOnTheDataActionThatRanATransfer)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::unique_ptr<TransferJob> job;
    auto start = [&](TransferJob::Kind kind) {
        // The job may be cancelled, so the cancel button does show and could take the focus. That
        // is the case this test is for.
        job = std::make_unique<TransferJob>(kind, true,
                                            [released](TransferControl &control) -> TransferJob::Completion {
                                                control.setTotal(2);
                                                released.wait();
                                                return [] { return std::optional<QString>(u"終わりました"_s); };
                                            });
        job->start();
        return std::optional<QString>();
    };
    SettingsDataActions data{[&] { return start(TransferJob::Kind::exportArchive); },
                             [&] { return start(TransferJob::Kind::importArchive); },
                             [&] { return start(TransferJob::Kind::backup); }, [] { return std::optional<QString>(); },
                             [&] { return job.get(); }};
    SettingsSheet sheet(root->settingsOperations(), *root, nullptr, nullptr, data);
    sheet.show();
    sheet.activateWindow();
    // Without an active window the application has no focus widget, and the checks below would
    // compare with null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet, kHangGuardMs));
    auto *backup = sheet.findChild<QPushButton *>(u"settings.backup"_s);
    ASSERT_TRUE(backup);
    backup->setFocus(Qt::TabFocusReason);
    // A key press rather than click(), since it has to reach the button through the focus.
    QTest::keyClick(backup, Qt::Key_Space);
    ASSERT_TRUE(sheet.transferProgressRow()->isVisibleTo(&sheet));
    // Qt moves the focus on when the widget that has it is disabled. The sheet therefore has to
    // choose the place itself, and it picks the progress bar, where Space does nothing.
    EXPECT_FALSE(backup->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), sheet.transferProgressBar());
    release.set_value();
    job->waitForFinished();
    // The button has to be enabled before it can take the focus again, so the test waits for that
    // first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backup->isEnabled(); }, kHangGuardMs));
    EXPECT_EQ(QApplication::focusWidget(), backup)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
}

TEST_F(SettingsSheetTest, TimePickersShowThePlanAfterAWrite)
{
    startDay();
    show();
    SettingsSheet *settings = open();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->startTimeEdit()->displayFormat(), u"H:mm"_s);
    EXPECT_EQ(hm(settings->startTimeEdit()), u"9:00"_s);
    EXPECT_EQ(hm(settings->endTimeEdit()), u"18:00"_s);

    // The start is 9:00, so 8:30 cannot be the plan's end. The setting keeps what was chosen, 8 ×
    // 60 + 30 = 510, but the plan moves its end to 10:00, and the field shows the plan and not the
    // setting.
    settings->endTimeEdit()->setTime(QTime(8, 30)); // before the start
    settle();
    EXPECT_EQ(root->settings().defaultDayEndMinutes(), 510);
    EXPECT_EQ(hm(settings->endTimeEdit()), u"10:00"_s) << "the plan's end moved an hour after its start";
    ASSERT_EQ(notifications.calls.size(), 0u) << "the services' manager, not the fixture's, is plugged in";

    settings->startTimeEdit()->setTime(QTime(7, 15));
    settle();
    // 7 × 60 + 15 = 435. This start lies before the plan's end, so it is taken as it is, and
    // setting, field and plan agree.
    EXPECT_EQ(root->settings().defaultDayStartMinutes(), 435);
    EXPECT_EQ(hm(settings->startTimeEdit()), u"7:15"_s);
    EXPECT_EQ(root->day().todayPlan()->startTime(), at(14, 7, 15));
}

// A time field that has the focus as the sheet goes (the application quits with the sheet open)
// says its editing finished as it is destroyed, after the sheet's own part is gone: that reaches
// nothing of the sheet.
TEST_F(SettingsSheetTest, ATimeFieldWithTheFocusReachesNothingOfTheSheetAsItGoes)
{
    show();
    SettingsSheet *settings = open();
    ASSERT_TRUE(settings);
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings, kHangGuardMs));
    // Each field takes the focus in turn, so the start field has already finished its editing and
    // the end field still has the focus when the sheet is deleted.
    for (QTimeEdit *field : {settings->startTimeEdit(), settings->endTimeEdit()}) {
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(field->hasFocus());
    }
    const QPointer<QTimeEdit> field = settings->endTimeEdit();
    // Deleted outright, not closed, so no closing step can take the focus away first.
    delete settings;
    // The pointer clears itself when its object dies, which shows that the field went with the
    // sheet. The window must also have let go of the sheet, or the next line would read a dead
    // object.
    EXPECT_FALSE(field);
    EXPECT_FALSE(sheet());
}

TEST_F(SettingsSheetTest, PanelPickerShowsTheStoredModeAndStoresAChoice)
{
    // Stored before the sheet opens, so the picker has to take its first choice from the settings.
    root->settings().setCompactPanelDisplayMode(u"sometimes"_s);
    show();
    QComboBox *picker = open()->panelPicker();
    EXPECT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->currentText(), u"実行中のみ表示"_s);
    EXPECT_EQ(picker->itemText(0), u"表示しない"_s);
    // Drops the updates made while opening, so the count below is of those the choice causes.
    services.surfaces.panelUpdates.clear();
    picker->setCurrentIndex(0);
    // Qt sends activated() when a user chooses, not when code sets the index, so the test sends it
    // itself.
    emit picker->activated(0);
    settle();
    EXPECT_EQ(root->settings().compactPanelDisplayMode(), u"off"_s);
    EXPECT_EQ(services.surfaces.panelUpdates.size(), 1u);
    EXPECT_EQ(picker->currentText(), u"表示しない"_s);
}

TEST_F(SettingsSheetTest, CalendarCardFollowsTheSwitchAndTheManager)
{
    startDay();
    // The event has to be in the store before the refresh below, which turns it into a task of the
    // day. That task is the one removed and restored further down.
    services.calendar->events = {fakeEvent("朝会", SettingsSheetServices::kWork, at(14, 13), 30)};
    root->calendarManager().refresh(root->day().now(), std::nullopt);
    show();
    SettingsSheet *settings = open();
    CalendarSettingsCard *card = settings->calendarCard();
    EXPECT_TRUE(card->reloadButton()->isVisibleTo(settings));
    EXPECT_TRUE(card->disconnectButton()->isVisibleTo(settings));
    EXPECT_FALSE(card->reconnectButton()->isVisibleTo(settings));
    EXPECT_FALSE(card->progress()->isVisibleTo(settings));
    ASSERT_TRUE(card->calendarList()->isVisibleTo(settings));
    EXPECT_FALSE(card->hiddenTaskList()->isVisibleTo(settings));
    const QList<QCheckBox *> boxes = card->calendarList()->findChildren<QCheckBox *>();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[1]->text(), u"iCloud / 仕事"_s);
    for (QCheckBox *box : boxes)
        EXPECT_TRUE(box->isChecked()) << "nothing chosen means every calendar";

    // While nothing is chosen every calendar counts. Taking one away has to turn that into a
    // written list of the others, so the setting goes from empty to club and home, one per line.
    boxes[1]->click();
    settle();
    EXPECT_EQ(root->settings().selectedCalendarIDs(), u"club\nhome"_s);
    // Found again by name instead of through the earlier list, since the redraw may have replaced
    // the boxes.
    EXPECT_FALSE(card->calendarList()->findChild<QCheckBox *>(u"calendar.choice.work"_s)->isChecked());

    // Off: the day's unstarted event task is removed and listed, only "再接続" remains.
    card->integrationSwitch()->click();
    settle();
    EXPECT_FALSE(root->settings().calendarIntegrationEnabled());
    EXPECT_FALSE(card->integrationSwitch()->isChecked());
    EXPECT_FALSE(card->reloadButton()->isVisibleTo(settings));
    EXPECT_TRUE(card->reconnectButton()->isVisibleTo(settings));
    EXPECT_FALSE(card->calendarList()->isVisibleTo(settings));
    ASSERT_TRUE(card->hiddenTaskList()->isVisibleTo(settings));
    EXPECT_EQ(
        s(part<QLabel>("calendar.description")->text()),
        "Lumenrake内ではCalendar予定を使っていません。OSの権限は変更していないため、再接続すると予定を読み直せます。");
    EXPECT_EQ(windowState->feedbackMessage(), u"Calendar連携をLumenrake内で解除しました"_s);

    QPushButton *restore = part<QPushButton>("calendar.hidden.restore");
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->accessibleName(), u"再表示: 朝会"_s);
    // The task comes back to the day although the calendar is still switched off, so restoring
    // does not depend on the connection.
    restore->click();
    settle();
    EXPECT_FALSE(card->hiddenTaskList()->isVisibleTo(settings));
    EXPECT_EQ(titles(root->day().activeTasks()), QStringList{u"朝会"_s});

    // Reconnecting while the answer is pending: busy, and "再読み込み" waits.
    services.calendar->status = CalendarAuthorizationStatus::notDetermined;
    card->reconnectButton()->click();
    settle();
    EXPECT_TRUE(root->settings().calendarIntegrationEnabled());
    EXPECT_TRUE(card->progress()->isVisibleTo(settings));
    EXPECT_TRUE(card->reloadButton()->isVisibleTo(settings));
    EXPECT_FALSE(card->reloadButton()->isEnabled());
    // Only reloading has to wait for the answer; the user can still disconnect in the meantime.
    EXPECT_TRUE(card->disconnectButton()->isEnabled());
    services.calendar->answer(true);
    settle();
    EXPECT_FALSE(card->progress()->isVisibleTo(settings));
    EXPECT_TRUE(card->reloadButton()->isEnabled());
}

// Many changes in one go (an import, a calendar pass) redraw the sheet once, after them: what it
// shows then is the last of each, and a change after that redraw is shown too.
TEST_F(SettingsSheetTest, ShowsTheLastOfABurstOfChanges)
{
    startDay();
    root->settings().setCompactPanelDisplayMode(u"sometimes"_s);
    TaskItem *a = addTask(u"予定A"_s, 30, 1, at(14, 9), TaskSource::calendar);
    TaskItem *b = addTask(u"予定B"_s, 30, 2, at(14, 10), TaskSource::calendar);
    // A is removed before the sheet opens, so the first drawing lists it alone and the burst has
    // something to take away as well as to add.
    a->setDeletedAt(at(14, 8));
    show();
    SettingsSheet *settings = open();
    ASSERT_TRUE(settings);
    auto hidden = [&] {
        QStringList titles;
        for (QLabel *label : settings->findChildren<QLabel *>(u"calendar.hidden.title"_s)) {
            // Hidden labels are found too, so the ones that do not show are left out.
            if (label->isVisibleTo(settings))
                titles << label->text();
        }
        return titles;
    };
    ASSERT_EQ(hidden(), QStringList{u"予定A"_s});
    ASSERT_EQ(settings->panelPicker()->currentIndex(), 1);

    // One burst, with no turn of the event loop in between.
    b->setDeletedAt(at(14, 8));
    a->setDeletedAt(std::nullopt);
    TaskItem *c = addTask(u"予定C"_s, 30, 0, at(14, 11), TaskSource::calendar);
    c->setDeletedAt(at(14, 8));
    // The mode goes there and back and ends on off, so a sheet that kept a value from the middle
    // would show the wrong entry.
    for (const QString &mode : {u"off"_s, u"sometimes"_s, u"off"_s})
        root->settings().setCompactPanelDisplayMode(mode);
    // The wait turns the event loop, which gives the delayed redraw its chance to run.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return hidden() == QStringList({u"予定C"_s, u"予定B"_s});
        },
        kHangGuardMs))
        << s(hidden().join(u", "_s));
    EXPECT_EQ(settings->panelPicker()->currentIndex(), 0);

    // The next change, one turn later, is not taken for part of the burst already shown.
    b->setDeletedAt(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hidden() == QStringList{u"予定C"_s}; }, kHangGuardMs))
        << s(hidden().join(u", "_s));
    // A change of the settings is followed after the burst just as a change of a task is.
    root->settings().setCompactPanelDisplayMode(u"sometimes"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings->panelPicker()->currentIndex() == 1; }, kHangGuardMs));
}

// A calendar's name shows on its box as typed: an "&" in it is no mnemonic.
TEST_F(SettingsSheetTest, CalendarBoxesShowTheNamesAsTyped)
{
    // Put in the store before the refresh, which is what brings the names to the card.
    services.calendar->calendars = {{QStringLiteral("rd"), QStringLiteral("R&D"), QStringLiteral("Lab & Co")}};
    startDay();
    root->calendarManager().refresh(root->day().now(), std::nullopt);
    show();
    SettingsSheet *settings = open();
    auto *box = settings->calendarCard()->calendarList()->findChild<QCheckBox *>(u"calendar.choice.rd"_s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->accessibleName(), u"Lab & Co / R&D"_s);
    EXPECT_TRUE(QKeySequence::mnemonic(box->text()).isEmpty()) << box->text().toStdString();
    // In a button's text a single & marks a shortcut and a doubled one draws as &. The text is
    // therefore doubled while the accessible name, which is read out as it is, keeps the single
    // ones.
    EXPECT_EQ(box->text(), u"Lab && Co / R&&D"_s);
}

TEST_F(SettingsSheetTest, NotificationBoxShowsTheManagersAnswerOnly)
{
    root->lifecycle().ensureTodayPlan();
    show();
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted);
        // Put back to undecided in each round, so that the second click asks again instead of
        // reusing the refusal from the first.
        services.center.state = NotificationAuthorizationState::notDetermined;
        services.center.permissionAnswer = granted;
        SettingsSheet *settings = open();
        QCheckBox *box = settings->notificationSwitch();
        EXPECT_TRUE(box->isEnabled());
        box->click();
        settle();
        // The click alone must not leave the box on: it follows what the manager says, and the
        // request is still open.
        EXPECT_FALSE(box->isChecked()) << "not on before the answer";
        services.center.answerAll();
        settle();
        EXPECT_EQ(box->isChecked(), granted);
        EXPECT_EQ(settings->notificationStatusLabel()->isVisibleTo(settings), !granted);
        if (!granted) {
            // A refusal leaves the box off with the reason beside it, and no reminder for the end
            // of the day is planned.
            EXPECT_EQ(settings->notificationStatusLabel()->text(), NotificationManager::kNotAllowedMessage);
            EXPECT_FALSE(services.center.pending.count(NotificationManager::kDayEndIdentifier));
        } else {
            // The grant leads to further calls to the center, which are held in the same way. They
            // need their own round of answers before the reminder can be found.
            services.center.answerAll();
            ASSERT_TRUE(services.center.pending.count(NotificationManager::kDayEndIdentifier));
            // The reminder falls at the end of the plan, 18:00 on the 14th.
            EXPECT_EQ(services.center.pending[NotificationManager::kDayEndIdentifier].deliveryDate, at(14, 18));
        }
        // Closes the sheet so that the next round opens a new one, which has to draw the box from
        // the state at that time.
        windowState->setShowingSettings(false);
        settle();
    }
}

// The box asks the notification service and turns reporting off the same way whether it is
// clicked, pressed with Space or toggled by an assistive technology.
TEST_F(SettingsSheetTest, NotificationBoxActsTheSameWhicheverWayItIsOperated)
{
    root->lifecycle().ensureTodayPlan();
    show();
    SettingsSheet *settings = open();
    QCheckBox *box = settings->notificationSwitch();
    for (const ButtonOperation how : kEveryButtonOperation) {
        SCOPED_TRACE(buttonOperationName(how));
        services.center.state = NotificationAuthorizationState::notDetermined;
        services.center.permissionAnswer = true;
        // Counted before the box is operated, so the check below shows that each way asks exactly
        // once and not, say, on both press and release.
        const int requests = services.center.permissionRequests;
        operateButton(box, how);
        settle();
        EXPECT_FALSE(box->isChecked()) << "not on before the answer";
        services.center.answerAll();
        settle();
        EXPECT_EQ(services.center.permissionRequests, requests + 1);
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(services.notifications->isEnabled());

        // Operating the box again turns it off, which also gives the next way the same starting
        // point.
        operateButton(box, how);
        settle();
        services.center.answerAll();
        settle();
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(services.notifications->isEnabled());
    }
}

// The calendar switch and each calendar's box change the settings the same way whichever way they
// are operated.
TEST_F(SettingsSheetTest, CalendarBoxesActTheSameWhicheverWayTheyAreOperated)
{
    startDay();
    root->calendarManager().refresh(root->day().now(), std::nullopt);
    show();
    SettingsSheet *settings = open();
    CalendarSettingsCard *card = settings->calendarCard();
    for (const ButtonOperation how : kEveryButtonOperation) {
        SCOPED_TRACE(buttonOperationName(how));
        auto *work = card->calendarList()->findChild<QCheckBox *>(u"calendar.choice.work"_s);
        ASSERT_TRUE(work);
        // True in the first round because nothing chosen means every calendar, and in later rounds
        // because the round before ended with all three in the list.
        ASSERT_TRUE(work->isChecked());
        operateButton(work, how);
        settle();
        EXPECT_EQ(root->settings().selectedCalendarIDs(), u"club\nhome"_s);
        // Looked up again after the change, since the list may have been drawn anew and the
        // earlier box be gone.
        work = card->calendarList()->findChild<QCheckBox *>(u"calendar.choice.work"_s);
        operateButton(work, how);
        settle();
        // Ticking the last box again gives a list of all three and does not go back to the empty
        // setting, although both mean the same calendars.
        EXPECT_EQ(root->settings().selectedCalendarIDs(), u"club\nhome\nwork"_s);

        operateButton(card->integrationSwitch(), how);
        settle();
        EXPECT_FALSE(root->settings().calendarIntegrationEnabled());
        EXPECT_FALSE(card->integrationSwitch()->isChecked());
        EXPECT_TRUE(card->reconnectButton()->isVisibleTo(settings));
        // Permission is already there, so switching on again takes effect without a question and
        // the button for reconnecting goes.
        operateButton(card->integrationSwitch(), how);
        settle();
        EXPECT_TRUE(root->settings().calendarIntegrationEnabled());
        EXPECT_TRUE(card->integrationSwitch()->isChecked());
        EXPECT_FALSE(card->reconnectButton()->isVisibleTo(settings));
    }
}

TEST_F(SettingsSheetTest, OnboardingReplayClosesTheSheetAndFeedbackOpensOverIt)
{
    root->lifecycle().ensureTodayPlan();
    root->day().persistedPlan(root->day().now())->setPlannedAt(clock.current()); // no planning sheet at launch
    show();
    // Runs what the launch has queued, so that none of it opens a sheet in the middle of the test.
    runQueued();
    SettingsSheet *settings = open();
    part<QPushButton>("settings.sendFeedback")->click();
    settle();
    ASSERT_TRUE(settings->feedbackForm());
    EXPECT_TRUE(settings->feedbackForm()->isVisible());
    // The form belongs to the sheet and not to the window, so it lies over the settings and
    // closing it uncovers them.
    EXPECT_EQ(settings->feedbackForm()->parentWidget(), settings);
    settings->feedbackForm()->reject();
    settle();
    EXPECT_EQ(window->openSheet(), settings) << "closing the form leaves the sheet open";

    part<QPushButton>("settings.replayOnboarding")->click();
    settle();
    // The flag falls at once, but the sheet itself is still the window's open one. The two are out
    // of step on purpose until the queued work has run.
    EXPECT_FALSE(windowState->showingSettings());
    // The settings stay over the window until the introduction has opened, so that the window
    // never has the activation in between.
    EXPECT_EQ(window->openSheet(), settings);
    runQueued();
    settle();
    EXPECT_TRUE(windowState->showingOnboarding());
    auto *onboarding = qobject_cast<OnboardingSheet *>(window->openSheet());
    ASSERT_TRUE(onboarding) << (window->openSheet() ? window->openSheet()->metaObject()->className() : "none");
    EXPECT_EQ(onboarding->view()->selectedCardID(), 0);
    // Checked again at the end, since opening the introduction must not raise the settings flag
    // once more.
    EXPECT_FALSE(windowState->showingSettings()) << "the settings sheet does not come back";
}

TEST_F(SettingsSheetTest, DisclosureShowsItsTextsInOrder)
{
    show();
    ASSERT_TRUE(open());
    // The lists are compared whole, so an item added, dropped, reworded or moved fails the test.
    // What the application says it sends cannot change unnoticed.
    const QStringList sent{
        u"クラッシュ／フリーズのスタックトレース"_s,
        u"OS のバージョン"_s,
        u"Lumenrake のアプリバージョン・ビルド番号"_s,
        u"デバイスのモデル（例: ノートPC）"_s,
        u"発生した日時"_s,
        u"操作の流れ（並び替えなどの件数のみ。具体的な内容は含みません）"_s,
    };
    const QStringList neverSent{
        u"タスク名・タスクの内容"_s,
        u"メモの内容"_s,
        u"タグ名"_s,
        u"プロジェクト名"_s,
        u"あなたが入力したテキストや記録の中身"_s,
        u"メールアドレス・氏名などの個人を特定する情報（自分から送らない限り）"_s,
        u"IP アドレス"_s,
    };
    EXPECT_EQ(texts("crashPolicy.sent.item"), sent);
    EXPECT_EQ(texts("crashPolicy.neverSent.item"), neverSent);
    EXPECT_EQ(s(part<QLabel>("crashPolicy.title")->text()), "クラッシュレポートとプライバシー");
    EXPECT_EQ(s(part<QLabel>("crashPolicy.sent.title")->text()), "送る情報（不具合調査のため）");
    EXPECT_EQ(s(part<QLabel>("crashPolicy.neverSent.title")->text()), "送らない情報（あなたの記録）");
    EXPECT_EQ(s(part<QLabel>("crashPolicy.introduction")->text()),
              "Lumenrake は不具合の調査のために、クラッシュやフリーズが起きたときの技術情報だけを送ります。"
              "タスク名・メモ・タグ名・プロジェクト名など、あなたが入力した記録の中身は一切送りません。");
    EXPECT_EQ(s(part<QLabel>("crashPolicy.footer")->text()),
              "氏名やメールアドレスは、設定画面の「フィードバックを送る」で自分から入力したときだけ、"
              "その内容と一緒に届きます。クラッシュレポートには含まれません。");
    // Every item line starts with the bullet, kept on the item's first line.
    const QList<QLabel *> bullets = part<QWidget>("crashPolicy.sent")->findChildren<QLabel *>();
    const auto bulletCount = std::count_if(bullets.begin(), bullets.end(),
                                           [](QLabel *l) { return l->text() == u"\u2022"_s; });
    EXPECT_EQ(bulletCount, 6);
}

TEST_F(SettingsSheetTest, EveryInteractiveWidgetHasAnAccessibleName)
{
    startDay();
    services.calendar->events = {fakeEvent("朝会", SettingsSheetServices::kWork, at(14, 13), 30)};
    root->calendarManager().refresh(root->day().now(), std::nullopt);
    // A removed calendar task gives the card its list of hidden tasks, and so one more button
    // whose name is checked.
    TaskItem *hidden = addTask(u"消した予定"_s, 30, 50, at(12, 9), TaskSource::calendar);
    hidden->setDeletedAt(at(12, 10));
    show();
    SettingsSheet *settings = open();
    // A backup brings up the result line and the row for the latest backup, with whatever can be
    // operated there.
    part<QPushButton>("settings.backup")->click();
    settle();
    int checked = 0;
    for (QWidget *w : visibleInteractiveWidgets(settings)) {
        ++checked;
        expectAccessibleName(w);
    }
    // Keeps the test from passing because the search found few widgets or none. The bound is a
    // minimum, so new controls do not break it.
    EXPECT_GE(checked, 15);
}

// At the window's smallest size the sheet lies within the window (640 × 720 would hang below
// it), its "閉じる" stays in view however far its cards scroll, and its cards are one width, side
// to side of the column; at a larger window it keeps its size of 640 × 720.
TEST_F(SettingsSheetTest, FitsTheSmallestWindowWithItsCloseButtonAlwaysInView)
{
    show();
    // The first size is where the sheet has to shrink, the second is large enough for it to keep
    // its own size.
    for (const QSize windowSize : {window->minimumSize(), QSize(1366, 900)}) {
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(windowSize.width()).arg(windowSize.height()).toStdString());
        window->resize(windowSize);
        settle();
        // If the platform did not grant the size, the checks below would measure something else,
        // so the test stops here.
        ASSERT_EQ(window->size(), windowSize);
        SettingsSheet *settings = open();
        ASSERT_TRUE(settings);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(settings, kHangGuardMs));
        // For the larger window 1366 × 900 less 40 each way is 1326 × 860, which is more than the
        // sheet needs, so it stays at 640 × 720.
        EXPECT_EQ(settings->size(), QSize(640, 720).boundedTo(windowSize - QSize(40, 40)));
        // Both frames are in screen coordinates, so they can be compared without mapping one into
        // the other.
        EXPECT_TRUE(window->frameGeometry().contains(settings->frameGeometry()))
            << "sheet at " << settings->frameGeometry().x() << ", " << settings->frameGeometry().y() << " "
            << settings->frameGeometry().width() << "×" << settings->frameGeometry().height();

        auto *close = part<QPushButton>("sheet.close");
        ASSERT_TRUE(close);
        // A button outside the scroll area cannot move with the cards, whatever the bar's value.
        EXPECT_FALSE(settings->scrollArea()->isAncestorOf(close)) << "閉じる scrolls with the cards";
        QScrollBar *bar = settings->scrollArea()->verticalScrollBar();
        for (const int value : {bar->minimum(), bar->maximum()}) {
            bar->setValue(value);
            settle();
            EXPECT_TRUE(close->isVisible());
            // The button's corner is mapped into the sheet, so its whole area has to lie inside
            // and not just a part of it.
            EXPECT_TRUE(settings->rect().contains(QRect(close->mapTo(settings, QPoint()), close->size())))
                << "scrolled to " << value;
        }

        // Every card as wide as the column's content.
        const QWidget *column = settings->findChild<QWidget *>(u"settings.column"_s);
        ASSERT_TRUE(column);
        const QMargins margins = column->layout()->contentsMargins();
        // The column's inner width, without its margins. A card that keeps to its own preferred
        // width would differ from it.
        const int width = column->width() - margins.left() - margins.right();
        for (const char *name : {"settings.dayHours", "settings.panel", "settings.feedback", "settings.onboarding",
                                 "settings.notifications", "settings.data"})
            EXPECT_EQ(part<QWidget>(name)->width(), width) << name;
        EXPECT_FALSE(settings->scrollArea()->horizontalScrollBar()->isVisible());

        // The sheet is closed before the next size, so the second round opens a new one that works
        // out its size for that window.
        part<QPushButton>("sheet.close")->click();
        settle();
        ASSERT_FALSE(window->openSheet());
    }
}

// The sheet at the top and scrolled to the bottom, over a connected calendar with a removed task
// and a backup; written only when LUMENRAKE_SCREENSHOT_DIR names a folder.
TEST_F(SettingsSheetTest, Screenshots)
{
    startDay();
    services.calendar->events = {fakeEvent("朝会", SettingsSheetServices::kWork, at(14, 13), 30)};
    root->calendarManager().refresh(root->day().now(), std::nullopt);
    TaskItem *hidden = addTask(u"先週のレビュー会"_s, 30, 50, at(10, 9), TaskSource::calendar);
    hidden->setDeletedAt(at(10, 10));
    show();
    SettingsSheet *settings = open();
    part<QPushButton>("settings.backup")->click();
    settle();
    QScrollBar *bar = settings->scrollArea()->verticalScrollBar();
    // With nothing to scroll the two pictures would be the same and the comparison below would say
    // little.
    EXPECT_GT(bar->maximum(), 0) << "the cards are taller than the sheet";
    const QImage top = settings->grab().toImage();
    bar->setValue(bar->maximum());
    // Lets the cards move to their new place before the second picture is taken.
    settle();
    const QImage bottom = settings->grab().toImage();
    // The picture counts device pixels, so the sheet's logical size is multiplied: at a ratio of 2
    // a sheet of 640 × 720 gives 1280 × 1440.
    EXPECT_EQ(top.size(), settings->size() * top.devicePixelRatio());
    EXPECT_NE(top, bottom);
    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    // An unset variable reads as empty, so an ordinary run takes and compares the pictures but
    // writes nothing.
    if (!folder.isEmpty()) {
        ASSERT_TRUE(top.save(QDir(folder).filePath(u"settings-top.png"_s)));
        ASSERT_TRUE(bottom.save(QDir(folder).filePath(u"settings-bottom.png"_s)));
    }
}

} // namespace
