#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct pollfd;

// The owner's side of a later launch's hand-over: a local socket at which a later launch on the
// same store asks the owner to show its window. A thread of its own serves it from the moment the
// store is taken, so that a later launch has an answer at once however long the owner's start
// takes: while the owner starts, the thread answers "starting" itself and remembers that a show was
// asked; once the owner hands the requests on (handRequestsTo()), each goes to it and is answered
// "shown" when the window has come forward. An owner that cannot run (stopped with SIGSTOP, its
// event loop hung) answers nothing, which the later launch takes for "not responding".
class HandOverListener
{
public:
    // What a later launch sends, and the two answers that end its launch.
    static constexpr char kShowRequest[] = "show\n";
    static constexpr char kStartingAnswer[] = "starting\n"; // the window shows once it exists
    static constexpr char kShownAnswer[] = "shown\n";       // the window has come forward

    // One later launch's request; its connection closes when the last copy goes, answered or not.
    class Request
    {
    public:
        explicit Request(int socket)
            : m_socket(socket)
        {
        }
        ~Request();
        Request(const Request &) = delete;
        Request &operator=(const Request &) = delete;
        // Sends the answer; the launch that asked ends on it.
        void answer(const char *text);

    private:
        int m_socket;
    };
    // Called on the listener's thread with a request to show, from handRequestsTo() on.
    using ShowHandler = std::function<void(std::shared_ptr<Request>)>;

    // How the thread waits for its sockets and takes a connection: poll(2) and accept4(2)
    // themselves but in tests, which make them fail.
    using PollFunction = std::function<int(pollfd *fds, unsigned long count, int timeoutMs)>;
    using AcceptFunction = std::function<int(int socket)>;

    HandOverListener();
    explicit HandOverListener(PollFunction poll, AcceptFunction accept = systemAccept);
    // Stops serving, closes the socket and removes its file.
    ~HandOverListener();
    HandOverListener(const HandOverListener &) = delete;
    HandOverListener &operator=(const HandOverListener &) = delete;

    // Listens at `socketPath`, replacing what is there (the caller owns the store, so a socket
    // left there belongs to an owner that ended without cleaning up), and starts serving. The
    // socket is the user's alone. False when it cannot be made (see errorString()).
    bool listen(const QString &socketPath);
    bool isListening() const { return m_socket >= 0; }
    QString errorString() const { return m_error; }

    // From now on requests to show go to `show`. Returns whether a show was asked before (and
    // answered "starting"), which the owner then carries out itself.
    bool handRequestsTo(ShowHandler show);

private:
    static int systemAccept(int socket);
    void serve();
    // After a failed wait: a short pause that the destructor can cut short. False when it did.
    bool pauseAfterFailure();
    void dispatch(std::shared_ptr<Request> request);

    int m_socket = -1;
    int m_wake[2] = {-1, -1};
    QByteArray m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    QString m_error;
    PollFunction m_poll;
    AcceptFunction m_accept;
    std::thread m_thread;
    std::mutex m_mutex;
    ShowHandler m_show;
    bool m_showAsked = false;
};
