#include "settings/ui/RoutineManagerView.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/InspectorInputs.h"
#include "settings/RoutineManager.h"
#include "support/Announcements.h"
#include "support/ButtonOperations.h"
#include "support/EngineFixture.h"
#include "support/LongNames.h"
#include "support/QStringPrinter.h"
#include "support/StoreFixture.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The routine manager over a root on a temporary store. Edits reach the store only through the
// context's autosave, so each check of what was stored waits for it and reads a reopened store.
class RoutineManagerViewTest : public EngineFixture
{
public:
    std::unique_ptr<RoutineManagerView> view;

    void TearDown() override { view.reset(); }

    RoutineItem *addRoutine(const QString &title, RecurrenceType type = RecurrenceType::weekly, qint64 weekday = 4)
    {
        clock.advanceSeconds(1); // each one newer than the last
        return root->modelContext().insert(std::make_unique<RoutineItem>(title, 15, type, weekday));
    }

    void show()
    {
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
        root->modelContext().setAutosaveDelay(0); // what the row writes is stored on the next turn
        view = std::make_unique<RoutineManagerView>(root->day(), root->routineOperations(), false);
        view->resize(1000, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), kHangGuardMs));
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    RoutineManagerRow *row(const RoutineItem *routine) const { return view->row(routine->id()); }

    // Lets the autosave store what is pending, then reads the routine back from a reopened store.
    RoutineItem *stored(QUuid id)
    {
        view.reset();
        EXPECT_TRUE(processEventsUntil([this] { return !root->modelContext().hasChanges(); }));
        reopen();
        return root->routineOperations().routineWithId(id);
    }

    // Types text the way a keyboard or an input method delivers it, one character at a time.
    void type(QWidget *field, const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // Replaces the field's text the way a user does, one edit at a time.
    void retype(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        type(field, text);
    }
};

TEST_F(RoutineManagerViewTest, EmptyStateGivesWayToRowsOldestFirst)
{
    show();
    EXPECT_TRUE(view->showsEmptyState());
    const QStringList texts = [this] {
        QStringList all;
        for (const QLabel *label : view->findChildren<QLabel *>())
            all.append(label->text());
        return all;
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral("ルーチン管理")));
    EXPECT_TRUE(texts.contains(QStringLiteral("ルーチンはまだありません")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Todayのタスクからルーチン化できます。")));
    EXPECT_FALSE(view->findChild<QPushButton *>(QStringLiteral("routines.close")));

    RoutineItem *first = addRoutine(QStringLiteral("朝の整理"));
    RoutineItem *second = addRoutine(QStringLiteral("週報"));
    settle();
    EXPECT_FALSE(view->showsEmptyState());
    EXPECT_EQ(view->rowOrder(), (QList<QUuid>{first->id(), second->id()}));

    root->routineOperations().deleteRoutine(first);
    root->routineOperations().deleteRoutine(second);
    settle();
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_TRUE(view->rowOrder().isEmpty());
}

TEST_F(RoutineManagerViewTest, EstimateFieldStoresOnlyWholeMinutesAboveZero)
{
    const struct
    {
        const char *typed;
        qint64 stored;
    } cases[] = {{" 30 ", 30}, {"+15", 15}, {"0", 20}, {"-3", 20}, {"", 20}, {"4a", 20}, {"1.5", 20}};
    for (const auto &c : cases) {
        RoutineItem *routine = addRoutine(QStringLiteral("見積"));
        routine->setEstimatedMinutes(20);
        const QUuid id = routine->id();
        show();
        QLineEdit *field = row(routine)->estimateInput()->lineEdit();
        EXPECT_EQ(field->text(), QStringLiteral("20"));
        // One edit with the whole text, as a paste or an input method's commit delivers it.
        field->selectAll();
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString::fromUtf8(c.typed), Qt::NoModifier);
        if (*c.typed == '\0')
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed)); // never reset
        EXPECT_EQ(stored(id)->estimatedMinutes(), c.stored) << c.typed;
        root->routineOperations().deleteRoutine(root->routineOperations().routineWithId(id));
    }
}

TEST_F(RoutineManagerViewTest, EveryKeystrokeOfTheEstimateCommits)
{
    RoutineItem *routine = addRoutine(QStringLiteral("見積"));
    show();
    QLineEdit *field = row(routine)->estimateInput()->lineEdit();
    retype(field, QString());
    EXPECT_EQ(routine->estimatedMinutes(), 15);
    QTest::keyClick(field, Qt::Key_4);
    EXPECT_EQ(routine->estimatedMinutes(), 4);
    QTest::keyClick(field, Qt::Key_5);
    EXPECT_EQ(routine->estimatedMinutes(), 45);
    EXPECT_EQ(stored(routine->id())->estimatedMinutes(), 45);
}

// The view lives as long as the window: an estimate changed elsewhere (another screen, an import)
// must show in the field, or the next Return writes the old one back.
TEST_F(RoutineManagerViewTest, EstimateFieldFollowsAnEstimateChangedElsewhere)
{
    RoutineItem *routine = addRoutine(QStringLiteral("日報"));
    routine->setEstimatedMinutes(20);
    const QUuid id = routine->id();
    show();
    QLineEdit *field = row(routine)->estimateInput()->lineEdit();
    EXPECT_EQ(field->text(), QStringLiteral("20"));

    // Changed while the row is on screen.
    routine->setEstimatedMinutes(30);
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("30"));

    // Text that is no estimate stays while something else of the routine changes.
    retype(field, QStringLiteral("x"));
    routine->setTitle(QStringLiteral("日報を書く"));
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("x"));

    // Changed while the manager is out of view, then shown again.
    view->hide();
    root->routineOperations().routineWithId(id)->setEstimatedMinutes(45);
    settle();
    view->show();
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("45"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(stored(id)->estimatedMinutes(), 45);
}

TEST_F(RoutineManagerViewTest, HugeEstimateFlowsIntoAGeneratedTask)
{
    RoutineItem *routine = addRoutine(QStringLiteral("長い作業"), RecurrenceType::daily);
    const QUuid id = routine->id();
    show();
    retype(row(routine)->estimateInput()->lineEdit(), QStringLiteral("9223372036854775807"));
    ASSERT_EQ(stored(id)->estimatedMinutes(), std::numeric_limits<qint64>::max());

    root->lifecycle().generateRoutineTasks(at(15, 9));
    const TaskItem *task = nullptr;
    for (const TaskItem *t : root->day().tasks.records()) {
        if (t->routineId() == id)
            task = t;
    }
    ASSERT_TRUE(task);
    EXPECT_EQ(task->estimatedMinutes(), std::numeric_limits<qint64>::max());
    root->lifecycle().handleTick(at(15, 9)); // today's figures over the huge estimate
    EXPECT_GE(root->day().remainingEstimate(), 0);
}

TEST_F(RoutineManagerViewTest, DayTogglesStoreThePresentMask)
{
    RoutineItem *routine = addRoutine(QStringLiteral("水やり"), RecurrenceType::selectedWeekdays);
    routine->setWeekdayMask(std::nullopt);
    const QUuid id = routine->id();
    show();
    QPushButton *wednesday = row(routine)->dayToggle(4);
    ASSERT_TRUE(wednesday->isVisible());
    EXPECT_EQ(wednesday->text(), QStringLiteral("水"));
    EXPECT_EQ(wednesday->accessibleName(), QStringLiteral("「水やり」の水曜日"));
    EXPECT_FALSE(wednesday->isChecked());

    QTest::mouseClick(wednesday, Qt::LeftButton);
    EXPECT_TRUE(wednesday->isChecked());
    EXPECT_EQ(stored(id)->weekdayMask(), std::optional<qint64>(8));

    show();
    QTest::mouseClick(view->row(id)->dayToggle(4), Qt::LeftButton);
    EXPECT_EQ(stored(id)->weekdayMask(), std::optional<qint64>(0));
}

// A day toggle is a checkable button that shows the routine's day: a click, Space and an assistive
// technology's toggle action each flip the day once and leave the button checked as the day is. A
// day changed elsewhere shows as well.
TEST_F(RoutineManagerViewTest, DayTogglesActTheSameWhicheverWayTheyAreOperated)
{
    RoutineItem *routine = addRoutine(QStringLiteral("水やり"), RecurrenceType::selectedWeekdays);
    routine->setWeekdayMask(1);
    show();
    QPushButton *wednesday = row(routine)->dayToggle(4);
    ASSERT_TRUE(wednesday->isCheckable());
    for (const ButtonOperation how : kEveryButtonOperation) {
        SCOPED_TRACE(buttonOperationName(how));
        wednesday->setFocus();
        operateButton(wednesday, how);
        settle();
        EXPECT_EQ(routine->weekdayMask(), std::optional<qint64>(1 | 8));
        EXPECT_TRUE(wednesday->isChecked());
        operateButton(wednesday, how);
        settle();
        EXPECT_EQ(routine->weekdayMask(), std::optional<qint64>(1));
        EXPECT_FALSE(wednesday->isChecked());
    }
    EXPECT_TRUE(row(routine)->dayToggle(1)->isChecked());

    RoutineEdits::toggleDay(*routine, 4);
    RoutineEdits::toggleDay(*routine, 1);
    EXPECT_TRUE(processEventsUntil([&] { return wednesday->isChecked() && !row(routine)->dayToggle(1)->isChecked(); }));
}

// Each control that every row repeats is named by its routine, so that no two rows' controls share
// a name, and follows the routine's new title.
TEST_F(RoutineManagerViewTest, EveryRepeatedControlIsNamedByItsRoutine)
{
    RoutineItem *mail = addRoutine(QStringLiteral("メールの確認"), RecurrenceType::selectedWeekdays);
    RoutineItem *closing = addRoutine(QStringLiteral("月次の締め"), RecurrenceType::monthly);
    show();
    const auto names = [this](const RoutineItem *routine) {
        RoutineManagerRow *r = row(routine);
        QStringList out{r->activeSwitch()->accessibleName(),
                        r->titleField()->accessibleName(),
                        r->noteEditor()->accessibleName(),
                        r->recurrencePicker()->accessibleName(),
                        r->weekdayPicker()->accessibleName(),
                        r->dayOfMonthStepper()->accessibleName(),
                        r->estimateInput()->lineEdit()->accessibleName(),
                        r->deleteButton()->accessibleName()};
        for (int d = 1; d <= 7; ++d)
            out << r->dayToggle(d)->accessibleName();
        return out;
    };
    const QStringList expected{
        QStringLiteral("を有効にする"), QStringLiteral("のルーチン名"), QStringLiteral("の初期メモ"),
        QStringLiteral("の繰り返し"),   QStringLiteral("の曜日"),       QStringLiteral("の毎月の日付"),
        QStringLiteral("の見積"),       QStringLiteral("を削除"),       QStringLiteral("の日曜日"),
        QStringLiteral("の月曜日"),     QStringLiteral("の火曜日"),     QStringLiteral("の水曜日"),
        QStringLiteral("の木曜日"),     QStringLiteral("の金曜日"),     QStringLiteral("の土曜日"),
    };
    const auto quoted = [&expected](const QString &title) {
        QStringList out;
        for (const QString &what : expected)
            out << u'「' + title + u'」' + what;
        return out;
    };
    EXPECT_EQ(names(mail), quoted(QStringLiteral("メールの確認")));
    EXPECT_EQ(names(closing), quoted(QStringLiteral("月次の締め")));

    // Renamed elsewhere (the title field follows its text only while it is not being edited).
    RoutineEdits::setTitle(*closing, QStringLiteral("月末の締め"));
    EXPECT_TRUE(processEventsUntil([&] { return names(closing) == quoted(QStringLiteral("月末の締め")); }))
        << names(closing).join(u' ').toStdString();
    EXPECT_EQ(names(mail), quoted(QStringLiteral("メールの確認")));
}

TEST_F(RoutineManagerViewTest, RecurrenceSwitchShowsTheEarlierWeekdayAgain)
{
    RoutineItem *routine = addRoutine(QStringLiteral("週報"), RecurrenceType::weekly, 6);
    const QUuid id = routine->id();
    show();
    RoutineManagerRow *r = row(routine);
    EXPECT_EQ(r->recurrencePicker()->width(), RoutineManagerRow::kRecurrenceWidth);
    EXPECT_TRUE(r->weekdayPicker()->isVisible());
    EXPECT_EQ(r->weekdayPicker()->currentText(), QStringLiteral("金"));

    r->recurrencePicker()->setCurrentIndex(5);
    Q_EMIT r->recurrencePicker()->activated(5);
    EXPECT_FALSE(r->weekdayPicker()->isVisible());
    EXPECT_TRUE(r->dayOfMonthStepper()->isVisible());
    EXPECT_EQ(r->dayOfMonthStepper()->text(), QStringLiteral("毎月 14日"));
    r->recurrencePicker()->setCurrentIndex(2);
    Q_EMIT r->recurrencePicker()->activated(2);
    EXPECT_TRUE(r->weekdayPicker()->isVisible());
    EXPECT_EQ(r->weekdayPicker()->currentText(), QStringLiteral("金"));

    const RoutineItem *saved = stored(id);
    EXPECT_EQ(saved->recurrenceTypeRaw(), QStringLiteral("weekly"));
    EXPECT_EQ(saved->weekday(), 6);
}

TEST_F(RoutineManagerViewTest, DayOfMonthStepperStartsAtOneWhenMissing)
{
    RoutineItem *routine = addRoutine(QStringLiteral("請求書"), RecurrenceType::monthly);
    routine->setDayOfMonth(std::nullopt);
    const QUuid id = routine->id();
    show();
    QSpinBox *stepper = row(routine)->dayOfMonthStepper();
    EXPECT_EQ(stepper->text(), QStringLiteral("毎月 1日"));
    EXPECT_EQ(routine->dayOfMonth(), std::nullopt); // showing it wrote nothing
    stepper->stepDown();
    EXPECT_EQ(routine->dayOfMonth(), std::nullopt);
    stepper->stepUp();
    EXPECT_EQ(stored(id)->dayOfMonth(), std::optional<qint64>(2));
}

TEST_F(RoutineManagerViewTest, ShowingRowsStampsNothing)
{
    RoutineItem *weekly = addRoutine(QStringLiteral("週報"));
    RoutineItem *monthly = addRoutine(QStringLiteral("請求書"), RecurrenceType::monthly);
    monthly->setDayOfMonth(std::nullopt);
    const QDateTime weeklyStamp = weekly->updatedAt();
    const QDateTime monthlyStamp = monthly->updatedAt();
    clock.advanceSeconds(600);
    show();
    EXPECT_FALSE(root->modelContext().hasChanges());
    EXPECT_EQ(weekly->updatedAt(), weeklyStamp);
    EXPECT_EQ(monthly->updatedAt(), monthlyStamp);
    EXPECT_EQ(monthly->dayOfMonth(), std::nullopt);
}

TEST_F(RoutineManagerViewTest, TitleAndNoteWriteEveryChange)
{
    RoutineItem *routine = addRoutine(QStringLiteral("朝"));
    const QUuid id = routine->id();
    show();
    clock.advanceSeconds(60);
    // The stored title shows from its start; the user types after its end.
    row(routine)->titleField()->end(false);
    type(row(routine)->titleField(), QStringLiteral("の整理"));
    EXPECT_EQ(routine->title(), QStringLiteral("朝の整理"));
    EXPECT_EQ(routine->updatedAt(), clock.current());
    type(row(routine)->noteEditor(), QStringLiteral(" "));
    EXPECT_EQ(routine->defaultNoteStorage(), std::optional<QString>(QStringLiteral(" ")));
    const RoutineItem *saved = stored(id);
    EXPECT_EQ(saved->title(), QStringLiteral("朝の整理"));
    EXPECT_EQ(saved->defaultNoteStorage(), std::optional<QString>(QStringLiteral(" ")));
}

// A 40-character name shows from its first character, in a field as wide as its card leaves
// beside the estimate (it was 256 px beside 500 px of empty card).
TEST_F(RoutineManagerViewTest, ALongNameShowsFromItsFirstCharacterAcrossTheCard)
{
    RoutineItem *routine = addRoutine(LongNames::kRoutine);
    show();
    // At 1000 px the name fits the field whole; narrower, it does not.
    EXPECT_LE(row(routine)->titleField()->fontMetrics().horizontalAdvance(LongNames::kRoutine),
              row(routine)->titleField()->width());
    view->resize(760, 700);
    settle();
    QLineEdit *name = row(routine)->titleField();
    EXPECT_TRUE(LongNames::showsItsBeginning(name, LongNames::kRoutine));
    EXPECT_EQ(name->toolTip(), LongNames::kRoutine);
    // The field reaches up to the estimate, but for the row's spacing.
    const QWidget *estimate = row(routine)->estimateInput();
    const int fieldRight = name->mapTo(row(routine), QPoint(name->width(), 0)).x();
    const int estimateLeft = estimate->mapTo(row(routine), QPoint()).x();
    EXPECT_GE(fieldRight, estimateLeft - 24) << "a field " << name->width() << " px wide";

    // Renamed elsewhere, it shows the new name from its start too.
    const QString renamed = QStringLiteral("改名：") + LongNames::kRoutine;
    routine->setTitle(renamed);
    view->refresh();
    settle();
    EXPECT_TRUE(LongNames::showsItsBeginning(row(routine)->titleField(), renamed));
}

// A long name typed into the field, Return, then the next field: the name shows from its start
// again, cut at its end with "…" (it kept showing its end, through the middle of a character).
TEST_F(RoutineManagerViewTest, ANameTypedShowsFromItsStartOnceTheUserMovesOn)
{
    RoutineItem *routine = addRoutine(QStringLiteral("朝"));
    show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), kHangGuardMs));
    QLineEdit *name = row(routine)->titleField();
    name->setFocus(Qt::MouseFocusReason);
    name->end(false);
    type(name, LongNames::kRoutine);
    QTest::keyClick(name, Qt::Key_Return);
    const QString typed = QStringLiteral("朝") + LongNames::kRoutine;
    ASSERT_EQ(routine->title(), typed);
    row(routine)->noteEditor()->setFocus(Qt::MouseFocusReason);
    view->resize(760, 700);
    settle();
    EXPECT_TRUE(LongNames::showsItsBeginning(row(routine)->titleField(), typed));
    EXPECT_TRUE(LongNames::drawsItsStartCutWithAnEllipsis(row(routine)->titleField()));
}

TEST_F(RoutineManagerViewTest, InactiveRowIsFadedAndStillEditable)
{
    RoutineItem *routine = addRoutine(QStringLiteral("休止中"));
    const QUuid id = routine->id();
    show();
    RoutineManagerRow *r = row(routine);
    EXPECT_DOUBLE_EQ(r->drawnOpacity(), 1.0);
    const QImage unfaded = r->grab().toImage();
    QTest::mouseClick(r->activeSwitch(), Qt::LeftButton);
    EXPECT_FALSE(routine->isActive());
    EXPECT_FALSE(r->activeSwitch()->isChecked());
    EXPECT_DOUBLE_EQ(r->drawnOpacity(), RoutineManagerRow::kInactiveOpacity);

    // A click on a control under the fade still reaches it.
    QPushButton *friday = nullptr;
    r->recurrencePicker()->setCurrentIndex(3);
    Q_EMIT r->recurrencePicker()->activated(3);
    friday = r->dayToggle(6);
    QTest::mouseClick(friday, Qt::LeftButton);
    EXPECT_EQ(routine->weekdayMask(), std::optional<qint64>(8 | 32));
    // The faded row still draws (its text and controls show), lighter than before.
    const QImage faded = r->grab().toImage();
    int drawn = 0;
    for (int y = 0; y < faded.height(); ++y) {
        for (int x = 0; x < faded.width(); ++x)
            drawn += faded.pixelColor(x, y) != QColor(Qt::white);
    }
    EXPECT_GT(drawn, 200);
    EXPECT_NE(faded, unfaded);

    QTest::mouseClick(r->activeSwitch(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(r->drawnOpacity(), 1.0);
    QTest::mouseClick(r->deleteButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_EQ(stored(id), nullptr);
}

// The switch turns the routine off and on again whichever way it is operated, and always shows the
// routine's flag.
TEST_F(RoutineManagerViewTest, ActiveSwitchActsTheSameWhicheverWayItIsOperated)
{
    RoutineItem *routine = addRoutine(QStringLiteral("朝の片付け"));
    show();
    RoutineManagerRow *r = row(routine);
    for (const ButtonOperation how : kEveryButtonOperation) {
        SCOPED_TRACE(buttonOperationName(how));
        operateButton(r->activeSwitch(), how);
        settle();
        EXPECT_FALSE(routine->isActive());
        EXPECT_FALSE(r->activeSwitch()->isChecked());
        EXPECT_DOUBLE_EQ(r->drawnOpacity(), RoutineManagerRow::kInactiveOpacity);
        operateButton(r->activeSwitch(), how);
        settle();
        EXPECT_TRUE(routine->isActive());
        EXPECT_TRUE(r->activeSwitch()->isChecked());
        EXPECT_DOUBLE_EQ(r->drawnOpacity(), 1.0);
    }
}

TEST_F(RoutineManagerViewTest, CloseButtonOnlyWhenAsked)
{
    RoutineManagerView manager(root->day(), root->routineOperations(), true);
    QPushButton *close = manager.findChild<QPushButton *>(QStringLiteral("routines.close"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("閉じる"));
    int closes = 0;
    QObject::connect(&manager, &RoutineManagerView::closeRequested, [&closes] { ++closes; });
    close->click();
    EXPECT_EQ(closes, 1);
}

// Deleting a routine from the keyboard is said with its title, and leaves the focus in the list: on
// the row that takes the deleted one's place (the next, or the one before when the last went), on the close button when no
// routine is left, and, without one, with whoever shows the screen, which is told so. Never on a
// control Qt picks by the window's Tab order.
TEST_F(RoutineManagerViewTest, DeletingByKeyboardLeavesTheFocusOnTheRowThatTakesItsPlace)
{
    constexpr int kCloseButton = -1;
    constexpr int kToldToPlaceIt = -2;
    struct DeleteCase
    {
        const char *name;
        int routines;
        int deleted;
        bool closeButton;
        int focusedRow; // or kCloseButton, kToldToPlaceIt
    };
    const DeleteCase cases[] = {
        {"the first of three: the next", 3, 0, false, 1},
        {"the middle one: the next", 3, 1, false, 2},
        {"the last of three: the one before", 3, 2, false, 1},
        {"the only one, with a close button", 1, 0, true, kCloseButton},
        {"the only one, without", 1, 0, false, kToldToPlaceIt},
    };
    for (const DeleteCase &c : cases) {
        SCOPED_TRACE(c.name);
        view.reset();
        for (RoutineItem *left : root->day().routines.records())
            root->routineOperations().deleteRoutine(left);
        QList<QUuid> ids;
        for (int i = 0; i < c.routines; ++i)
            ids << addRoutine(QStringLiteral("ルーチン%1").arg(i))->id();
        ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
        view = std::make_unique<RoutineManagerView>(root->day(), root->routineOperations(), c.closeButton);
        view->resize(1000, 700);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), kHangGuardMs));
        settle();
        int told = 0;
        QObject::connect(view.get(), &RoutineManagerView::focusLeftWithLastRow, [&told] { ++told; });
        SentAnnouncements spoken(view.get());

        QToolButton *trash = view->row(ids[c.deleted])->deleteButton();
        trash->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), trash);
        QTest::keyClick(trash, Qt::Key_Space);
        settle();
        ASSERT_EQ(view->rowOrder().size(), c.routines - 1);
        EXPECT_EQ(spoken.take(), QStringList{QStringLiteral("「ルーチン%1」を削除しました").arg(c.deleted)});
        QWidget *focused = QApplication::focusWidget();
        if (c.focusedRow >= 0) {
            EXPECT_EQ(focused, view->row(ids[c.focusedRow])->activeSwitch())
                << (focused ? focused->objectName().toStdString() : "nothing");
        } else if (c.focusedRow == kCloseButton) {
            EXPECT_EQ(focused, view->findChild<QPushButton *>(QStringLiteral("routines.close")));
        }
        EXPECT_EQ(told, c.focusedRow == kToldToPlaceIt ? 1 : 0);
    }
}

TEST_F(RoutineManagerViewTest, EveryControlHasAnAccessibleName)
{
    addRoutine(QStringLiteral("朝の整理"), RecurrenceType::selectedWeekdays);
    show();
    for (QWidget *widget : view->findChildren<QWidget *>()) {
        const bool interactive = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
            || qobject_cast<QPlainTextEdit *>(widget);
        if (!interactive || widget->parent()->inherits("QAbstractSpinBox") || widget->parent()->inherits("QComboBox"))
            continue;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
}

// The note's field is named after its routine the way the title field is, the title in quotes, and
// follows a new title.
TEST_F(RoutineManagerViewTest, TheNoteIsNamedAfterTheQuotedTitle)
{
    RoutineItem *routine = addRoutine(QStringLiteral("メールの確認"));
    show();
    const struct
    {
        QString title;
        QString noteName;
    } cases[] = {
        {QStringLiteral("メールの確認"), QStringLiteral("「メールの確認」の初期メモ")},
        {QStringLiteral("週報"), QStringLiteral("「週報」の初期メモ")},
        {QString(), QStringLiteral("ルーチンの初期メモ")},
    };
    for (const auto &c : cases) {
        routine->setTitle(c.title);
        EXPECT_TRUE(processEventsUntil([&] { return row(routine)->noteEditor()->accessibleName() == c.noteName; }))
            << c.title.toStdString() << ": " << row(routine)->noteEditor()->accessibleName().toStdString();
    }
}

// Written only when LUMENRAKE_SCREENSHOT_DIR names a folder: two routines, the second inactive.
TEST_F(RoutineManagerViewTest, Screenshot)
{
    applyDesignSystem(*qApp);
    RoutineItem *first = addRoutine(QStringLiteral("朝のメール整理"), RecurrenceType::weekdays);
    first->setDefaultNote(QStringLiteral("受信箱を空にする"));
    RoutineItem *second = addRoutine(QStringLiteral("週次ふりかえり"), RecurrenceType::selectedWeekdays);
    second->setWeekdayMask(2 | 32);
    second->setIsActive(false);
    addRoutine(QStringLiteral("家賃の振込"), RecurrenceType::monthly);
    show();
    view->resize(1000, 640);
    settle();
    EXPECT_DOUBLE_EQ(row(second)->drawnOpacity(), 0.54);
    if (const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        EXPECT_TRUE(view->grab().save(QDir(folder).filePath(QStringLiteral("routines.png"))));
    }
}

} // namespace
