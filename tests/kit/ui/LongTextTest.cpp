#include "kit/ui/AdaptiveChipGrid.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"
#include "support/LongNames.h"
#include "support/Waits.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(LongTexts, ALineMeasuresOnlyWhatItCanShowAndKeepsTheWholeText)
{
    ElidedLabel label;
    const QFontMetrics metrics(label.font());
    const QString widest(ElidedLabel::kLongestShownText, u'あ');
    for (const qsizetype length : {qsizetype(12), ElidedLabel::kLongestShownText, qsizetype(2'000'000)}) {
        SCOPED_TRACE(length);
        const QString title(length, u'あ');
        label.setText(title);
        EXPECT_EQ(label.text(), title);
        const int measured = label.sizeHint().width();
        EXPECT_GE(measured, metrics.horizontalAdvance(title.left(ElidedLabel::kLongestShownText)));
        EXPECT_LE(measured, metrics.horizontalAdvance(widest) + 2);
    }
    // A change of font is measured afresh.
    const int before = label.sizeHint().width();
    QFont larger = label.font();
    larger.setPixelSize(QFontInfo(larger).pixelSize() * 2);
    label.setFont(larger);
    EXPECT_GT(label.sizeHint().width(), before);
}

TEST(LongTexts, AFieldKeepsItsCursorWhenATextLongerThanItHoldsIsShownAgain)
{
    // The inspector shows the task again on every tick; a title longer than a line edit holds
    // must not be set again each time, which would throw the cursor to the end while typing.
    InspectorTextField field(QStringLiteral("タイトル"));
    const QString title = QString(40'000, u'x') + QStringLiteral("end");
    field.setText(title);
    QLineEdit *edit = field.lineEdit();
    EXPECT_EQ(edit->text(), title.left(edit->maxLength()));
    edit->setCursorPosition(5);
    field.setText(title);
    EXPECT_EQ(edit->cursorPosition(), 5);
    // Another text is still shown.
    field.setText(QStringLiteral("短い題"));
    EXPECT_EQ(edit->text(), QStringLiteral("短い題"));
}

TEST(LongTexts, AStoredTextShowsFromItsBeginningAndTypingKeepsTheCursor)
{
    QLineEdit field;
    field.resize(120, field.sizeHint().height());
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field, kHangGuardMs));
    showStoredText(&field, LongNames::kTitle);
    EXPECT_TRUE(LongNames::showsItsBeginning(&field, LongNames::kTitle));
    // The same value again (a refresh while the user types) leaves the cursor alone.
    field.setCursorPosition(7);
    showStoredText(&field, LongNames::kTitle);
    EXPECT_EQ(field.cursorPosition(), 7);
    // Another value starts at its beginning again.
    const QString other = QStringLiteral("別の") + LongNames::kTitle;
    field.end(false);
    showStoredText(&field, other);
    EXPECT_TRUE(LongNames::showsItsBeginning(&field, other));
}

// A name field shows its name from its start once the user has left it, cut at its end with "…"
// like a label: after typing, Return and another field it kept showing the name's end, and a
// name wider than the field was clipped through a character. Back in the field, a click puts the
// cursor where the user clicked in what they saw.
TEST(LongTexts, ANameFieldLeftAfterEditingShowsItsStartCutWithAnEllipsis)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new NameField(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    window.resize(180, window.sizeHint().height());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kHangGuardMs));

    field->setFocus(Qt::MouseFocusReason);
    QInputMethodEvent commit;
    commit.setCommitString(LongNames::kTitle);
    QApplication::sendEvent(field, &commit);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(field->cursorPosition(), LongNames::kTitle.size()); // typed: the cursor after the end
    EXPECT_EQ(field->shownText(), LongNames::kTitle);
    // What was typed is drawn, scrolled to its end.
    field->repaint();
    ASSERT_GT(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().x(), field->width() / 2);

    other->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(LongNames::showsItsBeginning(field, LongNames::kTitle));
    EXPECT_TRUE(LongNames::drawsItsStartCutWithAnEllipsis(field));
    EXPECT_TRUE(field->shownText().endsWith(QChar(0x2026)));

    // A click a quarter into the fifth character of the start shown puts the cursor before it.
    const QFontMetrics metrics = field->fontMetrics();
    const int x = lineEditTextLine(field).x() + metrics.horizontalAdvance(LongNames::kTitle.left(4))
        + metrics.horizontalAdvance(LongNames::kTitle.at(4)) / 4;
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(x, field->height() / 2));
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_EQ(field->shownText(), LongNames::kTitle);
}

// Where the focus goes decides whether the view goes back to the start: another field or another
// screen, yes; a menu or another window taking the keyboard for a while, no (the user comes back to
// the cursor they left).
TEST(LongTexts, ANameFieldKeepsItsCursorWhileAMenuOrAnotherWindowHasTheKeyboard)
{
    struct Case
    {
        Qt::FocusReason reason;
        bool backToTheStart;
    };
    for (const Case &c :
         {Case{Qt::MouseFocusReason, true}, Case{Qt::TabFocusReason, true}, Case{Qt::OtherFocusReason, true},
          Case{Qt::PopupFocusReason, false}, Case{Qt::ActiveWindowFocusReason, false}}) {
        SCOPED_TRACE(int(c.reason));
        NameField field;
        field.setText(LongNames::kTitle);
        field.setCursorPosition(9);
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(&field, &out);
        EXPECT_EQ(field.cursorPosition(), c.backToTheStart ? 0 : 9);
    }
}

// A chip narrower than its name cuts it at its end with "…" (it clipped both ends), with the
// whole name in its tooltip and accessible name; as wide as its size hint, it shows the name whole
// and needs no tooltip. An ampersand shows as typed whether the name is cut or not.
TEST(LongTexts, AChipCutsALongNameAtItsEndAndCarriesItWhole)
{
    for (const QString &name : {LongNames::kTag, QStringLiteral("R&D ") + LongNames::kTag}) {
        SCOPED_TRACE(name.left(6).toStdString());
        NameChip chip(name);
        chip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chip, kHangGuardMs));
        chip.resize(90, chip.sizeHint().height());
        if (!name.contains(u'&')) {
            EXPECT_TRUE(LongNames::elidesAtItsEnd(&chip, name));
        }
        EXPECT_TRUE(chip.text().endsWith(QChar(0x2026)));
        EXPECT_EQ(chip.toolTip(), name);
        EXPECT_EQ(chip.accessibleName(), name);
        EXPECT_TRUE(plainMnemonicText(name).startsWith(chip.text().chopped(1)));

        chip.resize(chip.sizeHint());
        EXPECT_EQ(chip.text(), plainMnemonicText(name));
        EXPECT_TRUE(chip.toolTip().isEmpty());
        EXPECT_EQ(chip.accessibleName(), name);
    }
}

// A label cut with "…" shows its whole text as its tooltip; a label that shows it whole, or that
// has a tooltip of its own, does not.
TEST(LongTexts, ACutLabelShowsItsWholeTextOnHover)
{
    const auto hover = [](ElidedLabel &label) {
        // Qt hides a tooltip a moment after it is asked to.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, kHangGuardMs));
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), label.mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(&label, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    ElidedLabel label;
    label.setText(LongNames::kTitle);
    label.resize(100, label.sizeHint().height());
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label, kHangGuardMs));
    ASSERT_TRUE(label.shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(hover(label), LongNames::kTitle);

    label.setToolTip(QStringLiteral("別の説明"));
    EXPECT_EQ(hover(label), QStringLiteral("別の説明"));

    label.setToolTip(QString());
    label.resize(label.sizeHint());
    ASSERT_EQ(label.shownText(), LongNames::kTitle);
    EXPECT_TRUE(hover(label).isEmpty());
    QToolTip::hideText();
}
