#pragma once

#include "learning/LearningInsights.h"
#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/ModelContext.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

// Readable failures.
namespace LearningInsights {
inline void PrintTo(const EstimateObservation &o, std::ostream *out)
{
    *out << o.actualMinutes << " min on " << o.date.toString(Qt::ISODate).toStdString();
}
inline void PrintTo(const TaskEstimate &e, std::ostream *out)
{
    *out << "{" << e.taskTitle.toStdString() << ", scope "
         << (e.matchScope == TaskEstimate::MatchScope::title ? "title" : "titleAndProject") << ", " << e.sampleCount
         << " samples, current " << e.currentEstimateMinutes << ", median " << e.medianActualMinutes << " ["
         << e.minimumActualMinutes << ", " << e.maximumActualMinutes << "], "
         << e.observationStartDate.toString(Qt::ISODate).toStdString() << " to "
         << e.observationEndDate.toString(Qt::ISODate).toStdString() << ", recommended " << e.recommendedEstimateMinutes
         << "}";
}
inline void PrintTo(const RoutineEstimate &e, std::ostream *out)
{
    *out << "{" << e.routineTitle.toStdString() << ", " << e.sampleCount << " samples, current "
         << e.currentEstimateMinutes << ", median " << e.medianActualMinutes << " [" << e.minimumActualMinutes << ", "
         << e.maximumActualMinutes << "], " << e.observationStartDate.toString(Qt::ISODate).toStdString() << " to "
         << e.observationEndDate.toString(Qt::ISODate).toStdString() << ", recommended " << e.recommendedEstimateMinutes
         << "}";
}
} // namespace LearningInsights

// A small record in a private in-memory store, read both ways: over the whole lists of tasks and
// reviews, and through the store's day index. Every answer must be the same either way.
class EstimateFixture : public ::testing::Test
{
protected:
    static constexpr const char *kZone = "Asia/Tokyo";

    ScopedUserCalendar calendar{kZone, 2};
    // The moment the window ends: a Monday morning, with seconds so that edges are exact.
    FixedClock clock{zonedTime(kZone, 2026, 12, 14, 9, 30, 15)};
    QDateTime before = clock.current();
    std::unique_ptr<ModelContext> context = ModelContext::open(QStringLiteral(":memory:"));

    // What a task of the record is; the defaults make a completed task that measured ten minutes
    // yesterday, with no project, routine or lineage of its own.
    struct Task
    {
        QString title = QStringLiteral("週次レポートの作成");
        qint64 estimate = 30;
        int daysAgo = 1;
        std::optional<QDateTime> planned = std::nullopt; // wins over daysAgo
        std::optional<qint64> seconds = 600;
        qint64 minutes = 0;
        QString status = QStringLiteral("completed");
        QString source = QStringLiteral("planned");
        std::optional<QUuid> project = std::nullopt;
        std::optional<QUuid> routine = std::nullopt;
        const TaskItem *carriedFrom = nullptr; // the task this one was carried over from
        bool deleted = false;
    };

    TaskItem *add(const Task &t)
    {
        const QDateTime planned = t.planned ? *t.planned : addingDays(before, -t.daysAgo);
        auto task = std::make_unique<TaskItem>(t.title, t.estimate, planned, TaskSource::planned, 0);
        task->setSourceRaw(t.source);
        task->setStatusRaw(t.status);
        task->setActualSecondsStorage(t.seconds);
        task->setActualMinutes(t.minutes);
        task->setProjectId(t.project);
        task->setRoutineId(t.routine);
        if (t.carriedFrom) {
            task->setCarriedOverFromTaskId(t.carriedFrom->id());
            task->setCarryOverRootTaskId(t.carriedFrom->lineageRootTaskId());
        }
        if (t.deleted)
            task->setDeletedAt(planned);
        return context->insert(std::move(task));
    }

    // A review of the day `daysAgo` days back, dated at the start of that day as closing the day
    // dates it; closed unless said otherwise.
    DayReview *review(int daysAgo, bool closed = true)
    {
        const QDateTime day = UserCalendar::current().startOfDay(addingDays(before, -daysAgo));
        auto r = std::make_unique<DayReview>(day, QString(), 0, 0, 0, QString());
        if (closed)
            r->setClosedAt(day.addSecs(18 * 3600));
        return context->insert(std::move(r));
    }

    RoutineItem *routine(const QString &title, qint64 estimate, bool active = true)
    {
        auto r = std::make_unique<RoutineItem>(title, estimate, RecurrenceType::daily, 2);
        r->setIsActive(active);
        return context->insert(std::move(r));
    }

    // Starts over with an empty record.
    void reset() { context = ModelContext::open(QStringLiteral(":memory:")); }

    // Asks both readings of the record the same question, expects the same answer and returns it.
    template<class Question>
    auto ask(Question question)
    {
        using LearningInsights::EstimateHistory;
        const EstimateHistory overLists(context->records<TaskItem>(), context->records<DayReview>(), before,
                                        UserCalendar::current());
        const EstimateHistory overIndex = EstimateHistory::fromContext(*context, before);
        auto answer = question(overLists);
        EXPECT_EQ(answer, question(overIndex)) << "the day index and the whole lists disagree";
        return answer;
    }

    // The minutes of the observations of every lineage, newest first.
    std::vector<qint64> observedMinutes()
    {
        const auto observations = ask([](const LearningInsights::EstimateHistory &h) {
            return h.estimateObservations([](LearningInsights::LineageTasks) { return true; });
        });
        std::vector<qint64> minutes;
        for (const auto &o : observations)
            minutes.push_back(o.actualMinutes);
        return minutes;
    }
};
