/*
 * Drives CalendarManager over a fake store and checks the message box that CalendarAccessAlert
 * raises for the manager's current access issue. An issue gets there through a request the fake
 * refuses, or is set directly. The alert then shows it as a box, and pressing a button feeds back
 * into the manager, clearing the issue or replacing it. Boxes come and go through the event loop,
 * so the tests pump events before looking at one.
 */
#include "integration/ui/CalendarAccessAlert.h"
#include "integration/CalendarManager.h"
#include "support/FakeCalendarStore.h"
#include "support/QStringPrinter.h"

#include "support/StoreFixture.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Members are built top to bottom and destroyed in reverse, so the alert goes before the window
// and manager it was given. The state is shared with the fake store, which lets a test steer the
// store after the manager has taken ownership of it.
class CalendarAccessAlertTest : public ::testing::Test
{
public:
    std::shared_ptr<FakeCalendarState> state = std::make_shared<FakeCalendarState>();
    CalendarManager manager{std::make_unique<FakeCalendarStore>(state)};
    QWidget window;
    CalendarAccessAlert alert{manager, &window};

    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
    }

    QMessageBox *shown()
    {
        // If the wait runs out, the result may be null or a box not yet visible, so callers assert
        // on it before use.
        processEventsUntil([this] { return alert.box() && alert.box()->isVisible(); });
        return alert.box();
    }

    QStringList buttonTexts(QMessageBox *box)
    {
        QStringList out;
        for (QAbstractButton *b : box->buttons())
            out << b->text();
        // Sorting makes the comparison independent of button order. Expected lists must be written
        // in code point order: "システム設定を開く" (U+30B7) comes before "閉じる" (U+9589).
        out.sort();
        return out;
    }

    void click(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == text) {
                b->click();
                // Stops at once, because the click may already have begun closing the box whose
                // buttons are being walked.
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
};

} // namespace

TEST_F(CalendarAccessAlertTest, AnIssueWithoutTheSettingsOffersOneCloseButtonAndClosingClearsIt)
{
    state->status = CalendarAuthorizationStatus::restricted;
    manager.requestAccess(QDateTime::currentDateTimeUtc(), std::nullopt);
    QMessageBox *box = shown();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("カレンダーを表示できません"));
    EXPECT_EQ(box->informativeText(), CalendarManager::kRestrictedMessage);
    EXPECT_EQ(buttonTexts(box), QStringList{QStringLiteral("閉じる")});

    click(box, QStringLiteral("閉じる"));
    EXPECT_FALSE(manager.accessIssue());
    // The issue is cleared within the click itself, but the box is gone only after events have
    // run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(alert.box());
}

TEST_F(CalendarAccessAlertTest, ARefusalOffersTheConsentPageAndAFailureToOpenItIsShownInTurn)
{
    state->status = CalendarAuthorizationStatus::notDetermined;
    manager.requestAccess(QDateTime::currentDateTimeUtc(), std::nullopt);
    state->answer(false, QStringLiteral("no"));
    QMessageBox *box = shown();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(), manager.accessIssue()->message); // verbatim, details included
    EXPECT_TRUE(box->informativeText().endsWith(QStringLiteral("\n\n詳細: no")));
    EXPECT_EQ(buttonTexts(box), (QStringList{QStringLiteral("システム設定を開く"), QStringLiteral("閉じる")}));

    // The consent page opens: the issue is cleared with the alert.
    click(box, QStringLiteral("システム設定を開く"));
    EXPECT_EQ(state->settingsOpened, 1);
    EXPECT_FALSE(manager.accessIssue());

    // The page cannot be shown: the issue that says so is not lost to the closing alert.
    QCoreApplication::processEvents();
    state->canOpenSettings = false;
    manager.requestAccess(QDateTime::currentDateTimeUtc(), std::nullopt);
    state->answer(false);
    box = shown();
    ASSERT_TRUE(box);
    click(box, QStringLiteral("システム設定を開く"));
    // Closing the alert may clear only the issue it was showing. Here the failed opening has
    // already put a new issue in its place, and that one must survive.
    ASSERT_TRUE(manager.accessIssue());
    EXPECT_EQ(manager.accessIssue()->message, CalendarManager::kOpenSettingsFailedMessage);
    ASSERT_TRUE(processEventsUntil([this] { return alert.box() && alert.box()->isVisible(); }));
    EXPECT_EQ(alert.box()->informativeText(), CalendarManager::kOpenSettingsFailedMessage);
    EXPECT_EQ(buttonTexts(alert.box()), QStringList{QStringLiteral("閉じる")});
}

TEST_F(CalendarAccessAlertTest, ANewIssueReplacesTheAlertOnScreenAndStays)
{
    manager.setAccessIssue(CalendarManager::AccessIssue{QUuid::createUuid(), QStringLiteral("first"), false});
    QMessageBox *first = shown();
    ASSERT_TRUE(first);
    manager.setAccessIssue(CalendarManager::AccessIssue{QUuid::createUuid(), QStringLiteral("second"), true});
    // The old pointer is only compared, not dereferenced, as its box may already be deleted.
    ASSERT_TRUE(processEventsUntil([&] { return alert.box() && alert.box() != first && alert.box()->isVisible(); }));
    EXPECT_EQ(alert.box()->informativeText(), QStringLiteral("second"));
    // Taking down the first box must not count as the user dismissing the second issue.
    ASSERT_TRUE(manager.accessIssue());
    EXPECT_EQ(manager.accessIssue()->message, QStringLiteral("second"));

    manager.setAccessIssue(std::nullopt); // cleared elsewhere: the alert goes
    ASSERT_TRUE(processEventsUntil([this] { return !alert.box(); }));
}
