#include "kit/ui/ContentUnavailableView.h"
#include "support/TextFit.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

// The placeholder's texts wrap inside a centred column: whatever the space, each shows all its
// lines, centred and no wider than the column.
TEST(ContentUnavailableViewTexts, WrapWholeAndCentredAtEveryWidth)
{
    const QString title = QStringLiteral("今日やる日をまだ決めないタスクはありません");
    const QString description = QStringLiteral(
        "まず、今日触れておきたいことを一つだけ書き出してみましょう。あとから見積もりも変えられます。");
    for (const int width : {180, 260, 400, 900}) {
        SCOPED_TRACE(width);
        ContentUnavailableView view(QStringLiteral("tray"), title, description);
        view.resize(width, 480);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, kHangGuardMs));
        QCoreApplication::processEvents();
        EXPECT_EQ(labelsShowingLessThanTheirText(&view), QStringList());
        for (const QLabel *label : {view.titleLabel(), view.descriptionLabel()}) {
            // More than one line, all of them shown.
            EXPECT_GT(label->height(), label->fontMetrics().height() * 3 / 2);
            EXPECT_LE(label->width(), 320);
            const QRect shown(label->mapTo(&view, QPoint()), label->size());
            EXPECT_TRUE(view.rect().contains(shown));
            EXPECT_LE(std::abs(shown.center().x() - view.rect().center().x()), 1);
        }
    }
}
