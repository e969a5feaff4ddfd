#pragma once

#include <QWidget>

class AppRoot;

// The right-hand panel of the Today screen: the selected task's editor, or an empty state.
class TaskInspectorPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TaskInspectorPanel(AppRoot &root, QWidget *parent = nullptr);

private:
    AppRoot &m_root;
};
