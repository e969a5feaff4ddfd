#pragma once

#include "platform/CrashReporter.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// Sample contents of crash reports that the reporter's tests and its configuration's tests share.

// A breadcrumb's message as the day's operations write it.
inline const QString kReorderMessage = QStringLiteral("タスク並び替え: 3/5件を更新");

// An event with every member set, user-looking data in the three members the filter clears.
inline ReportEvent fullEvent()
{
    ReportEvent event;
    event.eventId = QStringLiteral("0123456789abcdef0123456789abcdef");
    event.timestamp = QDateTime::fromMSecsSinceEpoch(1'780'000'000'123LL, Qt::UTC);
    event.level = ReportLevel::Warning;
    event.message = QStringLiteral("database busy");
    ReportException exception;
    exception.type = QStringLiteral("StoreError");
    exception.value = QStringLiteral("save failed");
    exception.mechanism = QStringLiteral("generic");
    exception.handled = true;
    exception.instructionAddresses = {0x1000, 0x2000};
    event.exceptions = {exception};
    event.release = QStringLiteral("lumenrake@9.8.7");
    event.tags = {{QStringLiteral("subsystem"), QStringLiteral("store")}};
    event.contexts = {{QStringLiteral("runtime"), QJsonObject{{QStringLiteral("name"), QStringLiteral("qt")}}}};
    event.extra = {{QStringLiteral("taskTitle"), QStringLiteral("歯医者に電話")}};
    event.request = {{QStringLiteral("url"), QStringLiteral("https://example.com/private")}};
    event.user = {{QStringLiteral("email"), QStringLiteral("hazuki@example.com")},
                  {QStringLiteral("ip_address"), QStringLiteral("{{auto}}")}};
    return event;
}
