#include "app/shell/ui/AccessibilityHooks.h"
#include "app/shell/ui/ImportTold.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodayCalendarBlockRow.h"
#include "backlog/ui/BacklogRowList.h"
#include "kit/ui/AccessibleMenus.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/SegmentedControl.h"
#include "learning/ui/EstimateSuggestionCardView.h"
#include "settings/ui/OnboardingView.h"
#include "support/PrivateDesktop.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// The test main installs the application's accessibility hooks, as the application object does:
// each case shows one hook at work, so that a hook left out of installAccessibilityHooks fails
// its case here rather than going unnoticed where a widget was read before it. The update
// handlers hear events only while a screen reader may listen: the cases run with an
// accessibility bus.
namespace {

// The events a window gets past the application's filters.
class HooksTestWindowEvents : public QObject
{
public:
    QList<QEvent::Type> types;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            types << event->type();
        return false;
    }
};

// The messages said while it lives.
class HooksTestMessages
{
public:
    HooksTestMessages()
    {
        s_said.clear();
        m_previous = qInstallMessageHandler(&keep);
    }
    ~HooksTestMessages() { qInstallMessageHandler(m_previous); }
    const QStringList &said() const { return s_said; }

private:
    static void keep(QtMsgType, const QMessageLogContext &, const QString &message) { s_said << message; }
    static inline QStringList s_said;
    QtMessageHandler m_previous = nullptr;
};

// The caret events of `field` that reach the top of the update handlers, each handed on beneath.
class HooksTestCaretReports
{
public:
    explicit HooksTestCaretReports(const QObject *field)
    {
        s_field = field;
        s_count = 0;
        s_previous = QAccessible::installUpdateHandler(&keep);
    }
    ~HooksTestCaretReports() { QAccessible::installUpdateHandler(s_previous); }
    int count() const { return s_count; }

private:
    static void keep(QAccessibleEvent *event)
    {
        if (event->object() == s_field && event->type() == QAccessible::TextCaretMoved)
            ++s_count;
        QAccessible::installUpdateHandler(s_previous);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(&keep);
    }
    static inline const QObject *s_field = nullptr;
    static inline int s_count = 0;
    static inline QAccessible::UpdateHandler s_previous = nullptr;
};

QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

class AccessibilityHooksTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(startPrivateAccessibilityBus()); }
};

} // namespace

TEST_F(AccessibilityHooksTest, EachHookIsInPlaceFromTheStart)
{
    // Installed again, nothing changes: each hook below is there once.
    installAccessibilityHooks();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(QStringLiteral("経費精算"), &window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kHangGuardMs));
    // The bridge serves the accessibility bus once it has connected to it.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, kHangGuardMs));

    struct Case
    {
        const char *hook;
        std::function<bool()> inPlace;
    };
    const Case cases[] = {
        {"the application lists its shown popups",
         [&window] {
             QMenu menu;
             menu.addAction(QStringLiteral("開始"));
             menu.popup(window.mapToGlobal(QPoint(10, 10)));
             if (!QTest::qWaitForWindowExposed(&menu, kHangGuardMs))
                 return false;
             const bool listed = accessibleOf(qApp)->indexOfChild(accessibleOf(&menu)) >= 0;
             menu.close();
             return listed;
         }},
        {"a value label offers its text",
         [] {
             QLabel heading(QStringLiteral("見積"));
             QLabel value(QStringLiteral("25分"));
             nameValueWidget(&value, &heading);
             return accessibleOf(&value)->textInterface() != nullptr;
         }},
        {"a menu's first item reads the menu's name",
         [] {
             QMenu menu;
             menu.setAccessibleName(QStringLiteral("「経費精算」の操作"));
             menu.addAction(QStringLiteral("開始"));
             describeFirstItemByTheMenu(&menu);
             QAccessibleInterface *item = accessibleOf(&menu)->child(0);
             return item && item->text(QAccessible::Description) == menu.accessibleName();
         }},
        {"a task row is an item of its list",
         [] {
             TaskRow row(QUuid::createUuid());
             return accessibleOf(&row)->role() == QAccessible::ListItem;
         }},
        {"a calendar band is an item of its list",
         [] {
             TodayCalendarBlockRow row;
             return accessibleOf(&row)->role() == QAccessible::ListItem;
         }},
        {"the backlog is a list",
         [] {
             BacklogRowList list;
             return accessibleOf(&list)->role() == QAccessible::List;
         }},
        {"a suggestion's button has its change as value",
         [] {
             SuggestionToggleButton button;
             button.setAccessibleValue(QStringLiteral("25分 → 40分"));
             return accessibleOf(&button)->text(QAccessible::Value) == button.accessibleValue();
         }},
        {"a segmented picker is a group",
         [] {
             SegmentedControl picker(QStringLiteral("期間"));
             return accessibleOf(&picker)->role() == QAccessible::Grouping;
         }},
        {"the onboarding's steps are a list of pages",
         [] {
             OnboardingView view([] {}, [] {});
             const QList<QWidget *> widgets = view.findChildren<QWidget *>();
             return std::any_of(widgets.begin(), widgets.end(), [](QWidget *widget) {
                 return accessibleOf(widget)->role() == QAccessible::PageTabList;
             });
         }},
        {"a window keeps its activation across a popup",
         [&window] {
             HooksTestWindowEvents reached;
             window.windowHandle()->installEventFilter(&reached);
             QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
             QCoreApplication::sendEvent(window.windowHandle(), &out);
             window.windowHandle()->removeEventFilter(&reached);
             return reached.types.isEmpty();
         }},
        {"a field's caret waits for its focus to be told",
         [field, other] {
             // The focus is told on `other`, then moves to the field and back unseen by the
             // handlers, as if its focus event were still to come.
             const auto unseen = [](QWidget *widget) {
                 const QAccessible::UpdateHandler handlers = QAccessible::installUpdateHandler(nullptr);
                 widget->setFocus(Qt::TabFocusReason);
                 QAccessible::installUpdateHandler(handlers);
             };
             other->setFocus(Qt::TabFocusReason);
             QAccessibleEvent told(other, QAccessible::Focus);
             QAccessible::updateAccessibility(&told);
             unseen(field);
             HooksTestCaretReports carets(field);
             QAccessibleTextCursorEvent caret(field, 1);
             QAccessible::updateAccessibility(&caret);
             unseen(other);
             // Held back, the caret is sent again from the top of the handlers as the turn ends.
             return QTest::qWaitFor([&carets] { return carets.count() == 2; }, kHangGuardMs);
         }},
        {"an import keeps what it need not tell from the bridge",
         [] {
             HooksTestMessages messages;
             ImportTold::begin();
             ImportTold::stop();
             return messages.said().filter(QStringLiteral("not installed")).isEmpty();
         }},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(c.inPlace()) << c.hook;
}
