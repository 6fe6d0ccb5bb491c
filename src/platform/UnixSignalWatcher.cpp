#include "UnixSignalWatcher.h"

#include "core/Diagnostics.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace obre {

namespace {
int g_signalPipe[2] = {-1, -1};
std::map<int, struct sigaction> g_previous;

void writeSignal(int signal)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] auto written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

UnixSignalWatcher::UnixSignalWatcher(const QList<int> &watched, QObject *parent)
    : QObject(parent)
    , m_signals(watched)
{
    if (g_signalPipe[0] >= 0 || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        diagnostic(lcDiagnostics(), QtWarningMsg, u"Signals", QStringLiteral("Cannot watch Unix signals"));
        m_signals.clear();
        return;
    }
    m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPipe);

    for (int signal : std::as_const(m_signals)) {
        struct sigaction action { };
        action.sa_handler = writeSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction previous { };
        if (::sigaction(signal, &action, &previous) == 0)
            g_previous[signal] = previous;
    }
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    if (!m_notifier)
        return;
    for (int signal : std::as_const(m_signals)) {
        auto it = g_previous.find(signal);
        if (it != g_previous.end()) {
            ::sigaction(signal, &it->second, nullptr);
            g_previous.erase(it);
        }
    }
    delete m_notifier;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

void UnixSignalWatcher::readPipe()
{
    unsigned char byte;
    while (::read(g_signalPipe[0], &byte, 1) == 1)
        emit received(int(byte));
}

} // namespace obre

#include "moc_UnixSignalWatcher.cpp"
