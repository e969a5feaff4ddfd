#pragma once

#include "model/Clock.h"

#include <QDateTime>

#include <optional>

// How often a long transfer's progress is shown anew. Each reading shown tells a screen reader the
// progress line's new text, the bar's new value and its new description: the worker counts dozens
// of times a second, and at that pace the bus carries about a hundred events a second that no one
// can follow (a screen reader reading the bar falls behind, a person reads a few numbers a second).
// A reading of another phase (the first, the total becoming known, the work done) is shown at once.
class ProgressPace
{
public:
    static constexpr qint64 kEveryMs = 500;

    // Whether a reading of `phase` taken now is shown; if so it becomes the last shown.
    bool isDue(int phase)
    {
        const QDateTime now = Clock::now();
        if (m_lastShown && m_phase == phase) {
            const qint64 since = m_lastShown->msecsTo(now);
            // A clock set back (a test's, the system's) shows the next reading rather than none.
            if (since >= 0 && since < kEveryMs)
                return false;
        }
        m_lastShown = now;
        m_phase = phase;
        return true;
    }

    // The display is gone: its next reading is a first one.
    void reset() { m_lastShown.reset(); }

private:
    std::optional<QDateTime> m_lastShown;
    int m_phase = 0;
};
