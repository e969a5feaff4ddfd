#pragma once

#include "review/ReviewPresenter.h"

#include <QScrollArea>

#include <vector>

class DayReview;
class QLabel;
class QPushButton;

// Everything one closed review holds: its day, its four numbers and its two notes (selectable,
// shown exactly as stored, or a placeholder when blank), with the "編集" button. It reads the
// review each time it is refreshed, so a saved correction shows at once.
class ReviewHistoryDetail : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 450;

    explicit ReviewHistoryDetail(QWidget *parent = nullptr);

    // Shows a review (never null) and reads it again.
    void setReview(DayReview *review);
    DayReview *review() const { return m_review; }
    void refresh();

    QPushButton *editButton() const { return m_edit; }
    QLabel *reviewTextLabel() const { return m_reviewText; }
    QLabel *varianceSummaryLabel() const { return m_varianceSummary; }

Q_SIGNALS:
    void editRequested();

private:
    QLabel *addTextSection(const QString &title, const QString &symbol, const QString &name);
    static void showNote(QLabel *label, const QString &text, const QString &emptyText);

    DayReview *m_review = nullptr;
    QWidget *m_column = nullptr;
    QLabel *m_day = nullptr;
    QPushButton *m_edit = nullptr;
    std::vector<QLabel *> m_tileTitles;
    std::vector<QLabel *> m_tileValues;
    QLabel *m_reviewText = nullptr;
    QLabel *m_varianceSummary = nullptr;
};
