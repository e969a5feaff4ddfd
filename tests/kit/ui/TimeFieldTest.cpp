#include "kit/ui/TimeField.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// What a screen reader reads of a time field: its minute of the day, new at every step.
namespace {

double accessibleValue(TimeField &field)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&field);
    return accessible && accessible->valueInterface() ? accessible->valueInterface()->currentValue().toDouble() : -1;
}

// Each press of Up or Down, on the hours or the minutes, gives the field a value of its own, which is
// the time it shows; at the end of its range a press changes neither.
TEST(TimeFieldTest, EveryStepOfTheKeysIsANewValue)
{
    TimeField field;
    field.setDisplayFormat(QStringLiteral("H:mm"));
    field.setTime(QTime(9, 0));
    field.setMaximumTime(QTime(23, 58));
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field, kHangGuardMs));
    field.setFocus();
    field.setCurrentSection(QDateTimeEdit::MinuteSection);
    const struct
    {
        Qt::Key key;
        QTime shown;
    } steps[] = {
        {Qt::Key_Up, QTime(9, 1)},
        {Qt::Key_Up, QTime(9, 2)},
        {Qt::Key_Up, QTime(9, 3)},
        {Qt::Key_Down, QTime(9, 2)},
    };
    for (const auto &step : steps) {
        QTest::keyClick(&field, step.key);
        EXPECT_EQ(field.time(), step.shown);
        EXPECT_EQ(accessibleValue(field), step.shown.hour() * 60 + step.shown.minute()) << field.text().toStdString();
    }
    field.setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(accessibleValue(field), 10 * 60 + 2);

    field.setTime(QTime(23, 58));
    field.setCurrentSection(QDateTimeEdit::MinuteSection);
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(field.time(), QTime(23, 58));
    EXPECT_EQ(accessibleValue(field), 23 * 60 + 58);
}

// A value set from outside (an assistive technology's) moves the time as a step does, within the
// field's range, and the time's change goes out.
TEST(TimeFieldTest, AValueSetFromOutsideMovesTheTimeWithinTheRange)
{
    TimeField field;
    field.setTimeRange(QTime(6, 0), QTime(22, 0));
    field.setTime(QTime(9, 0));
    QSignalSpy changes(&field, &QTimeEdit::timeChanged);
    QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(&field)->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->minimumValue().toInt(), 6 * 60);
    EXPECT_EQ(value->maximumValue().toInt(), 22 * 60);
    const struct
    {
        int set;
        QTime time;
    } cases[] = {{10 * 60 + 15, QTime(10, 15)}, {23 * 60 + 30, QTime(22, 0)}, {30, QTime(6, 0)}};
    for (const auto &c : cases) {
        value->setCurrentValue(c.set);
        EXPECT_EQ(field.time(), c.time) << c.set;
        EXPECT_EQ(value->currentValue().toInt(), c.time.hour() * 60 + c.time.minute()) << c.set;
    }
    EXPECT_EQ(changes.size(), 3);
}

} // namespace
