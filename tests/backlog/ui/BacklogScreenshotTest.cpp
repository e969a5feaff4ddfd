/*
 * Fills the backlog, shows the main window on that page, opens the inspector for one item and
 * checks that its column is visible at its set width. The data is saved and the page chosen before
 * the window is built, so the window starts out with both. These checks run with or without a
 * picture folder; with one, the window is saved at two sizes.
 */
#include "app/shell/ui/MainWindow.h"
#include "backlog/ui/BacklogInspector.h"
#include "backlog/ui/BacklogRow.h"
#include "backlog/ui/BacklogView.h"
#include "kit/MotionSystem.h"
#include "kit/ui/DesignSystem.h"
#include "support/EngineFixture.h"
#include "support/ScopedProcessState.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDir>
#include <QStackedWidget>
#include <QTest>

// The window on the backlog with tagged items and the inspector open. The picture is written only
// when LUMENRAKE_SCREENSHOT_DIR names a folder.
class BacklogScreenshot : public EngineFixture
{
};

TEST_F(BacklogScreenshot, RowsWithChipsAndTheInspector)
{
    applyDesignSystem(*qApp);
    const ScopedReduceMotion motion(true);
    auto &context = root->modelContext();
    auto *home = context.insert(std::make_unique<ProjectItem>(QStringLiteral("家事")));
    auto *work = context.insert(std::make_unique<ProjectItem>(QStringLiteral("仕事")));
    auto *urgent = context.insert(std::make_unique<TagItem>(QStringLiteral("急ぎ")));
    auto *shopping = context.insert(std::make_unique<TagItem>(QStringLiteral("買い物")));
    auto *phone = context.insert(std::make_unique<TagItem>(QStringLiteral("電話")));
    const auto add = [&](const QString &title, OptionalUuid project, QList<QUuid> tags, const QString &firstAction,
                         qint64 minutes) {
        // Gives each item its own creation time, so the rows have a definite order in each
        // picture.
        clock.advanceSeconds(60);
        return context.insert(std::make_unique<BacklogItem>(title, QString(), firstAction, minutes, project, tags));
    };
    add(QStringLiteral("歯医者の予約を取る"), {}, {phone->id()}, QString(), 10);
    BacklogItem *report = add(
        QStringLiteral("四半期レポートの構成を考える。先月の数字を見直し、来期の目標と比べて足りない点を洗い出す"),
        work->id(), {urgent->id()}, QStringLiteral("見出しだけ並べる"), 90);
    // The tags are stored in another order than their names take in the list.
    add(QStringLiteral("牛乳と卵を買う"), home->id(), {shopping->id(), urgent->id()}, QString(), 25);
    report->setNote(QStringLiteral("前回の資料は共有フォルダ"));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    windowState->setSelectedSidebarItem(TodaySidebarItem::backlog);

    MainWindow window(*root, *windowState);
    window.resize(1440, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    // Several rounds, because handling one event can post further ones, such as a new layout.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // The cast gives null if another page than the backlog is showing.
    auto *screen = qobject_cast<BacklogView *>(window.destinations()->currentWidget());
    ASSERT_TRUE(screen);
    screen->openInspector(report);
    // The inspector fades in (motion is reduced); its column's opacity effect goes when it ends.
    ASSERT_TRUE(QTest::qWaitFor([screen] { return !screen->inspectorColumn()->graphicsEffect(); }, kHangGuardMs));
    EXPECT_TRUE(screen->inspectorColumn()->isVisible());
    EXPECT_EQ(screen->inspector()->width(), BacklogInspector::kWidth);

    // Empty when the variable is not set, which skips the pictures.
    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("backlog-window.png"))));
        window.resize(window.minimumSize());
        // The second picture has to wait until the window reports its smallest size.
        ASSERT_TRUE(QTest::qWaitFor([&window] { return window.size() == window.minimumSize(); }, kHangGuardMs));
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("backlog-window-minimum.png"))));
    }
}
