// Starts the crash reporter on a folder and then crashes on purpose, by a write to an unmapped
// address two calls below main, so that the crash-stack test can symbolise the report the next
// start makes from it.
//
// Usage: crash_stack_driver <reporter folder> [wait]
// With "wait" it does not crash by itself: it says "ready" on its standard output and waits for a
// signal that someone else sends.

#include "platform/CrashReporter.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

// Kept out of line and distinct, so that each shows as a frame of its own.
extern "C" __attribute__((noinline)) void lumenrakeFaultOnPurpose(volatile int *target)
{
    *target = 7;
    asm volatile("" ::: "memory"); // no tail call into the fault
}

extern "C" __attribute__((noinline)) void lumenrakeCallTheFault(int depth)
{
    // Unmapped, but not null: the sanitizers' null check would abort before the fault.
    lumenrakeFaultOnPurpose(reinterpret_cast<volatile int *>(std::uintptr_t(depth) * 16));
    asm volatile("" ::: "memory");
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool wait = argc == 3 && std::strcmp(argv[2], "wait") == 0;
    if (argc != 2 && !wait)
        return 2;
    CrashReporter reporter(QString::fromLocal8Bit(argv[1]));
    CrashReporterOptions options;
    if (!reporter.start(options))
        return 3;
    if (wait) {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    lumenrakeCallTheFault(argc);
    return 0;
}
