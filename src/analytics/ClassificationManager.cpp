/*
 * Keeps a list of projects or tags together with the statistics of their tasks, and turns both
 * into the figures, tiles and chart rows that a screen shows. Changes to the store, the period or
 * the listed records go through refresh(), which rebuilds the list, updates the statistics and
 * then copies them into the items. A moved clock takes a shorter path that leaves the list alone.
 * Both end in changed(), after which readers fetch the derived values again; tiles, chart rows and
 * notes are computed on each call, not stored.
 */
#include "ClassificationManager.h"

#include "ClassificationCatalog.h"
#include "ClassificationCharts.h"

#include "engine/DayState.h"
#include "kit/NowSignal.h"
#include "model/Clock.h"

#include <algorithm>

// Holds references to the day and the catalog, so both must outlive this object; the tick is only
// connected to.
ClassificationManager::ClassificationManager(DayState &day, ClassificationCatalog &catalog, NowSignal &now,
                                             ClassificationKind kind, QObject *parent)
    : QObject(parent)
    , m_day(day)
    , m_catalog(catalog)
    , m_kind(kind)
    , m_texts(ClassificationPresentation::screenTexts(kind))
    , m_stats(day.context, kind)
{
    connect(&day.context, &ModelContext::changed, this, &ClassificationManager::refresh);
    connect(&now, &NowSignal::nowChanged, this, &ClassificationManager::nowMoved);
    // "すべて" is a click away and reads every task: the history is read meanwhile, off the window's
    // thread, rather than all at once in that click.
    day.context.prefetchHistory();
    refresh();
}

void ClassificationManager::setPeriod(ClassificationPeriod period)
{
    if (period == m_period)
        return;
    m_period = period;
    refresh();
}

void ClassificationManager::setNewName(const QString &text)
{
    // Setting the same text emits nothing, so a field that writes its text back on changed()
    // cannot loop.
    if (text == m_newName)
        return;
    m_newName = text;
    Q_EMIT changed();
}

void ClassificationManager::setMetric(ClassificationMetric metric)
{
    if (metric == m_metric)
        return;
    // The metric does not enter the statistics, so no refresh is needed: chartData() and
    // chartNote() read it when called.
    m_metric = metric;
    Q_EMIT changed();
}

std::optional<QString> ClassificationManager::add()
{
    std::optional<QString> added;
    if (m_kind == ClassificationKind::project) {
        if (const ProjectItem *project = m_catalog.createProject(m_newName))
            added = project->name();
    } else if (const TagItem *tag = m_catalog.createTag(m_newName)) {
        added = tag->name();
    }
    // Cleared before the refresh, so listeners to its changed() already find the field empty.
    m_newName.clear();
    refresh();
    return added;
}

// The record must be of this manager's kind, because the casts below are unchecked.
bool ClassificationManager::deleteItem(Record *record)
{
    if (!record)
        return false;
    if (m_kind == ClassificationKind::project)
        m_catalog.deleteProject(static_cast<ProjectItem *>(record));
    else
        m_catalog.deleteTag(static_cast<TagItem *>(record));
    // The catalog refuses while the history cannot be read.
    const bool deleted = !record->isInContext();
    refresh();
    return deleted;
}

void ClassificationManager::rename(Record *record, const QString &name)
{
    // A row may still hold a record that has since left the context; such a record is not written
    // to.
    if (!record || !record->isInContext())
        return;
    const QDateTime stamp = Clock::now();
    if (m_kind == ClassificationKind::project) {
        auto *project = static_cast<ProjectItem *>(record);
        project->setName(name);
        project->setUpdatedAt(stamp);
    } else {
        auto *tag = static_cast<TagItem *>(record);
        tag->setName(name);
        tag->setUpdatedAt(stamp);
    }
    refresh();
}

// Replaces every Item, so references into items() do not survive this call.
void ClassificationManager::refresh()
{
    m_items.clear();
    m_ids.clear();
    auto take = [this](const auto &records) {
        m_items.reserve(records.size());
        for (auto *record : records) {
            m_items.push_back({record, {record->id(), record->name(), {}}});
            m_ids.push_back(record->id());
        }
    };
    if (m_kind == ClassificationKind::project)
        take(m_day.projects.records());
    else
        take(m_day.tags.records());
    // The result is ignored: even with unchanged statistics the names may differ, and the rebuilt
    // entries still need their figures filled in.
    m_stats.update(m_ids, m_period, m_day.now());
    fillStats();
    Q_EMIT changed();
}

void ClassificationManager::nowMoved()
{
    // False while the day, tasks, period and ids are as before, so a tick within the same day
    // emits nothing.
    if (!m_stats.update(m_ids, m_period, m_day.now()))
        return;
    fillStats();
    Q_EMIT changed();
}

// With an unreadable history statsOf() returns default statistics, so readers must check
// isHistoryUnreadable() before showing an entry's figures.
void ClassificationManager::fillStats()
{
    for (Item &item : m_items)
        item.entry.stats = m_stats.statsOf(item.entry.id);
}

std::vector<ClassificationAnalysisEntry> ClassificationManager::analyses() const
{
    std::vector<ClassificationAnalysisEntry> entries;
    entries.reserve(m_items.size());
    for (const Item &item : m_items)
        entries.push_back(item.entry);
    return entries;
}

std::optional<QString> ClassificationManager::historyNote() const
{
    if (!m_stats.isHistoryUnreadable())
        return std::nullopt;
    return ModelContext::historyUnreadableText();
}

ClassificationPresentation::RowFigures ClassificationManager::rowFigures(const Item &item) const
{
    if (m_stats.isHistoryUnreadable())
        return ClassificationPresentation::unknownRowFigures();
    return ClassificationPresentation::rowFigures(item.entry.stats);
}

std::array<ClassificationPresentation::OverviewTile, 5> ClassificationManager::overviewTiles() const
{
    auto tiles = ClassificationPresentation::overviewTiles(m_texts.itemLabel, qsizetype(m_items.size()),
                                                           overviewStats());
    if (m_stats.isHistoryUnreadable()) {
        // The number of items is known; what their tasks add up to is not.
        for (size_t i = 1; i < tiles.size(); ++i)
            tiles[i].value = ClassificationPresentation::kUnknownFigure;
    }
    return tiles;
}

std::vector<ClassificationChartDatum> ClassificationManager::chartData() const
{
    // An empty result also silences chartNote(), since a chart without data counts as empty.
    if (m_stats.isHistoryUnreadable())
        return {};
    return ClassificationAnalytics::chartData(analyses(), m_metric, ClassificationPresentation::kChartLimit);
}

std::optional<QString> ClassificationManager::chartNote() const
{
    // Under a chart that shows only its empty state the note would speak of rows nobody sees.
    if (ClassificationCharts::isChartEmpty(m_metric, chartData()))
        return std::nullopt;
    // With a limit of 10, 14 items give 10 shown of 14, while 7 items give 7 of 7.
    const size_t shown = std::min(m_items.size(), size_t(ClassificationPresentation::kChartLimit));
    return ClassificationPresentation::chartNote(m_metric, shown, m_items.size());
}
