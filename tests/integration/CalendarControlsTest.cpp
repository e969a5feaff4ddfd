/*
 * Checks what the calendar controls ask of the calendar connection and of the task mirroring, in
 * which order, and when they confirm it to the user. The first fixture replaces both collaborators
 * with one recorder, so a test compares exact call lists and drains them with take() between
 * steps. The second runs the controls over the engine root, where the results are seen in the
 * task, the save label, the feedback and the error alert. Settings are shared by the test and the
 * controls, so a test can switch the integration directly without going through a control.
 */
#include "CalendarTaskFixture.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"
#include "integration/CalendarControls.h"
#include "kit/WindowState.h"
#include "model/Clock.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// A QSet has no dependable order, so the text goes through the controls' own sorted form: {work,
// home} becomes "home,work". An empty set becomes an empty text, which a recorded call shows as
// "[]".
QString idsText(const QSet<QString> &ids)
{
    return CalendarControls::storedSelection(ids).replace(u'\n', u',');
}

// Records, in one list, what the controls ask of the manager and of the mirroring, and (through
// CalendarControlsWindow) the confirmations they show.
struct Recorder : CalendarConnection, CalendarTaskUpdates
{
    QStringList calls;
    // Filled by the window through a reference, not by the overrides below, and not emptied by
    // take().
    QStringList toasts;
    // The answer of both mirroring calls. False plays a failed save; the call is still recorded.
    bool saves = true;
    // Set by hand in the tests: refresh() does not raise it. While it is false, a read counts as
    // finished by the time refresh() returns.
    bool reading = false;

    void refresh(const QDateTime &date, const QSet<QString> &ids) override
    {
        calls << QStringLiteral("refresh %1 [%2]").arg(date.toString(Qt::ISODate), idsText(ids));
    }
    void requestAccess(const QDateTime &date, const QSet<QString> &ids) override
    {
        calls << QStringLiteral("requestAccess %1 [%2]").arg(date.toString(Qt::ISODate), idsText(ids));
    }
    void disconnect() override { calls << QStringLiteral("disconnect"); }
    // Not recorded, so the controls may ask as often as they like without changing an expected
    // call list.
    bool isReading() const override { return reading; }
    bool syncCalendarTasks(const QDateTime &date) override
    {
        calls << QStringLiteral("sync ") + date.toString(Qt::ISODate);
        return saves;
    }
    bool removeUnstartedCalendarTasks(const QDateTime &date) override
    {
        calls << QStringLiteral("remove ") + date.toString(Qt::ISODate);
        return saves;
    }
};

// The window state the day presents through, keeping every confirmation asked for in order (the
// state itself holds only the latest). Its clearing of the toast is never run.
class CalendarControlsWindow : public WindowState
{
public:
    explicit CalendarControlsWindow(QStringList &toasts)
        : WindowState([](std::function<void()>, int) {})
        , m_toasts(toasts)
    {
    }
    // Still passes the text on, so the window state behaves as usual besides being listened to.
    void showFeedback(const QString &text) override
    {
        m_toasts << text;
        WindowState::showFeedback(text);
    }

private:
    // Refers to a list owned elsewhere, which must outlive this window.
    QStringList &m_toasts;
};

// Controls over a day on a private store, at a fixed `now`, whose manager and mirroring are the
// recorder.
class CalendarControlsTest : public ::testing::Test
{
public:
    // Members are constructed from top to bottom and destroyed in reverse, and later ones are
    // built from earlier ones: the settings from this folder's path, the window from the
    // recorder's list, the day from context, settings and window, the controls from the day and
    // the recorder. Moving one above what it uses would hand it an object that does not exist yet.
    QTemporaryDir dir;
    const QDateTime now = zonedTime("UTC", 2026, 12, 14, 9, 30);
    // The day takes its `now` from the clock when it is made.
    FixedClock clock{now};
    AppSettings settings{dir.filePath(QStringLiteral("settings.conf"))};
    std::unique_ptr<ModelContext> context = ModelContext::open(QStringLiteral(":memory:"));
    Recorder recorder;
    CalendarControlsWindow window{recorder.toasts};
    // The last argument drops the callback it is given, so work the day hands over to run later
    // does not happen in these tests.
    DayState day{*context, settings, window, [](int, std::function<void()>) {}};
    // The recorder is passed twice, once for each of its two interfaces, which puts the calls to
    // both into one sequence.
    CalendarControls controls{day, recorder, recorder};
    // Same format as the recorder uses, so expected and recorded calls can be compared as text.
    const QString nowText = now.toString(Qt::ISODate);

    // Returns the calls made since the last take and empties the list. A step whose calls are not
    // taken leaves them in the next comparison.
    QStringList take()
    {
        QStringList calls = recorder.calls;
        recorder.calls.clear();
        return calls;
    }
};

} // namespace

TEST_F(CalendarControlsTest, TheSelectionIsStoredInCodePointOrderOneLineFeedApart)
{
    // Case is not folded: B is 66, a is 97 and b is 98, hence B, a, b. In the last row plain
    // UTF-16 order would differ, since the emoji starts with the surrogate 0xD83D, which is below
    // 0xFF5E.
    const struct
    {
        QSet<QString> ids;
        QString stored;
    } writes[] = {
        {{}, QString()},
        {{QStringLiteral("B"), QStringLiteral("A")}, QStringLiteral("A\nB")},
        {{QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a")}, QStringLiteral("B\na\nb")},
        // Code points, not UTF-16 units: U+FF5E comes before U+1F600.
        {{QStringLiteral("😀"), QStringLiteral("～")}, QStringLiteral("～\n😀")},
    };
    for (const auto &w : writes)
        EXPECT_EQ(CalendarControls::storedSelection(w.ids), w.stored);

    // Reading accepts more than writing produces. "A\n\nB\n" splits into A, an empty piece, B and
    // another empty piece, and the empty ones are dropped; a repeated id collapses in the set.
    const struct
    {
        QString stored;
        QSet<QString> ids;
    } reads[] = {
        {QString(), {}},
        {QStringLiteral("A\n\nB\n"), {QStringLiteral("A"), QStringLiteral("B")}},
        {QStringLiteral("\nA\nA\n"), {QStringLiteral("A")}},
        {QStringLiteral(" A\nA \n"), {QStringLiteral(" A"), QStringLiteral("A ")}}, // never trimmed
    };
    for (const auto &r : reads)
        EXPECT_EQ(CalendarControls::parseSelection(r.stored), r.ids) << r.stored.toStdString();
}

TEST_F(CalendarControlsTest, ThePeriodicRefreshReadsAndMirrorsWhileOnAndForgetsAtEveryCallWhileOff)
{
    settings.setSelectedCalendarIDs(QStringLiteral("home\nwork"));
    // One minute after the day's own `now`, so the expected texts show that the date passed in is
    // used and not the day's.
    const QDateTime minute = now.addSecs(60);
    const QString at = minute.toString(Qt::ISODate);
    // The integration has not been switched on here: this step relies on it being on by default.
    controls.refreshCalendarIfEnabled(minute);
    EXPECT_EQ(take(), (QStringList{QStringLiteral("refresh %1 [home,work]").arg(at), QStringLiteral("sync ") + at}));

    settings.setCalendarIntegrationEnabled(false);
    // The second round starts already disconnected and must still make both calls.
    for (int i = 0; i < 2; ++i) {
        controls.refreshCalendarIfEnabled(minute);
        EXPECT_EQ(take(), (QStringList{QStringLiteral("disconnect"), QStringLiteral("remove ") + at}));
    }
    // Covers the rounds while on as well: the periodic refresh confirms nothing in either state.
    EXPECT_TRUE(recorder.toasts.isEmpty());
}

TEST_F(CalendarControlsTest, EachControlCallsInItsOrderAndConfirms)
{
    const QString checking = QStringLiteral("Calendarを確認しています");
    const QString reloaded = QStringLiteral("Calendarを再読み込みしました");
    const QString disconnected = QStringLiteral("Calendar連携をLumenrake内で解除しました");
    // In all three lists the connection is called first and the mirroring second, with the same
    // `now`. Swapping the two fails the comparison even though the same calls are made.
    const QStringList connect{QStringLiteral("requestAccess %1 [work]").arg(nowText),
                              QStringLiteral("sync ") + nowText};
    const QStringList reload{QStringLiteral("refresh %1 [work]").arg(nowText), QStringLiteral("sync ") + nowText};
    const QStringList turnOff{QStringLiteral("disconnect"), QStringLiteral("remove ") + nowText};
    // Each row gives the switch's state beforehand, the action, and then the calls, state and
    // toast it must lead to. The reload appears twice because the switch decides its path: on, it
    // refreshes; off, it asks for access, turns the integration on and shows the connecting
    // message.
    const struct
    {
        const char *name;
        bool enabledBefore;
        std::function<void(CalendarControls &)> action;
        QStringList calls;
        bool enabledAfter;
        QString toast;
    } cases[] = {
        {"reconnect", false, [](CalendarControls &c) { c.reconnectCalendar(); }, connect, true, checking},
        {"switch on", false, [](CalendarControls &c) { c.setIntegrationEnabled(true); }, connect, true, checking},
        {"reload while on", true, [](CalendarControls &c) { c.refreshCalendarFromSettings(); }, reload, true, reloaded},
        {"reload while off connects", false, [](CalendarControls &c) { c.refreshCalendarFromSettings(); }, connect,
         true, checking},
        {"disconnect", true, [](CalendarControls &c) { c.disconnectCalendar(); }, turnOff, false, disconnected},
        {"switch off", true, [](CalendarControls &c) { c.setIntegrationEnabled(false); }, turnOff, false, disconnected},
    };
    settings.setSelectedCalendarIDs(QStringLiteral("work"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one set of controls and settings, so the state left by the previous row
        // is overwritten here. The write goes straight to the settings, and since take() below
        // returns everything since the last row, it also shows that the write alone triggers no
        // call.
        settings.setCalendarIntegrationEnabled(c.enabledBefore);
        recorder.toasts.clear();
        c.action(controls);
        EXPECT_EQ(take(), c.calls);
        EXPECT_EQ(settings.calendarIntegrationEnabled(), c.enabledAfter);
        // Compares the whole list, so a second confirmation would fail as well as a missing one.
        EXPECT_EQ(recorder.toasts, QStringList{c.toast});
    }
}

TEST_F(CalendarControlsTest, ChangingTheSelectionStoresItAndReloads)
{
    const QSet<QString> chosen{QStringLiteral("work"), QStringLiteral("home")};
    controls.setSelectedCalendarIDs(chosen);
    // The set has no order, yet the stored text is sorted; reading it back gives the same set.
    EXPECT_EQ(settings.selectedCalendarIDs(), QStringLiteral("home\nwork"));
    EXPECT_EQ(controls.selectedCalendarIDs(), chosen);
    EXPECT_EQ(take(),
              (QStringList{QStringLiteral("refresh %1 [home,work]").arg(nowText), QStringLiteral("sync ") + nowText}));

    // While off, the new selection turns the integration on and asks for access with it.
    settings.setCalendarIntegrationEnabled(false);
    // An empty selection is passed on as such: the stored text becomes empty and the request
    // carries "[]".
    controls.setSelectedCalendarIDs({});
    EXPECT_EQ(settings.selectedCalendarIDs(), QString());
    EXPECT_TRUE(settings.calendarIntegrationEnabled());
    EXPECT_EQ(take(),
              (QStringList{QStringLiteral("requestAccess %1 []").arg(nowText), QStringLiteral("sync ") + nowText}));
}

TEST_F(CalendarControlsTest, AFailedSaveShowsNoConfirmation)
{
    // The recorder is not reading, so the reload reaches the sync at once and gets false from it;
    // the disconnect gets false from the removal. Either answer is enough to withhold the toast.
    recorder.saves = false;
    controls.refreshCalendarFromSettings();
    controls.disconnectCalendar();
    EXPECT_TRUE(recorder.toasts.isEmpty());
    EXPECT_EQ(settings.calendarIntegrationEnabled(), false); // the switch itself still went off
}

// A reload whose read runs on is confirmed when the read's day is published and mirrored, not
// when it was asked for; a failed mirror, a disconnect meanwhile or a publication nobody asked for
// confirms nothing.
TEST_F(CalendarControlsTest, AReloadStillReadingIsConfirmedByItsPublication)
{
    // `meanwhile` runs between the request and the publication, and `publishedSaved` is what the
    // publication reports about its save. In the last row the only toast comes from the disconnect
    // itself: the publication reports success but no longer has a reload to confirm.
    const struct
    {
        const char *name;
        std::function<void(CalendarControls &)> meanwhile;
        bool publishedSaved;
        QStringList toasts;
    } cases[] = {
        {"published", [](CalendarControls &) {}, true, {CalendarControls::kReloadedMessage}},
        {"mirror failed", [](CalendarControls &) {}, false, {}},
        {"disconnected meanwhile",
         [](CalendarControls &c) { c.disconnectCalendar(); },
         true,
         {CalendarControls::kDisconnectedMessage}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each round, since a disconnect in a row leaves the integration off.
        settings.setCalendarIntegrationEnabled(true);
        recorder.toasts.clear();
        // Has to be raised before the reload, which decides by it whether to mirror and confirm at
        // once or to leave both to the publication.
        recorder.reading = true;
        controls.refreshCalendarFromSettings();
        EXPECT_TRUE(recorder.toasts.isEmpty());
        EXPECT_EQ(take(), QStringList{QStringLiteral("refresh %1 []").arg(nowText)}); // no mirror of the old day
        c.meanwhile(controls);
        recorder.reading = false;
        controls.readPublished(c.publishedSaved);
        EXPECT_EQ(recorder.toasts, c.toasts);
        // A request is used up by its first publication. In the first row the list stays at one
        // toast, and in the second a later success does not confirm the reload whose mirror
        // failed.
        controls.readPublished(true); // the next minute's publication
        EXPECT_EQ(recorder.toasts, c.toasts);
        // Discards what `meanwhile` recorded, so that it does not show up in the next row's exact
        // comparison.
        take();
    }
}

// Adds nothing to its base and only gives these tests a suite of their own. Here controls() is a
// call into the fixture, not the field of the class above, and no recorder stands in between.
class CalendarControlsOnTheRootTest : public CalendarTaskFixture
{
};

TEST_F(CalendarControlsOnTheRootTest, EveryMinuteWhileOffForgetsTheCalendarAndRemovesAgain)
{
    // Connects the controls to the root, so that the passing of a minute in tick() reaches them.
    root->setCalendarHooks(&controls());
    show({event("standup", 10, 0, 30)});
    // The pointer stays usable for the whole test: removal is a state of the task, so the same
    // object is later seen deleted and then brought back.
    TaskItem *task = taskOfEvent(QStringLiteral("standup"));
    ASSERT_TRUE(task);
    // Switched off in the settings and not through the controls, so the disconnect and the removal
    // checked below come from the minute's tick alone.
    root->settings().setCalendarIntegrationEnabled(false);

    // In the second round the task is already deleted, and the minute still resets the store and
    // saves under the same label.
    for (int minute = 0; minute < 2; ++minute) {
        calendarState->calls.clear();
        EXPECT_EQ(saveLabelOf([this] { tick(60); }), QStringLiteral("Calendar解除"));
        EXPECT_EQ(calendarState->calls, QStringList{QStringLiteral("reset")}); // disconnected again
        EXPECT_TRUE(task->isDeleted());
    }

    // Switching on asks for access (granted already), mirrors and brings the task back.
    controls().setIntegrationEnabled(true);
    EXPECT_FALSE(task->isDeleted());
    EXPECT_EQ(windowState->feedbackMessage(), QStringLiteral("Calendarを確認しています"));
}

TEST_F(CalendarControlsOnTheRootTest, AFailedSaveLeavesTheAlertAndNoConfirmation)
{
    show({event("standup", 10, 0, 30)});
    clock.advanceSeconds(60); // every pass stamps the task, so there is something to write
    // Stays in force for both the reload and the disconnect below.
    failSaves(QStringLiteral("disk full"));
    controls().refreshCalendarFromSettings();
    EXPECT_FALSE(windowState->feedbackMessage());
    // Fatal, because the optional message is dereferenced next.
    ASSERT_TRUE(windowState->persistenceErrorMessage());
    EXPECT_TRUE(
        windowState->persistenceErrorMessage()->startsWith(QStringLiteral("Calendar同期を保存できませんでした")));

    // Clears the reload's alert; otherwise it would still be there to satisfy the presence check
    // after the disconnect.
    windowState->setPersistenceErrorMessage(std::nullopt);
    controls().disconnectCalendar();
    EXPECT_FALSE(windowState->feedbackMessage());
    ASSERT_TRUE(windowState->persistenceErrorMessage());
    EXPECT_TRUE(
        windowState->persistenceErrorMessage()->startsWith(QStringLiteral("Calendar解除を保存できませんでした")));
}
