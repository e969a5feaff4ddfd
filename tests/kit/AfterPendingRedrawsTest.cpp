/*
 * Checks where afterPendingRedraws() puts its action in the event loop, and that the action dies
 * with its context. Entries are written to a log by queued calls, and the log's order is the
 * result. Both tests wait for a last entry, with kHangGuardMs as the limit, so a missing action
 * fails instead of hanging.
 */
#include "kit/AfterPendingRedraws.h"

#include "support/Waits.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Queued as a view queues its redraw (OncePerTurn): a call on `context` from the event loop.
void queueAsARedraw(QObject *context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

bool pendingRedrawsLogHas(const std::vector<std::string> &log, const std::string &entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

TEST(AfterPendingRedrawsTest, RunsBehindTheRedrawsQueuedThisTurnAndWhatTheyQueue)
{
    QObject context;
    std::vector<std::string> log;
    queueAsARedraw(&context, [&] {
        log.push_back("redraw queued before");
        queueAsARedraw(&context, [&] { log.push_back("its own follow-up"); });
    });
    afterPendingRedraws(&context, [&] { log.push_back("action"); });
    queueAsARedraw(&context, [&] { log.push_back("redraw queued after"); });
    EXPECT_TRUE(log.empty()) << "nothing runs within the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingRedrawsLogHas(log, "action"); }, kHangGuardMs));
    // The follow-up is queued only while the first redraw runs, so it lands behind "redraw queued
    // after". One plain queued call made second would have run third from the end, ahead of both.
    const std::vector<std::string> expected{"redraw queued before", "redraw queued after", "its own follow-up",
                                            "action"};
    EXPECT_EQ(log, expected);
}

TEST(AfterPendingRedrawsTest, DoesNotRunOnceItsContextHasGone)
{
    std::vector<std::string> log;
    auto context = std::make_unique<QObject>();
    afterPendingRedraws(context.get(), [&] { log.push_back("action"); });
    // Gone in the first turn, between the two.
    QObject witness;
    // The witness carries these calls because those queued on the context are dropped with it.
    queueAsARedraw(&witness, [&] { context.reset(); });
    // Waits beyond the turns the dropped action would have needed, so its absence from the log
    // means something.
    afterPendingRedraws(&witness, [&] { queueAsARedraw(&witness, [&] { log.push_back("later turns passed"); }); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingRedrawsLogHas(log, "later turns passed"); }, kHangGuardMs));
    EXPECT_EQ(log, std::vector<std::string>{"later turns passed"});
}

} // namespace
