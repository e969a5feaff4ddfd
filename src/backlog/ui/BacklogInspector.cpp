/*
 * Builds the form that edits one backlog item in place and keeps its fields in step with the
 * stored values. A field's edit signal goes to a `BacklogOperations` setter on `m_item`, and most
 * handlers then call `apply()`, which presents the item anew and refreshes the form. The first
 * action is the exception: `m_firstActionEditing` lets its shown text differ from the stored one
 * until the event filter sees editing end. Nothing here listens to the model, so a change made
 * elsewhere shows only after another `setInputs()`.
 */
#include "BacklogInspector.h"

#include "backlog/BacklogOperations.h"
#include "inspector/ui/InspectorFormParts.h"

#include "kit/ui/ContentUnavailableView.h"
#include "kit/ui/InspectorInputs.h"
#include "model/BacklogItem.h"
#include "model/TextHelpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

BacklogInspector::BacklogInspector(BacklogOperations &backlog, QWidget *parent)
    : QWidget(parent)
    , m_backlog(backlog)
{
    setObjectName(QStringLiteral("backlogInspector"));
    auto *title = new QLabel(QStringLiteral("バックログ詳細"));
    title->setObjectName(QStringLiteral("backlogInspector.title"));
    const InspectorForm::PanelHeader header = InspectorForm::setUpPanel(this, kWidth, kHeaderHeight, title,
                                                                        QStringLiteral("バックログ詳細を閉じる"),
                                                                        QStringLiteral("backlogInspector.close"));
    m_close = header.close;
    QVBoxLayout *layout = header.layout;

    m_stack = new QStackedWidget(this);
    m_empty = new ContentUnavailableView(QStringLiteral("checklist.unchecked"),
                                         QStringLiteral("タスクを選択してください"), QString(), m_stack);
    m_empty->setObjectName(QStringLiteral("backlogInspector.empty"));
    // The first page added becomes the stack's current one, so the placeholder shows until
    // `setInputs()` brings an item.
    m_stack->addWidget(m_empty);
    // `buildForm()` parents the scroll area to `m_stack`, so the stack has to exist by now.
    m_stack->addWidget(buildForm());
    layout->addWidget(m_stack, 1);

    connect(m_close, &QToolButton::clicked, this, &BacklogInspector::closeRequested);
}

QWidget *BacklogInspector::buildForm()
{
    m_form = new QScrollArea(m_stack);
    m_form->setObjectName(QStringLiteral("backlogInspector.form"));
    const auto [content, layout] = InspectorForm::setUpFormArea(m_form, Qt::ScrollBarAlwaysOn);

    // Title and project.
    const InspectorForm::BasicFields basics = InspectorForm::basicsSection(
        content, QStringLiteral("backlogInspector.titleField"), QStringLiteral("backlogInspector.project"));
    m_title = basics.title;
    m_project = basics.project;
    layout->addWidget(basics.section);
    layout->addWidget(InspectorStyle::divider(content));

    // Time.
    const InspectorForm::TimeFields time = InspectorForm::timeSection(content,
                                                                      QStringLiteral("backlogInspector.estimate"));
    m_estimate = time.estimate;
    layout->addWidget(time.section);
    layout->addWidget(InspectorStyle::divider(content));

    // Memo.
    const InspectorForm::MemoFields memo = InspectorForm::memoSection(content, QStringLiteral("backlogInspector."));
    m_firstAction = memo.firstAction;
    // Lets `eventFilter()` see the field lose focus or receive Return, which is what ends
    // `m_firstActionEditing`.
    m_firstAction->installEventFilter(this);
    m_note = memo.note;
    layout->addWidget(memo.section);
    layout->addWidget(InspectorStyle::divider(content));

    // Tags.
    QWidget *tags = InspectorForm::section(content);
    m_tagPicker = new InspectorTagPicker(QStringLiteral("backlogInspector."), tags);
    tags->layout()->addWidget(new InspectorValueRow(QStringLiteral("タグ"), m_tagPicker));
    layout->addWidget(tags);
    layout->addWidget(InspectorStyle::divider(content));

    // Dates.
    const InspectorForm::DateFields dates = InspectorForm::datesSection(content, QStringLiteral("backlogInspector."));
    m_createdAt = dates.createdAt;
    m_updatedAt = dates.updatedAt;
    layout->addWidget(dates.section);
    layout->addStretch(1);
    m_form->setWidget(content);

    // Edits write into the shown item at once.
    connect(m_title, &InspectorTextField::textEdited, this, [this](const QString &text) {
        if (m_item)
            m_backlog.setTitle(*m_item, text);
    });
    connect(m_project, &InspectorProjectPicker::projectChosen, this, [this](const InspectorProjectOption &option) {
        if (!m_item)
            return;
        m_backlog.setProject(*m_item, option.id);
        apply();
    });
    // Written without `apply()`, so the number is not replaced while it is being typed; the stored
    // value returns to the field on commit.
    connect(m_estimate, &DirectMinuteField::valueEdited, this, [this](qint64 minutes) {
        if (m_item)
            m_backlog.setEstimate(*m_item, minutes, EstimateEntry::typed);
    });
    connect(m_estimate, &DirectMinuteField::committed, this, [this] {
        if (!m_item)
            return;
        // Return has just written the typed number; submitting it bounds and stamps it.
        m_backlog.setEstimate(*m_item, m_item->estimatedMinutes(), EstimateEntry::submitted);
        apply();
    });
    connect(m_firstAction, &InspectorGrowingTextField::textEdited, this, [this](const QString &text) {
        // Stored trimmed on every change; the field keeps what is typed (spaces between words,
        // an input method's composition) until editing ends.
        m_firstActionEditing = true;
        if (m_item)
            m_backlog.setFirstAction(*m_item, text);
        apply();
    });
    connect(m_note, &InspectorTextEditor::textEdited, this, [this](const QString &text) {
        if (m_item)
            m_backlog.setNote(*m_item, text);
        apply();
    });
    connect(m_tagPicker, &InspectorTagPicker::tagToggled, this, [this](const QUuid &id) {
        if (!m_item)
            return;
        m_backlog.toggleTag(*m_item, id);
        apply();
    });
    return m_form;
}

// The lists are copied but their pointers, like `item`, stay the caller's: they must remain valid
// until the next call replaces them. A null item brings back the placeholder.
void BacklogInspector::setInputs(BacklogItem *item, const std::vector<ProjectItem *> &projects,
                                 const std::vector<TagItem *> &tags)
{
    // A repeated call for the same item skips this block, so a refresh in the middle of typing
    // keeps the unfinished input.
    if (item != m_item) {
        // Typing that was not finished belongs to the item shown before.
        m_estimate->discardEditing();
        m_item = item;
        // Without this, an unfinished "call " would stay in the field if the next item's first
        // action were also "call".
        m_firstActionEditing = false;
    }
    m_projects = projects;
    m_tags = tags;
    m_stack->setCurrentWidget(m_item ? static_cast<QWidget *>(m_form) : m_empty);
    apply();
}

void BacklogInspector::apply()
{
    if (!m_item)
        return;
    m_presentation = presentBacklogInspector(*m_item, m_projects, m_tags);
    const BacklogInspectorPresentation &p = m_presentation;
    m_title->setText(p.title);
    // An archived or unknown project chooses nothing, and nothing is written until the user
    // chooses.
    m_project->setOptions(p.projectOptions, p.projectIndex);
    m_estimate->setValue(p.estimatedMinutes);
    // While editing, " buy milk " stays as typed because it trims to the stored "buy milk". If the
    // stored text has become something else, the two differ and the stored one wins even in
    // mid-edit.
    if (!m_firstActionEditing || trimmedText(m_firstAction->text()) != p.firstAction)
        settleFirstAction();
    m_note->setText(p.note);
    m_tagPicker->setChips(p.tags);
    m_createdAt->setText(p.createdText);
    m_updatedAt->setText(p.updatedText);
}

// Reads the last presentation, not the item, so an edit must have gone through `apply()` before
// this runs.
void BacklogInspector::settleFirstAction()
{
    if (m_item && m_firstAction->text() != m_presentation.firstAction)
        m_firstAction->setText(m_presentation.firstAction);
}

// Qt passes a key press up from the focused child only when that child ignores it, so a field that
// handles Escape itself keeps it.
void BacklogInspector::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Q_EMIT closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs before the field handles the event. The base class returns false, so the field still
// receives the key press or focus change.
bool BacklogInspector::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_firstAction) {
        // Any loss of focus counts, whatever its reason, including a switch to another window.
        const bool ended = event->type() == QEvent::FocusOut
            || (event->type() == QEvent::KeyPress
                && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                    || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter));
        if (ended) {
            m_firstActionEditing = false;
            settleFirstAction();
        }
    }
    return QWidget::eventFilter(watched, event);
}
