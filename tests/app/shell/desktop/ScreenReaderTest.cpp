#include "app/shell/SidebarModel.h"
#include "app/shell/ui/MainWindow.h"
#include "app/today/TodaySections.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodayPane.h"
#include "app/today/ui/TodaySection.h"
#include "integration/ui/DesktopIntegration.h"
#include "kit/WindowState.h"
#include "review/ui/DisclosureSection.h"
#include "review/ui/ReviewHistoryList.h"
#include "review/ui/ReviewHistoryView.h"
#include "settings/ui/SentryFeedbackView.h"
#include "settings/ui/SettingsSheet.h"
#include "support/BusyDay.h"
#include "support/PrivateDesktop.h"
#include "support/SettingsSheetServices.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"
#include "transfer/ArchiveExport.h"
#include "transfer/BackupFolder.h"
#include "transfer/ImportScripts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <future>
#include <memory>
#include <optional>
#include <utility>

// The window as a screen reader meets it: read over a real accessibility bus by an AT-SPI client
// in a process of its own (tests/support/AtspiProbe.cpp), not through the accessible interfaces
// inside this process, since Qt's bridge drops some of what they say on the way.
namespace {

// One object of the accessibility tree, as the probe reports it.
struct AccessibleObject
{
    QString path;
    QString role;
    QString name;
    QString description;
    QStringList states;
    QStringList labelledBy;
    bool hasText = false;
    QString text;
    // Its index in its parent and its number of children, as the application answers them.
    int index = -1;
    int childCount = 0;
};

// The interactive roles: what a user operates, as AT-SPI names the roles of Qt's controls.
bool isInteractive(const AccessibleObject &object)
{
    static const QSet<QString> roles{QStringLiteral("push button"), QStringLiteral("toggle button"),
                                     QStringLiteral("check box"),   QStringLiteral("radio button"),
                                     QStringLiteral("combo box"),   QStringLiteral("spin button"),
                                     QStringLiteral("slider"),      QStringLiteral("text"),
                                     QStringLiteral("entry"),       QStringLiteral("password text")};
    return roles.contains(object.role) && object.states.contains(QStringLiteral("showing"))
        && (object.role != QStringLiteral("text") || object.states.contains(QStringLiteral("editable")));
}

QStringList strings(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out << v.toString();
    return out;
}

// The AT-SPI client: asks for this process's tree and collects every event it hears.
class ScreenReader
{
public:
    // Ends the reader at once: waiting for it to quit could wait for an answer from this process,
    // which would be blocked waiting.
    ~ScreenReader()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kHangGuardMs);
        }
    }

    ::testing::AssertionResult start()
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(ATSPI_PROBE_PATH));
        if (!QTest::qWaitFor([this] { return m_ready || m_process.state() == QProcess::NotRunning; }, kHangGuardMs)
            || !m_ready)
            return ::testing::AssertionFailure() << "the AT-SPI probe did not start";
        return ::testing::AssertionSuccess();
    }

    // The showing objects of this process's application; empty when it is not on the bus (yet).
    QList<AccessibleObject> tree()
    {
        m_tree.clear();
        m_treeDone = false;
        m_process.write(QStringLiteral("tree %1\n").arg(QCoreApplication::applicationPid()).toUtf8());
        // A tree of a few hundred objects is thousands of calls answered by this process: an event
        // loop of its own answers each at once (QTest::qWaitFor would rest between them).
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(180000);
        m_treeLoop = &loop;
        if (!m_treeDone)
            loop.exec();
        m_treeLoop = nullptr;
        EXPECT_TRUE(m_treeDone) << "the AT-SPI probe did not finish the tree";
        return m_tree;
    }

    // Does the first action of this process's object of `role` named `name` over the bus, the way
    // a screen reader's user presses a control (Orca's activation, AT-SPI doAction): it reaches a
    // widget beneath a modal box. False when the reader found no such object to press.
    bool press(const QString &role, const QString &name)
    {
        m_pressed.reset();
        m_process.write(
            QStringLiteral("press %1\t%2\t%3\n").arg(QCoreApplication::applicationPid()).arg(role, name).toUtf8());
        // Finding the object asks this process about every object on the way.
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(180000);
        m_treeLoop = &loop;
        if (!m_pressed)
            loop.exec();
        m_treeLoop = nullptr;
        EXPECT_TRUE(m_pressed.has_value()) << "the AT-SPI probe did not answer the press";
        return m_pressed.value_or(false);
    }

    // The events heard so far from this process.
    const QList<QJsonObject> &events() const { return m_events; }

    // The index of the first event from an object of this process named `name`, or -1.
    qsizetype firstNamed(const QString &name) const
    {
        for (qsizetype i = 0; i < m_events.size(); ++i)
            if (m_events[i].value(QStringLiteral("name")).toString() == name)
                return i;
        return -1;
    }

    // Waits until an event from an object of this process named `name` comes.
    bool hears(const QString &name)
    {
        return QTest::qWaitFor([this, name] { return firstNamed(name) >= 0; }, kHangGuardMs);
    }

private:
    void readLines()
    {
        m_buffer += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QJsonObject line = QJsonDocument::fromJson(m_buffer.left(end)).object();
            m_buffer.remove(0, end + 1);
            if (line.contains(QStringLiteral("ready"))) {
                m_ready = true;
            } else if (line.contains(QStringLiteral("pressed"))) {
                m_pressed = line.value(QStringLiteral("pressed")).toBool();
                if (m_treeLoop)
                    m_treeLoop->quit();
            } else if (line.contains(QStringLiteral("end"))) {
                m_treeDone = true;
                if (m_treeLoop)
                    m_treeLoop->quit();
            } else if (line.contains(QStringLiteral("event"))) {
                if (line.value(QStringLiteral("pid")).toInteger() == QCoreApplication::applicationPid())
                    m_events << line;
            } else {
                AccessibleObject object;
                object.path = line.value(QStringLiteral("path")).toString();
                object.role = line.value(QStringLiteral("role")).toString();
                object.name = line.value(QStringLiteral("name")).toString();
                object.description = line.value(QStringLiteral("description")).toString();
                object.states = strings(line.value(QStringLiteral("states")));
                object.labelledBy = strings(line.value(QStringLiteral("labelledBy")));
                object.hasText = line.contains(QStringLiteral("text"));
                object.text = line.value(QStringLiteral("text")).toString();
                object.index = line.value(QStringLiteral("index")).toInt(-1);
                object.childCount = line.value(QStringLiteral("childCount")).toInt();
                m_tree << object;
            }
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    bool m_ready = false;
    bool m_treeDone = false;
    std::optional<bool> m_pressed;
    QEventLoop *m_treeLoop = nullptr;
    QList<AccessibleObject> m_tree;
    QList<QJsonObject> m_events;
};

class ScreenReaderTest : public WindowFixture
{
public:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The services the settings sheet works over: a notification center the test answers.
        services.install(*this);
        ASSERT_TRUE(startPrivateAccessibilityBus());
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"));
            },
            kHangGuardMs));
        ASSERT_TRUE(reader.start());
        fillABusyDay(*this);
        showWindow();
        window->setNotificationManager(services.notifications.get());
        // The window is on the bus once the reader finds its frame.
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return !objectsNamed(QStringLiteral("Lumenrake")).isEmpty(); }, kHangGuardMs));
    }

    QList<AccessibleObject> objectsNamed(const QString &name)
    {
        QList<AccessibleObject> out;
        for (const AccessibleObject &object : reader.tree())
            if (object.name == name)
                out << object;
        return out;
    }

    // Goes to a sidebar destination the way a user does, by a click on its row.
    void visit(TodaySidebarItem item)
    {
        auto *row = window->findChild<QWidget *>(QStringLiteral("sidebar.row.") + SidebarModel::rawValue(item));
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton);
        settle();
    }

    // Exports from now on go to `path`, chosen at once in place of the file chooser, and are
    // written on a worker thread as the application's are.
    void exportInTheBackgroundTo(const QString &path)
    {
        struct ExportTo : ArchiveSaveDialog
        {
            QString path;
            std::optional<QString> chooseSaveFile(const SaveFileRequest &) override { return path; }
        };
        auto dialog = std::make_unique<ExportTo>();
        dialog->path = path;
        root->archiveExport().setSaveDialog(std::move(dialog));
        root->archiveExport().setInBackground(true);
    }

    // Opens a sheet and waits until it is on screen; nothing when it did not open.
    QDialog *openSheet(void (WindowState::*show)(bool))
    {
        ((*windowState).*show)(true);
        settle();
        QDialog *sheet = window->openSheet();
        return sheet && QTest::qWaitForWindowExposed(sheet, kHangGuardMs) ? sheet : nullptr;
    }

    // Every interactive object has a name, and no two of one window and role share one: each
    // names its control and, in a row, whose it is. The toolbar aside, which repeats the selected row's
    // commands.
    void expectEveryControlNamedOnce(const QList<AccessibleObject> &tree, const char *screen)
    {
        QHash<QString, QString> roles;
        for (const AccessibleObject &object : tree)
            roles.insert(object.path, object.role);
        const auto inToolbar = [&roles](QString path) {
            for (; !path.isEmpty(); path.truncate(path.lastIndexOf(u'/')))
                if (roles.value(path) == QStringLiteral("tool bar"))
                    return true;
            return false;
        };
        QHash<QString, QString> seen;
        for (const AccessibleObject &object : tree) {
            if (!isInteractive(object) || inToolbar(object.path))
                continue;
            EXPECT_FALSE(object.name.trimmed().isEmpty())
                << screen << ": " << object.role.toStdString() << " at " << object.path.toStdString();
            if (object.name.isEmpty())
                continue;
            const QString window = object.path.section(u'/', 1, 1);
            const QString key = window + u' ' + object.role + u' ' + object.name;
            EXPECT_FALSE(seen.contains(key)) << screen << ": \"" << object.name.toStdString() << "\" names both "
                                             << seen.value(key).toStdString() << " and " << object.path.toStdString();
            seen.insert(key, object.path);
        }
    }

    static const AccessibleObject *find(const QList<AccessibleObject> &tree, const QString &role, const QString &name)
    {
        for (const AccessibleObject &object : tree)
            if (object.role == role && object.name == name)
                return &object;
        return nullptr;
    }

    // The value shown under `heading` reads as "heading, value": labelled by the heading, with the
    // value as its text.
    static void expectValueUnder(const QList<AccessibleObject> &tree, const QString &heading, const QString &value)
    {
        for (const AccessibleObject &object : tree) {
            if (!object.labelledBy.contains(heading))
                continue;
            EXPECT_TRUE(object.hasText) << heading.toStdString();
            EXPECT_EQ(object.text, value) << heading.toStdString();
            EXPECT_EQ(object.name, value) << heading.toStdString();
            return;
        }
        ADD_FAILURE() << "nothing is labelled by " << heading.toStdString();
    }

    // Shows marks, labels of their own under `parent`, until the reader hears one (its wish for
    // events reaches the window on its own time), and returns where the events after it begin.
    // The reader asks for an object's name when an event comes, so a mark is never renamed: each
    // is a new object. Later events of a mark are named after it (see isMark).
    qsizetype listenFrom(QWidget *parent)
    {
        for (QDeadlineTimer guard(kHangGuardMs); !guard.hasExpired();) {
            const QString mark = QStringLiteral("mark-%1").arg(++m_marks);
            (new QLabel(mark, parent))->show();
            // A short wait: a mark shown before the wish arrived is never heard, so the next one
            // is shown rather than waiting on for this one.
            if (QTest::qWaitFor([&] { return reader.firstNamed(mark) >= 0; }, 3000))
                return reader.firstNamed(mark) + 1;
        }
        ADD_FAILURE() << "the reader hears nothing";
        return 0;
    }
    static bool isMark(const QJsonObject &event)
    {
        return event.value(QStringLiteral("name")).toString().startsWith(QStringLiteral("mark-"));
    }

    // Whether a notification named `name` came into view after event `start`: what Orca speaks.
    bool spoken(qsizetype start, const QString &name)
    {
        return QTest::qWaitFor(
            [&] {
                for (qsizetype i = start; i < reader.events().size(); ++i) {
                    const QJsonObject &event = reader.events()[i];
                    if (event.value(QStringLiteral("event")).toString()
                            == QStringLiteral("object:state-changed:showing")
                        && event.value(QStringLiteral("detail1")).toInt() == 1
                        && event.value(QStringLiteral("role")).toString() == QStringLiteral("notification")
                        && event.value(QStringLiteral("name")).toString() == name)
                        return true;
                }
                return false;
            },
            kHangGuardMs);
    }

    // Whether an event of `type` (detail1 `detail`) from an object of `role` named `name` came after
    // event `start`, waiting for it a while.
    bool heard(qsizetype start, const QString &type, int detail, const QString &role, const QString &name)
    {
        return QTest::qWaitFor([&] { return cameAlready(start, type, detail, role, name); }, kHangGuardMs);
    }
    // The same, without waiting.
    bool cameAlready(qsizetype start, const QString &type, int detail, const QString &role, const QString &name)
    {
        for (qsizetype i = start; i < reader.events().size(); ++i) {
            const QJsonObject &event = reader.events()[i];
            if (event.value(QStringLiteral("event")).toString() == type
                && event.value(QStringLiteral("detail1")).toInt() == detail
                && event.value(QStringLiteral("role")).toString() == role
                && event.value(QStringLiteral("name")).toString() == name)
                return true;
        }
        return false;
    }

    TodayPane *todayPane() const { return window->findChild<TodayPane *>(); }

    // The keyboard focus in the Today list, the window active as a user has it.
    ::testing::AssertionResult focusTheTodayList()
    {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get(), kHangGuardMs))
            return ::testing::AssertionFailure() << "the window did not become active";
        todayPane()->list()->setFocus(Qt::TabFocusReason);
        settle();
        if (!todayPane()->list()->hasFocus())
            return ::testing::AssertionFailure() << "the list did not take the focus";
        return ::testing::AssertionSuccess();
    }

    // The row of the selected task, in the timeline or an open section.
    TaskRow *selectedRow() const
    {
        const std::optional<QUuid> id = root->day().selectedTaskID();
        if (!id)
            return nullptr;
        for (TaskRow *row : window->findChildren<TaskRow *>())
            if (row->taskID() == *id && row->isVisible())
                return row;
        return nullptr;
    }

    void TearDown() override
    {
        WindowFixture::TearDown();
        services.uninstall(*this);
        root.reset();
    }

    SettingsSheetServices services;
    ScreenReader reader;
    int m_marks = 0;
};

} // namespace

TEST_F(ScreenReaderTest, TodayRowsAndTheToolbarNameTheirControls)
{
    QList<AccessibleObject> tree = reader.tree();
    expectEveryControlNamedOnce(tree, "today");
    // The running task's row offers to stop it, the others to start or resume theirs.
    EXPECT_TRUE(find(tree, QStringLiteral("push button"), QStringLiteral("「企画書のドラフトを書く」を停止")));
    EXPECT_TRUE(find(tree, QStringLiteral("push button"), QStringLiteral("「四半期の振り返り資料をまとめる」を再開")));
    EXPECT_TRUE(find(tree, QStringLiteral("push button"), QStringLiteral("「経費精算」を開始")));
    EXPECT_TRUE(find(tree, QStringLiteral("push button"), QStringLiteral("「経費精算」のその他")));

    // The toolbar's button is named by what it does now.
    const auto toolbarButtons = [this] {
        QStringList names;
        for (const AccessibleObject &object : reader.tree())
            if (object.path.startsWith(QStringLiteral("/0/0/")) && object.role == QStringLiteral("push button"))
                names << object.name;
        return names;
    };
    root->day().setSelectedTaskID(taskNamed(QStringLiteral("企画書のドラフトを書く"))->id());
    settle();
    QStringList names = toolbarButtons();
    EXPECT_TRUE(names.contains(QStringLiteral("停止"))) << names.join(u' ').toStdString();
    root->day().setSelectedTaskID(taskNamed(QStringLiteral("経費精算"))->id());
    settle();
    names = toolbarButtons();
    EXPECT_TRUE(names.contains(QStringLiteral("開始"))) << names.join(u' ').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("停止"))) << names.join(u' ').toStdString();
}

TEST_F(ScreenReaderTest, PlanningSheetReadsItsFiguresAndNamesItsFields)
{
    QDialog *sheet = openSheet(&WindowState::setShowingPlan);
    ASSERT_TRUE(sheet);
    const QList<AccessibleObject> tree = reader.tree();
    expectEveryControlNamedOnce(tree, "plan");
    for (int i = 0; i < 3; ++i) {
        auto *value = sheet->findChild<QLabel *>(QStringLiteral("planning.capacity.metric%1").arg(i));
        ASSERT_TRUE(value);
        ASSERT_FALSE(value->text().isEmpty());
        const QString heading = QStringList{QStringLiteral("今から使える時間"), QStringLiteral("タスクの見積"),
                                            QStringLiteral("予測終了")}[i];
        expectValueUnder(tree, heading, value->text());
    }
    EXPECT_TRUE(find(tree, QStringLiteral("text"), QStringLiteral("見積もり（分）")));
    EXPECT_FALSE(find(tree, QStringLiteral("text"), QStringLiteral("空なら25")));
}

TEST_F(ScreenReaderTest, ReviewSheetReadsEachTasksChoice)
{
    QDialog *sheet = openSheet(&WindowState::setShowingReview);
    ASSERT_TRUE(sheet);
    const QList<QComboBox *> pickers = sheet->findChildren<QComboBox *>(QStringLiteral("review.row.disposition"));
    ASSERT_GE(pickers.size(), 2);
    auto *handling = sheet->findChild<DisclosureSection *>(QStringLiteral("review.taskHandling"));
    ASSERT_TRUE(handling);
    handling->setExpanded(true);
    // One row's choice changed, so that the rows do not all read the same. The new choice goes out
    // as the picker's new text, which a screen reader speaks.
    const qsizetype start = listenFrom(sheet);
    pickers.front()->setCurrentIndex(1);
    settle();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (qsizetype i = start; i < reader.events().size(); ++i) {
                const QJsonObject &event = reader.events()[i];
                if (event.value(QStringLiteral("event")).toString() == QStringLiteral("object:text-changed:insert")
                    && event.value(QStringLiteral("role")).toString() == QStringLiteral("combo box")
                    && event.value(QStringLiteral("data")).toString() == pickers.front()->currentText())
                    return true;
            }
            return false;
        },
        kHangGuardMs));
    const QList<AccessibleObject> tree = reader.tree();
    expectEveryControlNamedOnce(tree, "review");
    int read = 0;
    for (const AccessibleObject &object : tree) {
        if (object.role != QStringLiteral("combo box") || !object.name.endsWith(QStringLiteral("の扱い")))
            continue;
        // Named after the task, the choice is its text: "…の扱い, 明日へ送る".
        bool matched = false;
        for (QComboBox *picker : pickers)
            matched = matched || (picker->accessibleName() == object.name && picker->currentText() == object.text);
        EXPECT_TRUE(object.hasText) << object.name.toStdString();
        EXPECT_TRUE(matched) << object.name.toStdString() << " reads " << object.text.toStdString();
        ++read;
    }

    EXPECT_EQ(read, pickers.size());
}

TEST_F(ScreenReaderTest, ReviewHistoryReadsTheSavedNotes)
{
    visit(TodaySidebarItem::review);
    const QList<AccessibleObject> tree = reader.tree();
    expectEveryControlNamedOnce(tree, "review history");
    expectValueUnder(tree, QStringLiteral("この日にわかったこと"),
                     QStringLiteral("午後の会議が延びて、資料作成が後ろにずれた。見積は少し長めに取る。"));
}

TEST_F(ScreenReaderTest, PickersAreNamedByTheirLabelAndReadTheirChoice)
{
    QDialog *sheet = openSheet(&WindowState::setShowingSettings);
    ASSERT_TRUE(sheet);
    auto *panelMode = sheet->findChild<QComboBox *>(QStringLiteral("settings.panelMode"));
    ASSERT_TRUE(panelMode);
    QList<AccessibleObject> tree = reader.tree();
    expectEveryControlNamedOnce(tree, "settings");
    const AccessibleObject *picker = find(tree, QStringLiteral("combo box"), QStringLiteral("ミニ実行パネル"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->text, panelMode->currentText());
    windowState->setShowingSettings(false);
    settle();

    visit(TodaySidebarItem::routines);
    tree = reader.tree();
    expectEveryControlNamedOnce(tree, "routines");
    EXPECT_TRUE(find(tree, QStringLiteral("push button"), QStringLiteral("経費精算を削除")));
    const AccessibleObject *recurrence = find(tree, QStringLiteral("combo box"), QStringLiteral("経費精算の繰り返し"));
    ASSERT_TRUE(recurrence);
    EXPECT_FALSE(recurrence->text.isEmpty());

    // The backlog's inspector, opened on an item of the project "新製品ローンチ".
    visit(TodaySidebarItem::backlog);
    QWidget *item = nullptr;
    for (QWidget *row : window->findChildren<QWidget *>())
        if (!item && row->objectName().startsWith(QStringLiteral("row.backlog.")) && row->isVisible())
            item = row;
    ASSERT_TRUE(item);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(item->width() / 2, 6));
    settle();
    tree = reader.tree();
    expectEveryControlNamedOnce(tree, "backlog");
    const AccessibleObject *project = find(tree, QStringLiteral("combo box"), QStringLiteral("プロジェクト"));
    ASSERT_TRUE(project);
    EXPECT_EQ(project->text, QStringLiteral("新製品ローンチ"));

    // The task inspector's recurrence picker, on a task made from a daily routine.
    visit(TodaySidebarItem::today);
    TaskItem *routineTask = taskNamed(QStringLiteral("経費精算"));
    ASSERT_TRUE(routineTask);
    root->day().setSelectedTaskID(routineTask->id());
    windowState->setInspectorVisible(true);
    settle();
    auto *repeat = window->findChild<QComboBox *>(QStringLiteral("inspector.form.recurrence"));
    ASSERT_TRUE(repeat);
    tree = reader.tree();
    const AccessibleObject *taskRecurrence = find(tree, QStringLiteral("combo box"), QStringLiteral("繰り返し"));
    ASSERT_TRUE(taskRecurrence);
    EXPECT_EQ(taskRecurrence->text, repeat->currentText());
}

// With the planning sheet open and nothing changing, the window's ticks send nothing over the
// bus. Two marks shown on the sheet before and after the ticks bound the events the ticks caused:
// the bus keeps one sender's signals in order.
TEST_F(ScreenReaderTest, IdleTicksSendNoEvents)
{
    // Nothing runs, and ten seconds stay within one minute: no text on screen changes.
    root->execution().stop(taskNamed(QStringLiteral("企画書のドラフトを書く")));
    QDialog *sheet = openSheet(&WindowState::setShowingPlan);
    ASSERT_TRUE(sheet);
    ASSERT_FALSE(reader.tree().isEmpty());
    // A first tick brings the screens up to date with the stopped task.
    tick(1);
    settle();
    const qsizetype start = listenFrom(sheet);
    for (int second = 0; second < 10; ++second) {
        tick(1);
        settle();
    }
    const qsizetype end = listenFrom(sheet) - 1;
    QStringList between;
    for (qsizetype i = start; i < end; ++i) {
        const QJsonObject &event = reader.events()[i];
        // What a tick could resend: names, descriptions and texts (focus moves as the window
        // manager lets it, whenever that is).
        const QString type = event.value(QStringLiteral("event")).toString();
        if (isMark(event)
            || (!type.startsWith(QStringLiteral("object:property-change:accessible-"))
                && !type.startsWith(QStringLiteral("object:text-changed"))))
            continue;
        between << type + u' ' + event.value(QStringLiteral("role")).toString() + u' '
                + event.value(QStringLiteral("name")).toString();
    }
    EXPECT_TRUE(between.isEmpty()) << between.join(u'\n').toStdString();
}

TEST_F(ScreenReaderTest, ToastsAndTheInterruptionQuestionAreSpoken)
{
    const qsizetype start = listenFrom(window.get());
    windowState->showFeedback(QStringLiteral("「経費精算」を明日へ送りました"));
    settle();
    EXPECT_TRUE(spoken(start, QStringLiteral("「経費精算」を明日へ送りました")));
    // A newer message replaces the one on screen and is spoken too.
    windowState->showFeedback(QStringLiteral("バックアップを作成しました"));
    settle();
    EXPECT_TRUE(spoken(start, QStringLiteral("バックアップを作成しました")));

    // A call interrupts the running task; once it ends, the window asks about the way back.
    TaskItem *call = root->interruptions().addInterruptionAndStart(QStringLiteral("電話"), QStringLiteral("5"));
    ASSERT_TRUE(call);
    tick(60);
    root->execution().stop(call);
    tick(1);
    settle();
    EXPECT_TRUE(spoken(start, QStringLiteral("「企画書のドラフトを書く」に戻りますか？")));
}

TEST_F(ScreenReaderTest, TheSettingsSheetsMessagesAreSpoken)
{
    auto *sheet = qobject_cast<SettingsSheet *>(openSheet(&WindowState::setShowingSettings));
    ASSERT_TRUE(sheet);
    const qsizetype start = listenFrom(sheet);

    // The outcome of a backup, in the line that also says how an import went.
    auto *backup = sheet->findChild<QPushButton *>(QStringLiteral("settings.backup"));
    ASSERT_TRUE(backup);
    backup->click();
    settle();
    ASSERT_FALSE(sheet->transferMessageLabel()->text().isEmpty());
    EXPECT_TRUE(spoken(start, sheet->transferMessageLabel()->text()));

    // Notifications refused by the desktop.
    services.center.state = NotificationAuthorizationState::notDetermined;
    services.center.permissionAnswer = false;
    sheet->notificationSwitch()->click();
    settle();
    services.center.answerAll();
    settle();
    EXPECT_TRUE(spoken(start, NotificationManager::kNotAllowedMessage));
}

// While an import holds the store, a screen reader's press on a row's start button (which reaches
// the window beneath the import's box over the bus) finds it unavailable and changes nothing; once
// the import is over the same press starts the task.
TEST_F(ScreenReaderTest, APressDuringAnImportIsRefusedAndRecordsNothing)
{
    ScopedDataHome home;
    TaskItem *expenses = taskNamed(QStringLiteral("経費精算"));
    TaskItem *mail = taskNamed(QStringLiteral("メール返信"));
    ASSERT_TRUE(expenses && mail);
    const QString status = expenses->statusRaw();
    const std::size_t entries = entriesOf(expenses).size();
    const std::size_t open = root->day().index.openEntries().size();
    ASSERT_TRUE(root->modelContext().save());

    // An archive that renames "メール返信", imported in the background and held before it writes.
    TaskRecord record = TaskRecord::fromModel(*mail);
    record.title = QStringLiteral("メールの返信");
    HeldImport import(root->archiveImport());
    const std::optional<QString> failed = import.start(record, dir.filePath(QStringLiteral("archive.json")),
                                                       clock.current());
    ASSERT_EQ(failed, std::nullopt) << failed->toStdString();
    ASSERT_TRUE(root->modelContext().savesHeld());
    ASSERT_TRUE(window->importBlock());
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->importBlock()->isVisible(); }, kHangGuardMs));
    settle();

    const QString start = QStringLiteral("「経費精算」を開始");
    QList<AccessibleObject> tree = reader.tree();
    const AccessibleObject *button = find(tree, QStringLiteral("push button"), start);
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->states.contains(QStringLiteral("enabled"))) << "the start button reads as available";
    reader.press(QStringLiteral("push button"), start);
    // A press carried out would start the task at once or after the button's short animation: a
    // short wait, to show that it does not.
    EXPECT_FALSE(QTest::qWaitFor([&] { return expenses->statusRaw() != status; }, 1000));
    EXPECT_EQ(entriesOf(expenses).size(), entries);
    EXPECT_EQ(root->day().index.openEntries().size(), open);
    EXPECT_FALSE(root->modelContext().hasChanges());

    import.letItWrite();
    root->archiveImport().job()->waitForFinished();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !root->modelContext().savesHeld() && !window->importBlock(); }, kHangGuardMs));
    settle();
    EXPECT_TRUE(taskNamed(QStringLiteral("メールの返信")));
    expenses = taskNamed(QStringLiteral("経費精算"));
    ASSERT_TRUE(expenses);
    EXPECT_EQ(expenses->statusRaw(), status);
    EXPECT_EQ(entriesOf(expenses).size(), entries);
    EXPECT_EQ(root->day().index.openEntries().size(), open);

    // The same press, once the import is over, starts it.
    tree = reader.tree();
    button = find(tree, QStringLiteral("push button"), start);
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->states.contains(QStringLiteral("enabled")));
    EXPECT_TRUE(reader.press(QStringLiteral("push button"), start));
    EXPECT_TRUE(QTest::qWaitFor([&] { return expenses->isRunning(); }, kHangGuardMs));
}

// The settings sheet's message line says how an export ended in place of the export's progress; a
// screen reader that keeps what the bus told it must be told the new text itself, not only that a
// name changed (Qt 6.4's bridge leaves the name out of that event).
TEST_F(ScreenReaderTest, AChangedMessageLineCarriesItsNewTextToTheBus)
{
    // A folder that is not there: the export builds its archive, then cannot write the file.
    exportInTheBackgroundTo(dir.filePath(QStringLiteral("ない/archive.json")));
    auto *sheet = qobject_cast<SettingsSheet *>(openSheet(&WindowState::setShowingSettings));
    ASSERT_TRUE(sheet);
    QLabel *line = sheet->transferMessageLabel();
    const qsizetype start = listenFrom(sheet);

    // First an outcome on screen, then the export's, which replaces it.
    auto *backup = sheet->findChild<QPushButton *>(QStringLiteral("settings.backup"));
    auto *exportButton = sheet->findChild<QPushButton *>(QStringLiteral("settings.export"));
    ASSERT_TRUE(backup && exportButton);
    backup->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->isVisible() && !line->text().isEmpty(); }, kHangGuardMs));
    const QString before = line->text();
    exportButton->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return line->isVisible() && line->text().startsWith(QStringLiteral("書き出せませんでした: ")); },
        kHangGuardMs));
    const QString failed = line->text();
    ASSERT_NE(failed, before);

    // The new text came over the bus as the line's text, from the line itself.
    const auto carried = [&](const QString &text) {
        for (qsizetype i = start; i < reader.events().size(); ++i) {
            const QJsonObject &event = reader.events()[i];
            if (event.value(QStringLiteral("event")).toString() == QStringLiteral("object:text-changed:insert")
                && event.value(QStringLiteral("role")).toString() == QStringLiteral("notification")
                && event.value(QStringLiteral("data")).toString() == text)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return carried(failed); }, kHangGuardMs)) << failed.toStdString();
    EXPECT_TRUE(spoken(start, failed));

    // Read afresh, the line says it, and nothing in view still says the export is under way.
    const QList<AccessibleObject> tree = reader.tree();
    bool read = false;
    for (const AccessibleObject &object : tree) {
        read = read || (object.name == failed && object.hasText && object.text == failed);
        EXPECT_FALSE(object.name.startsWith(QStringLiteral("書き出し中"))
                     || object.text.startsWith(QStringLiteral("書き出し中")))
            << object.role.toStdString() << " still reads " << object.name.toStdString();
    }
    EXPECT_TRUE(read) << "nothing on the bus reads " << failed.toStdString();
}

// The Today list is a list of named items to a screen reader: the arrow keys move the focus from
// item to item, each move heard as a focus event on the item it lands on, which is the selected one.
TEST_F(ScreenReaderTest, TheTodayListIsAListTheArrowKeysMoveThrough)
{
    TodayPane *pane = todayPane();
    ASSERT_TRUE(pane);
    windowState->setCompletedExpanded(true);
    settle();
    QList<AccessibleObject> tree = reader.tree();
    // Each list holds its rows alone, in the order drawn, and each row's index in it is its place:
    // a screen reader says "n of m" from the index and the list's child count, so the gaps a
    // dragged row drops into and the sections below must not count.
    const auto expectRowsAlone = [&](const QString &listName, const QStringList &rows) {
        const AccessibleObject *list = find(tree, QStringLiteral("list"), listName);
        ASSERT_TRUE(list) << listName.toStdString();
        QStringList children;
        for (const AccessibleObject &object : tree) {
            if (object.path.section(u'/', 0, -2) != list->path)
                continue;
            EXPECT_EQ(object.role.toStdString(), "list item") << listName.toStdString() << ": child " << children.size()
                                                              << " \"" << object.name.toStdString() << "\"";
            EXPECT_EQ(object.index, children.size()) << listName.toStdString() << ": " << object.name.toStdString();
            children << object.name;
        }
        EXPECT_EQ(list->childCount, rows.size()) << listName.toStdString();
        EXPECT_EQ(children.join(u'\n').toStdString(), rows.join(u'\n').toStdString()) << listName.toStdString();
    };
    QStringList timeline;
    for (const QUuid &id : pane->timelineTaskIDs())
        timeline << pane->timelineRow(id)->presentation().accessibleName;
    QStringList completed;
    for (const QUuid &id : pane->completedSection()->rowIDs())
        completed << pane->completedSection()->row(id)->presentation().accessibleName;
    ASSERT_GE(timeline.size(), 4);
    ASSERT_FALSE(completed.isEmpty());
    expectRowsAlone(QStringLiteral("今日のタスク"), timeline);
    expectRowsAlone(kCompletedSectionTitle, completed);
    // Named by what the row shows: its title first, then its status and figures.
    const QString draft =
        pane->timelineRow(taskNamed(QStringLiteral("企画書のドラフトを書く"))->id())->presentation().accessibleName;
    EXPECT_TRUE(draft.startsWith(QStringLiteral("企画書のドラフトを書く、実行中、"))) << draft.toStdString();
    EXPECT_TRUE(timeline.contains(draft)) << timeline.join(u'\n').toStdString();

    ASSERT_TRUE(focusTheTodayList());
    const qsizetype start = listenFrom(window.get());
    QStringList visited;
    const QList<QUuid> order = pane->timelineTaskIDs();
    // The list starts on its first task; Down three times and Home take it through four.
    ASSERT_GE(order.size(), 4);
    const std::pair<Qt::Key, QUuid> steps[] = {
        {Qt::Key_Down, order[1]}, {Qt::Key_Down, order[2]}, {Qt::Key_Down, order[3]}, {Qt::Key_Home, order[0]}};
    for (const auto &[key, expected] : steps) {
        QTest::keyClick(pane->list(), key);
        // The key reaches the list through the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->day().selectedTaskID() == expected; }, kHangGuardMs)) << key;
        settle();
        TaskRow *row = selectedRow();
        ASSERT_TRUE(row) << key;
        const QString name = row->presentation().accessibleName;
        EXPECT_TRUE(heard(start, QStringLiteral("object:state-changed:focused"), 1, QStringLiteral("list item"), name))
            << name.toStdString();
        visited << name;
    }
    EXPECT_EQ(QSet<QString>(visited.begin(), visited.end()).size(), 4) << visited.join(u'\n').toStdString();
    // The focused item is the selected one, and the only one selected.
    tree = reader.tree();
    QStringList selected;
    QStringList focused;
    for (const AccessibleObject &object : tree) {
        if (object.role != QStringLiteral("list item"))
            continue;
        if (object.states.contains(QStringLiteral("selected")))
            selected << object.name;
        if (object.states.contains(QStringLiteral("focused")))
            focused << object.name;
    }
    EXPECT_EQ(selected, QStringList{visited.back()});
    EXPECT_EQ(focused, QStringList{visited.back()});
}

// With no task chosen (as after the day changes), the list takes the focus as a list: the focus is
// heard on the list itself, no item claims the focus or the selection, and Down lands on the first
// item, heard there.
TEST_F(ScreenReaderTest, WithNoTaskChosenTheTodayListTakesTheFocusAsAList)
{
    TodayPane *pane = todayPane();
    ASSERT_TRUE(pane);
    root->day().setSelectedTaskID(std::nullopt);
    settle();
    const QList<QUuid> order = pane->timelineTaskIDs();
    ASSERT_FALSE(order.isEmpty());
    const qsizetype start = listenFrom(window.get());
    ASSERT_TRUE(focusTheTodayList());
    EXPECT_TRUE(heard(start, QStringLiteral("object:state-changed:focused"), 1, QStringLiteral("list"),
                      QStringLiteral("今日のタスク")));
    EXPECT_EQ(root->day().selectedTaskID(), std::nullopt);
    for (const AccessibleObject &object : reader.tree()) {
        if (object.role != QStringLiteral("list item"))
            continue;
        EXPECT_FALSE(object.states.contains(QStringLiteral("selected"))) << object.name.toStdString();
        EXPECT_FALSE(object.states.contains(QStringLiteral("focused"))) << object.name.toStdString();
    }

    QTest::keyClick(pane->list(), Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->day().selectedTaskID() == order.front(); }, kHangGuardMs));
    settle();
    EXPECT_TRUE(heard(start, QStringLiteral("object:state-changed:focused"), 1, QStringLiteral("list item"),
                      pane->timelineRow(order.front())->presentation().accessibleName));
}

// A section's header says it opens and closes, and whether it is open.
TEST_F(ScreenReaderTest, SectionHeadersSayWhetherTheyAreOpen)
{
    for (const bool expanded : {false, true}) {
        windowState->setCompletedExpanded(expanded);
        windowState->setAdjustedExpanded(!expanded);
        settle();
        const QList<AccessibleObject> tree = reader.tree();
        const AccessibleObject *completed = find(tree, QStringLiteral("push button"), kCompletedSectionTitle);
        const AccessibleObject *adjusted = find(tree, QStringLiteral("push button"), kAdjustedSectionTitle);
        ASSERT_TRUE(completed && adjusted);
        EXPECT_TRUE(completed->states.contains(QStringLiteral("expandable")));
        EXPECT_TRUE(adjusted->states.contains(QStringLiteral("expandable")));
        EXPECT_EQ(completed->states.contains(QStringLiteral("expanded")), expanded);
        EXPECT_EQ(adjusted->states.contains(QStringLiteral("expanded")), !expanded);
        // An open section lists its tasks as a list of its own, named as its header.
        EXPECT_EQ(find(tree, QStringLiteral("list"), kCompletedSectionTitle) != nullptr, expanded);
    }

    // Closed and opened from the keyboard, the focused header's new state is heard, once each time.
    QAbstractButton *header = todayPane()->completedSection()->headerButton();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    header->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(header->hasFocus());
    const qsizetype start = listenFrom(window.get());
    for (const auto &[key, expanded] : {std::pair{Qt::Key_Space, false}, std::pair{Qt::Key_Return, true}}) {
        const qsizetype from = reader.events().size();
        QTest::keyClick(header, key);
        // The key reaches the header through the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return windowState->completedExpanded() == expanded; }, kHangGuardMs))
            << expanded;
        EXPECT_TRUE(heard(from, QStringLiteral("object:state-changed:expanded"), expanded ? 1 : 0,
                          QStringLiteral("push button"), kCompletedSectionTitle))
            << expanded;
    }
    const qsizetype end = listenFrom(window.get()) - 1;
    QStringList expandedEvents;
    for (qsizetype i = start; i < end; ++i) {
        const QJsonObject &event = reader.events()[i];
        if (event.value(QStringLiteral("event")).toString().startsWith(QStringLiteral("object:state-changed:expand")))
            expandedEvents << event.value(QStringLiteral("name")).toString() + u' '
                    + QString::number(event.value(QStringLiteral("detail1")).toInt());
    }
    EXPECT_EQ(expandedEvents.join(u'\n').toStdString(),
              (kCompletedSectionTitle + QStringLiteral(" 0\n") + kCompletedSectionTitle + QStringLiteral(" 1"))
                  .toStdString());
}

// The row menu opened from the keyboard is named after its task and starts on its first item. A
// screen reader finds it among the application's windows (Orca takes a menu it cannot find there for
// a dead object and leaves its name unspoken), and hears no activation of the main window while the
// menu opens and closes, which it would speak over the menu. As Orca speaks no menu's name, the
// first item carries it as its description, and no other item does, lest it be said on each.
TEST_F(ScreenReaderTest, TheRowMenuIsNamedAfterItsTaskAndStartsOnItsFirstItem)
{
    root->day().setSelectedTaskID(taskNamed(QStringLiteral("経費精算"))->id());
    ASSERT_TRUE(focusTheTodayList());
    const qsizetype start = listenFrom(window.get());
    bool named = false;
    bool firstFocused = false;
    bool listed = false;
    bool done = false;
    QString active;
    QStringList items;
    // The menu runs an event loop of its own, which the key reaches the list in: a timer looks at
    // it from inside that loop and closes it.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || done)
            return;
        poll.stop();
        // Qt calls its menus popup menus.
        named = QTest::qWaitFor(
            [&] {
                const QString showing = QStringLiteral("object:state-changed:showing");
                const QString title = QStringLiteral("「経費精算」の操作");
                return cameAlready(start, showing, 1, QStringLiteral("popup menu"), title)
                    || cameAlready(start, showing, 1, QStringLiteral("menu"), title);
            },
            kHangGuardMs);
        firstFocused = heard(start, QStringLiteral("object:state-changed:focused"), 1, QStringLiteral("menu item"),
                             QStringLiteral("開始"));
        active = menu->activeAction() ? menu->activeAction()->text() : QString();
        QString menuPath;
        for (const AccessibleObject &object : reader.tree()) {
            const bool isMenu = object.name == QStringLiteral("「経費精算」の操作") && object.path.count(u'/') == 1
                && object.index >= 0 && object.states.contains(QStringLiteral("showing"));
            listed = listed || isMenu;
            if (isMenu)
                menuPath = object.path + u'/';
            else if (!menuPath.isEmpty() && object.path.startsWith(menuPath)
                     && object.role == QStringLiteral("menu item"))
                items << object.name + u' '
                        + (object.states.contains(QStringLiteral("focused")) ? QStringLiteral("focused ") : QString())
                        + u'[' + object.description + u']';
        }
        menu->close();
        done = true;
    });
    poll.start();
    QTest::keyClick(todayPane()->list(), Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kHangGuardMs));
    EXPECT_TRUE(named);
    EXPECT_TRUE(firstFocused);
    EXPECT_TRUE(listed) << "the menu is not among the application's windows";
    EXPECT_EQ(active, QStringLiteral("開始"));
    // The focused first item says what the menu is for; the others describe nothing.
    ASSERT_GE(items.size(), 2) << items.join(u'\n').toStdString();
    EXPECT_EQ(items.first().toStdString(), "開始 focused [「経費精算」の操作]");
    for (qsizetype i = 1; i < items.size(); ++i)
        EXPECT_TRUE(items[i].endsWith(QStringLiteral("[]"))) << items[i].toStdString();
    settle();
    const qsizetype end = listenFrom(window.get()) - 1;
    QStringList windowEvents;
    for (qsizetype i = start; i < end; ++i) {
        const QJsonObject &event = reader.events()[i];
        const QString type = event.value(QStringLiteral("event")).toString();
        if (type.startsWith(QStringLiteral("window:activate")) || type.startsWith(QStringLiteral("window:deactivate")))
            windowEvents << type + u' ' + event.value(QStringLiteral("role")).toString() + u' '
                    + event.value(QStringLiteral("name")).toString();
    }
    EXPECT_TRUE(windowEvents.isEmpty()) << windowEvents.join(u'\n').toStdString();
}

// Space on the focused row starts its task: the row's name says so, and the start is spoken.
TEST_F(ScreenReaderTest, StartingFromTheListIsHeard)
{
    TaskItem *expenses = taskNamed(QStringLiteral("経費精算"));
    root->day().setSelectedTaskID(expenses->id());
    ASSERT_TRUE(focusTheTodayList());
    const qsizetype start = listenFrom(window.get());
    QTest::keyClick(todayPane()->list(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return expenses->isRunning(); }, kHangGuardMs));
    settle();
    TaskRow *row = selectedRow();
    ASSERT_TRUE(row);
    const QString name = row->presentation().accessibleName;
    EXPECT_TRUE(name.startsWith(QStringLiteral("経費精算、実行中、"))) << name.toStdString();
    EXPECT_TRUE(
        heard(start, QStringLiteral("object:property-change:accessible-name"), 0, QStringLiteral("list item"), name));
    EXPECT_TRUE(spoken(start, QStringLiteral("「経費精算」を開始しました")));
    const QList<AccessibleObject> tree = reader.tree();
    const AccessibleObject *item = find(tree, QStringLiteral("list item"), name);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->states.contains(QStringLiteral("focused")));
    EXPECT_TRUE(item->states.contains(QStringLiteral("selected")));

    // Completed by another control (the toolbar's, the inspector's), it leaves the timeline; the
    // completion is spoken all the same.
    tick(5 * 60); // past the time a task must run to count as started
    root->execution().complete(expenses);
    ASSERT_TRUE(QTest::qWaitFor([&] { return expenses->isCompleted(); }, kHangGuardMs));
    EXPECT_TRUE(spoken(start, QStringLiteral("「経費精算」を完了しました")));
}

// The inspector's buttons are named after their task, apart from the toolbar's and the rows'.
TEST_F(ScreenReaderTest, TheInspectorsButtonsAreNamedAfterTheirTask)
{
    for (const QString &title : {QStringLiteral("経費精算"), QStringLiteral("企画書のドラフトを書く")}) {
        root->day().setSelectedTaskID(taskNamed(title)->id());
        windowState->setInspectorVisible(true);
        settle();
        const QList<AccessibleObject> tree = reader.tree();
        expectEveryControlNamedOnce(tree, "today with the inspector");
        for (const char *command : {"開始", "完了", "明日へ送る"})
            EXPECT_TRUE(
                find(tree, QStringLiteral("push button"),
                     QStringLiteral("タスク詳細で「") + title + QStringLiteral("」を") + QString::fromUtf8(command)))
                << command;
        // The toolbar's commands are the only ones named by their command alone.
        QHash<QString, int> plain;
        for (const AccessibleObject &object : tree)
            if (object.role == QStringLiteral("push button"))
                ++plain[object.name];
        for (const char *command : {"開始", "停止", "完了"})
            EXPECT_LE(plain.value(QString::fromUtf8(command)), 1) << command;
    }
}

// With a task running, the idle Today screen sends only the events of the running clocks: every
// other text stays, and so does the inspector's project picker, focused on a task whose project
// was archived. The floating panel is there as in the application (made with the first running
// state, shown or not), and follows the same tick.
TEST_F(ScreenReaderTest, IdleTodayWithARunningTaskSendsOnlyTheClock)
{
    TaskItem *draft = taskNamed(QStringLiteral("企画書のドラフトを書く"));
    ASSERT_TRUE(draft->isRunning());
    // Plugged in as the application plugs it; it unplugs itself before the root goes.
    auto desktop = std::make_unique<DesktopIntegration>(root->day(), root->execution(), root->executionOrder(),
                                                        root->compactPanelSetting(), [] {});
    tick(1);
    settle();
    ASSERT_TRUE(desktop->compactPanel().surface()) << "the floating panel was not made";
    auto *project = root->modelContext().insert(std::make_unique<ProjectItem>(QStringLiteral("片付いた案件")));
    draft->setProjectId(project->id());
    project->setIsArchived(true);
    root->day().setSelectedTaskID(draft->id());
    windowState->setInspectorVisible(true);
    settle();
    auto *picker = window->findChild<QComboBox *>(QStringLiteral("inspector.form.project"));
    ASSERT_TRUE(picker);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    picker->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(reader.tree().isEmpty());
    tick(1);
    settle();
    const qsizetype start = listenFrom(window.get());
    for (int second = 0; second < 10; ++second) {
        tick(1);
        settle();
    }
    const qsizetype end = listenFrom(window.get()) - 1;
    // A running clock: "12:10", "0:12:10", "実行中 12:10" or the panel's "経過時間、12:10".
    static const QRegularExpression clock(QStringLiteral("^(実行中 |経過時間、)?(\\d+:)?\\d{2}:\\d{2}$"));
    QStringList others;
    QHash<QString, int> clockEvents;
    for (qsizetype i = start; i < end; ++i) {
        const QJsonObject &event = reader.events()[i];
        if (isMark(event))
            continue;
        const QString type = event.value(QStringLiteral("event")).toString();
        const QString name = event.value(QStringLiteral("name")).toString();
        if (clock.match(name).hasMatch()
            && (type == QStringLiteral("object:property-change:accessible-name")
                || type.startsWith(QStringLiteral("object:text-changed")))) {
            ++clockEvents[event.value(QStringLiteral("object")).toString() + u' ' + type];
            continue;
        }
        others << type + u' ' + event.value(QStringLiteral("role")).toString() + u' ' + name;
    }
    EXPECT_TRUE(others.isEmpty()) << others.join(u'\n').toStdString();
    // Each clock says each new second once.
    EXPECT_FALSE(clockEvents.isEmpty());
    for (auto it = clockEvents.cbegin(); it != clockEvents.cend(); ++it)
        EXPECT_LE(it.value(), 10) << it.key().toStdString();
}

// The managers list rows with the same controls: each row's name field is named by the row, as its
// buttons are, and follows a name the user types once they leave the field (not while they type,
// which a screen reader would speak over the typing).
TEST_F(ScreenReaderTest, TheManagersNameEachRowsNameFieldByItsRow)
{
    root->modelContext().insert(std::make_unique<RoutineItem>(QStringLiteral("朝会"), 10, RecurrenceType::weekdays, 2));
    settle();
    const struct
    {
        TodaySidebarItem item;
        const char *screen;
        QStringList fields;
    } screens[] = {
        {TodaySidebarItem::projects,
         "projects",
         {QStringLiteral("「新製品ローンチ」の名前"), QStringLiteral("「社内業務」の名前")}},
        {TodaySidebarItem::tags, "tags", {QStringLiteral("「集中」の名前"), QStringLiteral("「連絡」の名前")}},
        {TodaySidebarItem::routines,
         "routines",
         {QStringLiteral("「経費精算」のルーチン名"), QStringLiteral("「朝会」のルーチン名")}},
    };
    for (const auto &screen : screens) {
        visit(screen.item);
        const QList<AccessibleObject> tree = reader.tree();
        expectEveryControlNamedOnce(tree, screen.screen);
        for (const QString &field : screen.fields)
            EXPECT_TRUE(find(tree, QStringLiteral("text"), field)) << screen.screen << ": " << field.toStdString();
    }

    // Renamed from the keyboard, the field keeps its name while the user types and takes the new
    // one as they leave it.
    visit(TodaySidebarItem::projects);
    QLineEdit *field = nullptr;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>(QStringLiteral("analysisRow.name")))
        if (edit->isVisible() && edit->text() == QStringLiteral("社内業務"))
            field = edit;
    ASSERT_TRUE(field);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    field->setFocus(Qt::TabFocusReason);
    field->end(false);
    settle();
    ASSERT_TRUE(field->hasFocus());
    const qsizetype start = listenFrom(window.get());
    QTest::keyClicks(field, QStringLiteral("2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("社内業務2"); }, kHangGuardMs));
    settle();
    const qsizetype end = listenFrom(window.get()) - 1;
    for (qsizetype i = start; i < end; ++i) {
        const QJsonObject &event = reader.events()[i];
        EXPECT_FALSE(event.value(QStringLiteral("event")).toString()
                         == QStringLiteral("object:property-change:accessible-name")
                     && event.value(QStringLiteral("role")).toString() == QStringLiteral("text"))
            << "renamed while typing: " << event.value(QStringLiteral("name")).toString().toStdString();
    }
    EXPECT_EQ(field->accessibleName(), QStringLiteral("「社内業務」の名前"));
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field->hasFocus(); }, kHangGuardMs));
    settle();
    const QList<AccessibleObject> tree = reader.tree();
    const AccessibleObject *renamed = find(tree, QStringLiteral("text"), QStringLiteral("「社内業務2」の名前"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->text, QStringLiteral("社内業務2"));
    EXPECT_FALSE(find(tree, QStringLiteral("text"), QStringLiteral("「社内業務」の名前")));
    expectEveryControlNamedOnce(tree, "projects after the rename");
}

// On ふりかえり only what has the keyboard focus reads as focused: no row of the history while a
// sidebar button has the focus, and the highlighted row once the list has it.
TEST_F(ScreenReaderTest, OnTheHistoryOnlyTheKeyboardsPlaceReadsAsFocused)
{
    visit(TodaySidebarItem::review);
    auto *history = window->findChild<ReviewHistoryView *>();
    ASSERT_TRUE(history);
    ReviewHistoryListView *list = history->list();
    ASSERT_GE(list->highlightedRow(), 0);
    const QString highlighted = list->model()->index(list->highlightedRow(), 0).data(Qt::AccessibleTextRole).toString();
    auto *sidebarRow = window->findChild<QWidget *>(QStringLiteral("sidebar.row.")
                                                    + SidebarModel::rawValue(TodaySidebarItem::review));
    ASSERT_TRUE(sidebarRow);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    const auto focused = [this] {
        QStringList out;
        for (const AccessibleObject &object : reader.tree())
            if (object.states.contains(QStringLiteral("focused")))
                out << object.role + u' ' + object.name;
        return out;
    };
    // There and back: the list's focus leaves with it.
    for (int round = 0; round < 2; ++round) {
        sidebarRow->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(sidebarRow->hasFocus());
        QStringList objects = focused();
        ASSERT_EQ(objects.size(), 1) << round << ": " << objects.join(u'\n').toStdString();
        EXPECT_TRUE(objects.front().endsWith(u' ' + sidebarRow->accessibleName())) << objects.front().toStdString();

        list->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(list->hasFocus());
        // The list and, in it, the highlighted row.
        objects = focused();
        EXPECT_EQ(objects.join(u'\n').toStdString(),
                  (QStringLiteral("list ") + list->accessibleName() + QStringLiteral("\nlist item ") + highlighted)
                      .toStdString());
        EXPECT_EQ(list->highlightedRow(), list->currentIndex().row());
    }
}

// An export says over the bus how it ended, once and with its text; its start brings no
// notification into view, least of all an empty one ("通知." alone), though it clears the outcome
// of the backup before it from the message line.
TEST_F(ScreenReaderTest, AnExportAnnouncesItsOutcomeOnceAndNothingEmpty)
{
    exportInTheBackgroundTo(dir.filePath(QStringLiteral("archive.json")));
    auto *sheet = qobject_cast<SettingsSheet *>(openSheet(&WindowState::setShowingSettings));
    ASSERT_TRUE(sheet);
    QLabel *line = sheet->transferMessageLabel();
    auto *backup = sheet->findChild<QPushButton *>(QStringLiteral("settings.backup"));
    auto *exportButton = sheet->findChild<QPushButton *>(QStringLiteral("settings.export"));
    ASSERT_TRUE(backup && exportButton);
    backup->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->isVisible() && !line->text().isEmpty(); }, kHangGuardMs));
    settle();

    const qsizetype start = listenFrom(sheet);
    exportButton->click();
    const QString done = QStringLiteral("archive.json に書き出しました。");
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->isVisible() && line->text() == done; }, kHangGuardMs));
    settle();
    const qsizetype end = listenFrom(sheet) - 1;
    QStringList shown;
    int inserted = 0;
    for (qsizetype i = start; i < end; ++i) {
        const QJsonObject &event = reader.events()[i];
        if (isMark(event) || event.value(QStringLiteral("role")).toString() != QStringLiteral("notification"))
            continue;
        const QString type = event.value(QStringLiteral("event")).toString();
        if (type == QStringLiteral("object:state-changed:showing")
            && event.value(QStringLiteral("detail1")).toInt() == 1)
            shown << event.value(QStringLiteral("name")).toString();
        if (type == QStringLiteral("object:text-changed:insert")
            && event.value(QStringLiteral("data")).toString() == done)
            ++inserted;
    }
    EXPECT_EQ(shown.join(u'\n').toStdString(), done.toStdString());
    EXPECT_EQ(inserted, 1);
}
