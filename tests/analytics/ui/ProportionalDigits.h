#pragma once

#include "kit/ui/DesignSystem.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <optional>

// The application font set, for the life of the object, to an installed font whose digits are
// not all of one width, so that a figure column's font shows whether it asks for tabular digits;
// `font` is absent (and nothing changes) when every installed font has tabular digits.
class ProportionalDigitsFont
{
public:
    ProportionalDigitsFont()
        : m_saved(QApplication::font())
    {
        for (const QString &family : QFontDatabase::families()) {
            QFont candidate(family);
            candidate.setPixelSize(13);
            if (QFontInfo(candidate).family() == family && !AppFonts::hasTabularDigits(candidate)) {
                font = candidate;
                QApplication::setFont(candidate);
                return;
            }
        }
    }
    ~ProportionalDigitsFont() { QApplication::setFont(m_saved); }
    ProportionalDigitsFont(const ProportionalDigitsFont &) = delete;
    ProportionalDigitsFont &operator=(const ProportionalDigitsFont &) = delete;

    std::optional<QFont> font;

private:
    QFont m_saved;
};
