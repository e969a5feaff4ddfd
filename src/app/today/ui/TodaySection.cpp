/*
 * Builds a collapsible section: a clickable header above a box of task rows. A click, Space or
 * Return on the header only emits toggleRequested; the box opens or closes when setHeader() is
 * next called with the new state. setRows() keeps row widgets by task id from call to call, makes
 * new ones within the caller's budget and forwards their signals as the section's own.
 */
#include "TodaySection.h"

#include "TaskRow.h"
#include "kit/ui/AccessibleLists.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Disclosure.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The header: its whole rectangle, the empty space included, responds to clicks.
class SectionHeaderButton : public QAbstractButton
{
public:
    explicit SectionHeaderButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedHeight(36);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A Tab stop of its own; a click leaves the focus with the list around it.
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return {200, 36}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::background());
        painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::border());
        // The ring stays clear of the separator: in the header's 36 pixels it spans rows 2 to 32,
        // and the line is row 35.
        if (hasFocus())
            paintFocusRing(painter, rect().adjusted(2, 2, -2, -3));
    }
    // Space opens and closes it as on any button; Return does too, as on a disclosure.
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

} // namespace

TodaySection::TodaySection(const QString &objectName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto *layout = flushColumn(this, 0);

    m_header = new SectionHeaderButton(this);
    m_header->setObjectName(objectName + QStringLiteral(".header"));
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(18, 0, 18, 0);
    headerLayout->setSpacing(10);
    m_chevron = new QLabel(m_header);
    m_chevron->setObjectName(objectName + QStringLiteral(".chevron"));
    m_title = new QLabel(m_header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppFonts::systemFont(13, QFont::DemiBold));
    setTextColor(m_title, AppTheme::primaryText());
    m_count = new CapsuleLabel(8, 2, m_header);
    m_count->setObjectName(objectName + QStringLiteral(".count"));
    // The labels let the mouse through to the button beneath, so pressing the title or the count
    // presses the header.
    for (QWidget *w :
         {static_cast<QWidget *>(m_chevron), static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_count)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerLayout->addWidget(m_chevron, 0, Qt::AlignVCenter);
    headerLayout->addWidget(m_title, 0, Qt::AlignVCenter);
    headerLayout->addWidget(m_count, 0, Qt::AlignVCenter);
    headerLayout->addStretch();
    connect(m_header, &QAbstractButton::clicked, this, &TodaySection::toggleRequested);
    // A button would pass Up and Down to the next widget in the Tab order, out of the list.
    m_header->installEventFilter(this);
    makeDisclosure(m_header);
    layout->addWidget(m_header);

    m_rowsBox = new QWidget(this);
    makeAccessibleList(m_rowsBox);
    m_rowsLayout = flushColumn(m_rowsBox, 0);
    layout->addWidget(m_rowsBox);
    // Hidden until a setHeader() call says the section is expanded.
    m_rowsBox->hide();
}

void TodaySection::setHeader(const SectionHeaderPresentation &header, bool isExpanded)
{
    if (header.chevronSymbol != m_chevronSymbol) {
        m_chevronSymbol = header.chevronSymbol;
        setSymbol(m_chevron, header.chevronSymbol, 10, AppTheme::primaryText());
    }
    m_title->setText(header.title);
    setAccessibleNameIfChanged(m_header, header.title);
    setAccessibleNameIfChanged(m_rowsBox, header.title);
    setDisclosureExpanded(m_header, isExpanded);
    if (m_count->text() != header.countText)
        m_count->setContent(header.countText, {}, AppTheme::primaryText(), AppTheme::subtlePanel(),
                            AppFonts::font(TextStyle::caption, QFont::DemiBold));
    m_expanded = isExpanded;
    m_rowsBox->setVisible(isExpanded);
}

// Takes Up and Down from the header before the button sees them and emits -1 or 1 instead. The
// keypad flag is masked out because some platforms set it on arrow keys; with Shift or Ctrl held,
// the key goes on to the button.
bool TodaySection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Q_EMIT headerStepRequested(key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns false while rows are left out for want of budget, so the caller must call again with a
// fresh one. With 100 new rows and a budget of 40 per call, three calls make 40, 40 and 20, and
// the third returns true. The budget is counted down in place, so what remains can serve other
// lists. Task ids must be unique within `rows`.
bool TodaySection::setRows(const std::vector<Row> &rows, int &newRowBudget)
{
    std::vector<QUuid> order;
    order.reserve(rows.size());
    bool complete = true;
    for (const Row &row : rows) {
        if (!m_rows.contains(row.taskID)) {
            if (newRowBudget <= 0) {
                complete = false;
                // Goes on rather than stopping: a later row that already has its widget costs
                // nothing and must stay in the order, or it would be deleted below.
                continue;
            }
            --newRowBudget;
        }
        order.push_back(row.taskID);
    }

    // An unchanged order means the same set of widgets too, so the layout is left alone and only
    // the contents are updated.
    if (order != m_order) {
        // takeAt() hands over the layout item, not the widget; the rows stay children of the box
        // and are added again in the new order.
        while (QLayoutItem *item = m_rowsLayout->takeAt(0))
            delete item;
        QHash<QUuid, TaskRow *> kept;
        for (const QUuid &id : order) {
            // Taking each reused row out of m_rows leaves behind just those whose tasks are gone
            // from the order, which qDeleteAll() then deletes.
            TaskRow *row = m_rows.take(id);
            if (!row) {
                row = new TaskRow(id, m_rowsBox);
                connect(row, &TaskRow::selectRequested, this, &TodaySection::selectRequested);
                connect(row, &TaskRow::actionRequested, this, &TodaySection::actionRequested);
                connect(row, &TaskRow::pointerMenuClosed, this, &TodaySection::pointerMenuClosed);
            }
            kept.insert(id, row);
            m_rowsLayout->addWidget(row);
        }
        qDeleteAll(m_rows);
        m_rows = kept;
        m_order = order;
    }
    // Runs on every call, since a row's contents can change while the order does not; rows still
    // waiting for budget have no widget and are passed over.
    for (const Row &row : rows) {
        if (TaskRow *widget = m_rows.value(row.taskID))
            widget->setPresentation(row.presentation);
    }
    return complete;
}
