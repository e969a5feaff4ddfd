/*
 * Renders the inspector panel offscreen into an image and checks which horizontal bands contain
 * drawing. Each test builds its task first, then passes it to grab(), which selects it on the day,
 * creates a fresh panel over the root's parts and returns the picture. The checks look for drawing
 * in a band, not for exact pixels, so text and fonts may change without breaking them. Band limits
 * depend on the height each test asks for.
 */
#include "inspector/ui/TaskInspectorPanel.h"
#include "kit/ui/DesignSystem.h"
#include "support/DrawnPicture.h"
#include "support/EngineFixture.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

// Draws the panel with the application's design system over realistic data. The pictures are
// written only when LUMENRAKE_SCREENSHOT_DIR names a folder (to look at them); the checks on what
// was drawn always run.
class TaskInspectorScreenshotTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        applyDesignSystem(*qApp);
        EngineFixture::SetUp();
    }

    // A null task clears the selection. The selection is set before the panel is constructed, so
    // the panel starts out on the right task. The panel lives only for this call, and the returned
    // image does not depend on it.
    QImage grab(TaskItem *task, int height, const QString &name)
    {
        root->day().setSelectedTaskID(task ? std::optional(task->id()) : std::nullopt);
        TaskInspectorPanel panel(root->day(), root->execution(), root->listEditing(), root->routineOperations(), *root,
                                 *windowState);
        panel.resize(TaskInspectorPanel::kWidth, height);
        panel.show();
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // cannot be used in a function that returns an image.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel, kHangGuardMs));
        // Lets pending layout and update events run before the panel is rendered.
        QCoreApplication::processEvents();
        const QImage image = panel.grab().toImage();
        const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(QStringLiteral("inspector-%1.png").arg(name)));
        return image;
    }

    // Whether something is drawn in the band of rows from `top` to `bottom` across the panel.
    static bool hasInk(const QImage &image, int top, int bottom)
    {
        // QRect takes a height, so `bottom` itself is excluded: 60 to 400 covers 340 rows, the
        // last being 399.
        return drawsSomethingIn(image, QRect(0, top, TaskInspectorPanel::kWidth, bottom - top));
    }
};

TEST_F(TaskInspectorScreenshotTest, OrdinaryTask)
{
    startDay();
    auto *project = root->modelContext().insert(std::make_unique<ProjectItem>(QStringLiteral("Lumenrake")));
    auto *focus = root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("集中")));
    root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("執筆")));
    root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("レビュー待ち")));
    TaskItem *task = addTask(QStringLiteral("企画書のドラフトを書く"), 45, 0);
    task->setProjectId(project->id());
    // Only one of the three tags is assigned; the other two exist in the store without belonging
    // to the task.
    task->setTagIDs({focus->id()});
    task->setFirstAction(QStringLiteral("見出しだけ先に書く"));
    task->setNote(QStringLiteral("前回の議事録を参照。\n図は後で差し替える。"));
    task->setVarianceComment(QStringLiteral("資料探しに時間がかかった"));
    root->execution().start(task);
    // Ticking after start means the task is drawn while under way, with 1205 on its clock rather
    // than zero.
    tick(20 * 60 + 5);

    const QImage image = grab(task, 1180, QStringLiteral("task"));
    // The image is measured in device pixels: at a ratio of 2 it is twice kWidth wide, and
    // dividing gives the panel's own width again.
    ASSERT_EQ(image.width() / image.devicePixelRatio(), TaskInspectorPanel::kWidth);
    EXPECT_TRUE(hasInk(image, 0, 48));   // header
    EXPECT_TRUE(hasInk(image, 60, 400)); // form
}

TEST_F(TaskInspectorScreenshotTest, CalendarTask)
{
    TaskItem *task = addTask(QStringLiteral("週次定例ミーティング（プロダクト）"), 60, 0, {}, TaskSource::calendar);
    // 10 to 11 agrees with the 60 given to addTask.
    task->setScheduledStartAt(at(14, 10));
    task->setScheduledEndAt(at(14, 11));
    task->setCalendarName(QStringLiteral("仕事"));
    task->setCalendarLocation(QStringLiteral("本社 5F 会議室A / zoom.us/j/123456789"));
    task->setCalendarURL(QStringLiteral("https://example.com/calendar/events/8f1c2d3e4b5a69788796a5b4c3d2e1f0"));
    task->setCalendarNotes(QStringLiteral("議題:\n1. 先週の振り返り\n2. 今週の優先順位\n"
                                          "参加URL: https://zoom.us/j/123456789?pwd=abcdefghijklmnopqrstuvwxyz"));
    task->setCalendarAttendeesRaw(QStringLiteral("佐藤 花子\n鈴木 一郎\nyamada.taro@example.com"));

    const QImage image = grab(task, 860, QStringLiteral("calendar"));
    ASSERT_EQ(image.width() / image.devicePixelRatio(), TaskInspectorPanel::kWidth);
    EXPECT_TRUE(hasInk(image, 0, 48));
    EXPECT_TRUE(hasInk(image, 60, 400));
}

TEST_F(TaskInspectorScreenshotTest, NothingSelected)
{
    const QImage image = grab(nullptr, 720, QStringLiteral("empty"));
    ASSERT_EQ(image.width() / image.devicePixelRatio(), TaskInspectorPanel::kWidth);
    EXPECT_TRUE(hasInk(image, 0, 48));
    // At a height of 720 the middle is 360, and this band reaches 60 rows to either side of it.
    // Another height in grab() would need another band.
    EXPECT_TRUE(hasInk(image, 300, 420)); // the empty state sits in the middle
    // Overlaps the band where the other tests expect the form, so form fields drawn there without
    // a selection would fail.
    EXPECT_FALSE(hasInk(image, 60, 250));
}
