/*
 * Checks that a DSN splits into the envelope endpoint and the public key and keeps its own text.
 */
#include "platform/CrashReporter.h"

#include <QUrl>

#include <gtest/gtest.h>

TEST(SentryDsn, ParsesOnlyHttpsAddressesWithKeyAndProject)
{
    const auto https = SentryDsn::parse(QStringLiteral("https://abc@o1.ingest.sentry.io/123"));
    ASSERT_TRUE(https.has_value());
    EXPECT_EQ(https->envelopeEndpoint, QUrl(QStringLiteral("https://o1.ingest.sentry.io/api/123/envelope/")));
    EXPECT_EQ(https->publicKey, QStringLiteral("abc"));
    EXPECT_EQ(https->publicText, QStringLiteral("https://abc@o1.ingest.sentry.io/123"));

    // Blank text, a scheme other than https, a missing key, a missing project or no scheme at all
    // is each enough for a refusal.
    for (const char *refused : {"", "   ", "http://abc@o1.ingest.sentry.io/123", "https://o1.ingest.sentry.io/123",
                                "https://abc@o1.ingest.sentry.io/", "ftp://abc@host/1", "abc@host/1"})
        EXPECT_FALSE(SentryDsn::parse(QString::fromLatin1(refused)).has_value()) << refused;
}
