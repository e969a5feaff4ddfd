#pragma once

#include <QObject>

// Tells the screens that the day's tick moved `now`: the composition root is one and emits it, and
// a screen whose figures follow the clock is built with it and listens, without knowing the root.
class NowSignal : public QObject
{
    Q_OBJECT
public:
    explicit NowSignal(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

Q_SIGNALS:
    // The tick moved `now`.
    void nowChanged();
};
