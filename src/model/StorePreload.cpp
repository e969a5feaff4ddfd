#include "StorePreload.h"

#include <QThread>

StorePreload::StorePreload(QString path, StoreLoading loading)
    // Asked before the reader starts: when nothing of Qt ran yet, Qt takes the first thread that
    // asks for its own as its main thread, and that must be this one.
    : m_owner(QThread::currentThread())
{
    m_reader = std::thread([this, path = std::move(path), loading] {
        m_context = ModelContext::load(path, &m_error, loading);
        m_ready = true;
        // Moving a QObject sends it an event through the application object, so the move waits
        // until the owner asks for the context: by then the application is whole, or not begun.
        std::unique_lock lock(m_mutex);
        m_handOverAsked.wait(lock, [this] { return m_handOver; });
        if (m_context)
            m_context->moveToThread(m_owner);
    });
}

StorePreload::~StorePreload()
{
    handOver();
}

void StorePreload::handOver()
{
    if (!m_reader.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_handOver = true;
    }
    m_handOverAsked.notify_one();
    m_reader.join();
}

std::unique_ptr<ModelContext> StorePreload::take(StoreOpenError *error)
{
    handOver();
    if (m_context)
        m_context->saveWhenApplicationQuits();
    else if (error)
        *error = m_error;
    return std::move(m_context);
}
