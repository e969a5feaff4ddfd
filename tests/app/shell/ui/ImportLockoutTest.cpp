// The import's lock-out on its own, over a small window of plain widgets: what holding it disables
// and what releasing it gives back, focus included.

#include "app/shell/ui/ImportLockout.h"
#include "support/Waits.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusVirtualObject>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <utility>

namespace {

// A window with a field (which has the window's focus), a button disabled before any import, a
// label, a group that takes the focus holding a picker, and a sheet with a field of its own;
// beside it a floating window with its own focus and a window that is not shown. No import runs,
// so the box has no job to show.
class ImportLockoutTest : public ::testing::Test
{
public:
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QWidget> floating;
    std::unique_ptr<QWidget> hidden;
    QLineEdit *field = nullptr;
    QPushButton *alreadyDisabled = nullptr;
    QLabel *label = nullptr;
    QWidget *group = nullptr;
    QComboBox *picker = nullptr;
    QDialog *sheet = nullptr;
    QLineEdit *sheetField = nullptr;
    QLineEdit *floatingField = nullptr;
    ImportLockout *lockout = nullptr;

    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        auto *layout = new QVBoxLayout(window.get());
        field = new QLineEdit(window.get());
        alreadyDisabled = new QPushButton(QStringLiteral("button"), window.get());
        alreadyDisabled->setEnabled(false);
        label = new QLabel(QStringLiteral("label"), window.get());
        group = new QWidget(window.get());
        // Takes the focus as a list of rows does, though it is no control itself.
        group->setFocusPolicy(Qt::StrongFocus);
        picker = new QComboBox(group);
        (new QVBoxLayout(group))->addWidget(picker);
        layout->addWidget(field);
        layout->addWidget(alreadyDisabled);
        layout->addWidget(label);
        layout->addWidget(group);
        sheet = new QDialog(window.get());
        auto *sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->addWidget(new QLineEdit(sheet));
        sheetField = new QLineEdit(sheet);
        sheetLayout->addWidget(sheetField);

        floating = std::make_unique<QWidget>();
        auto *floatingLayout = new QVBoxLayout(floating.get());
        floatingLayout->addWidget(new QLineEdit(floating.get()));
        floatingField = new QLineEdit(floating.get());
        floatingLayout->addWidget(floatingField);
        hidden = std::make_unique<QWidget>();

        lockout = new ImportLockout(*window, [] { return nullptr; });
        window->show();
        floating->show();
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kHangGuardMs));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, kHangGuardMs));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(floating.get(), kHangGuardMs));
        field->setFocus(Qt::OtherFocusReason);
        sheetField->setFocus(Qt::OtherFocusReason);
        floatingField->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(window->focusWidget(), field);
        ASSERT_EQ(sheet->focusWidget(), sheetField);
        ASSERT_EQ(floating->focusWidget(), floatingField);
    }
    void TearDown() override
    {
        window.reset();
        floating.reset();
        hidden.reset();
    }
};

TEST_F(ImportLockoutTest, HoldingDisablesTheControlsOfEveryWindowAndReleasingGivesThemBack)
{
    lockout->hold();
    QPointer<QDialog> block = lockout->block();
    ASSERT_TRUE(block);
    EXPECT_TRUE(lockout->isHolding());
    EXPECT_EQ(block->parentWidget(), window.get());
    EXPECT_EQ(block->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(block->isVisible());
    EXPECT_TRUE(block->isEnabled());
    // The controls of every window shown are disabled, the group's picker too; the windows, the
    // group and the label around them are not. A window that is not shown is left alone.
    for (QWidget *control : {static_cast<QWidget *>(field), static_cast<QWidget *>(picker),
                             static_cast<QWidget *>(sheetField), static_cast<QWidget *>(floatingField)})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    for (QWidget *holder : {window.get(), group, static_cast<QWidget *>(label), static_cast<QWidget *>(sheet),
                            floating.get(), hidden.get()})
        EXPECT_TRUE(holder->isEnabled()) << holder->metaObject()->className();
    // No window keeps its focus on a control, nor hands it on to another widget.
    EXPECT_FALSE(window->focusWidget());
    EXPECT_FALSE(sheet->focusWidget());
    EXPECT_FALSE(floating->focusWidget());

    // Held again (the store's signal repeats), the same box stays.
    lockout->hold();
    EXPECT_EQ(lockout->block(), block.data());

    EXPECT_TRUE(lockout->release());
    EXPECT_FALSE(lockout->isHolding());
    EXPECT_FALSE(lockout->block());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !block; }, kHangGuardMs));
    for (QWidget *control : {static_cast<QWidget *>(field), static_cast<QWidget *>(picker),
                             static_cast<QWidget *>(sheetField), static_cast<QWidget *>(floatingField)})
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    // What was disabled before stays so.
    EXPECT_FALSE(alreadyDisabled->isEnabled());
    // Each window's focus is where it was.
    EXPECT_EQ(window->focusWidget(), field);
    EXPECT_EQ(sheet->focusWidget(), sheetField);
    EXPECT_EQ(floating->focusWidget(), floatingField);
}

// What the window asks of a control while the lock-out holds is what it gets once released.
TEST_F(ImportLockoutTest, AControlTheWindowDisablesMeanwhileStaysDisabled)
{
    struct Case
    {
        const char *name;
        bool enabledMeanwhile;
    };
    for (const Case &c : {Case{"disabled meanwhile", false}, Case{"enabled meanwhile", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        lockout->hold();
        picker->setEnabled(c.enabledMeanwhile);
        EXPECT_EQ(picker->isEnabled(), c.enabledMeanwhile);
        lockout->release();
        EXPECT_EQ(picker->isEnabled(), c.enabledMeanwhile);
        EXPECT_TRUE(field->isEnabled());
    }
}

TEST_F(ImportLockoutTest, ASheetThatComesWhileItHoldsWaitsWithTheRest)
{
    // A sheet with a field, built before it is held back, as the window builds one.
    const auto sheetWithField = [this] {
        auto *sheet = new QDialog(window.get());
        (new QVBoxLayout(sheet))->addWidget(new QLineEdit(sheet));
        return std::pair{sheet, sheet->findChild<QLineEdit *>()};
    };
    // Held back while nothing holds: nothing happens.
    const auto [early, earlyField] = sheetWithField();
    lockout->holdBack(early);
    EXPECT_TRUE(earlyField->isEnabled());

    lockout->hold();
    const auto [late, lateField] = sheetWithField();
    lockout->holdBack(late);
    late->show();
    EXPECT_FALSE(lateField->isEnabled());
    EXPECT_TRUE(late->isEnabled());
    lockout->release();
    EXPECT_TRUE(lateField->isEnabled());
    EXPECT_TRUE(earlyField->isEnabled());
}

TEST_F(ImportLockoutTest, WithoutTheFormerFocusTheWindowIsToldToPlaceIt)
{
    struct Case
    {
        const char *name;
        // Done while the lock-out holds, to the control that had the focus.
        void (*meanwhile)(QLineEdit *field);
    };
    const Case cases[] = {
        {"deleted", [](QLineEdit *field) { delete field; }},
        {"hidden", [](QLineEdit *field) { field->hide(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        lockout->hold();
        c.meanwhile(field);
        EXPECT_FALSE(lockout->release());
    }
    // Nothing had the focus.
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    field->clearFocus();
    ASSERT_FALSE(window->focusWidget());
    lockout->hold();
    EXPECT_FALSE(lockout->release());
}

// Stands for the bridge of an assistive technology: it answers each D-Bus request from an object of
// this kind, delivered on the main thread as a call event, and what the request asks of a widget is
// done there (a field's text set, a spin box's value, a picker's row), disabled or not.
class StandInBridge : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return false; }

    // Does `write` as a request of the bridge would, and waits until it is done.
    ::testing::AssertionResult request(const std::function<void()> &write)
    {
        bool done = false;
        QMetaObject::invokeMethod(
            this,
            [&] {
                write();
                done = true;
            },
            Qt::QueuedConnection);
        if (!QTest::qWaitFor([&] { return done; }, kHangGuardMs))
            return ::testing::AssertionFailure() << "the request was never answered";
        return ::testing::AssertionSuccess();
    }
};

// While it holds, what the bridge writes into a field, a text box, a spin box or a picker (disabled
// by the lock-out or inside a part its window disabled) is put back at once, and the window never
// hears of it; released, the same writes go through.
TEST_F(ImportLockoutTest, WhatTheBridgeWritesWhileItHoldsIsPutBackUnheard)
{
    picker->addItems({QStringLiteral("一"), QStringLiteral("二")});
    auto *editablePicker = new QComboBox(window.get());
    editablePicker->setEditable(true);
    editablePicker->addItems({QStringLiteral("一"), QStringLiteral("二")});
    auto *notes = new QPlainTextEdit(QStringLiteral("メモ"), window.get());
    auto *firstStep = new QTextEdit(window.get());
    firstStep->setAcceptRichText(false);
    firstStep->setPlainText(QStringLiteral("最初の一手"));
    auto *day = new QSpinBox(window.get());
    day->setRange(1, 31);
    day->setValue(25);
    // A form its window turns off while the store is the import's.
    auto *form = new QWidget(window.get());
    auto *formField = new QLineEdit(QStringLiteral("フォーム"), form);
    form->setEnabled(false);
    for (QWidget *added : {static_cast<QWidget *>(editablePicker), static_cast<QWidget *>(notes),
                           static_cast<QWidget *>(firstStep), static_cast<QWidget *>(day), form})
        window->layout()->addWidget(added);
    field->setText(QStringLiteral("タイトル"));

    struct Write
    {
        const char *control;
        std::function<void()> write;
        std::function<QVariant()> shown;
    };
    int heard = 0;
    const auto hear = [&heard] { ++heard; };
    QObject::connect(field, &QLineEdit::textChanged, hear);
    QObject::connect(formField, &QLineEdit::textChanged, hear);
    QObject::connect(notes, &QPlainTextEdit::textChanged, hear);
    QObject::connect(firstStep, &QTextEdit::textChanged, hear);
    QObject::connect(day, &QSpinBox::valueChanged, hear);
    QObject::connect(picker, &QComboBox::currentIndexChanged, hear);
    QObject::connect(editablePicker, &QComboBox::currentTextChanged, hear);
    const Write writes[] = {
        {"field", [&] { field->setText(QStringLiteral("HACK")); }, [&] { return QVariant(field->text()); }},
        {"field of a disabled form", [&] { formField->setText(QStringLiteral("HACK")); },
         [&] { return QVariant(formField->text()); }},
        {"plain text box", [&] { notes->insertPlainText(QStringLiteral("HACK")); },
         [&] { return QVariant(notes->toPlainText()); }},
        {"text box", [&] { QTextCursor(firstStep->document()).insertText(QStringLiteral("HACK")); },
         [&] { return QVariant(firstStep->toPlainText()); }},
        {"spin box", [&] { day->setValue(3); }, [&] { return QVariant(day->value()); }},
        {"picker", [&] { picker->setCurrentIndex(1); }, [&] { return QVariant(picker->currentIndex()); }},
        {"editable picker", [&] { editablePicker->setEditText(QStringLiteral("HACK")); },
         [&] { return QVariant(editablePicker->currentText()); }},
    };
    StandInBridge bridge;

    lockout->hold();
    for (const Write &w : writes) {
        SCOPED_TRACE(w.control);
        const QVariant before = w.shown();
        ASSERT_TRUE(bridge.request(w.write));
        EXPECT_EQ(w.shown(), before);
    }
    EXPECT_EQ(heard, 0);
    // What the window itself does meanwhile is its own.
    field->setText(QStringLiteral("取り込んだタイトル"));
    EXPECT_EQ(field->text(), QStringLiteral("取り込んだタイトル"));
    EXPECT_EQ(heard, 1);

    lockout->release();
    heard = 0;
    for (const Write &w : writes) {
        SCOPED_TRACE(w.control);
        const QVariant before = w.shown();
        ASSERT_TRUE(bridge.request(w.write));
        EXPECT_NE(w.shown(), before);
    }
    EXPECT_GE(heard, int(std::size(writes)));
}

} // namespace
