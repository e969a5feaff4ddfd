/*
 * Runs the consent page against a manager and store over temporary calendar folders, from the
 * click on the page to the stored answer and the blocks read. A request with no stored answer
 * opens the page as a question and stays pending until the page is answered, closed or destroyed.
 * A request after a stored refusal opens the same page as settings, where a changed answer is
 * announced by a signal and the caller does the reading. The page is found as a child of the test
 * window, so that window must exist for anything to be shown.
 */
#include "integration/CalendarFolderFixture.h"

#include "integration/ui/CalendarConsentPage.h"
#include "kit/ui/DesignSystem.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Answer = CalendarAccessConsent::Answer;
using Permission = CalendarManager::PermissionState;

class CalendarConsentPageTest : public CalendarFolderFixture
{
protected:
    // Held by pointer so that a test can destroy the window midway; page() and button() then
    // return null.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    void SetUp() override
    {
        applyDesignSystem(*qApp);
        // The base set-up comes first, since the lines after it use the store and write into the
        // folders. The answer is then reset to undecided so that the first request asks a
        // question.
        CalendarFolderFixture::SetUp();
        ASSERT_TRUE(store->consent().setAnswer(Answer::notDetermined));
        // A single event of 15 minutes on 14 December 2026, the date of `today`. A permitted read
        // therefore gives exactly one block, and a refused one gives none.
        write(QStringLiteral("data/calendars/work/standup.ics"),
              calendarText(eventText("UID:s\r\nSUMMARY:朝会\r\nDTSTART;TZID=Asia/Tokyo:20261214T100000\r\n"
                                     "DURATION:PT15M\r\n")));
        window->resize(900, 640);
        window->show();
        CalendarConsentPage::install(window.get());
    }

    // The presenter is static and would outlive this fixture, so it is emptied before the window
    // member is destroyed. Otherwise a later test could reach a presenter set up for a window that
    // no longer exists.
    void TearDown() override { CalendarAccessConsent::setPresenter({}); }

    CalendarConsentPage *page() const { return window ? window->findChild<CalendarConsentPage *>() : nullptr; }

    QPushButton *button(const char *name) const
    {
        return page() ? page()->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
    }

    void settle()
    {
        // Handling one event can post another, hence several passes.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // Qt does not carry out deleteLater() from a plain processEvents() call made outside a
        // running event loop, so deferred deletions are flushed by hand. Without this a closed
        // page would still be found by page().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    const QDateTime today = zonedTime(kZone, 2026, 12, 14, 9);

    // Saves a picture of the page when LUMENRAKE_SCREENSHOT_DIR names a folder.
    void capture(const QString &name)
    {
        const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
        if (!folder.isEmpty() && page())
            page()->grab().save(QDir(folder).filePath(name));
    }
};

TEST_F(CalendarConsentPageTest, TheAnswerToARequestReachesTheManager)
{
    // Denying and pressing Escape look alike to the manager: permission denied, no blocks, an
    // issue raised. They differ in what is stored, since Escape leaves the answer undecided and
    // the next request can ask again.
    const struct
    {
        const char *action;
        Permission permission;
        int blocks;
        Answer stored;
        bool issue;
    } cases[] = {
        {"calendarConsent.allow", Permission::allowed, 1, Answer::fullAccess, false},
        {"calendarConsent.deny", Permission::denied, 0, Answer::denied, true},
        {"escape", Permission::denied, 0, Answer::notDetermined, true}, // closed without a choice: nothing kept
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // Both resets are needed for each case: the stored answer, so that the page asks instead
        // of showing settings, and the manager, so that it drops the permission and blocks of the
        // case before.
        ASSERT_TRUE(store->consent().setAnswer(Answer::notDetermined));
        manager->disconnect();
        manager->requestAccess(today, std::nullopt);
        ASSERT_TRUE(page());
        EXPECT_EQ(page()->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(page()->isVisible());
        // requestAccess() has returned with the question still open; the outcome arrives later
        // through the page.
        EXPECT_TRUE(manager->isRequestingAccess());
        const auto *folders = page()->findChild<QLabel *>(QStringLiteral("calendarConsent.folders"));
        ASSERT_TRUE(folders);
        EXPECT_TRUE(folders->text().contains(locations().calendars.calendarsFolder)) << folders->text().toStdString();
        // The question and what an answer allows are read with the page's title as it opens.
        EXPECT_TRUE(page()->accessibleDescription().startsWith(
            QStringLiteral("Lumenrakeにカレンダーの読み取りを許可しますか？\n許可すると、")))
            << page()->accessibleDescription().toStdString();
        EXPECT_TRUE(page()->accessibleDescription().contains(QStringLiteral("書き込むことはなく")));
        for (const QPushButton *b : page()->findChildren<QPushButton *>()) {
            EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
            // In a QDialog, Enter can press an auto-default button that does not have the focus.
            // With the property off on each button, an answer takes a deliberate press.
            EXPECT_FALSE(b->autoDefault());
        }
        if (std::strcmp(c.action, "calendarConsent.allow") == 0)
            capture(QStringLiteral("calendar-consent-request.png"));

        if (std::strcmp(c.action, "escape") == 0)
            QTest::keyClick(page(), Qt::Key_Escape);
        else
            QTest::mouseClick(button(c.action), Qt::LeftButton);
        settle();
        EXPECT_FALSE(page());
        EXPECT_FALSE(manager->isRequestingAccess());
        EXPECT_EQ(manager->permissionState(), c.permission);
        EXPECT_EQ(manager->blocks().size(), c.blocks);
        EXPECT_EQ(store->consent().answer(), c.stored);
        EXPECT_EQ(bool(manager->accessIssue()), c.issue);
        if (c.issue) {
            // The bare message, with no detail appended, because the page was shown and the user
            // decided. Compare the test without a window, where a detail follows.
            EXPECT_EQ(manager->accessIssue()->message, CalendarManager::kRefusedMessage);
        }
    }
}

TEST_F(CalendarConsentPageTest, TheSettingsPageChangesTheAnswerAndAsksForAFreshRead)
{
    // Counts announcements from here on. Opening the settings page or closing it unchanged must
    // not add to the count, while each changed answer adds one.
    QSignalSpy changed(manager.get(), &CalendarManager::authorizationChanged);
    ASSERT_TRUE(store->consent().setAnswer(Answer::denied));
    manager->requestAccess(today, std::nullopt); // denied: the settings page instead of a question
    ASSERT_TRUE(page());
    EXPECT_FALSE(manager->isRequestingAccess());
    EXPECT_EQ(manager->permissionState(), Permission::denied);
    EXPECT_FALSE(manager->accessIssue());
    const auto *current = page()->findChild<QLabel *>(QStringLiteral("calendarConsent.current"));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->text(), QStringLiteral("現在の設定: 読み取りを許可していません"));
    // Its heading is its title; what it reads as it opens is what an answer allows and the answer now.
    EXPECT_TRUE(page()->accessibleDescription().startsWith(QStringLiteral("許可すると、")))
        << page()->accessibleDescription().toStdString();
    // The current answer has to be the last line of the description, so the expected ending is a
    // line break followed by the label's text.
    EXPECT_TRUE(page()->accessibleDescription().endsWith(u'\n' + current->text()))
        << page()->accessibleDescription().toStdString();
    capture(QStringLiteral("calendar-consent-settings.png"));
    QTest::mouseClick(button("calendarConsent.allow"), Qt::LeftButton);
    settle();
    EXPECT_EQ(store->consent().answer(), Answer::fullAccess);
    EXPECT_EQ(changed.count(), 1);
    manager->refresh(today, std::nullopt); // what the owner does on the change
    EXPECT_EQ(manager->blocks().size(), 1);

    // With access, the page offers to take it back; closing it changes nothing.
    manager->openSettingsFromIssue();
    ASSERT_TRUE(button("calendarConsent.deny"));
    // The button that denies is the same object in both states; with access granted its text
    // speaks of withdrawing the permission.
    EXPECT_EQ(button("calendarConsent.deny")->text(), QStringLiteral("許可を取り消す"));
    QTest::mouseClick(button("calendarConsent.close"), Qt::LeftButton);
    settle();
    EXPECT_EQ(store->consent().answer(), Answer::fullAccess);
    EXPECT_EQ(changed.count(), 1);
    // The page closed above was deleted by settle(), so this opens a new one and button() looks it
    // up afresh.
    manager->openSettingsFromIssue();
    QTest::mouseClick(button("calendarConsent.deny"), Qt::LeftButton);
    settle();
    EXPECT_EQ(store->consent().answer(), Answer::denied);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(CalendarConsentPageTest, WithoutAWindowNothingIsShownAndTheUserIsTold)
{
    window.reset();
    manager->requestAccess(today, std::nullopt);
    settle();
    EXPECT_FALSE(manager->isRequestingAccess());
    // The manager treats an unasked question as a refusal for now, while the stored answer stays
    // undecided, so a later request can still ask.
    EXPECT_EQ(manager->permissionState(), Permission::denied);
    ASSERT_TRUE(manager->accessIssue());
    EXPECT_EQ(manager->accessIssue()->message,
              CalendarManager::kRefusedMessage
                  + QStringLiteral("\n\n詳細: カレンダーへのアクセスを確認する画面を表示できませんでした。"));
    EXPECT_EQ(store->consent().answer(), Answer::notDetermined);

    manager->openSettingsFromIssue();
    ASSERT_TRUE(manager->accessIssue());
    // The failure to open the settings replaces the refusal issue raised just before; the two
    // messages are not combined.
    EXPECT_EQ(manager->accessIssue()->message, CalendarManager::kOpenSettingsFailedMessage);
}

TEST_F(CalendarConsentPageTest, APageThatGoesWithItsWindowStillEndsTheRequest)
{
    manager->requestAccess(today, std::nullopt);
    ASSERT_TRUE(page());
    // Destroying the window destroys the page as its child, with no button pressed and no key
    // sent. The page's end alone must complete the pending request, or the manager would go on
    // reporting that it is requesting access.
    window.reset();
    settle();
    EXPECT_FALSE(manager->isRequestingAccess());
    EXPECT_EQ(manager->permissionState(), Permission::denied);
    // Same result as Escape: a page that vanishes stores no decision.
    EXPECT_EQ(store->consent().answer(), Answer::notDetermined);
}
