#include "Announcements.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/AccessibleObjects.h"
#include "kit/ui/QtInternals.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

constexpr char kAnnouncerName[] = "lumenrake.announcer";

} // namespace

void announceWhenShown(QWidget *widget)
{
    markAccessibleWidget(widget, AccessibleMarks::kNotification);
}

void makeMessageLine(QLabel *line)
{
    line->setProperty(AccessibleMarks::kMessageLine, true);
    markAccessibleWidget(line, AccessibleMarks::kNotification);
}

namespace {

// Whether a box of the application holds the window of `widget`: an import's box, say, which keeps
// every window from the user until a few turns after the import's result has come.
bool heldByABox(const QWidget *widget)
{
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != widget->window();
}

void speakMessageLine(QLabel *line)
{
    // Shown, it comes into view, which is what a screen reader speaks; in view, it is spoken again.
    if (line->isHidden())
        line->show();
    else
        announceAgain(line);
}

// Shows and speaks a message line once its window has settled: no box of the application holds it
// any more, and it is the active window again, which it becomes once the box has gone (after the
// window beneath the box, which the box hands the activation to first). What the application does as it settles (its controls coming back, the focus and the
// activation going back to a window) sends a screen reader events that come before any
// notification in its queue: Orca, finding many events waiting as an activation or a focus comes,
// drops the notifications among them, and would drop a result spoken before them. When no window
// becomes active (another application has the keyboard), the line is spoken after a short while all
// the same. What it says is the line's text then, once however often it changed meanwhile.
class SettledSpeaker : public QObject
{
public:
    static constexpr int kPollMs = 50;
    // How many polls the line's window, free of any box, is given to become active.
    static constexpr int kActivationPolls = 40;

    explicit SettledSpeaker(QLabel *line)
        : QObject(line)
        , m_line(line)
    {
        m_timer.setInterval(kPollMs);
        connect(&m_timer, &QTimer::timeout, this, &SettledSpeaker::poll);
    }
    bool isWaiting() const { return m_timer.isActive(); }
    void request()
    {
        m_polls = 0;
        m_timer.start();
    }
    void cancel() { m_timer.stop(); }

private:
    void poll()
    {
        if (heldByABox(m_line))
            return;
        if (QApplication::activeWindow() != m_line->window() && ++m_polls < kActivationPolls)
            return;
        m_timer.stop();
        speakMessageLine(m_line);
    }

    QLabel *m_line;
    QTimer m_timer;
    int m_polls = 0;
};

} // namespace

void showMessage(QLabel *line, const std::optional<QString> &message)
{
    SettledSpeaker *speaker = nullptr;
    for (QObject *child : line->children())
        speaker = speaker ? speaker : dynamic_cast<SettledSpeaker *>(child);
    const QString text = message.value_or(QString());
    const QString old = line->text();
    const bool changed = old != text;
    if (changed) {
        // A message line tells its change itself, once, below: the reports its label's own text
        // layout sends of the old text and of each new layout of the new one are cut off (the
        // layout is made with the first text, and made again as the text changes).
        QtInternals::quietLabelTextLayout(line);
        line->setText(text);
        QtInternals::quietLabelTextLayout(line);
        setAccessibleNameIfChanged(line, text);
        if (QAccessible::isActive()) {
            QAccessibleTextUpdateEvent event(line, 0, old, text);
            QAccessible::updateAccessibility(&event);
        }
    }
    // No message: the line goes, and says nothing (spoken, it would be a notification without a
    // text).
    if (!message || text.isEmpty()) {
        if (speaker)
            speaker->cancel();
        line->hide();
        return;
    }
    if (!changed && !line->isHidden())
        return;
    if (heldByABox(line) || (speaker && speaker->isWaiting())) {
        if (!speaker)
            speaker = new SettledSpeaker(line);
        speaker->request();
        return;
    }
    speakMessageLine(line);
}

void announce(QWidget *within, const QString &text)
{
    auto *announcer = within->findChild<QLabel *>(QLatin1String(kAnnouncerName), Qt::FindDirectChildrenOnly);
    if (!announcer) {
        // Never shown: it only lends the notification a place in the window's tree.
        announcer = new QLabel(within);
        announcer->setObjectName(QLatin1String(kAnnouncerName));
        announcer->hide();
        announceWhenShown(announcer);
    }
    announcer->setText(text);
    QAccessibleEvent event(announcer, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

void announceAdded(QWidget *within, const QString &title)
{
    announce(within, u'「' + title + QStringLiteral("」を追加しました"));
}

void announceDeleted(QWidget *within, const QString &title)
{
    announce(within, u'「' + title + QStringLiteral("」を削除しました"));
}

void announceRenamed(QWidget *within, const QString &before, const QString &after)
{
    announce(within, u'「' + before + QStringLiteral("」の名前を「") + after + QStringLiteral("」に変更しました"));
}

void announceAgain(QWidget *widget)
{
    // What the bridge sends as a widget comes into view, which is what a screen reader speaks.
    if (widget->isVisible()) {
        QAccessibleEvent event(widget, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&event);
    }
}
