/*
 * Shows one calendar event in a scrolling column: header, join button, schedule, notes, attendees
 * and a button to hide the event. setTask() asks the presenter for the values and compares them
 * with those on display; only a difference leads to rebuild(), which makes the whole content anew
 * from m_presentation. Rows whose value is absent are not created. Clicks on the links go through
 * open(), which checks the address again before passing it to m_opener. The hide button calls
 * m_hideInLumenrake, and the view itself does not change the task.
 */
#include "CalendarEventInspectorView.h"

#include "kit/ui/ButtonStyle.h"
#include "kit/ui/ControlColors.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"

#include "kit/ui/DesignSystem.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/StatusPill.h"
#include "kit/ui/SymbolIcons.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 18;
constexpr int kEventSymbolSize = 12;

QLabel *symbolLabel(const QString &symbol, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(kEventSymbolSize, kEventSymbolSize);
    // Drawn for the parent's pixel ratio, so the symbol stays sharp on a high-density screen.
    label->setPixmap(symbolPixmap(symbol, kEventSymbolSize, color, parent->devicePixelRatioF()));
    return label;
}

// A section: its title, then its content, 12 apart.
QWidget *section(const QString &title, QWidget *parent)
{
    // Only the title is in place on return; callers append their rows through the box's layout.
    auto *box = new QWidget(parent);
    auto *layout = flushColumn(box, 12);
    layout->addWidget(InspectorStyle::sectionTitle(title, box));
    return box;
}

// `CalendarInspectorValueRow`: a titled value the user can select and copy, wrapping as needed.
InspectorValueRow *valueRow(const QString &title, const QString &value, bool monospaced, const QString &name)
{
    auto *text = new InspectorSelectableText(value);
    text->setObjectName(name);
    // Names the value after its row title, so a screen reader can tell what the bare text stands
    // for.
    text->setAccessibleName(title);
    const QFont caption = AppFonts::font(TextStyle::caption);
    // Digits of equal width keep times steady; other values use the plain caption font.
    text->setFont(monospaced ? AppFonts::monospacedDigits(caption) : caption);
    setTextColor(text, AppTheme::primaryText());
    return new InspectorValueRow(title, text);
}

} // namespace

// Until another opener is set, m_opener hands addresses to the desktop's default application.
CalendarEventInspectorView::CalendarEventInspectorView(QWidget *parent)
    : QScrollArea(parent)
    , m_opener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("inspector.calendar"));
    setFocusPolicy(Qt::NoFocus); // its buttons take the focus themselves
    setFrameShape(QFrame::NoFrame);
    // The content follows the width of the view, so long texts wrap; that is why no horizontal
    // scroll bar is needed.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

// May be called on every redraw. Equal values return early, which keeps the existing widgets and
// with them the focus and any text the user has selected.
void CalendarEventInspectorView::setTask(const TaskItem &task, bool isReadOnly)
{
    CalendarEventInspectorPresentation next = presentCalendarEvent(task, isReadOnly);
    // m_presentation is empty before the first call, so that call builds the content in every
    // case.
    if (m_presentation && *m_presentation == next)
        return;
    m_presentation = std::move(next);
    rebuild();
}

// The single way out for both kinds of link. The rule is applied again with the link's own kind,
// so a mailto address passed as a meeting link is refused.
void CalendarEventInspectorView::open(const QUrl &url, CalendarLinkKind kind)
{
    if (!isOpenableCalendarLink(url, kind) || !m_opener)
        return;
    m_opener(url);
}

// Needs m_presentation to be set, as setTask() does just before the call. It builds the new
// content completely and swaps it in at the end.
void CalendarEventInspectorView::rebuild()
{
    const CalendarEventInspectorPresentation &p = *m_presentation;
    // Has no parent while it is being built; setWidget() at the end takes ownership.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("inspector.calendar.content"));
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(18);

    // Header: the kind of item, the title, the state.
    auto *header = new QWidget(content);
    auto *headerLayout = flushColumn(header, 8);
    auto *kind = new QWidget(header);
    auto *kindLayout = flushRow(kind, 4);
    kindLayout->addWidget(symbolLabel(QStringLiteral("calendar"), AppTheme::violet(), kind));
    auto *kindText = new QLabel(QStringLiteral("Calendar予定"), kind);
    kindText->setFont(AppFonts::font(TextStyle::caption, QFont::DemiBold));
    setTextColor(kindText, AppTheme::violet());
    kindLayout->addWidget(kindText);
    kindLayout->addStretch(1);
    headerLayout->addWidget(kind);
    auto *title = new InspectorTextLabel(p.title, header);
    title->setObjectName(QStringLiteral("inspector.calendar.title"));
    title->setFont(AppFonts::font(TextStyle::headline, QFont::DemiBold));
    setTextColor(title, AppTheme::primaryText());
    headerLayout->addWidget(title);
    auto *pill = new StatusPill(p.pillTitle, AppTheme::color(p.pillColor), p.pillSymbol, header);
    pill->setObjectName(QStringLiteral("inspector.calendar.pill"));
    headerLayout->addWidget(pill, 0, Qt::AlignLeft);
    layout->addWidget(header);

    // Joining works on a read-only day too: it changes nothing.
    if (p.meetingJoinURL) {
        auto *join = new QPushButton(QStringLiteral("会議に参加する"), content);
        join->setObjectName(QStringLiteral("inspector.calendar.join"));
        join->setIcon(QIcon(symbolPixmap(QStringLiteral("video.fill"), 16, AppTheme::onAccent(), devicePixelRatioF())));
        join->setIconSize(QSize(16, 16));
        styleButton(join, ButtonLook::prominent, ControlSize::large);
        join->setFont(AppFonts::font(TextStyle::body, QFont::DemiBold));
        join->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        join->setCursor(Qt::PointingHandCursor);
        // Copied for the lambda: `p` refers to m_presentation, which a later setTask() replaces.
        const QUrl url = *p.meetingJoinURL;
        connect(join, &QPushButton::clicked, this, [this, url] { open(url, CalendarLinkKind::meetingLink); });
        layout->addWidget(join);
    }

    layout->addWidget(InspectorStyle::divider(content));

    QWidget *schedule = section(QStringLiteral("予定"), content);
    // The cast relies on section() giving its box a vertical box layout; a change there has to be
    // matched here.
    auto *scheduleLayout = static_cast<QVBoxLayout *>(schedule->layout());
    scheduleLayout->addWidget(
        valueRow(QStringLiteral("時間"), p.timeText, true, QStringLiteral("inspector.calendar.time")));
    scheduleLayout->addWidget(valueRow(QStringLiteral("カレンダー"), p.calendarName, false,
                                       QStringLiteral("inspector.calendar.calendarName")));
    if (p.location) {
        scheduleLayout->addWidget(
            valueRow(QStringLiteral("場所"), *p.location, false, QStringLiteral("inspector.calendar.location")));
    }
    // Tests the text, not the link: an address that may not be opened still gets its row.
    if (p.addressText) {
        auto *link = new InspectorTextLabel(*p.addressText);
        link->setObjectName(QStringLiteral("inspector.calendar.url"));
        link->setFont(AppFonts::font(TextStyle::caption));
        link->setMaximumLines(2);
        if (p.address) {
            link->setClickable(true);
            // The label is limited to two lines, so the tooltip gives the full encoded address
            // that a click would open.
            link->setToolTip(p.address->toString(QUrl::FullyEncoded));
            // A copy again, for the same reason as the join link.
            const QUrl url = *p.address;
            connect(link, &InspectorTextLabel::clicked, this,
                    [this, url] { open(url, CalendarLinkKind::eventAddress); });
        } else {
            // Not a web or mail address: shown, never opened.
            setTextColor(link, AppTheme::primaryText());
        }
        scheduleLayout->addWidget(new InspectorValueRow(QStringLiteral("URL"), link));
    }
    layout->addWidget(schedule);

    // Notes and attendees bring their own divider, so an absent section leaves no double line
    // behind.
    if (p.notes) {
        layout->addWidget(InspectorStyle::divider(content));
        QWidget *details = section(QStringLiteral("詳細"), content);
        auto *notes = new InspectorSelectableText(*p.notes, details);
        notes->setObjectName(QStringLiteral("inspector.calendar.notes"));
        notes->setAccessibleName(QStringLiteral("詳細"));
        setTextColor(notes, AppTheme::primaryText());
        details->layout()->addWidget(notes);
        layout->addWidget(details);
    }

    if (!p.attendees.isEmpty()) {
        layout->addWidget(InspectorStyle::divider(content));
        QWidget *people = section(QStringLiteral("参加者"), content);
        auto *list = new QWidget(people);
        auto *listLayout = flushColumn(list, 6);
        // Rows are kept by position, so two attendees of the same name are both listed.
        for (const QString &attendee : p.attendees) {
            auto *row = new QWidget(list);
            row->setObjectName(QStringLiteral("inspector.calendar.attendee"));
            auto *rowLayout = flushRow(row, 6);
            // Aligned to the top, so the symbol stays beside the first line when a long name takes
            // two.
            rowLayout->addWidget(symbolLabel(QStringLiteral("person"), AppTheme::primaryText(), row), 0, Qt::AlignTop);
            auto *name = new InspectorTextLabel(attendee, row);
            name->setObjectName(QStringLiteral("inspector.calendar.attendee.name"));
            name->setFont(AppFonts::font(TextStyle::caption));
            name->setMaximumLines(2);
            setTextColor(name, AppTheme::primaryText());
            // The stretch gives the name all the width the symbol leaves.
            rowLayout->addWidget(name, 1);
            listLayout->addWidget(row);
        }
        people->layout()->addWidget(list);
        layout->addWidget(people);
    }

    layout->addWidget(InspectorStyle::divider(content));

    auto *hide = new QPushButton(QStringLiteral("Lumenrakeで非表示"), content);
    hide->setObjectName(QStringLiteral("inspector.calendar.hide"));
    QIcon hideIcon(symbolPixmap(QStringLiteral("eye.slash"), 12, AppTheme::red(), devicePixelRatioF()));
    // Gives the disabled state its own faint pixmap; otherwise Qt would derive one from the red
    // symbol.
    hideIcon.addPixmap(
        symbolPixmap(QStringLiteral("eye.slash"), 12, QColor::fromRgbF(0, 0, 0, 0.25f), devicePixelRatioF()),
        QIcon::Disabled);
    hide->setIcon(hideIcon);
    hide->setIconSize(QSize(12, 12));
    // Must come before the red text rule below, which is appended to the button's existing style
    // sheet; styling afterwards could replace that rule.
    styleButton(hide, ButtonLook::bordered, ControlSize::small);
    hide->setFont(AppFonts::font(TextStyle::callout));
    // A destructive action: red while it can be used.
    hide->setStyleSheet(hide->styleSheet()
                        + QStringLiteral(" QPushButton:enabled { color: %1; }").arg(AppTheme::red().name()));
    // Off on a read-only day, when the ":enabled" rule above no longer applies and the text loses
    // its red.
    hide->setEnabled(p.hideEnabled);
    // The callback is looked up at the click, not when the button is built, so it can be set or
    // replaced later; with none set the click does nothing.
    connect(hide, &QPushButton::clicked, this, [this] {
        if (m_hideInLumenrake)
            m_hideInLumenrake();
    });
    layout->addWidget(hide, 0, Qt::AlignLeft);
    // Takes up the spare height, so a short event stays at the top instead of spreading over the
    // view.
    layout->addStretch(1);

    // The old content may hold the button whose click led here: it goes once that click is over.
    if (QWidget *old = takeWidget())
        old->deleteLater();
    // setWidget() deletes a widget that is still installed at once, so the old content has to be
    // taken out first.
    setWidget(content);
}
