#include "app/shell/AppRoot.h"
#include "app/shell/ui/MainWindow.h"
#include "app/today/ui/TaskRow.h"
#include "integration/CalendarFolderFixture.h"
#include "integration/CalendarIntegration.h"
#include "integration/ui/CalendarAccessAlert.h"
#include "integration/ui/CalendarConsentPage.h"
#include "kit/MotionSystem.h"
#include "kit/WindowState.h"

#include "support/ScopedProcessState.h"
#include "support/StoreFixture.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cstring>

namespace {

QByteArray event(const char *uid, const char *title, const char *start, const char *end)
{
    return CalendarFolderFixture::eventText(QByteArray("UID:") + uid + "\r\nSUMMARY:" + title
                                            + "\r\nDTSTART;TZID=Asia/Tokyo:" + start
                                            + "\r\nDTEND;TZID=Asia/Tokyo:" + end + "\r\n");
}

// The application's pieces over the real calendar folders: a root whose manager reads the
// temporary folders with the user's consent given, its calendar controls plugged in, and the
// main window on the offscreen platform.
class CalendarTasksInTheWindowTest : public CalendarFolderFixture
{
public:
    // Every change shows at once; declared first, so that it goes after the window.
    ScopedReduceMotion reducedMotion{true};
    std::unique_ptr<WindowState> windowState;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<MainWindow> window;

    void TearDown() override
    {
        CalendarAccessConsent::setPresenter({});
        window.reset();
        root.reset();
        windowState.reset();
    }

    void open()
    {
        StoreOpenError error;
        auto context = ModelContext::open(dir.filePath(QStringLiteral("store.sqlite")), &error);
        ASSERT_TRUE(context);
        windowState = std::make_unique<WindowState>(
            [this](std::function<void()> work, int delayMs) { root->day().queue(std::move(work), delayMs); });
        root = std::make_unique<AppRoot>(std::move(context),
                                         std::make_unique<AppSettings>(dir.filePath(QStringLiteral("settings.conf"))),
                                         std::move(manager), *windowState);
        root->setCalendarHooks(&root->calendarIntegration().controls());
        window = std::make_unique<MainWindow>(*root, *windowState);
        CalendarConsentPage::install(window.get());
        window->resize(1400, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kHangGuardMs));
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void nextMinute()
    {
        clock.advanceSeconds(60);
        root->lifecycle().handleTick(clock.current());
        settle();
    }

    int deletedCalendarTasks()
    {
        int deleted = 0;
        for (const TaskItem *t : root->day().tasks.records())
            deleted += t->source() == TaskSource::calendar && t->isDeleted();
        return deleted;
    }

    // "10:00 title" of each calendar task row the Today list shows, in its order.
    QStringList calendarRows()
    {
        QStringList out;
        for (TaskRow *row : window->findChildren<TaskRow *>()) {
            if (row->isVisibleTo(window.get()) && row->presentation().isCalendarTask)
                out << row->presentation().plannedStartText + u' ' + row->presentation().title;
        }
        return out;
    }
};

} // namespace

TEST_F(CalendarTasksInTheWindowTest, EventsOfTheFoldersBecomeTasksThatFollowTheFiles)
{
    write(QStringLiteral("data/calendars/work/standup.ics"),
          calendarText(event("standup-1", "朝会", "20261214T100000", "20261214T103000")));
    const QString review = write(QStringLiteral("data/calendars/work/review.ics"),
                                 calendarText(event("review-1", "レビュー", "20261214T130000", "20261214T140000")));
    open();
    EXPECT_EQ(calendarRows(), (QStringList{QStringLiteral("10:00 朝会"), QStringLiteral("13:00 レビュー")}));

    // An edited file moves its task at the next minute: the moved event keeps its identifier, so
    // its task follows it instead of vanishing and being made anew.
    write(QStringLiteral("data/calendars/work/review.ics"),
          calendarText(event("review-1", "レビュー（変更）", "20261214T150000", "20261214T153000")));
    setModified(review, clock.current().toSecsSinceEpoch() + 5);
    nextMinute();
    EXPECT_EQ(calendarRows(), (QStringList{QStringLiteral("10:00 朝会"), QStringLiteral("15:00 レビュー（変更）")}));
    EXPECT_EQ(deletedCalendarTasks(), 0);

    // A deleted file takes its task with it.
    ASSERT_TRUE(QFile::remove(review));
    nextMinute();
    EXPECT_EQ(calendarRows(), QStringList{QStringLiteral("10:00 朝会")});
    EXPECT_EQ(deletedCalendarTasks(), 1);
}

TEST_F(CalendarTasksInTheWindowTest, TheTodayCalendarLinkConnectsTheCalendar)
{
    write(QStringLiteral("data/calendars/work/standup.ics"),
          calendarText(event("standup-1", "朝会", "20261214T100000", "20261214T103000")));
    ASSERT_TRUE(store->consent().setAnswer(CalendarAccessConsent::Answer::notDetermined));
    open();
    EXPECT_TRUE(calendarRows().isEmpty());

    auto *link = window->findChild<QAbstractButton *>(QStringLiteral("summary.calendarLink"));
    ASSERT_TRUE(link);
    root->settings().setCalendarIntegrationEnabled(false);
    settle();
    ASSERT_TRUE(link->isEnabled());
    link->click();
    settle();
    EXPECT_TRUE(root->settings().calendarIntegrationEnabled());
    EXPECT_EQ(windowState->feedbackMessage(), QStringLiteral("Calendarを確認しています"));
    EXPECT_TRUE(root->calendarManager().isRequestingAccess());

    // The consent page asks; once allowed, the events arrive as tasks.
    QPushButton *allow = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        allow = window->findChild<QPushButton *>(QStringLiteral("calendarConsent.allow"));
        return allow && allow->isVisible();
    }));
    QTest::mouseClick(allow, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([this] { return !calendarRows().isEmpty(); }));
    EXPECT_EQ(calendarRows(), QStringList{QStringLiteral("10:00 朝会")});
}

// 「Calendarを表示」 pressed from the keyboard asks for the calendar, which disables the link while
// the question is open. Whatever the answer, the keyboard is not left on the day's buttons that
// come next: it is back on the link after a refusal or a question closed unanswered (and the error
// box after it), and on the list where the events now show once allowed, where the link was.
TEST_F(CalendarTasksInTheWindowTest, TheKeyboardComesBackFromTheCalendarQuestion)
{
    write(QStringLiteral("data/calendars/work/standup.ics"),
          calendarText(event("standup-1", "朝会", "20261214T100000", "20261214T103000")));
    ASSERT_TRUE(store->consent().setAnswer(CalendarAccessConsent::Answer::notDetermined));
    open();
    // The first start's sheets put away, as the user does before reaching the Today screen.
    // The box that tells a refusal, over the window as the application has it.
    new CalendarAccessAlert(root->calendarManager(), window.get());
    windowState->setShowingOnboarding(false);
    windowState->setShowingPlan(false);
    ASSERT_TRUE(processEventsUntil([] { return !QApplication::activeModalWidget(); }));
    auto *link = window->findChild<QPushButton *>(QStringLiteral("summary.calendarLink"));
    auto *list = window->findChild<QWidget *>(QStringLiteral("today.list"));
    ASSERT_TRUE(link && list);
    const struct
    {
        const char *answer;
        QWidget *keyboardOn;
        QString linkAfter;
    } cases[] = {
        {"calendarConsent.deny", link, QStringLiteral("カレンダー設定を開く")},
        {"escape", link, QStringLiteral("カレンダー設定を開く")},
        {"calendarConsent.allow", list, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(store->consent().setAnswer(CalendarAccessConsent::Answer::notDetermined));
        root->calendarManager().disconnect();
        settle();
        ASSERT_TRUE(link->isVisible());
        ASSERT_EQ(link->accessibleName(), QStringLiteral("Calendarを表示"));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
        link->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(link->hasFocus());
        QTest::keyClick(link, Qt::Key_Space);

        CalendarConsentPage *page = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            page = window->findChild<CalendarConsentPage *>();
            return page && page->isVisible() && !link->isEnabled();
        }));
        if (std::strcmp(c.answer, "escape") == 0)
            QTest::keyClick(page, Qt::Key_Escape);
        else
            QTest::mouseClick(page->findChild<QPushButton *>(QString::fromLatin1(c.answer)), Qt::LeftButton);
        if (c.keyboardOn == link) {
            // A refusal is told in a box over the window, closed here with Escape.
            QMessageBox *box = nullptr;
            ASSERT_TRUE(processEventsUntil([&] {
                box = window->findChild<QMessageBox *>(QStringLiteral("alert.calendarAccess"));
                return box && box->isVisible();
            }));
            QTest::keyClick(box, Qt::Key_Escape);
            ASSERT_TRUE(processEventsUntil([&] { return !window->findChild<QMessageBox *>(); }));
        }
        ASSERT_TRUE(processEventsUntil([&] { return !window->findChild<CalendarConsentPage *>(); }));
        settle();
        EXPECT_EQ(window->focusWidget(), c.keyboardOn)
            << (window->focusWidget() ? window->focusWidget()->objectName().toStdString() : "nothing");
        EXPECT_TRUE(c.keyboardOn->isVisible());
        if (!c.linkAfter.isEmpty()) {
            EXPECT_EQ(link->accessibleName(), c.linkAfter);
        }
    }
}

TEST_F(CalendarTasksInTheWindowTest, TheTodayScreenSaysSoWhileTheCalendarIsStillBeingRead)
{
    write(QStringLiteral("data/calendars/work/standup.ics"),
          calendarText(event("standup-1", "朝会", "20261214T100000", "20261214T103000")));
    // The manager as the application has it, reading on its worker, over a store whose reads the
    // test holds up.
    auto own = std::make_unique<GatedCalendarStore>(locations());
    GatedCalendarStore *gated = own.get();
    manager = std::make_unique<CalendarManager>(std::move(own), CalendarManager::Reading::onWorker);
    manager->setStillReadingDelay(0);
    gated->setOpen(true);
    open();
    CalendarManager &calendar = root->calendarManager();
    calendar.waitForRead();
    settle();
    EXPECT_EQ(calendarRows(), QStringList{QStringLiteral("10:00 朝会")});
    auto *status = window->findChild<QLabel *>(QStringLiteral("summary.calendarStatus"));
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isVisibleTo(window.get()));

    // The next minute's read is held up: the window goes on, the day read before stays, and the
    // calendar area of the Today screen says the calendar is still being read.
    gated->setOpen(false);
    nextMinute();
    ASSERT_TRUE(calendar.isReading());
    EXPECT_TRUE(status->isVisibleTo(window.get()));
    EXPECT_EQ(status->text(), QStringLiteral("カレンダーを読み込んでいます…"));
    EXPECT_EQ(status->accessibleName(), status->text());
    EXPECT_EQ(calendarRows(), QStringList{QStringLiteral("10:00 朝会")});

    gated->setOpen(true);
    calendar.waitForRead();
    settle();
    EXPECT_FALSE(status->isVisibleTo(window.get()));
    EXPECT_EQ(calendarRows(), QStringList{QStringLiteral("10:00 朝会")});
}
