#include "platform/CrashReporter.h"
#include "support/CrashReportSamples.h"

#include <gtest/gtest.h>

TEST(CrashReporterConfiguration, SetsExactlyTheFixedValues)
{
    CrashReporterOptions options;
    configureCrashReporting(options);
    EXPECT_EQ(options.dsn, buildTimeSentryDsn());
    EXPECT_TRUE(options.enableAppHangTracking);
    EXPECT_DOUBLE_EQ(options.appHangTimeoutInterval, 2.0);
    ASSERT_TRUE(options.tracesSampleRate.has_value());
    EXPECT_DOUBLE_EQ(*options.tracesSampleRate, 1.0);
    EXPECT_FALSE(options.sendDefaultPii);
    ASSERT_TRUE(options.beforeSend);
    ASSERT_TRUE(options.beforeBreadcrumb);
}

TEST(CrashReporterConfiguration, EventFilterClearsExtraRequestAndUserAndDropsNothing)
{
    CrashReporterOptions options;
    configureCrashReporting(options);
    const ReportEvent original = fullEvent();
    const std::optional<ReportEvent> filtered = options.beforeSend(original);
    ASSERT_TRUE(filtered.has_value());
    EXPECT_TRUE(filtered->extra.isEmpty());
    EXPECT_TRUE(filtered->request.isEmpty());
    EXPECT_TRUE(filtered->user.isEmpty());

    ReportEvent expected = original;
    expected.extra = {};
    expected.request = {};
    expected.user = {};
    EXPECT_EQ(filtered->toJson(), expected.toJson());

    EXPECT_TRUE(options.beforeSend(ReportEvent{}).has_value());
}

TEST(CrashReporterConfiguration, BreadcrumbFilterClearsDataAndDropsNothing)
{
    CrashReporterOptions options;
    configureCrashReporting(options);
    ReportBreadcrumb breadcrumb;
    breadcrumb.timestamp = QDateTime::fromMSecsSinceEpoch(1'780'000'000'000LL, Qt::UTC);
    breadcrumb.category = QStringLiteral("task.reorder");
    breadcrumb.message = kReorderMessage;
    breadcrumb.data = {{QStringLiteral("title"), QStringLiteral("秘密のタスク")}};
    const std::optional<ReportBreadcrumb> filtered = options.beforeBreadcrumb(breadcrumb);
    ASSERT_TRUE(filtered.has_value());
    EXPECT_TRUE(filtered->data.isEmpty());
    ReportBreadcrumb expected = breadcrumb;
    expected.data = {};
    EXPECT_EQ(filtered->toJson(), expected.toJson());
}
