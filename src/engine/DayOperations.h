#pragma once

#include "engine/DailyLifecycle.h"
#include "engine/ExecutionOrder.h"
#include "engine/Interruptions.h"
#include "engine/RoutineOperations.h"
#include "engine/TaskExecution.h"
#include "engine/TaskListEditing.h"

#include <QMetaObject>

#include <functional>

class DayState;

// The engine's operation objects of one day, one per capability, built over the day in the order
// they need each other and each given only the others it calls. The composition root holds one, and
// so does the engine's test fixture, so that both run the operations wired the same way. It builds,
// owns and gives access, and forwards nothing: callers write `operations.execution().start(task)`.
// It also has the context's failed autosaves reported through the day like a failed labelled save,
// so that the user learns that the changes are not on disk yet.
class DayOperations
{
public:
    // `nowChanged` is called whenever the tick moves `now` (see DailyLifecycle).
    explicit DayOperations(DayState &day, std::function<void()> nowChanged = {});
    ~DayOperations();
    DayOperations(const DayOperations &) = delete;
    DayOperations &operator=(const DayOperations &) = delete;

    TaskExecution &execution() { return m_execution; }
    ExecutionOrder &executionOrder() { return m_order; }
    RoutineOperations &routineOperations() { return m_routineOperations; }
    Interruptions &interruptions() { return m_interruptions; }
    TaskListEditing &listEditing() { return m_listEditing; }
    DailyLifecycle &lifecycle() { return m_lifecycle; }

private:
    // Declared in the order they are built: each after the ones it takes.
    TaskExecution m_execution;
    ExecutionOrder m_order;
    RoutineOperations m_routineOperations;
    Interruptions m_interruptions;
    TaskListEditing m_listEditing;
    DailyLifecycle m_lifecycle;
    QMetaObject::Connection m_autosaveReport;
};
