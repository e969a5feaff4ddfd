#include "app/shell/ui/CommandKeysAtPress.h"
#include "kit/ui/AccessibleMenus.h"
#include "kit/ui/QtInternals.h"
#include "support/PrivateDesktop.h"
#include "support/QtInternalsWarnings.h"
#include "support/Waits.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFocusEvent>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

// What the application counts on in Qt's accessibility bridge, checked against the bridge itself
// on an accessibility bus of the test's own: its connection, the objects it answers from, and the
// copies of key presses it delivers after asking the registry.
namespace {

// A window whose focused widget notes the keys that reach it, with one command on a key. The
// command can be set to become enabled as its key goes down: once no shortcut took the press, as
// the press reaches the window, ahead of the bridge (which began listening before).
class QtBridgeKeyWindow : public QWidget
{
public:
    QtBridgeKeyWindow()
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(&m_field);
        m_field.setFocusPolicy(Qt::StrongFocus);
        m_field.installEventFilter(&m_noter);
        m_enabler.command = &command;
        command.setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Return));
        addAction(&command);
        QObject::connect(&command, &QAction::triggered, [this] { ++triggered; });
        resize(200, 100);
    }
    void focusField() { m_field.setFocus(Qt::OtherFocusReason); }
    void enableCommandAsItsKeyGoesDown() { qApp->installEventFilter(&m_enabler); }
    // The presses of `key` that reached the focused widget as the window system made them, and
    // those that reached it later (the bridge's copies).
    int pressesMade(Qt::Key key) const { return m_noter.made.value(key); }
    int pressesDeliveredLater(Qt::Key key) const { return m_noter.later.value(key); }
    int releasesDeliveredLater(Qt::Key key) const { return m_noter.releasedLater.value(key); }

    QAction command{QStringLiteral("完了")};
    int triggered = 0;

private:
    struct Noter : QObject
    {
        QHash<int, int> made;
        QHash<int, int> later;
        QHash<int, int> releasedLater;
        bool eventFilter(QObject *, QEvent *event) override
        {
            const QEvent::Type type = event->type();
            if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
                return false;
            const auto *key = static_cast<QKeyEvent *>(event);
            if (event->type() == QEvent::KeyPress)
                ++(event->spontaneous() ? made : later)[key->key()];
            if (event->type() == QEvent::KeyRelease && !event->spontaneous())
                ++releasedLater[key->key()];
            return false;
        }
    };
    struct Enabler : QObject
    {
        QAction *command = nullptr;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress && event->spontaneous()
                && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return) {
                command->setEnabled(true);
                qApp->removeEventFilter(this);
            }
            return false;
        }
    };
    QWidget m_field;
    Noter m_noter;
    Enabler m_enabler;
};

// An AT-SPI client that listens to every window and object event, as a screen reader does
// (tests/support/AtspiProbe.cpp), and keeps what it hears: the bridge holds key presses only while a
// client listens.
class QtBridgeListener
{
public:
    ~QtBridgeListener()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kHangGuardMs);
        }
    }

    bool start()
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(ATSPI_PROBE_PATH));
        return QTest::qWaitFor([this] { return m_ready || m_process.state() == QProcess::NotRunning; }, kHangGuardMs)
            && m_ready;
    }

    // The first event heard after the first `from` whose type begins with `type`, from an object of
    // this process.
    std::optional<QJsonObject> heard(qsizetype from, const QString &type) const
    {
        for (qsizetype i = from; i < m_events.size(); ++i) {
            const QJsonObject &event = m_events[i];
            if (event.value(QStringLiteral("event")).toString().startsWith(type)
                && event.value(QStringLiteral("pid")).toInteger() == QCoreApplication::applicationPid())
                return event;
        }
        return std::nullopt;
    }
    qsizetype eventCount() const { return m_events.size(); }

private:
    void read()
    {
        m_unread += m_process.readAllStandardOutput();
        for (qsizetype end = m_unread.indexOf('\n'); end >= 0; end = m_unread.indexOf('\n')) {
            const QJsonObject line = QJsonDocument::fromJson(m_unread.left(end)).object();
            m_unread.remove(0, end + 1);
            if (line.value(QStringLiteral("ready")).toBool())
                m_ready = true;
            else if (line.contains(QStringLiteral("event")))
                m_events << line;
        }
    }

    QProcess m_process;
    QByteArray m_unread;
    bool m_ready = false;
    QList<QJsonObject> m_events;
};

class QtBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startPrivateAccessibilityBus());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kHangGuardMs));
        window.focusField();
        // The bridge serves the accessibility bus once it has connected to it.
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, kHangGuardMs));
    }

    QtInternalsWarnings warnings;
    QtBridgeKeyWindow window;
};

} // namespace

// The bridge's connection is there while it serves a screen reader, under the name events are
// sent on, and the bridge answers from the objects whose requests the import's lock-out watches.
TEST_F(QtBridgeTest, TheBridgesConnectionAndObjectsAreWhereTheyAreLookedFor)
{
    const QDBusConnection connection = QtInternals::bridgeConnection();
    ASSERT_TRUE(connection.isConnected());
    EXPECT_FALSE(connection.baseService().isEmpty());
    QtInternals::checkBridgeRequestsAreSeen();
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}

// The registry reaches the application at the root that the events sent in the bridge's name give
// as the application that sent them.
TEST_F(QtBridgeTest, TheRegistryReachesTheApplicationAtTheBridgesRoot)
{
    // The registry lists the application once the bridge has made it known: asked until it does.
    auto answer = std::make_shared<std::optional<QString>>();
    const auto ask = [answer] {
        answer->reset();
        QtInternals::checkBridgeRoot([answer](const QString &path) { *answer = path; });
    };
    ask();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (answer->has_value() && (*answer)->isEmpty())
                ask();
            return answer->has_value() && !(*answer)->isEmpty();
        },
        kHangGuardMs));
    EXPECT_EQ(**answer, QtInternals::bridgeRootPath());
    EXPECT_EQ(QtInternals::bridgeObjectPath(QAccessible::queryAccessibleInterface(qApp)),
              QtInternals::bridgeRootPath());
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}

// An event that the bridge leaves out, sent in its name, reaches a screen reader as one of the
// bridge's own: from the object it names (which the screen reader asks for its name), with its
// detail, and with an object it refers to (an active descendant) resolved to that object.
TEST_F(QtBridgeTest, AnEventSentInTheBridgesNameComesFromTheObjectItNames)
{
    QtBridgeListener listener;
    ASSERT_TRUE(listener.start());
    QPushButton header(QStringLiteral("対応"), &window);
    QLabel item(QStringLiteral("毎日"), &window);
    header.show();
    item.show();
    QAccessibleInterface *headerObject = QAccessible::queryAccessibleInterface(&header);
    QAccessibleInterface *itemObject = QAccessible::queryAccessibleInterface(&item);
    struct Case
    {
        const char *name;
        QString member;
        QString detail;
        int detail1;
        QAccessibleInterface *data;
        QString heardAs;
        QString dataName;
    };
    const Case cases[] = {
        {"expanded", QStringLiteral("StateChanged"), QStringLiteral("expanded"), 1, headerObject,
         QStringLiteral("object:state-changed:expanded"), QString()},
        {"collapsed", QStringLiteral("StateChanged"), QStringLiteral("expanded"), 0, headerObject,
         QStringLiteral("object:state-changed:expanded"), QString()},
        {"an active descendant", QStringLiteral("ActiveDescendantChanged"), QString(), 0, itemObject,
         QStringLiteral("object:active-descendant-changed"), QStringLiteral("毎日")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype from = listener.eventCount();
        ASSERT_TRUE(QtInternals::sendBridgeObjectEvent(headerObject, c.member, c.detail, c.detail1,
                                                       QtInternals::bridgeObjectReference(c.data)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener.heard(from, c.heardAs).has_value(); }, kHangGuardMs));
        const QJsonObject event = *listener.heard(from, c.heardAs);
        EXPECT_EQ(event.value(QStringLiteral("role")).toString(), QStringLiteral("push button"));
        EXPECT_EQ(event.value(QStringLiteral("name")).toString(), QStringLiteral("対応"));
        EXPECT_EQ(event.value(QStringLiteral("detail1")).toInt(), c.detail1);
        if (!c.dataName.isEmpty()) {
            EXPECT_EQ(event.value(QStringLiteral("dataName")).toString(), c.dataName);
        }
    }
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}

// A command's key pressed while the command is disabled, and delivered by the bridge once the
// command has become enabled, goes to the focused widget as the plain key press it was, and the
// command does not run; left to Qt alone, the bridge's copy runs it. Pressed while enabled, the
// key runs the command at once.
TEST_F(QtBridgeTest, ACommandKeyActsOnTheStateItWasPressedIn)
{
    QtBridgeListener listener;
    ASSERT_TRUE(listener.start());
    // The bridge holds presses once it has heard of the listener: a key without a command then
    // reaches the widget only later.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            QTest::keyClick(window.windowHandle(), Qt::Key_A);
            return window.pressesDeliveredLater(Qt::Key_A) > 0;
        },
        kHangGuardMs));
    const auto press = [this] {
        QTest::keyClick(window.windowHandle(), Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
    };
    // Every press held so far has been delivered once a last key's release has.
    const auto deliverAllHeld = [this] {
        const int released = window.releasesDeliveredLater(Qt::Key_B);
        QTest::keyClick(window.windowHandle(), Qt::Key_B);
        return QTest::qWaitFor([&] { return window.releasesDeliveredLater(Qt::Key_B) > released; }, kHangGuardMs);
    };
    struct Case
    {
        const char *name;
        bool watched;
        bool triggeredByTheCopy;
    };
    for (const Case &c : {Case{"held to its press", true, false}, Case{"Qt alone", false, true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CommandKeysAtPress> keys;
        if (c.watched)
            keys.reset(CommandKeysAtPress::watch(&window, {&window.command}));
        window.triggered = 0;
        const int later = window.pressesDeliveredLater(Qt::Key_Return);
        window.command.setEnabled(false);
        window.enableCommandAsItsKeyGoesDown();
        press();
        ASSERT_TRUE(deliverAllHeld());
        EXPECT_TRUE(window.command.isEnabled());
        EXPECT_EQ(window.pressesMade(Qt::Key_Return), 0) << "the bridge did not hold the press";
        EXPECT_EQ(window.triggered, c.triggeredByTheCopy ? 1 : 0);
        EXPECT_EQ(window.pressesDeliveredLater(Qt::Key_Return), later + (c.triggeredByTheCopy ? 0 : 1));

        window.triggered = 0;
        press();
        ASSERT_TRUE(deliverAllHeld());
        EXPECT_EQ(window.triggered, 1);
        EXPECT_EQ(window.pressesDeliveredLater(Qt::Key_Return), later + (c.triggeredByTheCopy ? 0 : 1));
    }
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}

namespace {

// The text changes Qt tells of `label` while it lives, through the handler every update passes.
class QtBridgeTextReports
{
public:
    explicit QtBridgeTextReports(const QLabel *label)
    {
        s_label = label;
        s_reports = 0;
        m_previous = QtInternals::replaceAccessibilityUpdateHandler(&keep);
    }
    ~QtBridgeTextReports() { QtInternals::replaceAccessibilityUpdateHandler(m_previous, &keep); }
    int reports() const { return s_reports; }

private:
    static void keep(QAccessibleEvent *event)
    {
        const QAccessible::Event type = event->type();
        if (event->object() == s_label
            && (type == QAccessible::TextInserted || type == QAccessible::TextRemoved
                || type == QAccessible::TextUpdated))
            ++s_reports;
    }

    static inline const QLabel *s_label = nullptr;
    static inline int s_reports = 0;
    QAccessible::UpdateHandler m_previous = nullptr;
};

} // namespace

namespace {

struct QtBridgePaints : QObject
{
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// A label whose text can be selected tells each change of its text layout as a text change of the
// label, while a screen reader listens; quieted, a new text tells nothing of its own.
TEST_F(QtBridgeTest, AQuietedLabelTellsNoTextChangesOfItsLayout)
{
    for (const bool quieted : {false, true}) {
        SCOPED_TRACE(quieted ? "quieted" : "as Qt leaves it");
        QLabel label(QStringLiteral("読み込み中"), &window);
        label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        label.show();
        if (quieted) {
            ASSERT_TRUE(QtInternals::quietLabelTextLayout(&label));
        }
        QtBridgeTextReports reports(&label);
        label.setText(QStringLiteral("保存しました"));
        // The label lays its new text out as it is drawn.
        QtBridgePaints paints;
        label.installEventFilter(&paints);
        ASSERT_TRUE(QTest::qWaitFor([&paints] { return paints.painted; }, kHangGuardMs));
        if (quieted) {
            EXPECT_EQ(reports.reports(), 0);
        } else {
            EXPECT_GT(reports.reports(), 0);
        }
    }
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}

namespace {

// The focus events of one window: as Qt sends them when it filters the application's events
// (installed after the application's own filters, it is asked before them), or, installed on the
// window, as they reach it past those filters.
class QtBridgeFocusEvents : public QObject
{
public:
    explicit QtBridgeFocusEvents(const QWindow *window)
        : m_window(window)
    {
    }
    QList<Qt::FocusReason> reasons;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            reasons << static_cast<QFocusEvent *>(event)->reason();
        return false;
    }

private:
    const QWindow *m_window;
};

} // namespace

// A menu that opens over the window and closes again takes the window's focus and gives it back
// with Qt::PopupFocusReason; held across the menu (the application's hooks hold them), the
// window's activation does not change.
TEST_F(QtBridgeTest, AWindowStaysActiveWhileAMenuHasTheKeyboard)
{
    QWindow *handle = window.windowHandle();
    QtBridgeFocusEvents sent(handle);
    QtBridgeFocusEvents reached(handle);
    qApp->installEventFilter(&sent);
    handle->installEventFilter(&reached);
    QMenu menu;
    menu.addAction(QStringLiteral("開始"));
    menu.popup(window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, kHangGuardMs));
    ASSERT_TRUE(QTest::qWaitFor([&menu] { return QApplication::activePopupWidget() == &menu; }, kHangGuardMs));
    // The menu has the keyboard once the window system has given it the focus, which can come well
    // after it shows on a loaded machine; closed before that, it never had it, and the window is
    // told nothing either way.
    ASSERT_TRUE(QTest::qWaitFor([&sent] { return !sent.reasons.isEmpty(); }, kHangGuardMs));
    menu.close();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kHangGuardMs));
    // Qt gives the focus back as to a window activated anew; on a loaded machine the window reads
    // as active before that focus event has come.
    EXPECT_TRUE(QTest::qWaitFor([&sent] { return sent.reasons.size() >= 2; }, kHangGuardMs));
    qApp->removeEventFilter(&sent);
    handle->removeEventFilter(&reached);
    EXPECT_EQ(sent.reasons, (QList<Qt::FocusReason>{Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}));
    EXPECT_TRUE(reached.reasons.isEmpty()) << reached.reasons.size();
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}

// A menu's object makes an item's object once, the first time it is read; made again, the item
// reads what the application's factories make of it now (here, the menu's name as its
// description).
TEST_F(QtBridgeTest, AMenuAsksAgainForAnItemsObjectMadeAgain)
{
    QMenu menu;
    menu.setAccessibleName(QStringLiteral("「経費精算」の操作"));
    QAction *start = menu.addAction(QStringLiteral("開始"));
    QAccessibleInterface *menuObject = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_TRUE(menuObject);
    QAccessibleInterface *read = menuObject->child(0);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->text(QAccessible::Description).isEmpty()) << "Qt's own item";

    // Marked for the application's factory of menu items (which has the item made again as it
    // marks it, while a screen reader listens), and made again.
    describeFirstItemByTheMenu(&menu);
    QtInternals::makeMenuItemObjectAgain(&menu, start);
    QAccessibleInterface *item = menuObject->child(0);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(QAccessible::Description), menu.accessibleName());
    EXPECT_EQ(item, QAccessible::queryAccessibleInterface(start));
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}

namespace {

// The focus, caret and selection events of `field` as Qt sends them, in order, each handed on to
// the handlers beneath.
class QtBridgeFieldReports
{
public:
    explicit QtBridgeFieldReports(const QLineEdit *field)
    {
        s_field = field;
        s_reports.clear();
        m_previous = QtInternals::replaceAccessibilityUpdateHandler(&keep);
        s_previous = m_previous;
    }
    ~QtBridgeFieldReports() { QtInternals::replaceAccessibilityUpdateHandler(m_previous, &keep); }
    const QList<QAccessible::Event> &reports() const { return s_reports; }

private:
    static void keep(QAccessibleEvent *event)
    {
        const QAccessible::Event type = event->type();
        if (event->object() == s_field
            && (type == QAccessible::Focus || type == QAccessible::TextCaretMoved
                || type == QAccessible::TextSelectionChanged))
            s_reports << type;
        QtInternals::replaceAccessibilityUpdateHandler(s_previous, &keep);
        QAccessible::updateAccessibility(event);
        QtInternals::replaceAccessibilityUpdateHandler(&keep);
    }

    static inline const QLineEdit *s_field = nullptr;
    static inline QList<QAccessible::Event> s_reports;
    static inline QAccessible::UpdateHandler s_previous = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
};

} // namespace

// A field that takes the focus by Tab tells the bridge its caret and its selection first and its
// focus after them, within the same call: the focus that the filter of QtInternals::focusBeforeTheCaret
// (in the chain the test main installs with the application's hooks) waits for to send what it held
// back comes, and nothing is left for the turn's end (which would warn).
TEST_F(QtBridgeTest, AFieldTellsItsFocusRightAfterItsCaret)
{
    QLineEdit field(QStringLiteral("経費精算"), &window);
    window.layout()->addWidget(&field);
    field.show();
    QtBridgeFieldReports reports(&field);
    field.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(field.hasFocus());
    EXPECT_EQ(field.selectedText(), field.text());
    const QList<QAccessible::Event> told = reports.reports();
    const qsizetype focus = told.indexOf(QAccessible::Focus);
    ASSERT_GE(focus, 0) << "no focus event within the focus change";
    EXPECT_GT(focus, 0) << "no caret or selection event before it: nothing is held back";
    QCoreApplication::processEvents();
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}
