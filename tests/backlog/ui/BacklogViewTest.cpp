#include "backlog/ui/BacklogView.h"
#include "app/shell/ui/MainWindow.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodayPane.h"
#include "backlog/BacklogOperations.h"
#include "backlog/ui/BacklogInspector.h"
#include "backlog/ui/BacklogRow.h"
#include "backlog/ui/BacklogRowList.h"
#include "kit/MotionSystem.h"
#include "kit/ui/ContentUnavailableView.h"
#include "kit/ui/InspectorInputs.h"
#include "model/TextHelpers.h"
#include "support/Announcements.h"
#include "support/EngineFixture.h"
#include "support/LongNames.h"
#include "support/PointerMenus.h"
#include "support/QStringPrinter.h"
#include "support/ScopedProcessState.h"
#include "support/StoreFixture.h"
#include "support/TabOrder.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Types text the way a keyboard (or an input method) delivers it, one character at a time.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void focusOut(QWidget *widget)
{
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &event);
}

// The backlog screen over a root with a small catalogue, motion reduced so that the inspector
// shows and hides at once.
class BacklogViewTest : public EngineFixture
{
public:
    // Declared before the view, so that it goes after it.
    ScopedMotionPolicy motionPolicy{AppMotionPolicy{true}};
    std::unique_ptr<BacklogView> view;
    ProjectItem *housework = nullptr;
    TagItem *urgent = nullptr;
    TagItem *shopping = nullptr;

    void SetUp() override
    {
        EngineFixture::SetUp();
        housework = root->modelContext().insert(std::make_unique<ProjectItem>(QStringLiteral("家事")));
        urgent = root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("急ぎ")));
        shopping = root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("買い物")));
    }

    void TearDown() override { view.reset(); }

    BacklogItem *addItem(const QString &title, OptionalUuid projectId = {}, QList<QUuid> tags = {})
    {
        clock.advanceSeconds(1); // each newer than the last
        return root->modelContext().insert(
            std::make_unique<BacklogItem>(title, QString(), QString(), 25, projectId, tags));
    }

    void show()
    {
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
        view = std::make_unique<BacklogView>(root->day(), root->backlog());
        view->resize(1000, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), kHangGuardMs));
        settle();
    }

    // Lets the coalesced change notifications and the fades finish.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        processEventsUntil([this] { return !view || view->inspectorColumn()->isVisible() == view->isInspectorOpen(); });
    }

    template<class T = QWidget>
    T *child(const QString &name)
    {
        T *found = view->findChild<T *>(name);
        EXPECT_TRUE(found) << s(name);
        return found;
    }

    BacklogRow *row(const BacklogItem *item)
    {
        BacklogRow *found = view->row(item->id());
        EXPECT_TRUE(found) << s(item->title());
        return found;
    }

    // Replaces the search text with what a user types.
    void searchFor(const QString &text)
    {
        auto *search = child<QLineEdit>(QStringLiteral("backlog.search"));
        search->clear();
        typeText(search, text);
        settle();
    }

    void click(QWidget *widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, 6));
        settle();
    }

    QStringList shownTitles()
    {
        QStringList titles;
        for (const QUuid &id : view->rowOrder()) {
            for (const BacklogItem *item : root->day().backlogItems.records()) {
                if (item->id() == id)
                    titles.append(item->title());
            }
        }
        return titles;
    }

    // The offscreen platform leaves no window active after a popup or a dialog: activates the view
    // again, as the window manager would.
    void refocusWindow()
    {
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), kHangGuardMs));
    }

    // Triggers a context-menu entry of a row the way the menu does.
    void chooseInContextMenu(BacklogRow *row, const QString &entry)
    {
        QMenu menu;
        row->populateContextMenu(&menu);
        for (QAction *action : menu.actions()) {
            if (action->text() == entry) {
                action->trigger();
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << s(entry);
    }
};

QString currentContent(BacklogView &view)
{
    const QWidget *list = view.list();
    const auto *stack = qobject_cast<const QStackedWidget *>(list->parentWidget());
    return stack->currentWidget()->objectName();
}

} // namespace

TEST_F(BacklogViewTest, QuickAddCreatesTheItemFirstAndIgnoresBlankTitles)
{
    addItem(QStringLiteral("古い項目"));
    show();
    auto *field = child<QLineEdit>(QStringLiteral("backlog.quickAdd"));
    auto *add = child<QPushButton>(QStringLiteral("backlog.add"));
    EXPECT_EQ(s(field->accessibleName()), "覚えておきたいタスク");
    EXPECT_FALSE(add->isEnabled());
    typeText(field, QStringLiteral("   "));
    EXPECT_FALSE(add->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(root->day().backlogItems.records().size(), 1u);

    field->clear();
    clock.advanceSeconds(60);
    typeText(field, QStringLiteral(" 牛乳を買う "));
    EXPECT_TRUE(add->isEnabled());
    click(add);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(shownTitles(), (QStringList{"牛乳を買う", "古い項目"}));
    EXPECT_FALSE(view->isInspectorOpen());

    clock.advanceSeconds(60);
    typeText(field, QStringLiteral("卵"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(shownTitles(), (QStringList{"卵", "牛乳を買う", "古い項目"}));
    view.reset();
    reopen();
    EXPECT_EQ(root->day().backlogItems.records().size(), 3u);
}

TEST_F(BacklogViewTest, SearchFollowsTheTypedTextAndShowsItsEmptyStates)
{
    auto *abc = addItem(QStringLiteral("abc を調べる"));
    addItem(QStringLiteral("洗濯"), housework->id());
    addItem(QStringLiteral("卵"), {}, {shopping->id()});
    abc->setFirstActionStorage(QStringLiteral("辞書を開く"));
    show();
    auto *search = child<QLineEdit>(QStringLiteral("backlog.search"));
    EXPECT_EQ(s(search->accessibleName()), "バックログを検索");
    const struct
    {
        const char *typed;
        QStringList shown;
        const char *content;
    } cases[] = {
        {"", {"卵", "洗濯", "abc を調べる"}, "backlog.list"},
        {"ABC", {"abc を調べる"}, "backlog.list"},
        {"家事", {"洗濯"}, "backlog.list"},
        {"買い物", {"卵"}, "backlog.list"},
        {"辞書", {}, "backlog.noResults"},
        {"  該当なし ", {}, "backlog.noResults"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        search->clear();
        typeText(search, QString::fromUtf8(c.typed));
        settle();
        EXPECT_EQ(s(currentContent(*view)), c.content);
        if (QString::fromUtf8(c.content) == QStringLiteral("backlog.list")) {
            EXPECT_EQ(shownTitles(), c.shown);
        }
    }
    // The search text as typed, spaces included.
    EXPECT_EQ(s(child<ContentUnavailableView>(QStringLiteral("backlog.noResults"))->title()),
              "「  該当なし 」に一致する項目はありません");

    // With nothing in the backlog its own state shows, whatever the search.
    for (BacklogItem *item : std::vector<BacklogItem *>(root->day().backlogItems.records()))
        root->backlog().deleteBacklogItem(item);
    settle();
    EXPECT_EQ(s(currentContent(*view)), "backlog.empty");
    auto *empty = child<ContentUnavailableView>(QStringLiteral("backlog.empty"));
    EXPECT_EQ(s(empty->title()), "バックログは空です");
    EXPECT_EQ(s(empty->description()), "今日やる日をまだ決めないタスクを追加できます。");
}

TEST_F(BacklogViewTest, RowClicksOpenSwitchAndCloseTheInspector)
{
    BacklogItem *milk = addItem(QStringLiteral("牛乳"));
    BacklogItem *eggs = addItem(QStringLiteral("卵"));
    BacklogItem *bread = addItem(QStringLiteral("パン"));
    show();
    EXPECT_FALSE(view->inspectorColumn()->isVisible());

    click(row(milk));
    EXPECT_TRUE(view->inspectorColumn()->isVisible());
    EXPECT_EQ(view->inspector()->width(), BacklogInspector::kWidth);
    EXPECT_GE(child(QStringLiteral("backlog.main"))->width(), BacklogView::kMainColumnMinimumWidth);
    EXPECT_EQ(view->inspector()->item(), milk);
    EXPECT_TRUE(row(milk)->isSelected());

    click(row(eggs)); // switches
    EXPECT_EQ(view->inspector()->item(), eggs);
    EXPECT_FALSE(row(milk)->isSelected());
    click(row(eggs)); // a second click closes
    EXPECT_FALSE(view->isInspectorOpen());
    EXPECT_FALSE(view->selectedItemID().has_value());
    EXPECT_FALSE(view->inspectorColumn()->isVisible());

    // The close button and Escape from inside a field close it.
    click(row(eggs));
    auto *close = child<QToolButton>(QStringLiteral("backlogInspector.close"));
    EXPECT_EQ(s(close->toolTip()), "バックログ詳細を閉じる");
    EXPECT_EQ(s(close->accessibleName()), "バックログ詳細を閉じる");
    click(close);
    EXPECT_FALSE(view->isInspectorOpen());
    for (const char *field : {"backlogInspector.note", "backlogInspector.firstAction"}) {
        SCOPED_TRACE(field);
        click(row(eggs));
        QTest::keyClick(child(QString::fromLatin1(field)), Qt::Key_Escape);
        settle();
        EXPECT_FALSE(view->isInspectorOpen());
    }

    // A row action on another item leaves the inspector; on the selected one it closes it.
    click(row(eggs));
    chooseInContextMenu(row(bread), QStringLiteral("削除"));
    EXPECT_TRUE(view->isInspectorOpen());
    EXPECT_EQ(view->inspector()->item(), eggs);
    chooseInContextMenu(row(eggs), QStringLiteral("明日へ追加"));
    EXPECT_FALSE(view->isInspectorOpen());
    EXPECT_EQ(shownTitles(), QStringList{"牛乳"});
    EXPECT_EQ(s(windowState->feedbackMessage().value_or(QString())), "「卵」を明日へ移しました");

    // An item removed elsewhere leaves the open inspector on its placeholder.
    click(row(milk));
    root->modelContext().remove(milk);
    settle();
    EXPECT_TRUE(view->isInspectorOpen());
    EXPECT_EQ(view->inspector()->item(), nullptr);
    EXPECT_EQ(s(child<ContentUnavailableView>(QStringLiteral("backlogInspector.empty"))->title()),
              "タスクを選択してください");
}

// A tag's name shows on its chip and in the tag menu as typed: an "&" in it is no mnemonic.
TEST_F(BacklogViewTest, TagNamesShowAsTypedOnChipsAndInTheMenu)
{
    shopping->setName(QStringLiteral("R&D"));
    urgent->setName(QStringLiteral("Q&A"));
    BacklogItem *eggs = addItem(QStringLiteral("卵"), housework->id(), {shopping->id()});
    show();
    auto *chip = row(eggs)->findChild<QPushButton *>(QStringLiteral("backlogRow.tag.") + uuidText(shopping->id()));
    ASSERT_TRUE(chip);
    EXPECT_TRUE(QKeySequence::mnemonic(chip->text()).isEmpty()) << chip->text().toStdString();
    EXPECT_EQ(chip->text(), QStringLiteral("R&&D"));
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("卵のタグ「R&D」"));
    const QList<QAction *> entries = row(eggs)->tagMenuButton()->menu()->actions();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.at(0)->text(), QStringLiteral("Q&&A"));
}

// In the inspector a 40-character title shows from its first character, a 40-character tag is
// cut at its end with "…" in its chip and whole in its tooltip and accessible name, and the
// project's whole name is the picker's tooltip.
TEST_F(BacklogViewTest, LongNamesShowTheirBeginningInTheInspector)
{
    housework->setName(LongNames::kProject);
    shopping->setName(LongNames::kTag);
    BacklogItem *item = addItem(LongNames::kTitle, housework->id(), {shopping->id()});
    BacklogItem *other = addItem(QStringLiteral("牛乳"));
    show();
    for (BacklogItem *shown : {item, other, item}) {
        click(row(shown));
        ASSERT_EQ(view->inspector()->item(), shown);
        if (shown == other)
            continue;
        EXPECT_TRUE(LongNames::showsItsBeginning(
            child(QStringLiteral("backlogInspector.titleField"))->findChild<QLineEdit *>(), LongNames::kTitle));
        EXPECT_TRUE(LongNames::elidesAtItsEnd(
            child<QPushButton>(QStringLiteral("backlogInspector.tag.") + uuidText(shopping->id())), LongNames::kTag));
        EXPECT_EQ(child(QStringLiteral("backlogInspector.project"))->toolTip(), LongNames::kProject);
    }
    // The title is cut at its end with "…", not through a character; edited and left for the next
    // field, it shows from its start again.
    QLineEdit *field = child<InspectorTextField>(QStringLiteral("backlogInspector.titleField"))->lineEdit();
    EXPECT_TRUE(LongNames::drawsItsStartCutWithAnEllipsis(field));
    refocusWindow();
    field->setFocus(Qt::MouseFocusReason);
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("X"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(item->title(), LongNames::kTitle + QStringLiteral("X"));
    child(QStringLiteral("backlogInspector.firstAction"))->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_TRUE(LongNames::showsItsBeginning(field, item->title()));
    EXPECT_TRUE(LongNames::drawsItsStartCutWithAnEllipsis(field));
}

// In a narrow row a long tag's chip is cut at its end with "…" and names the whole tag and what
// a click does in its tooltip; the chips after it give way to "+n", which names them. A click on the
// cut chip still takes its tag off, and the rest come back into the row.
TEST_F(BacklogViewTest, TagsThatDoNotFitARowAreCutThenCounted)
{
    shopping->setName(LongNames::kTag);
    auto *errand = root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("電話")));
    BacklogItem *item = addItem(QStringLiteral("卵"), housework->id(), {urgent->id(), shopping->id(), errand->id()});
    show();
    view->resize(520, 700);
    settle();
    const auto chip = [&](const TagItem *tag) {
        return row(item)->findChild<QPushButton *>(QStringLiteral("backlogRow.tag.") + uuidText(tag->id()));
    };
    ASSERT_TRUE(chip(urgent) && chip(shopping) && chip(errand));
    EXPECT_EQ(s(chip(urgent)->text()), "急ぎ");
    EXPECT_TRUE(chip(shopping)->isVisible());
    EXPECT_TRUE(chip(shopping)->text().endsWith(QChar(0x2026))) << s(chip(shopping)->text());
    EXPECT_TRUE(LongNames::kTag.startsWith(chip(shopping)->text().chopped(1)));
    EXPECT_EQ(chip(shopping)->toolTip(), LongNames::kTag + QStringLiteral("\nタグを外す"));
    EXPECT_FALSE(chip(errand)->isVisible());
    auto *more = row(item)->findChild<QLabel *>(QStringLiteral("backlogRow.moreTags"));
    ASSERT_TRUE(more && more->isVisible());
    EXPECT_EQ(s(more->text()), "+1");
    EXPECT_EQ(s(more->toolTip()), "電話");
    EXPECT_EQ(s(more->accessibleName()), "ほかのタグ1件：電話");
    // Every part lies within the row, side by side.
    const QRect line = row(item)->rect().adjusted(BacklogRow::kPadding, 0, -BacklogRow::kPadding, 0);
    for (const QWidget *part : {static_cast<const QWidget *>(chip(urgent)),
                                static_cast<const QWidget *>(chip(shopping)), static_cast<const QWidget *>(more)}) {
        EXPECT_TRUE(line.contains(QRect(part->mapTo(row(item), QPoint()), part->size())));
    }
    EXPECT_LT(chip(shopping)->geometry().right(), more->geometry().left());

    click(chip(shopping));
    EXPECT_EQ(item->tagIDs(), (QList<QUuid>{urgent->id(), errand->id()}));
    EXPECT_TRUE(chip(errand)->isVisible());
    EXPECT_EQ(s(chip(errand)->text()), "電話");
    EXPECT_EQ(s(chip(errand)->toolTip()), "タグを外す");
    EXPECT_FALSE(row(item)->findChild<QLabel *>(QStringLiteral("backlogRow.moreTags"))->isVisible());
}

TEST_F(BacklogViewTest, RowChipsAndTagMenuToggleWithoutSelecting)
{
    BacklogItem *eggs = addItem(QStringLiteral("卵"), housework->id(), {shopping->id()});
    BacklogItem *milk = addItem(QStringLiteral("牛乳"));
    show();
    EXPECT_EQ(shownTitles(), (QStringList{"牛乳", "卵"}));
    auto *chip = row(eggs)->findChild<QPushButton *>(QStringLiteral("backlogRow.tag.") + uuidText(shopping->id()));
    ASSERT_TRUE(chip);
    EXPECT_EQ(s(chip->toolTip()), "タグを外す");
    clock.advanceSeconds(30);
    click(chip);
    EXPECT_FALSE(view->isInspectorOpen());
    EXPECT_TRUE(eggs->tagIDs().isEmpty());
    EXPECT_EQ(eggs->updatedAt(), clock.current());
    EXPECT_EQ(shownTitles(), (QStringList{"卵", "牛乳"})); // the stamp brings it to the top

    // The menu lists the tags not carried, in catalogue order; choosing one attaches it.
    QToolButton *menu = row(eggs)->tagMenuButton();
    EXPECT_EQ(s(menu->toolTip()), "タグを追加");
    // Whose button it is, the title in corner brackets as every control a row repeats has it.
    EXPECT_EQ(s(menu->accessibleName()), "「卵」にタグを追加");
    QStringList entries;
    for (const QAction *action : menu->menu()->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList{"急ぎ", "買い物"}));
    menu->menu()->actions().at(1)->trigger();
    settle();
    menu->menu()->actions().at(0)->trigger();
    settle();
    EXPECT_EQ(eggs->tagIDs(), (QList<QUuid>{shopping->id(), urgent->id()}));
    EXPECT_FALSE(row(eggs)->tagMenuButton()->isVisible());
    QStringList chips;
    for (const QPushButton *button : row(eggs)->findChildren<QPushButton *>()) {
        if (button->isVisibleTo(row(eggs)))
            chips.append(button->text());
    }
    EXPECT_EQ(chips, (QStringList{"急ぎ", "買い物"}));
    EXPECT_FALSE(view->isInspectorOpen());
    EXPECT_FALSE(row(milk)->isSelected());

    // The context menu's entries.
    QMenu context;
    row(milk)->populateContextMenu(&context);
    QStringList texts;
    for (const QAction *action : context.actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"今日へ追加", "明日へ追加", "-", "削除"}));
}

TEST_F(BacklogViewTest, ALongTitleTakesTwoLinesAndNoMore)
{
    BacklogItem *item = addItem(QStringLiteral("見出し").repeated(60));
    BacklogItem *shortOne = addItem(QStringLiteral("牛乳"));
    show();
    auto *title = row(item)->findChild<InspectorTextLabel *>(QStringLiteral("backlogRow.title"));
    auto *shortTitle = row(shortOne)->findChild<InspectorTextLabel *>(QStringLiteral("backlogRow.title"));
    ASSERT_TRUE(title && shortTitle);
    const int line = shortTitle->height();
    EXPECT_GE(title->height(), 2 * line - 2);
    EXPECT_LT(title->height(), 3 * line - 2);
    EXPECT_GT(row(item)->height(), row(shortOne)->height());
}

TEST_F(BacklogViewTest, InspectorEditsStampAsTheTableSaysAndReachTheStoreByAutosave)
{
    auto *archived = root->modelContext().insert(std::make_unique<ProjectItem>(QStringLiteral("旧案件")));
    archived->setIsArchived(true);
    BacklogItem *item = addItem(QStringLiteral("牛乳"), archived->id());
    show();
    root->modelContext().setAutosaveDelay(50);
    click(row(item));
    auto *project = child<QComboBox>(QStringLiteral("backlogInspector.project"));
    // The archived project is not offered and nothing is chosen.
    EXPECT_EQ(project->count(), 2);
    EXPECT_EQ(project->currentIndex(), -1);
    EXPECT_EQ(item->projectId(), archived->id());
    QLineEdit *estimate = child<DirectMinuteField>(QStringLiteral("backlogInspector.estimate"))->lineEdit();

    const struct
    {
        const char *edit;
        std::function<void()> act;
        bool stamps;
    } edits[] = {
        {"title",
         [&] {
             // The stored title shows from its start; the user types after its end.
             QLineEdit *title = child<InspectorTextField>(QStringLiteral("backlogInspector.titleField"))->lineEdit();
             title->end(false);
             typeText(title, QStringLiteral("と卵"));
         },
         false},
        {"estimate typed, focus left",
         [&] {
             estimate->selectAll();
             typeText(estimate, QStringLiteral("0"));
             focusOut(estimate);
         },
         false},
        {"estimate submitted", [&] { QTest::keyClick(estimate, Qt::Key_Return); }, true},
        {"first action", [&] { typeText(child(QStringLiteral("backlogInspector.firstAction")), QStringLiteral("店")); },
         true},
        {"note", [&] { typeText(child(QStringLiteral("backlogInspector.note")), QStringLiteral("二本")); }, true},
        {"project", [&] { Q_EMIT project->activated(1); }, true},
        {"tag", [&] { click(child(QStringLiteral("backlogInspector.tag.") + uuidText(urgent->id()))); }, true},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.edit);
        clock.advanceSeconds(60);
        const QDateTime before = item->updatedAt();
        e.act();
        settle();
        EXPECT_EQ(item->updatedAt(), e.stamps ? clock.current() : before);
        EXPECT_EQ(s(child<QLabel>(QStringLiteral("backlogInspector.updatedAt"))->text()),
                  s(inspectorFullDate(item->updatedAt())));
    }
    EXPECT_EQ(s(child<QLabel>(QStringLiteral("backlogInspector.createdAt"))->text()),
              s(inspectorFullDate(item->createdAt())));

    ASSERT_TRUE(processEventsUntil([this] { return !root->modelContext().hasChanges(); }));
    const QUuid id = item->id();
    const QUuid houseworkID = housework->id();
    const QUuid urgentID = urgent->id();
    const QDateTime stamped = item->updatedAt();
    view.reset();
    reopen();
    ASSERT_EQ(root->day().backlogItems.records().size(), 1u);
    const BacklogItem *stored = root->day().backlogItems.records().front();
    EXPECT_EQ(stored->id(), id);
    EXPECT_EQ(s(stored->title()), "牛乳と卵");
    EXPECT_EQ(stored->estimatedMinutes(), 1); // 0 raised on submit
    EXPECT_EQ(s(stored->firstAction()), "店");
    EXPECT_EQ(s(stored->note()), "二本");
    EXPECT_EQ(stored->projectId(), houseworkID);
    EXPECT_EQ(stored->tagIDs(), QList<QUuid>{urgentID});
    EXPECT_EQ(stored->updatedAt(), stamped);
}

TEST_F(BacklogViewTest, FirstActionKeepsInnerSpacesWhileTypedAndShowsTheStoredTextAfterwards)
{
    BacklogItem *item = addItem(QStringLiteral("日記"));
    show();
    click(row(item));
    auto *field = child<InspectorGrowingTextField>(QStringLiteral("backlogInspector.firstAction"));
    typeText(field, QStringLiteral("1 行だけ書く"));
    settle();
    EXPECT_EQ(s(item->firstAction()), "1 行だけ書く");
    EXPECT_EQ(s(field->text()), "1 行だけ書く");

    field->setText(QString());
    const struct
    {
        const char *name;
        std::function<void()> end;
    } endings[] = {
        {"focus leaves", [field] { focusOut(field); }},
        {"Return", [field] { QTest::keyClick(field, Qt::Key_Return); }},
    };
    for (const auto &e : endings) {
        SCOPED_TRACE(e.name);
        field->setText(QString());
        typeText(field, QStringLiteral("  x  "));
        settle();
        EXPECT_EQ(item->firstActionStorage(), QStringLiteral("x"));
        EXPECT_EQ(s(field->text()), "  x  "); // left alone while typing
        e.end();
        settle();
        EXPECT_EQ(s(field->text()), "x");
    }
    typeText(field, QStringLiteral(" "));
    field->selectAll();
    typeText(field, QStringLiteral("   "));
    focusOut(field);
    settle();
    EXPECT_FALSE(item->firstActionStorage().has_value());
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(BacklogViewTest, EveryControlHasAnAccessibleName)
{
    addItem(QStringLiteral("卵"), housework->id(), {shopping->id()});
    show();
    click(row(root->day().backlogItems.records().front()));
    for (QWidget *widget : view->findChildren<QWidget *>()) {
        const bool interactive = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractScrollArea *>(widget);
        if (!interactive || !widget->isVisibleTo(view.get()) || qobject_cast<QScrollArea *>(widget))
            continue;
        if (qobject_cast<QLineEdit *>(widget) && qobject_cast<QComboBox *>(widget->parentWidget()))
            continue;
        EXPECT_FALSE(widget->accessibleName().isEmpty() && widget->toolTip().isEmpty())
            << s(widget->objectName()) << " " << widget->metaObject()->className();
    }
}

// A long backlog: rows exist only for what is in view, and scrolling hands them on to the items
// that come into view instead of making more.
TEST_F(BacklogViewTest, ALongBacklogBuildsRowsOnlyForWhatIsInView)
{
    std::vector<BacklogItem *> items;
    for (int i = 0; i < 300; ++i)
        items.push_back(addItem(QStringLiteral("項目 %1").arg(i),
                                i % 3 == 0 ? OptionalUuid(housework->id()) : OptionalUuid{},
                                i % 4 == 0 ? QList<QUuid>{shopping->id()} : QList<QUuid>{}));
    items.back()->setFirstActionStorage(QStringLiteral("最初の一歩"));
    items.front()->setTitle(QStringLiteral("長い見出し").repeated(40));
    show();
    BacklogRowList *list = view->list();
    EXPECT_EQ(view->rowOrder().size(), 300);
    const qsizetype built = list->rowWidgets().size();
    EXPECT_LT(built, 30) << "a screenful of rows, not one per item";
    EXPECT_TRUE(row(items.back())); // the newest comes first
    EXPECT_FALSE(view->row(items.front()->id()));

    const auto expectRowsStackedInView = [&] {
        std::vector<const BacklogRow *> shown;
        for (const BacklogRow *r : list->rowWidgets()) {
            if (r->isVisibleTo(list))
                shown.push_back(r);
        }
        ASSERT_FALSE(shown.empty());
        std::sort(shown.begin(), shown.end(), [](const BacklogRow *a, const BacklogRow *b) { return a->y() < b->y(); });
        for (size_t i = 1; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i]->y(), shown[i - 1]->geometry().bottom() + 1 + BacklogRowList::kSpacing);
            EXPECT_GE(shown[i - 1]->height(), shown[i - 1]->heightForWidth(shown[i - 1]->width()));
        }
    };
    expectRowsStackedInView();

    // To the end of the list, a step at a time and then at once: the oldest item's row, at the
    // height its long title takes, with no more rows than before.
    for (int i = 0; i < 5; ++i)
        list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settle();
    BacklogRow *oldest = row(items.front());
    ASSERT_TRUE(oldest);
    EXPECT_TRUE(oldest->isVisible());
    EXPECT_LE(oldest->geometry().bottom(), list->viewport()->height());
    EXPECT_GT(oldest->height(), row(items[1])->height()) << "the two-line title";
    EXPECT_LE(list->rowWidgets().size(), built + 2) << "rows of other heights may fit one more";
    EXPECT_FALSE(view->row(items.back()->id()));
    expectRowsStackedInView();

    // A row handed on acts on its new item.
    chooseInContextMenu(row(items[1]), QStringLiteral("削除"));
    EXPECT_EQ(
        std::count(root->day().backlogItems.records().begin(), root->day().backlogItems.records().end(), items[1]), 0);
    EXPECT_EQ(root->day().backlogItems.records().size(), 299u);
}

// Typing in the search narrows and widens the list without making rows anew.
TEST_F(BacklogViewTest, TheSearchFiltersTheListWithoutRebuildingRows)
{
    for (int i = 0; i < 200; ++i)
        addItem(i % 10 == 0 ? QStringLiteral("牛乳 %1").arg(i) : QStringLiteral("項目 %1").arg(i));
    show();
    auto *search = child<QLineEdit>(QStringLiteral("backlog.search"));
    QList<QPointer<BacklogRow>> before;
    for (BacklogRow *r : view->list()->rowWidgets())
        before.append(r);
    typeText(search, QStringLiteral("牛乳"));
    settle();
    EXPECT_EQ(view->rowOrder().size(), 20);
    EXPECT_EQ(shownTitles().first(), QStringLiteral("牛乳 190"));
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(view->rowOrder().size(), 200);
    EXPECT_EQ(view->list()->rowWidgets().size(), before.size());
    for (const QPointer<BacklogRow> &r : before)
        EXPECT_TRUE(r) << "a row was made anew";
}

TEST_F(BacklogViewTest, ARowHandedToAnotherItemShowsAndActsOnThatItemsTags)
{
    BacklogItem *eggs = addItem(QStringLiteral("卵"), {}, {urgent->id(), shopping->id()});
    BacklogItem *milk = addItem(QStringLiteral("牛乳"), {}, {shopping->id()});
    show();
    auto *search = child<QLineEdit>(QStringLiteral("backlog.search"));
    const auto visibleChips = [](BacklogRow *r) {
        QStringList texts;
        for (const QPushButton *button : r->findChildren<QPushButton *>()) {
            if (button->isVisibleTo(r))
                texts.append(button->text());
        }
        return texts;
    };
    const auto menuEntries = [](BacklogRow *r) {
        QStringList texts;
        for (const QAction *action : r->tagMenuButton()->menu()->actions())
            texts.append(action->text());
        return texts;
    };
    BacklogRow *milksRow = row(milk);
    searchFor(QStringLiteral("牛乳"));
    // Typed over the selected search text: milk leaves the list as the eggs come back.
    search->selectAll();
    typeText(search, QStringLiteral("卵"));
    settle();
    ASSERT_EQ(row(eggs), milksRow) << "the row that showed milk now shows the eggs";
    EXPECT_EQ(visibleChips(milksRow), (QStringList{"急ぎ", "買い物"}));
    EXPECT_TRUE(menuEntries(milksRow).isEmpty());
    EXPECT_FALSE(milksRow->tagMenuButton()->isVisibleTo(milksRow));
    auto *urgentChip = milksRow->findChild<QPushButton *>(QStringLiteral("backlogRow.tag.") + uuidText(urgent->id()));
    ASSERT_TRUE(urgentChip);
    click(urgentChip);
    EXPECT_EQ(eggs->tagIDs(), (QList<QUuid>{shopping->id()}));
    EXPECT_EQ(milk->tagIDs(), (QList<QUuid>{shopping->id()}));

    // Back to milk, in whichever row: one chip, and the menu offers the tag it lacks.
    searchFor(QStringLiteral("牛乳"));
    BacklogRow *milkRow = row(milk);
    ASSERT_TRUE(milkRow);
    EXPECT_EQ(visibleChips(milkRow), (QStringList{"買い物"}));
    EXPECT_EQ(menuEntries(milkRow), (QStringList{"急ぎ"}));
    milkRow->tagMenuButton()->menu()->actions().at(0)->trigger();
    settle();
    EXPECT_EQ(milk->tagIDs(), (QList<QUuid>{shopping->id(), urgent->id()}));
    EXPECT_EQ(eggs->tagIDs(), (QList<QUuid>{shopping->id()}));
}

TEST_F(BacklogViewTest, TheSearchFindsItemsByTagsAndTitlesEditedOnTheOpenScreen)
{
    BacklogItem *eggs = addItem(QStringLiteral("卵"));
    addItem(QStringLiteral("牛乳"), {}, {shopping->id()});
    show();
    searchFor(QStringLiteral("買い物"));
    EXPECT_EQ(shownTitles(), (QStringList{"牛乳"}));

    // The tag attached from the row's menu while the list is whole.
    searchFor(QString());
    QAction *attach = nullptr;
    for (QAction *action : row(eggs)->tagMenuButton()->menu()->actions()) {
        if (action->text() == QStringLiteral("買い物"))
            attach = action;
    }
    ASSERT_TRUE(attach);
    clock.advanceSeconds(30);
    attach->trigger();
    settle();
    searchFor(QStringLiteral("買い物"));
    EXPECT_EQ(shownTitles(), (QStringList{"卵", "牛乳"}));

    // A title written into the item while the search shows it.
    eggs->setTitle(QStringLiteral("ゆで卵"));
    settle();
    searchFor(QStringLiteral("ゆで"));
    EXPECT_EQ(shownTitles(), (QStringList{"ゆで卵"}));
}

namespace {

// Chooses an entry of the menu that the next exec opens, with the keyboard as a user would.
void chooseInNextPopup(const QString &entry, bool *seen)
{
    QTimer::singleShot(0, [entry, seen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        *seen = true;
        for (QAction *action : menu->actions()) {
            if (action->text() == entry) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
}

// Answers the next modal dialog with the button of that text.
void answerNextDialog(const QString &button, QString *asked)
{
    QTimer::singleShot(0, [button, asked] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        *asked = box->text();
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
    });
}

} // namespace

TEST_F(BacklogViewTest, TheKeyboardMovesOpensAndActsOnRows)
{
    BacklogItem *milk = addItem(QStringLiteral("牛乳"));
    BacklogItem *eggs = addItem(QStringLiteral("卵"));
    BacklogItem *bread = addItem(QStringLiteral("パン"));
    show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), kHangGuardMs));
    BacklogRowList *list = view->list();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentItemID(), bread->id()) << "the first row";
    EXPECT_TRUE(row(bread)->isCurrent());

    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down); // stays on the last
    EXPECT_EQ(list->currentItemID(), milk->id());
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentItemID(), bread->id()) << "Home goes to the first row";
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentItemID(), milk->id()) << "End goes to the last row";
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentItemID(), eggs->id());
    EXPECT_TRUE(row(eggs)->isCurrent());
    EXPECT_FALSE(row(milk)->isCurrent());

    // Return opens the inspector on the row, a second Return closes it.
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    EXPECT_TRUE(view->isInspectorOpen());
    EXPECT_EQ(view->inspector()->item(), eggs);
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    EXPECT_FALSE(view->isInspectorOpen());

    // The Menu key and Shift+F10 open the row's context menu; after an entry the keys go on to
    // the list.
    const struct
    {
        const char *how;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } menuKeys[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier}, {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto &k : menuKeys) {
        SCOPED_TRACE(k.how);
        bool seen = false;
        chooseInNextPopup(QStringLiteral("明日へ追加"), &seen);
        QTest::keyClick(list, k.key, k.modifiers);
        settle();
        EXPECT_TRUE(seen);
        EXPECT_EQ(view->focusWidget(), list);
        refocusWindow();
        ASSERT_TRUE(list->currentItemID().has_value());
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_TRUE(list->currentItemID().has_value());
    }
    EXPECT_EQ(root->day().backlogItems.records().size(), 1u);
    EXPECT_TRUE(windowState->feedbackMessage().value_or(QString()).contains(QStringLiteral("明日")));

    // Delete asks first: キャンセル keeps the item, 削除 deletes it.
    BacklogItem *left = root->day().backlogItems.records().front();
    list->setCurrentItem(left->id());
    QString asked;
    answerNextDialog(QStringLiteral("キャンセル"), &asked);
    QTest::keyClick(list, Qt::Key_Delete);
    settle();
    EXPECT_EQ(s(asked), s(u'「' + left->title() + QStringLiteral("」を削除しますか？")));
    EXPECT_EQ(root->day().backlogItems.records().size(), 1u);
    EXPECT_EQ(view->focusWidget(), list);
    refocusWindow();
    asked.clear();
    answerNextDialog(QStringLiteral("削除"), &asked);
    QTest::keyClick(list, Qt::Key_Delete);
    settle();
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_TRUE(root->day().backlogItems.records().empty());
}

// An entry chosen from a row's menu without the menu's own keys (a screen reader's action)
// leaves the focus on the list, so that typed keys reach it.
TEST_F(BacklogViewTest, AMenuEntryChosenByAnActionLeavesTheFocusOnTheList)
{
    BacklogItem *milk = addItem(QStringLiteral("牛乳"));
    BacklogItem *eggs = addItem(QStringLiteral("卵"));
    show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), kHangGuardMs));
    child<QLineEdit>(QStringLiteral("backlog.search"))->setFocus();
    chooseInContextMenu(row(eggs), QStringLiteral("削除"));
    EXPECT_TRUE(view->list()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(view->list()->currentItemID(), milk->id());
}

// A deleted item's row just goes, and the list's focus moves on to another: what was deleted is
// spoken, from the row's menu (which asks nothing) and after the Delete key's question, and nothing
// when the question is cancelled.
TEST_F(BacklogViewTest, DeletingAnItemSaysWhichItWas)
{
    BacklogItem *milk = addItem(QStringLiteral("牛乳"));
    BacklogItem *eggs = addItem(QStringLiteral("卵"));
    BacklogItem *bread = addItem(QStringLiteral("パン"));
    show();
    refocusWindow();
    BacklogRowList *list = view->list();
    list->setFocus(Qt::TabFocusReason);
    SentAnnouncements sent(view.get());

    chooseInContextMenu(row(eggs), QStringLiteral("削除"));
    EXPECT_EQ(sent.take(), QStringList{"「卵」を削除しました"});

    const struct
    {
        const char *answer;
        BacklogItem *item;
        QStringList spoken;
    } keyCases[] = {
        {"キャンセル", bread, {}},
        {"削除", milk, {"「牛乳」を削除しました"}},
    };
    for (const auto &c : keyCases) {
        SCOPED_TRACE(c.answer);
        refocusWindow();
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentItem(c.item->id());
        QString asked;
        answerNextDialog(QString::fromUtf8(c.answer), &asked);
        QTest::keyClick(list, Qt::Key_Delete);
        settle();
        EXPECT_FALSE(asked.isEmpty());
        EXPECT_EQ(sent.take(), c.spoken);
    }
    EXPECT_EQ(shownTitles(), QStringList{"パン"});
}

// A row's menu opened with the pointer (a secondary click on the row, its tag button) is the menu of
// the row pointed at: after Escape the list's keyboard is on that row, not on the one it was on.
TEST_F(BacklogViewTest, AMenuOpenedByThePointerMovesTheKeyboardToItsRow)
{
    BacklogItem *milk = addItem(QStringLiteral("牛乳"));
    BacklogItem *eggs = addItem(QStringLiteral("卵"));
    show();
    BacklogRowList *list = view->list();
    const struct
    {
        const char *what;
        std::function<QWidget *()> target;
        Qt::MouseButton button;
    } cases[] = {
        {"a secondary click", [&]() -> QWidget * { return row(milk); }, Qt::RightButton},
        {"its tag button", [&]() -> QWidget * { return row(milk)->tagMenuButton(); }, Qt::LeftButton},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        refocusWindow();
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentItem(eggs->id());
        settle();
        ASSERT_TRUE(row(eggs)->isCurrent());
        QWidget *target = c.target();
        ASSERT_TRUE(target && target->isVisible());
        EXPECT_TRUE(escapeMenuOpenedByPointer(target, c.button));
        settle();
        EXPECT_EQ(list->currentItemID(), milk->id());
        EXPECT_EQ(view->focusWidget(), list);
        EXPECT_FALSE(view->isInspectorOpen()) << "a menu left with Escape opens nothing";
        refocusWindow();
        settle();
        EXPECT_TRUE(row(milk)->isCurrent());
        EXPECT_FALSE(row(eggs)->isCurrent());
    }
}

namespace {

// Asks for the context menu of the keyboard's control, as the Menu key does, and runs `inMenu` on
// the menu once it shows (which must close it). False when no menu showed.
bool openMenuFromTheKeyboard(QWidget *control, const std::function<void(QMenu *)> &inMenu)
{
    bool opened = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->activeAction())
            return;
        poll.stop();
        opened = true;
        inMenu(menu);
    });
    poll.start();
    const QPoint at = control->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &event);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, kHangGuardMs));
    return opened;
}

} // namespace

// The Menu key on a row's タグ button opens that row's menu; Escape gives the keyboard back to the
// button, with the list's keyboard on that row. An entry that takes the item away (明日へ追加)
// leaves the keyboard on the list, on the row that took the item's place, or the one before it
// when the item was the last, never on another row's button.
TEST_F(BacklogViewTest, TheMenuKeyOnATagButtonComesBackToItsRow)
{
    BacklogItem *milk = addItem(QStringLiteral("牛乳"));
    BacklogItem *eggs = addItem(QStringLiteral("卵"));
    BacklogItem *bread = addItem(QStringLiteral("パン"));
    show();
    refocusWindow();
    BacklogRowList *list = view->list();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(list->currentItemID(), bread->id());

    QToolButton *eggsTags = row(eggs)->tagMenuButton();
    eggsTags->setFocus(Qt::TabFocusReason);
    QString menuName;
    EXPECT_TRUE(openMenuFromTheKeyboard(eggsTags, [&](QMenu *menu) {
        menuName = menu->accessibleName();
        QTest::keyClick(menu, Qt::Key_Escape);
    }));
    settle();
    EXPECT_EQ(s(menuName), "「卵」の操作");
    EXPECT_EQ(view->focusWidget(), eggsTags);
    EXPECT_EQ(list->currentItemID(), eggs->id());

    const struct
    {
        const char *what;
        BacklogItem *moved;
        BacklogItem *landsOn;
    } leaving[] = {
        {"the middle item: the row that took its place", eggs, milk},
        {"the last item: the row before it", milk, bread},
    };
    for (const auto &c : leaving) {
        SCOPED_TRACE(c.what);
        // The item moved to tomorrow leaves the backlog's records.
        const QUuid moved = c.moved->id();
        const QUuid landsOn = c.landsOn->id();
        refocusWindow();
        QToolButton *tags = row(c.moved)->tagMenuButton();
        tags->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tags->hasFocus());
        EXPECT_TRUE(openMenuFromTheKeyboard(tags, [](QMenu *menu) {
            for (QAction *action : menu->actions()) {
                if (action->text() == QStringLiteral("明日へ追加")) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            menu->close();
        }));
        settle();
        ASSERT_FALSE(view->row(moved)) << "the item left the list";
        EXPECT_EQ(view->focusWidget(), list);
        EXPECT_EQ(list->currentItemID(), landsOn);
    }
}

// The whole window: a move to today from a row's context menu lands on Today with the new task
// selected; coming back shows a fresh backlog screen.
class BacklogInWindowTest : public BacklogViewTest
{
};

TEST_F(BacklogInWindowTest, MoveToTodayLandsOnTodayWithTheTaskSelected)
{
    startDay();
    addTask(QStringLiteral("既存"), 10, 0);
    BacklogItem *milk = addItem(QStringLiteral("牛乳"));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    windowState->setSelectedSidebarItem(TodaySidebarItem::backlog);
    MainWindow window(*root, *windowState);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    auto *screen = qobject_cast<BacklogView *>(window.destinations()->currentWidget());
    ASSERT_TRUE(screen);
    auto *search = screen->findChild<QLineEdit *>(QStringLiteral("backlog.search"));
    typeText(search, QStringLiteral("牛"));
    BacklogRow *milkRow = screen->row(milk->id());
    ASSERT_TRUE(milkRow);

    QMenu menu;
    milkRow->populateContextMenu(&menu);
    menu.actions().at(0)->trigger();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    TaskItem *task = taskNamed(QStringLiteral("牛乳"));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->sortOrder(), 1);
    EXPECT_EQ(windowState->selectedSidebarItem(), TodaySidebarItem::today);
    EXPECT_EQ(window.destinations()->currentIndex(), int(TodaySidebarItem::today));
    EXPECT_EQ(root->day().selectedTaskID(), task->id());
    EXPECT_TRUE(root->day().backlogItems.records().empty());
    EXPECT_EQ(s(windowState->feedbackMessage().value_or(QString())), "「牛乳」を今日へ移しました");
    const QWidget *taskRow = window.findChild<QWidget *>(QStringLiteral("row.task.") + uuidText(task->id()));
    ASSERT_TRUE(taskRow);
    EXPECT_TRUE(taskRow->isVisible());

    // Back on the backlog: a new screen with an empty search.
    windowState->setSelectedSidebarItem(TodaySidebarItem::backlog);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    auto *fresh = qobject_cast<BacklogView *>(window.destinations()->currentWidget());
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->findChild<QLineEdit *>(QStringLiteral("backlog.search"))->text().isEmpty());
    EXPECT_FALSE(fresh->isInspectorOpen());
}

// 今日へ追加 chosen from the keyboard in a row's menu: Today shows with the keyboard in its list, on
// the new task's row, not on the control Today had last or its first button.
TEST_F(BacklogInWindowTest, MoveToTodayFromTheKeyboardLeavesTheKeyboardOnTheNewRow)
{
    startDay();
    addTask(QStringLiteral("既存"), 10, 0);
    addItem(QStringLiteral("牛乳"));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    MainWindow window(*root, *windowState);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    window.tickTimer().stop();
    // Today has had the keyboard on a button of its own before.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kHangGuardMs));
    auto *review = window.findChild<QAbstractButton *>(QStringLiteral("summary.reviewPlan"));
    if (review && review->isVisible())
        review->setFocus(Qt::TabFocusReason);
    windowState->setSelectedSidebarItem(TodaySidebarItem::backlog);
    settle();
    auto *screen = qobject_cast<BacklogView *>(window.destinations()->currentWidget());
    ASSERT_TRUE(screen);
    BacklogRowList *list = screen->list();
    list->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(list->hasFocus());

    bool seen = false;
    chooseInNextPopup(QStringLiteral("今日へ追加"), &seen);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    settle();
    ASSERT_TRUE(seen);
    TaskItem *task = taskNamed(QStringLiteral("牛乳"));
    ASSERT_TRUE(task);
    ASSERT_EQ(window.destinations()->currentIndex(), int(TodaySidebarItem::today));
    TodayPane *today = window.todayPane();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.focusWidget() == today->list(); }, kHangGuardMs))
        << (window.focusWidget() ? window.focusWidget()->objectName().toStdString() : "no focus");
    EXPECT_EQ(root->day().selectedTaskID(), task->id());
    // The offscreen platform hands the activation back at its own pace.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kHangGuardMs));
    settle();
    ASSERT_TRUE(today->timelineRow(task->id()));
    EXPECT_TRUE(today->timelineRow(task->id())->isFocusMarked());
}

// The chosen row's inspector comes right after the list in the Tab order, before the tag buttons of
// the rows in view, which follow it in the order the rows show them; Shift+Tab goes back the same
// way.
TEST_F(BacklogViewTest, TabGoesFromTheListToTheInspectorBeforeTheRowsTags)
{
    addItem(QStringLiteral("卵"), housework->id(), {shopping->id()});
    BacklogItem *milk = addItem(QStringLiteral("牛乳"), {}, {urgent->id()});
    addItem(QStringLiteral("パン"), {}, {urgent->id(), shopping->id()});
    show();
    refocusWindow();
    BacklogRowList *list = view->list();
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    ASSERT_TRUE(view->isInspectorOpen());
    ASSERT_EQ(view->inspector()->item(), milk);

    const QList<QWidget *> round = tabRound(list);
    ASSERT_FALSE(round.isEmpty()) << "Tab comes back to the list";
    QString kinds;
    QList<QWidget *> rowControls;
    for (QWidget *w : round) {
        if (view->inspectorColumn()->isAncestorOf(w)) {
            kinds += u'i';
        } else if (list->isAncestorOf(w)) {
            kinds += u'r';
            rowControls << w;
        } else {
            kinds += u'f';
        }
    }
    // The inspector, then the rows' tags, then the fields above the list.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^i+r+f+$")).match(kinds).hasMatch()) << s(kinds);
    for (qsizetype i = 1; i < rowControls.size(); ++i) {
        const QPoint before = rowControls[i - 1]->mapTo(list, QPoint());
        const QPoint after = rowControls[i]->mapTo(list, QPoint());
        EXPECT_TRUE(before.y() < after.y() || (before.y() == after.y() && before.x() < after.x()))
            << s(rowControls[i]->accessibleName());
    }

    const qsizetype firstRow = kinds.indexOf(u'r');
    ASSERT_GT(firstRow, 0);
    round[firstRow]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(round[firstRow], Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), round[firstRow - 1]) << "back to the inspector's last control";
    round[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(round[0], Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), list);
}
