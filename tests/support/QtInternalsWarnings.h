#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

// Keeps the warnings that the reliances on Qt's internals say while it lives (every message still
// reaches the test's output), so that a test can show a reliance warned, or stayed quiet.
class QtInternalsWarnings
{
public:
    QtInternalsWarnings()
    {
        s_said.clear();
        m_previous = qInstallMessageHandler(&keep);
    }
    ~QtInternalsWarnings() { qInstallMessageHandler(m_previous); }
    QtInternalsWarnings(const QtInternalsWarnings &) = delete;
    QtInternalsWarnings &operator=(const QtInternalsWarnings &) = delete;
    const QStringList &said() const { return s_said; }

private:
    static void keep(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (message.contains(QStringLiteral("Qt internals")))
            s_said << message;
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }

    static inline QStringList s_said;
    QtMessageHandler m_previous = nullptr;
};
