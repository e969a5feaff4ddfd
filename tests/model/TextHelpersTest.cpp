/*
 * Checks with tables of inputs how text becomes minutes, trimmed strings, UUIDs and tag lists, and
 * how UUIDs and tag lists are written back. Reading a single value is strict: a bad one gives an
 * empty optional. Reading a list is lenient: a bad entry is dropped and the others stay. The tag
 * list cases build on the UUID parser and share its two upper-case constants, so a failure in
 * UuidText can bring TagList down as well.
 */
#include "model/TextHelpers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
const QString kUpper = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString kOther = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
} // namespace

TEST(ValidMinutes, AcceptsOnlyWholeNumbersAboveZero)
{
    // White space goes from both ends first, with the ideographic space, U+2028 and U+0085 among
    // it; what is left must be ASCII digits after at most one sign. The largest qint64,
    // 9223372036854775807, still passes, and one more is refused instead of wrapping round.
    const struct
    {
        const char16_t *text;
        std::optional<qint64> minutes;
    } cases[] = {
        {u"5", 5},
        {u"+5", 5},
        {u"007", 7},
        {u" 12 ", 12},
        {u"\u300012\u3000", 12},
        {u"\t12\n", 12},
        {u"\r\n12\u2028", 12},
        {u"\u008512\u00A0", 12},
        {u"9223372036854775807", 9223372036854775807LL},
        {u"-3", std::nullopt},
        {u"0", std::nullopt},
        {u"+0", std::nullopt},
        {u"-0", std::nullopt},
        {u"\uFF11\uFF12", std::nullopt}, // full-width digits
        {u"1 2", std::nullopt},
        {u"12分", std::nullopt},
        {u"1.5", std::nullopt},
        {u"1,200", std::nullopt},
        {u"+", std::nullopt},
        {u"-", std::nullopt},
        {u"+-5", std::nullopt},
        {u"++5", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"9223372036854775808", std::nullopt},
        {u"-9223372036854775808", std::nullopt},
        {u"99999999999999999999999", std::nullopt},
        {u"0x10", std::nullopt},
        {u"1e3", std::nullopt},
        {u"\u200B12", std::nullopt}, // a zero-width space is not white space
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(validMinutes(text), c.minutes);
    }
}

TEST(TrimmedText, RemovesWhitespaceAndLineBreaksAtBothEndsOnly)
{
    const struct
    {
        const char16_t *text;
        const char16_t *trimmed;
    } cases[] = {
        {u"  書く \n", u"書く"},    {u"a b", u"a b"}, {u" a\u3000b\u3000", u"a\u3000b"},
        {u"\t\n\u2029\u00A0", u""}, {u"", u""},       {u"\u200Bx", u"\u200Bx"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(trimmedText(QString::fromUtf16(c.text)), QString::fromUtf16(c.trimmed));
    }
}

TEST(UuidText, ParsesOnlyTheCanonicalShapeAndWritesUpperCase)
{
    const auto id = parseUuid(kUpper);
    ASSERT_TRUE(id);
    EXPECT_EQ(uuidText(*id), kUpper);
    EXPECT_EQ(parseUuid(kUpper.toLower()), id);
    EXPECT_EQ(uuidText(QUuid(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"))), kUpper);
    // Each entry breaks the 36-character shape in its own way, such as 35 characters, or an
    // underscore for the hyphen at index 8. The QString copies are needed because replace() and
    // remove() change a string in place and kUpper is const.
    const QString rejected[] = {
        u'{' + kUpper + u'}',
        kUpper + u'x',
        u' ' + kUpper,
        kUpper.left(35),
        QString(kUpper).replace(8, 1, u'_'),
        QString(kUpper).replace(0, 1, u'G'),
        QString(kUpper).remove(u'-'),
        QString(),
    };
    for (const QString &text : rejected) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(parseUuid(text));
    }
    EXPECT_EQ(uuidText(QUuid()), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    // The null UUID parses like any other: the optional holds a value here, whereas a refused text
    // leaves it empty.
    EXPECT_EQ(parseUuid(u"00000000-0000-0000-0000-000000000000"), QUuid());
}

TEST(TagList, ReadsLenientlyAndWritesCanonically)
{
    const QUuid a = *parseUuid(kUpper);
    const QUuid b = *parseUuid(kOther);
    // Entries are not trimmed, so in the row with outer spaces both are dropped and the list is
    // empty. Order and duplicates are kept: the same UUID twice gives {a, a}.
    const struct
    {
        QString raw;
        QList<QUuid> ids;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral(","), {}},
        {u',' + kUpper + QStringLiteral(",,") + kOther, {a, b}},
        {kUpper + u',' + kUpper, {a, a}},
        {kUpper.toLower() + QStringLiteral(",not-a-uuid,") + kOther, {a, b}},
        {u' ' + kUpper + u',' + kOther + u' ', {}},
        {kOther + u',' + kUpper + u',', {b, a}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        EXPECT_EQ(parseTagList(c.raw), c.ids);
    }
    EXPECT_EQ(formatTagList({}), QString());
    EXPECT_EQ(formatTagList({b, a, b}), kOther + u',' + kUpper + u',' + kOther);
    EXPECT_EQ(formatTagList(parseTagList(kUpper.toLower())), kUpper);
}
