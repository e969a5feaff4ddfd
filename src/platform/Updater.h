#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The update feed address and the update signing key set at build time
// (LUMENRAKE_UPDATE_FEED_URL, LUMENRAKE_UPDATE_PUBLIC_KEY), possibly empty.
QString buildTimeUpdateFeedUrl();
QString buildTimeUpdatePublicKey();

// Whether both update configuration entries are usable: each present and, with white space and
// line breaks trimmed from both ends, not empty.
bool hasUpdateFeedConfiguration(const std::optional<QString> &feedUrl, const std::optional<QString> &publicKey);

// Compares two dotted version texts number by number ("1.10" is above "1.9", "1.0" equals
// "1.0.0"). Each part counts by the digits it starts with; a part without any counts as 0.
// Returns a negative number, 0 or a positive number.
int compareVersions(QStringView left, QStringView right);

// Whether a version text starts with a number, so that compareVersions means something.
bool isComparableVersion(QStringView version);

// One release of an update feed in the Sparkle appcast format.
struct AppcastItem
{
    QString version;      // sparkle:version
    QString shortVersion; // sparkle:shortVersionString, may be empty
    QUrl link;            // the item's link, else its enclosure's address

    // The version that is shown and compared: the short version when there is one.
    QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
};

// The newest release of an appcast (RSS 2.0 with the Sparkle name space): of the items without a
// channel of their own, the one with the highest version. Nothing when the text is no readable
// feed or holds no such item.
std::optional<AppcastItem> newestAppcastItem(const QByteArray &xml);

// How a check for updates ended.
struct UpdateCheckResult
{
    enum class Kind { UpToDate, UpdateAvailable, Failed };
    Kind kind = Kind::Failed;
    QString version; // the newest version of the feed (UpToDate and UpdateAvailable)
    QUrl link;       // where the newer version is (UpdateAvailable)
    QString message; // a Japanese sentence for the user, in every case
};

// The software updater: created only when the update configuration is usable, it reads the update
// feed over HTTPS, compares the newest version with the application's version and tells the
// result. It downloads and installs nothing.
class Updater : public QObject
{
    Q_OBJECT
public:
    // An updater for the build-time configuration, or nothing when it is not usable.
    static std::unique_ptr<Updater> createFromBuildConfiguration(QObject *parent = nullptr);
    // An updater for the given entries, or nothing when hasUpdateFeedConfiguration is false.
    static std::unique_ptr<Updater> create(const std::optional<QString> &feedUrl,
                                           const std::optional<QString> &publicKey, QObject *parent = nullptr);
    ~Updater() override;

    QUrl feedUrl() const { return m_feedUrl; }

    // False while a check is running.
    bool canCheckForUpdates() const;

    // Starts a check; the result arrives through checkFinished, always after this call returned.
    // A feed address that is not https is refused. Does nothing while a check is running.
    void checkForUpdates();

    // Tests: the network access to read the feed through (not owned). By default the updater
    // makes its own on first use.
    void setNetworkAccessManager(QNetworkAccessManager *manager) { m_network = manager; }

signals:
    void checkFinished(const UpdateCheckResult &result);

private:
    explicit Updater(const QUrl &feedUrl, QObject *parent);
    void finishCheck(QNetworkReply *reply);
    void report(const UpdateCheckResult &result);

    QUrl m_feedUrl;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_checking = false;
};
