#pragma once

#include "analytics/ClassificationAnalytics.h"

#include <QWidget>

#include <functional>
#include <unordered_map>
#include <vector>

class AnalysisRow;
class ClassificationCatalog;
class ClassificationEmptyState;
class ClassificationManager;
class ClassificationManagerShell;
class DayState;
class NowSignal;
class Record;

// `ProjectManagerView` and `TagManagerView`: the screen of the sidebar's destination `projects` or
// `tags`, the shared shell over the screen's ClassificationManager, with one AnalysisRow per project
// (tag) in the detail table, or the empty state while there is none. Rows are kept by item: a
// rename, even one that moves the row, keeps the row and its field's cursor.
class ClassificationManagerView : public QWidget
{
    Q_OBJECT
public:
    // `close`, when given, is offered as the shell's close button; the main window gives none.
    // Over what its ClassificationManager reads and calls.
    ClassificationManagerView(DayState &day, ClassificationCatalog &catalog, NowSignal &now, ClassificationKind kind,
                              std::function<void()> close = {}, QWidget *parent = nullptr);
    ~ClassificationManagerView() override;

    ClassificationManager &manager() const { return *m_manager; }
    ClassificationManagerShell *shell() const { return m_shell; }
    // The rows in the table's order (none while the empty state shows).
    std::vector<AnalysisRow *> rows() const;
    // Null while items exist.
    ClassificationEmptyState *emptyState() const { return m_emptyState; }

private:
    void syncRows();
    // Before the rows of items no longer `remaining` go: moves the focus out of them.
    void placeFocusLeavingRows(const std::vector<Record *> &remaining);
    AnalysisRow *makeRow(Record *record);

    ClassificationManager *m_manager;
    ClassificationManagerShell *m_shell;
    ClassificationEmptyState *m_emptyState = nullptr;
    std::unordered_map<Record *, AnalysisRow *> m_rows;
    std::vector<Record *> m_order;
};
