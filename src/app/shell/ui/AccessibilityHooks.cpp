#include "AccessibilityHooks.h"

#include "app/shell/ui/ImportTold.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodayCalendarBlockRow.h"
#include "backlog/ui/BacklogRowList.h"
#include "kit/ui/AccessibilityEventChain.h"
#include "kit/ui/AccessibleMenus.h"
#include "kit/ui/AccessibleObjects.h"
#include "kit/ui/QtInternals.h"
#include "kit/ui/SegmentedControl.h"
#include "learning/ui/EstimateSuggestionCardView.h"
#include "settings/ui/OnboardingView.h"

#include <QAccessible>

#include <memory>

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
        QAccessible::installFactory(SegmentedControl::accessibleFactory);
        QAccessible::installFactory(OnboardingView::accessibleFactory);
        // Kept for the life of the process, as the chain that runs it: never taken down, even at
        // exit, where a last event may still come.
        AccessibilityEventFilter *focusBeforeCaret = QtInternals::focusBeforeTheCaret().release();
        AccessibilityEventChain::installForProcess({&ImportTold::filter(), focusBeforeCaret});
        return true;
    }();
    Q_UNUSED(installed);
}
