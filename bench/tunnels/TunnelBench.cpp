// What a tunnel costs: bytes through the manager's ssh -L against a plain ssh -L to the same
// sink on the same loopback sshd, and the time from start() to a listening forward.
#include "BenchRuns.h"
#include "BenchSummary.h"
#include "RunProgram.h"
#include "SshAgentFixture.h"
#include "SshdFixture.h"
#include "TestHome.h"

#include "logging/AuditLogStore.h"
#include "model/TunnelsStore.h"
#include "platform/ProcessRunner.h"
#include "platform/UserDefaults.h"
#include "tunnels/ListeningPorts.h"
#include "tunnels/TunnelManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace obre;

namespace {

constexpr qint64 gigabyte = qint64(1) << 30;

struct World {
    test::SshdFixture sshd;
    test::SshAgentFixture agent;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AuditLogStore> audit;
    TunnelsStore store;
    QString error;
};

World *world = nullptr;

// Runs the event loop until `done` holds or the deadline passes.
bool waitFor(const std::function<bool()> &done, int ms = 60000)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A sink on 127.0.0.1 in its own thread: accepts one connection per round, counts its bytes
// until the peer closes, and answers the count.
class Sink {
public:
    Sink()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_fd, 4);
        socklen_t length = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &length);
        m_port = ntohs(a.sin_port);
    }
    ~Sink() { ::close(m_fd); }
    int port() const { return m_port; }
    std::future<qint64> receiveOne()
    {
        return std::async(std::launch::async, [fd = m_fd] {
            const int peer = ::accept(fd, nullptr, nullptr);
            std::vector<char> buffer(1 << 20);
            qint64 total = 0;
            for (ssize_t n; (n = ::read(peer, buffer.data(), buffer.size())) > 0;)
                total += n;
            ::close(peer);
            return total;
        });
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Pushes `bytes` into 127.0.0.1:port, then half-closes; false when it could not connect.
bool push(int port, qint64 bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return false;
    }
    const std::vector<char> chunk(1 << 20, 'x');
    for (qint64 sent = 0; sent < bytes;) {
        const ssize_t n = ::write(fd, chunk.data(), size_t(std::min<qint64>(qint64(chunk.size()), bytes - sent)));
        if (n <= 0)
            break;
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    return true;
}

// Runs a forward through `open` (which answers the local port once it listens) and pushes
// 1 GB through it per iteration.
template<typename Open, typename Close>
void throughput(benchmark::State &state, Open open, Close close)
{
    if (!world->error.isEmpty()) {
        state.SkipWithError(qPrintable(world->error));
        return;
    }
    Sink sink;
    const int port = open(sink.port());
    if (port <= 0) {
        state.SkipWithError("the forward did not come up");
        return;
    }
    for (auto _ : state) {
        std::future<qint64> received = sink.receiveOne();
        if (!push(port, gigabyte) || received.get() != gigabyte) {
            state.SkipWithError("bytes lost");
            break;
        }
    }
    close();
    state.SetBytesProcessed(state.iterations() * gigabyte);
}

Session fixtureSession()
{
    Session s;
    s.name = QStringLiteral("fixture");
    s.host = world->sshd.host();
    s.port = world->sshd.port();
    s.username = world->sshd.userName();
    return s;
}

TunnelManager::Environment managerEnvironment()
{
    TunnelManager::Environment e;
    e.verifyHostTrust = [](HostName, PortNumber, EnvironmentID) -> QCoro::Task<HostTrustDecision> {
        co_return HostTrustDecision::alreadyTrusted;
    };
    e.knownHostsPath = world->sshd.knownHostsPath();
    e.audit = world->audit.get();
    return e;
}

TunnelConfig localTunnel(int localPort, int destination)
{
    TunnelConfig t;
    t.label = QStringLiteral("bench");
    t.localPort = QString::number(localPort);
    t.destinationAddress = QStringLiteral("127.0.0.1");
    t.destinationPort = QString::number(destination);
    world->store.setTunnels({t});
    return t;
}

void BM_ManagerLocalForward(benchmark::State &state)
{
    TunnelManager manager(world->store, managerEnvironment());
    QUuid id;
    throughput(
        state,
        [&](int destination) {
            const TunnelConfig tunnel = localTunnel(freePort(), destination);
            id = tunnel.id;
            manager.start(tunnel, fixtureSession());
            const bool up = waitFor([&] { return manager.state(id).state == TunnelLifecycleState::Case::active; });
            return up ? tunnel.localPort.toInt() : 0;
        },
        [&] { manager.stop(id, true); });
}
BENCHMARK(BM_ManagerLocalForward)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same forward as a bare `ssh -N -L` with the fixture's own options.
void BM_PlainSshLocalForward(benchmark::State &state)
{
    std::unique_ptr<ProcessRunner> ssh;
    throughput(
        state,
        [&](int destination) {
            const int port = freePort();
            ProcessSpec spec;
            spec.program = QStringLiteral("/usr/bin/ssh");
            spec.arguments = world->sshd.sshBaseArguments() + world->sshd.sshKeyArguments();
            spec.arguments << "-N" << "-L" << QStringLiteral("%1:127.0.0.1:%2").arg(port).arg(destination)
                           << world->sshd.userName() + "@" + world->sshd.host();
            spec.output = ProcessOutput::none;
            ssh = std::make_unique<ProcessRunner>(spec);
            ssh->start();
            const bool up = waitFor([&] { return listeningPorts(ssh->processId()).contains(port); });
            return up ? port : 0;
        },
        [&] { ssh.reset(); });
}
BENCHMARK(BM_PlainSshLocalForward)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// From start() to the forward listening (a fresh ssh login with a key each time).
void BM_StartToListening(benchmark::State &state)
{
    if (!world->error.isEmpty()) {
        state.SkipWithError(qPrintable(world->error));
        return;
    }
    TunnelManager manager(world->store, managerEnvironment());
    for (auto _ : state) {
        const TunnelConfig tunnel = localTunnel(freePort(), 9);
        manager.start(tunnel, fixtureSession());
        if (!waitFor([&] { return manager.state(tunnel.id).state == TunnelLifecycleState::Case::active; })) {
            state.SkipWithError("the forward did not come up");
            break;
        }
        state.PauseTiming();
        manager.stop(tunnel.id, true);
        waitFor([&] { return manager.activeProcesses.isEmpty(); });
        manager.forget(tunnel.id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToListening)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    test::TestHome home;
    QCoreApplication app(argc, argv);
    World w;
    world = &w;
    if (const auto started = w.sshd.start(); !started) {
        w.error = started.error();
    } else {
        // The fixture's client key through an agent, as an operator's key reaches ssh.
        if (const auto agent = w.agent.start(home.root() + "/agent.sock", w.sshd.clientKeyPath()); !agent)
            w.error = agent.error();
    }
    w.defaults = std::make_unique<UserDefaults>(home.root() + "/defaults.ini");
    w.audit = std::make_unique<AuditLogStore>(std::nullopt, *w.defaults);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    w.agent.stop();
    w.sshd.stop();
    // Bytes a second through the manager's forward beside a plain `ssh -L` of the same options.
    const auto ours = reporter.counter("BM_ManagerLocalForward", "bytes_per_second");
    const auto theirs = reporter.counter("BM_PlainSshLocalForward", "bytes_per_second");
    if (!theirs) {
        bench::printPeerFailure("1 GB through a local forward, MB/s", "ssh -L", "it did not run");
        return 1;
    }
    if (ours) {
        // As seconds per 10^9 bytes, so that lower is better as in every other row.
        bench::printSummary({"10^9 bytes through a local forward, s", 1e9 / *ours, "ssh -L", 1e9 / *theirs,
                             "<= 1.1", *theirs / *ours <= 1.1});
    }
    return ours ? 0 : 1;
}
