#pragma once

#include <QMainWindow>

// The application's single window.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 1180;
    static constexpr int kMinimumHeight = 720;

    explicit MainWindow(QWidget *parent = nullptr);
};
