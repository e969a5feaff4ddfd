/*
 * Exercises the update check from its parts up to whole runs: the two settings that decide whether
 * an Updater exists, the comparison of dotted versions, the choice of one appcast item, and the
 * result a check emits. A whole run sets the running version through ApplicationVersion, hands the
 * updater a FakeNetwork, calls checkForUpdates and turns the event loop until checkFinished
 * arrives. The runs that receive a readable feed share kAppcast, so their outcome depends on the
 * running version alone.
 */
#include "platform/Updater.h"
#include "PlatformFixture.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The right answer, 1.10.0, is neither the first nor the last item, nor the highest number: 2000
// is higher but sits in the beta channel. Compared as text, "190" would also beat "1100", so a
// choice by string order fails here too. Other tests expect version 1.10.0 and its link, so a
// change to the items reaches them as well.
const QByteArray kAppcast = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Lumenrake</title>
    <item>
      <title>1.9.0</title>
      <link>https://example.com/releases/1.9.0</link>
      <sparkle:version>190</sparkle:version>
      <sparkle:shortVersionString>1.9.0</sparkle:shortVersionString>
    </item>
    <item>
      <title>1.10.0</title>
      <link>https://example.com/releases/1.10.0</link>
      <sparkle:version>1100</sparkle:version>
      <sparkle:shortVersionString>1.10.0</sparkle:shortVersionString>
      <enclosure url="https://example.com/Lumenrake-1.10.0.tar.xz" length="1" type="application/octet-stream"/>
    </item>
    <item>
      <title>2.0 beta</title>
      <sparkle:channel>beta</sparkle:channel>
      <sparkle:version>2000</sparkle:version>
      <sparkle:shortVersionString>2.0.0</sparkle:shortVersionString>
    </item>
    <item>
      <title>1.2.0</title>
      <sparkle:version>120</sparkle:version>
      <sparkle:shortVersionString>1.2.0</sparkle:shortVersionString>
    </item>
  </channel>
</rss>
)";

// What one check produced. The result stays empty if nothing arrived in time, and
// arrivedDuringCall tells whether the signal came before checkForUpdates had returned.
struct CheckRun
{
    std::optional<UpdateCheckResult> result;
    bool arrivedDuringCall = false;
};

// Runs one check to its end. The slot is connected before the call, so a result emitted inside
// checkForUpdates is caught too and marked by inCall, which turns false only once the call is
// back. A timeout is recorded as a failed expectation and leaves the result empty, so callers test
// has_value before reading it.
CheckRun runCheck(Updater &updater)
{
    CheckRun run;
    bool inCall = true;
    QObject::connect(&updater, &Updater::checkFinished, &updater, [&](const UpdateCheckResult &result) {
        run.result = result;
        run.arrivedDuringCall = inCall;
    });
    updater.checkForUpdates();
    inCall = false;
    EXPECT_TRUE(QTest::qWaitFor([&run] { return run.result.has_value(); }, kHangGuardMs));
    // The slot refers to locals of this function, so it must be gone before they are; a later
    // check on the same updater would otherwise write to dead variables.
    QObject::disconnect(&updater, &Updater::checkFinished, &updater, nullptr);
    return run;
}

// The key is fixed and not blank, so the feed text alone decides the outcome. The result is null
// for a blank feed.
std::unique_ptr<Updater> feedUpdater(const QString &feed = QStringLiteral("https://example.com/appcast.xml"))
{
    return Updater::create(feed, QStringLiteral("c2lnbmluZyBrZXk="));
}

} // namespace

TEST(UpdateConfiguration, NeedsBothEntriesPresentAndNotBlank)
{
    const QString feed = QStringLiteral("https://example.com/appcast.xml");
    const QString key = QStringLiteral("c2lnbmluZyBrZXk=");
    // std::nullopt is an entry that is absent, QString() one that is present but empty; both count
    // as not configured. The white space covers line ends and the ideographic space U+3000, while
    // blanks around real text do no harm.
    const struct
    {
        std::optional<QString> feed;
        std::optional<QString> key;
        bool expected;
    } cases[] = {
        {feed, key, true},
        {std::nullopt, key, false},
        {feed, std::nullopt, false},
        {std::nullopt, std::nullopt, false},
        {QString(), key, false},
        {QStringLiteral("   "), key, false},
        {QStringLiteral("\n\t\u3000"), key, false},
        {feed, QString(), false},
        {feed, QStringLiteral(" \r\n"), false},
        {QStringLiteral("  ") + feed + QStringLiteral("\n"), key + QStringLiteral("\n"), true},
        {QStringLiteral("\u3000") + feed, QStringLiteral("\t") + key, true},
        {QStringLiteral("not even an address"), key, true}, // only presence is tested here
    };
    for (const auto &c : cases) {
        EXPECT_EQ(hasUpdateFeedConfiguration(c.feed, c.key), c.expected)
            << (c.feed ? c.feed->toStdString() : "<missing>") << " / " << (c.key ? c.key->toStdString() : "<missing>");
        // Creation has to agree with the predicate in every case, so a caller can rely on either
        // one.
        EXPECT_EQ(Updater::create(c.feed, c.key) != nullptr, c.expected);
    }
}

TEST(UpdateConfiguration, BuildConfigurationDecidesWhetherTheUpdaterExists)
{
    // The expectation is taken from the build's own values, so the test holds for builds with and
    // without a feed.
    const bool configured = hasUpdateFeedConfiguration(buildTimeUpdateFeedUrl(), buildTimeUpdatePublicKey());
    EXPECT_EQ(Updater::createFromBuildConfiguration() != nullptr, configured);
}

TEST(UpdateConfiguration, FeedAddressIsTrimmed)
{
    // Surrounding blanks are accepted as configuration, so they must be removed before the text
    // becomes the address.
    const auto updater = feedUpdater(QStringLiteral(" https://example.com/appcast.xml\n"));
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->feedUrl(), QUrl(QStringLiteral("https://example.com/appcast.xml")));
}

TEST(VersionComparison, ComparesDottedNumbers)
{
    const struct
    {
        const char16_t *left;
        const char16_t *right;
        int expected;
    } cases[] = {
        {u"1.0", u"1.0", 0},
        {u"1.0", u"1.0.0", 0},
        {u"1", u"1.0.0.0", 0},
        {u"1.2", u"1.10", -1},
        {u"1.10", u"1.9", 1},
        {u"2.0", u"1.99.99", 1},
        {u"01.2", u"1.2", 0},
        {u"1.2.3", u"1.2", 1},
        {u"0.1.0", u"0.1.1", -1},
        {u"10", u"9", 1},
        {u"1.0.0-beta", u"1.0.0", 0},
        {u"1.2b", u"1.2", 0},
        {u"123456789012345678901234567890", u"123456789012345678901234567889", 1},
        {u"1..2", u"1.0.2", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(compareVersions(c.left, c.right), c.expected)
            << QString::fromUtf16(c.left).toStdString() << " vs " << QString::fromUtf16(c.right).toStdString();
        // Swapping the sides must flip the sign exactly, which also pins the results to -1, 0 and
        // 1.
        EXPECT_EQ(compareVersions(c.right, c.left), -c.expected);
    }
    EXPECT_TRUE(isComparableVersion(u"0.1.0"));
    EXPECT_FALSE(isComparableVersion(u""));
    EXPECT_FALSE(isComparableVersion(u"v1.0"));
}

TEST(Appcast, NewestItemIsTheHighestVersionOutsideOtherChannels)
{
    const std::optional<AppcastItem> newest = newestAppcastItem(kAppcast);
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->version, QStringLiteral("1100"));
    EXPECT_EQ(newest->shortVersion, QStringLiteral("1.10.0"));
    // The short version is the one shown when the item has one; 1100 serves to rank the items.
    EXPECT_EQ(newest->displayVersion(), QStringLiteral("1.10.0"));
    // This item has both a link and an enclosure address, and the link wins.
    EXPECT_EQ(newest->link, QUrl(QStringLiteral("https://example.com/releases/1.10.0")));
}

TEST(Appcast, ReadsVersionsFromTheEnclosure)
{
    // Neither item has version or link elements, so both must come from the enclosure's
    // attributes. The first wins with 3.0.1 over 3.0.0; lacking a short version, it shows its
    // plain version and offers the enclosure address as its link.
    const QByteArray xml =
        R"(<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
      <item><enclosure url="https://example.com/a.tar.xz" sparkle:version="3.0.1"/></item>
      <item><enclosure url="https://example.com/b.tar.xz" sparkle:version="3.0.0" sparkle:shortVersionString="3.0"/></item>
    </channel></rss>)";
    const std::optional<AppcastItem> newest = newestAppcastItem(xml);
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->displayVersion(), QStringLiteral("3.0.1"));
    EXPECT_TRUE(newest->shortVersion.isEmpty());
    EXPECT_EQ(newest->link, QUrl(QStringLiteral("https://example.com/a.tar.xz")));
}

TEST(Appcast, RefusesWhatIsNoFeedWithAVersion)
{
    EXPECT_FALSE(newestAppcastItem(QByteArray()).has_value());
    EXPECT_FALSE(newestAppcastItem("<html><body>404</body></html>").has_value());
    EXPECT_FALSE(newestAppcastItem("<rss><channel><item>").has_value());
    EXPECT_FALSE(newestAppcastItem("<rss version=\"2.0\"><channel><title>x</title></channel></rss>").has_value());
    // The version must be in the Sparkle name space.
    EXPECT_FALSE(newestAppcastItem("<rss><channel><item><version>2.0</version></item></channel></rss>").has_value());
    // The name space is right here, but "latest" is no number to compare, so the item does not
    // count.
    EXPECT_FALSE(newestAppcastItem(R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
      <item><sparkle:version>latest</sparkle:version></item></channel></rss>)")
                     .has_value());
}

// Drives the updater directly instead of through runCheck, because it has to look at it and call
// it again while the first check is still running.
TEST(Updater, ReportsANewerVersionWithItsLink)
{
    ApplicationVersion version(QStringLiteral("1.9.0"));
    // Declared before the updater, so it is destroyed after the object that was given its address.
    FakeNetwork network;
    network.respond = [](const QNetworkRequest &) {
        return FakeNetwork::Response{200, kAppcast, QNetworkReply::NoError};
    };
    const auto updater = feedUpdater();
    ASSERT_NE(updater, nullptr);
    updater->setNetworkAccessManager(&network);
    EXPECT_TRUE(updater->canCheckForUpdates());

    std::optional<UpdateCheckResult> result;
    QObject::connect(updater.get(), &Updater::checkFinished, updater.get(),
                     [&](const UpdateCheckResult &r) { result = r; });
    updater->checkForUpdates();
    // Read now and asserted after the wait, since the flag is true again once the check has
    // finished.
    const bool couldCheckWhileRunning = updater->canCheckForUpdates();
    updater->checkForUpdates(); // ignored while running
    ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, kHangGuardMs));
    EXPECT_FALSE(couldCheckWhileRunning);
    EXPECT_TRUE(updater->canCheckForUpdates());
    // A single request shows that the second call started nothing.
    ASSERT_EQ(network.requests.size(), 1);
    EXPECT_EQ(network.requests[0].operation, QNetworkAccessManager::GetOperation);
    EXPECT_EQ(network.requests[0].request.url(), QUrl(QStringLiteral("https://example.com/appcast.xml")));
    EXPECT_EQ(result->kind, UpdateCheckResult::Kind::UpdateAvailable);
    EXPECT_EQ(result->version, QStringLiteral("1.10.0"));
    EXPECT_EQ(result->link, QUrl(QStringLiteral("https://example.com/releases/1.10.0")));
    EXPECT_EQ(result->message, QStringLiteral("新しいバージョン 1.10.0 が利用できます（現在のバージョン: 1.9.0）。"));
}

TEST(Updater, ReportsUpToDateForTheSameOrAnOlderFeedVersion)
{
    // Covers an equal version, an equal one with fewer parts, and a newer one. The last shows that
    // the short version is what gets compared: 2.0.0 is above 1.10.0 but below the item's 1100.
    for (const QString &current : {QStringLiteral("1.10.0"), QStringLiteral("1.10"), QStringLiteral("2.0.0")}) {
        ApplicationVersion version(current);
        FakeNetwork network;
        network.respond = [](const QNetworkRequest &) {
            return FakeNetwork::Response{200, kAppcast, QNetworkReply::NoError};
        };
        const auto updater = feedUpdater();
        updater->setNetworkAccessManager(&network);
        const CheckRun run = runCheck(*updater);
        ASSERT_TRUE(run.result.has_value());
        EXPECT_EQ(run.result->kind, UpdateCheckResult::Kind::UpToDate) << current.toStdString();
        EXPECT_EQ(run.result->version, QStringLiteral("1.10.0"));
        // The feed item has a link, but with nothing to install none is passed on.
        EXPECT_TRUE(run.result->link.isEmpty());
        EXPECT_EQ(run.result->message, QStringLiteral("お使いのバージョン %1 は最新です。").arg(current));
    }
}

TEST(Updater, ReportsFailuresInJapanese)
{
    ApplicationVersion version(QStringLiteral("1.0.0"));
    const struct
    {
        FakeNetwork::Response response;
        const char16_t *message;
    } cases[] = {
        {{404, "not found", QNetworkReply::ContentNotFoundError},
         u"アップデート情報を取得できませんでした（HTTP 404）。"},
        {{0, {}, QNetworkReply::HostNotFoundError},
         u"アップデートを確認できませんでした。ネットワークの接続を確認して、もう一度お試しください。"},
        {{200, "<html>maintenance</html>", QNetworkReply::NoError}, u"アップデート情報を読み取れませんでした。"},
    };
    for (const auto &c : cases) {
        FakeNetwork network;
        network.respond = [&](const QNetworkRequest &) { return c.response; };
        const auto updater = feedUpdater();
        updater->setNetworkAccessManager(&network);
        const CheckRun run = runCheck(*updater);
        ASSERT_TRUE(run.result.has_value());
        EXPECT_EQ(run.result->kind, UpdateCheckResult::Kind::Failed);
        EXPECT_EQ(run.result->message, QString::fromUtf16(c.message));
        // A failed check must leave the updater free for another try.
        EXPECT_TRUE(updater->canCheckForUpdates());
    }
}

TEST(Updater, FailsWhenTheApplicationHasNoVersion)
{
    // The feed is readable and has a version, so only the missing version of the application can
    // make this check fail.
    ApplicationVersion version{QString()};
    FakeNetwork network;
    network.respond = [](const QNetworkRequest &) {
        return FakeNetwork::Response{200, kAppcast, QNetworkReply::NoError};
    };
    const auto updater = feedUpdater();
    updater->setNetworkAccessManager(&network);
    const CheckRun run = runCheck(*updater);
    ASSERT_TRUE(run.result.has_value());
    EXPECT_EQ(run.result->kind, UpdateCheckResult::Kind::Failed);
    EXPECT_EQ(run.result->message, QStringLiteral("このアプリのバージョンを判定できませんでした。"));
}

TEST(Updater, RefusesAFeedThatIsNotHttps)
{
    ApplicationVersion version(QStringLiteral("1.0.0"));
    for (const QString &feed :
         {QStringLiteral("http://example.com/appcast.xml"), QStringLiteral("ftp://example.com/appcast.xml"),
          QStringLiteral("not even an address"), QStringLiteral("https://")}) {
        FakeNetwork network;
        // Creation tests only that the entries are present, so these feeds still yield an updater;
        // the refusal comes with the check. The last one has the right scheme but no host.
        const auto updater = feedUpdater(feed);
        ASSERT_NE(updater, nullptr);
        updater->setNetworkAccessManager(&network);
        const CheckRun run = runCheck(*updater);
        ASSERT_TRUE(run.result.has_value()) << feed.toStdString();
        // Though refused without any network traffic, the result still comes through the event
        // loop, so callers see the same order as with a real request: the call returns first, then
        // the signal.
        EXPECT_FALSE(run.arrivedDuringCall);
        EXPECT_EQ(run.result->kind, UpdateCheckResult::Kind::Failed);
        EXPECT_EQ(run.result->message,
                  QStringLiteral("アップデートの確認先が HTTPS のアドレスではないため、確認しませんでした。"));
        EXPECT_TRUE(network.requests.isEmpty()) << feed.toStdString();
        EXPECT_TRUE(updater->canCheckForUpdates());
    }
}
