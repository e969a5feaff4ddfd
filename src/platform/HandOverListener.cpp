#include "HandOverListener.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connections whose request has not fully arrived; beyond this many the oldest is dropped (its
// launch then asks again).
constexpr std::size_t kMaxWaitingConnections = 16;
// A request is one short line.
constexpr qsizetype kMaxRequestBytes = 64;
// How long the thread rests after a failed wait or accept before it waits again, so that a
// failure that lasts (the kernel short of memory, the process out of descriptors) neither spins a
// core nor floods the log.
constexpr int kPauseAfterFailureMs = 100;

QString systemError(const char *what, int number)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(number));
}

// A run of failed system calls, said when it begins (or its error changes) and when it ends rather
// than at every failure.
class HandOverFailureRun
{
public:
    void failed(const char *call, int error)
    {
        if (m_count++ == 0 || error != m_lastError || std::strcmp(call, m_lastCall) != 0)
            qWarning("Lumenrake: waiting for later launches failed, trying again: %s",
                     qPrintable(systemError(call, error)));
        m_lastError = error;
        m_lastCall = call;
    }
    void ended()
    {
        if (m_count == 0)
            return;
        qWarning("Lumenrake: later launches are served again after %d failures", m_count);
        m_count = 0;
        m_lastError = 0;
        m_lastCall = "";
    }

private:
    int m_count = 0;
    int m_lastError = 0;
    const char *m_lastCall = "";
};

} // namespace

HandOverListener::Request::~Request()
{
    ::close(m_socket);
}

void HandOverListener::Request::answer(const char *text)
{
    // The launch may have gone meanwhile: no SIGPIPE for that.
    [[maybe_unused]] const ssize_t sent = ::send(m_socket, text, std::strlen(text), MSG_NOSIGNAL);
}

HandOverListener::HandOverListener()
    : HandOverListener([](pollfd *fds, unsigned long count, int timeoutMs) { return ::poll(fds, count, timeoutMs); })
{
}

HandOverListener::HandOverListener(PollFunction poll, AcceptFunction accept)
    : m_poll(std::move(poll))
    , m_accept(std::move(accept))
{
}

int HandOverListener::systemAccept(int socket)
{
    return ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

HandOverListener::~HandOverListener()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        // Only the file of this socket: never one that another owner has put there since.
        struct stat file = {};
        if (::stat(m_path.constData(), &file) == 0 && quint64(file.st_dev) == m_device
            && quint64(file.st_ino) == m_inode)
            ::unlink(m_path.constData());
    }
    for (const int end : m_wake) {
        if (end >= 0)
            ::close(end);
    }
}

bool HandOverListener::listen(const QString &socketPath)
{
    if (m_socket >= 0)
        return true;
    m_path = QFile::encodeName(socketPath);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (std::size_t(m_path.size()) >= sizeof(address.sun_path)) {
        m_error = systemError("socket path", ENAMETOOLONG);
        return false;
    }
    std::memcpy(address.sun_path, m_path.constData(), std::size_t(m_path.size()));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening < 0) {
        m_error = systemError("socket", errno);
        return false;
    }
    ::unlink(m_path.constData());
    struct stat file = {};
    // Nobody can connect before listen(): the mode is the user's alone by then.
    if (::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
        || ::chmod(m_path.constData(), S_IRUSR | S_IWUSR) != 0 || ::stat(m_path.constData(), &file) != 0
        || ::listen(listening, SOMAXCONN) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        m_error = systemError("listen", errno);
        ::close(listening);
        return false;
    }
    m_socket = listening;
    m_device = quint64(file.st_dev);
    m_inode = quint64(file.st_ino);
    m_thread = std::thread([this] { serve(); });
    return true;
}

bool HandOverListener::handRequestsTo(ShowHandler show)
{
    const std::lock_guard lock(m_mutex);
    m_show = std::move(show);
    return std::exchange(m_showAsked, false);
}

void HandOverListener::dispatch(std::shared_ptr<Request> request)
{
    ShowHandler show;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_show)
            m_showAsked = true;
        else
            show = m_show;
    }
    if (show)
        show(std::move(request));
    else
        request->answer(kStartingAnswer);
}

void HandOverListener::serve()
{
    struct Waiting
    {
        int socket;
        QByteArray received;
    };
    std::vector<Waiting> waiting;
    std::vector<pollfd> watched;
    HandOverFailureRun failures;
    for (;;) {
        watched.assign({{m_wake[0], POLLIN, 0}, {m_socket, POLLIN, 0}});
        for (const Waiting &w : waiting)
            watched.push_back({w.socket, POLLIN, 0});
        if (m_poll(watched.data(), nfds_t(watched.size()), -1) < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            // Leaving would let every later launch take this owner for one that does not respond:
            // say so, rest a moment and wait again with the same sockets.
            failures.failed("poll", error);
            if (!pauseAfterFailure())
                break;
            continue;
        }
        if (watched[0].revents != 0)
            break;
        // Read what arrived before accepting more, so that the indexes still match.
        for (std::size_t i = waiting.size(); i-- > 0;) {
            if (watched[i + 2].revents == 0)
                continue;
            Waiting &w = waiting[i];
            char buffer[kMaxRequestBytes];
            const ssize_t n = ::recv(w.socket, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n > 0)
                w.received.append(buffer, n);
            const bool complete = n > 0 && w.received.contains('\n');
            if (!complete && n > 0 && w.received.size() <= kMaxRequestBytes)
                continue;
            const int socket = w.socket;
            const bool show = complete && w.received.startsWith("show");
            waiting.erase(waiting.begin() + std::ptrdiff_t(i));
            if (show)
                dispatch(std::make_shared<Request>(socket));
            else
                ::close(socket); // gone, or not a request of ours
        }
        int acceptError = 0;
        if (watched[1].revents != 0) {
            for (;;) {
                const int socket = m_accept(m_socket);
                if (socket < 0) {
                    const int error = errno;
                    if (error == EINTR || error == ECONNABORTED)
                        continue;
                    if (error != EAGAIN && error != EWOULDBLOCK)
                        acceptError = error;
                    break;
                }
                if (waiting.size() >= kMaxWaitingConnections) {
                    ::close(waiting.front().socket);
                    waiting.erase(waiting.begin());
                }
                waiting.push_back({socket, {}});
            }
        }
        // A connection that cannot be taken (no descriptor left) stays queued and keeps the socket
        // readable, so the next wait returns at once: rest as after a failed wait, then take it.
        if (acceptError != 0) {
            failures.failed("accept4", acceptError);
            if (!pauseAfterFailure())
                break;
            continue;
        }
        failures.ended();
    }
    for (const Waiting &w : waiting)
        ::close(w.socket);
}

bool HandOverListener::pauseAfterFailure()
{
    // The plain system call here: the wait that failed may be the one that fails again.
    pollfd wake = {m_wake[0], POLLIN, 0};
    const int ready = ::poll(&wake, 1, kPauseAfterFailureMs);
    if (ready < 0 && errno != EINTR)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPauseAfterFailureMs));
    return !(ready > 0 && wake.revents != 0);
}
