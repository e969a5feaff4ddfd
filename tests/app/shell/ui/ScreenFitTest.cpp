#include "app/shell/SidebarModel.h"
#include "app/shell/ui/MainWindow.h"
#include "app/today/ui/ReplanningSupportView.h"
#include "app/today/ui/SummaryBar.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodayPane.h"
#include "backlog/ui/BacklogRow.h"
#include "backlog/ui/BacklogView.h"
#include "kit/WindowState.h"
#include "kit/ui/TextAndColor.h"
#include "model/TextHelpers.h"
#include "review/ui/DisclosureSection.h"
#include "support/BusyDay.h"
#include "support/LongNames.h"
#include "support/QStringPrinter.h"
#include "support/TextFit.h"
#include "support/TodayScreenChecks.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <functional>
#include <map>

// Every sidebar destination and every sheet over a busy day, at the window's default and minimum
// sizes (and the common 1280 × 800 between them): no text is shown shorter than it is, nothing is
// cut off by a container that cannot scroll, and no two rows of a list overlap.
namespace {

class ScreenFitTest : public WindowFixture
{
public:
    void SetUp() override
    {
        WindowFixture::SetUp();
        fillABusyDay(*this);
        showWindow();
    }

    void resizeWindow(QSize size)
    {
        window->resize(size);
        settle();
        ASSERT_EQ(window->size(), size);
    }

    void choose(TodaySidebarItem item)
    {
        auto *row = window->findChild<QWidget *>(QStringLiteral("sidebar.row.") + SidebarModel::rawValue(item));
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton);
        settle();
        ASSERT_EQ(windowState->selectedSidebarItem(), item);
    }

    // Opens the replanning banner's candidate list, as a user looking for what to drop does.
    ReplanningSupportView *openTheBanner()
    {
        auto *banner = window->findChild<ReplanningSupportView *>();
        if (!banner || !banner->isVisible())
            return nullptr;
        if (banner->toggleButton()->text() == QStringLiteral("候補を見る"))
            QTest::mouseClick(banner->toggleButton(), Qt::LeftButton);
        settle();
        return banner;
    }

    void expectEverythingFits(const QWidget *top, const QString &step)
    {
        const QStringList problems = everythingNotFitting(top);
        EXPECT_TRUE(problems.isEmpty()) << step.toStdString() << ":\n  "
                                        << problems.join(QStringLiteral("\n  ")).toStdString();
    }

    // The planning sheet's "今日の時間の流れ" is wholly in view without scrolling: beside the sections
    // above it where the sheet is wide, scrolled up to where it is not.
    void expectTheDayFlowInView(const QDialog *sheet, const QString &step)
    {
        auto *heading = sheet->findChild<QWidget *>(QStringLiteral("planning.flowHeading"));
        if (!heading)
            return;
        EXPECT_TRUE(QRegion(heading->rect()).subtracted(heading->visibleRegion()).isEmpty())
            << step.toStdString() << " " << sheet->width() << "×" << sheet->height();
    }

    // Each destination in turn at one window size; on Today, the banner both closed and open.
    void checkEveryDestination(const QString &size)
    {
        for (const TodaySidebarItem item : SidebarModel::kItems) {
            choose(item);
            const QString step = size + QLatin1Char(' ') + SidebarModel::rawValue(item);
            expectEverythingFits(window.get(), step);
            if (item != TodaySidebarItem::today)
                continue;
            ReplanningSupportView *banner = openTheBanner();
            ASSERT_TRUE(banner) << step.toStdString();
            ASSERT_EQ(banner->findChildren<QWidget *>(QStringLiteral("replanning.row")).size(), 7);
            expectEverythingFits(window.get(), step + QStringLiteral(" with the banner open"));
            // The day's own rows stay in view beside the open banner: two of them at least.
            auto *timeline = window->findChild<QAbstractScrollArea *>(QStringLiteral("today.timeline"));
            ASSERT_TRUE(timeline);
            EXPECT_GE(timeline->viewport()->height(), 2 * TaskRow::kHeight) << step.toStdString();
            QTest::mouseClick(banner->toggleButton(), Qt::LeftButton);
            settle();
        }
    }

    // Each sheet in turn, at the size it opens with and at its minimum size, with its collapsed
    // sections open.
    void checkEverySheet(const QString &size)
    {
        for (const auto &[name, show] : kEverySheetOfTheWindow) {
            ((*windowState).*show)(true);
            settle();
            QDialog *sheet = window->openSheet();
            ASSERT_TRUE(sheet) << name;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, kHangGuardMs));
            for (DisclosureSection *section : sheet->findChildren<DisclosureSection *>())
                section->setExpanded(true);
            settle();
            const QString step = size + QStringLiteral(" sheet ") + QLatin1String(name);
            expectEverythingFits(sheet, step);
            expectTheDayFlowInView(sheet, step);
            sheet->resize(sheet->minimumSize());
            settle();
            expectEverythingFits(sheet, step + QStringLiteral(" at its minimum size"));
            expectTheDayFlowInView(sheet, step + QStringLiteral(" at its minimum size"));
            ((*windowState).*show)(false);
            // The settings stay a moment for a sheet that may follow them.
            ASSERT_TRUE(QTest::qWaitFor([this] { return !window->openSheet(); }, kHangGuardMs)) << name;
        }
    }
};

} // namespace

TEST_F(ScreenFitTest, EveryScreenAtTheDefaultSize)
{
    resizeWindow({1440, 900});
    checkEveryDestination(QStringLiteral("1440×900"));
    checkEverySheet(QStringLiteral("1440×900"));
}

TEST_F(ScreenFitTest, EveryScreenAt1280By800)
{
    resizeWindow({1280, 800});
    checkEveryDestination(QStringLiteral("1280×800"));
}

TEST_F(ScreenFitTest, EveryScreenAtTheMinimumSize)
{
    resizeWindow(window->minimumSize());
    checkEveryDestination(QStringLiteral("minimum"));
    checkEverySheet(QStringLiteral("minimum"));
}
// On a laptop's screens and at the minimum size, on a closed day (the widest day buttons), without
// and with a task selected (the inspector open): everything fits, the title shows the day (and the
// weekday too without the inspector), and every row's controls are in view with no horizontal
// scroll bar.
TEST_F(ScreenFitTest, TheTodayScreenOnALaptop)
{
    closeTheDay(*this);
    const QUuid selected = taskNamed(QStringLiteral("資料のレビュー"))->id();
    for (const QSize size : {QSize(1280, 800), QSize(1366, 768), window->minimumSize()}) {
        resizeWindow(size);
        for (const bool inspector : {false, true}) {
            if (inspector)
                root->day().setSelectedTaskID(selected);
            windowState->setInspectorVisible(inspector);
            settle();
            const QString step = QStringLiteral("%1×%2%3")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(inspector ? QStringLiteral(" with the inspector") : QString());
            expectEverythingFits(window.get(), step);
            const QStringList problems = todayScreenProblems(window.get());
            EXPECT_TRUE(problems.isEmpty())
                << step.toStdString() << ":\n  " << problems.join(QStringLiteral("\n  ")).toStdString();
            // Beside the sidebar alone there is room for the whole title, weekday included.
            auto *title = window->findChild<ElidedLabel *>(QStringLiteral("summary.title"));
            ASSERT_TRUE(title);
            if (!inspector) {
                EXPECT_EQ(title->shownText(), title->text()) << step.toStdString();
            }
        }
    }
}

namespace {

// The Today screen swept through the widths of laptop screens, in one window resized from width to
// width: every 20 px from the minimum to 1600 and the common 1366 exactly, at heights from 720 to
// 900, with the inspector closed and open, on a day not yet started, then running, then closed.
class TodayScreenSweepTest : public WindowFixture
{
public:
    // Titles long enough to fill any title column, as a planned day has them.
    void planADayOfLongTitles()
    {
        const QString titles[] = {
            QStringLiteral("四半期の振り返り資料をまとめて関係者全員に共有し、来期の目標設定に向けた論点を整理する"),
            QStringLiteral("Prepare the quarterly review deck and share it with every stakeholder"),
            QStringLiteral("取引先への見積書の送付"),
            QStringLiteral("新しい提案資料の構成を考えて、週明けの定例で議論できるところまで下書きを進める"),
        };
        double order = 0;
        for (const QString &title : titles)
            addTask(title, 45, order++)->setFirstAction(QStringLiteral("見出しだけ並べる"));
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("test")));
    }

    // Every width and state of the sweep at this state of the day; each problem with its place.
    QStringList sweep(const QString &day)
    {
        std::vector<int> widths;
        for (int width = MainWindow::kMinimumWidth; width <= 1600; width += 20)
            widths.push_back(width);
        widths.push_back(1366);
        const int heights[] = {720, 768, 800, 900};
        QStringList problems;
        for (const bool inspector : {false, true}) {
            if (inspector)
                root->day().setSelectedTaskID(root->day().todayTasks().front()->id());
            windowState->setInspectorVisible(inspector);
            for (size_t i = 0; i < widths.size(); ++i) {
                const QSize size(widths[i], heights[i % std::size(heights)]);
                window->resize(size);
                settle();
                const QString step = QStringLiteral("%1 %2×%3%4")
                                         .arg(day)
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(inspector ? QStringLiteral(" with the inspector") : QString());
                if (window->size() != size)
                    problems << step
                            + QStringLiteral(": the window is %1×%2").arg(window->width()).arg(window->height());
                for (const QString &problem : todayScreenProblems(window.get()) + everythingNotFitting(window.get()))
                    problems << step + QStringLiteral(": ") + problem;
            }
        }
        return problems;
    }
};

} // namespace

TEST_F(TodayScreenSweepTest, EveryLaptopWidthShowsTheWholeDateAndReadableTitles)
{
    planADayOfLongTitles();
    showWindow();
    QStringList problems = sweep(QStringLiteral("not started"));
    // The three day forms: each asks the summary bar for a different width.
    ASSERT_EQ(window->findChild<SummaryBar *>()->presentation().dayForm, DayButtonsForm::notStarted);

    startDay();
    root->execution().start(root->day().todayTasks().at(1));
    tick(25 * 60);
    settle();
    ASSERT_EQ(window->findChild<SummaryBar *>()->presentation().dayForm, DayButtonsForm::started);
    problems += sweep(QStringLiteral("running"));

    closeTheDay(*this);
    settle();
    ASSERT_EQ(window->findChild<SummaryBar *>()->presentation().dayForm, DayButtonsForm::closed);
    problems += sweep(QStringLiteral("closed"));
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " problems:\n  "
                                    << problems.mid(0, 40).join(QStringLiteral("\n  ")).toStdString();
}

// At 1366 × 768, the commonest laptop screen, the inspector open on a closed day: the sidebar
// folds, since beside it the titles would keep less than their minimum.
TEST_F(TodayScreenSweepTest, TheSidebarFoldsBesideTheInspectorAt1366)
{
    planADayOfLongTitles();
    closeTheDay(*this);
    showWindow();
    window->resize(1366, 768);
    root->day().setSelectedTaskID(root->day().todayTasks().front()->id());
    windowState->setInspectorVisible(true);
    settle();
    EXPECT_TRUE(window->isSidebarFolded());
    EXPECT_FALSE(window->sidebarColumn()->isVisible());
    EXPECT_EQ(window->todayPane()->width(), 1366 - MainWindow::kInspectorWidth - 1);
    // Closing the inspector brings the sidebar back, beside which there is room again.
    windowState->setInspectorVisible(false);
    settle();
    EXPECT_FALSE(window->isSidebarFolded());
    EXPECT_TRUE(window->sidebarColumn()->isVisible());
}

// The review's left column scrolls for what it holds, no further: collapsed, its tiles, summary and
// two section headers fit the sheet as it opens.
TEST_F(ScreenFitTest, TheReviewColumnScrollsOnlyForWhatItHolds)
{
    windowState->setShowingReview(true);
    settle();
    QDialog *sheet = window->openSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, kHangGuardMs));
    settle();
    auto *scroll = sheet->findChild<QScrollArea *>(QStringLiteral("review.scroll"));
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    for (DisclosureSection *section : sheet->findChildren<DisclosureSection *>())
        section->setExpanded(true);
    settle();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

namespace {

// The backlog swept through every width from the minimum to 1600 (and 1366), with the inspector
// closed and open, over items with long names: a long project beside a long tag, a long tag among
// short ones, two long tags, and many short tags. Each row's tag chips show their tag whole, or its
// beginning cut with "…", never less than the text they show (a chip narrower than its text cut it
// at both ends); the tags that do not fit give way to a "+n" that counts them and names them.
class BacklogRowSweepTest : public WindowFixture
{
public:
    std::map<QString, QString> tagNames; // by the chip's object name
    std::map<QString, BacklogItem *> itemsByRow;
    QUuid longProject;

    TagItem *tag(const QString &name)
    {
        auto *tag = root->modelContext().insert(std::make_unique<TagItem>(name));
        tagNames[QStringLiteral("backlogRow.tag.") + uuidText(tag->id())] = name;
        return tag;
    }

    void fillTheBacklog()
    {
        ModelContext &store = root->modelContext();
        auto *longProjectItem = store.insert(std::make_unique<ProjectItem>(LongNames::kProject));
        longProject = longProjectItem->id();
        auto *shortProject = store.insert(std::make_unique<ProjectItem>(QStringLiteral("家事")));
        const QUuid longTag = tag(LongNames::kTag)->id();
        const QUuid otherLongTag =
            tag(QStringLiteral("もう一つの長いタグ名：来月の展示会に向けた準備と出展物の確認作業"))->id();
        QList<QUuid> shortTags;
        for (const char *name : {"急ぎ", "買い物", "連絡", "集中", "外出", "電話", "読書"})
            shortTags << tag(QString::fromUtf8(name))->id();
        const auto add = [&](const QString &title, const ProjectItem *project, const QList<QUuid> &tags) {
            clock.advanceSeconds(1);
            auto *item = store.insert(
                std::make_unique<BacklogItem>(title, QString(), QStringLiteral("目次だけ書き出す"), 25,
                                              project ? OptionalUuid(project->id()) : OptionalUuid(), tags));
            itemsByRow[QStringLiteral("row.backlog.") + uuidText(item->id())] = item;
        };
        add(LongNames::kTitle, longProjectItem, {longTag});
        add(QStringLiteral("週次レポートの作成"), shortProject, {shortTags[0], longTag, shortTags[1]});
        add(QStringLiteral("展示会の準備"), nullptr, {longTag, otherLongTag, shortTags[2], shortTags[3]});
        add(QStringLiteral("身の回りの片付け"), shortProject, shortTags);
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("test")));
    }

    // Every problem of every row's tags at the window's present size.
    QStringList tagProblems(const QString &step)
    {
        QStringList problems;
        int rows = 0;
        for (BacklogRow *row : window->findChildren<BacklogRow *>()) {
            const auto item = itemsByRow.find(row->objectName());
            if (!row->isVisible() || item == itemsByRow.end())
                continue;
            ++rows;
            const QString where = step + QStringLiteral(" \"") + item->second->title().left(8) + QStringLiteral("\": ");
            qsizetype shown = 0;
            for (const QPushButton *chip : row->findChildren<QPushButton *>()) {
                const auto name = tagNames.find(chip->objectName());
                if (!chip->isVisible() || name == tagNames.end())
                    continue;
                ++shown;
                const QString text = chip->text();
                const QString whole = plainMnemonicText(name->second);
                const bool cut = text != whole;
                if (cut && !(text.endsWith(QChar(0x2026)) && whole.startsWith(text.chopped(1))))
                    problems << where + QStringLiteral("a chip shows \"%1\" of \"%2\"").arg(text, whole.left(12));
                // The text and the chip's own padding within its width.
                QStyleOptionButton option;
                option.initFrom(chip);
                const int needed = chip->style()
                                       ->sizeFromContents(QStyle::CT_PushButton, &option,
                                                          chip->fontMetrics().size(Qt::TextShowMnemonic, text), chip)
                                       .width();
                if (chip->width() < needed)
                    problems << where
                            + QStringLiteral("the chip \"%1\" is %2 px for %3 px")
                                  .arg(text.left(12))
                                  .arg(chip->width())
                                  .arg(needed);
                if (cut && chip->toolTip().indexOf(name->second) < 0)
                    problems << where + QStringLiteral("the cut chip \"%1\" does not name its tag").arg(text.left(12));
                const QRect inRow(chip->mapTo(row, QPoint()), chip->size());
                if (!row->rect().adjusted(BacklogRow::kPadding - 1, 0, -BacklogRow::kPadding + 1, 0).contains(inRow))
                    problems << where
                            + QStringLiteral("the chip \"%1\" lies at x %2 to %3 of a row %4 px wide")
                                  .arg(text.left(12))
                                  .arg(inRow.left())
                                  .arg(inRow.right())
                                  .arg(row->width());
            }
            // The project shows its name, or its beginning cut with "…".
            if (const OptionalUuid projectID = item->second->projectId()) {
                const auto *project = row->findChild<ElidedLabel *>(QStringLiteral("backlogRow.project"));
                const QString name = *projectID == longProject ? LongNames::kProject : QStringLiteral("家事");
                const QString projectShown = project && project->isVisible() ? project->shownText() : QString();
                const bool whole = projectShown == name;
                if (!whole
                    && !(projectShown.size() >= 2 && projectShown.endsWith(QChar(0x2026))
                         && name.startsWith(projectShown.chopped(1))))
                    problems << where + QStringLiteral("the project shows \"%1\"").arg(projectShown);
            }
            const qsizetype hidden = item->second->tagIDs().size() - shown;
            auto *more = row->findChild<QLabel *>(QStringLiteral("backlogRow.moreTags"));
            const bool moreShown = more && more->isVisible();
            if (hidden > 0 && (!moreShown || more->text() != QStringLiteral("+%1").arg(hidden)))
                problems << where
                        + QStringLiteral("%1 of %2 tags shown, and %3")
                              .arg(shown)
                              .arg(item->second->tagIDs().size())
                              .arg(moreShown ? QStringLiteral("\"%1\"").arg(more->text())
                                             : QStringLiteral("no \"+n\""));
            if (hidden == 0 && moreShown)
                problems << where + QStringLiteral("every tag shown, and \"%1\" besides").arg(more->text());
        }
        if (rows != int(itemsByRow.size()))
            problems << step + QStringLiteral(": %1 rows of %2 in view").arg(rows).arg(itemsByRow.size());
        return problems;
    }
};

} // namespace

TEST_F(BacklogRowSweepTest, LongTagsAreCutAtTheirEndOrCountedAtEveryWidth)
{
    fillTheBacklog();
    showWindow();
    auto *backlog = window->findChild<QWidget *>(QStringLiteral("sidebar.row.")
                                                 + SidebarModel::rawValue(TodaySidebarItem::backlog));
    ASSERT_TRUE(backlog);
    QTest::mouseClick(backlog, Qt::LeftButton);
    settle();
    ASSERT_EQ(windowState->selectedSidebarItem(), TodaySidebarItem::backlog);
    const QWidget *list = window->findChild<QWidget *>(QStringLiteral("backlog.list"));
    ASSERT_TRUE(list);
    std::vector<int> widths;
    for (int width = MainWindow::kMinimumWidth; width <= 1600; width += 20)
        widths.push_back(width);
    widths.push_back(1366);
    QStringList problems;
    for (const bool inspector : {false, true}) {
        if (inspector) {
            auto *view = window->findChild<BacklogView *>();
            ASSERT_TRUE(view);
            QWidget *first = view->row(itemsByRow.begin()->second->id());
            ASSERT_TRUE(first);
            QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, 6));
            settle();
            ASSERT_TRUE(view->isInspectorOpen());
        }
        for (const int width : widths) {
            window->resize(width, 768);
            settle();
            const QString step = QStringLiteral("%1 px%2").arg(width).arg(
                inspector ? QStringLiteral(" with the inspector") : QString());
            problems += tagProblems(step);
            // The rows' other parts too (the inspector's picker shows a long project's name in its
            // tooltip, as the backlog's own tests check).
            for (const QString &problem : everythingNotFitting(list))
                problems << step + QStringLiteral(": ") + problem;
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " problems:\n  "
                                    << problems.mid(0, 40).join(QStringLiteral("\n  ")).toStdString();
}

namespace {

// Every sidebar destination swept through the widths of the window, from the minimum to 1600 every
// 20 px and the common 1366, at heights of 720, 768 and 1000, over the busy day with long names
// among its projects, tags, routines and backlog: no screen cuts a text, hides a control where no
// scroll bar reaches it or overlaps two rows at a width between those the checks above pick. Today
// and the backlog are swept with their inspector closed and open.
class EveryScreenSweepTest : public ScreenFitTest
{
public:
    QUuid longTask;
    QUuid longItem;

    void addLongNames()
    {
        ModelContext &store = root->modelContext();
        auto *project = store.insert(std::make_unique<ProjectItem>(LongNames::kProject));
        auto *tag = store.insert(std::make_unique<TagItem>(LongNames::kTag));
        store.insert(std::make_unique<RoutineItem>(LongNames::kRoutine, 30, RecurrenceType::daily, 2));
        longItem = store
                       .insert(std::make_unique<BacklogItem>(LongNames::kTitle, QString(),
                                                             QStringLiteral("目次だけ書き出す"), 25,
                                                             OptionalUuid(project->id()), QList<QUuid>{tag->id()}))
                       ->id();
        TaskItem *task = addTask(LongNames::kTitle, 50, 20);
        longTask = task->id();
        task->setProjectId(project->id());
        task->setTagIDs({tag->id()});
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("test")));
        settle();
    }

    // Opens the destination's inspector over the task or item with the long names.
    bool openInspector(TodaySidebarItem item)
    {
        if (item == TodaySidebarItem::today) {
            root->day().setSelectedTaskID(longTask);
            windowState->setInspectorVisible(true);
            settle();
            return true;
        }
        if (item == TodaySidebarItem::backlog) {
            auto *view = window->findChild<BacklogView *>();
            QWidget *row = view ? view->row(longItem) : nullptr;
            if (!row)
                return false;
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 6));
            settle();
            return view->isInspectorOpen();
        }
        return false;
    }

    QStringList sweep(TodaySidebarItem item, bool inspector)
    {
        std::vector<int> widths;
        for (int width = MainWindow::kMinimumWidth; width <= 1600; width += 20)
            widths.push_back(width);
        widths.push_back(1366);
        const int heights[] = {720, 768, 1000};
        QStringList problems;
        for (size_t i = 0; i < widths.size(); ++i) {
            for (const int height : {heights[i % std::size(heights)], heights[(i + 1) % std::size(heights)]}) {
                const QSize size(widths[i], height);
                window->resize(size);
                settle();
                const QString step = QStringLiteral("%1 %2×%3%4")
                                         .arg(SidebarModel::rawValue(item))
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(inspector ? QStringLiteral(" with the inspector") : QString());
                if (window->size() != size)
                    problems << step
                            + QStringLiteral(": the window is %1×%2").arg(window->width()).arg(window->height());
                for (const QString &problem : everythingNotFitting(window.get()))
                    problems << step + QStringLiteral(": ") + problem;
            }
        }
        return problems;
    }
};

} // namespace

TEST_F(EveryScreenSweepTest, EveryDestinationFitsAtEveryWidth)
{
    addLongNames();
    QStringList problems;
    for (const TodaySidebarItem item : SidebarModel::kItems) {
        choose(item);
        problems += sweep(item, false);
        const bool hasInspector = item == TodaySidebarItem::today || item == TodaySidebarItem::backlog;
        if (hasInspector) {
            ASSERT_TRUE(openInspector(item)) << SidebarModel::rawValue(item).toStdString();
            problems += sweep(item, true);
            windowState->setInspectorVisible(false);
            settle();
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " problems:\n  "
                                    << problems.mid(0, 60).join(QStringLiteral("\n  ")).toStdString();
}
