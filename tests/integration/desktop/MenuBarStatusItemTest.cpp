#include "integration/ui/MenuBarStatusItem.h"
#include "integration/ui/DesktopIntegration.h"
#include "support/EngineFixture.h"
#include "support/PrivateDesktop.h"
#include "support/QtInternalsWarnings.h"
#include "support/ScopedIconThemeSearchPaths.h"
#include "support/TrayHost.h"
#include "support/Waits.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Counts the signals that make a tray host read the exported menu again.
class MenuChanges : public QObject
{
    Q_OBJECT
public:
    int count = 0;
    MenuChanges(QDBusConnection &bus, const QString &service, const QString &path)
    {
        for (const char *signal : {"LayoutUpdated", "ItemsPropertiesUpdated"})
            bus.connect(service, path, QStringLiteral("com.canonical.dbusmenu"), QString::fromLatin1(signal), this,
                        SLOT(changed()));
    }

private Q_SLOTS:
    void changed() { ++count; }
};

// Counts a signal of the tray item as a host hears it.
class MenuBarItemSignalCount : public QObject
{
    Q_OBJECT
public:
    int count = 0;
    MenuBarItemSignalCount(QDBusConnection &bus, const QString &service, const char *signal)
    {
        bus.connect(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                    QString::fromLatin1(signal), this, SLOT(heard()));
    }

private Q_SLOTS:
    void heard() { ++count; }
};

class MenuBarStatusItemTest : public EngineFixture
{
public:
    static inline QThread *watcherThread = nullptr;
    static inline TestStatusNotifierWatcher *watcher = nullptr;

    // One watcher for the whole process: Qt decides once whether the desktop has a tray.
    static void SetUpTestSuite()
    {
        if (watcher)
            return;
        watcherThread = new QThread;
        watcherThread->start();
        watcher = new TestStatusNotifierWatcher;
        ASSERT_TRUE(registerTestWatcher(watcher, watcherThread, QStringLiteral("status-notifier-watcher")));
    }

    QtInternalsWarnings internalsWarnings; // from before the item shows
    // The icon themes the item looks its names up in: an empty folder, as run from the build, even
    // on a machine with the package installed.
    QTemporaryDir iconFolder;
    std::optional<ScopedIconThemeSearchPaths> iconPaths;
    int shown = 0;
    int quitRequests = 0;
    std::unique_ptr<DesktopIntegration> desktop;
    std::unique_ptr<TrayItemReader> tray;
    QString itemService;
    QString menuPath;
    QDBusConnection host = QDBusConnection::connectToBus(startPrivateSessionBus(), QStringLiteral("tray-host"));

    void SetUp() override
    {
        EngineFixture::SetUp();
        iconPaths.emplace(QStringList{iconFolder.path()});
        const qsizetype registeredBefore = watcher->registeredStatusNotifierItems().size();
        desktop = std::make_unique<DesktopIntegration>(
            root->day(), root->execution(), root->executionOrder(), root->compactPanelSetting(), [this] { ++shown; },
            [this] { ++quitRequests; });
        ASSERT_TRUE(QTest::qWaitFor([this] { return desktop->trayItem() != nullptr; }, kHangGuardMs));
        startDay();
        root->lifecycle().runStartupSequence();
        ASSERT_TRUE(QTest::qWaitFor(
            [registeredBefore] { return watcher->registeredStatusNotifierItems().size() > registeredBefore; },
            kHangGuardMs));
        itemService = watcher->registeredStatusNotifierItems().constLast();
        tray = std::make_unique<TrayItemReader>(itemService);
        menuPath = tray->menuPath();
        ASSERT_FALSE(menuPath.isEmpty());
    }
    void TearDown() override { desktop.reset(); }

    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments)
    {
        return tray->call(path, interface, method, arguments);
    }
    QVariant property(const QString &name) { return tray->property(name); }
    QStringList toolTip() { return tray->toolTip(); }
    QStringList menuLines() { return tray->menuLines(); }
    void click(const QString &label) { tray->click(label); }
};

} // namespace

TEST_F(MenuBarStatusItemTest, TheTrayShowsTheRunningTaskInTheToolTipAndTheMenu)
{
    EXPECT_EQ(toolTip(), (QStringList{QStringLiteral("Lumenrake"), QString()}));
    EXPECT_EQ(menuLines(),
              (QStringList{"現在、実行中のタスクはありません (disabled)", "次のタスクはありません (disabled)", "---",
                           "ミニ実行パネルを表示しない", "Lumenrakeを表示", "---", "Lumenrakeを終了"}));

    // A title with "&" shows as typed.
    TaskItem *task = addTask(QStringLiteral("R&D 資料"), 30, 0);
    addTask(QStringLiteral("Q&A"), 30, 1);
    task->setActualSeconds(700);
    root->execution().start(task);
    tick(54);
    ASSERT_TRUE(QTest::qWaitFor([this] { return toolTip().value(0) != u"Lumenrake"; }, kHangGuardMs));
    EXPECT_EQ(toolTip().value(0), QStringLiteral("R&D 資料\n12:34"));
    EXPECT_EQ(menuLines(),
              (QStringList{"実行中: R&D 資料 (disabled)", "次: Q&A (disabled)", "---", "ミニ実行パネルを表示しない",
                           "Lumenrakeを表示", "---", "Lumenrakeを終了"}));

    // The elapsed time moves every second; the exported menu is left alone, so hosts need not
    // read it again.
    MenuChanges changes(host, itemService, menuPath);
    tick(1);
    tick(3600 - 755);
    ASSERT_TRUE(QTest::qWaitFor([this] { return toolTip().value(0).endsWith(u"1:00"); }, kHangGuardMs));
    EXPECT_EQ(toolTip().value(0), QStringLiteral("R&D 資料\n1:00"));
    EXPECT_EQ(changes.count, 0);

    // An open menu keeps the values it opened with, and shows the news once closed.
    call(menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("AboutToShow"), {0});
    root->execution().stop(task);
    tick(1);
    EXPECT_EQ(toolTip().value(0), QStringLiteral("Lumenrake"));
    EXPECT_EQ(menuLines().value(0), QStringLiteral("実行中: R&D 資料 (disabled)"));
    call(menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
         {0, QStringLiteral("closed"), QVariant::fromValue(QDBusVariant(0)), 0u});
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return menuLines().value(0) == u"現在、実行中のタスクはありません (disabled)"; }, kHangGuardMs));
    EXPECT_EQ(menuLines().value(1), QStringLiteral("次: R&D 資料 (disabled)"));

    // A host that never reports the close does not freeze the menu: within a minute it follows.
    call(menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("AboutToShow"), {0});
    root->execution().start(task);
    for (int i = 0; i < 60; ++i)
        tick(1);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return menuLines().value(0) == u"実行中: R&D 資料 (disabled)"; }, kHangGuardMs));
}

// Run from the build, the item names no icon, so that every panel draws its pixels, which are
// light with a dark rim and read on a dark panel as on a light one; where the theme holds the
// symbol's icon (installed), the item names it.
TEST_F(MenuBarStatusItemTest, TheItemNamesOnlyInstalledIconsAndItsPixelsReadOnAnyPanel)
{
    EXPECT_EQ(property(QStringLiteral("IconName")).toString(), QString());
    // Qt's item does not declare the folder of the named icon's theme; it is answered all the same.
    EXPECT_EQ(property(QStringLiteral("IconThemePath")).toString(), QString());
    EXPECT_EQ(MenuBarStatusItem::trayIconName(QStringLiteral("checklist")),
              QStringLiteral("app.lumenrake.Lumenrake-checklist-symbolic"));

    const QDBusArgument pixmaps = property(QStringLiteral("IconPixmap")).value<QDBusArgument>();
    int light = 0;
    int dark = 0;
    int images = 0;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray argb;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> argb;
        pixmaps.endStructure();
        ASSERT_EQ(argb.size(), qsizetype(width) * height * 4);
        ++images;
        // ARGB in network byte order.
        for (qsizetype i = 0; i + 3 < argb.size(); i += 4) {
            if (quint8(argb[i]) < 0x80)
                continue;
            const int value = std::max({quint8(argb[i + 1]), quint8(argb[i + 2]), quint8(argb[i + 3])});
            if (value > 0xc0)
                ++light;
            else if (value < 0x50)
                ++dark;
        }
    }
    pixmaps.endArray();
    EXPECT_GE(images, 2);
    EXPECT_GT(light, 0);
    EXPECT_GT(dark, 0);

    const QString timer = QStringLiteral("app.lumenrake.Lumenrake-timer-symbolic");
    const QString installed = iconFolder.filePath(QStringLiteral("hicolor/symbolic/apps"));
    ASSERT_TRUE(QDir().mkpath(installed));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/symbols/timer.svg"), installed + u'/' + timer + QStringLiteral(".svg")));
    TaskItem *task = addTask(QStringLiteral("資料"), 30, 0);
    root->execution().start(task);
    tick(1);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !property(QStringLiteral("IconName")).toString().isEmpty(); }, kHangGuardMs));
    EXPECT_EQ(property(QStringLiteral("IconName")).toString(), timer);
    EXPECT_EQ(property(QStringLiteral("IconThemePath")).toString(), iconFolder.path());
    EXPECT_TRUE(internalsWarnings.said().isEmpty()) << internalsWarnings.said().join(u'\n').toStdString();
}

// A host may read every property at once rather than one by one: it is told the same, the folder of
// the named icon's theme included, and still hears the item change.
TEST_F(MenuBarStatusItemTest, ReadingEveryPropertyAtOnceGivesWhatEachReadGives)
{
    const QString timer = QStringLiteral("app.lumenrake.Lumenrake-timer-symbolic");
    const QString installed = iconFolder.filePath(QStringLiteral("hicolor/symbolic/apps"));
    ASSERT_TRUE(QDir().mkpath(installed));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/symbols/timer.svg"), installed + u'/' + timer + QStringLiteral(".svg")));
    MenuBarItemSignalCount newIcons(host, itemService, "NewIcon");
    TaskItem *task = addTask(QStringLiteral("資料"), 30, 0);
    root->execution().start(task);
    tick(1);
    ASSERT_TRUE(QTest::qWaitFor([this, &timer] { return property(QStringLiteral("IconName")).toString() == timer; },
                                kHangGuardMs));
    ASSERT_TRUE(QTest::qWaitFor([&newIcons] { return newIcons.count > 0; }, kHangGuardMs));

    const QDBusMessage reply = call(QStringLiteral("/StatusNotifierItem"),
                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                                    {QStringLiteral("org.kde.StatusNotifierItem")});
    const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().value(0).value<QDBusArgument>());
    EXPECT_EQ(all.value(QStringLiteral("IconThemePath")).toString(), iconFolder.path())
        << QStringList(all.keys()).join(u' ').toStdString();
    for (const char *name : {"Category", "Id", "Title", "Status", "IconName", "IconThemePath", "ItemIsMenu", "Menu",
                             "OverlayIconName", "AttentionIconName", "AttentionMovieName"}) {
        SCOPED_TRACE(name);
        const QString key = QString::fromLatin1(name);
        ASSERT_TRUE(all.contains(key));
        EXPECT_EQ(all.value(key), property(key));
    }
    // The rest (the pictures and the tool tip) are there too, each one that Get answers.
    for (const char *name : {"IconPixmap", "OverlayIconPixmap", "AttentionIconPixmap", "ToolTip"})
        EXPECT_TRUE(all.contains(QString::fromLatin1(name))) << name;
    for (auto it = all.begin(); it != all.end(); ++it)
        EXPECT_TRUE(property(it.key()).isValid()) << it.key().toStdString();
    EXPECT_TRUE(internalsWarnings.said().isEmpty()) << internalsWarnings.said().join(u'\n').toStdString();
}

// Titles show in the exported menu exactly as typed, whatever "_" and "&" they hold: a tray reads
// "_" as a mnemonic's mark and Qt turns the first "&" into one.

TEST_F(MenuBarStatusItemTest, TitlesWithUnderscoresAndAmpersandsShowAsTyped)
{
    const QString running = QStringLiteral("fix_bug R&D");
    const QString next = QStringLiteral("_a & b__c && d_");
    TaskItem *task = addTask(running, 30, 0);
    addTask(next, 30, 1);
    root->execution().start(task);
    tick(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return menuLines().value(0) != u"現在、実行中のタスクはありません (disabled)"; }, kHangGuardMs));
    EXPECT_EQ(menuLines().mid(0, 2),
              (QStringList{QStringLiteral("実行中: ") + running + QStringLiteral(" (disabled)"),
                           QStringLiteral("次: ") + next + QStringLiteral(" (disabled)")}));
}

TEST_F(MenuBarStatusItemTest, TheMenuTogglesThePanelSettingBringsTheWindowForwardAndQuits)
{
    click(QStringLiteral("ミニ実行パネルを表示しない"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return root->settings().compactPanelDisplayMode() == u"off"; }, kHangGuardMs));
    tick(1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return menuLines().value(3) == u"ミニ実行パネルを表示する"; }, kHangGuardMs));

    click(QStringLiteral("ミニ実行パネルを表示する"));
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return root->settings().compactPanelDisplayMode() == u"runningOnly"; }, kHangGuardMs));

    EXPECT_EQ(shown, 0);
    click(QStringLiteral("Lumenrakeを表示"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return shown == 1; }, kHangGuardMs));
    // So does a click on the item itself.
    call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
         QStringLiteral("Activate"), {0, 0});
    ASSERT_TRUE(QTest::qWaitFor([this] { return shown == 2; }, kHangGuardMs));

    // The last entry quits, and only it does.
    EXPECT_EQ(quitRequests, 0);
    click(QStringLiteral("Lumenrakeを終了"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return quitRequests == 1; }, kHangGuardMs));
    EXPECT_EQ(shown, 2);
}

// At launch, without a watcher yet, or with one that answers late.
class TrayAtLaunchTest : public EngineFixture
{
public:
    QThread thread;
    TestStatusNotifierWatcher *watcher = nullptr;
    QSemaphore hold; // keeps the watcher's thread from answering while the test wants it silent
    std::unique_ptr<DesktopIntegration> desktop;

    void SetUp() override
    {
        EngineFixture::SetUp();
        thread.start();
        watcher = new TestStatusNotifierWatcher;
    }
    void TearDown() override
    {
        desktop.reset();
        hold.release();
        watcher->deleteLater();
        thread.quit();
        thread.wait();
    }
};

// A watcher that owns its name but does not answer holds up neither the desktop integration nor the
// first window: the tray is decided later, and meanwhile there is no item. The watcher answers only
// once the window has shown, and its answer is still taken. A question that waited for the answer
// could not end before it came, since only the shown window lets the watcher answer: it would run
// out (the bus's timeout), and the window would show without the tray it then never learns of.
TEST_F(TrayAtLaunchTest, AWatcherThatAnswersLateDelaysNeitherTheWindowNorItsItem)
{
    ASSERT_TRUE(registerTestWatcher(watcher, &thread, QStringLiteral("silent-watcher")));
    QMetaObject::invokeMethod(watcher, [this] { hold.acquire(); });
    desktop = std::make_unique<DesktopIntegration>(root->day(), root->execution(), root->executionOrder(),
                                                   root->compactPanelSetting(), [] {});
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    EXPECT_EQ(desktop->trayItem(), nullptr);

    hold.release();
    EXPECT_TRUE(QTest::qWaitFor([this] { return desktop->trayItem() != nullptr; }, kHangGuardMs));
}

// A panel that starts after the application still gets the item, registered with its watcher; the
// item goes with the watcher and comes back with the next one.
TEST_F(TrayAtLaunchTest, AWatcherThatAppearsAfterLaunchGetsTheItem)
{
    desktop = std::make_unique<DesktopIntegration>(root->day(), root->execution(), root->executionOrder(),
                                                   root->compactPanelSetting(), [] {});
    startDay();
    root->lifecycle().runStartupSequence();
    QTest::qWait(200); // a short wait: the first question (no watcher yet) is answered at once
    EXPECT_EQ(desktop->trayItem(), nullptr);

    ASSERT_TRUE(registerTestWatcher(watcher, &thread, QStringLiteral("late-watcher")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !watcher->registeredStatusNotifierItems().isEmpty(); }, kHangGuardMs));
    EXPECT_NE(desktop->trayItem(), nullptr);

    unregisterTestWatcher(watcher, QStringLiteral("late-watcher"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return desktop->trayItem() == nullptr; }, kHangGuardMs));

    QMetaObject::invokeMethod(
        watcher,
        [] {
            QDBusConnection bus(QStringLiteral("late-watcher"));
            bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([this] { return watcher->registeredStatusNotifierItems().size() == 2; }, kHangGuardMs));
    EXPECT_NE(desktop->trayItem(), nullptr);
}

#include "MenuBarStatusItemTest.moc"
