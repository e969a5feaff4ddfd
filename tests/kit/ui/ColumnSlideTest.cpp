#include "kit/ui/ColumnSlide.h"
#include "support/Waits.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A side column slides from nothing to its width when it opens and from its width to nothing when
// it shuts, shown while it slides; at the end it is shown or hidden as asked, with its width free
// again. Asking for the end it already heads for is no change, asking for the other end is.
TEST(ColumnSlideTest, SlidesAColumnOpenOrShutAndFreesItsWidthAtTheEnd)
{
    for (const bool opening : {true, false}) {
        SCOPED_TRACE(opening ? "opening" : "shutting");
        QWidget screen;
        auto *layout = new QHBoxLayout(&screen);
        auto *column = new QWidget(&screen);
        layout->addWidget(new QWidget(&screen), 1);
        layout->addWidget(column);
        column->setVisible(!opening);
        screen.resize(400, 200);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen, kHangGuardMs));

        EXPECT_FALSE(headColumnFor(column, &screen, !opening)) << "the column is there already";
        ASSERT_TRUE(headColumnFor(column, &screen, opening));
        EXPECT_FALSE(headColumnFor(column, &screen, opening)) << "the column heads there already";

        const QPointer<QAbstractAnimation> slide = slideColumn(column, 120, opening, 150, &screen);
        ASSERT_TRUE(slide);
        EXPECT_EQ(slide->parent(), &screen);
        EXPECT_TRUE(column->isVisible());
        EXPECT_EQ(column->maximumWidth(), opening ? 0 : 120);
        int widest = column->maximumWidth();
        int narrowest = column->maximumWidth();
        auto *widths = qobject_cast<QVariantAnimation *>(slide.data());
        ASSERT_TRUE(widths);
        QObject::connect(widths, &QVariantAnimation::valueChanged, [&](const QVariant &width) {
            widest = std::max(widest, width.toInt());
            narrowest = std::min(narrowest, width.toInt());
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return slide.isNull(); }, kHangGuardMs))
            << "the slide did not end and delete itself";
        EXPECT_EQ(widest, 120);
        EXPECT_EQ(narrowest, 0);
        EXPECT_EQ(column->isVisible(), opening);
        EXPECT_EQ(column->maximumWidth(), QWIDGETSIZE_MAX);
        EXPECT_TRUE(headColumnFor(column, &screen, !opening));
    }
}

// With motion reduced a column fades where it stands: shown while its opacity runs between nothing
// and whole, then shown or hidden as asked, without the effect.
TEST(ColumnSlideTest, FadesAColumnInOrOutAndTakesTheEffectOffAtTheEnd)
{
    for (const bool opening : {true, false}) {
        SCOPED_TRACE(opening ? "opening" : "shutting");
        QWidget screen;
        auto *layout = new QHBoxLayout(&screen);
        auto *column = new QWidget(&screen);
        layout->addWidget(column);
        column->setVisible(!opening);
        screen.resize(400, 200);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen, kHangGuardMs));

        const QPointer<QAbstractAnimation> fade = fadeColumn(column, opening, 150, &screen);
        ASSERT_TRUE(fade);
        EXPECT_EQ(fade->parent(), &screen);
        EXPECT_TRUE(column->isVisible());
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(column->graphicsEffect());
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->opacity(), opening ? 0.0 : 1.0);
        qreal least = effect->opacity();
        qreal most = effect->opacity();
        QObject::connect(qobject_cast<QVariantAnimation *>(fade.data()), &QVariantAnimation::valueChanged,
                         [&](const QVariant &opacity) {
                             least = std::min(least, opacity.toReal());
                             most = std::max(most, opacity.toReal());
                         });
        ASSERT_TRUE(QTest::qWaitFor([&] { return fade.isNull(); }, kHangGuardMs))
            << "the fade did not end and delete itself";
        EXPECT_EQ(least, 0.0);
        EXPECT_EQ(most, 1.0);
        EXPECT_EQ(column->graphicsEffect(), nullptr);
        EXPECT_EQ(column->isVisible(), opening);
    }
}

} // namespace
