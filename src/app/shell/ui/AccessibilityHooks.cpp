#include "AccessibilityHooks.h"

#include "app/shell/ui/ImportTold.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodayCalendarBlockRow.h"
#include "backlog/ui/BacklogRowList.h"
#include "kit/ui/AccessibleMenus.h"
#include "kit/ui/AccessibleObjects.h"
#include "kit/ui/QtInternals.h"
#include "learning/ui/EstimateSuggestionCardView.h"

#include <QAccessible>

void installAccessibilityHooks()
{
    static const bool installed = [] {
        readMenusAsTheyOpen();
        QAccessible::installFactory(valueWidgetAccessible);
        QAccessible::installFactory(describedMenuItemAccessible);
        QAccessible::installFactory(TaskRow::accessibleFactory);
        QAccessible::installFactory(TodayCalendarBlockRow::accessibleFactory);
        QAccessible::installFactory(BacklogRowList::accessibleFactory);
        QAccessible::installFactory(SuggestionToggleButton::accessibleFactory);
        QtInternals::tellTheFocusBeforeTheCaret();
        ImportTold::install();
        return true;
    }();
    Q_UNUSED(installed);
}
