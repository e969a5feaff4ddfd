#include "Updater.h"

#include "model/TextHelpers.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>

#ifndef LUMENRAKE_UPDATE_FEED_URL
#define LUMENRAKE_UPDATE_FEED_URL ""
#endif
#ifndef LUMENRAKE_UPDATE_PUBLIC_KEY
#define LUMENRAKE_UPDATE_PUBLIC_KEY ""
#endif

namespace {

const QString kSparkleNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");
constexpr qint64 kMaxFeedBytes = 4 * 1024 * 1024;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The number a version part starts with, without leading zeros ("0" for none).
QStringView leadingNumber(QStringView part)
{
    qsizetype end = 0;
    while (end < part.size() && isAsciiDigit(part[end]))
        ++end;
    qsizetype start = 0;
    while (start + 1 < end && part[start] == u'0')
        ++start;
    return end == 0 ? QStringView(u"0") : part.sliced(start, end - start);
}

QUrl webLink(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

// Reads one <item> up to its end tag. Nothing when it belongs to a channel of its own.
std::optional<AppcastItem> readItem(QXmlStreamReader &xml)
{
    AppcastItem item;
    QString enclosureVersion;
    QString enclosureShortVersion;
    QUrl enclosureUrl;
    bool otherChannel = false;
    while (xml.readNextStartElement()) {
        const bool sparkle = xml.namespaceUri() == kSparkleNamespace;
        const bool plain = xml.namespaceUri().isEmpty();
        const QStringView name = xml.name();
        if (sparkle && name == u"version") {
            item.version = xml.readElementText().trimmed();
        } else if (sparkle && name == u"shortVersionString") {
            item.shortVersion = xml.readElementText().trimmed();
        } else if (sparkle && name == u"channel") {
            otherChannel = !xml.readElementText().trimmed().isEmpty();
        } else if (plain && name == u"link") {
            item.link = webLink(xml.readElementText());
        } else if (plain && name == u"enclosure") {
            const QXmlStreamAttributes attributes = xml.attributes();
            enclosureUrl = webLink(attributes.value(QStringLiteral("url")).toString());
            enclosureVersion = attributes.value(kSparkleNamespace, QStringLiteral("version")).toString().trimmed();
            enclosureShortVersion =
                attributes.value(kSparkleNamespace, QStringLiteral("shortVersionString")).toString().trimmed();
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    if (otherChannel)
        return std::nullopt;
    if (item.version.isEmpty())
        item.version = enclosureVersion;
    if (item.shortVersion.isEmpty())
        item.shortVersion = enclosureShortVersion;
    if (item.link.isEmpty())
        item.link = enclosureUrl;
    return item;
}

UpdateCheckResult failure(const QString &message)
{
    return {UpdateCheckResult::Kind::Failed, {}, {}, message};
}

} // namespace

QString buildTimeUpdateFeedUrl()
{
    return QString::fromUtf8(LUMENRAKE_UPDATE_FEED_URL);
}

QString buildTimeUpdatePublicKey()
{
    return QString::fromUtf8(LUMENRAKE_UPDATE_PUBLIC_KEY);
}

bool hasUpdateFeedConfiguration(const std::optional<QString> &feedUrl, const std::optional<QString> &publicKey)
{
    if (!feedUrl || !publicKey)
        return false;
    if (trimmedText(*feedUrl).isEmpty())
        return false;
    return !trimmedText(*publicKey).isEmpty();
}

int compareVersions(QStringView left, QStringView right)
{
    const QList<QStringView> leftParts = left.split(u'.');
    const QList<QStringView> rightParts = right.split(u'.');
    const qsizetype count = std::max(leftParts.size(), rightParts.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView a = i < leftParts.size() ? leadingNumber(leftParts[i]) : QStringView(u"0");
        const QStringView b = i < rightParts.size() ? leadingNumber(rightParts[i]) : QStringView(u"0");
        // Digits only and no leading zeros: the longer number is the larger one.
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        if (const int order = a.compare(b); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

bool isComparableVersion(QStringView version)
{
    return !version.isEmpty() && isAsciiDigit(version.front());
}

std::optional<AppcastItem> newestAppcastItem(const QByteArray &xmlText)
{
    QXmlStreamReader xml(xmlText);
    if (!xml.readNextStartElement() || xml.name() != u"rss")
        return std::nullopt;
    std::optional<AppcastItem> newest;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"item" || !xml.namespaceUri().isEmpty())
            continue;
        const std::optional<AppcastItem> item = readItem(xml);
        if (!item || !isComparableVersion(item->displayVersion()))
            continue;
        if (!newest || compareVersions(item->displayVersion(), newest->displayVersion()) > 0)
            newest = item;
    }
    if (xml.hasError())
        return std::nullopt;
    return newest;
}

std::unique_ptr<Updater> Updater::createFromBuildConfiguration(QObject *parent)
{
    return create(buildTimeUpdateFeedUrl(), buildTimeUpdatePublicKey(), parent);
}

std::unique_ptr<Updater> Updater::create(const std::optional<QString> &feedUrl, const std::optional<QString> &publicKey,
                                         QObject *parent)
{
    if (!hasUpdateFeedConfiguration(feedUrl, publicKey))
        return nullptr;
    return std::unique_ptr<Updater>(new Updater(QUrl(trimmedText(*feedUrl), QUrl::StrictMode), parent));
}

Updater::Updater(const QUrl &feedUrl, QObject *parent)
    : QObject(parent)
    , m_feedUrl(feedUrl)
{
}

Updater::~Updater()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

bool Updater::canCheckForUpdates() const
{
    return !m_checking;
}

void Updater::checkForUpdates()
{
    if (m_checking)
        return;
    m_checking = true;
    if (!m_feedUrl.isValid() || m_feedUrl.scheme() != QLatin1String("https") || m_feedUrl.host().isEmpty()) {
        const UpdateCheckResult result = failure(
            QStringLiteral("アップデートの確認先が HTTPS のアドレスではないため、確認しませんでした。"));
        QMetaObject::invokeMethod(
            this, [this, result] { report(result); }, Qt::QueuedConnection);
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_feedUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30'000);
    request.setRawHeader("Accept", "application/rss+xml, application/xml;q=0.9, */*;q=0.1");
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxFeedBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishCheck(reply); });
}

void Updater::finishCheck(QNetworkReply *reply)
{
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->url().scheme() != QLatin1String("https")) {
        report(failure(QStringLiteral("アップデートの確認先が HTTPS のアドレスではないため、確認しませんでした。")));
        return;
    }
    if (status.isValid() && (status.toInt() < 200 || status.toInt() >= 300)) {
        report(failure(QStringLiteral("アップデート情報を取得できませんでした（HTTP %1）。").arg(status.toInt())));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        report(failure(QStringLiteral(
            "アップデートを確認できませんでした。ネットワークの接続を確認して、もう一度お試しください。")));
        return;
    }
    const std::optional<AppcastItem> newest = newestAppcastItem(reply->read(kMaxFeedBytes + 1));
    if (!newest) {
        report(failure(QStringLiteral("アップデート情報を読み取れませんでした。")));
        return;
    }
    const QString current = QCoreApplication::applicationVersion();
    if (!isComparableVersion(current)) {
        report(failure(QStringLiteral("このアプリのバージョンを判定できませんでした。")));
        return;
    }
    const QString latest = newest->displayVersion();
    if (compareVersions(latest, current) > 0) {
        report({UpdateCheckResult::Kind::UpdateAvailable, latest, newest->link,
                QStringLiteral("新しいバージョン %1 が利用できます（現在のバージョン: %2）。").arg(latest, current)});
    } else {
        report({UpdateCheckResult::Kind::UpToDate,
                latest,
                {},
                QStringLiteral("お使いのバージョン %1 は最新です。").arg(current)});
    }
}

void Updater::report(const UpdateCheckResult &result)
{
    m_checking = false;
    emit checkFinished(result);
}
