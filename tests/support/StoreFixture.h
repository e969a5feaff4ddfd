#pragma once

#include "model/ModelContext.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A store file in a fresh temporary folder, with helpers to reopen it as the application would.
class StoreFixture : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("store.sqlite")); }

    std::unique_ptr<ModelContext> openStore()
    {
        StoreOpenError error;
        auto context = ModelContext::open(path(), &error);
        EXPECT_TRUE(context) << error.message().toStdString();
        return context;
    }
};

// The tasks' titles in order, to compare lists of tasks in one expectation.
inline QStringList taskTitles(const std::vector<TaskItem *> &tasks)
{
    QStringList out;
    for (const TaskItem *task : tasks)
        out << task->title();
    return out;
}

// Runs the event loop until the condition holds; by default only a hang reaches the limit.
inline bool processEventsUntil(const std::function<bool()> &condition, int milliseconds = kHangGuardMs)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
