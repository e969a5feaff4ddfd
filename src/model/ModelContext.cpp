#include "ModelContext.h"

#include "SqliteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>

namespace {
constexpr int kDefaultAutosaveDelayMs = 1000;
}

void Record::attributeWritten(int attribute, bool changed)
{
    m_context->recordWritten(this, attribute, changed);
}

ModelContext::ModelContext(QString path, std::unique_ptr<SqliteStore> store)
    : m_path(std::move(path))
    , m_sqlite(std::move(store))
{
    m_autosave.setSingleShot(true);
    m_autosave.setInterval(kDefaultAutosaveDelayMs);
    connect(&m_autosave, &QTimer::timeout, this, [this] { save(); });
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { save(); });
}

ModelContext::~ModelContext() = default;

QString ModelContext::defaultStorePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Lumenrake.sqlite"));
}

std::unique_ptr<ModelContext> ModelContext::open(const QString &path, StoreOpenError *error)
{
    auto store = SqliteStore::open(path, error);
    if (!store)
        return nullptr;
    SqliteStore *sqlite = store.get();
    std::unique_ptr<ModelContext> context(new ModelContext(path, std::move(store)));
    QString detail;
    if (!sqlite->loadInto(*context, &detail)) {
        if (error)
            *error = StoreOpenError{StoreOpenError::Kind::CannotOpen, path, detail};
        return nullptr;
    }
    return context;
}

void ModelContext::adopt(Record *record)
{
    Q_ASSERT(!record->m_context);
    record->m_context = this;
    record->m_sequence = ++m_sequence;
    m_pendingInserts.push_back(record);
}

void ModelContext::announceInsert(Record *record)
{
    Q_EMIT recordInserted(record);
    noteChange();
}

void ModelContext::eraseLive(Record *record)
{
    std::apply(
        [record](auto &...stores) {
            auto eraseFrom = [record](auto &typeStore) {
                using T = typename std::decay_t<decltype(typeStore)>::Type;
                if (record->recordType() != T::staticType)
                    return;
                auto &live = typeStore.live;
                live.erase(std::find(live.begin(), live.end(), static_cast<T *>(record)));
            };
            (eraseFrom(stores), ...);
        },
        m_stores);
}

void ModelContext::remove(Record *record)
{
    if (!record || record->m_context != this || record->m_removed)
        return;
    record->m_removed = true;
    eraseLive(record);
    if (record->m_rowKey == 0) {
        // Never saved: it simply no longer needs inserting.
        m_pendingInserts.erase(std::remove(m_pendingInserts.begin(), m_pendingInserts.end(), record),
                               m_pendingInserts.end());
    } else {
        m_pendingDeletes.push_back(record);
    }
    if (record->m_dirty) {
        record->m_dirty = false;
        m_pendingUpdates.erase(std::remove(m_pendingUpdates.begin(), m_pendingUpdates.end(), record),
                               m_pendingUpdates.end());
    }
    Q_EMIT recordRemoved(record);
    noteChange();
}

void ModelContext::recordWritten(Record *record, int attribute, bool changed)
{
    if (changed && !record->m_removed && record->m_rowKey != 0 && !record->m_dirty) {
        record->m_dirty = true;
        m_pendingUpdates.push_back(record);
    }
    Q_EMIT attributeWritten(record, attribute);
    noteChange();
}

void ModelContext::noteChange()
{
    if (hasChanges() && !m_autosave.isActive())
        m_autosave.start();
    if (m_changePosted)
        return;
    m_changePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changePosted = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

bool ModelContext::hasChanges() const
{
    return !m_pendingInserts.empty() || !m_pendingUpdates.empty() || !m_pendingDeletes.empty();
}

bool ModelContext::save(QString *error)
{
    m_autosave.stop();
    if (!hasChanges())
        return true;
    QString detail;
    const SqliteStore::Changes changes{m_pendingInserts, m_pendingUpdates, m_pendingDeletes};
    if (!m_sqlite->write(changes, m_faults.save, &detail)) {
        if (error)
            *error = detail;
        Q_EMIT saved(false);
        return false;
    }
    for (Record *record : m_pendingUpdates)
        record->m_dirty = false;
    m_pendingInserts.clear();
    m_pendingUpdates.clear();
    m_pendingDeletes.clear();
    Q_EMIT saved(true);
    return true;
}

void ModelContext::setAutosaveDelay(int milliseconds)
{
    m_autosave.setInterval(milliseconds);
}
