#pragma once

#include "support/TextFit.h"

#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QSignalBlocker>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

// Names of 40 characters, longer than any field or chip of the screens holds, for the checks that
// a long name shows its beginning (its end was shown, its start hidden) or is cut at its end with
// "…" and carried whole in its tooltip and accessible name.
namespace LongNames {

inline const QString kTitle = QStringLiteral(
    "来週の全社会議に向けて四半期の営業資料を整理して関係者全員に共有する準備作業です");
inline const QString kProject = QStringLiteral(
    "長いプロジェクト名：新しい業務システムへの移行と社内への定着を進める取り組み全体");
inline const QString kTag = QStringLiteral(
    "長いタグ名：四半期ごとの振り返りと改善提案をまとめて次の計画に活かすための目印と");
inline const QString kRoutine = QStringLiteral(
    "毎週月曜の朝に先週の振り返りと今週の優先順位を整理して全員に共有する定例ルーチン");

// A one-line field showing `name` from its first character: the cursor at the start and the text
// laid out from the field's left edge (its first character at most a few pixels in). Checked only
// where the name is wider than the field, which is when the start could be scrolled away.
inline ::testing::AssertionResult showsItsBeginning(const QLineEdit *field, const QString &name)
{
    if (!field)
        return ::testing::AssertionFailure() << "no field";
    if (field->text() != name)
        return ::testing::AssertionFailure() << "the field shows another text";
    if (field->fontMetrics().horizontalAdvance(name) <= field->width())
        return ::testing::AssertionFailure()
            << "the name fits the field (" << field->width() << " px): it shows nothing about its start";
    if (field->cursorPosition() != 0)
        return ::testing::AssertionFailure() << "cursor at " << field->cursorPosition() << " of " << name.size();
    // Where the text's first character stands: the cursor before it (its rectangle reaches a
    // pixel or two either side of the line it draws).
    const int cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    if (cursor < 0 || cursor > 12)
        return ::testing::AssertionFailure() << "the first character at x " << cursor << " of " << field->width();
    return ::testing::AssertionSuccess();
}

// A field out of focus whose name is wider than it draws the name's beginning ending in "…", cut
// within the line the field lays its text out in, and nothing past it: the same picture as the
// field holding just that cut text, which fits and so shows whole. (A line edit clipped a longer
// text at its edge, through the middle of a character.)
inline ::testing::AssertionResult drawsItsStartCutWithAnEllipsis(QLineEdit *field)
{
    if (!field)
        return ::testing::AssertionFailure() << "no field";
    if (field->hasFocus())
        return ::testing::AssertionFailure() << "the field has the focus";
    const QString name = field->text();
    const QString cut = field->fontMetrics().elidedText(name, Qt::ElideRight, lineEditTextLine(field).width());
    if (!cut.endsWith(QChar(0x2026)))
        return ::testing::AssertionFailure() << "the name fits the field (" << field->width() << " px)";
    const QImage drawn = field->grab().toImage();
    const int cursor = field->cursorPosition();
    QImage expected;
    {
        // Signals held back: the field's owner must not take the cut text for an edit.
        const QSignalBlocker quiet(field);
        field->setText(cut);
        field->setCursorPosition(0);
        expected = field->grab().toImage();
        field->setText(name);
        field->setCursorPosition(cursor);
    }
    if (drawn != expected)
        return ::testing::AssertionFailure() << "the field does not draw its name as \"" << cut.toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

// A chip that shows the beginning of `name` cut with "…" within its width, and carries the
// whole name in its tooltip and its accessible name.
inline ::testing::AssertionResult elidesAtItsEnd(const QPushButton *chip, const QString &name)
{
    if (!chip)
        return ::testing::AssertionFailure() << "no chip";
    const QString shown = chip->text();
    if (!shown.endsWith(QChar(0x2026)) || shown.size() < 2)
        return ::testing::AssertionFailure() << "the chip shows " << shown.size() << " characters without …";
    if (!name.startsWith(shown.chopped(1)))
        return ::testing::AssertionFailure() << "the chip's text is not the name's beginning";
    if (chip->fontMetrics().horizontalAdvance(shown) > chip->width())
        return ::testing::AssertionFailure() << "the cut text is wider than the chip (" << chip->width() << " px)";
    if (chip->toolTip() != name)
        return ::testing::AssertionFailure() << "the tooltip is not the whole name";
    if (chip->accessibleName() != name)
        return ::testing::AssertionFailure() << "the accessible name is not the whole name";
    return ::testing::AssertionSuccess();
}

} // namespace LongNames
