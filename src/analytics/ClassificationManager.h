#pragma once

#include "ClassificationAnalytics.h"
#include "ClassificationPeriodStats.h"
#include "ClassificationPresentation.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class ClassificationCatalog;
class DayState;
class NowSignal;
class Record;

// The project manager or the tag manager without its widgets: the screen's own state (the add
// field's text and the period, and the metric its chart shows), the projects or tags of the day in
// the day's order (by name; archived projects included) with the statistics of their tasks in the
// period, and the operations behind the screen's controls. It lives as long as the screen: a screen
// built anew starts with an empty add field, the last 30 days and the metric 実績.
//
// The statistics come from ClassificationPeriodStats and are computed again only when the tasks,
// the period, the day or the listed items change; a rename only changes the names shown.
class ClassificationManager : public QObject
{
    Q_OBJECT
public:
    // One project or tag as the screen lists it.
    struct Item
    {
        Record *record = nullptr; // the ProjectItem or TagItem
        ClassificationAnalysisEntry entry;
    };

    // Over the day's projects and tags, the catalog's create and delete operations, and the tick.
    ClassificationManager(DayState &day, ClassificationCatalog &catalog, NowSignal &now, ClassificationKind kind,
                          QObject *parent = nullptr);

    ClassificationKind kind() const { return m_kind; }
    const ClassificationPresentation::ScreenTexts &texts() const { return m_texts; }

    // ---- The screen's state
    ClassificationPeriod period() const { return m_period; }
    void setPeriod(ClassificationPeriod period);
    const QString &newName() const { return m_newName; }
    void setNewName(const QString &text);
    ClassificationMetric metric() const { return m_metric; }
    void setMetric(ClassificationMetric metric);

    // ---- The controls' operations
    bool canAdd() const { return ClassificationPresentation::canAdd(m_newName); }
    // Hands the add field's text, exactly as typed, to the catalog's create operation (which trims
    // it and refuses a blank or existing name), then empties the field whether or not anything was
    // created. Returns the name of the project (tag) created, or nothing.
    std::optional<QString> add();
    // Deletes a listed project (tag) at once, without asking. Returns whether it went.
    bool deleteItem(Record *record);
    // What the user typed into a row's name field: written as it stands (not trimmed, not compared
    // with other names), stamping updatedAt. Only this stamps it, so a name changed any other way (an
    // import) keeps the change time it came with.
    void rename(Record *record, const QString &name);

    // ---- What the screen shows, current with the store and the root's moment
    const std::vector<Item> &items() const { return m_items; }
    // While the period reaches into a history that cannot be read: the sentence that says so. The
    // figures are then unknown: the tiles after the first and every row's figures show
    // ClassificationPresentation::kUnknownFigure, and there is nothing to chart.
    std::optional<QString> historyNote() const;
    // The figures of a listed item's row.
    ClassificationPresentation::RowFigures rowFigures(const Item &item) const;
    std::vector<ClassificationAnalysisEntry> analyses() const;
    const ClassificationStats &overviewStats() const { return m_stats.overview(); }
    std::array<ClassificationPresentation::OverviewTile, 5> overviewTiles() const;
    // The chart's rows for the selected metric: at most ten, the largest magnitudes first.
    std::vector<ClassificationChartDatum> chartData() const;
    // The note under the chart when it leaves items out.
    std::optional<QString> chartNote() const;
    const ClassificationPeriodStats &statistics() const { return m_stats; }

Q_SIGNALS:
    // Anything shown changed: the items, their names or figures, or the screen's state.
    void changed();

private:
    // Reads the items again and brings the statistics up to date.
    void refresh();
    // The day's moment moved: only a new day matters.
    void nowMoved();
    void fillStats();

    DayState &m_day;
    ClassificationCatalog &m_catalog;
    ClassificationKind m_kind;
    ClassificationPresentation::ScreenTexts m_texts;
    ClassificationPeriod m_period = ClassificationPeriod::last30Days;
    QString m_newName;
    ClassificationMetric m_metric = ClassificationMetric::actual;
    ClassificationPeriodStats m_stats;
    std::vector<Item> m_items;
    std::vector<QUuid> m_ids;
};
