#include "app/kit/ui/InspectorInputs.h"
#include "app/kit/ui/Widgets.h"

#include <QLineEdit>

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
