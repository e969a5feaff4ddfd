#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Finds the join link of a video meeting in the free texts of a calendar event (its own address,
// its location, its notes), where invitations put such links, often without a scheme or wrapped in
// punctuation. Every address-like candidate of a text is collected and normalised, and the first
// one whose host and path match the join-link rules of Google Meet, Zoom, Microsoft Teams, Webex
// or Whereby wins. Stateless: nothing is cached, every call reads only the texts it is given.
namespace MeetingLinkDetector {

// The first join link of the texts, in order: absent texts are skipped; within a text its
// candidates (`urls`) are tried in their order. Absent when no text holds one.
std::optional<QUrl> joinURL(const QList<std::optional<QString>> &texts);

// The candidate addresses of one text, without repeats (by their full text, first kept):
// the whole trimmed text read as one address, then the links found in it by `detectedLinks`, then
// the scheme-less meeting links of `commonMeetingURLsWithoutScheme`. A blank text has none.
QList<QUrl> urls(const QString &text);

// The text as one address: white space and line breaks trimmed at both ends, then the wrapping
// punctuation < > " ' 。 、 ， , ） ) ] trimmed at both ends. An address with a scheme is
// returned as it is; otherwise "https://" is put in front. Absent when nothing is left or the
// text does not parse.
std::optional<QUrl> normalizedURL(const QString &text);

// The links written out in a text, in order of appearance: an address with a scheme followed by
// "://", a host beginning with "www.", or a host name with a dot followed by "/" and a path (both
// given "http://"). A link ends at white space, at < > " ' and at Japanese and full-width
// punctuation; sentence punctuation and unbalanced closing brackets at its end are not part of it.
QList<QUrl> detectedLinks(const QString &text);

// The meeting links written without a scheme (the service hosts below followed by "/" and a
// path), each normalised, so with "https://" in front.
QList<QUrl> commonMeetingURLsWithoutScheme(const QString &text);

// Whether an address joins a meeting of one of the five services, by its lower-cased host (the
// service's domain or a subdomain of it) and, per service, its lower-cased path. Only web
// addresses (http, https) count: a join link is always opened in the browser.
bool isMeetingJoinURL(const QUrl &url);

} // namespace MeetingLinkDetector
