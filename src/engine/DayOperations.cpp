#include "engine/DayOperations.h"

#include "engine/DayState.h"
#include "model/ModelContext.h"

#include <utility>

DayOperations::DayOperations(DayState &day, std::function<void()> nowChanged)
    : m_execution(day)
    , m_order(day)
    , m_routineOperations(day)
    , m_interruptions(day, m_execution)
    , m_listEditing(day, m_execution, m_order)
    , m_lifecycle(day, m_execution, m_routineOperations, std::move(nowChanged))
{
    // The context outlives the day's operations; the connection goes with them.
    m_autosaveReport = QObject::connect(&day.context, &ModelContext::autosaveFailed, [&day](const QString &error) {
        day.reportSaveFailure(QStringLiteral("変更内容"), error);
    });
}

DayOperations::~DayOperations()
{
    QObject::disconnect(m_autosaveReport);
}
