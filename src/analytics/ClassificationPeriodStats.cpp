#include "ClassificationPeriodStats.h"

#include "model/TextHelpers.h"

#include <algorithm>
#include <array>
#include <bit>

ClassificationPeriodStats::ClassificationPeriodStats(ModelContext &context, ClassificationKind kind)
    : m_context(context)
    , m_kind(kind)
{
}

bool ClassificationPeriodStats::update(std::span<const QUuid> itemIDs, ClassificationPeriod period,
                                       const QDateTime &now)
{
    RecordIndex &index = m_context.index();
    // Asked first: a new time zone rebuilds the index, which counts as a change of the tasks.
    const std::optional<int> back = ClassificationPeriods::daysBeforeToday(period);
    const qint64 today = back && now.isValid() ? index.dayOf(now) : 0;
    // Every day the pass reads must be in memory: figures over part of them would pass for the
    // period's. The history's read is kept for a while when it fails, so asking again is cheap.
    const bool readable = back ? !now.isValid() || index.holdsDaysFrom(today - *back) : m_context.ensureHistoryLoaded();
    if (!readable) {
        const bool becameUnreadable = !m_historyUnreadable;
        m_historyUnreadable = true;
        m_current = false;
        m_sortedIDs.clear();
        m_indexOf.clear();
        m_tallies.clear();
        m_memos.clear();
        m_overview = ClassificationStats();
        return becameUnreadable;
    }
    m_historyUnreadable = false;
    std::vector<QUuid> sortedIDs(itemIDs.begin(), itemIDs.end());
    std::sort(sortedIDs.begin(), sortedIDs.end());
    if (m_current && m_generation == index.taskGeneration() && m_period == period && m_today == today
        && m_sortedIDs == sortedIDs)
        return false;

    if (!m_current || m_sortedIDs != sortedIDs) {
        m_sortedIDs = std::move(sortedIDs);
        m_indexOf.clear();
        for (size_t i = 0; i < m_sortedIDs.size(); ++i)
            m_indexOf.insert(m_sortedIDs[i], int(i));
        if (m_kind == ClassificationKind::tag)
            m_tagTable.fill(m_sortedIDs);
        m_memos.clear();
    }
    m_current = true;
    m_generation = index.taskGeneration();
    m_period = period;
    m_today = today;
    m_tallies.assign(m_sortedIDs.size(), ClassificationTally());
    m_overviewTally = ClassificationTally();
    m_visited = 0;
    ++m_passes;

    if (!back) {
        // The one place the managers read every task of the store.
        runPass(m_context.records<TaskItem>());
    } else if (now.isValid()) {
        for (qint64 day = today - *back; day <= today; ++day)
            runPass(index.tasksOn(day));
    }
    if (m_kind == ClassificationKind::tag)
        m_memos.resize(m_visited);
    m_overview = m_overviewTally.stats();
    return true;
}

ClassificationStats ClassificationPeriodStats::statsOf(const QUuid &id) const
{
    const auto it = m_indexOf.constFind(id);
    return it == m_indexOf.constEnd() ? ClassificationStats() : m_tallies[size_t(*it)].stats();
}

void ClassificationPeriodStats::runPass(const std::vector<TaskItem *> &tasks)
{
    // The tasks lie far apart in memory, and what is done with one depends on what was read of it,
    // so a plain loop would wait for each read in turn. The reads are started ahead instead: the
    // link to a project or the tag list well ahead, and, for a task that has one, the fields the
    // statistics add up half as far ahead. A task without a link costs one read.
    constexpr size_t kLinkAhead = 32;
    constexpr size_t kRestAhead = 16;
    const bool byProject = m_kind == ClassificationKind::project;
    const size_t count = tasks.size();
    if (!byProject && m_memos.size() < m_visited + count)
        m_memos.resize(m_visited + count);
    for (size_t i = 0; i < count; ++i) {
        if (i + kLinkAhead < count) {
            const TaskItem *ahead = tasks[i + kLinkAhead];
            __builtin_prefetch(byProject ? static_cast<const void *>(&ahead->projectId()) : &ahead->tagIDsRaw());
        }
        if (i + kRestAhead < count) {
            const TaskItem *ahead = tasks[i + kRestAhead];
            const std::optional<QString> &raw = ahead->tagIDsRaw();
            if (byProject ? ahead->projectId().has_value() : raw && !raw->isEmpty()) {
                __builtin_prefetch(&ahead->deletedAt());
                __builtin_prefetch(&ahead->estimatedMinutes());
                __builtin_prefetch(&ahead->statusRaw());
                __builtin_prefetch(&ahead->hasStarted());
            }
        }
        if (byProject)
            countForProject(*tasks[i]);
        else
            countForTags(*tasks[i], m_memos[m_visited]);
        ++m_visited;
    }
}

void ClassificationPeriodStats::countForProject(const TaskItem &task)
{
    if (!task.projectId())
        return;
    const auto it = m_indexOf.constFind(*task.projectId());
    if (it == m_indexOf.constEnd() || task.isDeleted())
        return;
    const ClassificationTally::Figures figures = ClassificationTally::figuresOf(task);
    m_tallies[size_t(*it)].add(figures);
    m_overviewTally.add(figures);
}

void ClassificationPeriodStats::countForTags(const TaskItem &task, TagListMemo &memo)
{
    const std::optional<QString> &raw = task.tagIDsRaw();
    if (!raw || raw->isEmpty())
        return;
    m_hits.clear();
    if (memo.task == &task && memo.text.constData() == raw->constData() && memo.text.size() == raw->size()
        && memo.count != TagListMemo::kTooMany) {
        m_hits.assign(memo.tags.begin(), memo.tags.begin() + memo.count);
    } else {
        // The pieces between commas, as a task's tagIDs reads them.
        const QStringView text(*raw);
        qsizetype start = 0;
        while (start < text.size()) {
            // Stored lists hold ids of 36 characters: the next comma is looked for only when the
            // piece is of another length.
            qsizetype end = start + 36;
            if (end > text.size() || (end < text.size() && text[end] != u','))
                end = text.indexOf(u',', start);
            if (end < 0)
                end = text.size();
            const int tag = m_tagTable.find(text.sliced(start, end - start));
            if (tag >= 0 && std::find(m_hits.begin(), m_hits.end(), tag) == m_hits.end())
                m_hits.push_back(tag);
            start = end + 1;
        }
        memo.task = &task;
        memo.text = *raw;
        const bool fits = m_hits.size() <= memo.tags.size()
            && std::all_of(m_hits.begin(), m_hits.end(), [](int tag) { return tag <= 0xFFFF; });
        memo.count = fits ? quint8(m_hits.size()) : TagListMemo::kTooMany;
        if (fits)
            std::copy(m_hits.begin(), m_hits.end(), memo.tags.begin());
    }
    if (m_hits.empty() || task.isDeleted())
        return;
    const ClassificationTally::Figures figures = ClassificationTally::figuresOf(task);
    for (const int tag : m_hits)
        m_tallies[size_t(tag)].add(figures);
    m_overviewTally.add(figures);
}

// ---- The table of listed tags

namespace {

// The value of each hexadecimal digit in ASCII; 0xFF for every other character.
constexpr std::array<quint8, 128> kHexDigits = [] {
    std::array<quint8, 128> digits{};
    digits.fill(0xFF);
    for (int c = '0'; c <= '9'; ++c)
        digits[size_t(c)] = quint8(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        digits[size_t(c)] = quint8(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        digits[size_t(c)] = quint8(c - 'A' + 10);
    return digits;
}();

// Where the 32 digits of a UUID text stand between its four hyphens.
constexpr std::array<qsizetype, 32> kDigitPlaces = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 14, 15, 16, 17,
                                                    19, 20, 21, 22, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};

// The 128 bits of a UUID written as 36 characters (8-4-4-4-12 hexadecimal digits joined by hyphens,
// either letter case), as parseUuid reads them; false for anything else. Invalid characters are
// collected rather than tested one by one, which keeps the loop free of branches.
bool uuidBits(QStringView text, quint64 &high, quint64 &low)
{
    if (text.size() != 36)
        return false;
    const char16_t *c = text.utf16();
    if (c[8] != u'-' || c[13] != u'-' || c[18] != u'-' || c[23] != u'-')
        return false;
    unsigned invalid = 0;
    auto half = [&](size_t first) {
        quint64 bits = 0;
        for (size_t k = first; k < first + 16; ++k) {
            const char16_t ch = c[kDigitPlaces[k]];
            const unsigned value = ch < 128 ? kHexDigits[ch] : 0xFF;
            invalid |= value;
            bits = (bits << 4) | (value & 0xF);
        }
        return bits;
    };
    high = half(0);
    low = half(16);
    return (invalid & 0xF0) == 0;
}

} // namespace

size_t ClassificationPeriodStats::TagTable::hash(quint64 high, quint64 low)
{
    // Random ids: their bits are already well mixed; the multiplication spreads sequential ones.
    return size_t((high ^ std::rotl(low, 29)) * 0x9E3779B97F4A7C15ull >> 32);
}

void ClassificationPeriodStats::TagTable::fill(const std::vector<QUuid> &ids)
{
    const size_t size = std::bit_ceil(std::max<size_t>(8, ids.size() * 2));
    m_slots.assign(size, Slot());
    m_mask = size - 1;
    for (size_t index = 0; index < ids.size(); ++index) {
        quint64 high = 0;
        quint64 low = 0;
        uuidBits(uuidText(ids[index]), high, low);
        size_t i = hash(high, low) & m_mask;
        while (m_slots[i].index >= 0)
            i = (i + 1) & m_mask;
        m_slots[i] = {high, low, int(index)};
    }
}

int ClassificationPeriodStats::TagTable::find(QStringView piece) const
{
    quint64 high = 0;
    quint64 low = 0;
    if (m_slots.empty() || !uuidBits(piece, high, low))
        return -1;
    for (size_t i = hash(high, low) & m_mask;; i = (i + 1) & m_mask) {
        const Slot &slot = m_slots[i];
        if (slot.index < 0 || (slot.high == high && slot.low == low))
            return slot.index;
    }
}
