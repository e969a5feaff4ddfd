#include "ImportLockout.h"

#include "app/shell/ui/ImportBlockDialog.h"

#include <QApplication>
#include <QWidget>

#include <utility>

ImportLockout::ImportLockout(QWidget &window, std::function<TransferJob *()> job)
    : QObject(&window)
    , m_window(window)
    , m_job(std::move(job))
{
}

ImportLockout::~ImportLockout() = default;

void ImportLockout::hold()
{
    if (m_block)
        return;
    auto *block = new ImportBlockDialog(m_job, &m_window);
    m_block = block;
    disableForImport();
    block->show();
}

bool ImportLockout::release()
{
    if (m_block) {
        m_block->hide();
        m_block->deleteLater();
    }
    m_block = nullptr;
    return enableAfterImport();
}

void ImportLockout::holdBack(QWidget *widget)
{
    if (!m_block)
        return;
    widget->setEnabled(false);
    m_disabledForImport.push_back({widget, nullptr});
}

void ImportLockout::disableForImport()
{
    m_focusBeforeImport = m_window.focusWidget();
    const auto disable = [this](QWidget *widget) {
        // One disabled before stays so afterwards.
        if (!widget || widget == m_block || widget->testAttribute(Qt::WA_Disabled))
            return;
        m_disabledForImport.push_back({widget, widget->isWindow() ? widget->focusWidget() : nullptr});
        widget->setEnabled(false);
    };
    // This window's parts and the windows it holds (sheets, alerts), but not the window itself,
    // which holds the box and the keys that quit.
    for (QWidget *child : m_window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        disable(child);
    // The application's other windows (the floating panel); menus and tool tips come and go.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == &m_window || m_window.isAncestorOf(window) || !window->isVisible()
            || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            continue;
        disable(window);
    }
}

bool ImportLockout::enableAfterImport()
{
    // Disabling took the focus off the controls; each window gets it back where it was.
    for (const DisabledForImport &disabled : std::exchange(m_disabledForImport, {})) {
        if (!disabled.widget)
            continue;
        disabled.widget->setEnabled(true);
        if (disabled.focus && disabled.focus->isEnabled() && disabled.focus->isVisibleTo(disabled.widget))
            disabled.focus->setFocus(Qt::OtherFocusReason);
    }
    if (const QPointer<QWidget> focus = std::exchange(m_focusBeforeImport, nullptr);
        focus && focus->isVisibleTo(&m_window) && focus->isEnabled()) {
        focus->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}
