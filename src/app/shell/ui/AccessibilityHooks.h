#pragma once

// Every hook the application puts on Qt's accessibility for the whole process, installed at once
// by installAccessibilityHooks(), always in the order below. The application object calls it
// before it makes a window, and so do the test mains and the benchmark, so that what they read
// is read through the same hooks; nothing else installs one, and a new hook is added here. Each
// hook is described in the header named beside it.
//
// The accessible objects. Qt asks the factories installed, the last first, for an object of each
// class of the object's from its own up; none of these answers for what another answers for, so
// their order decides nothing yet (a new factory that overlaps one goes after the one it must win
// over):
//  1. the application's object, which lists the shown popups after its windows
//     (QtInternals::listShownPopupsAmongTheApplicationsChildren, through readMenusAsTheyOpen in
//     kit/ui/AccessibleMenus.h);
//  2. the value widgets, notifications, lists, holders that pass the focus to a list and
//     disclosures (valueWidgetAccessible, kit/ui/AccessibleObjects.h);
//  3. the menu items that read their menu's name as their description
//     (describedMenuItemAccessible, kit/ui/AccessibleMenus.h);
//  4. Today's task rows and calendar bands (app/today/ui/TaskRow.h, TodayCalendarBlockRow.h);
//  5. the backlog's list and its rows (backlog/ui/BacklogRowList.h);
//  6. the estimate suggestion's button (learning/ui/EstimateSuggestionCardView.h);
//  7. the segmented picker, a group named by its label (kit/ui/SegmentedControl.h);
//  8. the onboarding's step list and its rows, pages of a list (settings/ui/OnboardingView.h).
// The events:
//  9. a window's activation, held while a popup has the keyboard: a filter of the application's
//     events (QtInternals::holdWindowActivationAcrossPopups, through readMenusAsTheyOpen);
// 10. the chain every accessibility event passes on its way to the bridge, one handler for the
//     process (kit/ui/AccessibilityEventChain.h) that runs its filters from the top: what the
//     windows keep from the bridge during an import (ImportTold.h), then the caret and selection
//     held until the focus is told (QtInternals::focusBeforeTheCaret), which sends what it held
//     from the top again, then the bridge.
// Call once, after the QApplication is made; a second call changes nothing.
void installAccessibilityHooks();
