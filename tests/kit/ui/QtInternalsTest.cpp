#include "kit/ui/QtInternals.h"
#include "kit/ui/TimeField.h"
#include "support/QtInternalsWarnings.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

// The widgets' side of what the application counts on in Qt's internals; the accessibility
// bridge's side is tested against a real bridge (tests/app/shell/desktop/QtBridgeTest.cpp).
namespace {

// A label lays its text out in a text control of its own once its text can be selected (or is
// rich text), and that is the control whose reports are cut off; a plain label has none, and that
// is no fault.
TEST(QtInternalsTest, ALabelWithSelectableTextHasATextLayoutToQuiet)
{
    struct Case
    {
        const char *name;
        Qt::TextInteractionFlags flags;
        QString text;
        bool hasLayout;
    };
    for (const Case &c : {Case{"selectable", Qt::TextSelectableByMouse, QStringLiteral("保存しました"), true},
                          Case{"selectable by keys", Qt::TextSelectableByKeyboard, QStringLiteral("保存"), true},
                          Case{"rich text", Qt::NoTextInteraction, QStringLiteral("<b>保存</b>"), true},
                          Case{"plain", Qt::NoTextInteraction, QStringLiteral("保存しました"), false}}) {
        SCOPED_TRACE(c.name);
        QtInternalsWarnings warnings;
        QLabel label;
        label.setTextFormat(Qt::AutoText);
        label.setTextInteractionFlags(c.flags);
        label.setText(c.text);
        EXPECT_EQ(QtInternals::quietLabelTextLayout(&label), c.hasLayout);
        EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
    }
}

// Qt gives a tool bar a button for the actions it has no room for, shown once they do not fit.
TEST(QtInternalsTest, AToolBarHasAButtonForTheActionsThatDoNotFit)
{
    QtInternalsWarnings warnings;
    QToolBar toolbar;
    for (int i = 0; i < 12; ++i)
        toolbar.addAction(QStringLiteral("操作%1").arg(i));
    toolbar.resize(60, 40);
    toolbar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar, kHangGuardMs));
    QToolButton *more = QtInternals::toolBarOverflowButton(&toolbar);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->parentWidget(), &toolbar);
    EXPECT_TRUE(QTest::qWaitFor([more] { return more->isVisible(); }, kHangGuardMs));
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}

// Qt's accessible spin box reads a box's value, range and step from the properties of those names
// and writes a new value to "value": a time field, which declares them, reads as its minute of the
// day and is moved by a value set from outside; a plain time edit, which does not, reads as 0 in
// 0…0 whatever it shows.
TEST(QtInternalsTest, ASpinBoxsAccessibleValueIsReadFromItsProperties)
{
    TimeField field;
    field.setTime(QTime(9, 1));
    {
        QtInternalsWarnings warnings;
        EXPECT_TRUE(QtInternals::spinBoxValueReadFromItsProperties(&field));
        EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
    }
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&field);
    ASSERT_TRUE(accessible && accessible->valueInterface());
    QAccessibleValueInterface *value = accessible->valueInterface();
    EXPECT_EQ(value->currentValue().toInt(), 9 * 60 + 1);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 23 * 60 + 59);
    EXPECT_EQ(value->minimumStepSize().toInt(), 1);
    value->setCurrentValue(10 * 60 + 30);
    EXPECT_EQ(field.time(), QTime(10, 30));

    QTimeEdit plain;
    plain.setTime(QTime(9, 1));
    EXPECT_FALSE(QtInternals::spinBoxValueReadFromItsProperties(&plain));
    QAccessibleInterface *plainAccessible = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_TRUE(plainAccessible && plainAccessible->valueInterface());
    EXPECT_EQ(plainAccessible->valueInterface()->currentValue().toInt(), 0) << "Qt now reads a time edit's value";
}

// Disabled as its container would disable it, a widget comes back with its container; one that
// its window then disables itself stays disabled, and says so.
TEST(QtInternalsTest, AWidgetDisabledAsByItsContainerKeepsItsOwnRequestApart)
{
    QtInternalsWarnings warnings;
    QWidget container;
    auto *control = new QWidget(&container);
    auto *other = new QWidget(&container);

    QtInternals::disableAsItsContainerWould(control);
    EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(QtInternals::disabledByItsOwnRequest(control));
    container.setEnabled(false);
    container.setEnabled(true);
    EXPECT_TRUE(control->isEnabled()) << "it came back with its container";

    QtInternals::disableAsItsContainerWould(control);
    QtInternals::disableAsItsContainerWould(other);
    other->setEnabled(false);
    EXPECT_FALSE(QtInternals::disabledByItsOwnRequest(control));
    EXPECT_TRUE(QtInternals::disabledByItsOwnRequest(other));
    container.setEnabled(false);
    container.setEnabled(true);
    EXPECT_TRUE(control->isEnabled());
    EXPECT_FALSE(other->isEnabled()) << "its own request outlasts its container's";
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}

} // namespace
