#include "TodayPane.h"

#include "engine/AppRoot.h"

#include <QLabel>
#include <QVBoxLayout>

TodayPane::TodayPane(AppRoot &root, QWidget *parent)
    : QWidget(parent)
    , m_root(root)
{
    setObjectName(QStringLiteral("todayPane"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(m_root.formattedToday(), this);
    title->setObjectName(QStringLiteral("today.title"));
    layout->addWidget(title);
    layout->addStretch();
}
