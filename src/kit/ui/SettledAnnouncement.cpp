#include "kit/ui/SettledAnnouncement.h"

#include "kit/ui/Announcements.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kSettlePollMs = 50;
// How many polls the window, free of any box, is given to become active.
constexpr int kSettleActivationPolls = 40;

} // namespace

void announceOnceSettled(QWidget *within, const QString &text)
{
    auto *poll = new QTimer(within);
    poll->setInterval(kSettlePollMs);
    QObject::connect(poll, &QTimer::timeout, within, [within, poll, text, polls = 0]() mutable {
        const QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != within->window())
            return; // a box still holds the window
        if (QApplication::activeWindow() != within->window() && ++polls < kSettleActivationPolls)
            return;
        poll->stop();
        poll->deleteLater();
        announce(within, text);
    });
    poll->start();
}
