// Starts the crash reporter on a folder and then crashes on purpose, by a write to an unmapped
// address two calls below main, so that the crash-stack test can symbolise the report the next
// start makes from it.
//
// Usage: crash_stack_driver <reporter folder>

#include "platform/CrashReporter.h"

#include <QCoreApplication>

#include <cstdint>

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
    if (argc != 2)
        return 2;
    CrashReporter reporter(QString::fromLocal8Bit(argv[1]));
    CrashReporterOptions options;
    if (!reporter.start(options))
        return 3;
    lumenrakeCallTheFault(argc);
    return 0;
}
