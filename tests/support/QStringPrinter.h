#pragma once

#include <QString>

#include <ostream>
#include <string>

// Failures show texts as text rather than as UTF-16 code units.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// A text as gtest compares and prints it best: EXPECT_EQ(s(label->text()), "開始").
inline std::string s(const QString &text)
{
    return text.toStdString();
}
