/*
 * Counts how often a OncePerTurn action runs, delivering posted calls by hand so that a turn ends
 * exactly where the test says and no event loop has to run.
 */
#include "model/OncePerTurn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

// A view's redraw asked for by many signals in one turn runs once, never drops the last request,
// and never outlives its view.
namespace {

void runQueuedCalls(QObject *owner)
{
    // Delivers only queued calls posted to this owner, synchronously, so the counter can be
    // checked as soon as it returns.
    QCoreApplication::sendPostedEvents(owner, QEvent::MetaCall);
}

} // namespace

TEST(OncePerTurn, RunsOnceForEveryRequestOfATurnAndAgainForALaterOne)
{
    QObject owner;
    int runs = 0;
    OncePerTurn turn(&owner, [&] { ++runs; });

    turn.schedule();
    turn.schedule();
    turn.schedule();
    EXPECT_EQ(runs, 0) << "the action waits for the event loop";
    runQueuedCalls(&owner);
    EXPECT_EQ(runs, 1);

    turn.schedule();
    runQueuedCalls(&owner);
    EXPECT_EQ(runs, 2) << "a request after the run is run again";
}

TEST(OncePerTurn, ADirectRunAnswersWhatWasQueuedBeforeItButNotWhatCameAfter)
{
    QObject owner;
    int runs = 0;
    OncePerTurn turn(&owner, [&] { ++runs; });

    turn.schedule();
    turn.done(); // the owner redrew directly
    runQueuedCalls(&owner);
    EXPECT_EQ(runs, 0);

    // The earlier flush left the count at 0, so the 1 below can only come from this request.
    turn.schedule();
    runQueuedCalls(&owner);
    EXPECT_EQ(runs, 1) << "a request after the direct run must not be lost";
}

TEST(OncePerTurn, AQueuedRunIsDroppedWithItsOwner)
{
    int runs = 0;
    {
        auto owner = std::make_unique<QObject>();
        OncePerTurn turn(owner.get(), [&] { ++runs; });
        turn.schedule();
        // Locals die in reverse order, so without this reset the turn would go before its owner
        // and the case would not be tested.
        owner.reset();
    }
    // The owner is gone, so a null receiver is used to flush queued calls for all objects of this
    // thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(runs, 0);
}
