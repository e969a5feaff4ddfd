#pragma once

#include "ModelContext.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <vector>

enum class SortDirection { ascending, descending };

// Three-way comparisons of sort keys. Doubles order NaN after every number (and equal to another
// NaN) so that a stored NaN never breaks a sort; texts compare by code point.
inline int compareKeys(double a, double b)
{
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN)
        return int(aNaN) - int(bNaN);
    return a < b ? -1 : (b < a ? 1 : 0);
}
inline int compareKeys(const QDateTime &a, const QDateTime &b)
{
    const qint64 x = a.toMSecsSinceEpoch();
    const qint64 y = b.toMSecsSinceEpoch();
    return x < y ? -1 : (y < x ? 1 : 0);
}
inline int compareKeys(const QString &a, const QString &b)
{
    // UTF-16 order differs from code point order only between surrogates and U+E000-U+FFFF.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        auto rank = [](char16_t c) -> char32_t {
            return c >= 0xD800 && c <= 0xDFFF ? c + 0x2000 : (c >= 0xE000 ? c - 0x800 : c);
        };
        return rank(x) < rank(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (b.size() < a.size() ? 1 : 0);
}

// All records of one type sorted by one attribute, kept current as the context changes. Ties keep
// the order in which the records arrived in the context, so the sort is stable.
//
// The sorted list is made the first time someone asks for it and kept current from then on, so a
// query over years of records that nobody reads costs nothing, at start-up or on any change.
template<class T>
class LiveQuery
{
public:
    using Compare = int (*)(const T &, const T &);

    LiveQuery(ModelContext &context, int keyAttribute, Compare compare,
              SortDirection direction = SortDirection::ascending)
        : m_context(context)
        , m_keyAttribute(keyAttribute)
        , m_compare(compare)
        , m_direction(direction)
    {
        m_connections[0] = QObject::connect(&context, &ModelContext::recordInserted,
                                            [this](Record *r) { inserted(r); });
        m_connections[1] = QObject::connect(&context, &ModelContext::recordRemoved, [this](Record *r) { removed(r); });
        m_connections[2] = QObject::connect(&context, &ModelContext::attributeWritten,
                                            [this](Record *r, int a) { written(r, a); });
        // The history brings records and a new order of arrival: the list is made again.
        m_connections[3] = QObject::connect(&context, &ModelContext::historyLoaded, [this] {
            m_made = false;
            m_records = {};
        });
    }

    ~LiveQuery()
    {
        for (const auto &c : m_connections)
            QObject::disconnect(c);
    }
    LiveQuery(const LiveQuery &) = delete;
    LiveQuery &operator=(const LiveQuery &) = delete;

    // Sorted by the key attribute; ties in order of arrival.
    const std::vector<T *> &records() const
    {
        if (!m_made)
            make();
        return m_records;
    }

    // The comparison of one key attribute, for the constructor: LiveQuery::by<&T::sortOrder>.
    template<auto Getter>
    static int by(const T &a, const T &b)
    {
        return compareKeys((a.*Getter)(), (b.*Getter)());
    }

private:
    struct Before
    {
        const LiveQuery *query;
        bool operator()(const T *a, const T *b) const
        {
            int c = query->m_compare(*a, *b);
            if (query->m_direction == SortDirection::descending)
                c = -c;
            return c != 0 ? c < 0 : a->sequence() < b->sequence();
        }
    };

    void make() const
    {
        const auto &all = m_context.records<T>();
        m_records.assign(all.begin(), all.end());
        if (!std::is_sorted(m_records.begin(), m_records.end(), Before{this}))
            std::stable_sort(m_records.begin(), m_records.end(), Before{this});
        m_made = true;
    }
    void place(T *record)
    {
        m_records.insert(std::upper_bound(m_records.begin(), m_records.end(), record, Before{this}), record);
    }
    void take(T *record)
    {
        auto it = std::find(m_records.begin(), m_records.end(), record);
        if (it != m_records.end())
            m_records.erase(it);
    }
    void inserted(Record *r)
    {
        if (m_made && r->recordType() == T::staticType)
            place(static_cast<T *>(r));
    }
    void removed(Record *r)
    {
        if (m_made && r->recordType() == T::staticType)
            take(static_cast<T *>(r));
    }
    void written(Record *r, int attribute)
    {
        if (!m_made || r->recordType() != T::staticType || attribute != m_keyAttribute || !r->isInContext())
            return;
        take(static_cast<T *>(r));
        place(static_cast<T *>(r));
    }

    ModelContext &m_context;
    int m_keyAttribute;
    Compare m_compare;
    SortDirection m_direction;
    mutable std::vector<T *> m_records;
    mutable bool m_made = false;
    QMetaObject::Connection m_connections[4];
};
