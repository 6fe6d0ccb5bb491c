// LD_PRELOAD=build/tools/ui-turn-trace/libobre-ui-turn-trace.so OBRE_TURN_TRACE=/tmp/turns.txt obre
//
// The event loop of the UI thread looks at its file descriptors with poll() between turns (the
// GLib and the Unix dispatchers both do), also when it has more to do and does not sleep: that
// is where input is read, so the time from one poll() returning to the next one starting is
// one turn's work, the longest a key press can wait. Every turn longer than OBRE_TURN_TRACE_MS (16 by default) is written as
//   <wall clock, ms since the epoch> <turn, ms> <UI-thread CPU within it, ms>
// and once a second a line "# busy <ms> cpu <ms> turns <n>" sums the second before it, so a
// driver that notes `date +%s%3N` around its steps can cut the trace into phases. The CPU figure
// is what a loaded machine does not inflate. Only a process named OBRE_TURN_TRACE_PROGRAM ("obre"
// by default) is traced.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

using PollFn = int (*)(struct pollfd *, nfds_t, int);
using PpollFn = int (*)(struct pollfd *, nfds_t, const struct timespec *, const sigset_t *);

struct Trace {
    FILE *out = nullptr;
    double thresholdMs = 16.0;
    bool inTurn = false;
    double turnWall = 0;
    double turnCpu = 0;
    double secondStart = 0;
    double secondBusy = 0;
    double secondCpu = 0;
    long secondTurns = 0;
};

Trace trace;
std::once_flag started;

double nowMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1.0e6;
}

bool onMainThread()
{
    return pid_t(syscall(SYS_gettid)) == getpid();
}

void start()
{
    const char *path = std::getenv("OBRE_TURN_TRACE");
    if (!path || !*path)
        return;
    // The preload reaches every process the launcher starts; only the program itself is traced.
    const char *program = std::getenv("OBRE_TURN_TRACE_PROGRAM");
    if (std::strcmp(program_invocation_short_name, program && *program ? program : "obre") != 0)
        return;
    trace.out = std::fopen(path, "w");
    if (const char *ms = std::getenv("OBRE_TURN_TRACE_MS"))
        trace.thresholdMs = std::atof(ms);
    trace.secondStart = nowMs(CLOCK_REALTIME);
}

// Called as the UI thread goes to sleep: the turn that just ended is measured.
void beforeSleep()
{
    std::call_once(started, start);
    if (!trace.out || !onMainThread())
        return;
    const double wall = nowMs(CLOCK_REALTIME);
    if (trace.inTurn) {
        const double turn = wall - trace.turnWall;
        const double cpu = nowMs(CLOCK_THREAD_CPUTIME_ID) - trace.turnCpu;
        trace.secondBusy += turn;
        trace.secondCpu += cpu;
        ++trace.secondTurns;
        if (turn > trace.thresholdMs)
            std::fprintf(trace.out, "%.0f %.1f %.1f\n", trace.turnWall, turn, cpu);
    }
    if (wall - trace.secondStart >= 1000.0) {
        std::fprintf(trace.out, "# %.0f busy %.1f cpu %.1f turns %ld\n", wall, trace.secondBusy, trace.secondCpu,
                     trace.secondTurns);
        std::fflush(trace.out);
        trace.secondStart = wall;
        trace.secondBusy = trace.secondCpu = 0;
        trace.secondTurns = 0;
    }
    trace.inTurn = false;
}

void afterWake()
{
    if (!trace.out || !onMainThread())
        return;
    trace.inTurn = true;
    trace.turnWall = nowMs(CLOCK_REALTIME);
    trace.turnCpu = nowMs(CLOCK_THREAD_CPUTIME_ID);
}

} // namespace

extern "C" int poll(struct pollfd *fds, nfds_t count, int timeout)
{
    static const auto next = reinterpret_cast<PollFn>(dlsym(RTLD_NEXT, "poll"));
    beforeSleep();
    const int result = next(fds, count, timeout);
    afterWake();
    return result;
}

extern "C" int ppoll(struct pollfd *fds, nfds_t count, const struct timespec *timeout, const sigset_t *mask)
{
    static const auto next = reinterpret_cast<PpollFn>(dlsym(RTLD_NEXT, "ppoll"));
    beforeSleep();
    const int result = next(fds, count, timeout, mask);
    afterWake();
    return result;
}
