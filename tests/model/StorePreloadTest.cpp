// A store read on a thread of its own must reach the caller as the context ModelContext::open()
// gives: the same records, living on the caller's thread, its autosave and its save at quitting
// working there.

#include "model/StorePreload.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "support/QStringPrinter.h"
#include "support/StoreFixture.h"
#include "support/TokyoDay.h"

#include <QFile>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class StorePreloadTest : public StoreFixture
{
protected:
    ScopedUserCalendar calendar{kTokyo, 2};
    FixedClock clock{tokyoAt(9)};

    void SetUp() override
    {
        auto context = openStore();
        ASSERT_TRUE(context);
        // A finished task of half a year ago, which only the history holds, and today's.
        TaskItem *old = context->insert(
            std::make_unique<TaskItem>(QStringLiteral("old"), 30, tokyoAt(9).addDays(-200), TaskSource::planned, 0));
        old->setStatus(TaskStatus::completed);
        context->insert(std::make_unique<TaskItem>(QStringLiteral("today"), 25, tokyoAt(9), TaskSource::planned, 1));
        context->insert(std::make_unique<TagItem>(QStringLiteral("仕事")));
        ASSERT_TRUE(context->save());
    }

    std::unique_ptr<ModelContext> preloaded()
    {
        StorePreload preload(path(), StoreLoading::recent);
        // The reading says it is over before anyone asks for its context.
        EXPECT_TRUE(processEventsUntil([&] { return preload.isReady(); }));
        StoreOpenError error;
        auto context = preload.take(&error);
        EXPECT_TRUE(context) << error.message().toStdString();
        return context;
    }
};

TEST_F(StorePreloadTest, GivesWhatAnOpenOnThisThreadGivesAndTheHistoryStillLoads)
{
    auto direct = ModelContext::open(path(), nullptr, StoreLoading::recent);
    ASSERT_TRUE(direct);
    auto context = preloaded();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->thread(), QThread::currentThread());
    EXPECT_FALSE(context->isHistoryComplete());
    EXPECT_EQ(context->recentFrom(), direct->recentFrom());
    EXPECT_EQ(context->records<TagItem>().size(), 1u);
    // The history is read over the connection the reading thread opened.
    ASSERT_TRUE(context->ensureHistoryLoaded());
    ASSERT_TRUE(direct->ensureHistoryLoaded());
    EXPECT_EQ(taskTitles(context->records<TaskItem>()), taskTitles(direct->records<TaskItem>()));
    EXPECT_EQ(taskTitles(context->records<TaskItem>()), QStringList({QStringLiteral("old"), QStringLiteral("today")}));
}

TEST_F(StorePreloadTest, AutosavesAndSavesAtQuittingOnTheCallersThread)
{
    auto context = preloaded();
    ASSERT_TRUE(context);
    context->setAutosaveDelay(10);
    context->insert(std::make_unique<TagItem>(QStringLiteral("自動保存")));
    ASSERT_TRUE(processEventsUntil([&] { return !context->hasChanges(); }));

    context->setAutosaveDelay(60'000);
    context->insert(std::make_unique<TagItem>(QStringLiteral("終了時")));
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
    EXPECT_FALSE(context->hasChanges());
    context.reset();
    EXPECT_EQ(openStore()->records<TagItem>().size(), 3u);
}

TEST_F(StorePreloadTest, AStoreThatCannotBeOpenedGivesItsErrorAndStaysAsItWas)
{
    QFile::remove(path());
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    StorePreload preload(path(), StoreLoading::recent);
    EXPECT_TRUE(processEventsUntil([&] { return preload.isReady(); }));
    StoreOpenError error;
    EXPECT_FALSE(preload.take(&error));
    EXPECT_EQ(error.kind, StoreOpenError::Kind::NotADatabase);
    EXPECT_TRUE(error.message().contains(path()));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(4096, 'x'));
}

TEST_F(StorePreloadTest, APreloadDroppedUntakenLeavesTheStoreFree)
{
    {
        StorePreload dropped(path(), StoreLoading::recent);
    }
    auto context = openStore();
    ASSERT_TRUE(context);
    context->insert(std::make_unique<TagItem>(QStringLiteral("後で")));
    EXPECT_TRUE(context->save());
}

} // namespace
