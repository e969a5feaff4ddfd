// The import's lock-out on its own, over a small window of plain widgets: what holding it disables
// and what releasing it gives back, focus included.

#include "app/shell/ui/ImportLockout.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with a field (which has the window's focus), a button disabled before any import and a
// sheet with a field of its own; beside it a floating window with its own focus and a window that
// is not shown. No import runs, so the box has no job to show.
class ImportLockoutTest : public ::testing::Test
{
public:
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QWidget> floating;
    std::unique_ptr<QWidget> hidden;
    QLineEdit *field = nullptr;
    QPushButton *alreadyDisabled = nullptr;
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
        layout->addWidget(field);
        layout->addWidget(alreadyDisabled);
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

TEST_F(ImportLockoutTest, HoldingDisablesEveryWindowButTheBoxAndReleasingGivesThemBackAsTheyWere)
{
    lockout->hold();
    QPointer<QDialog> block = lockout->block();
    ASSERT_TRUE(block);
    EXPECT_TRUE(lockout->isHolding());
    EXPECT_EQ(block->parentWidget(), window.get());
    EXPECT_EQ(block->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(block->isVisible());
    EXPECT_TRUE(block->isEnabled());
    // The window itself holds the box and stays enabled; its parts, its sheet and the floating
    // window do not. A window that is not shown is left alone.
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(sheet->isEnabled());
    EXPECT_FALSE(floating->isEnabled());
    EXPECT_TRUE(hidden->isEnabled());
    EXPECT_NE(window->focusWidget(), field);

    // Held again (the store's signal repeats), the same box stays.
    lockout->hold();
    EXPECT_EQ(lockout->block(), block.data());

    EXPECT_TRUE(lockout->release());
    EXPECT_FALSE(lockout->isHolding());
    EXPECT_FALSE(lockout->block());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !block; }, kHangGuardMs));
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(sheet->isEnabled());
    EXPECT_TRUE(floating->isEnabled());
    // What was disabled before stays so.
    EXPECT_FALSE(alreadyDisabled->isEnabled());
    // Each window's focus is where it was.
    EXPECT_EQ(window->focusWidget(), field);
    EXPECT_EQ(sheet->focusWidget(), sheetField);
    EXPECT_EQ(floating->focusWidget(), floatingField);
}

TEST_F(ImportLockoutTest, ASheetThatComesWhileItHoldsWaitsWithTheRest)
{
    // Held back while nothing holds: nothing happens.
    auto *early = new QDialog(window.get());
    lockout->holdBack(early);
    EXPECT_TRUE(early->isEnabled());

    lockout->hold();
    auto *late = new QDialog(window.get());
    lockout->holdBack(late);
    late->show();
    EXPECT_FALSE(late->isEnabled());
    lockout->release();
    EXPECT_TRUE(late->isEnabled());
    EXPECT_TRUE(early->isEnabled());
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

} // namespace
