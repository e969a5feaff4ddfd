#pragma once

class ArchiveExport;
class ArchiveImportFlow;
class AutomaticBackup;
class CalendarIntegration;
class CalendarManager;
class CompactPanelSetting;
class DailyLifecycle;
class DayState;
class OnboardingFlow;

// The day and the operations the settings sheet reads and calls, each by reference. The sheet
// sets something of nearly every subsystem, so they travel together rather than as nine
// parameters; the composition root owns each of them and hands them over as one
// (`AppRoot::settingsOperations`).
struct SettingsOperations
{
    DayState &day;
    DailyLifecycle &lifecycle;
    CompactPanelSetting &panelSetting;
    CalendarManager &calendarManager;
    CalendarIntegration &calendar;
    OnboardingFlow &onboarding;
    // The data section's export, import and backups.
    ArchiveExport &archiveExport;
    ArchiveImportFlow &archiveImport;
    AutomaticBackup &backup;
};
