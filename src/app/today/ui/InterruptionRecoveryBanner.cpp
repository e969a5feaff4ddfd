/*
 * Puts a question about the interrupted task and its two answers in one row. The clicks are only
 * passed on as signals: neither of them hides the banner or changes its text, so the owner has to
 * act on the answer. The one thing that varies is the question, set through setTaskTitle and read
 * back through question().
 */
#include "InterruptionRecoveryBanner.h"

#include "engine/InterruptionRecovery.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

InterruptionRecoveryBanner::InterruptionRecoveryBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("interruptionBanner"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 10, 18, 10);
    layout->setSpacing(12);

    auto *symbol = new QLabel(this);
    // Sized from the title3 font plus 3 pixels, so the symbol follows that text style if its size
    // changes.
    setSymbol(symbol, QStringLiteral("arrow.uturn.backward.circle.fill"), AppFonts::pixelSize(TextStyle::title3) + 3,
              AppTheme::amber());
    layout->addWidget(symbol, 0, Qt::AlignVCenter);

    auto *texts = new QWidget(this);
    // The width of the question is ignored, so a long task title cannot push the buttons out. The
    // stretch of 1 gives the texts what the symbol and the buttons leave.
    texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *textLayout = flushColumn(texts, 2);
    m_question = new ElidedLabel(texts);
    m_question->setObjectName(QStringLiteral("interruptionBanner.question"));
    m_question->setFont(AppFonts::font(TextStyle::callout, QFont::DemiBold));
    setTextColor(m_question, AppTheme::primaryText());
    auto *caption = new QLabel(QStringLiteral("割り込み前の続きから再開できます"), texts);
    caption->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(caption, AppTheme::secondaryText());
    textLayout->addWidget(m_question);
    textLayout->addWidget(caption);
    layout->addWidget(texts, 1);
    // Comes on top of the layout's own spacing of 12, so the texts end 24 pixels before the first
    // button.
    layout->addSpacing(12);

    auto *dismiss = new QPushButton(QStringLiteral("このまま進む"), this);
    dismiss->setObjectName(QStringLiteral("interruptionBanner.dismiss"));
    styleButton(dismiss, ButtonLook::bordered, ControlSize::small);
    // Kept as a member because resumeButton() hands it out; the other button is needed only here.
    auto *resume = m_resume = new QPushButton(QStringLiteral("元のタスクに戻る"), this);
    resume->setObjectName(QStringLiteral("interruptionBanner.resume"));
    styleButton(resume, ButtonLook::prominent, ControlSize::small);
    layout->addWidget(dismiss, 0, Qt::AlignVCenter);
    layout->addWidget(resume, 0, Qt::AlignVCenter);

    connect(dismiss, &QPushButton::clicked, this, &InterruptionRecoveryBanner::dismissRequested);
    connect(resume, &QPushButton::clicked, this, &InterruptionRecoveryBanner::resumeRequested);
}

void InterruptionRecoveryBanner::setTaskTitle(const QString &taskTitle)
{
    m_question->setText(InterruptionRecovery::questionText(taskTitle));
    m_question->update();
}

QString InterruptionRecoveryBanner::question() const
{
    return m_question->text();
}

void InterruptionRecoveryBanner::paintEvent(QPaintEvent *)
{
    // Fills the whole rectangle, margins included, before the children paint on top. The colour is
    // fetched at each repaint.
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::subtlePanel());
}
