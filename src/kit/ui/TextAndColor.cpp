/*
 * Small helpers that put theme colours, symbols and stored texts into plain Qt widgets. The
 * setters for text colour and stored text first compare with what the widget holds and leave it
 * untouched when it already matches.
 */
#include "TextAndColor.h"

#include "DesignSystem.h"
#include "SymbolIcons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

QColor themeColor(ThemeColor token, double opacity)
{
    QColor color = AppTheme::color(token);
    // Opacity 0.5 on a colour of alpha 0.5 gives 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QString plainMnemonicText(const QString &text)
{
    QString plain = text;
    return plain.replace(u'&', QStringLiteral("&&"));
}

void setTextColor(QWidget *widget, const QColor &color)
{
    const QPalette &current = widget->palette();
    if (current.color(QPalette::Active, QPalette::WindowText) == color
        && current.color(QPalette::Active, QPalette::Text) == color
        && current.color(QPalette::Active, QPalette::ButtonText) == color)
        return; // redrawn every second with the same colour: nothing to do
    QPalette palette = widget->palette();
    // Widget classes read different roles: labels WindowText, line edits Text, buttons ButtonText.
    // The Disabled group is left as it was.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(palette);
}

void setSymbol(QLabel *label, const QString &symbolName, int size, const QColor &color)
{
    if (symbolName.isEmpty()) {
        label->clear();
        return;
    }
    label->setPixmap(symbolPixmap(symbolName, size, color, label->devicePixelRatioF()));
}

void showStoredText(QLineEdit *field, const QString &text)
{
    // With a maximum length of 5, "Planning" counts as shown when the field holds "Plann".
    if (field->text() == QStringView(text).left(field->maxLength()))
        return;
    field->setText(text);
    field->setCursorPosition(0);
}
