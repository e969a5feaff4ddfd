#include "PrivateDesktop.h"

#include "Waits.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace {

// A child process that writes one line to its standard output once it is ready.
class ReadyChild
{
public:
    ReadyChild() = default;
    ReadyChild(const ReadyChild &) = delete;
    ReadyChild &operator=(const ReadyChild &) = delete;
    ~ReadyChild()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            ::close(m_output);
    }

    // Starts the program with its standard output on a pipe to this process; false when it could
    // not start.
    bool spawn(const QString &program, const QStringList &arguments)
    {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return false;
        // Everything the child needs is prepared before fork: between fork and exec only
        // async-signal-safe calls are allowed in a process with threads.
        std::vector<QByteArray> storage{QFile::encodeName(path)};
        for (const QString &argument : arguments)
            storage.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return false;
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // Dies with the test process, however that ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            ::dup2(pipeFds[1], STDOUT_FILENO);
            const int devNull = ::open("/dev/null", O_WRONLY);
            if (devNull >= 0)
                ::dup2(devNull, STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        if (m_pid < 0) {
            ::close(pipeFds[0]);
            return false;
        }
        m_output = pipeFds[0];
        return true;
    }

    // Starts the program and returns its first line, or an empty text when it did not start or
    // said nothing within the (generous) time limit.
    QByteArray start(const QString &program, const QStringList &arguments, int timeoutMs = kHangGuardMs)
    {
        if (!spawn(program, arguments))
            return {};
        QByteArray line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!line.endsWith('\n')) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                                    - std::chrono::steady_clock::now());
            pollfd fd{m_output, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, int(left.count())) <= 0)
                return {};
            char c;
            if (::read(m_output, &c, 1) != 1)
                return {};
            line += c;
        }
        return line.trimmed();
    }

private:
    pid_t m_pid = -1;
    int m_output = -1;
};

} // namespace

QString startPrivateSessionBus()
{
    static QTemporaryDir folder;
    static ReadyChild daemon;
    static const QString address = [] {
        if (!folder.isValid())
            return QString();
        // Like the standard session configuration, but listening in our own folder and without
        // the machine's service folders, so nothing is started on demand.
        QFile config(folder.filePath(QStringLiteral("session.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return QString();
        config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                         .arg(folder.path())
                         .toUtf8());
        config.close();
        const QString printed = QString::fromLocal8Bit(
            daemon.start(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")}));
        if (!printed.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", printed.toLocal8Bit());
        return printed;
    }();
    return address;
}

QString startPrivateDisplay()
{
    static ReadyChild server;
    static const QString display = [] {
        // A laptop's screen, wide enough for the common 1366 × 768 as well as 1280 × 800.
        const QByteArray number = server.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
             QStringLiteral("1366x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (number.isEmpty())
            return QString();
        const QString name = QLatin1Char(':') + QString::fromLatin1(number);
        qputenv("DISPLAY", name.toLocal8Bit());
        return name;
    }();
    return display;
}

bool startPrivateAccessibilityBus()
{
    if (startPrivateSessionBus().isEmpty())
        return false;
    static ReadyChild launcher;
    // The launcher says nothing when it is ready: it owns org.a11y.Bus on the session bus then. It
    // starts the bus's registry on demand.
    static const bool started = launcher.spawn(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                                               {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
    return started
        && QTest::qWaitFor(
               [] {
                   return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                       QStringLiteral("org.a11y.Bus"));
               },
               kHangGuardMs);
}

bool startPrivateWindowManager(const QMargins &reserved)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    static QTemporaryDir folder;
    static ReadyChild manager;
    if (!folder.isValid())
        return false;
    // Openbox's own defaults for everything but the margins, which it leaves out of the work area.
    QFile config(folder.filePath(QStringLiteral("rc.xml")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>%1</top><bottom>%2</bottom><left>%3</left><right>%4</right></margins>
</openbox_config>
)")
                     .arg(reserved.top())
                     .arg(reserved.bottom())
                     .arg(reserved.left())
                     .arg(reserved.right())
                     .toUtf8());
    config.close();
    return manager.spawn(QStringLiteral("openbox"),
                         {QStringLiteral("--config-file"), config.fileName(), QStringLiteral("--sm-disable")});
}
