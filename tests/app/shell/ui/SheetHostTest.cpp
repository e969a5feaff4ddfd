// The window's sheets on their own: which sheet the window state's flags open, which one wins when
// several are due, when one waits, and what closing one clears.

#include "app/shell/ui/SheetHost.h"
#include "kit/MotionSystem.h"
#include "planning/ui/PlanningWorkspaceView.h"
#include "review/ui/ReviewView.h"
#include "settings/ui/OnboardingView.h"
#include "settings/ui/SentryFeedbackView.h"
#include "settings/ui/SettingsSheet.h"
#include "support/EngineFixture.h"
#include "support/ScopedProcessState.h"
#include "support/Waits.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>

namespace {

using SheetFlag = void (WindowState::*)(bool);

// The name of the sheet's class, or "none".
QString sheetClass(const QDialog *sheet)
{
    return sheet ? QString::fromLatin1(sheet->metaObject()->className()) : QStringLiteral("none");
}

// A host over a bare window of its own, shown, with the root's window state.
class SheetHostTest : public EngineFixture
{
public:
    ScopedReduceMotion reducedMotion{true};
    std::unique_ptr<QWidget> window;
    SheetHost *host = nullptr;

    void SetUp() override
    {
        EngineFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        host = new SheetHost(*root, *windowState, *window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kHangGuardMs));
    }
    void TearDown() override { window.reset(); }

    void set(std::initializer_list<SheetFlag> flags, bool on = true)
    {
        for (const SheetFlag flag : flags)
            (windowState.get()->*flag)(on);
    }
    // Syncs, then waits until a sheet that closed is deleted.
    void sync(bool windowAway = false)
    {
        QPointer<QDialog> before = host->sheet();
        host->sync(windowAway);
        // The settings that no flag asks for stay a moment for a sheet that may follow them.
        const bool settingsStaying = before && before == host->sheet() && qobject_cast<SettingsSheet *>(before.data())
            && !windowState->showingSettings();
        if (before && (before != host->sheet() || settingsStaying)) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !before; }, kHangGuardMs));
        }
    }
};

TEST_F(SheetHostTest, EachFlagOpensItsSheetOverTheWindowAndClearingItClosesIt)
{
    struct Case
    {
        const char *name;
        SheetFlag flag;
        const char *sheet;
    };
    const Case cases[] = {
        {"review", &WindowState::setShowingReview, ReviewView::staticMetaObject.className()},
        {"settings", &WindowState::setShowingSettings, SettingsSheet::staticMetaObject.className()},
        {"onboarding", &WindowState::setShowingOnboarding, OnboardingSheet::staticMetaObject.className()},
        {"feedback", &WindowState::setShowingSentryFeedback, SentryFeedbackView::staticMetaObject.className()},
        {"plan", &WindowState::setShowingPlan, PlanningWorkspaceView::staticMetaObject.className()},
    };
    QSignalSpy gone(host, &SheetHost::gone);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy opening(host, &SheetHost::opening);
        set({c.flag});
        sync();
        QPointer<QDialog> sheet = host->sheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheetClass(sheet), QString::fromLatin1(c.sheet));
        EXPECT_EQ(sheet->objectName(), QStringLiteral("sheet"));
        EXPECT_EQ(sheet->parentWidget(), window.get());
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->isModal());
        ASSERT_EQ(opening.count(), 1);
        EXPECT_EQ(opening.front().front().value<QDialog *>(), sheet.data());

        // Syncing again with the same flag keeps the same sheet.
        sync();
        EXPECT_EQ(host->sheet(), sheet.data());

        // Cleared by its own operations: the sheet goes (onboarding's and the plan's too, which
        // refuse any other close), and the window hears that it went.
        const qsizetype goneBefore = gone.count();
        set({c.flag}, false);
        sync();
        EXPECT_FALSE(host->sheet());
        EXPECT_FALSE(sheet);
        EXPECT_TRUE(QTest::qWaitFor([&] { return gone.count() > goneBefore; }, kHangGuardMs));
    }
}

TEST_F(SheetHostTest, OneSheetAtATimeThePlanFirst)
{
    struct Case
    {
        std::initializer_list<SheetFlag> flags;
        const char *sheet;
    };
    const Case cases[] = {
        {{&WindowState::setShowingSettings, &WindowState::setShowingSentryFeedback},
         SettingsSheet::staticMetaObject.className()},
        {{&WindowState::setShowingReview, &WindowState::setShowingSettings}, ReviewView::staticMetaObject.className()},
        {{&WindowState::setShowingOnboarding, &WindowState::setShowingReview},
         OnboardingSheet::staticMetaObject.className()},
        {{&WindowState::setShowingPlan, &WindowState::setShowingOnboarding, &WindowState::setShowingSettings},
         PlanningWorkspaceView::staticMetaObject.className()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sheet);
        set(c.flags);
        sync();
        EXPECT_EQ(sheetClass(host->sheet()), QString::fromLatin1(c.sheet));
        EXPECT_EQ(window->findChildren<QDialog *>().size(), 1);
        set(c.flags, false);
        sync();
        EXPECT_FALSE(host->sheet());
    }

    // A sheet that comes due over a lesser one replaces it; the lesser one comes back after it.
    set({&WindowState::setShowingSettings});
    sync();
    QPointer<QDialog> settings = host->sheet();
    set({&WindowState::setShowingPlan});
    sync();
    EXPECT_FALSE(settings);
    EXPECT_EQ(sheetClass(host->sheet()), QString::fromLatin1(PlanningWorkspaceView::staticMetaObject.className()));
    set({&WindowState::setShowingPlan}, false);
    sync();
    EXPECT_EQ(sheetClass(host->sheet()), QString::fromLatin1(SettingsSheet::staticMetaObject.className()));
}

TEST_F(SheetHostTest, AnOpenReviewKeepsThePlanWaitingUntilTheUserLeavesIt)
{
    set({&WindowState::setShowingReview});
    sync();
    QPointer<QDialog> review = host->sheet();
    ASSERT_EQ(sheetClass(review), QString::fromLatin1(ReviewView::staticMetaObject.className()));

    set({&WindowState::setShowingPlan});
    sync();
    EXPECT_EQ(host->sheet(), review.data());
    EXPECT_TRUE(review->isVisible());

    // The user closes the review: its flag clears, and the plan that waited opens.
    review->reject();
    EXPECT_FALSE(windowState->showingReview());
    sync();
    EXPECT_EQ(sheetClass(host->sheet()), QString::fromLatin1(PlanningWorkspaceView::staticMetaObject.className()));
}

TEST_F(SheetHostTest, ASheetDueWhileTheWindowIsAwayOpensWhenItShowsAgain)
{
    QSignalSpy opening(host, &SheetHost::opening);
    set({&WindowState::setShowingSettings});
    sync(true);
    EXPECT_FALSE(host->sheet());
    EXPECT_TRUE(window->findChildren<QDialog *>().isEmpty());
    EXPECT_EQ(opening.count(), 0);
    EXPECT_TRUE(windowState->showingSettings());

    sync(false);
    EXPECT_EQ(sheetClass(host->sheet()), QString::fromLatin1(SettingsSheet::staticMetaObject.className()));
    EXPECT_EQ(opening.count(), 1);
}

TEST_F(SheetHostTest, ClosingASheetClearsItsFlagButThePlanOnlyEndsWithItsSession)
{
    set({&WindowState::setShowingSettings});
    sync();
    QPointer<QDialog> settings = host->sheet();
    ASSERT_TRUE(settings);
    settings->reject();
    EXPECT_FALSE(windowState->showingSettings());
    sync();
    EXPECT_FALSE(host->sheet());

    set({&WindowState::setShowingPlan});
    sync();
    QPointer<QDialog> plan = host->sheet();
    ASSERT_TRUE(plan);
    plan->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(windowState->showingPlan());
    EXPECT_EQ(host->sheet(), plan.data());
    EXPECT_TRUE(plan->isVisible());
}

// Records the sheets as they show and hide, by class, in order.
class SheetHostShowings : public QObject
{
public:
    QStringList seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *sheet = qobject_cast<QDialog *>(watched);
            sheet && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            seen << sheetClass(sheet)
                    + (event->type() == QEvent::Show ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
        return QObject::eventFilter(watched, event);
    }
};

// The introduction opened again from the settings: the settings, closed by the window state, stay
// until the introduction has shown, so that the window between them never has the activation.
// Closed so with nothing after them, they go a moment later.
TEST_F(SheetHostTest, TheSettingsStayUntilTheIntroductionOpenedFromThemShows)
{
    const QString onboarding = QString::fromLatin1(OnboardingSheet::staticMetaObject.className());
    const QString settingsClass = QString::fromLatin1(SettingsSheet::staticMetaObject.className());
    set({&WindowState::setShowingSettings});
    sync();
    QPointer<QDialog> settings = host->sheet();
    ASSERT_TRUE(settings);
    SheetHostShowings showings;
    qApp->installEventFilter(&showings);
    set({&WindowState::setShowingSettings}, false);
    host->sync(false);
    EXPECT_EQ(host->sheet(), settings.data());
    EXPECT_TRUE(settings && settings->isVisible());
    set({&WindowState::setShowingOnboarding});
    sync();
    qApp->removeEventFilter(&showings);
    EXPECT_EQ(sheetClass(host->sheet()), onboarding);
    EXPECT_EQ(showings.seen,
              (QStringList{onboarding + QStringLiteral(" shown"), settingsClass + QStringLiteral(" hidden")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings; }, kHangGuardMs));
    EXPECT_EQ(window->findChildren<QDialog *>().size(), 1);
    set({&WindowState::setShowingOnboarding}, false);
    sync();

    set({&WindowState::setShowingSettings});
    sync();
    settings = host->sheet();
    set({&WindowState::setShowingSettings}, false);
    host->sync(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !settings; }, kHangGuardMs)) << "the settings went all the same";
    EXPECT_FALSE(host->sheet());
}

} // namespace
