#include "app/kit/ui/DesignSystem.h"
#include "app/shell/SidebarModel.h"
#include "app/shell/ui/MainWindow.h"
#include "model/Models.h"
#include "support/BusyDay.h"
#include "support/FocusMarks.h"
#include "support/WindowFixture.h"

#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

namespace {

class FocusMarkWalk : public WindowFixture
{
public:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The application's look: Fusion with the kit's focus mark, the light palette and the font.
        applyDesignSystem(*qApp);
        fillABusyDay(*this);
        showWindow();
        window->resize(1280, 820);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }

    // Walks the Tab stops from `start` and expects each to show its focus mark and to be in sight.
    void expectEveryStopMarked(QWidget *start, const char *where)
    {
        QList<QWidget *> visited;
        const QStringList problems = focusWalkProblems(
            start, [this] { settle(); }, &visited);
        EXPECT_GE(visited.size(), 2) << where;
        for (const QString &problem : problems)
            ADD_FAILURE() << where << ": " << problem.toStdString();
    }
};

} // namespace

// Tab into the inspector of a task with many tags, from its header's "タスク詳細を閉じる" on through
// its fields: each field the focus reaches scrolls into view (the title field lay far above the
// scrolled content), and so does a field given the focus by code.
TEST_F(FocusMarkWalk, TheFocusedFieldScrollsIntoView)
{
    TaskItem *task = taskNamed(QStringLiteral("企画書のドラフトを書く"));
    QList<QUuid> tags;
    for (int i = 0; i < 40; ++i)
        tags << root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("タグ%1").arg(i)))->id();
    task->setTagIDs(tags);
    root->day().setSelectedTaskID(task->id());
    windowState->setInspectorVisible(true);
    window->resize(1280, 640);
    settle();
    auto *close = window->findChild<QWidget *>(QStringLiteral("inspector.close"));
    ASSERT_TRUE(close);
    // The inspector's content scrolled to its end, as after a look at the last tags.
    QWidget *inspector = window->findChild<QWidget *>(QStringLiteral("taskInspector"));
    ASSERT_TRUE(inspector);
    QScrollArea *area = nullptr;
    for (QScrollArea *a : inspector->findChildren<QScrollArea *>()) {
        if (a->isVisible() && a->verticalScrollBar()->maximum() > 0)
            area = a;
    }
    ASSERT_TRUE(area) << "the inspector's fields fit without scrolling";
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
    close->setFocus(Qt::TabFocusReason);
    settle();
    int reached = 0;
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        if (!inspector->isAncestorOf(focused))
            break;
        ++reached;
        EXPECT_TRUE(focusMarkWidgetInSight(focused)) << focusMarkWidgetName(focused).toStdString();
    }
    EXPECT_GE(reached, 5);
}
