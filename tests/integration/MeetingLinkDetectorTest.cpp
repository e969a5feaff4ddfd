#include "integration/MeetingLinkDetector.h"

#include <gtest/gtest.h>

namespace {

QStringList texts(const QList<QUrl> &urls)
{
    QStringList out;
    for (const QUrl &url : urls)
        out << url.toString(QUrl::FullyEncoded);
    return out;
}

} // namespace

TEST(MeetingLinkDetector, JoinRulesDecideByHostAndPath)
{
    const struct
    {
        const char *address;
        bool join;
    } cases[] = {
        // Google Meet: its meeting host exactly, any path but the root.
        {"https://meet.google.com/abc-defg-hij", true},
        {"https://meet.google.com/", false},
        {"https://meet.google.com", false},
        {"https://calendar.meet.google.com/abc", false},
        // Zoom: three domains and their subdomains, four path prefixes.
        {"https://zoom.us/j/123456789", true},
        {"https://us05web.zoom.us/j/123?pwd=x", true},
        {"https://zoom.com/s/1", true},
        {"https://acme.zoomgov.com/my/room", true},
        {"https://zoom.us/wc/123/join", true},
        {"https://ZOOM.US/J/123", true},
        {"https://zoom.us/meetup-join/123", false},
        {"https://zoom.us/", false},
        {"https://zoomgov.us/j/1", false},
        {"https://notzoom.us/j/1", false},
        {"https://zoom.us.example.com/j/1", false},
        // Teams: the work host and its subdomains, the personal host exactly.
        {"https://teams.microsoft.com/l/meetup-join/19%3ameeting", true},
        {"https://gov.teams.microsoft.com/l/meetup-join/x", true},
        {"https://teams.live.com/meet/9876", true},
        {"https://teams.microsoft.com/l/channel/x", false},
        {"https://eu.teams.live.com/meet/9876", false},
        // Webex: its domain and subdomains; "meet", "join" or "j.php" in the path.
        {"https://acme.webex.com/meet/jdoe", true},
        {"https://acme.webex.com/acme/j.php?MTID=1", true},
        {"https://webex.com/join/x", true},
        {"https://acme.webex.com/webappng/sites/acme/dashboard", false},
        // Whereby: its domain and subdomains, any path but the root.
        {"https://whereby.com/team-room", true},
        {"https://whereby.com/", false},
        // Other hosts, no host, and addresses that are not web addresses.
        {"https://example.com/j/1", false},
        {"mailto:someone@zoom.us", false},
        {"ftp://zoom.us/j/1", false},
        {"javascript://zoom.us/j/1", false},
        {"zoom.us/j/1", false}, // a relative path has no host
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(MeetingLinkDetector::isMeetingJoinURL(QUrl(QString::fromUtf8(c.address))), c.join);
    }
}

TEST(MeetingLinkDetector, NormalisingTrimsWrappingPunctuationAndAddsTheScheme)
{
    const struct
    {
        const char *text;
        const char *expected; // empty: absent
    } cases[] = {
        {"  https://zoom.us/j/1\n", "https://zoom.us/j/1"},
        {"<https://zoom.us/j/1>", "https://zoom.us/j/1"},
        {"zoom.us/j/123）", "https://zoom.us/j/123"},
        {"\"zoom.us/j/1\",", "https://zoom.us/j/1"},
        {"zoom.us/j/1。", "https://zoom.us/j/1"},
        {"(zoom.us/j/1)", ""}, // only the closing parenthesis goes, and "(" cannot start a host
        {"mailto:a@example.com", "mailto:a@example.com"},
        {"Room-5F", "https://room-5f"},
        {"Join: zoom.us/j/1", ""}, // the inner space makes it no address
        {"  ", ""},
        {"<>", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = MeetingLinkDetector::normalizedURL(QString::fromUtf8(c.text));
        const QString expected = QString::fromUtf8(c.expected);
        if (expected.isEmpty()) {
            EXPECT_FALSE(url) << url->toString().toStdString();
        } else {
            ASSERT_TRUE(url);
            EXPECT_EQ(url->toString().toStdString(), expected.toStdString());
        }
    }
}

TEST(MeetingLinkDetector, CandidatesComeInOrderWithoutRepeats)
{
    const struct
    {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {" \n\u3000", {}},
        // The whole text, the written-out link and the scan find the same address once.
        {"https://zoom.us/j/1", {"https://zoom.us/j/1"}},
        // The whole text is no address; the links of the text in order of appearance (one written
        // without a scheme given "http://", without the full stop), then the scan's link.
        {"Zoom: https://zoom.us/j/1 or meet.google.com/abc-defg-hij.",
         {"https://zoom.us/j/1", "http://meet.google.com/abc-defg-hij", "https://meet.google.com/abc-defg-hij."}},
        // A link without a scheme keeps its full host; it does not start inside a word, an address
        // or a path.
        {"会場: gov.teams.microsoft.com/l/meetup-join/x;",
         {"http://gov.teams.microsoft.com/l/meetup-join/x", "https://teams.microsoft.com/l/meetup-join/x;"}},
        {"see a@example.com/x, docs/example.com/y and example.com/z.", {"http://example.com/z"}},
        {"v1.2/3 and example.c/d", {}},
        // A written-out link ends before Japanese punctuation and sentence punctuation.
        {"会議は https://meet.google.com/xyz です。詳細は www.example.com/a.",
         {"https://meet.google.com/xyz", "http://www.example.com/a"}},
        // A link in parentheses keeps balanced brackets and loses the closing one.
        {"(see https://en.wikipedia.org/wiki/A_(B)) ok", {"https://en.wikipedia.org/wiki/A_(B)"}},
        // Scheme-less links of the services; the scan stops at the ideographic space.
        {"参加URL：us05web.zoom.us/j/987\u3000パスコード 1234",
         {"http://us05web.zoom.us/j/987", "https://us05web.zoom.us/j/987"}},
        {"ZOOM.US/j/55）", {"https://zoom.us/j/55", "http://zoom.us/j/55"}},
        // A plain word is read as a host.
        {"Room-5F", {"https://room-5f"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(texts(MeetingLinkDetector::urls(QString::fromUtf8(c.text))).join(u' ').toStdString(),
                  c.expected.join(u' ').toStdString());
    }
}

TEST(MeetingLinkDetector, JoinLinkComesFromTheFirstTextThatHasOne)
{
    using Texts = QList<std::optional<QString>>;
    const struct
    {
        const char *name;
        Texts texts;
        const char *expected; // empty: absent
    } cases[] = {
        {"nothing", Texts{std::nullopt, std::nullopt, std::nullopt}, ""},
        {"blank texts", Texts{QString(), QStringLiteral("  "), QStringLiteral("\n")}, ""},
        {"the address beats the notes",
         Texts{QStringLiteral("https://zoom.us/j/111"), std::nullopt,
               QStringLiteral("Join https://meet.google.com/aaa-bbbb-ccc")},
         "https://zoom.us/j/111"},
        {"the notes when the address has none",
         Texts{QStringLiteral("https://example.com/event/1"), QStringLiteral("本社 5F 会議室"),
               QStringLiteral("Join https://meet.google.com/aaa-bbbb-ccc\nThanks")},
         "https://meet.google.com/aaa-bbbb-ccc"},
        {"a scheme-less link in the location", Texts{std::nullopt, QStringLiteral("zoom.us/j/123456）"), std::nullopt},
         "https://zoom.us/j/123456"},
        {"within a text the first join link",
         Texts{QStringLiteral("https://zoom.us/ https://teams.microsoft.com/l/meetup-join/x https://zoom.us/j/2")},
         "https://teams.microsoft.com/l/meetup-join/x"},
        {"a room name is no link", Texts{QStringLiteral("Room-5F")}, ""},
        // Links written without a scheme inside a sentence: sentence punctuation is not part of them,
        // the full host is kept, and the first in the text wins.
        {"a full stop after a scheme-less link",
         Texts{QStringLiteral("Meet: meet.google.com/abc-defg-hij. 遅れないように")},
         "http://meet.google.com/abc-defg-hij"},
        {"a semicolon after a scheme-less link", Texts{QStringLiteral("Zoom zoom.us/j/123; ID 123")},
         "http://zoom.us/j/123"},
        {"a longer Teams host", Texts{QStringLiteral("参加 gov.teams.microsoft.com/l/meetup-join/abc ")},
         "http://gov.teams.microsoft.com/l/meetup-join/abc"},
        {"a longer Webex host", Texts{QStringLiteral("Webex: a.b.webex.com/meet/x")}, "http://a.b.webex.com/meet/x"},
        {"the first link of the text", Texts{QStringLiteral("zoom.us/j/1 または https://meet.google.com/x")},
         "http://zoom.us/j/1"},
        {"a meeting host behind another scheme is read as a web address",
         Texts{QStringLiteral("ftp://zoom.us/j/1"), QStringLiteral("https://zoom.us/j/2")}, "https://zoom.us/j/1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = MeetingLinkDetector::joinURL(c.texts);
        const QString expected = QString::fromUtf8(c.expected);
        if (expected.isEmpty()) {
            EXPECT_FALSE(url) << url->toString().toStdString();
        } else {
            ASSERT_TRUE(url);
            EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), expected.toStdString());
        }
    }
}
