#pragma once

#include <QDialog>

class DayReview;
class QPlainTextEdit;
class QPushButton;

// The sheet that corrects a closed review's two notes (560 × 470, fixed). The working copies are
// taken from the review once, exactly as stored; "変更を保存" reports them exactly as typed
// (`saved`) and closes, "キャンセル" and Escape close with nothing reported. Return inside a note
// is a new line (or the input method's commit), never a save.
class ReviewDraftEditor : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 470;

    explicit ReviewDraftEditor(const DayReview &review, QWidget *parent = nullptr);

    QPlainTextEdit *reviewTextEditor() const { return m_reviewText; }
    QPlainTextEdit *varianceSummaryEditor() const { return m_varianceSummary; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }

Q_SIGNALS:
    void saved(const QString &reviewText, const QString &varianceSummary);

private:
    QPlainTextEdit *addSection(const QString &title, const QString &text, const QString &name, QWidget *form);

    QPlainTextEdit *m_reviewText = nullptr;
    QPlainTextEdit *m_varianceSummary = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};
