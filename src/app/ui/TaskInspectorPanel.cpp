#include "TaskInspectorPanel.h"

#include "engine/AppRoot.h"

#include <QLabel>
#include <QVBoxLayout>

TaskInspectorPanel::TaskInspectorPanel(AppRoot &root, QWidget *parent)
    : QWidget(parent)
    , m_root(root)
{
    setObjectName(QStringLiteral("taskInspector"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("タスク詳細"), this));
    layout->addStretch();
}
