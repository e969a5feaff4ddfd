#pragma once

#include "app/today/TaskRowPresenter.h"
#include "app/today/TodaySections.h"

#include <QAbstractButton>
#include <QHash>
#include <QUuid>
#include <QWidget>

#include <limits>
#include <vector>

class CapsuleLabel;
class QLabel;
class QVBoxLayout;
class TaskRow;

// `CompletedTasksSection`: a collapsible section below the timeline ("完了済み（今日）",
// "今日から調整したタスク"). Its header (chevron, title, count) opens and closes it; while open it
// lists its tasks with the timeline's task row, slightly faded, without drag and drop. The open
// state belongs to the window state; the section reports a click on its header.
class TodaySection : public QWidget
{
    Q_OBJECT
public:
    struct Row
    {
        QUuid taskID;
        TaskRowPresentation presentation;
    };

    TodaySection(const QString &objectName, QWidget *parent = nullptr);

    void setHeader(const SectionHeaderPresentation &header, bool isExpanded);
    // The rows in order; row widgets are kept by task id and rebuilt only when the ids change. At
    // most `newRowBudget` row widgets are made in one call, each taken from it: the rows beyond
    // are left out for now and the result is false, and a later call with the same rows makes
    // more (a day of hundreds of rows is built over several turns of the event loop, never in
    // one long stall).
    bool setRows(const std::vector<Row> &rows, int &newRowBudget);
    bool setRows(const std::vector<Row> &rows)
    {
        int unlimited = std::numeric_limits<int>::max();
        return setRows(rows, unlimited);
    }

    QAbstractButton *headerButton() const { return m_header; }
    bool isExpanded() const { return m_expanded; }
    TaskRow *row(const QUuid &taskID) const { return m_rows.value(taskID); }
    // The rows' task ids in the order shown.
    const std::vector<QUuid> &rowIDs() const { return m_order; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void toggleRequested();
    // Up (-1) or Down (+1) on the header: the list moves to what stands before or after it.
    void headerStepRequested(int step);
    void selectRequested(const QUuid &taskID);
    void actionRequested(const QUuid &taskID, TaskAction action);
    void pointerMenuClosed(const QUuid &taskID);

private:
    QAbstractButton *m_header;
    QLabel *m_chevron;
    QLabel *m_title;
    CapsuleLabel *m_count;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rowsLayout;
    QHash<QUuid, TaskRow *> m_rows;
    std::vector<QUuid> m_order;
    bool m_expanded = false;
    QString m_chevronSymbol;
};
