/*
 * Keeps the interruption banner and its divider together as one widget that shows or hides as a
 * whole. The order in setTaskTitle matters: the question is set first, the accessible name is
 * taken from it, and only then does the group become visible.
 */
#include "InterruptionRecoveryGroup.h"

#include "InterruptionRecoveryBanner.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/Announcements.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"

#include <QVBoxLayout>

InterruptionRecoveryGroup::InterruptionRecoveryGroup(QWidget *parent)
    : QWidget(parent)
{
    auto *bannerLayout = flushColumn(this, 0);
    m_banner = new InterruptionRecoveryBanner(this);
    bannerLayout->addWidget(m_banner);
    bannerLayout->addWidget(makeDivider(Qt::Horizontal, this));
    // An explicit hide keeps the group out of view when its parent is shown, until there is a task
    // to ask about.
    hide();
    announceWhenShown(this);
}

void InterruptionRecoveryGroup::setTaskTitle(const std::optional<QString> &taskTitle)
{
    // Named by its question before it comes into view, where a screen reader speaks it.
    if (taskTitle) {
        m_banner->setTaskTitle(*taskTitle);
        // Compared before the next line overwrites the name. Hiding leaves the name as it is, so
        // the same question coming back later does not count as new.
        const bool newQuestion = accessibleName() != m_banner->question();
        setAccessibleNameIfChanged(this, m_banner->question());
        if (newQuestion)
            announceAgain(this);
    }
    setVisible(taskTitle.has_value());
}
