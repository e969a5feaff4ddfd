#pragma once

#include "kit/ui/SoftPanel.h"

// The settings sheet's read-only card that says what crash reports carry and what they never
// carry. It reads and changes nothing and looks the same at every moment.
class CrashReportPolicySection : public SoftPanel
{
    Q_OBJECT
public:
    explicit CrashReportPolicySection(QWidget *parent = nullptr);
};
