#include "RoutineManagerView.h"

#include "engine/DayState.h"
#include "engine/RoutineOperations.h"
#include "kit/RowTakingThePlace.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/Announcements.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/ControlColors.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"
#include "model/RoutineSchedule.h"
#include "settings/RoutineManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace {

// A switch drawn as a capsule with a knob, blue while on. A click, Space or an assistive
// technology's toggle action flips it (`toggled`); the row then shows the routine's flag again.
class RoutineSwitch : public QAbstractButton
{
public:
    explicit RoutineSwitch(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = track.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? AppTheme::blue() : AppTheme::switchTrackOff());
        painter.drawRoundedRect(track, radius, radius);
        const qreal knob = track.height() - 4;
        const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
        painter.setBrush(AppTheme::onAccent());
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
        if (hasFocus())
            paintFocusRing(painter, rect(), radius);
    }
};

// Fades the row by painting the background over it: the row and its controls show through at the
// given opacity. It takes no clicks, so every control under it keeps working.
class FadeVeil : public QWidget
{
public:
    explicit FadeVeil(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    void setOpacity(double opacity)
    {
        m_veil = 1.0 - opacity;
        setVisible(m_veil > 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = AppTheme::background();
        color.setAlphaF(float(m_veil));
        painter.fillRect(rect(), color);
    }

private:
    double m_veil = 0;
};

QString dayToggleStyle(bool selected)
{
    return buttonStyleSheet(ButtonLook::bordered, ControlSize::small,
                            selected ? std::optional<QColor>(AppTheme::blue()) : std::nullopt);
}

} // namespace

RoutineManagerRow::RoutineManagerRow(const QUuid &id, std::function<RoutineItem *()> routine,
                                     std::function<void()> deleteRoutine, std::function<void()> toggleRoutine,
                                     QWidget *parent)
    : SoftPanel(parent)
    , m_id(id)
    , m_routine(std::move(routine))
{
    setObjectName(QStringLiteral("row.routine.") + id.toString(QUuid::WithoutBraces));
    setPadding(12);
    auto *content = new QWidget(this);
    auto *line = flushRow(content, 12);
    contentLayout()->addWidget(content);

    m_switch = new RoutineSwitch(content);
    m_switch->setObjectName(QStringLiteral("routine.active"));
    m_switch->setToolTip(QStringLiteral("有効"));
    connect(m_switch, &QAbstractButton::toggled, this, std::move(toggleRoutine));
    line->addWidget(m_switch, 0, Qt::AlignVCenter);

    auto *editor = new QWidget(content);
    auto *column = flushColumn(editor, 8);

    m_title = new NameField(editor);
    m_title->setObjectName(QStringLiteral("routine.title"));
    m_title->setPlaceholderText(QStringLiteral("ルーチン名"));
    // Every row has a name field: its name says whose it is, as the row's other controls do.
    nameFieldAfterItsText(m_title, QStringLiteral("ルーチン名"));
    m_title->setFrame(false);
    m_title->setFont(AppFonts::font(TextStyle::headline, QFont::DemiBold));
    // A frameless field: the sheet draws its focus, with the edge kept (transparent) while unfocused
    // so that the text stays put.
    m_title->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: 2px solid transparent;"
                                          " border-radius: 4px; padding: 0px; }")
                           + focusBorderRule(QStringLiteral("QLineEdit:focus"), QStringLiteral("0px")));
    connect(m_title, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&](RoutineItem &r) { RoutineEdits::setTitle(r, text); }); });
    column->addWidget(m_title);

    auto *noteBlock = new QVBoxLayout;
    noteBlock->setSpacing(5);
    noteBlock->addWidget(InspectorStyle::sectionTitle(QStringLiteral("初期メモ"), editor));
    m_note = new InspectorTextEditor(58, editor);
    m_note->setObjectName(QStringLiteral("routine.note"));
    m_note->setFont(AppFonts::font(TextStyle::callout));
    m_note->setMaximumHeight(72);
    connect(m_note, &InspectorTextEditor::textEdited, this,
            [this](const QString &text) { edit([&](RoutineItem &r) { RoutineEdits::setDefaultNote(r, text); }); });
    noteBlock->addWidget(m_note);
    auto *noteHint = new QLabel(QStringLiteral("新しく生成されるタスクだけに反映されます。"), editor);
    noteHint->setFont(AppFonts::font(TextStyle::caption2));
    setTextColor(noteHint, AppTheme::secondaryText());
    noteBlock->addWidget(noteHint);
    column->addLayout(noteBlock);

    auto *recurrenceBlock = new QVBoxLayout;
    recurrenceBlock->setSpacing(10);
    m_recurrence = new QComboBox(editor);
    m_recurrence->setObjectName(QStringLiteral("routine.recurrence"));
    nameValueWidget(m_recurrence, QStringLiteral("繰り返し"));
    m_recurrence->setToolTip(QStringLiteral("繰り返し"));
    for (const RecurrenceType type : kRoutineRecurrences)
        m_recurrence->addItem(routineRecurrenceLabel(type));
    m_recurrence->setFixedWidth(kRecurrenceWidth);
    connect(m_recurrence, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(kRoutineRecurrences.size()))
            edit([&](RoutineItem &r) { RoutineEdits::setRecurrence(r, kRoutineRecurrences[size_t(index)]); });
    });
    recurrenceBlock->addWidget(m_recurrence, 0, Qt::AlignLeft);

    m_weekday = new QComboBox(editor);
    m_weekday->setObjectName(QStringLiteral("routine.weekday"));
    nameValueWidget(m_weekday, QStringLiteral("曜日"));
    m_weekday->setToolTip(QStringLiteral("曜日"));
    for (const char16_t *label : kRoutineWeekdayLabels)
        m_weekday->addItem(QString::fromUtf16(label));
    m_weekday->setFixedWidth(kWeekdayWidth);
    connect(m_weekday, &QComboBox::activated, this,
            [this](int index) { edit([&](RoutineItem &r) { RoutineEdits::setWeekday(r, index + 1); }); });
    recurrenceBlock->addWidget(m_weekday, 0, Qt::AlignLeft);

    m_dayRow = new QWidget(editor);
    auto *days = flushRow(m_dayRow, 6);
    for (int d = 1; d <= 7; ++d) {
        auto *toggle = new QPushButton(QString::fromUtf16(kRoutineWeekdayLabels[size_t(d - 1)]), m_dayRow);
        toggle->setObjectName(QStringLiteral("routine.day.%1").arg(d));
        // Checkable, so that a screen reader hears a day's choice as the button's checked state and
        // its change, and an assistive technology's toggle action flips it as a click does.
        toggle->setCheckable(true);
        toggle->setAutoDefault(false);
        // A click, Space and the toggle action all come as `toggled` (the action never clicks); the
        // row's own updates are blocked. The day is flipped only when the routine does not already
        // hold what the button now shows.
        connect(toggle, &QPushButton::toggled, this, [this, d](bool checked) {
            edit([&](RoutineItem &r) {
                if (presentRoutineRow(r).selectedDays[size_t(d - 1)] != checked)
                    RoutineEdits::toggleDay(r, d);
            });
        });
        days->addWidget(toggle);
        m_days[size_t(d - 1)] = toggle;
    }
    days->addStretch();
    recurrenceBlock->addWidget(m_dayRow);

    m_dayOfMonth = new QSpinBox(editor);
    m_dayOfMonth->setObjectName(QStringLiteral("routine.dayOfMonth"));
    m_dayOfMonth->setRange(1, 31);
    m_dayOfMonth->setPrefix(QStringLiteral("毎月 "));
    m_dayOfMonth->setSuffix(QStringLiteral("日"));
    m_dayOfMonth->setFixedWidth(kDayOfMonthWidth);
    connect(m_dayOfMonth, &QSpinBox::valueChanged, this,
            [this](int value) { edit([&](RoutineItem &r) { RoutineEdits::setDayOfMonth(r, value); }); });
    recurrenceBlock->addWidget(m_dayOfMonth, 0, Qt::AlignLeft);
    column->addLayout(recurrenceBlock);
    // The name and the note take the card's width up to the estimate: a long name shows as much as
    // the card has room for, not a field's default width beside an empty card.
    line->addWidget(editor, 1, Qt::AlignVCenter);

    m_estimate = new MinuteInput(QStringLiteral("見積"), kEstimateWidth, content);
    m_estimate->setObjectName(QStringLiteral("routine.estimate"));
    connect(m_estimate, &MinuteInput::textEdited, this, &RoutineManagerRow::commitEstimate);
    connect(m_estimate->lineEdit(), &QLineEdit::returnPressed, this, &RoutineManagerRow::commitEstimate);
    line->addWidget(m_estimate, 0, Qt::AlignVCenter);

    m_delete = new QToolButton(content);
    m_delete->setObjectName(QStringLiteral("routine.delete"));
    m_delete->setIcon(symbolIcon(QStringLiteral("trash")));
    m_delete->setToolTip(QStringLiteral("ルーチンを削除"));
    m_delete->setAutoRaise(true);
    connect(m_delete, &QToolButton::clicked, this, std::move(deleteRoutine));
    line->addWidget(m_delete, 0, Qt::AlignVCenter);

    m_veil = new FadeVeil(this);
    m_veil->hide();

    showStoredEstimate();
    sync();
}

void RoutineManagerRow::showStoredEstimate()
{
    if (const RoutineItem *routine = m_routine()) {
        m_estimate->setText(presentRoutineRow(*routine).estimateText);
        m_shownEstimate = routine->estimatedMinutes();
    }
}

void RoutineManagerRow::sync()
{
    const RoutineItem *routine = m_routine();
    if (!routine)
        return;
    const RoutineRowPresentation row = presentRoutineRow(*routine);
    const QSignalBlocker blockSwitch(m_switch), blockRecurrence(m_recurrence), blockWeekday(m_weekday),
        blockDay(m_dayOfMonth);
    std::vector<QSignalBlocker> blockDays;
    blockDays.reserve(m_days.size());
    for (QPushButton *day : m_days)
        blockDays.emplace_back(day);
    m_switch->setChecked(row.isActive);
    // A change made elsewhere (an import, another screen) replaces the field's text, so that the
    // next commit cannot write an old estimate back over it.
    if (m_shownEstimate != routine->estimatedMinutes())
        showStoredEstimate();
    showStoredText(m_title, row.title);
    // A name longer than the field shows whole on hover.
    m_title->setToolTip(row.title);
    // Every row has the same controls: their names say whose they are, as the title field's does
    // (「…」のルーチン名), and follow a new title.
    setAccessibleNameIfChanged(m_switch, routineControlName(row.title, u"を有効にする"));
    setAccessibleNameIfChanged(m_delete, routineControlName(row.title, u"を削除"));
    setAccessibleNameIfChanged(m_recurrence, routineControlName(row.title, u"の繰り返し"));
    setAccessibleNameIfChanged(m_weekday, routineControlName(row.title, u"の曜日"));
    setAccessibleNameIfChanged(m_estimate->lineEdit(), routineControlName(row.title, u"の見積"));
    setAccessibleNameIfChanged(m_note, routineControlName(row.title, u"の初期メモ"));
    setAccessibleNameIfChanged(m_dayOfMonth, routineControlName(row.title, u"の毎月の日付"));
    for (int d = 1; d <= 7; ++d)
        setAccessibleNameIfChanged(m_days[size_t(d - 1)],
                                   routineControlName(row.title, u'の' + routineDayToggleName(d)));
    m_note->setText(row.defaultNote);
    m_recurrence->setCurrentIndex(row.recurrenceIndex);
    m_weekday->setCurrentIndex(row.weekdayIndex);
    m_weekday->setVisible(row.dayChoice == RoutineDayChoice::weekday);
    m_dayRow->setVisible(row.dayChoice == RoutineDayChoice::dayToggles);
    m_dayOfMonth->setVisible(row.dayChoice == RoutineDayChoice::dayOfMonth);
    m_dayOfMonth->setValue(int(std::clamp<qint64>(row.dayOfMonth, 1, 31)));
    for (size_t d = 0; d < m_days.size(); ++d) {
        const bool selected = row.selectedDays[d];
        QPushButton *day = m_days[d];
        day->setChecked(selected);
        // A new style sheet polishes the button again: set only when its look changes.
        if (day->styleSheet().isEmpty() || day->property("selected").toBool() != selected) {
            day->setProperty("selected", selected);
            day->setStyleSheet(dayToggleStyle(selected));
        }
    }
    m_opacity = row.opacity;
    static_cast<FadeVeil *>(m_veil)->setOpacity(m_opacity);
    m_veil->raise();
}

void RoutineManagerRow::resizeEvent(QResizeEvent *event)
{
    SoftPanel::resizeEvent(event);
    m_veil->setGeometry(rect());
}

void RoutineManagerRow::edit(const std::function<void(RoutineItem &)> &change)
{
    if (RoutineItem *routine = m_routine()) {
        change(*routine);
        sync();
    }
}

void RoutineManagerRow::commitEstimate()
{
    // Text that is no whole number above 0 stays in the field as typed and writes nothing.
    if (RoutineItem *routine = m_routine()) {
        if (RoutineEdits::commitEstimate(*routine, m_estimate->text()))
            m_shownEstimate = routine->estimatedMinutes();
    }
}

RoutineManagerView::RoutineManagerView(DayState &day, RoutineOperations &routines, bool showsCloseButton,
                                       QWidget *parent)
    : QWidget(parent)
    , m_day(day)
    , m_routines(routines)
{
    setObjectName(QStringLiteral("destination.routines"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("ルーチン管理"), this);
    title->setFont(AppFonts::font(TextStyle::title2, QFont::DemiBold));
    auto *subtitle = new QLabel(QStringLiteral("毎日・平日・曜日指定・隔週・毎月の繰り返しをまとめて調整します。"),
                                this);
    subtitle->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(subtitle, AppTheme::secondaryText());
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch();
    if (showsCloseButton) {
        auto *close = new QPushButton(QStringLiteral("閉じる"), this);
        m_close = close;
        close->setObjectName(QStringLiteral("routines.close"));
        close->setAutoDefault(false);
        auto dismiss = [this] {
            Q_EMIT closeRequested();
            if (auto *dialog = qobject_cast<QDialog *>(window()))
                dialog->reject();
        };
        connect(close, &QPushButton::clicked, this, dismiss);
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, dismiss);
        header->addWidget(close, 0, Qt::AlignVCenter);
    }
    layout->addLayout(header);

    m_content = new QStackedWidget(this);
    m_empty = new QWidget(m_content);
    m_empty->setObjectName(QStringLiteral("routines.empty"));
    auto *emptyColumn = flushColumn(m_empty);
    auto *emptyPanel = new SoftPanel(m_empty);
    emptyPanel->setPadding(0);
    auto *emptyBody = emptyPanel->contentLayout();
    emptyBody->setContentsMargins(0, 32, 0, 32);
    emptyBody->setSpacing(10);
    auto *symbol = new QLabel(emptyPanel);
    setSymbol(symbol, QStringLiteral("repeat"), 36, AppTheme::secondaryText());
    auto *emptyTitle = new QLabel(QStringLiteral("ルーチンはまだありません"), emptyPanel);
    emptyTitle->setFont(AppFonts::font(TextStyle::headline));
    auto *emptyNote = new QLabel(QStringLiteral("Todayのタスクからルーチン化できます。"), emptyPanel);
    emptyNote->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(emptyNote, AppTheme::secondaryText());
    for (QLabel *label : {symbol, emptyTitle, emptyNote})
        emptyBody->addWidget(label, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(emptyPanel);
    emptyColumn->addStretch();
    m_content->addWidget(m_empty);

    auto *scroll = new QScrollArea(m_content);
    scroll->setObjectName(QStringLiteral("routines.list"));
    scroll->setFocusPolicy(Qt::NoFocus); // its rows take the focus themselves
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list = new QWidget(scroll);
    m_list->setAutoFillBackground(false);
    m_rowsLayout = flushColumn(m_list, 10);
    m_rowsLayout->addStretch();
    scroll->setWidget(m_list);
    scroll->viewport()->setAutoFillBackground(false);
    m_content->addWidget(scroll);
    layout->addWidget(m_content, 1);

    connect(&m_day.context, &ModelContext::changed, this, [this] {
        if (isVisible())
            refresh();
    });
    refresh();
}

bool RoutineManagerView::showsEmptyState() const
{
    return m_content->currentWidget() == m_empty;
}

RoutineItem *RoutineManagerView::routine(const QUuid &id) const
{
    for (RoutineItem *routine : m_day.routines.records()) {
        if (routine->id() == id)
            return routine;
    }
    return nullptr;
}

void RoutineManagerView::refresh()
{
    QList<QUuid> order;
    for (const RoutineItem *routine : m_day.routines.records())
        order.append(routine->id());
    if (order != m_rowOrder) {
        placeFocusLeavingRows(order);
        QHash<QUuid, RoutineManagerRow *> kept;
        for (const QUuid &id : order) {
            RoutineManagerRow *row = m_rows.take(id);
            if (!row) {
                const QUuid rowID = id;
                row = new RoutineManagerRow(
                    id, [this, rowID] { return routine(rowID); },
                    [this, rowID] {
                        if (RoutineItem *r = routine(rowID)) {
                            const QString title = r->title();
                            m_routines.deleteRoutine(r);
                            // The row just leaves, and the keyboard lands on another routine. A
                            // store that cannot take the change keeps it, and says so itself.
                            if (!routine(rowID))
                                announceDeleted(this, title);
                        }
                    },
                    [this, rowID] {
                        if (RoutineItem *r = routine(rowID))
                            m_routines.toggleRoutine(r);
                        if (RoutineManagerRow *shown = m_rows.value(rowID))
                            shown->sync();
                    },
                    m_list);
            }
            kept.insert(id, row);
        }
        for (RoutineManagerRow *gone : std::as_const(m_rows)) {
            gone->hide();
            gone->deleteLater();
        }
        m_rows = kept;
        m_rowOrder = order;
        for (int i = 0; i < order.size(); ++i) {
            RoutineManagerRow *row = m_rows.value(order[i]);
            m_rowsLayout->removeWidget(row);
            m_rowsLayout->insertWidget(i, row);
        }
    }
    for (RoutineManagerRow *row : std::as_const(m_rows))
        row->sync();
    m_content->setCurrentWidget(order.isEmpty() ? m_empty : m_content->widget(1));
}

void RoutineManagerView::placeFocusLeavingRows(const QList<QUuid> &remaining)
{
    // Hiding the row that holds the focus (its delete button, after a delete) would let Qt hand the
    // focus to whatever follows in the window's Tab order, out of the list. It goes, before the row
    // hides, to the row that takes its place: the next one, or the one before when it was the last.
    const QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_rowOrder.size(); ++i) {
        if (!remaining.contains(m_rowOrder[i]) && m_rows.value(m_rowOrder[i])->isAncestorOf(focused))
            at = i;
    }
    if (at < 0)
        return;
    const std::optional<QUuid> next = rowTakingThePlace(m_rowOrder, at, remaining);
    QWidget *target = next ? m_rows.value(*next)->activeSwitch() : nullptr;
    if (!target)
        target = m_close;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    else
        // No routine is left and the screen has no other control: whoever shows it places the focus.
        Q_EMIT focusLeftWithLastRow();
}

void RoutineManagerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
    // The view outlives its visits: each visit starts from the stored estimates.
    for (RoutineManagerRow *row : std::as_const(m_rows))
        row->showStoredEstimate();
}
