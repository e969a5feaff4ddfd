#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C, `kill`) into a Qt signal
// on the event loop, so the application can save and quit in an orderly way instead of dying with
// its last changes unsaved. The handler only writes the signal's number into a pipe (a self-pipe),
// which is async-signal-safe; everything else happens on the event loop. One object at a time; it
// gives the signals their former handlers back when it goes.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the handlers could not be installed (the signals then keep their former handling).
    bool isInstalled() const { return m_installed; }
    // Whether a signal has arrived that the event loop has not delivered yet. For code that waits
    // without running the loop (a launch waiting for the owner of its store); the signal stays
    // pending and is still delivered by the loop.
    bool hasPending() const;

Q_SIGNALS:
    void received(int signal);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};
