/*
 * Translates between the display mode and its text in the day's settings, holding only a
 * reference, so the DayState must outlive it.
 */
#include "integration/CompactPanelSetting.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"

CompactPanelSetting::CompactPanelSetting(DayState &day)
    : m_day(day)
{
}

CompactPanelDisplayMode CompactPanelSetting::compactPanelDisplayMode() const
{
    return compactPanelDisplayModeReading(m_day.settings.compactPanelDisplayMode());
}

void CompactPanelSetting::setCompactPanelDisplayMode(CompactPanelDisplayMode mode)
{
    // Stored first, so a refresh that reads the setting finds the new mode.
    m_day.settings.setCompactPanelDisplayMode(compactPanelDisplayModeRawValue(mode));
    if (m_day.services.statusSurfaces)
        m_day.services.statusSurfaces->updateCompactPanelStatus(m_day.now());
}
