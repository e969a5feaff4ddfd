#include "CrashSignals.h"

#include <QFile>
#include <QList>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>

#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <pthread.h>
#include <semaphore.h>
#include <ucontext.h>
#include <unistd.h>

// Local unwinding only: the handler walks its own process.
#define UNW_LOCAL_ONLY
#include <libunwind.h>

namespace CrashSignals {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);
constexpr char kFormatLine[] = "lumenrake-crash-marker 1\n";

// Everything the handler reads is prepared here by install() and never allocated in the handler.
char g_markerPath[PATH_MAX];
// The executable's path, which the loader's module list leaves empty.
char g_executablePath[PATH_MAX];
char g_prefix[512];
size_t g_prefixLength = 0;
struct sigaction g_previous[kSignalCount];
bool g_installed = false;
std::atomic_flag g_handling = ATOMIC_FLAG_INIT; // lock-free by definition

// An alternate stack, so that a crash by stack overflow can still run the handler on the main
// thread. Used only when the thread has none yet.
alignas(16) char g_alternateStack[64 * 1024];
bool g_ownsAlternateStack = false;

// Async-signal-safe text building into a fixed buffer: no allocation, no locale, no stdio.
struct Writer
{
    char *buffer;
    size_t capacity;
    size_t length = 0;

    void text(const char *s) noexcept
    {
        while (*s && length < capacity)
            buffer[length++] = *s++;
    }
    void decimal(long long value) noexcept
    {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                                : static_cast<unsigned long long>(value);
        do {
            digits[n++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative && length < capacity)
            buffer[length++] = '-';
        while (n > 0 && length < capacity)
            buffer[length++] = digits[--n];
    }
    void hex(unsigned long long value) noexcept
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        char digits[16];
        int n = 0;
        do {
            digits[n++] = kDigits[value & 0xF];
            value >>= 4;
        } while (value != 0);
        text("0x");
        while (n > 0 && length < capacity)
            buffer[length++] = digits[--n];
    }
};

// One line of the marker, built in place (on the signal stack) and written out whole.
struct LineBuffer
{
    char text[PATH_MAX + 256];
    Writer writer{text, sizeof text};
};

void writeAll(int fd, const char *data, size_t length) noexcept
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
}

quintptr programCounterOf(void *context) noexcept
{
    if (!context)
        return 0;
    [[maybe_unused]] const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__linux__) && defined(__x86_64__)
    return quintptr(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__linux__) && defined(__aarch64__)
    return quintptr(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

// Unwinds the stack of the thread a signal interrupted, from the signal's context, and hands each
// instruction address to `visit`, the interrupted one first, at most kMaxFrames. Async-signal-safe
// as long as `visit` is.
template<class Visit>
void unwindFromSignal(void *signalContext, Visit visit) noexcept
{
    unw_cursor_t cursor;
    if (unw_init_local2(&cursor, static_cast<unw_context_t *>(signalContext), UNW_INIT_SIGNAL_FRAME) != 0)
        return;
    for (int n = 0; n < kMaxFrames; ++n) {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0)
            return;
        visit(quintptr(ip));
        if (unw_step(&cursor) <= 0)
            return;
    }
}

// The stack of the crashed thread: one "frame=" line per instruction address, the faulting one
// first, each written as soon as it is known.
void writeFrames(int fd, void *signalContext) noexcept
{
    unwindFromSignal(signalContext, [fd](quintptr ip) noexcept {
        LineBuffer line;
        line.writer.text("frame=");
        line.writer.hex(ip);
        line.writer.text("\n");
        writeAll(fd, line.text, line.writer.length);
    });
}

// The GNU build id of a loaded module, read from its note segments in memory.
void writeBuildId(Writer &writer, const dl_phdr_info &module) noexcept
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < module.dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = module.dlpi_phdr[i];
        if (segment.p_type != PT_NOTE)
            continue;
        const char *note = reinterpret_cast<const char *>(module.dlpi_addr + segment.p_vaddr);
        const char *end = note + segment.p_memsz;
        while (note + sizeof(ElfW(Nhdr)) <= end) {
            const auto *header = reinterpret_cast<const ElfW(Nhdr) *>(note);
            const char *name = note + sizeof(ElfW(Nhdr));
            const char *descriptor = name + ((header->n_namesz + 3) & ~3u);
            const char *next = descriptor + ((header->n_descsz + 3) & ~3u);
            if (next > end || next <= note)
                break;
            if (header->n_type == NT_GNU_BUILD_ID && header->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0
                && header->n_descsz > 0) {
                for (ElfW(Word) b = 0; b < header->n_descsz; ++b) {
                    const auto byte = static_cast<unsigned char>(descriptor[b]);
                    const char digits[3] = {kHex[byte >> 4], kHex[byte & 0xF], 0};
                    writer.text(digits);
                }
                return;
            }
            note = next;
        }
    }
    writer.text("-");
}

struct ModuleWalk
{
    int fd;
    int count = 0;
};

// "<address> <size> <build id or -> <path>" of a loaded module, the `index`th of the loader's list;
// false for a module without loaded segments. No allocation.
bool describeModule(const dl_phdr_info *module, int index, Writer &writer) noexcept
{
    ElfW(Addr) low = ~ElfW(Addr)(0);
    ElfW(Addr) high = 0;
    for (int i = 0; i < module->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = module->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        low = segment.p_vaddr < low ? segment.p_vaddr : low;
        high = segment.p_vaddr + segment.p_memsz > high ? segment.p_vaddr + segment.p_memsz : high;
    }
    if (high <= low)
        return false;
    writer.hex(module->dlpi_addr + low);
    writer.text(" ");
    writer.hex(high - low);
    writer.text(" ");
    writeBuildId(writer, *module);
    writer.text(" ");
    const bool named = module->dlpi_name && module->dlpi_name[0];
    // The first entry with an empty name is the executable.
    writer.text(named ? module->dlpi_name : (index == 0 ? g_executablePath : ""));
    return true;
}

// One "module=<address> <size> <build id or -> <path>" line per loaded module. The loader's list
// is the one libunwind itself walks to unwind; no allocation happens here.
int writeModule(dl_phdr_info *module, size_t, void *data) noexcept
{
    auto *walk = static_cast<ModuleWalk *>(data);
    if (walk->count >= kMaxModules)
        return 1;
    LineBuffer line;
    line.writer.text("module=");
    if (!describeModule(module, walk->count, line.writer))
        return 0;
    line.writer.text("\n");
    writeAll(walk->fd, line.text, line.writer.length);
    ++walk->count;
    return 0;
}

// Parses what describeModule() wrote; nothing when it is malformed or describes no memory.
std::optional<Module> parseModule(const QByteArray &value)
{
    // <address> <size> <build id or -> <path>; the path may hold spaces.
    const QList<QByteArray> fields = value.split(' ');
    if (fields.size() < 4)
        return std::nullopt;
    bool ok = false;
    bool sizeOk = false;
    Module module;
    module.address = quintptr(fields[0].toULongLong(&ok, 16));
    module.size = quintptr(fields[1].toULongLong(&sizeOk, 16));
    if (!ok || !sizeOk || module.size == 0)
        return std::nullopt;
    if (fields[2] != "-")
        module.buildId = fields[2];
    module.path = QFile::decodeName(value.mid(fields[0].size() + fields[1].size() + fields[2].size() + 3));
    return module;
}

// ---- Sampling a running thread's stack, for hang reports

// A real-time signal nothing else in the process uses; its handler unwinds the thread it lands on.
int sampleSignal()
{
    return SIGRTMIN + 5;
}

std::atomic<bool> g_samplingReady{false};
std::atomic<bool> g_sampleMarked{false};
pthread_t g_sampledThread;
// Set by the sampler before it signals, taken by the handler before it writes: whoever takes it
// owns the buffer, so a handler that runs after the sampler gave up writes nothing.
std::atomic<bool> g_sampleWanted{false};
quintptr g_sampleFrames[kMaxFrames];
int g_sampleCount = 0;
sem_t g_sampleDone;

extern "C" void handleSampleSignal(int, siginfo_t *, void *context)
{
    const int savedErrno = errno;
    if (g_sampleWanted.exchange(false)) {
        g_sampleCount = 0;
        unwindFromSignal(context, [](quintptr ip) noexcept { g_sampleFrames[g_sampleCount++] = ip; });
        ::sem_post(&g_sampleDone);
    }
    errno = savedErrno;
}

extern "C" void handleFatalSignal(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    // Only the first crash writes a marker; a second one (another thread) goes straight on.
    if (!g_handling.test_and_set()) {
        Details details;
        details.signal = signal;
        if (info) {
            details.code = info->si_code;
            // Only a fault the kernel raised (si_code > 0) has a faulting address. For a signal
            // sent by kill, tgkill or sigqueue (abort() included) the same bytes of siginfo hold
            // the sender's process id, which is what such a report should name.
            if (info->si_code > 0)
                details.address = reinterpret_cast<quintptr>(info->si_addr);
            else
                details.senderPid = info->si_pid;
        }
        details.processId = ::getpid();
        details.programCounter = programCounterOf(context);
        struct timespec now = {};
        if (::clock_gettime(CLOCK_REALTIME, &now) == 0)
            details.unixTime = now.tv_sec;
        writeMarker(details, context);
    }
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == signal)
            ::sigaction(signal, &g_previous[i], nullptr);
    }
    errno = savedErrno;
    // The signal stays blocked until this handler returns; then the handler restored above (or
    // the default action) receives it.
    ::raise(signal);
}

bool isOurs(const struct sigaction &action)
{
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == &handleFatalSignal;
}

} // namespace

bool install(const QString &markerPath, const QString &release)
{
    const QByteArray path = QFile::encodeName(markerPath);
    if (path.isEmpty() || size_t(path.size()) >= sizeof g_markerPath)
        return false;

    // A version text is short; anything that would not fit is cut, and line breaks would break
    // the marker's lines.
    QByteArray version = release.toUtf8().left(200);
    version.replace('\n', ' ').replace('\r', ' ');
    Writer prefix{g_prefix, sizeof g_prefix - 1};
    prefix.text(kFormatLine);
    prefix.text("release=");
    prefix.text(version.constData());
    prefix.text("\n");

    std::memcpy(g_markerPath, path.constData(), size_t(path.size()) + 1);
    g_prefixLength = prefix.length;
    const ssize_t executableLength = ::readlink("/proc/self/exe", g_executablePath, sizeof g_executablePath - 1);
    g_executablePath[executableLength > 0 ? executableLength : 0] = 0;
    if (g_installed)
        return true;

    stack_t current = {};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t alternate = {};
        alternate.ss_sp = g_alternateStack;
        alternate.ss_size = sizeof g_alternateStack;
        g_ownsAlternateStack = ::sigaltstack(&alternate, nullptr) == 0;
    }

    struct sigaction action = {};
    action.sa_sigaction = &handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            for (int j = 0; j < i; ++j)
                ::sigaction(kSignals[j], &g_previous[j], nullptr);
            return false;
        }
    }
    g_handling.clear();
    g_installed = true;
    return true;
}

void uninstall()
{
    if (!g_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current = {};
        // A handler that someone installed after us stays.
        if (::sigaction(kSignals[i], nullptr, &current) == 0 && isOurs(current))
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    if (g_ownsAlternateStack) {
        stack_t disabled = {};
        disabled.ss_flags = SS_DISABLE;
        ::sigaltstack(&disabled, nullptr);
        g_ownsAlternateStack = false;
    }
    g_installed = false;
}

bool isInstalled()
{
    return g_installed;
}

void writeMarker(const Details &details, void *signalContext) noexcept
{
    if (!g_installed)
        return;
    char text[256];
    Writer writer{text, sizeof text};
    writer.text("signal=");
    writer.decimal(details.signal);
    writer.text("\ncode=");
    writer.decimal(details.code);
    if (details.code > 0) {
        writer.text("\naddress=");
        writer.hex(details.address);
    } else if (details.senderPid > 0) {
        writer.text("\nsender=");
        writer.decimal(details.senderPid);
    }
    if (details.processId > 0) {
        writer.text("\npid=");
        writer.decimal(details.processId);
    }
    if (details.programCounter != 0) {
        writer.text("\npc=");
        writer.hex(details.programCounter);
    }
    if (details.unixTime > 0) {
        writer.text("\ntime=");
        writer.decimal(details.unixTime);
    }
    writer.text("\n");

    const int fd = ::open(g_markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, g_prefix, g_prefixLength);
    writeAll(fd, text, writer.length);
    if (signalContext) {
        writeFrames(fd, signalContext);
        ModuleWalk walk{fd};
        ::dl_iterate_phdr(&writeModule, &walk);
    }
    ::close(fd);
}

std::optional<Marker> parseMarker(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first() + '\n' != QByteArray(kFormatLine))
        return std::nullopt;
    Marker marker;
    bool hasSignal = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        bool ok = false;
        if (key == "release") {
            marker.release = QString::fromUtf8(value);
        } else if (key == "signal") {
            marker.signal = value.toInt(&ok);
            hasSignal = ok;
        } else if (key == "code") {
            marker.code = value.toInt();
        } else if (key == "address" || key == "pc") {
            const quintptr number = quintptr(value.toULongLong(&ok, 16));
            if (ok)
                (key == "pc" ? marker.programCounter : marker.address) = number;
        } else if (key == "sender" || key == "pid") {
            const qint64 number = value.toLongLong(&ok);
            if (ok && number > 0)
                (key == "sender" ? marker.senderPid : marker.processId) = number;
        } else if (key == "frame") {
            const quintptr number = quintptr(value.toULongLong(&ok, 16));
            if (ok && number != 0)
                marker.frames.append(number);
        } else if (key == "module") {
            if (const std::optional<Module> module = parseModule(value))
                marker.modules.append(*module);
        } else if (key == "time") {
            const qint64 seconds = value.toLongLong(&ok);
            if (ok && seconds > 0)
                marker.time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        }
    }
    if (!hasSignal)
        return std::nullopt;
    // A marker of an earlier build wrote si_addr for every signal: for a sent one that was the
    // sender's process id, no address.
    if (marker.code <= 0)
        marker.address.reset();
    return marker;
}

bool markThreadForSampling()
{
    static const bool ready = [] {
        if (g_executablePath[0] == 0) {
            const ssize_t length = ::readlink("/proc/self/exe", g_executablePath, sizeof g_executablePath - 1);
            g_executablePath[length > 0 ? length : 0] = 0;
        }
        if (::sem_init(&g_sampleDone, 0, 0) != 0)
            return false;
        struct sigaction action = {};
        action.sa_sigaction = &handleSampleSignal;
        // Restarted system calls: the sampled thread goes on as if nothing had happened.
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        return ::sigaction(sampleSignal(), &action, nullptr) == 0;
    }();
    if (!ready)
        return false;
    g_sampledThread = ::pthread_self();
    g_sampleMarked.store(true);
    g_samplingReady.store(true);
    return true;
}

QList<quintptr> sampleMarkedThread(std::chrono::milliseconds timeout)
{
    static std::mutex oneAtATime;
    const std::lock_guard lock(oneAtATime);
    if (!g_samplingReady.load() || !g_sampleMarked.load())
        return {};
    g_sampleWanted.store(true);
    if (::pthread_kill(g_sampledThread, sampleSignal()) != 0) {
        g_sampleWanted.store(false);
        return {};
    }
    struct timespec deadline = {};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    const qint64 nanoseconds = qint64(deadline.tv_nsec) + qint64(timeout.count()) * 1'000'000;
    deadline.tv_sec += time_t(nanoseconds / 1'000'000'000);
    deadline.tv_nsec = long(nanoseconds % 1'000'000'000);
    while (::sem_timedwait(&g_sampleDone, &deadline) != 0) {
        if (errno == EINTR)
            continue;
        // Not in time (signals blocked, the thread stopped): take the request back. Should the
        // handler have taken it meanwhile, it is writing now and posts in a moment.
        if (g_sampleWanted.exchange(false))
            return {};
        while (::sem_wait(&g_sampleDone) != 0 && errno == EINTR) {
        }
        break;
    }
    QList<quintptr> frames;
    frames.reserve(g_sampleCount);
    for (int i = 0; i < g_sampleCount; ++i)
        frames.append(g_sampleFrames[i]);
    return frames;
}

QList<Module> loadedModules()
{
    struct Collected
    {
        QList<Module> modules;
    } collected;
    ::dl_iterate_phdr(
        [](dl_phdr_info *module, size_t, void *data) noexcept -> int {
            auto *into = static_cast<Collected *>(data);
            if (into->modules.size() >= kMaxModules)
                return 1;
            LineBuffer line;
            const bool described = describeModule(module, int(into->modules.size()), line.writer);
            if (described) {
                if (const std::optional<Module> parsed = parseModule(
                        QByteArray(line.text, qsizetype(line.writer.length))))
                    into->modules.append(*parsed);
            }
            return 0;
        },
        &collected);
    return collected.modules;
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return QStringLiteral("SIGSEGV");
    case SIGABRT: return QStringLiteral("SIGABRT");
    case SIGBUS: return QStringLiteral("SIGBUS");
    case SIGFPE: return QStringLiteral("SIGFPE");
    case SIGILL: return QStringLiteral("SIGILL");
    default: return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace CrashSignals
