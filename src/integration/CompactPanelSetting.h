#pragma once

#include "integration/CompactExecutionPanel.h"

class DayState;

// The floating panel's setting, which the settings sheet's picker and the tray item's toggle are
// bound to: reading the stored `compactPanelDisplayMode`, and storing a new mode with the panel
// brought up to date at once.
class CompactPanelSetting
{
public:
    explicit CompactPanelSetting(DayState &day);

    // The stored mode: "off" is off, every other text allows the panel.
    CompactPanelDisplayMode compactPanelDisplayMode() const;
    // Stores the mode's text and refreshes the panel at once for `now`.
    void setCompactPanelDisplayMode(CompactPanelDisplayMode mode);

private:
    DayState &m_day;
};
