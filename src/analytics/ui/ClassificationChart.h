#pragma once

#include "analytics/ClassificationAnalytics.h"

#include <QStringList>
#include <QWidget>

#include <vector>

// What every comparison chart of the managers is: a widget drawn from the chart's rows alone, that
// takes new rows in place (a new period, a renamed item) instead of being built anew.
//
// The chart's accessible name is its label ("実績の分類別比較" …); its accessible description holds
// one line per mark, its label and its value ("Alpha: 差分 -1時間30分"), since the chart library
// gives its marks no accessible objects of their own.
class ClassificationChart : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setData(const std::vector<ClassificationChartDatum> &data) = 0;

    // The lines of the accessible description.
    QStringList markLines() const;

protected:
    // Sets the accessible name and the description from one line per mark.
    void setAccessibleTexts(const QString &label, const QStringList &lines);
    // One line of the description.
    static QString markLine(const QString &label, const QString &value);
};
