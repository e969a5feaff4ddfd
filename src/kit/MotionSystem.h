#pragma once

#include <QString>

#include <functional>

// The reduce-motion policy (`AppMotionPolicy`), together with every animation and transition rule
// of the screens, as plain values: presenters and widgets ask the policy how long an animation
// lasts and whether content may slide, and never hard-code either.
//
// The application's durations fall into four rules:
//
// | rule           | normal             | reduced motion  | used by                                    |
// |----------------|--------------------|-----------------|--------------------------------------------|
// | `listChange`   | ease-in-out 220 ms | none (at once)  | Today list structure, inspector, sidebar   |
// |                |                    |                 | button, sections, reorder by drag and      |
// |                |                    |                 | drop, planning lists, backlog screen       |
// | `bannerChange` | ease-out 180 ms    | ease-out 120 ms | interruption banner, replanning group,     |
// |                |                    |                 | confirmation toast                         |
// | `statusChange` | ease-out 160 ms    | ease-out 120 ms | task row status, destination switch,       |
// |                |                    |                 | replanning toggle, onboarding cards        |
// | `chartSwap`    | ease-out 160 ms    | none (at once)  | analytics chart on a metric change         |
//
// Transitions: content that enters or leaves by moving from an edge (combined with a fade) only
// fades while motion is reduced (`fadeOnly`); content that only fades does so in both cases,
// except the switch of the window's destination, which shows at once while motion is reduced.

enum class MotionCurve { easeInOut, easeOut };

// How one change animates. `animated` false means the change applies at once (duration 0).
struct MotionAnimation
{
    bool animated = false;
    int durationMs = 0;
    MotionCurve curve = MotionCurve::easeInOut;

    friend constexpr bool operator==(const MotionAnimation &, const MotionAnimation &) = default;
};

enum class MotionRule { listChange, bannerChange, statusChange, chartSwap };

// The edge that sliding content moves from.
enum class MotionEdge { top, bottom, leading, trailing };

// How content enters and leaves: a move from `edge` combined with a fade, or a plain fade.
struct MotionTransition
{
    bool slides = false;
    MotionEdge edge = MotionEdge::top;

    friend constexpr bool operator==(const MotionTransition &, const MotionTransition &) = default;
};

namespace MotionDurations {
inline constexpr int kListChangeMs = 220;
inline constexpr int kBannerChangeMs = 180;
inline constexpr int kStatusChangeMs = 160;
inline constexpr int kChartSwapMs = 160;
inline constexpr int kReducedMs = 120; // the shortened banner and status animations
} // namespace MotionDurations

// `AppMotionPolicy`: one flag. Two policies are equal when their flags are equal. The default
// policy (what a view outside the root's tree sees) does not reduce motion.
struct AppMotionPolicy
{
    bool reduceMotion = false;

    // True while sliding transitions are to be replaced by plain fades.
    constexpr bool fadeOnly() const { return reduceMotion; }

    constexpr MotionAnimation animation(MotionRule rule) const
    {
        using namespace MotionDurations;
        switch (rule) {
        case MotionRule::listChange:
            return reduceMotion ? MotionAnimation{} : MotionAnimation{true, kListChangeMs, MotionCurve::easeInOut};
        case MotionRule::bannerChange: return {true, reduceMotion ? kReducedMs : kBannerChangeMs, MotionCurve::easeOut};
        case MotionRule::statusChange: return {true, reduceMotion ? kReducedMs : kStatusChangeMs, MotionCurve::easeOut};
        case MotionRule::chartSwap:
            return reduceMotion ? MotionAnimation{false, 0, MotionCurve::easeOut}
                                : MotionAnimation{true, kChartSwapMs, MotionCurve::easeOut};
        }
        return {};
    }

    // The rule's duration in milliseconds; 0 when the change applies at once.
    constexpr int durationMs(MotionRule rule) const { return animation(rule).durationMs; }

    // Whether the rule animates at all under this policy.
    constexpr bool animates(MotionRule rule) const { return animation(rule).animated; }

    // The transition of content that normally moves in from `edge` combined with a fade.
    constexpr MotionTransition transition(MotionEdge edge) const { return {!reduceMotion, edge}; }

    friend constexpr bool operator==(const AppMotionPolicy &, const AppMotionPolicy &) = default;
};

// The system's reduce-motion setting, read through one seam.
//
// Qt 6.4 offers no portable reduce-motion setting on Linux, and GNOME keeps its switch
// (`org.gnome.desktop.interface enable-animations`) in dconf, which only GSettings or the desktop
// portal over D-Bus can read. What can be read with QtCore alone are the desktops' own files:
// KDE's `kdeglobals` (`[KDE] AnimationDurationFactor=0`, "Animation speed: Instant") and the GTK
// settings files `gtk-3.0/settings.ini` and `gtk-4.0/settings.ini` (`[Settings]
// gtk-enable-animations=false`, which KDE and several lighter desktops write). Motion is reduced
// when any of them turns animations off; with none of them present the setting reads false.
//
// Tests and platform code may install their own reader; the root reads the setting when it starts
// and again whenever the application becomes active, so a change applies without a restart.
namespace SystemReduceMotion {

using Reader = std::function<bool()>;

// The setting as the installed reader (or else the desktop files) gives it.
bool isOn();

// Installs a reader; an empty one restores the default (desktop files under the user's
// configuration folder).
void setReader(Reader reader);

// The desktop files under `configHome` (the XDG configuration folder, e.g. ~/.config).
bool readDesktopConfig(const QString &configHome);

// The default reader: `readDesktopConfig` of the user's XDG configuration folder.
bool readUserDesktopConfig();

} // namespace SystemReduceMotion

// A policy from the system's current setting.
inline AppMotionPolicy systemMotionPolicy()
{
    return AppMotionPolicy{SystemReduceMotion::isOn()};
}

// The policy every animated widget reads, the way an environment value reaches a whole window: the
// main window sets it from the system setting at start and whenever the application becomes
// active; tests set it directly.
const AppMotionPolicy &currentAppMotionPolicy();
void setCurrentAppMotionPolicy(AppMotionPolicy policy);
