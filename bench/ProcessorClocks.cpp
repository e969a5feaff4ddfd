// Preloaded ahead of libfaketime into the application the running-day measure launches: the
// processor-time clocks are read from the kernel, so that only the wall and monotonic clocks run
// fast. libfaketime scales every clock it is asked for, and the calendar reader's budget for a
// file is its thread's processor time: scaled ten times, a read of the crowded day's 20,000
// events runs out of budget and gives the file up, and the run measures no calendar at all.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

// A processor-time clock: the process's, the calling thread's, or one that clock_getcpuclockid
// or pthread_getcpuclockid made (negative identifiers, by the kernel's encoding).
bool countsProcessorTime(clockid_t clock)
{
    return clock == CLOCK_PROCESS_CPUTIME_ID || clock == CLOCK_THREAD_CPUTIME_ID || clock < 0;
}

using ClockGetTime = int (*)(clockid_t, struct timespec *);

} // namespace

extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t clock, struct timespec *time)
{
    if (countsProcessorTime(clock))
        return int(syscall(SYS_clock_gettime, clock, time));
    static const auto next = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return next ? next(clock, time) : int(syscall(SYS_clock_gettime, clock, time));
}
