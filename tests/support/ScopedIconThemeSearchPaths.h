#pragma once

#include "kit/ui/SymbolIcons.h"

#include <QIcon>
#include <QStringList>

// The icon theme search paths (process-wide, as the guards of ScopedProcessState.h), put back as
// they were. Kept apart from those guards since it needs QtGui, which the headless suites do not
// link. The symbols' theme is installed first, so that its own first use cannot replace the paths
// set here.
class ScopedIconThemeSearchPaths
{
public:
    explicit ScopedIconThemeSearchPaths(const QStringList &paths)
        : m_previous((installSymbolIconTheme(), QIcon::themeSearchPaths()))
    {
        QIcon::setThemeSearchPaths(paths);
    }
    ~ScopedIconThemeSearchPaths() { QIcon::setThemeSearchPaths(m_previous); }
    ScopedIconThemeSearchPaths(const ScopedIconThemeSearchPaths &) = delete;
    ScopedIconThemeSearchPaths &operator=(const ScopedIconThemeSearchPaths &) = delete;

    const QStringList &previous() const { return m_previous; }

private:
    QStringList m_previous;
};
