#include "SheetHost.h"

#include "app/shell/AppRoot.h"
#include "kit/WindowState.h"
#include "planning/ui/PlanningWorkspaceView.h"
#include "platform/CrashReporter.h"
#include "review/ui/ReviewView.h"
#include "settings/OnboardingFlow.h"
#include "settings/ui/OnboardingView.h"
#include "settings/ui/SentryFeedbackView.h"
#include "settings/ui/SettingsSheet.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <utility>

SheetHost::SheetHost(AppRoot &root, WindowState &state, QWidget &window)
    : QObject(&window)
    , m_root(root)
    , m_state(state)
    , m_window(window)
{
}

SheetHost::~SheetHost() = default;

bool SheetHost::takeLastSheetWasActive()
{
    return std::exchange(m_sheetWasActive, false);
}

void SheetHost::sync(bool windowAway)
{
    std::optional<Kind> wanted;
    if (m_state.showingPlan())
        wanted = Kind::plan;
    else if (m_state.showingOnboarding())
        wanted = Kind::onboarding;
    else if (m_state.showingReview())
        wanted = Kind::review;
    else if (m_state.showingSettings())
        wanted = Kind::settings;
    else if (m_state.showingSentryFeedback())
        wanted = Kind::feedback;
    if (m_sheet && m_kind == wanted)
        return;
    // The review keeps its notes and decisions on screen until the user leaves it: a sheet that
    // comes due meanwhile (the new day's planning) waits for it.
    if (m_sheet && m_kind == Kind::review && m_state.showingReview())
        return;
    // The settings, closed by the window state while they show (the introduction opened again
    // from them comes half a second later), stay until the next sheet has opened or that moment has
    // passed: closed at once, they would hand the activation to the window in between, which a
    // screen reader announces, window and pane, before the introduction.
    if (!wanted && !windowAway && m_sheet && m_kind == Kind::settings && m_sheet->isVisible()) {
        closeLeaving();
        m_leaving = std::exchange(m_sheet, nullptr);
        m_kind = std::nullopt;
        QTimer::singleShot(OnboardingFlow::kReplayDelayMs * 2, this, [this, leaving = m_leaving] {
            if (leaving && leaving == m_leaving)
                closeLeaving();
        });
        return;
    }
    if (!wanted && !windowAway && !m_sheet && m_leaving)
        return;
    // A sheet taking another's place opens before the other closes, for the same reason.
    if (m_sheet) {
        closeLeaving();
        m_leaving = std::exchange(m_sheet, nullptr);
    }
    m_kind = wanted;
    // No sheet opens without its window: one that comes due while the window is closed waits for
    // it to show again.
    if (wanted && windowAway)
        m_kind = std::nullopt;
    if (!m_kind) {
        closeLeaving();
        return;
    }

    QWidget *const parent = &m_window;
    QDialog *sheet = nullptr;
    std::function<void()> clear;
    switch (*wanted) {
    case Kind::review:
        sheet = new ReviewView(m_root.day(), m_root.lifecycle(), m_root, parent);
        clear = [this] { m_state.setShowingReview(false); };
        break;
    case Kind::settings:
        // Built afresh at each opening: no result line and no feedback form are carried over.
        sheet = new SettingsSheet(m_root.settingsOperations(), m_root, m_notifications, parent);
        clear = [this] { m_state.setShowingSettings(false); };
        break;
    case Kind::onboarding:
        // Only its two actions end onboarding; each clears the flag through the root.
        sheet = new OnboardingSheet([this] { m_root.onboarding().completeOnboarding(false); },
                                    [this] { m_root.onboarding().completeOnboarding(true); }, parent);
        clear = [this] { m_state.setShowingOnboarding(false); };
        break;
    case Kind::feedback:
        sheet = new SentryFeedbackView(CrashReporter::active(), parent);
        clear = [this] { m_state.setShowingSentryFeedback(false); };
        break;
    case Kind::plan:
        // Only the session's end closes it (see PlanningWorkspaceView), so it never finishes.
        sheet = new PlanningWorkspaceView(m_root.planningOperations(), m_root, m_state, parent);
        clear = [] {};
        break;
    }
    sheet->setObjectName(QStringLiteral("sheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Once it is gone (and unless another sheet took its place) the window's focus is placed again.
    connect(sheet, &QObject::destroyed, this, &SheetHost::gone);
    connect(sheet, &QDialog::finished, this, [this, sheet, clear] {
        m_sheetWasActive = sheet->isActiveWindow();
        if (m_sheet == sheet)
            clear();
    });
    m_sheet = sheet;
    emit opening(sheet);
    sheet->open();
    closeLeaving();
}

void SheetHost::closeLeaving()
{
    QDialog *old = std::exchange(m_leaving, nullptr);
    if (!old)
        return;
    if (auto *onboarding = qobject_cast<OnboardingSheet *>(old))
        onboarding->release();
    m_sheetWasActive = old->isActiveWindow();
    old->close();
}
