#include "MeetingLinkDetector.h"

#include "model/TextHelpers.h"

#include <QRegularExpression>
#include <QSet>

#include <array>

namespace MeetingLinkDetector {

namespace {

// The hosts of the five services. The join rules and the scheme-less scan below use the same
// names; keep them in step.
constexpr QLatin1StringView kGoogleMeetHost{"meet.google.com"};
constexpr std::array<QLatin1StringView, 3> kZoomDomains{QLatin1StringView("zoom.us"), QLatin1StringView("zoom.com"),
                                                        QLatin1StringView("zoomgov.com")};
constexpr QLatin1StringView kTeamsWorkHost{"teams.microsoft.com"};
constexpr QLatin1StringView kTeamsPersonalHost{"teams.live.com"};
constexpr QLatin1StringView kWebexDomain{"webex.com"};
constexpr QLatin1StringView kWherebyDomain{"whereby.com"};

// The scan for scheme-less meeting links. The Zoom part combines both base names with both
// top-level domains the Zoom hosts use; the combination no service uses ("zoomgov.us") yields a
// candidate that the join rules reject. Word boundaries and white space follow Unicode, so
// Japanese text around a link and the ideographic space count as they read.
const QString kSchemelessMeetingPattern = QStringLiteral(
    R"(\b((?:meet\.google\.com|(?:[\w-]+\.)?(?:zoom|zoomgov)\.(?:us|com)|teams\.microsoft\.com)"
    R"(|teams\.live\.com|(?:[\w-]+\.)?webex\.com|whereby\.com)/[^\s<>"']+))");

// A written-out link: a scheme followed by "://", a host beginning with "www.", or a host name
// with a dot followed by "/" (a link written without its scheme, as invitations often do), then
// every character up to white space, < > " ', or Japanese and full-width punctuation. A host
// written without a scheme does not start inside a Latin word, an address or a path; Japanese
// text may run right up to it.
const QString kLinkPattern = QStringLiteral(
    R"((?:(?<![A-Za-z0-9+.\-])[A-Za-z][A-Za-z0-9+.\-]*://|(?<![\w.\-])www\.)"
    R"(|(?<![A-Za-z0-9_.\-@/:])(?:[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?\.)+[A-Za-z]{2,}/))"
    R"([^\s<>"'\x{3000}-\x{303F}\x{FF00}-\x{FFEF}]+)");

bool isWrappingPunctuation(QChar c)
{
    switch (c.unicode()) {
    case u'<':
    case u'>':
    case u'"':
    case u'\'':
    case u'\u3002': // ideographic full stop
    case u'\u3001': // ideographic comma
    case u'\uFF0C': // full-width comma
    case u',':
    case u'\uFF09': // full-width closing parenthesis
    case u')':
    case u']': return true;
    default: return false;
    }
}

// Drops sentence punctuation after a link, and a closing bracket that closes nothing inside it
// ("(see https://example.com/a)" ends before the parenthesis; a Wikipedia-style "/A_(B)" keeps it).
QString withoutTrailingPunctuation(QString link)
{
    while (!link.isEmpty()) {
        const QChar last = link.back();
        if (QStringView(u".,;:!?").contains(last)) {
            link.chop(1);
            continue;
        }
        const QChar open = last == u')' ? u'(' : last == u']' ? u'[' : last == u'}' ? u'{' : QChar();
        if (!open.isNull() && link.count(open) < link.count(last)) {
            link.chop(1);
            continue;
        }
        break;
    }
    return link;
}

bool isOnHost(const QString &host, QLatin1StringView domain)
{
    return host == domain
        || (host.size() > domain.size() && host.endsWith(domain) && host[host.size() - domain.size() - 1] == u'.');
}

bool hasAnyPrefix(const QString &path, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes) {
        if (path.startsWith(QLatin1StringView(prefix)))
            return true;
    }
    return false;
}

bool containsAny(const QString &path, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (path.contains(QLatin1StringView(part)))
            return true;
    }
    return false;
}

} // namespace

std::optional<QUrl> normalizedURL(const QString &text)
{
    const QString trimmed = trimmedText(text);
    qsizetype begin = 0;
    qsizetype end = trimmed.size();
    while (begin < end && isWrappingPunctuation(trimmed[begin]))
        ++begin;
    while (end > begin && isWrappingPunctuation(trimmed[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    const QString core = trimmed.sliced(begin, end - begin);
    const QUrl direct(core, QUrl::StrictMode);
    if (direct.isValid() && !direct.scheme().isEmpty())
        return direct;
    const QUrl withScheme(QStringLiteral("https://") + core, QUrl::StrictMode);
    if (withScheme.isValid())
        return withScheme;
    return std::nullopt;
}

QList<QUrl> detectedLinks(const QString &text)
{
    static const QRegularExpression pattern(kLinkPattern, QRegularExpression::UseUnicodePropertiesOption);
    QList<QUrl> links;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        QString link = withoutTrailingPunctuation(it.next().captured(0));
        // A link without a scheme is a web address, as the desktop's own link detection reads it.
        if (!link.contains(QLatin1StringView("://")))
            link.prepend(QLatin1StringView("http://"));
        const QUrl url(link, QUrl::TolerantMode);
        if (url.isValid() && !url.host().isEmpty())
            links.append(url);
    }
    return links;
}

QList<QUrl> commonMeetingURLsWithoutScheme(const QString &text)
{
    static const QRegularExpression pattern(kSchemelessMeetingPattern,
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    QList<QUrl> found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        if (auto url = normalizedURL(it.next().captured(1)))
            found.append(*url);
    }
    return found;
}

QList<QUrl> urls(const QString &text)
{
    const QString trimmed = trimmedText(text);
    if (trimmed.isEmpty())
        return {};
    QList<QUrl> candidates;
    if (auto whole = normalizedURL(trimmed))
        candidates.append(*whole);
    candidates.append(detectedLinks(trimmed));
    candidates.append(commonMeetingURLsWithoutScheme(trimmed));

    QList<QUrl> unique;
    QSet<QString> seen;
    for (const QUrl &url : std::as_const(candidates)) {
        const QString key = url.toString(QUrl::FullyEncoded);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(url);
    }
    return unique;
}

bool isMeetingJoinURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1StringView("https") && scheme != QLatin1StringView("http"))
        return false;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host.isEmpty())
        return false;
    const QString path = url.path(QUrl::FullyDecoded).toLower();
    const bool hasPath = !path.isEmpty() && path != QLatin1StringView("/");

    if (host == kGoogleMeetHost)
        return hasPath;
    for (QLatin1StringView domain : kZoomDomains) {
        if (isOnHost(host, domain))
            return hasAnyPrefix(path, {"/j/", "/s/", "/my/", "/wc/"});
    }
    if (isOnHost(host, kTeamsWorkHost) || host == kTeamsPersonalHost)
        return containsAny(path, {"meetup-join", "/meet/"});
    if (isOnHost(host, kWebexDomain))
        return containsAny(path, {"meet", "join", "j.php"});
    if (isOnHost(host, kWherebyDomain))
        return hasPath;
    return false;
}

std::optional<QUrl> joinURL(const QList<std::optional<QString>> &texts)
{
    for (const std::optional<QString> &text : texts) {
        if (!text)
            continue;
        for (const QUrl &candidate : urls(*text)) {
            if (isMeetingJoinURL(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

} // namespace MeetingLinkDetector
