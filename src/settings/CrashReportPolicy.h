#pragma once

#include <QString>
#include <QStringList>

// What the crash-report disclosure of the settings sheet tells the user: what the crash reporter
// sends and what it never sends. The texts are fixed; the card shows them the same way whatever
// the data, the settings or the reporter's state. They must stay true of `CrashReporter`: its
// reports carry the stack, the operating system, the application's version, the device class, the
// time and counts-only breadcrumbs, and nothing the user typed.
namespace CrashReportPolicy {

QString title();
QString introduction();

// The first list: its heading, symbol and items.
QString sentTitle();
QString sentSymbol();
const QStringList &sentItems();

// The second list.
QString neverSentTitle();
QString neverSentSymbol();
const QStringList &neverSentItems();

QString footer();

// The bullet that starts each item line.
QString bullet();

} // namespace CrashReportPolicy
