// The planning sheet's candidate panels on their own: what they show for a panel, what they keep
// across redraws, and what they hand back to the sheet.

#include "planning/ui/PlanningCandidatePanels.h"

#include "planning/ui/CarriedTaskRows.h"
#include "support/QStringPrinter.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace PlanningSheet;

namespace {

// Each call makes a new id, so tests keep the returned candidate in order to compare ids later.
// The three texts at the end contain the title, which makes them different for each row.
CandidateRow carriedCandidate(const QString &title)
{
    return CandidateRow{QUuid::createUuid(),
                        title,
                        QStringLiteral("見積 25分"),
                        {title + QStringLiteral("を明日へ"), title + QStringLiteral("を今日から外す"),
                         title + QStringLiteral("をバックログへ")}};
}

BacklogRow backlogCandidate(const QString &title, bool hasNote)
{
    return BacklogRow{QUuid::createUuid(), title, QStringLiteral("見積 25分"), hasNote,
                      QStringLiteral("「%1」を今日へ追加").arg(title)};
}

// A panel drawn anew disposes of its old parts later; this lets them go now.
void disposeDroppedParts()
{
    // A null receiver means the pending deletions of all objects. Deferred deletes otherwise wait
    // for an event loop, which these tests do not run, and until then findChild could still find
    // the old parts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns a marker text when the label is missing, so a comparison fails readably instead of
// dereferencing null.
QString labelText(const QWidget &panel, const char *name)
{
    auto *label = panel.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

TEST(PlanningPreviousLogViewTest, ShowsTheRowsTheSummaryOrTheLineThatNoneCameBack)
{
    PlanningPreviousLogView view;
    // A child of a window that was never shown is not visible, and neither is the window, so the
    // visibility checks need this.
    view.show();
    const PreviousLogSummary summary{QStringLiteral("先送り 2件"), QStringLiteral("差異 15分"), ThemeColor::amber,
                                     QStringLiteral("前回 3月5日")};
    const CandidateRow first = carriedCandidate(QStringLiteral("請求書"));
    const CandidateRow second = carriedCandidate(QStringLiteral("議事録"));

    struct Case
    {
        const char *what;
        // No value means no panel at all, which hides the view. A panel with an empty row list
        // still shows, with the line that nothing came back.
        std::optional<PreviousLogPanel> panel;
        bool visible;
        bool emptyLine;
        QList<QUuid> rows;
    };
    // One view goes through all the cases, so each is also a redraw of the one before. The third
    // hides the view and the fourth must bring it back, now without the summary.
    const std::vector<Case> cases = {
        {"rows and a summary", PreviousLogPanel{summary, {first, second}}, true, false, {first.id, second.id}},
        {"a summary alone", PreviousLogPanel{summary, {}}, true, true, {}},
        {"no panel", std::nullopt, false, false, {}},
        {"rows without a summary", PreviousLogPanel{std::nullopt, {second}}, true, false, {second.id}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        view.setPanel(c.panel);
        disposeDroppedParts();
        EXPECT_EQ(view.isVisible(), c.visible);
        auto *empty = view.findChild<QLabel *>(QStringLiteral("planning.previousLog.empty"));
        ASSERT_TRUE(empty);
        // Asks whether the label would show if the view did. isVisible() would be false for any
        // label in a hidden view and say nothing about the label's own state.
        EXPECT_EQ(empty->isVisibleTo(&view), c.emptyLine);
        EXPECT_EQ(view.carriedRows()->rowIDs(), c.rows);
        const bool summaryShown = c.panel && c.panel->summary;
        // Without a summary its widget must not exist, rather than merely be hidden.
        EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("planning.previousLog.summary")) != nullptr, summaryShown);
        if (summaryShown) {
            EXPECT_EQ(labelText(view, "planning.previousLog.postponed"), summary.postponed);
            EXPECT_EQ(labelText(view, "planning.previousLog.difference"), summary.difference);
            EXPECT_EQ(labelText(view, "planning.previousLog.day"), summary.day);
        }
    }
    EXPECT_EQ(view.accessibleName(), QStringLiteral("昨日の記録から今日を整える候補"));
}

TEST(PlanningPreviousLogViewTest, RedrawsTheSummaryOnlyWhenItChanges)
{
    PlanningPreviousLogView view;
    PreviousLogSummary summary{QStringLiteral("先送り 1件"), QStringLiteral("差異 0分"), ThemeColor::secondaryText,
                               QStringLiteral("前回 3月5日")};
    view.setPanel(PreviousLogPanel{summary, {}});
    // The widget is kept to compare addresses: the same pointer after the next setPanel() means
    // the line was not rebuilt.
    auto *shown = view.findChild<QWidget *>(QStringLiteral("planning.previousLog.summary"));
    ASSERT_TRUE(shown);
    // A row that came in leaves the summary's line as it is: a screen reader on it stays there.
    view.setPanel(PreviousLogPanel{summary, {carriedCandidate(QStringLiteral("請求書"))}});
    EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("planning.previousLog.summary")), shown);

    summary.postponed = QStringLiteral("先送り 3件");
    view.setPanel(PreviousLogPanel{summary, {}});
    disposeDroppedParts();
    EXPECT_EQ(labelText(view, "planning.previousLog.postponed"), QStringLiteral("先送り 3件"));
    // Counts the widgets because a lookup by name stops at one match and would miss an old line
    // left beside the new one.
    EXPECT_EQ(view.findChildren<QWidget *>(QStringLiteral("planning.previousLog.summary")).size(), 1);
}

TEST(PlanningBacklogViewTest, ListsTheItemsAndHandsBackTheOneAdded)
{
    PlanningBacklogView view;
    view.show();
    const BacklogRow plain = backlogCandidate(QStringLiteral("書類整理"), false);
    const BacklogRow noted = backlogCandidate(QStringLiteral("資料の下読み"), true);
    view.setPanel(BacklogPanel{{plain, noted}, QStringLiteral("ほか2件")});
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.accessibleName(), QStringLiteral("バックログから今日へ追加する候補"));

    const QList<QWidget *> rows = view.findChildren<QWidget *>(QStringLiteral("planning.backlog.row"));
    ASSERT_EQ(rows.size(), 2);
    // Connected before the first click, it records each addRequested signal together with its
    // arguments.
    QSignalSpy added(&view, &PlanningBacklogView::addRequested);
    // In the order given to the panel, so index i stands for both the item and the row widget that
    // should show it.
    const std::array<const BacklogRow *, 2> items{&plain, &noted};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i]->title.toStdString());
        auto *add = rows[qsizetype(i)]->findChild<QPushButton *>(QStringLiteral("planning.backlog.add"));
        // Searched within one row, because the buttons of all rows share the same object name.
        ASSERT_TRUE(add);
        EXPECT_EQ(add->text(), QStringLiteral("今日へ追加"));
        EXPECT_EQ(add->accessibleName(), items[i]->addAccessibleName);
        EXPECT_EQ(rows[qsizetype(i)]->findChild<QWidget *>(QStringLiteral("planning.backlog.note")) != nullptr,
                  items[i]->hasNote);
        add->click();
        // One click must give exactly one signal. It also makes sure the list is not empty before
        // last() is read.
        ASSERT_EQ(added.size(), qsizetype(i) + 1);
        EXPECT_EQ(added.last().at(0).toUuid(), items[i]->id);
    }
    EXPECT_EQ(labelText(view, "planning.backlog.more"), QStringLiteral("ほか2件"));

    // Drawn again with the same items, the rows stay the widgets they were.
    view.setPanel(BacklogPanel{{plain, noted}, QStringLiteral("ほか2件")});
    // Compares widget pointers, so rows rebuilt with equal content would fail.
    EXPECT_EQ(view.findChildren<QWidget *>(QStringLiteral("planning.backlog.row")), rows);

    // One item fewer and no text for further ones: the dropped row and the label must both be gone
    // once the deletions have run.
    view.setPanel(BacklogPanel{{noted}, std::nullopt});
    disposeDroppedParts();
    EXPECT_EQ(view.findChildren<QWidget *>(QStringLiteral("planning.backlog.row")).size(), 1);
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("planning.backlog.more")), nullptr);

    // No panel hides the whole view.
    view.setPanel(std::nullopt);
    EXPECT_FALSE(view.isVisible());
}
