#include "analytics/ui/ClassificationManagerView.h"
#include "app/shell/SidebarModel.h"
#include "app/shell/ui/MainWindow.h"
#include "app/today/TodaySections.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodayPane.h"
#include "app/today/ui/TodaySection.h"
#include "backlog/ui/BacklogRow.h"
#include "backlog/ui/BacklogRowList.h"
#include "integration/ui/CompactExecutionPanelWindow.h"
#include "integration/ui/DesktopIntegration.h"
#include "kit/WindowState.h"
#include "model/BacklogItem.h"
#include "model/Models.h"
#include "model/RoutineSchedule.h"
#include "model/TextHelpers.h"
#include "review/ui/DisclosureSection.h"
#include "review/ui/ReviewHistoryList.h"
#include "review/ui/ReviewHistoryView.h"
#include "settings/ui/RoutineManagerView.h"
#include "settings/ui/SentryFeedbackView.h"
#include "settings/ui/SettingsSheet.h"
#include "support/BusyDay.h"
#include "support/PrivateDesktop.h"
#include "support/QStringPrinter.h"
#include "support/SettingsSheetServices.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"
#include "transfer/ArchiveExport.h"
#include "transfer/BackupFolder.h"
#include "transfer/ImportScripts.h"

#include <QAbstractButton>
#include <QAccessible>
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
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>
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
        // A tree of a few hundred objects is thousands of calls answered by this process.
        answerUntil([this] { return m_treeDone; });
        EXPECT_TRUE(m_treeDone) << "the AT-SPI probe did not finish the tree";
        return m_tree;
    }

    // Does the first action of this process's object of `role` named `name` over the bus, the way
    // a screen reader's user presses a control (Orca's activation, AT-SPI doAction): it reaches a
    // widget beneath a modal box. False when the reader found no such object to press.
    bool press(const QString &role, const QString &name)
    {
        return ask(QStringLiteral("press %1\t%2\t%3\n").arg(QCoreApplication::applicationPid()).arg(role, name));
    }

    // Replaces the text of this process's object of `role` named `name` over the bus, as a screen
    // reader's "set text contents" does (it reaches a disabled field all the same). False when the
    // reader found no such object with editable text.
    bool setText(const QString &role, const QString &name, const QString &text)
    {
        return ask(
            QStringLiteral("settext %1\t%2\t%3\t%4\n").arg(QCoreApplication::applicationPid()).arg(role, name, text));
    }

    // Sets the value of this process's object of `role` named `name` over the bus (a spin box's
    // number). False when the reader found no such object with a value.
    bool setValue(const QString &role, const QString &name, double value)
    {
        return ask(QStringLiteral("setvalue %1\t%2\t%3\t%4\n")
                       .arg(QCoreApplication::applicationPid())
                       .arg(role, name)
                       .arg(value));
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
    // Runs an event loop of its own until the probe says it is done, answering each of the probe's
    // calls at once (QTest::qWaitFor would rest between them), or until only a hang could last so long.
    void answerUntil(const std::function<bool()> &done)
    {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(180000);
        m_treeLoop = &loop;
        if (!done())
            loop.exec();
        m_treeLoop = nullptr;
    }

    // Sends a request that acts on an object and waits for its answer.
    bool ask(const QString &request)
    {
        m_answer.reset();
        m_process.write(request.toUtf8());
        // Finding the object asks this process about every object on the way.
        answerUntil([this] { return m_answer.has_value(); });
        EXPECT_TRUE(m_answer.has_value()) << "the AT-SPI probe did not answer " << request.toStdString();
        return m_answer.value_or(false);
    }

    void readLines()
    {
        m_buffer += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QJsonObject line = QJsonDocument::fromJson(m_buffer.left(end)).object();
            m_buffer.remove(0, end + 1);
            if (line.contains(QStringLiteral("ready"))) {
                m_ready = true;
            } else if (line.contains(QStringLiteral("pressed")) || line.contains(QStringLiteral("set"))) {
                m_answer = line.value(QStringLiteral("pressed")).toBool() || line.value(QStringLiteral("set")).toBool();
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
    std::optional<bool> m_answer;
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

// The review sheet's two parts that open and close read as the Today list's section headers do:
// buttons that are expandable and say whether they are open, never check boxes that are checked; a
// change made from the keyboard is heard on the focused header.
TEST_F(ScreenReaderTest, TheReviewSheetsDisclosuresSayWhetherTheyAreOpen)
{
    QDialog *sheet = openSheet(&WindowState::setShowingReview);
    ASSERT_TRUE(sheet);
    auto *handling = sheet->findChild<DisclosureSection *>(QStringLiteral("review.taskHandling"));
    auto *logs = sheet->findChild<DisclosureSection *>(QStringLiteral("review.detailedLogs"));
    ASSERT_TRUE(handling && logs);
    const QString handlingTitle = QStringLiteral("残ったものを調整");
    const QString logsTitle = QStringLiteral("詳しいログを見る");
    for (const bool open : {false, true}) {
        handling->setExpanded(open);
        logs->setExpanded(!open);
        settle();
        const QList<AccessibleObject> tree = reader.tree();
        for (const auto &[title, expanded] : {std::pair{handlingTitle, open}, std::pair{logsTitle, !open}}) {
            const AccessibleObject *header = find(tree, QStringLiteral("push button"), title);
            ASSERT_TRUE(header) << title.toStdString();
            EXPECT_TRUE(header->states.contains(QStringLiteral("expandable"))) << title.toStdString();
            EXPECT_EQ(header->states.contains(QStringLiteral("expanded")), expanded) << title.toStdString();
            EXPECT_FALSE(header->states.contains(QStringLiteral("checked"))) << title.toStdString();
        }
    }

    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, kHangGuardMs));
    QPushButton *header = handling->header();
    header->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(header->hasFocus());
    listenFrom(sheet);
    for (const auto &[key, expanded] : {std::pair{Qt::Key_Space, false}, std::pair{Qt::Key_Space, true}}) {
        const qsizetype from = reader.events().size();
        QTest::keyClick(header, key);
        ASSERT_TRUE(
            QTest::qWaitFor([&, expanded = expanded] { return handling->isExpanded() == expanded; }, kHangGuardMs))
            << expanded;
        EXPECT_TRUE(heard(from, QStringLiteral("object:state-changed:expanded"), expanded ? 1 : 0,
                          QStringLiteral("push button"), handlingTitle))
            << expanded;
    }
}

// A new choice for one task changes nothing of the other rows: no field's unchanged text goes out
// again (a field's text set anew reaches a screen reader as deleted, then inserted).
TEST_F(ScreenReaderTest, OneTasksNewChoiceResendsNoOtherRowsFields)
{
    QDialog *sheet = openSheet(&WindowState::setShowingReview);
    ASSERT_TRUE(sheet);
    const QList<QComboBox *> pickers = sheet->findChildren<QComboBox *>(QStringLiteral("review.row.disposition"));
    ASSERT_GE(pickers.size(), 2);
    auto *handling = sheet->findChild<DisclosureSection *>(QStringLiteral("review.taskHandling"));
    ASSERT_TRUE(handling);
    handling->setExpanded(true);
    settle();
    ASSERT_FALSE(reader.tree().isEmpty());
    for (const int choice : {1, 0}) {
        const qsizetype start = listenFrom(sheet);
        pickers.front()->setCurrentIndex(choice);
        settle();
        const qsizetype end = listenFrom(sheet) - 1;
        QStringList resent;
        for (qsizetype i = start; i < end; ++i) {
            const QJsonObject &event = reader.events()[i];
            const QString type = event.value(QStringLiteral("event")).toString();
            const QString role = event.value(QStringLiteral("role")).toString();
            if (type.startsWith(QStringLiteral("object:text-changed")) && role != QStringLiteral("combo box"))
                resent << type + u' ' + role + u' ' + event.value(QStringLiteral("name")).toString();
        }
        EXPECT_TRUE(resent.isEmpty()) << choice << "\n" << resent.join(u'\n').toStdString();
    }
}

// A picker moved by an arrow key while its list is closed says its new choice: the focused picker's active
// descendant becomes its list's item of that choice, which Orca follows and speaks. (Orca reads the
// name change Qt sends for it, of the unchanged name, as nothing new, and the change of its text,
// which no typed key caused, as nothing to speak.) Settings, the review sheet and the inspector.
TEST_F(ScreenReaderTest, APickersNewChoiceIsHeardAsItsItem)
{
    const auto reviewPicker = [this]() -> QComboBox * {
        QDialog *sheet = openSheet(&WindowState::setShowingReview);
        if (!sheet)
            return nullptr;
        if (auto *handling = sheet->findChild<DisclosureSection *>(QStringLiteral("review.taskHandling")))
            handling->setExpanded(true);
        settle();
        return sheet->findChild<QComboBox *>(QStringLiteral("review.row.disposition"));
    };
    const auto settingsPicker = [this]() -> QComboBox * {
        QDialog *sheet = openSheet(&WindowState::setShowingSettings);
        return sheet ? sheet->findChild<QComboBox *>(QStringLiteral("settings.panelMode")) : nullptr;
    };
    const auto inspectorPicker = [this]() -> QComboBox * {
        root->day().setSelectedTaskID(taskNamed(QStringLiteral("経費精算"))->id());
        windowState->setInspectorVisible(true);
        settle();
        return window->findChild<QComboBox *>(QStringLiteral("inspector.form.recurrence"));
    };
    const struct
    {
        const char *where;
        std::function<QComboBox *()> open;
        void (WindowState::*close)(bool);
    } cases[] = {
        {"settings", settingsPicker, &WindowState::setShowingSettings},
        {"review", reviewPicker, &WindowState::setShowingReview},
        {"inspector", inspectorPicker, nullptr},
    };
    for (const auto &c : cases) {
        QComboBox *picker = c.open();
        ASSERT_TRUE(picker) << c.where;
        ASSERT_GE(picker->count(), 2) << c.where;
        QWidget *top = picker->window();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top, kHangGuardMs)) << c.where;
        picker->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(picker->hasFocus()) << c.where;
        // From the choice the screen shows (the settings sheet shows the stored one without acting
        // on it), to the next one, or the one before from the last.
        const int from = picker->currentIndex();
        const bool down = from + 1 < picker->count();
        const qsizetype start = listenFrom(top);
        QTest::keyClick(picker, down ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->currentIndex() == from + (down ? 1 : -1); }, kHangGuardMs))
            << c.where;
        const QString choice = picker->currentText();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (qsizetype i = start; i < reader.events().size(); ++i) {
                    const QJsonObject &event = reader.events()[i];
                    if (event.value(QStringLiteral("event")).toString()
                            == QStringLiteral("object:active-descendant-changed")
                        && event.value(QStringLiteral("role")).toString() == QStringLiteral("combo box")
                        && event.value(QStringLiteral("name")).toString() == picker->accessibleName()
                        && event.value(QStringLiteral("dataRole")).toString() == QStringLiteral("list item")
                        && event.value(QStringLiteral("dataName")).toString() == choice)
                        return true;
                }
                return false;
            },
            kHangGuardMs))
            << c.where << ": " << choice.toStdString();
        if (c.close) {
            ((*windowState).*c.close)(false);
            settle();
        }
    }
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
    EXPECT_TRUE(find(tree, QStringLiteral("push button"), QStringLiteral("「経費精算」を削除")));
    const AccessibleObject *recurrence = find(tree, QStringLiteral("combo box"),
                                              QStringLiteral("「経費精算」の繰り返し"));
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

// Each step of the day's start and end from the keyboard reaches the bus as a change of the field's
// value that reads as the new time's minute of the day, new at every step: a screen reader speaks a
// value's change only when the value differs from the last one it spoke (Qt's own time edit reads
// as 0 whatever it shows, and Orca said its first step only). A value set over the bus moves the time.
TEST_F(ScreenReaderTest, EveryStepOfTheDaysHoursIsANewValue)
{
    auto *sheet = qobject_cast<SettingsSheet *>(openSheet(&WindowState::setShowingSettings));
    ASSERT_TRUE(sheet);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, kHangGuardMs));
    const auto minuteOf = [](QTime time) { return time.hour() * 60 + time.minute(); };
    for (QTimeEdit *field : {sheet->startTimeEdit(), sheet->endTimeEdit()}) {
        const QString name = field->accessibleName();
        SCOPED_TRACE(name.toStdString());
        field->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(field->hasFocus());
        field->setCurrentSection(QDateTimeEdit::MinuteSection);
        listenFrom(sheet);
        for (int step = 0; step < 3; ++step) {
            const qsizetype from = reader.events().size();
            const QTime before = field->time();
            QTest::keyClick(field, Qt::Key_Up);
            // The bridge holds a key until the screen reader has seen it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->time() != before; }, kHangGuardMs)) << step;
            const int expected = minuteOf(field->time());
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    for (qsizetype i = from; i < reader.events().size(); ++i) {
                        const QJsonObject &event = reader.events()[i];
                        if (event.value(QStringLiteral("event")).toString()
                                == QStringLiteral("object:property-change:accessible-value")
                            && event.value(QStringLiteral("name")).toString() == name
                            && event.value(QStringLiteral("value")).toDouble(-1) == expected)
                            return true;
                    }
                    return false;
                },
                kHangGuardMs))
                << field->text().toStdString();
        }
    }
    ASSERT_TRUE(reader.setValue(QStringLiteral("spin button"), QStringLiteral("開始時間"), 8 * 60 + 30));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->startTimeEdit()->time() == QTime(8, 30); }, kHangGuardMs));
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

namespace {

// What a control shows of what it edits, to compare before and after: a field's or text box's
// text, a spin box's number, a picker's row.
QVariant shownValue(const QWidget *control)
{
    if (const auto *field = qobject_cast<const QLineEdit *>(control))
        return field->text();
    if (const auto *box = qobject_cast<const QTextEdit *>(control))
        return box->toPlainText();
    if (const auto *box = qobject_cast<const QPlainTextEdit *>(control))
        return box->toPlainText();
    if (const auto *spin = qobject_cast<const QSpinBox *>(control))
        return spin->value();
    if (const auto *picker = qobject_cast<const QComboBox *>(control))
        return picker->currentIndex();
    return QVariant();
}

template<class T>
const T *recordWithId(const ModelContext &context, const QUuid &id)
{
    for (const T *record : context.records<T>())
        if (record->id() == id)
            return record;
    return nullptr;
}

// The control's name as the bridge gives it to a screen reader.
QString busName(QWidget *control)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

} // namespace

// While an import holds the store, a screen reader's bridge still reaches the disabled controls
// beneath its box and can write into them (a field's text, a text box's, a spin box's number).
// Each refuses: it goes on showing its record, and once the import is over neither the record nor
// the store holds what was written.
TEST_F(ScreenReaderTest, WhatTheBusWritesDuringAnImportReachesNoRecord)
{
    ScopedDataHome home;
    TaskItem *expenses = taskNamed(QStringLiteral("経費精算"));
    TaskItem *mail = taskNamed(QStringLiteral("メール返信"));
    ASSERT_TRUE(expenses && mail);
    expenses->setNote(QStringLiteral("領収書は三枚"));
    expenses->setFirstAction(QStringLiteral("領収書を集める"));
    auto *routine = root->modelContext().insert(
        std::make_unique<RoutineItem>(QStringLiteral("月末の締め"), 30, RecurrenceType::monthly, 0));
    routine->setDayOfMonth(25);
    ASSERT_TRUE(root->modelContext().save());
    const QUuid taskId = expenses->id();
    const QUuid routineId = routine->id();
    // Both screens are made before the import: the routines', then Today's with the task's inspector.
    visit(TodaySidebarItem::routines);
    visit(TodaySidebarItem::today);
    root->day().setSelectedTaskID(taskId);
    windowState->setInspectorVisible(true);
    settle();

    TaskRecord record = TaskRecord::fromModel(*mail);
    record.title = QStringLiteral("メールの返信");
    HeldImport import(root->archiveImport());
    const std::optional<QString> failed = import.start(record, dir.filePath(QStringLiteral("archive.json")),
                                                       clock.current());
    ASSERT_EQ(failed, std::nullopt) << failed->toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return window->importBlock() && window->importBlock()->isVisible(); }, kHangGuardMs));
    settle();

    const struct
    {
        TodaySidebarItem screen;
        QString control; // its object name; for a titled field, its line edit
        QString role;
        QString text; // set as its text, or as its value when `value` is set
        std::optional<double> value;
    } writes[] = {
        {TodaySidebarItem::today,
         QStringLiteral("inspector.form.title"),
         QStringLiteral("text"),
         QStringLiteral("HACK タイトル"),
         {}},
        {TodaySidebarItem::today,
         QStringLiteral("inspector.form.estimate"),
         QStringLiteral("text"),
         QStringLiteral("999"),
         {}},
        {TodaySidebarItem::today,
         QStringLiteral("inspector.form.firstAction"),
         QStringLiteral("text"),
         QStringLiteral("HACK"),
         {}},
        {TodaySidebarItem::today,
         QStringLiteral("inspector.form.note"),
         QStringLiteral("text"),
         QStringLiteral("HACK メモ"),
         {}},
        {TodaySidebarItem::routines, QStringLiteral("routine.dayOfMonth"), QStringLiteral("spin button"), {}, 3},
    };
    for (const auto &write : writes) {
        SCOPED_TRACE(write.control.toStdString());
        windowState->setSelectedSidebarItem(write.screen);
        settle();
        QWidget *control = nullptr;
        for (QWidget *widget : window->findChildren<QWidget *>(write.control))
            if (widget->isVisible())
                control = widget;
        ASSERT_TRUE(control);
        if (!shownValue(control).isValid()) // a titled field: its line edit
            control = control->findChild<QLineEdit *>();
        ASSERT_TRUE(control);
        ASSERT_FALSE(control->isEnabled());
        const QVariant before = shownValue(control);
        ASSERT_TRUE(before.isValid());
        const QString name = busName(control);
        ASSERT_FALSE(name.isEmpty());
        EXPECT_TRUE(write.value ? reader.setValue(write.role, name, *write.value)
                                : reader.setText(write.role, name, write.text));
        settle();
        EXPECT_EQ(shownValue(control), before) << "took what the bus wrote";
    }
    EXPECT_FALSE(root->modelContext().hasChanges());

    import.letItWrite();
    root->archiveImport().job()->waitForFinished();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !root->modelContext().savesHeld() && !window->importBlock(); }, kHangGuardMs));
    settle();
    ASSERT_TRUE(taskNamed(QStringLiteral("メールの返信")));
    // Whatever the window would save now, the records and the store hold what they held.
    ASSERT_TRUE(root->modelContext().save());
    StoreOpenError error;
    const std::unique_ptr<ModelContext> store = ModelContext::open(root->modelContext().path(), &error);
    ASSERT_TRUE(store) << error.message().toStdString();
    for (ModelContext *context : {&root->modelContext(), store.get()}) {
        const TaskItem *task = recordWithId<TaskItem>(*context, taskId);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->title(), QStringLiteral("経費精算"));
        EXPECT_NE(task->estimatedMinutes(), 999);
        EXPECT_EQ(task->firstAction(), QStringLiteral("領収書を集める"));
        EXPECT_EQ(task->note(), QStringLiteral("領収書は三枚"));
        const RoutineItem *monthly = recordWithId<RoutineItem>(*context, routineId);
        ASSERT_TRUE(monthly);
        EXPECT_EQ(monthly->dayOfMonth().value_or(0), 25);
    }
}

// An import of the user's own backup, run from the settings sheet as a user runs it: while it holds
// the store every control of the windows reads as unavailable, and the result is spoken. Each
// control that went off and came back on used to tell a screen reader so, two events each way,
// hundreds at once with the sheet and an inspector open, and a screen reader that cannot keep up
// drops what it cannot read in time, the result among them. Only what reads otherwise once the
// import has settled is told (here the sheet's own transfer buttons, off while it reads the file).
TEST_F(ScreenReaderTest, AnImportTellsOnlyTheStatesThatChanged)
{
    ScopedDataHome home;
    auto *sheet = qobject_cast<SettingsSheet *>(openSheet(&WindowState::setShowingSettings));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(root->modelContext().save());
    // The day's own tasks, one of them renamed, as in a backup taken before a rename.
    Archive archive;
    archive.version = 1;
    archive.exportedAt = clock.current();
    for (TaskItem *task : root->modelContext().records<TaskItem>())
        archive.tasks.push_back(TaskRecord::fromModel(*task));
    for (TaskRecord &record : archive.tasks)
        if (record.title == QStringLiteral("メール返信"))
            record.title = QStringLiteral("メールの返信");
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    QString error;
    ASSERT_TRUE(writeArchiveFile(archive, path, &error)) << error.toStdString();
    auto dialogs = std::make_unique<ScriptedImportDialogs>();
    dialogs->file = path;
    dialogs->answers = {0};
    root->archiveImport().setDialogs(std::move(dialogs));
    root->archiveImport().setInBackground(true);

    auto *import = sheet->findChild<QPushButton *>(QStringLiteral("settings.import"));
    ASSERT_TRUE(import);
    const qsizetype start = listenFrom(sheet);
    import->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !root->archiveImport().job() && !root->modelContext().savesHeld() && !window->importBlock()
                && sheet->transferMessageLabel()->text().startsWith(QStringLiteral("読み込みました"));
        },
        kHangGuardMs));
    EXPECT_TRUE(taskNamed(QStringLiteral("メールの返信")));
    EXPECT_TRUE(spoken(start, sheet->transferMessageLabel()->text()));
    const qsizetype end = listenFrom(sheet) - 1;

    QStringList states;
    qsizetype heard = 0;
    for (qsizetype i = start; i < end; ++i) {
        const QJsonObject &event = reader.events()[i];
        if (isMark(event))
            continue;
        ++heard;
        if (event.value(QStringLiteral("event")).toString() == QStringLiteral("object:state-changed:enabled"))
            states << event.value(QStringLiteral("role")).toString() + u' '
                    + event.value(QStringLiteral("name")).toString();
    }
    // The three transfer buttons off and on, and a few views whose parts follow them.
    EXPECT_LT(states.size(), 20) << states.join(u'\n').toStdString();
    RecordProperty("events_heard", int(heard));
}

// An import while a screen shows: the screen takes the records in as the import's result is set on
// the sheet, and the result is spoken once the window has settled. A screen reader still reading a
// flood of events when the result comes into view drops it with the rest (Orca prunes its queue), so
// from the result on the window tells little, whichever screen shows: neither the making of new rows
// (a screen reader reads them when it comes to them), nor names and descriptions set again
// unchanged; the focus, the activation and the result are told.
class ScreenReaderImportTest : public ScreenReaderTest, public ::testing::WithParamInterface<TodaySidebarItem>
{
};

TEST_P(ScreenReaderImportTest, AnImportTellsLittleAfterItsResult)
{
    ScopedDataHome home;
    ASSERT_TRUE(root->modelContext().save());
    const TaskItem *model = taskNamed(QStringLiteral("メール返信"));
    ASSERT_TRUE(model);
    const TaskRecord modelTask = TaskRecord::fromModel(*model);
    root->archiveImport().setInBackground(true);

    // The archive brings twenty records of every kind the screens list, with a task of
    // today that took time for each project and tag, so that each row has figures and the charts
    // their bars. A second archive holds the same records but the tasks, changed a minute later
    // (its result reads apart from the first): the screens refresh, and every row's figures and
    // names are set again, unchanged.
    int archives = 0;
    const auto archiveOf = [&](const Archive &records, int changedLaterBySeconds) {
        Archive archive = records;
        archive.version = 1;
        archive.exportedAt = clock.current();
        const auto later = [&](auto &list) {
            for (auto &record : list)
                record.updatedAt = record.updatedAt.addSecs(changedLaterBySeconds);
        };
        later(archive.projects);
        later(archive.tags);
        later(archive.routines);
        later(archive.backlog);
        return archive;
    };
    const auto newRecords = [&] {
        Archive archive;
        for (int i = 0; i < 20; ++i) {
            const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            archive.projects.push_back(ProjectRecord::fromModel(ProjectItem(QStringLiteral("案件") + n)));
            archive.tags.push_back(TagRecord::fromModel(TagItem(QStringLiteral("タグ") + n)));
            archive.routines.push_back(
                RoutineRecord::fromModel(RoutineItem(QStringLiteral("習慣") + n, 15, RecurrenceType::weekly, 2)));
            archive.backlog.push_back(BacklogRecord::fromModel(
                BacklogItem(QStringLiteral("いつか") + n, QString(), QString(), 30, std::nullopt, {})));
            TaskRecord task = modelTask;
            task.id = QUuid::fromString(
                QStringLiteral("00000000-0000-4000-8000-%1").arg(i + 1, 12, 10, QLatin1Char('0')));
            task.title = QStringLiteral("案件%1の作業").arg(n);
            task.projectId = archive.projects.back().id;
            task.tagIDsRaw = formatTagList({archive.tags.back().id});
            task.actualMinutes = 10 + i;
            archive.tasks.push_back(task);
        }
        return archive;
    };
    // The events from the result's text set on the sheet's line to the window settled.
    const auto importHeard = [&](SettingsSheet *sheet, const Archive &archive) -> std::optional<QStringList> {
        const QString path = dir.filePath(QStringLiteral("archive-%1.json").arg(++archives));
        QString error;
        if (!writeArchiveFile(archive, path, &error)) {
            ADD_FAILURE() << error.toStdString();
            return std::nullopt;
        }
        auto dialogs = std::make_unique<ScriptedImportDialogs>();
        dialogs->file = path;
        dialogs->answers = {0};
        root->archiveImport().setDialogs(std::move(dialogs));
        auto *import = sheet->findChild<QPushButton *>(QStringLiteral("settings.import"));
        if (!import) {
            ADD_FAILURE() << "no import on the sheet";
            return std::nullopt;
        }
        const qsizetype start = listenFrom(sheet);
        import->click();
        const bool ended = QTest::qWaitFor(
            [&] {
                return !root->archiveImport().job() && !root->modelContext().savesHeld() && !window->importBlock()
                    && sheet->transferMessageLabel()->text().startsWith(QStringLiteral("読み込みました"));
            },
            kHangGuardMs);
        const QString result = sheet->transferMessageLabel()->text();
        if (!ended || !spoken(start, result)) {
            ADD_FAILURE() << "no result spoken";
            return std::nullopt;
        }
        // The rows are there: what follows the result is not left for lack of them.
        if (auto *projects = window->findChild<ClassificationManagerView *>(QStringLiteral("projectManager"));
            projects && projects->isVisible()) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return projects->rows().size() == root->modelContext().records<ProjectItem>().size(); },
                kHangGuardMs));
        }
        // Everything the window had to say has been said once a mark shown after it is heard.
        const qsizetype end = listenFrom(sheet) - 1;
        // The result set as the line's text: an event's own data, where the name the reader asks
        // for may already be a later one.
        qsizetype at = start;
        while (at < end
               && !(reader.events()[at].value(QStringLiteral("event")).toString()
                        == QStringLiteral("object:text-changed:insert")
                    && reader.events()[at].value(QStringLiteral("data")).toString() == result))
            ++at;
        EXPECT_LT(at, end) << "the result was not set as the line's text";
        QStringList after;
        for (qsizetype i = at + 1; i < end; ++i) {
            const QJsonObject &event = reader.events()[i];
            if (!isMark(event))
                after << event.value(QStringLiteral("event")).toString() + u' '
                        + event.value(QStringLiteral("role")).toString() + u' '
                        + event.value(QStringLiteral("name")).toString();
        }
        return after;
    };

    // Told, thirty new project rows were more than a thousand events (each row, its field, its
    // figures and its button named, described and shown), and the rows refreshed unchanged a
    // hundred and more. What is left is the controls' states told once, the activation going back
    // to the sheet and the result.
    visit(GetParam());
    auto *sheet = qobject_cast<SettingsSheet *>(openSheet(&WindowState::setShowingSettings));
    ASSERT_TRUE(sheet);
    const Archive records = newRecords();
    const std::optional<QStringList> added = importHeard(sheet, archiveOf(records, 0));
    ASSERT_TRUE(added);
    EXPECT_LT(added->size(), 100) << added->join(u'\n').toStdString();
    RecordProperty("events_after_new_rows", int(added->size()));
    // A control's state is told once for the whole: the parts it is made of (a spin box's field,
    // a time field's) say nothing of their own.
    const auto partsTellingTheirState = [](const QStringList &events) {
        QStringList parts;
        for (const QString &event : events) {
            if (event.startsWith(QStringLiteral("object:state-changed:enabled filler"))
                || event.startsWith(QStringLiteral("object:state-changed:sensitive filler")))
                parts << event;
        }
        return parts;
    };
    EXPECT_TRUE(partsTellingTheirState(*added).isEmpty()) << partsTellingTheirState(*added).join(u'\n').toStdString();
    Archive unchanged = records;
    unchanged.tasks.clear();
    const std::optional<QStringList> again = importHeard(sheet, archiveOf(unchanged, 60));
    ASSERT_TRUE(again);
    EXPECT_LT(again->size(), 100) << again->join(u'\n').toStdString();
    RecordProperty("events_after_unchanged_rows", int(again->size()));
    EXPECT_TRUE(partsTellingTheirState(*again).isEmpty()) << partsTellingTheirState(*again).join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenReaderImportTest,
                         ::testing::Values(TodaySidebarItem::today, TodaySidebarItem::review,
                                           TodaySidebarItem::routines, TodaySidebarItem::backlog,
                                           TodaySidebarItem::projects, TodaySidebarItem::tags),
                         [](const ::testing::TestParamInfo<TodaySidebarItem> &info) {
                             return SidebarModel::rawValue(info.param).toStdString();
                         });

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
        ASSERT_TRUE(QTest::qWaitFor([&, expected = expected] { return root->day().selectedTaskID() == expected; },
                                    kHangGuardMs))
            << key;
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

// The backlog lists more items than it builds rows for: to a screen reader it is still a list of
// every item, each at its place, so that "3 of 30" counts the items out of view too, and the arrow
// keys move the focus from item to item, heard on each, down to the last one.
TEST_F(ScreenReaderTest, TheBacklogListIsAListOfEveryItemTheArrowKeysMoveThrough)
{
    for (int i = 1; i <= 27; ++i)
        root->modelContext().insert(std::make_unique<BacklogItem>(QStringLiteral("名刺の発注 %1").arg(i), QString(),
                                                                  QString(), 15, OptionalUuid(), QList<QUuid>()));
    visit(TodaySidebarItem::backlog);
    auto *list = window->findChild<BacklogRowList *>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->items().size() == 30; }, kHangGuardMs));
    QStringList titles;
    for (const BacklogItem *item : list->items())
        titles << item->title();

    // Every item counts, and each item in view stands at its place; not all are in view.
    const auto expectItemsAtTheirPlaces = [&](const QList<AccessibleObject> &tree) {
        const AccessibleObject *shown = find(tree, QStringLiteral("list"), QStringLiteral("バックログの項目"));
        if (!shown)
            return ::testing::AssertionFailure() << "no list named バックログの項目";
        if (shown->childCount != titles.size())
            return ::testing::AssertionFailure() << shown->childCount << " items of " << titles.size();
        int inView = 0;
        for (const AccessibleObject &object : tree) {
            if (object.path.section(u'/', 0, -2) != shown->path)
                continue;
            if (object.role != QStringLiteral("list item") || object.index != titles.indexOf(object.name))
                return ::testing::AssertionFailure()
                    << object.role.toStdString() << " \"" << object.name.toStdString() << "\" at " << object.index;
            ++inView;
        }
        if (inView == 0 || inView == titles.size())
            return ::testing::AssertionFailure() << inView << " items in view";
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(expectItemsAtTheirPlaces(reader.tree()));

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    const qsizetype start = listenFrom(window.get());
    list->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(list->hasFocus());
    // The list starts on its first item; Down moves on, down to the last, out of the first view.
    const qsizetype last = titles.size() - 1;
    for (qsizetype at = 0; at <= last; ++at) {
        const qsizetype from = at == 0 ? start : reader.events().size();
        if (at > 0)
            QTest::keyClick(list, Qt::Key_Down);
        // The key reaches the list through the event loop.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return list->currentItemID() == std::optional(list->items()[std::size_t(at)]->id()); }, kHangGuardMs))
            << at;
        settle();
        if (at > 2 && at < last)
            continue;
        EXPECT_TRUE(
            heard(from, QStringLiteral("object:state-changed:focused"), 1, QStringLiteral("list item"), titles[at]))
            << titles[at].toStdString();
        const QList<AccessibleObject> tree = reader.tree();
        EXPECT_TRUE(expectItemsAtTheirPlaces(tree)) << titles[at].toStdString();
        QStringList focused;
        for (const AccessibleObject &object : tree)
            if (object.role == QStringLiteral("list item") && object.states.contains(QStringLiteral("focused")))
                focused << object.name + u'@' + QString::number(object.index);
        EXPECT_EQ(focused, QStringList{titles[at] + u'@' + QString::number(at)});
    }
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
        ASSERT_TRUE(QTest::qWaitFor([&, expanded = expanded] { return windowState->completedExpanded() == expanded; },
                                    kHangGuardMs))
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

namespace {

// Where a row menu's events stand in what the reader heard.
struct RowMenuHeard
{
    qsizetype named = -1;        // the menu, named after its row, came into view
    qsizetype firstFocused = -1; // its first item took the focus
    QString firstItem;
    QString firstDescription;     // what the tree gives the focused first item as its description
    qsizetype beforeClosing = -1; // every event before this came while the menu was open
};

// How a row menu is closed: each must give the focus back to the list's row.
enum class MenuClosing {
    escape,
    chooseItem,
    clickAway,
};

const char *closingName(MenuClosing closing)
{
    switch (closing) {
    case MenuClosing::escape: return "Escape";
    case MenuClosing::chooseItem: return "choosing an item";
    case MenuClosing::clickAway: return "a click away";
    }
    return "";
}

// The index of the first event of `type` (detail1 `detail`) after `start` from an object of `role`
// whose name passes `name`, or -1.
qsizetype eventIndex(const QList<QJsonObject> &events, qsizetype start, const QString &type, int detail,
                     const QString &role, const std::function<bool(const QString &)> &name)
{
    for (qsizetype i = std::max<qsizetype>(start, 0); i < events.size(); ++i) {
        const QJsonObject &event = events[i];
        if (event.value(QStringLiteral("event")).toString() == type
            && event.value(QStringLiteral("detail1")).toInt() == detail
            && event.value(QStringLiteral("role")).toString() == role
            && name(event.value(QStringLiteral("name")).toString()))
            return i;
    }
    return -1;
}

// Opens a row menu with `key` (and `modifiers`) on `target`, the widget with the keyboard, waits
// inside the menu's own event loop until a screen reader has heard it named `menuName` and its
// first item focused, then closes it as `closing` says (choosing the item `choice`). Returns where
// its events stand.
RowMenuHeard openRowMenuAndClose(ScreenReader &reader, QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers,
                                 const QString &menuName, MenuClosing closing, const QString &choice, qsizetype start,
                                 const std::function<qsizetype()> &listen)
{
    RowMenuHeard heard;
    bool done = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || done)
            return;
        poll.stop();
        const QString showing = QStringLiteral("object:state-changed:showing");
        const auto isMenuName = [&](const QString &name) { return name == menuName; };
        // Qt calls its menus popup menus. (The caller judges what was heard.)
        (void)QTest::qWaitFor(
            [&] {
                heard.named = eventIndex(reader.events(), start, showing, 1, QStringLiteral("popup menu"), isMenuName);
                if (heard.named < 0)
                    heard.named = eventIndex(reader.events(), start, showing, 1, QStringLiteral("menu"), isMenuName);
                return heard.named >= 0;
            },
            kHangGuardMs);
        heard.firstItem = menu->activeAction() ? menu->activeAction()->text() : QString();
        (void)QTest::qWaitFor(
            [&] {
                heard.firstFocused = eventIndex(reader.events(), start, QStringLiteral("object:state-changed:focused"),
                                                1, QStringLiteral("menu item"),
                                                [&](const QString &name) { return name == heard.firstItem; });
                return heard.firstFocused >= 0;
            },
            kHangGuardMs);
        for (const AccessibleObject &object : reader.tree()) {
            if (object.role == QStringLiteral("menu item") && object.states.contains(QStringLiteral("focused")))
                heard.firstDescription = object.description;
        }
        heard.beforeClosing = listen();
        // A menu acts on a press. The press alone: while a screen reader listens, the bridge holds
        // each key and hands it on later, and a key it hands to a menu that has gone meanwhile (the
        // release after the press closed it) is never freed.
        switch (closing) {
        case MenuClosing::escape: QTest::keyPress(menu, Qt::Key_Escape); break;
        case MenuClosing::chooseItem:
            for (QAction *action : menu->actions())
                if (action->text() == choice)
                    menu->setActiveAction(action);
            QTest::keyPress(menu, Qt::Key_Return);
            break;
        case MenuClosing::clickAway: QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(-20, -20)); break;
        }
        const QPointer<QMenu> open(menu);
        // A menu that stayed open would keep the test in its loop.
        if (!QTest::qWaitFor([&open] { return !open || !open->isVisible(); }, kHangGuardMs) && open)
            open->close();
        done = true;
    });
    poll.start();
    QTest::keyClick(target, key, modifiers);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kHangGuardMs));
    return heard;
}

} // namespace

// Every row menu opened from the keyboard is named after its row and starts on its first item, heard
// at once; however it closes, the focus comes back to the row the list is on, heard as a focus
// event of that row (Orca names the row again), and neither the menu's item nor anything else but
// the list and that row keeps a focused state. On the backlog, choosing 明日へ追加 takes the row
// away: the focus is heard on the item the list moves to.
TEST_F(ScreenReaderTest, RowMenusOpenOnTheirFirstItemAndGiveTheFocusBackToTheRow)
{
    struct Screen
    {
        const char *name;
        std::function<void()> focusTheList;
        // The list widget with the keyboard, and the title of the row it is on.
        std::function<QWidget *()> list;
        std::function<QString()> currentTitle;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // An item that keeps the user on the screen (今日へ追加 would take them to Today).
        QString choice;
    };
    BacklogRowList *backlog = nullptr;
    const auto backlogTitle = [&backlog]() -> QString {
        const std::optional<QUuid> current = backlog ? backlog->currentItemID() : std::nullopt;
        for (const BacklogItem *item : backlog->items())
            if (current && item->id() == *current)
                return item->title();
        return {};
    };
    const Screen screens[] = {
        {"Today",
         [&] {
             root->day().setSelectedTaskID(taskNamed(QStringLiteral("経費精算"))->id());
             ASSERT_TRUE(focusTheTodayList());
         },
         [&]() -> QWidget * { return todayPane()->list(); },
         [&]() -> QString {
             TaskRow *row = selectedRow();
             return row ? row->presentation().title : QString();
         },
         Qt::Key_Menu, Qt::NoModifier, QStringLiteral("開始")},
        {"backlog",
         [&] {
             visit(TodaySidebarItem::backlog);
             backlog = window->findChild<BacklogRowList *>();
             ASSERT_TRUE(backlog);
             window->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
             backlog->setFocus(Qt::TabFocusReason);
             settle();
             ASSERT_TRUE(backlog->hasFocus());
         },
         [&]() -> QWidget * { return backlog; }, backlogTitle, Qt::Key_F10, Qt::ShiftModifier,
         QStringLiteral("明日へ追加")},
    };
    for (const Screen &screen : screens) {
        screen.focusTheList();
        if (HasFatalFailure())
            return;
        for (const MenuClosing closing : {MenuClosing::escape, MenuClosing::clickAway, MenuClosing::chooseItem}) {
            const std::string context = std::string(screen.name) + ", closed by " + closingName(closing);
            QWidget *list = screen.list();
            ASSERT_TRUE(list && list->hasFocus()) << context;
            const QString title = screen.currentTitle();
            ASSERT_FALSE(title.isEmpty()) << context;
            const qsizetype start = listenFrom(window.get());
            const RowMenuHeard menu = openRowMenuAndClose(
                reader, list, screen.key, screen.modifiers, u'「' + title + QStringLiteral("」の操作"), closing,
                screen.choice, start, [this] { return listenFrom(window.get()); });
            EXPECT_GE(menu.named, 0) << context << ": the menu's name";
            ASSERT_GE(menu.firstFocused, 0) << context << ": the first item's focus";
            EXPECT_EQ(menu.firstDescription, u'「' + title + QStringLiteral("」の操作")) << context;
            // Nothing took the focus back from the menu while it was open.
            const qsizetype rowFocusedWhileOpen = eventIndex(
                reader.events(), menu.firstFocused, QStringLiteral("object:state-changed:focused"), 1,
                QStringLiteral("list item"), [](const QString &) { return true; });
            EXPECT_FALSE(rowFocusedWhileOpen >= 0 && rowFocusedWhileOpen < menu.beforeClosing)
                << context << ": a row took the focus while the menu was open";
            ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, kHangGuardMs)) << context;
            settle();
            // The row the list is on now: the same one, unless the chosen item took it away.
            const QString rowTitle = screen.currentTitle();
            ASSERT_FALSE(rowTitle.isEmpty()) << context;
            const auto isTheRow = [&rowTitle](const QString &name) {
                return name == rowTitle || name.startsWith(rowTitle + u'、');
            };
            qsizetype rowFocused = -1;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    rowFocused = eventIndex(reader.events(), menu.firstFocused,
                                            QStringLiteral("object:state-changed:focused"), 1,
                                            QStringLiteral("list item"), isTheRow);
                    return rowFocused >= 0;
                },
                kHangGuardMs))
                << context << ": no focus event of the row \"" << rowTitle.toStdString() << "\" after the menu";
            // The menu's item lost its focused state (a menu that is gone answers for nothing, so the
            // event is known by the item's object).
            const QString itemObject = reader.events()[menu.firstFocused].value(QStringLiteral("object")).toString();
            bool itemLetGo = false;
            for (qsizetype i = menu.firstFocused + 1; i < reader.events().size(); ++i) {
                const QJsonObject &event = reader.events()[i];
                itemLetGo = itemLetGo
                    || (event.value(QStringLiteral("event")).toString()
                            == QStringLiteral("object:state-changed:focused")
                        && event.value(QStringLiteral("detail1")).toInt() == 0
                        && event.value(QStringLiteral("object")).toString() == itemObject);
            }
            EXPECT_TRUE(itemLetGo) << context << ": " << menu.firstItem.toStdString() << " kept its focused state";
            // Nothing a menu or a button is keeps it either; only the list and its row are focused.
            const QSet<QString> stale{QStringLiteral("menu item"), QStringLiteral("menu"), QStringLiteral("popup menu"),
                                      QStringLiteral("push button"), QStringLiteral("toggle button")};
            QStringList focused;
            for (const AccessibleObject &object : reader.tree()) {
                if (object.states.contains(QStringLiteral("focused"))
                    && (stale.contains(object.role)
                        || (object.role == QStringLiteral("list item") && !isTheRow(object.name))))
                    focused << object.role + u' ' + object.name;
            }
            EXPECT_TRUE(focused.isEmpty()) << context << ": " << focused.join(u'\n').toStdString();
        }
    }
}

// A backlog row's tag menu, opened with Space on its button, keeps the window active while it has
// the keyboard, as the row menus do: no window is heard deactivated or activated. However it
// closes (Escape, a tag chosen), the keyboard is back on the button, and the button is the first
// focus heard after the menu. Before that, the menu's focused item is heard to hang from the row:
// a screen reader that finds nothing in common between the item and the button but the
// application speaks the window and every pane around the button first.
TEST_F(ScreenReaderTest, TheTagMenuKeepsTheWindowActiveAndGivesTheFocusBackToItsButton)
{
    // A tag more, so that a menu still offers one after a tag is chosen.
    root->modelContext().insert(std::make_unique<TagItem>(QStringLiteral("急ぎ")));
    visit(TodaySidebarItem::backlog);
    auto *list = window->findChild<BacklogRowList *>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->items().empty(); }, kHangGuardMs));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    for (const MenuClosing closing : {MenuClosing::escape, MenuClosing::chooseItem}) {
        const std::string context = std::string("closed by ") + closingName(closing);
        // The first row in view whose menu offers two tags or more: one chosen leaves its button.
        QToolButton *button = nullptr;
        for (const BacklogItem *item : list->items()) {
            BacklogRow *row = list->row(item->id());
            if (row && row->tagMenuButton()->isVisible() && row->tagMenuButton()->menu()->actions().size() >= 2) {
                button = row->tagMenuButton();
                break;
            }
        }
        ASSERT_TRUE(button) << context;
        button->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(button->hasFocus()) << context;
        const QString name = button->accessibleName();
        const QString choice = button->menu()->actions().first()->text();
        const qsizetype start = listenFrom(window.get());
        const RowMenuHeard menu = openRowMenuAndClose(reader, button, Qt::Key_Space, Qt::NoModifier, name, closing,
                                                      choice, start, [this] { return listenFrom(window.get()); });
        ASSERT_GE(menu.firstFocused, 0) << context << ": the first item's focus";
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, kHangGuardMs)) << context;
        settle();
        EXPECT_TRUE(QApplication::focusWidget() && QApplication::focusWidget()->accessibleName() == name)
            << context << ": the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "nothing");
        // The first focus heard after the menu's own (a mark of the test aside).
        QString firstFocus;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (qsizetype i = menu.beforeClosing; i < reader.events().size(); ++i) {
                    const QJsonObject &event = reader.events()[i];
                    if (event.value(QStringLiteral("event")).toString()
                            == QStringLiteral("object:state-changed:focused")
                        && event.value(QStringLiteral("detail1")).toInt() == 1 && !isMark(event)
                        && event.value(QStringLiteral("role")).toString() != QStringLiteral("menu item")) {
                        firstFocus = event.value(QStringLiteral("name")).toString();
                        return true;
                    }
                }
                return false;
            },
            kHangGuardMs))
            << context << ": no focus heard after the menu";
        EXPECT_EQ(firstFocus, name) << context;
        const QString itemObject = reader.events()[menu.firstFocused].value(QStringLiteral("object")).toString();
        const qsizetype buttonFocused = eventIndex(
            reader.events(), menu.beforeClosing, QStringLiteral("object:state-changed:focused"), 1,
            QStringLiteral("push button"), [&](const QString &heard) { return heard == name; });
        QString itemParent;
        for (qsizetype i = menu.beforeClosing; i < (buttonFocused < 0 ? reader.events().size() : buttonFocused); ++i) {
            const QJsonObject &event = reader.events()[i];
            if (event.value(QStringLiteral("event")).toString()
                    == QStringLiteral("object:property-change:accessible-parent")
                && event.value(QStringLiteral("object")).toString() == itemObject)
                itemParent = event.value(QStringLiteral("dataRole")).toString() + u' '
                    + event.value(QStringLiteral("dataName")).toString();
        }
        const QString rowTitle = name.mid(1).chopped(QStringLiteral("」にタグを追加").size());
        EXPECT_EQ(itemParent.toStdString(), (QStringLiteral("list item ") + rowTitle).toStdString()) << context;
        const qsizetype end = listenFrom(window.get()) - 1;
        QStringList windowEvents;
        for (qsizetype i = start; i < end; ++i) {
            const QJsonObject &event = reader.events()[i];
            const QString type = event.value(QStringLiteral("event")).toString();
            if (type.startsWith(QStringLiteral("window:activate"))
                || type.startsWith(QStringLiteral("window:deactivate")))
                windowEvents << type + u' ' + event.value(QStringLiteral("name")).toString();
        }
        EXPECT_TRUE(windowEvents.isEmpty()) << context << ": " << windowEvents.join(u'\n').toStdString();
    }
}

// A screen reader's user (or a voice-control tool) presses a row menu's item over AT-SPI: the menu
// closes as a click would close it, the item's command runs, and the Today list goes on following
// the day (the task it sent to tomorrow leaves the list).
TEST_F(ScreenReaderTest, AMenuItemPressedOverTheBusClosesItsMenuAndTodayCatchesUp)
{
    const QUuid task = taskNamed(QStringLiteral("経費精算"))->id();
    root->day().setSelectedTaskID(task);
    ASSERT_TRUE(focusTheTodayList());
    ASSERT_TRUE(todayPane()->timelineTaskIDs().contains(task));
    bool pressed = false;
    bool closed = false;
    bool done = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || done)
            return;
        poll.stop();
        pressed = reader.press(QStringLiteral("menu item"), QStringLiteral("明日へ送る"));
        closed = QTest::qWaitFor([menu] { return !menu->isVisible(); }, kHangGuardMs);
        // A menu that stayed open would keep the test in its loop.
        if (!closed)
            menu->close();
        done = true;
    });
    poll.start();
    QTest::keyClick(todayPane()->list(), Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kHangGuardMs));
    EXPECT_TRUE(pressed) << "no menu item 明日へ送る on the bus";
    EXPECT_TRUE(closed) << "the menu stayed open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !todayPane()->timelineTaskIDs().contains(task); }, kHangGuardMs))
        << "Today still lists the task";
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

// A task stopped in its first minute goes back to not started, and the stop is spoken all the same,
// saying why the row reads as not started: from the keyboard (Ctrl+Return on the list) and from the
// focus bar's stop button.
TEST_F(ScreenReaderTest, AStopInTheFirstMinuteIsSpoken)
{
    root->execution().stop(taskNamed(QStringLiteral("企画書のドラフトを書く")));
    settle();
    const QString stopped = QStringLiteral("「経費精算」を停止しました（1分未満のため未着手に戻しました）");
    const auto byKey = [this] { QTest::keyClick(todayPane()->list(), Qt::Key_Return, Qt::ControlModifier); };
    const auto byFocusBar = [this] {
        auto *button = window->findChild<QPushButton *>(QStringLiteral("focus.running.button"));
        ASSERT_TRUE(button && button->isVisible());
        button->click();
    };
    const struct
    {
        const char *how;
        std::function<void()> stop;
    } cases[] = {{"Ctrl+Return", byKey}, {"the focus bar", byFocusBar}};
    for (const auto &c : cases) {
        TaskItem *expenses = taskNamed(QStringLiteral("経費精算"));
        ASSERT_TRUE(expenses) << c.how;
        root->day().setSelectedTaskID(expenses->id());
        ASSERT_TRUE(focusTheTodayList()) << c.how;
        const qsizetype start = listenFrom(window.get());
        QTest::keyClick(todayPane()->list(), Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return expenses->isRunning(); }, kHangGuardMs)) << c.how;
        EXPECT_TRUE(spoken(start, QStringLiteral("「経費精算」を開始しました"))) << c.how;
        tick(20);
        settle();
        c.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return expenses->statusRaw() == QStringLiteral("planned"); }, kHangGuardMs))
            << c.how << ": " << expenses->statusRaw().toStdString();
        EXPECT_TRUE(spoken(start, stopped)) << c.how;
    }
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
    auto *panel = dynamic_cast<CompactExecutionPanelWindow *>(desktop->compactPanel().surface());
    ASSERT_TRUE(panel) << "the floating panel was not made";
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

    // A running clock: "12:10", "0:12:10" or "実行中 12:10" in the window, "経過時間、12:10" on the
    // floating panel.
    static const QRegularExpression clock(QStringLiteral("^(実行中 |経過時間、)?(\\d+:)?\\d{2}:\\d{2}$"));
    const auto isPanelClock = [](const QString &name) { return name.startsWith(QStringLiteral("経過時間、")); };
    // Ten seconds go by; what is heard meanwhile, bounded by marks shown in `shown`: each clock of
    // the window that shows (or the panel's alone) says each new second once, and nothing else
    // says anything.
    const auto expectOnlyTheClockOf = [&](QWidget *shown, bool panelShows) {
        const qsizetype start = listenFrom(shown);
        for (int second = 0; second < 10; ++second) {
            tick(1);
            settle();
        }
        const qsizetype end = listenFrom(shown) - 1;
        QStringList others;
        QHash<QString, int> clockEvents;
        for (qsizetype i = start; i < end; ++i) {
            const QJsonObject &event = reader.events()[i];
            if (isMark(event))
                continue;
            const QString type = event.value(QStringLiteral("event")).toString();
            const QString name = event.value(QStringLiteral("name")).toString();
            if (clock.match(name).hasMatch() && isPanelClock(name) == panelShows
                && (type == QStringLiteral("object:property-change:accessible-name")
                    || type.startsWith(QStringLiteral("object:text-changed")))) {
                ++clockEvents[event.value(QStringLiteral("object")).toString() + u' ' + type];
                continue;
            }
            others << type + u' ' + event.value(QStringLiteral("role")).toString() + u' ' + name;
        }
        EXPECT_TRUE(others.isEmpty()) << others.join(u'\n').toStdString();
        EXPECT_FALSE(clockEvents.isEmpty());
        for (auto it = clockEvents.cbegin(); it != clockEvents.cend(); ++it)
            EXPECT_LE(it.value(), 10) << it.key().toStdString();
    };

    {
        SCOPED_TRACE("the window in front, the panel away");
        ASSERT_FALSE(panel->isVisible());
        expectOnlyTheClockOf(window.get(), false);
    }

    TaskRow *row = todayPane()->timelineRow(draft->id());
    ASSERT_TRUE(row);
    const QString statusWhenHidden = row->presentation().statusText;
    {
        SCOPED_TRACE("the window in the tray, the panel shown");
        // The window goes as closing it to the tray does: Lumenrake is no longer the active
        // application, and the floating panel shows.
        window->hide();
        ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, kHangGuardMs));
        settle();
        expectOnlyTheClockOf(panel, true);
    }

    // Back in view, the window's clock reads the time as it is now, not as it was left.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kHangGuardMs));
    settle();
    const QString status = row->presentation().statusText;
    EXPECT_NE(status, statusWhenHidden);
    EXPECT_TRUE(find(reader.tree(), QStringLiteral("label"), status)) << status.toStdString();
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

// With several routines, each row's controls are named by its routine: no two of the window share a
// name (a day toggle is 「…」の日曜日, a day of the month 「…」の毎月の日付). A day toggle reads as a
// checkable button whose checked state is the day's choice, and a change made from the keyboard is
// heard on the focused toggle as that state's change.
TEST_F(ScreenReaderTest, TheRoutineManagerNamesEachRowsControlsAndReadsTheChosenDays)
{
    const auto add = [this](const QString &title, RecurrenceType type) {
        return root->modelContext().insert(std::make_unique<RoutineItem>(title, 10, type, 2));
    };
    RoutineItem *mail = add(QStringLiteral("メールの確認"), RecurrenceType::selectedWeekdays);
    mail->setWeekdayMask(2 | 32);
    add(QStringLiteral("週報"), RecurrenceType::selectedWeekdays)->setWeekdayMask(2);
    add(QStringLiteral("月次の締め"), RecurrenceType::monthly);
    add(QStringLiteral("請求書"), RecurrenceType::monthly);
    settle();
    visit(TodaySidebarItem::routines);
    const QList<AccessibleObject> tree = reader.tree();
    expectEveryControlNamedOnce(tree, "routines");
    const auto dayToggle = [](const QList<AccessibleObject> &objects, const QString &name) -> const AccessibleObject * {
        for (const AccessibleObject &object : objects)
            if (object.name == name
                && (object.role == QStringLiteral("toggle button") || object.role == QStringLiteral("check box")))
                return &object;
        return nullptr;
    };
    const struct
    {
        QString name;
        bool checked;
    } days[] = {
        {QStringLiteral("「メールの確認」の日曜日"), false}, {QStringLiteral("「メールの確認」の月曜日"), true},
        {QStringLiteral("「メールの確認」の金曜日"), true},  {QStringLiteral("「週報」の月曜日"), true},
        {QStringLiteral("「週報」の金曜日"), false},
    };
    for (const auto &day : days) {
        const AccessibleObject *toggle = dayToggle(tree, day.name);
        ASSERT_TRUE(toggle) << day.name.toStdString();
        EXPECT_EQ(toggle->states.contains(QStringLiteral("checked")), day.checked) << day.name.toStdString();
        EXPECT_TRUE(toggle->description.isEmpty())
            << day.name.toStdString() << ": " << toggle->description.toStdString();
    }
    for (const QString &title : {QStringLiteral("月次の締め"), QStringLiteral("請求書")})
        EXPECT_TRUE(find(tree, QStringLiteral("spin button"), u'「' + title + QStringLiteral("」の毎月の日付")))
            << title.toStdString();

    // Space on 「メールの確認」の日曜日 chooses the day, and again leaves it.
    RoutineManagerRow *row = window->findChild<RoutineManagerView *>()->row(mail->id());
    ASSERT_TRUE(row);
    QPushButton *sunday = row->dayToggle(1);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    sunday->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(sunday->hasFocus());
    const QString role = dayToggle(tree, QStringLiteral("「メールの確認」の日曜日"))->role;
    listenFrom(window.get());
    for (const bool chosen : {true, false}) {
        const qsizetype from = reader.events().size();
        QTest::keyClick(sunday, Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(mail->weekdayMask().value_or(0) & 1) == chosen; }, kHangGuardMs))
            << chosen;
        EXPECT_TRUE(heard(from, QStringLiteral("object:state-changed:checked"), chosen ? 1 : 0, role,
                          QStringLiteral("「メールの確認」の日曜日")))
            << chosen;
    }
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

        const qsizetype start = listenFrom(window.get());
        list->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(list->hasFocus());
        // The last focus a screen reader hears is the chosen row's, after the list's own, so that
        // it says which record is chosen and where it stands, not the list alone.
        const auto lastFocus = [&] {
            QString last;
            for (qsizetype i = start; i < reader.events().size(); ++i) {
                const QJsonObject &event = reader.events()[i];
                if (event.value(QStringLiteral("event")).toString() == QStringLiteral("object:state-changed:focused")
                    && event.value(QStringLiteral("detail1")).toInt() == 1)
                    last = event.value(QStringLiteral("role")).toString() + u' '
                        + event.value(QStringLiteral("name")).toString();
            }
            return last;
        };
        ASSERT_TRUE(heard(start, QStringLiteral("object:state-changed:focused"), 1, QStringLiteral("list"),
                          list->accessibleName()));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return lastFocus() == QStringLiteral("list item ") + highlighted; }, kHangGuardMs))
            << round << ": " << lastFocus().toStdString();
        // The list and, in it, the highlighted row.
        objects = focused();
        EXPECT_EQ(objects.join(u'\n').toStdString(),
                  (QStringLiteral("list ") + list->accessibleName() + QStringLiteral("\nlist item ") + highlighted)
                      .toStdString());
        EXPECT_EQ(list->highlightedRow(), list->currentIndex().row());
    }
}

// An import's result is spoken once the windows have settled after it: after the import's box has
// gone and the controls, the focus and the activation have come back. Orca, finding many events
// waiting as a focus or an activation comes, drops the notifications among them, so the result
// must come after every such event, and once.
TEST_F(ScreenReaderTest, AnImportsResultIsSpokenAfterTheWindowsSettle)
{
    ScopedDataHome home;
    // Every task of the day renamed, as an archive from another computer would.
    Archive archive;
    archive.version = 1;
    archive.exportedAt = clock.current();
    for (TaskItem *task : root->day().todayTasks()) {
        TaskRecord record = TaskRecord::fromModel(*task);
        record.title += QStringLiteral("（別の端末）");
        archive.tasks.push_back(record);
    }
    ASSERT_FALSE(archive.tasks.empty());
    const QString path = dir.filePath(QStringLiteral("archive.json"));
    QString error;
    ASSERT_TRUE(writeArchiveFile(archive, path, &error)) << error.toStdString();
    auto dialogs = std::make_unique<ScriptedImportDialogs>();
    dialogs->file = path;
    dialogs->answers = {0};
    root->archiveImport().setDialogs(std::move(dialogs));
    root->archiveImport().setInBackground(true);

    auto *sheet = qobject_cast<SettingsSheet *>(openSheet(&WindowState::setShowingSettings));
    ASSERT_TRUE(sheet);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, kHangGuardMs));
    auto *importButton = sheet->findChild<QPushButton *>(QStringLiteral("settings.import"));
    ASSERT_TRUE(importButton);
    importButton->setFocus(Qt::TabFocusReason);
    settle();
    QLabel *line = sheet->transferMessageLabel();
    const qsizetype start = listenFrom(sheet);
    QTest::keyClick(importButton, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return line->isVisible() && line->text().startsWith(QStringLiteral("読み込みました: ")); },
        kHangGuardMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->importBlock(); }, kHangGuardMs));
    const QString result = line->text();
    ASSERT_TRUE(spoken(start, result));
    settle();
    const qsizetype end = listenFrom(sheet) - 1;

    qsizetype announced = -1;
    int announcements = 0;
    QStringList after;
    for (qsizetype i = start; i < end; ++i) {
        const QJsonObject &event = reader.events()[i];
        if (isMark(event))
            continue;
        const QString type = event.value(QStringLiteral("event")).toString();
        const int detail = event.value(QStringLiteral("detail1")).toInt();
        const QString role = event.value(QStringLiteral("role")).toString();
        if (type == QStringLiteral("object:state-changed:showing") && detail == 1
            && role == QStringLiteral("notification")) {
            EXPECT_EQ(event.value(QStringLiteral("name")).toString().toStdString(), result.toStdString());
            ++announcements;
            announced = i;
            continue;
        }
        // What Orca puts first when many events wait, dropping the notifications among them.
        const bool prioritized = (type == QStringLiteral("object:state-changed:focused") && detail == 1)
            || type.startsWith(QStringLiteral("window:activate"))
            || type.startsWith(QStringLiteral("window:deactivate"))
            || (type == QStringLiteral("object:state-changed:active")
                && (role == QStringLiteral("frame") || role == QStringLiteral("window")
                    || role == QStringLiteral("dialog")));
        if (announced >= 0 && prioritized)
            after << type + u' ' + role + u' ' + event.value(QStringLiteral("name")).toString();
    }
    EXPECT_EQ(announcements, 1);
    EXPECT_TRUE(after.isEmpty()) << "after the result: " << after.join(u'\n').toStdString();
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

// Tab or Shift+Tab onto a text field, empty or holding a text that the focus selects, is heard as
// the field taking the focus before anything its caret or selection does, or the field the focus
// left: a screen reader takes a caret event of a focused field as the focus having moved there
// already, and then never names the field.
TEST_F(ScreenReaderTest, ATabIntoAFieldIsHeardAsTheFocusBeforeItsCaret)
{
    auto *title = window->findChild<QLineEdit *>(QStringLiteral("quickAdd.title"));
    auto *minutes = window->findChild<QLineEdit *>(QStringLiteral("quickAdd.minutes"));
    ASSERT_TRUE(title && minutes);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    const struct
    {
        const char *what;
        QLineEdit *from;
        QString fromText;
        Qt::Key key;
        QLineEdit *to;
        QString toText;
    } cases[] = {
        {"Shift+Tab from the selected minutes onto the empty title", minutes, QStringLiteral("25"), Qt::Key_Backtab,
         title, QString()},
        {"Tab from a typed title onto the minutes, which select their text", title, QStringLiteral("経費"), Qt::Key_Tab,
         minutes, QStringLiteral("25")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.from->setText(c.fromText);
        c.to->setText(c.toText);
        c.from->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), c.from);
        const qsizetype start = listenFrom(window.get());
        QTest::keyClick(c.from, c.key);
        // The key reaches the window through the bridge and the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.to; }, kHangGuardMs));
        const QString name = c.to->accessibleName();
        ASSERT_TRUE(heard(start, QStringLiteral("object:state-changed:focused"), 1, QStringLiteral("text"), name));
        settle();
        QStringList before;
        for (qsizetype i = start; i < reader.events().size(); ++i) {
            const QJsonObject &event = reader.events()[i];
            const QString type = event.value(QStringLiteral("event")).toString();
            if (type == QStringLiteral("object:state-changed:focused") && event.value(QStringLiteral("detail1")).toInt()
                && event.value(QStringLiteral("name")).toString() == name)
                break;
            if (type.startsWith(QStringLiteral("object:text-caret-moved"))
                || type.startsWith(QStringLiteral("object:text-selection-changed")))
                before << type + u' ' + event.value(QStringLiteral("name")).toString();
        }
        EXPECT_TRUE(before.isEmpty()) << before.join(u'\n').toStdString();
    }
}

// Adding a task or an item by its title empties the field, and the new row may be out of view: the
// addition is spoken, from Today's quick add, the planning sheet's entry and the backlog's.
TEST_F(ScreenReaderTest, AddingByTitleIsSpoken)
{
    const struct
    {
        const char *where;
        QString field;
        QString title;
    } cases[] = {
        {"Today's quick add", QStringLiteral("quickAdd.title"), QStringLiteral("請求書の確認")},
        {"the backlog", QStringLiteral("backlog.quickAdd"), QStringLiteral("本棚の整理")},
        {"the planning sheet", QStringLiteral("planning.entry.title"), QStringLiteral("議事録の清書")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        QWidget *in = window.get();
        if (c.field.startsWith(QStringLiteral("planning"))) {
            QDialog *sheet = openSheet(&WindowState::setShowingPlan);
            ASSERT_TRUE(sheet);
            in = sheet;
        } else if (c.field.startsWith(QStringLiteral("backlog"))) {
            visit(TodaySidebarItem::backlog);
        }
        auto *field = in->findChild<QLineEdit *>(c.field);
        ASSERT_TRUE(field);
        in->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(in, kHangGuardMs));
        field->setFocus(Qt::TabFocusReason);
        // Typed one character at a time, as an input method delivers it.
        for (const QChar ch : c.title)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == c.title; }, kHangGuardMs));
        const qsizetype start = listenFrom(in);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(spoken(start, u'「' + c.title + QStringLiteral("」を追加しました")));
        EXPECT_TRUE(field->text().isEmpty());
    }
}
