/*
 * Exercises the inspector's rows, text fields, minute fields and wrapping label by sending events
 * straight to their inner widgets and reading back text, geometry and signals. Two helpers stand
 * for the user: one sends a key event per character, the other ends editing by taking the focus
 * away. Only the row test shows a window, since it measures laid-out positions; the others work on
 * widgets that are never shown. The minute field's cases share one cycle: set 25, clear, type, end
 * editing, then compare the signals, value and text.
 */
#include "kit/ui/InspectorInputs.h"
#include "support/ScopedProcessState.h"
#include "support/Waits.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Types text the way a keyboard (or an input method) delivers it, any script.
void typeIntoInput(QWidget *widget, const QString &text)
{
    // One press and release per character, so a field that signals each edit does so once per
    // character.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Sends the event directly, so editing can end without a shown or active window or a second widget
// to take the focus.
void focusOut(QWidget *widget)
{
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST(InspectorValueRow, KeepsTheTitleColumnSoContentsLineUp)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *titled = new InspectorValueRow(QStringLiteral("見積もり"), new QLabel(QStringLiteral("25分")));
    auto *untitled = new InspectorValueRow(QString(), new QLabel(QStringLiteral("続き")));
    layout->addWidget(titled);
    layout->addWidget(untitled);
    window.resize(320, 100);
    window.show();
    // The layout gives the rows their final geometry when the window shows; widths and positions
    // read earlier would be defaults.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    EXPECT_EQ(titled->titleLabel()->width(), 72);
    EXPECT_EQ(untitled->titleLabel()->width(), 72);
    EXPECT_EQ(titled->content()->x(), 72 + 12);
    // An empty title still takes its 72 px, so both contents start at 84.
    EXPECT_EQ(untitled->content()->x(), titled->content()->x());
    EXPECT_EQ(titled->titleLabel()->textFormat(), Qt::PlainText);
}

TEST(InspectorTextField, ReportsTypingAndLeavesTheCursorAloneForTheSameText)
{
    InspectorTextField field(QStringLiteral("タイトル"));
    QSignalSpy edited(&field, &InspectorTextField::textEdited);
    field.setText(QStringLiteral("資料"));
    EXPECT_EQ(edited.count(), 0); // a text from outside is no edit
    // QLineEdit puts the cursor at the end when its text is set, here 2. Staying at 1 shows the
    // equal text was not set again, and the x typed next lands between the two characters.
    field.lineEdit()->setCursorPosition(1);
    field.setText(QStringLiteral("資料"));
    EXPECT_EQ(field.lineEdit()->cursorPosition(), 1);
    typeIntoInput(field.lineEdit(), QStringLiteral("x"));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.front().front().toString(), QStringLiteral("資x料"));
    EXPECT_TRUE(field.lineEdit()->placeholderText().isEmpty());
}

TEST(DirectMinuteField, WritesWhenEditingEndsAndCommitsOnlyOnReturn)
{
    // Fixes the grouping sign to a comma, so "2,500" reads and shows the same on any machine.
    const ScopedDefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct
    {
        const char *typed;
        bool pressReturn;
        // Empty means no valueEdited at all, which differs from a written 0.
        std::optional<qint64> written;
        const char *shown;
    } cases[] = {
        {"0", true, 0, "0"},
        {"-3", true, -3, "-3"},
        {"abc", true, std::nullopt, "25"},
        {"12分", true, std::nullopt, "25"},
        {"2,500", true, 2500, "2,500"},
        {"2500", false, 2500, "2,500"},
        {"", false, std::nullopt, "25"},
        {"99999999999999999999", true, std::nullopt, "25"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.pressReturn ? " + Return" : " + focus out"));
        DirectMinuteField field(QStringLiteral("見積もり"));
        field.setValue(25);
        EXPECT_EQ(field.lineEdit()->text(), QStringLiteral("25"));
        EXPECT_EQ(field.lineEdit()->placeholderText(), QStringLiteral("分"));
        EXPECT_EQ(field.lineEdit()->width(), DirectMinuteField::kFieldWidth);
        // One list takes both signals, so the comparison also checks that the value arrives before
        // the commit: "2,500" with Return gives "2500", then "commit".
        QStringList order;
        QObject::connect(&field, &DirectMinuteField::valueEdited, [&](qint64 v) { order << QString::number(v); });
        QObject::connect(&field, &DirectMinuteField::committed, [&] { order << QStringLiteral("commit"); });

        // Clears the 25 as a user would, so the typed text replaces it and the empty case ends
        // with an empty field.
        field.lineEdit()->selectAll();
        QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
        typeIntoInput(field.lineEdit(), QString::fromUtf8(c.typed));
        // An update of the bound number does not overwrite what the user is typing.
        field.setValue(25);
        EXPECT_EQ(field.lineEdit()->text(), QString::fromUtf8(c.typed));
        if (c.pressReturn)
            QTest::keyClick(field.lineEdit(), Qt::Key_Return);
        else
            focusOut(field.lineEdit());

        QStringList expected;
        if (c.written)
            expected << QString::number(*c.written);
        // Return commits even when the text can't be read: "abc" gives "commit" alone, and the
        // field falls back to 25.
        if (c.pressReturn)
            expected << QStringLiteral("commit");
        EXPECT_EQ(order, expected);
        EXPECT_EQ(field.value(), c.written.value_or(25));
        EXPECT_EQ(field.lineEdit()->text(), QString::fromUtf8(c.shown));
    }
}

TEST(DirectMinuteField, ReadsNumbersInTheGivenLocale)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(DirectMinuteField::parse(QStringLiteral("1,200"), us), 1200);
    EXPECT_EQ(DirectMinuteField::parse(QStringLiteral("1.200"), german), 1200);
    // U+3000 is the ideographic space; it is dropped around a number just as the plain space is.
    EXPECT_EQ(DirectMinuteField::parse(QStringLiteral("\u3000 45 "), us), 45);
    EXPECT_EQ(DirectMinuteField::parse(QStringLiteral("1.5"), us), std::nullopt);
    EXPECT_EQ(DirectMinuteField::parse(QStringLiteral(" "), us), std::nullopt);
    EXPECT_EQ(DirectMinuteField::parse(QStringLiteral("９"), us), std::nullopt);
    EXPECT_EQ(DirectMinuteField::format(1200, us), QStringLiteral("1,200"));
    EXPECT_EQ(DirectMinuteField::format(-1200, german), QStringLiteral("-1.200"));
}

TEST(MinuteInput, PassesTheTextThroughUntouched)
{
    MinuteInput input(QStringLiteral("見積"), 54);
    QSignalSpy edited(&input, &MinuteInput::textEdited);
    EXPECT_EQ(input.lineEdit()->width(), 54);
    typeIntoInput(input.lineEdit(), QStringLiteral(" 1,5分"));
    EXPECT_EQ(input.text(), QStringLiteral(" 1,5分"));
    // Five characters, the leading space and the comma included, give five signals.
    EXPECT_EQ(edited.count(), 5);
    EXPECT_TRUE(input.findChild<QLabel *>(QStringLiteral("minuteInput.title")));
    EXPECT_EQ(input.findChild<QLabel *>(QStringLiteral("minuteInput.title"))->text(), QStringLiteral("見積"));
}

TEST(InspectorTextLabel, WrapsLongAddressesAndClampsToItsLines)
{
    const QString address = QStringLiteral("https://example.com/") + QString(300, u'a');
    InspectorTextLabel label(address);
    // Wide enough for the whole address on one line, which gives the line height the later bounds
    // build on.
    const int oneLine = label.heightForWidth(10000);
    const int wrapped = label.heightForWidth(200);
    EXPECT_GT(wrapped, oneLine * 3); // broken inside the address, not pushed wider
    EXPECT_LT(label.minimumSizeHint().width(), 100);
    label.setMaximumLines(2);
    // Allows 2 px beyond two full lines. The clamp limits only the height; text() still returns
    // the whole address.
    EXPECT_LE(label.heightForWidth(200), oneLine * 2 + 2);
    EXPECT_EQ(label.text(), address);
}
