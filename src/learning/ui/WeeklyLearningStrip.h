#pragma once

#include "learning/WeeklyStripPresenter.h"

#include <QWidget>

class QLabel;

// The band "週次ふりかえり" under the review history's header: four figures of the recent seven
// days (start rate, estimate error, interruptions, closed days), what the two weeks show and one
// suggestion for the coming week, as text. Assistive technologies read it as one element.
class WeeklyLearningStrip : public QWidget
{
    Q_OBJECT
public:
    explicit WeeklyLearningStrip(QWidget *parent = nullptr);

    void setComparison(const LearningInsights::WeeklyComparison &comparison);
    const WeeklyStripPresenter::Content &content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *addMetric(const QString &title, const QString &name);

    WeeklyStripPresenter::Content m_content;
    QWidget *m_metricRow = nullptr;
    QLabel *m_startRate = nullptr;
    QLabel *m_estimateError = nullptr;
    QLabel *m_interruption = nullptr;
    QLabel *m_reviewDays = nullptr;
    QLabel *m_learningMessage = nullptr;
    QLabel *m_nextWeekAdjustment = nullptr;
};
