// A column of the planning sheet in its own scroll area: the size it asks for as it scrolls
// itself or leaves the scrolling to the sheet.

#include "planning/ui/PlanningColumnArea.h"

#include "support/Waits.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Content whose height depends on its width, as the sheet's wrapped texts do.
QWidget *wrappedColumnContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *text = new QLabel(QStringLiteral("折り返す説明文。").repeated(30));
    text->setWordWrap(true);
    column->addWidget(text);
    auto *tall = new QWidget;
    tall->setMinimumSize(240, 400);
    column->addWidget(tall);
    return content;
}

} // namespace

TEST(PlanningColumnAreaTest, AsksForItsContentsHeightOnlyWhileTheSheetScrollsIt)
{
    for (const bool keepsWidth : {true, false}) {
        SCOPED_TRACE(keepsWidth ? "keeps its content's width" : "gives way");
        PlanningColumnArea area(keepsWidth, nullptr);
        QWidget *content = wrappedColumnContent();
        area.holdWidget(content);

        EXPECT_EQ(area.focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(area.sizeHint().height(), content->sizeHint().height());
        ASSERT_TRUE(area.hasHeightForWidth());
        EXPECT_EQ(area.heightForWidth(300), content->heightForWidth(300));
        EXPECT_GT(area.heightForWidth(300), area.heightForWidth(900));
        EXPECT_EQ(area.minimumSizeHint().height(), content->minimumSizeHint().height());
        EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        area.setScrollsItself(true);
        EXPECT_EQ(area.sizeHint().height(), 0);
        EXPECT_FALSE(area.hasHeightForWidth());
        EXPECT_LT(area.minimumSizeHint().height(), content->minimumSizeHint().height());
        EXPECT_EQ(area.sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
        EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        const int bar = area.verticalScrollBar()->sizeHint().width();
        EXPECT_EQ(area.sizeHint().width(), content->sizeHint().width() + bar);
        if (keepsWidth)
            EXPECT_EQ(area.minimumSizeHint().width(), content->minimumSizeHint().width() + bar);
        else
            EXPECT_LT(area.minimumSizeHint().width(), content->minimumSizeHint().width());

        area.setScrollsItself(false);
        EXPECT_EQ(area.sizeHint().height(), content->sizeHint().height());
    }
}

TEST(PlanningColumnAreaTest, TellsTheSheetWhenItsContentNeedsMore)
{
    QWidget sheet;
    auto *layout = new QVBoxLayout(&sheet);
    auto *area = new PlanningColumnArea(true, &sheet);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *part = new QWidget;
    part->setMinimumSize(200, 100);
    column->addWidget(part);
    area->holdWidget(content);
    layout->addWidget(area);
    sheet.show();
    const int before = sheet.sizeHint().height();

    // Only the content's own layout hears of this; the sheet's column must learn of it through the
    // area.
    part->setMinimumHeight(700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.sizeHint().height() >= before + 600; }, kHangGuardMs))
        << sheet.sizeHint().height();
}
