#pragma once

#include "ModelContext.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QThread;

// Opens a store on a thread of its own, so that reading it overlaps what the caller does
// meanwhile (at launch: Qt connecting to the display and loading its plugins), then hands the
// context to the thread that made the preload. The reading thread touches nothing of the
// application object, which may not exist yet or be in the making.
class StorePreload
{
public:
    // Starts reading at once. The context will belong to the calling thread.
    StorePreload(QString path, StoreLoading loading);
    // Waits for the reading; a context not taken is dropped.
    ~StorePreload();
    StorePreload(const StorePreload &) = delete;
    StorePreload &operator=(const StorePreload &) = delete;

    // Waits for the reading and returns the context, now living on the preload's thread and
    // saving what is pending when the application quits, as ModelContext::open() gives it; or
    // nothing, with `error` set, when the store cannot be opened. Only the first call returns one.
    std::unique_ptr<ModelContext> take(StoreOpenError *error = nullptr);
    // Whether the reading is over, so that take() returns without waiting.
    bool isReady() const { return m_ready; }

private:
    void handOver();

    QThread *m_owner;
    std::unique_ptr<ModelContext> m_context;
    StoreOpenError m_error;
    std::mutex m_mutex;
    std::condition_variable m_handOverAsked;
    bool m_handOver = false;
    std::atomic<bool> m_ready = false;
    std::thread m_reader;
};
