#pragma once

#include "backlog/BacklogPresenter.h"

#include <QWidget>

#include <vector>

class BacklogItem;
class BacklogOperations;
class ContentUnavailableView;
class DirectMinuteField;
class InspectorGrowingTextField;
class InspectorProjectPicker;
class InspectorTagPicker;
class InspectorTextEditor;
class InspectorTextField;
class ProjectItem;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class TagItem;

// The inspector of one backlog item, 320 wide beside the backlog list. Every field writes into the
// item through the backlog's operations as the user edits it and nothing is saved here: the
// autosave stores the edits. The title is a plain write; the first action, the note, a submitted
// estimate, a project choice and a tag press stamp the change time. Escape anywhere inside, or the
// close button, asks to close.
class BacklogInspector : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeaderHeight = 48;

    explicit BacklogInspector(BacklogOperations &backlog, QWidget *parent = nullptr);

    // Shows the item (none: the placeholder) with the catalogues; called again after every change.
    void setInputs(BacklogItem *item, const std::vector<ProjectItem *> &projects, const std::vector<TagItem *> &tags);
    BacklogItem *item() const { return m_item; }

Q_SIGNALS:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildForm();
    void apply();
    // Shows the stored first action in place of what was typed (after editing ends).
    void settleFirstAction();

    BacklogOperations &m_backlog;
    BacklogItem *m_item = nullptr;
    std::vector<ProjectItem *> m_projects;
    std::vector<TagItem *> m_tags;
    BacklogInspectorPresentation m_presentation;
    // Between the first keystroke in the first-action field and leaving it (or Return).
    bool m_firstActionEditing = false;

    QToolButton *m_close = nullptr;
    QStackedWidget *m_stack = nullptr;
    ContentUnavailableView *m_empty = nullptr;
    QScrollArea *m_form = nullptr;
    InspectorTextField *m_title = nullptr;
    InspectorProjectPicker *m_project = nullptr;
    DirectMinuteField *m_estimate = nullptr;
    InspectorGrowingTextField *m_firstAction = nullptr;
    InspectorTextEditor *m_note = nullptr;
    InspectorTagPicker *m_tagPicker = nullptr;
    QLabel *m_createdAt = nullptr;
    QLabel *m_updatedAt = nullptr;
};
