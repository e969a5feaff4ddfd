/*
 * Checks how a calendar task is turned into the texts, pill, links and button state that the
 * inspector shows. Most tests start from a bare event, set the calendar fields in question and
 * call presentCalendarEvent, which returns a snapshot, so a changed task has to be presented
 * again. The link rules and the time texts are also tested directly through their own functions.
 * Times are written in explicit zones and expected in Tokyo time.
 */
#include "inspector/CalendarEventInspectorPresenter.h"
#include "model/Clock.h"
#include "model/Models.h"
#include "model/UserCalendar.h"
#include "support/QStringPrinter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Holds the user's calendar at Tokyo during each test, so the expected texts do not depend on the
// machine's own zone. The clock stands at 8:00, before the event starts.
class CalendarEventPresenterTest : public ::testing::Test
{
protected:
    ScopedUserCalendar calendar{"Asia/Tokyo", 2};
    FixedClock clock{zonedTime("Asia/Tokyo", 2026, 4, 1, 8, 0)};

    // Sets nothing beyond the start and end, so a test sees the other calendar fields as absent
    // until it fills them. The 9:05 start shows in the texts that hours are not padded.
    std::unique_ptr<TaskItem> event()
    {
        auto t = std::make_unique<TaskItem>(QStringLiteral("定例"), 30, clock.current(), TaskSource::calendar, 0);
        t->setScheduledStartAt(zonedTime("Asia/Tokyo", 2026, 4, 1, 9, 5));
        t->setScheduledEndAt(zonedTime("Asia/Tokyo", 2026, 4, 1, 10, 30));
        return t;
    }
};

} // namespace

TEST(CalendarLinks, OnlyWebAddressesOpenAndMailOnlyForTheEventsOwnAddress)
{
    // Schemes are accepted from a short list and all others refused, even a meeting application's
    // own scheme. Upper case makes no difference. A listed scheme is not enough by itself: a web
    // address needs a host and mailto needs a recipient.
    const struct
    {
        const char *address;
        bool eventAddress;
        bool meetingLink;
    } cases[] = {
        {"https://example.com/event", true, true},
        {"http://example.com", true, true},
        {"HTTPS://EXAMPLE.COM/A", true, true},
        {"mailto:organizer@example.com", true, false},
        {"javascript:alert(1)", false, false},
        {"JavaScript:alert(document.cookie)", false, false},
        {"file:///etc/passwd", false, false},
        {"data:text/html,<script>alert(1)</script>", false, false},
        {"ftp://example.com/file", false, false},
        {"smb://server/share", false, false},
        {"zoommtg://zoom.us/join?confno=1", false, false},
        {"vbscript:msgbox", false, false},
        {"folder/file.html", false, false},   // relative: no scheme
        {"//example.com/path", false, false}, // scheme-relative
        {"https://", false, false},           // no host
        {"mailto:", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const QUrl url(QString::fromUtf8(c.address));
        EXPECT_EQ(isOpenableCalendarLink(url, CalendarLinkKind::eventAddress), c.eventAddress);
        EXPECT_EQ(isOpenableCalendarLink(url, CalendarLinkKind::meetingLink), c.meetingLink);
    }
}

TEST_F(CalendarEventPresenterTest, BareEventShowsOnlyTimeAndCalendar)
{
    auto t = event();
    // The second argument turns the hide button off when true and leaves it on when false.
    auto p = presentCalendarEvent(*t, false);
    EXPECT_EQ(s(p.title), "定例");
    EXPECT_EQ(s(p.timeText), "4/1 9:05 - 10:30");
    EXPECT_EQ(s(p.calendarName), "-");
    EXPECT_FALSE(p.location);
    EXPECT_FALSE(p.addressText);
    EXPECT_FALSE(p.notes);
    EXPECT_TRUE(p.attendees.isEmpty());
    EXPECT_FALSE(p.meetingJoinURL);
    EXPECT_TRUE(p.hideEnabled);
    EXPECT_FALSE(presentCalendarEvent(*t, true).hideEnabled);

    // The dash stands for a name that is not set. A name set to empty text is passed on as it is.
    t->setCalendarName(QString(""));
    EXPECT_EQ(s(presentCalendarEvent(*t, false).calendarName), ""); // an empty name stays empty
}

TEST_F(CalendarEventPresenterTest, PillFollowsCompletion)
{
    auto t = event();
    auto p = presentCalendarEvent(*t, false);
    EXPECT_EQ(s(p.pillTitle), "予定");
    EXPECT_EQ(p.pillColor, ThemeColor::violet);
    EXPECT_EQ(s(p.pillSymbol), "calendar");
    // The pill follows the task's status, not the time: the clock still stands before the event's
    // 9:05 start when it shows as finished.
    t->setStatus(TaskStatus::completed);
    p = presentCalendarEvent(*t, false);
    EXPECT_EQ(s(p.pillTitle), "予定終了");
    EXPECT_EQ(p.pillColor, ThemeColor::green);
    EXPECT_EQ(s(p.pillSymbol), "checkmark.circle.fill");
}

TEST_F(CalendarEventPresenterTest, TimeSpanNeedsBothEndsAndShowsOnlyTheEndsTimeOfDay)
{
    const auto at = [](int day, int h, int m) { return zonedTime("Asia/Tokyo", 2026, 4, day, h, m); };
    // The end falls on 2 April, but the text gives no second date, so a span over midnight reads
    // as 23:00 to 1:15.
    EXPECT_EQ(s(calendarTimeText(at(1, 23, 0), at(2, 1, 15))), "4/1 23:00 - 1:15");
    EXPECT_EQ(s(calendarTimeText(at(1, 9, 5), std::nullopt)), "-");
    EXPECT_EQ(s(calendarTimeText(std::nullopt, at(1, 9, 5))), "-");
    // Shown in the user's zone, whatever zone the instant was written in.
    EXPECT_EQ(s(calendarDateTimeText(zonedTime("UTC", 2026, 12, 31, 15, 30))), "1/1 0:30");
}

TEST_F(CalendarEventPresenterTest, BlankTextsHideTheirRowsAndOthersAreTrimmed)
{
    auto t = event();
    t->setCalendarName(QStringLiteral("仕事"));
    // The ideographic space U+3000 counts as blank too, so a location made of it and ordinary
    // white space gives no row.
    t->setCalendarLocation(QStringLiteral(" \n\u3000"));
    t->setCalendarURL(QStringLiteral("  \n"));
    t->setCalendarNotes(QStringLiteral("\n  \n"));
    t->setCalendarAttendeesRaw(QStringLiteral("\n \n"));
    auto p = presentCalendarEvent(*t, false);
    EXPECT_EQ(s(p.calendarName), "仕事");
    EXPECT_FALSE(p.location);
    EXPECT_FALSE(p.addressText);
    EXPECT_FALSE(p.notes);
    EXPECT_TRUE(p.attendees.isEmpty());

    t->setCalendarLocation(QStringLiteral("  本社 5F  "));
    // Trimming works on the notes as a whole: the outer line breaks go, while the indent of the
    // second line stays.
    t->setCalendarNotes(QStringLiteral("\n議題:\n  予算 \n"));
    // Attendees are split by line, trimmed and stripped of blank lines. Order and repeats are
    // kept, so the same name may appear twice.
    t->setCalendarAttendeesRaw(QStringLiteral("佐藤\n\n  鈴木  \n佐藤"));
    p = presentCalendarEvent(*t, false);
    EXPECT_EQ(p.location, QStringLiteral("本社 5F"));
    EXPECT_EQ(p.notes, QStringLiteral("議題:\n  予算"));
    EXPECT_EQ(p.attendees, (QStringList{QStringLiteral("佐藤"), QStringLiteral("鈴木"), QStringLiteral("佐藤")}));
}

TEST_F(CalendarEventPresenterTest, AddressRowShowsParsedAddressesAndOpensOnlySafeOnes)
{
    // Showing and opening are separate: addressText is filled for any of these that parses, while
    // address is filled for those that may also be opened. "events/42" parses as a relative
    // address, so it is shown but does not open; "not an address" fails to parse and gives no row.
    const struct
    {
        const char *stored;
        const char *shown; // empty: no row
        bool opens;
    } cases[] = {
        {"  https://example.com/e/1  ", "https://example.com/e/1", true},
        {"mailto:organizer@example.com", "mailto:organizer@example.com", true},
        {"javascript:alert(1)", "javascript:alert(1)", false},
        {"file:///home/user/.ssh/id_rsa", "file:///home/user/.ssh/id_rsa", false},
        {"data:text/plain,hello", "data:text/plain,hello", false},
        {"ftp://example.com/a", "ftp://example.com/a", false},
        {"events/42", "events/42", false},
        {"not an address", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        auto t = event();
        t->setCalendarURL(QString::fromUtf8(c.stored));
        const auto p = presentCalendarEvent(*t, false);
        // A missing row is read as empty text here, to match the empty string in the table.
        EXPECT_EQ(s(p.addressText.value_or(QString())), c.shown);
        EXPECT_EQ(p.address.has_value(), c.opens);
        if (c.opens) {
            EXPECT_EQ(s(p.address->toString()), c.shown);
        }
    }
}

TEST_F(CalendarEventPresenterTest, JoinLinkIsLookedForInAddressLocationAndNotesInThatOrder)
{
    // The fields are filled from the lowest priority to the highest, and earlier ones stay set, so
    // each new link has to win over those already there.
    auto t = event();
    t->setCalendarNotes(QStringLiteral("参加: https://meet.google.com/abc-defg-hij"));
    EXPECT_EQ(presentCalendarEvent(*t, true).meetingJoinURL,
              QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij")));
    // A link without a scheme is completed with https, and the full-width bracket after it is not
    // taken as part of the address.
    t->setCalendarLocation(QStringLiteral("zoom.us/j/42）"));
    EXPECT_EQ(presentCalendarEvent(*t, true).meetingJoinURL, QUrl(QStringLiteral("https://zoom.us/j/42")));
    t->setCalendarURL(QStringLiteral("https://teams.microsoft.com/l/meetup-join/abc"));
    EXPECT_EQ(presentCalendarEvent(*t, true).meetingJoinURL,
              QUrl(QStringLiteral("https://teams.microsoft.com/l/meetup-join/abc")));
    // An address the parser rejects shows no URL row, but a link elsewhere still gives the button.
    t->setCalendarURL(QStringLiteral("see notes"));
    const auto p = presentCalendarEvent(*t, true);
    EXPECT_FALSE(p.addressText);
    // The search falls back to the location, the next in order, and not to the Meet link still
    // present in the notes.
    EXPECT_EQ(p.meetingJoinURL, QUrl(QStringLiteral("https://zoom.us/j/42")));
}
