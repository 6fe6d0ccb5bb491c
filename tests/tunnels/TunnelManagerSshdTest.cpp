/*
 * Runs tunnels against a real sshd on this machine and judges the result by the manager's state,
 * the ssh child, the audit events and the console lines. A typical test saves a tunnel in the
 * store, hands it to a manager of its own, waits with QTRY macros that keep the event loop
 * turning, then sends bytes through the forward. Tests of one class share the server, the store
 * and the audit log, so they look records up by tunnel id or rely on a freshly saved tunnel being
 * last. Where a real ssh would be too unpredictable, a small shell script takes its place and
 * marker files decide when it moves on. The first class logs in by key, the second by password or
 * over an open terminal's connection.
 */
#include "AppStateHarness.h"
#include "ConsoleLines.h"
#include "RunProgram.h"
#include "SaveShot.h"
#include "SshdLogin.h"
#include "TestExpected.h"
#include "TestRegistry.h"
#include "VaultTestServer.h"

#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "monitoring/health/HealthCheckService.h"
#include "monitoring/ui/HealthCheckSheet.h"
#include "model/TunnelsStore.h"
#include "platform/Keychain.h"
#include "platform/LocalAuthenticator.h"
#include "platform/PtyProcess.h"
#include "platform/ProcessRunner.h"
#include "platform/UserDefaults.h"
#include "security/SecurityPolicy.h"
#include "security/VaultKeychain.h"
#include "security/VaultSettings.h"
#include "terminal/ConnectivityFailureCause.h"
#include "terminal/SSHControlSocket.h"
#include "terminal/TerminalLaunch.h"
#include "tunnels/ListeningPorts.h"
#include "platform/LocalPortAllocator.h"
#include "tunnels/OrphanedForwards.h"
#include "tunnels/SshTunnelCommand.h"
#include "tunnels/TunnelManager.h"
#include "tunnels/TunnelWizardForm.h"
#include "tunnels/ui/TunnelCardView.h"
#include "tunnels/ui/TunnelDetailsView.h"
#include "tunnels/ui/TunnelTopologyRow.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QPromise>
#include <QQueue>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <QCoroFuture>

#include <memory>

#include <csignal>

using namespace obre;
using namespace obre::test;

namespace {

// Milliseconds. The QTRY loops return as soon as their condition holds, so this length costs time
// just in a run that fails.
constexpr int hang = 60000; // deadlines only catch hangs

// Echoes every byte back, on 127.0.0.1; counts the connections it saw.
class EchoServer : public QTcpServer {
public:
    // A constructor cannot report that listening failed, so tests ask isListening() before they
    // use serverPort().
    EchoServer()
    {
        // Port 0 lets the system pick an unused port; serverPort() then tells which one it was.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Takes whatever is pending at once. A later signal that finds the queue drained gets
            // a null pointer and runs the loop zero times.
            while (QTcpSocket *peer = nextPendingConnection()) {
                ++connections;
                // The peer is also the context object, so the lambda is disconnected when the
                // socket is destroyed and cannot touch a dead pointer. Data goes back in whatever
                // pieces it came; the reader counts bytes, not messages.
                connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->write(peer->readAll()); });
                // Deferred deletion, because the socket is still inside its own signal when this
                // runs.
                connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            }
        });
    }
    // Retries of a round trip open new connections, so this can exceed the number of round trips a
    // test asked for; tests check for at least one.
    int connections = 0;
};

// Sends `payload` to 127.0.0.1:port (after an optional preamble exchange, e.g. a SOCKS
// handshake) and answers what came back. Waits run the event loop, so the echo server and
// the manager keep working meanwhile.
QByteArray roundTrip(quint16 port, const QByteArray &payload, const QList<QPair<QByteArray, int>> &preamble = {})
{
    // An empty answer stands for no connection or a failed preamble, and a short one for a
    // connection that ended early or ran out of time. Callers compare the answer with the payload,
    // so the payload must not be empty: it would equal the failure. A new socket is used per call,
    // which lets a QTRY macro simply call again.
    QTcpSocket socket;
    // Set up before connecting, so the signal cannot come before anyone is counting.
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    socket.connectToHost(QHostAddress::LocalHost, port);
    // A refused connection never emits connected, so this wait then lasts its full 5 seconds. It
    // is kept far below the 60 seconds of the callers' QTRY loops to leave them room for several
    // attempts while a forward is still coming up.
    if (!connected.wait(5000))
        return {};
    // Sends one message and collects up to `count` bytes of the reply. It serves both the preamble
    // steps and the payload, which differ just in what is sent and how much is expected back.
    const auto exchange = [&socket](const QByteArray &send, qsizetype count) {
        socket.write(send);
        QByteArray got;
        const QDeadlineTimer deadline(hang);
        // Three ways out: enough bytes, the deadline, or a socket no longer connected. The caller
        // tells them apart by the length of the result.
        while (got.size() < count && !deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
            if (socket.bytesAvailable()) {
                // Reads no more than is still missing, so bytes belonging to the next step stay in
                // the socket's buffer. With 2 bytes wanted and 12 waiting, 2 are taken and 10
                // remain for the next exchange.
                got += socket.read(count - got.size());
                continue;
            }
            // No event loop runs between the check for waiting bytes and this spy, so data cannot
            // arrive unseen in that gap.
            QSignalSpy ready(&socket, &QTcpSocket::readyRead);
            // The remaining time may have dropped to 0 since the loop's check; at least 1 ms is
            // waited, and the loop condition then ends it.
            ready.wait(int(qMax<qint64>(1, deadline.remainingTime())));
        }
        return got;
    };
    // Steps run in order, and one that brings back fewer bytes than its entry names abandons the
    // whole trip, since the payload would otherwise be taken for part of the handshake.
    for (const auto &[send, answer] : preamble)
        if (exchange(send, answer).size() != answer)
            return {};
    // An echo has the payload's own length, so that is how many bytes to expect.
    return exchange(payload, payload.size());
}

QByteArray socksConnect(quint16 target)
{
    // The length is given because the bytes include zeros: read as a plain C string, the array
    // would end after the first two.
    QByteArray request("\x05\x01\x00\x01\x7f\x00\x00\x01", 8);
    // The port goes high byte first, as network order requires. Port 8080 is 0x1f90 and is
    // appended as 0x1f, then 0x90.
    request.append(char(target >> 8)).append(char(target & 0xff));
    return request;
}

// Has nothing to wait for, so the manager gets its answer without the start being held up. Tests
// that need the question to stay open use awaitDecision instead.
QCoro::Task<HostTrustDecision> trusted(HostName, PortNumber, EnvironmentID)
{
    co_return HostTrustDecision::alreadyTrusted;
}

// A free function rather than a coroutine lambda: its parameter is copied into the coroutine's
// frame, whereas a lambda's captures live in the lambda object and are gone if that object goes
// while the coroutine is suspended.
QCoro::Task<std::optional<EnvironmentID>> chosenEnvironment(std::optional<EnvironmentID> environment)
{
    co_return environment;
}

// The user's "no" to the host's key. The manager is expected to treat it as a cancel, ending in
// stopped, not failed.
QCoro::Task<HostTrustDecision> refused(HostName, PortNumber, EnvironmentID)
{
    co_return HostTrustDecision::rejected;
}

// The decision once the future has it; `answered` is set just before the waiting start
// resumes (in the same call).
QCoro::Task<HostTrustDecision> awaitDecision(QFuture<HostTrustDecision> future, std::shared_ptr<bool> answered)
{
    // Suspends until the test finishes its promise. Both parameters are held by value in the
    // coroutine's frame, so they stay valid however long the answer takes and whoever else lets go
    // of them.
    const HostTrustDecision decision = co_await future;
    *answered = true;
    // The flag is already set here, so a test that sees it and then returns to its own code knows
    // the start has been resumed, not merely that the promise was finished.
    co_return decision;
}

// A zombie has let go of everything already.
bool processAlive(qint64 pid)
{
    // Reads the process's state from the kernel's own record. A file that cannot be opened means
    // the process has ended and been reaped.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The program's name stands in parentheses and may hold spaces or parentheses itself, so the
    // last one is searched for. In "123 (ssh) S 1" it is at index 8 and the state letter at 10,
    // two further on.
    const qsizetype close = text.lastIndexOf(')');
    // A record without the parenthesis, for instance an empty read of a process that went
    // meanwhile, counts as not alive.
    return close >= 0 && text.mid(close + 2, 1) != "Z";
}

// Finds a port by binding one and giving it up again: the probe closes on return, because ssh has
// to bind the port itself. Nothing reserves the number, so it is a port that was free at the
// moment of the call.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// Key logins to one server that lives for the whole class. Managers are built per test and
// destroyed at its end, while the store and the audit log go on growing; that is why counts are
// taken per tunnel id. A test that stops the server has to start it again for those after it.
class TunnelManagerSshdTest : public QObject {
    Q_OBJECT

    SshdLogin m_login;
    // Refers into m_login, so it must stay declared after it.
    SshdFixture &m_sshd = m_login.sshd();
    // Created once the login fixture runs, since the file's path comes from there. Declared before
    // the audit log, which is built on it and is therefore destroyed first.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AuditLogStore> m_audit;
    // Collects the tunnels of the tests that ran so far. A tunnel just added by saved() is the
    // last entry, which the checks on last() depend on.
    TunnelsStore m_store;

    // The common settings for a manager. It returns a new value on each call, so a test can change
    // a field, such as the ssh program or the trust answer, without affecting the others.
    TunnelManager::Environment environment()
    {
        TunnelManager::Environment e;
        e.verifyHostTrust = trusted;
        e.knownHostsPath = m_sshd.knownHostsPath();
        // A plain pointer: the log belongs to the test class and outlives the managers, which are
        // local to the tests. It is null until initTestCase has run.
        e.audit = m_audit.get();
        return e;
    }

    Session session() const { return m_login.session(); }

    // Adds a tunnel to the store and hands back a copy. The copy is a snapshot: when the manager
    // later marks the tunnel as running, that shows in the store, not in the returned value. The
    // label is made from the port, so local port 40123 gives "t40123".
    TunnelConfig saved(TunnelForwardingType type, int local, int destination)
    {
        TunnelConfig t;
        t.label = QStringLiteral("t%1").arg(local);
        t.type = type;
        t.localPort = QString::number(local);
        t.destinationAddress = QStringLiteral("127.0.0.1");
        t.destinationPort = QString::number(destination);
        // The store takes a complete list, so the present one is copied, extended and set again;
        // setting just the new tunnel would drop the earlier ones.
        QList<TunnelConfig> all = m_store.tunnels();
        all.append(t);
        m_store.setTunnels(all);
        return t;
    }

    // Matches on action and tunnel together, because the log also holds the events of the tests
    // before this one.
    qsizetype auditCount(const QString &action, const QUuid &id) const
    {
        return std::count_if(m_audit->recentEvents().cbegin(), m_audit->recentEvents().cend(),
                             [&](const AuditEvent &e) { return e.action == action && e.targetId == id; });
    }

private slots:
    void initTestCase()
    {
        // The server comes first; without it no test here means anything, and a failure in
        // initTestCase makes QtTest skip them.
        const auto started = m_login.start();
        QVERIFY2(started, errorText(started));
        m_defaults = std::make_unique<UserDefaults>(m_login.filePath("defaults.ini"));
        m_audit = std::make_unique<AuditLogStore>(std::nullopt, *m_defaults);
    }

    void cleanupTestCase()
    {
        m_login.stop();
    }

    // Real -L, -R and -D forwards carry bytes to a local echo server and back; a stop ends
    // the child and writes one audit event.
    void forwardsCarryBytes_data()
    {
        // QtTest runs the test once per row, with a new echo server, manager and tunnel, but the
        // same sshd.
        QTest::addColumn<TunnelForwardingType>("type");
        QTest::newRow("local") << TunnelForwardingType::local;
        QTest::newRow("remote") << TunnelForwardingType::remote;
        QTest::newRow("dynamic") << TunnelForwardingType::dynamic;
    }
    void forwardsCarryBytes()
    {
        QFETCH(TunnelForwardingType, type);
        EchoServer echo;
        QVERIFY(echo.isListening());
        TunnelManager manager(m_store, environment());
        const TunnelConfig tunnel = saved(type, freePort(), echo.serverPort());
        manager.start(tunnel, session());
        // The start goes on after start() has returned, so its outcome has to be waited for while
        // events are processed.
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        QTRY_VERIFY_WITH_TIMEOUT(m_store.tunnels().last().isRunning, hang);

        // 256 KiB of random bytes, well beyond what one socket read tends to bring, so reordered
        // or lost pieces would show. The size is a multiple of 4: 262144 / 4 = 65536 words, which
        // fill the uninitialized buffer to its end.
        QByteArray payload(256 * 1024, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(payload.data()), payload.size() / 4);
        const quint16 port = quint16(tunnel.localPort.toInt());
        QList<QPair<QByteArray, int>> socks;
        // The proxy must be told where to connect before it carries data. The 3-byte greeting is
        // answered by 2 bytes and the connect request by 10; the other two types go straight to
        // the payload.
        if (type == TunnelForwardingType::dynamic)
            socks = {{QByteArray("\x05\x01\x00", 3), 2}, {socksConnect(echo.serverPort()), 10}};
        // A remote forward listens on the server's side once ssh has asked for it.
        QTRY_COMPARE_WITH_TIMEOUT(roundTrip(port, payload, socks), payload, hang);
        // The bytes really passed through the echo server. More than one connection is fine, as
        // the round trip may have been repeated.
        QVERIFY(echo.connections >= 1);

        // A guarded pointer, since the manager deletes the child once it has ended. The process id
        // is read now, while the child still exists to be asked.
        QPointer<ProcessRunner> child = manager.activeProcesses.value(tunnel.id);
        QVERIFY(child);
        const qint64 pid = child->processId();
        manager.stop(tunnel.id, true);
        // The state changes within stop() itself, before the child has ended.
        QCOMPARE(manager.state(tunnel.id), TunnelLifecycleState::stopped());
        // Waits for the entry in /proc to vanish, which is stricter than processAlive(): the
        // process must have been reaped as well, with no zombie left under this program.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)), hang);
        QTRY_VERIFY_WITH_TIMEOUT(!manager.activeProcesses.contains(tunnel.id), hang);
        // Asked a second time now that the child's end has been handled: that end must not turn a
        // requested stop into a failure.
        QCOMPARE(manager.state(tunnel.id), TunnelLifecycleState::stopped());
        // The stop, and the child's end after it.
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.stopped", tunnel.id), 2, hang);
        QCOMPARE(auditCount("tunnel.started", tunnel.id), 1);
        QVERIFY(!m_store.tunnels().last().isRunning);
    }

    // A local port something else holds is a failed start, never an active tunnel.
    void busyLocalPortFailsTheStart()
    {
        // Stays open to the end of the test, so the port is taken at whatever moment the manager
        // looks or ssh tries to bind.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        TunnelManager manager(m_store, environment());
        // Destination port 9 needs no listener: ssh contacts a forward's destination when
        // something connects through it, and nothing does here. Other tests that look just at the
        // tunnel's state use it the same way.
        const TunnelConfig tunnel = saved(TunnelForwardingType::local, holder.serverPort(), 9);
        manager.start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::failed, hang);
        QCOMPARE(manager.state(tunnel.id).reason, QStringLiteral("Local port %1 is already in use.").arg(holder.serverPort()));
        QCOMPARE(auditCount("tunnel.started", tunnel.id), 0);
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.start_failed", tunnel.id), 1, hang);
        QVERIFY(!m_store.tunnels().last().isRunning);
    }

    // A key the server accepts but that opens only with its passphrase: the tunnel's batch
    // ssh cannot ask for it, and the failure says that rather than blaming the key.
    void keyThatNeedsItsPassphraseFailsTheStartSayingSo()
    {
        // Gets the path of the server's list of accepted keys, so that the server will take this
        // key and the passphrase is the one thing in the way. An empty result means no key could
        // be made.
        const QString key = test::makeLockedKey(m_sshd.directory() + QStringLiteral("/authorized_keys"));
        QVERIFY(!key.isEmpty());
        const QString folder = QFileInfo(key).absolutePath();
        // Only the locked key, not the agent's.
        const QString wrapper = folder + QStringLiteral("/ssh");
        // A wrapper in ssh's place puts its own options ahead of the manager's arguments, which
        // "$@" passes on unchanged. With exec, ssh replaces the shell and keeps its process id, so
        // the manager's child is ssh itself. The key's path sits in single quotes and therefore
        // must not contain one.
        QFile script(wrapper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec /usr/bin/ssh -o IdentityAgent=none -o IdentitiesOnly=yes -i '" + key.toUtf8()
                     + "' \"$@\"\n");
        // Closed before it is run, so that the buffered text is in the file and the system does
        // not meet a program still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TunnelManager::Environment e = environment();
        e.sshProgram = wrapper;
        TunnelManager manager(m_store, e);
        const TunnelConfig tunnel = saved(TunnelForwardingType::local, freePort(), 9);
        manager.start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::failed, hang);
        // The full sentence is compared, so a change of wording in the manager or the classifier
        // has to be made here too.
        QCOMPARE(manager.state(tunnel.id).reason,
                 QStringLiteral("SSH key needs its passphrase (%1). Add the key to the agent (ssh-add), or open a "
                                "terminal to the host: its connection is then shared.")
                     .arg(tunnel.label));
    }

    // A refused host key is the user's own choice and ends as stopped, with no reason given.
    void hostTrustCancelStartsNothing()
    {
        TunnelManager::Environment e = environment();
        e.verifyHostTrust = refused;
        TunnelManager manager(m_store, e);
        const TunnelConfig tunnel = saved(TunnelForwardingType::local, freePort(), 9);
        manager.start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id), TunnelLifecycleState::stopped(), hang);
        QVERIFY(manager.activeProcesses.isEmpty());
        // Children of the manager are searched as well as activeProcesses, so that one started but
        // not yet entered there would be found.
        QVERIFY(manager.findChildren<ProcessRunner *>().isEmpty());
    }

    // Without a session the start fails at once: no trust question, no audit, no child.
    void startWithoutSessionFails()
    {
        TunnelManager::Environment e = environment();
        // Shared, because the callback is copied into the manager's settings: the copies and this
        // test must see the same flag.
        auto asked = std::make_shared<bool>(false);
        e.verifyHostTrust = [asked](HostName, PortNumber, EnvironmentID) -> QCoro::Task<HostTrustDecision> {
            *asked = true;
            co_return HostTrustDecision::alreadyTrusted;
        };
        TunnelManager manager(m_store, e);
        const TunnelConfig tunnel = saved(TunnelForwardingType::local, freePort(), 9);
        manager.start(tunnel, std::nullopt);
        // Gives anything the start may have queued its turn; without this, the checks that nothing
        // happened could pass merely by being early.
        QCoreApplication::processEvents();
        QCOMPARE(manager.state(tunnel.id),
                 TunnelLifecycleState::failed(QStringLiteral("No SSH session found for this tunnel.")));
        // The newest console line must be this start's error, so nothing may be logged between the
        // start and here.
        const LogMessage last = AppLogger::shared().logs().constLast();
        QCOMPARE(last.category, LogCategory::error);
        QCOMPARE(last.text, QStringLiteral("Cannot start tunnel '%1': no SSH session found.").arg(tunnel.label));
        QVERIFY(!*asked);
        // The refusal comes ahead of the request being recorded, unlike a start that is stopped at
        // the trust question, which does leave one.
        QCOMPARE(auditCount("tunnel.start_requested", tunnel.id), 0);
        QVERIFY(manager.findChildren<ProcessRunner *>().isEmpty());
    }

    // A PROD start goes on once the PROD gate approves it (audited as security, in PROD); an ssh
    // that cannot be run fails the start with the classifier's reason, and leaves the saved
    // running flag as it was.
    void prodApprovalThenLaunchError()
    {
        // Approves and keeps the reasons it was shown. The gate holds plain pointers to it and to
        // the policy, so both are declared before the manager and outlive it.
        FakeLocalAuthenticator allow(LocalAuthResult::Allowed);
        SecurityPolicy policy(*m_defaults);
        policy.setRequireLocalAuthForProtected(true);
        TunnelManager::Environment e = environment();
        e.prodGate = ProdForwardGate{&policy, &allow};
        // A path with no program behind it: the start passes the gate and then fails at launching,
        // which shows that approval and launch are separate steps.
        e.sshProgram = m_login.filePath("no-such-ssh");
        TunnelManager manager(m_store, e);
        TunnelConfig tunnel = saved(TunnelForwardingType::local, freePort(), 9);
        QList<TunnelConfig> all = m_store.tunnels();
        // Set to true beforehand so that the last check means something. The flag is false by
        // default, so a failed start that wrongly cleared it would otherwise look the same as one
        // that left it alone.
        all.last().isRunning = true; // as the launch-time auto-start finds it
        m_store.setTunnels(all);
        Session prod = session();
        prod.environment = EnvironmentID::prod;
        manager.start(tunnel, prod);
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::failed, hang);
        QCOMPARE(allow.reasons, QStringList{"Start PROD tunnel '" + tunnel.label + "'"});
        const auto events = m_audit->recentEvents();
        // Searches a copy of the events, so the iterator stays valid even if the log grows while
        // the test goes on.
        const auto approved = std::find_if(events.cbegin(), events.cend(), [&](const AuditEvent &a) {
            return a.action == u"prod_auth_approved" && a.targetId == tunnel.id;
        });
        QVERIFY(approved != events.cend());
        QCOMPARE(approved->category, AuditCategory::security);
        QCOMPARE(approved->environment, std::optional<QString>(QStringLiteral("PROD")));
        QCOMPARE(approved->message, "PROD authentication approved for tunnel '" + tunnel.label + "'");

        const QString reason = manager.state(tunnel.id).reason;
        QVERIFY(!reason.isEmpty());
        // Fetches the log anew on each call, so the waiting loop below sees lines that arrive
        // after the state has changed.
        const auto told = [&] {
            const QList<LogMessage> logs = AppLogger::shared().logs();
            return std::any_of(logs.cbegin(), logs.cend(), [&](const LogMessage &m) {
                return m.category == LogCategory::error && m.text == "Tunnel '" + tunnel.label + "' failed to start: " + reason;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(told(), hang);
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.start_failed", tunnel.id), 1, hang);
        QCOMPARE(auditCount("tunnel.started", tunnel.id), 0);
        QVERIFY(manager.activeProcesses.isEmpty());
        // Looked up by id in the store, since the local `tunnel` is a copy that the manager does
        // not update.
        const auto stored = std::find_if(m_store.tunnels().cbegin(), m_store.tunnels().cend(),
                                         [&](const TunnelConfig &t) { return t.id == tunnel.id; });
        QVERIFY(stored != m_store.tunnels().cend() && stored->isRunning);
    }

    // A stop while the trust question is open ends the start: nothing is launched when it is
    // answered, and the stop is audited once.
    void stopDuringHostTrustPreventsTheStart()
    {
        // Lets the test decide when the trust question is answered. It is shared because a
        // QPromise cannot be copied, while the callback that captures it has to be copyable.
        auto answer = std::make_shared<QPromise<HostTrustDecision>>();
        // A promise must be marked as started before results are added to it.
        answer->start();
        TunnelManager::Environment e = environment();
        auto answered = std::make_shared<bool>(false);
        e.verifyHostTrust = [answer, answered](HostName, PortNumber, EnvironmentID) {
            return awaitDecision(answer->future(), answered);
        };
        TunnelManager manager(m_store, e);
        const TunnelConfig tunnel = saved(TunnelForwardingType::local, freePort(), 9);
        manager.start(tunnel, session());
        // The start has got as far as the open question within start() itself, so no wait is
        // needed.
        QCOMPARE(manager.state(tunnel.id), TunnelLifecycleState::starting());
        manager.stop(tunnel.id, true);
        QCOMPARE(manager.state(tunnel.id), TunnelLifecycleState::stopped());
        // The late answer is a "yes" on purpose: a "no" would start nothing anyway and prove
        // nothing about the stop.
        answer->addResult(HostTrustDecision::alreadyTrusted);
        answer->finish();
        // Makes sure the suspended start has been resumed. Looking for children before that would
        // find none, whatever the manager did with the answer.
        QTRY_VERIFY_WITH_TIMEOUT(*answered, hang);
        // One event here, against two in forwardsCarryBytes: no child was running whose end could
        // add the second.
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.stopped", tunnel.id), 1, hang);
        QVERIFY(manager.findChildren<ProcessRunner *>().isEmpty());
        QCOMPARE(manager.state(tunnel.id), TunnelLifecycleState::stopped());
        QCOMPARE(auditCount("tunnel.start_requested", tunnel.id), 1);
    }

    // A second start of a tunnel that is starting or running is refused with a warning: one
    // start request, one ssh child, one "started".
    void duplicateStartIsIgnored()
    {
        // Holds the first start at the trust question, so the second start certainly meets a
        // tunnel that is still starting.
        auto answer = std::make_shared<QPromise<HostTrustDecision>>();
        answer->start();
        TunnelManager::Environment e = environment();
        auto answered = std::make_shared<bool>(false);
        e.verifyHostTrust = [answer, answered](HostName, PortNumber, EnvironmentID) {
            return awaitDecision(answer->future(), answered);
        };
        TunnelManager manager(m_store, e);
        EchoServer echo;
        QVERIFY(echo.isListening());
        const TunnelConfig tunnel = saved(TunnelForwardingType::local, freePort(), echo.serverPort());
        const QString refusal =
            QStringLiteral("Tunnel '%1' is already running \u2014 ignoring duplicate start.").arg(tunnel.label);
        // Counts the warnings about this tunnel so far. Pending events are processed first, so
        // that lines still on their way to the log are included.
        const auto refusals = [&] {
            QCoreApplication::processEvents();
            const QList<LogMessage> logs = AppLogger::shared().logs();
            return std::count_if(logs.cbegin(), logs.cend(), [&](const LogMessage &m) {
                return m.category == LogCategory::warning && m.text == refusal;
            });
        };
        // Later counts are compared with this one, which keeps the test independent of what the
        // console already held.
        const auto before = refusals();
        manager.start(tunnel, session());
        manager.start(tunnel, session());
        // The first start draws no warning and the second draws one: before + 1.
        QCOMPARE(refusals(), before + 1);
        QCOMPARE(auditCount("tunnel.start_requested", tunnel.id), 1);
        answer->addResult(HostTrustDecision::alreadyTrusted);
        answer->finish();
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        // The announcement names the way the traffic takes: local port, then destination, then the
        // session it goes through. Giving the four values to a single arg() call inserts them in
        // one pass, so a percent sign in a label would not be taken for a placeholder.
        const QList<LogMessage> logs = AppLogger::shared().logs();
        QVERIFY(std::any_of(logs.cbegin(), logs.cend(), [&](const LogMessage &m) {
            return m.text == QStringLiteral("Starting tunnel '%1': :%2 \u2192 127.0.0.1:%3 via %4")
                                 .arg(tunnel.label, tunnel.localPort, tunnel.destinationPort, session().name);
        }));
        // This third start meets an active tunnel rather than a starting one, and must be refused
        // in the same way.
        manager.start(tunnel, session());
        QCOMPARE(refusals(), before + 2);
        QCOMPARE(manager.findChildren<ProcessRunner *>().size(), 1);
        QCOMPARE(auditCount("tunnel.start_requested", tunnel.id), 1);
        QCOMPARE(auditCount("tunnel.started", tunnel.id), 1);
        manager.stop(tunnel.id, true);
        QTRY_VERIFY_WITH_TIMEOUT(!manager.activeProcesses.contains(tunnel.id), hang);
    }

    // A forward without a destination (a SOCKS proxy) is announced as going to the session it
    // goes through, whatever ssh makes of it afterwards.
    void forwardWithoutDestinationIsAnnouncedByItsTargetSession()
    {
        // The missing ssh program ends the start soon after the announcement, which is the one
        // thing of interest here.
        TunnelManager::Environment e = environment();
        e.sshProgram = m_sshd.directory() + QStringLiteral("/no-such-ssh");
        TunnelManager manager(m_store, e);
        TunnelConfig tunnel = saved(TunnelForwardingType::dynamic, freePort(), 0);
        // Cleared in the local copy alone, so the store still has an address and port 0. The
        // announcement shows that the manager works from the configuration passed to start(), not
        // from the saved one.
        tunnel.destinationAddress.clear();
        tunnel.destinationPort.clear();
        tunnel.targetSessionName = QStringLiteral("bastion");
        manager.start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::failed, hang);
        const QString announced = QStringLiteral("Starting tunnel '%1': :%2 \u2192 bastion via %3")
                                      .arg(tunnel.label, tunnel.localPort, session().name);
        const QList<LogMessage> logs = AppLogger::shared().logs();
        QVERIFY(std::any_of(logs.cbegin(), logs.cend(), [&](const LogMessage &m) {
            // Logged as ordinary activity: the line is written before it is known that the launch
            // fails.
            return m.category == LogCategory::activity && m.text == announced;
        }));
    }

    // Without a key the server accepts, the start fails with the classifier's reason.
    void keyOnlyFailure()
    {
        const QByteArray agent = qgetenv("SSH_AUTH_SOCK");
        // The ssh child inherits this process's environment. Without this variable it finds no
        // agent, and so none of the keys the agent would offer.
        qunsetenv("SSH_AUTH_SOCK");
        TunnelManager manager(m_store, environment());
        const TunnelConfig tunnel = saved(TunnelForwardingType::local, freePort(), 9);
        manager.start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::failed, hang);
        qputenv("SSH_AUTH_SOCK", agent);
        QVERIFY2(manager.state(tunnel.id).reason.startsWith("SSH key not accepted"),
                 qPrintable(manager.state(tunnel.id).reason));
    }

    // The server going away ends an active tunnel as failed (classified), audited once.
    void unexpectedExitIsClassified()
    {
        TunnelManager manager(m_store, environment());
        const TunnelConfig tunnel = saved(TunnelForwardingType::local, freePort(), 9);
        manager.start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        // Takes the server away under a live connection, so the child ends by itself, with no
        // stop() from this side.
        m_sshd.stop();
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::failed, hang);
        QVERIFY(!manager.state(tunnel.id).reason.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.failed", tunnel.id), 1, hang);
        // The end is recorded as a failure alone; a "stopped" event would claim that somebody had
        // asked for it.
        QCOMPARE(auditCount("tunnel.stopped", tunnel.id), 0);
        // Later tests share this server.
        const auto restarted = m_sshd.start();
        QVERIFY2(restarted, errorText(restarted));
    }

    // A child that ignores SIGTERM is killed after the grace.
    void sigtermThenSigkill()
    {
        const QString ssh = m_login.filePath("stubborn-ssh");
        const QString ready = ssh + "-ready";
        // An ignored signal stays ignored in the programs the shell starts, so SIGTERM ends
        // neither the loop nor its sleep. The marker is written after the trap is set; $0 is the
        // script's path, which makes it "stubborn-ssh-ready".
        QVERIFY(writeExecutable(ssh, "#!/bin/sh\ntrap '' TERM\ntouch \"$0-ready\"\nwhile :; do sleep 1; done\n"));
        TunnelManager::Environment e = environment();
        e.sshProgram = ssh;
        e.killGrace = std::chrono::milliseconds(300);
        TunnelManager manager(m_store, e);
        // The script listens on no local port, so the tunnel is a remote one, whose port belongs
        // to the server's side. The manager then reports it active while the script merely runs.
        const TunnelConfig tunnel = saved(TunnelForwardingType::remote, freePort(), 9);
        manager.start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        QPointer<ProcessRunner> child = manager.activeProcesses.value(tunnel.id);
        QVERIFY(child);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), hang); // SIGTERM is ignored from here on
        // Created before the stop, so the child's end cannot slip past it.
        QSignalSpy finished(child.data(), &ProcessRunner::finished);
        QElapsedTimer clock;
        clock.start();
        manager.stop(tunnel.id, true);
        QVERIFY(finished.wait(hang));
        // The grace is 300 ms; the 50 ms below it allow for a timer that fires slightly early. A
        // child that died of SIGTERM would end long before 250 ms.
        QVERIFY(clock.elapsed() >= 250); // it outlived SIGTERM until SIGKILL came
        // An end forced by a stop counts as cancelled, not as a crash, even though it was SIGKILL
        // that did it.
        QCOMPARE(finished.first().first().value<ProcessResult>().exit, ProcessExit::cancelled);
        QCOMPARE(manager.state(tunnel.id), TunnelLifecycleState::stopped());
    }

    // Started again while the stopped child still lingers: the new child's own failure is a
    // failure, not taken for the earlier stop.
    void restartBeforeTheStoppedChildEnds()
    {
        // One script, two roles. The first run finds no "-first" file, creates it and loops until
        // killed. The second finds the file, waits for "-go", then prints a connection error and
        // exits with 255. Both ignore SIGTERM, so the first one outlives its stop.
        const QString ssh = m_login.filePath("lingering-ssh");
        QVERIFY(writeExecutable(ssh, "#!/bin/sh\ntrap '' TERM\n"
                                     "if [ -e \"$0-first\" ]; then\n"
                                     "  while [ ! -e \"$0-go\" ]; do sleep 0.1; done\n"
                                     "  echo 'ssh: connect to host h port 22: Connection refused' >&2; exit 255\n"
                                     "fi\n"
                                     "touch \"$0-first\"\nwhile :; do sleep 1; done\n"));
        TunnelManager::Environment e = environment();
        e.sshProgram = ssh;
        // Long enough for the second start to happen while the first child is still alive.
        e.killGrace = std::chrono::milliseconds(1000);
        TunnelManager manager(m_store, e);
        const TunnelConfig tunnel = saved(TunnelForwardingType::remote, freePort(), 9);
        manager.start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        // Active means started, not that the script has got this far. Were the first child stopped
        // before it wrote the marker, the second would take the first role and never fail.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ssh + "-first"), hang);
        QPointer<ProcessRunner> first = manager.activeProcesses.value(tunnel.id);
        manager.stop(tunnel.id, true);
        manager.start(tunnel, session());
        // The entry for this tunnel must have moved on from the first child. The next line then
        // waits until the second is active.
        QTRY_VERIFY_WITH_TIMEOUT(manager.activeProcesses.value(tunnel.id) != first, hang);
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        // The guarded pointer turns null when the manager has deleted the first child, so its end
        // can no longer be mixed up with the second's.
        QTRY_VERIFY_WITH_TIMEOUT(!first, hang); // the first child has ended and been handled
        // Now the second child may fail. Writing this file any earlier could let both ends fall
        // together.
        QVERIFY(writeExecutable(ssh + "-go", ""));
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::failed, hang);
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.failed", tunnel.id), 1, hang);
    }

    // How a running child's own end is told: a way to the host that is gone is a warning, a
    // refused login an error, and status 0 a clean stop rather than a failure.
    void childExitIsToldByItsCause_data()
    {
        // Each row gives what the child prints on its error output, its exit status, and the
        // category of the console line expected for that.
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("status");
        QTest::addColumn<LogCategory>("exitLine"); // activity: the clean stop's line
        QTest::newRow("no route") << "ssh: connect to host h port 22: No route to host" << 255 << LogCategory::warning;
        QTest::newRow("key refused") << "u@h: Permission denied (publickey)." << 255 << LogCategory::error;
        QTest::newRow("clean exit") << "" << 0 << LogCategory::activity;
    }
    void childExitIsToldByItsCause()
    {
        QFETCH(QString, said);
        QFETCH(int, status);
        QFETCH(LogCategory, exitLine);
        // The row's name is part of the file name, so each row has a script and a "-go" file of
        // its own. Two rows share status 255: with a common name the second would find the first
        // one's marker and exit at once.
        const QString ssh = m_login.filePath(QStringLiteral("exiting-ssh-%1").arg(status) + QTest::currentDataTag());
        // The message is inserted twice, once for the test and once for the output; when it is
        // empty the test fails and nothing is printed. It stands in single quotes, so it must not
        // contain one. The script waits for its marker to let the tunnel become active first.
        QVERIFY(writeExecutable(ssh, QStringLiteral("#!/bin/sh\nwhile [ ! -e \"$0-go\" ]; do sleep 0.05; done\n"
                                                    "[ -n '%1' ] && echo '%1' >&2\nexit %2\n")
                                         .arg(said, QString::number(status))
                                         .toUtf8()));
        TunnelManager::Environment e = environment();
        e.sshProgram = ssh;
        TunnelManager manager(m_store, e);
        const TunnelConfig tunnel = saved(TunnelForwardingType::remote, freePort(), 9);
        manager.start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        // Collects from here on, so the lines about the start stay out of the count.
        const test::ConsoleSince logged;
        QVERIFY(writeExecutable(ssh + "-go", ""));
        QTRY_VERIFY_WITH_TIMEOUT(!manager.activeProcesses.contains(tunnel.id), hang);
        // Accepts both wordings, exited and stopped, so that a size of 1 also rules out the two
        // being logged for the same end.
        const auto exitLines = [&] {
            QList<LogMessage> lines;
            for (const LogMessage &message : logged.messages())
                if (message.text.startsWith(QStringLiteral("Tunnel '%1' exited").arg(tunnel.label))
                    || message.text.startsWith(QStringLiteral("Tunnel '%1' stopped").arg(tunnel.label)))
                    lines << message;
            return lines;
        };
        QTRY_COMPARE_WITH_TIMEOUT(exitLines().size(), 1, hang);
        const LogMessage line = exitLines().first();
        QCOMPARE(line.category, exitLine);
        QVERIFY(!m_store.tunnels().last().isRunning);
        // A clean end has no reason to classify: it is checked as stopped, with its own line and
        // event, and the test ends here.
        if (status == 0) {
            QCOMPARE(manager.state(tunnel.id), TunnelLifecycleState::stopped());
            QCOMPARE(line.text, QStringLiteral("Tunnel '%1' stopped cleanly.").arg(tunnel.label));
            QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.stopped", tunnel.id), 1, hang);
            QCOMPARE(auditCount("tunnel.failed", tunnel.id), 0);
            return;
        }
        // The expected reason comes from the classifier itself, given the same text, status and
        // label. The test checks that the manager passes it on intact, not how it is worded.
        const QString reason = classifyConnectivityFailure(said, status, tunnel.label).message;
        QCOMPARE(manager.state(tunnel.id), TunnelLifecycleState::failed(reason));
        // The fixed 255 holds because both rows that get this far use that status.
        QCOMPARE(line.text, QStringLiteral("Tunnel '%1' exited (255): %2").arg(tunnel.label, reason));
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.failed", tunnel.id), 1, hang);
        QCOMPARE(auditCount("tunnel.stopped", tunnel.id), 0);
    }

    // The details pane of a real tunnel: started from its Start button it shows the ssh
    // child's process id and the local port it listens on, and the Stop button ends it.
    void detailsPaneShowsTheRunningTunnel()
    {
        EchoServer echo;
        QVERIFY(echo.isListening());
        AppStateHarness harness;
        // Works on the harness's store, not m_store, so that the manager and the views look at the
        // same tunnels.
        TunnelManager manager(harness.tunnels, environment());
        AppStateServices services = harness.services();
        // The same manager takes the commands and supplies the states, so what the pane shows is
        // what its own buttons brought about.
        services.tunnelManager = &manager;
        services.tunnelStates = &manager;
        AppState state(services);
        Session fixture = session();
        fixture.type = SessionType::ssh;
        // The tunnel refers to its session by id, so the session has to be in the inventory for
        // the Start button to find it.
        state.inventory().setSessions({fixture});
        TunnelConfig tunnel;
        tunnel.label = QStringLiteral("echo");
        tunnel.localPort = QString::number(freePort());
        tunnel.destinationAddress = QStringLiteral("127.0.0.1");
        tunnel.destinationPort = QString::number(echo.serverPort());
        tunnel.targetSessionId = fixture.id;
        tunnel.targetSessionName = fixture.name;
        harness.tunnels.setTunnels({tunnel});

        TunnelDetailsView details(tunnel, state, {});
        QCOMPARE(details.actionTitles().first(), QStringLiteral("Start"));
        details.startRecord();
        QTRY_COMPARE_WITH_TIMEOUT(details.stateText(), QStringLiteral("Running"), hang);
        // Read while the tunnel runs; after the stop there may be no entry left to ask.
        const qint64 pid = manager.activeProcesses.value(tunnel.id)->processId();
        // The card holds the saved addresses only, running or not.
        QCOMPARE(details.runtimeRows(),
                 (QList<QPair<QString, QString>>{{QStringLiteral("Source"), fixture.name},
                                                 {QStringLiteral("Destination"), QStringLiteral("127.0.0.1:") + tunnel.destinationPort},
                                                 {QStringLiteral("Local Port"), QLatin1Char(':') + tunnel.localPort},
                                                 {QStringLiteral("Remote Port"), tunnel.destinationPort},
                                                 {QStringLiteral("Bind Address"), QStringLiteral("127.0.0.1")},
                                                 {QStringLiteral("Auto-start"), QStringLiteral("Off")}}));
        QCOMPARE(details.topology()->health(), TopologyHealth::forState(TunnelLifecycleState::active()));
        // The first button changes with the state: Start before, Stop now.
        QCOMPARE(details.actionTitles().first(), QStringLiteral("Stop"));
        const QByteArray payload("through the details pane");
        QTRY_COMPARE_WITH_TIMEOUT(roundTrip(quint16(tunnel.localPort.toInt()), payload), payload, hang);

        details.stopRecord();
        // The text follows the request at once. The process may take a little longer, so its end
        // is waited for separately.
        QCOMPARE(details.stateText(), QStringLiteral("Stopped"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)), hang);
    }

    // A tunnel whose start failed (something held its local port) is checked from its card:
    // "Local Port Listening" offers "Start Tunnel", and once the port is free that button
    // starts the tunnel and the sheet shows it forwarding. The details pane offers the same.
    void healthCheckStartsAFailedTunnel()
    {
        EchoServer echo;
        QVERIFY(echo.isListening());
        // Held by pointer so that the port can be released in the middle of the test.
        auto holder = std::make_unique<QTcpServer>();
        QVERIFY(holder->listen(QHostAddress::LocalHost, 0));
        const quint16 port = holder->serverPort();
        AppStateHarness harness;
        TunnelManager manager(harness.tunnels, environment());
        DiagnosticsSources sources;
        sources.tunnels = &harness.tunnels;
        // The health check reads its states from the manager under test, so its findings and the
        // manager's state cannot come from different sources.
        sources.tunnelStates = &manager;
        HealthCheckService health(sources);
        AppStateServices services = harness.services();
        services.tunnelManager = &manager;
        services.tunnelStates = &manager;
        services.healthChecks = &health;
        AppState state(services);
        Session fixture = session();
        fixture.type = SessionType::ssh;
        state.inventory().setSessions({fixture});
        TunnelConfig tunnel;
        tunnel.label = QStringLiteral("echo");
        tunnel.localPort = QString::number(port);
        tunnel.destinationAddress = QStringLiteral("127.0.0.1");
        tunnel.destinationPort = QString::number(echo.serverPort());
        tunnel.targetSessionId = fixture.id;
        tunnel.targetSessionName = fixture.name;
        harness.tunnels.setTunnels({tunnel});

        TunnelCardView card(tunnel, state);
        // The card's switch is the way in here; with the port taken, this start is bound to fail.
        card.setTunnelRunning(true);
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::failed, hang);

        // Finds an item of the report by its title. Without a report, or without such an item, the
        // answer is empty, so callers wait until it holds something before they look inside.
        const auto check = [](const HealthCheckSheet &sheet, const QString &title) {
            std::optional<HealthCheckItem> found;
            if (sheet.report())
                for (const HealthCheckItem &item : sheet.report()->checks)
                    if (item.title == title)
                        found = item;
            return found;
        };
        card.runHealthCheck();
        auto *sheet = qobject_cast<HealthCheckSheet *>(card.healthCheckSheet());
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(check(*sheet, QStringLiteral("Local Port Listening")), hang);
        // A copy, which remains valid when a later run replaces the sheet's report.
        const HealthCheckItem listening = *check(*sheet, QStringLiteral("Local Port Listening"));
        // Unknown rather than an error: with no tunnel running, an unforwarded port says nothing
        // against the port. The cause is given by the "SSH Process" item instead.
        QCOMPARE(listening.status, HealthStatus::unknown);
        QCOMPARE(listening.message, QStringLiteral("Tunnel is not running \u2014 port %1 is not forwarded.").arg(port));
        QCOMPARE(listening.suggestedFix, std::optional(HealthSuggestedFix::startTunnel));
        QCOMPARE(check(*sheet, QStringLiteral("SSH Process"))->message,
                 QStringLiteral("Tunnel failed: Local port %1 is already in use.").arg(port));
        // The item is opened first, and its button is looked up after that.
        sheet->setExpanded(listening.id, true);
        sheet->resize(1000, 650);
        saveShot(*sheet, QStringLiteral("tunnel-health-start-tunnel"));
        QPushButton *fix = sheet->findChild<QPushButton *>(QStringLiteral("healthFix-startTunnel"));
        QVERIFY(fix);
        QCOMPARE(fix->text(), QStringLiteral("Start Tunnel"));

        // The port has to be free before the click, or the new start would fail exactly as the
        // first one did.
        holder.reset();
        fix->click();
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        // While the check runs again the report may lack this item; value_or() then supplies a
        // blank one instead of reading an empty optional.
        QTRY_COMPARE_WITH_TIMEOUT(check(*sheet, QStringLiteral("Local Port Listening")).value_or(HealthCheckItem{}).status,
                                  HealthStatus::healthy, hang);
        QCOMPARE(check(*sheet, QStringLiteral("Local Port Listening"))->message,
                 QStringLiteral("Port %1 is actively forwarded.").arg(port));
        // The offer must go with the problem: a tunnel that is forwarding needs no start button.
        QVERIFY(sheet->findChildren<QPushButton *>(QStringLiteral("healthFix-startTunnel")).isEmpty());
        const QByteArray payload("started from its health check");
        QTRY_COMPARE_WITH_TIMEOUT(roundTrip(port, payload), payload, hang);
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.started", tunnel.id), 1, hang);

        // Stopped again so that the details pane, too, finds a tunnel that is not running and has
        // a start to offer.
        manager.stop(tunnel.id, true);
        TunnelDetailsView details(tunnel, state, {});
        details.runHealthCheck();
        auto *detailsSheet = qobject_cast<HealthCheckSheet *>(details.healthCheckSheet());
        QVERIFY(detailsSheet);
        QTRY_VERIFY_WITH_TIMEOUT(check(*detailsSheet, QStringLiteral("Local Port Listening")), hang);
        detailsSheet->setExpanded(check(*detailsSheet, QStringLiteral("Local Port Listening"))->id, true);
        QVERIFY(detailsSheet->findChild<QPushButton *>(QStringLiteral("healthFix-startTunnel")));
    }

    // The program killed outright (no destructor runs): the tunnel's ssh, started through
    // the process runner, ends with it and lets go of the port.
    void killedProgramTakesItsSshAlong()
    {
        const TunnelConfig tunnel = saved(TunnelForwardingType::local, freePort(), 9);
        // Builds the ssh command line as the manager's own helpers do, but without a manager: the
        // helper program is to be the one that owns the child.
        const auto route = TunnelRoute::of(tunnel, session());
        QVERIFY(route);
        const auto arguments =
            std::optional(sshTunnelArguments(*route, HostTrustDecision::alreadyTrusted, m_sshd.knownHostsPath()));
        QProcess program;
        // The helper takes its first argument as the program to start and passes on the rest, so
        // ssh's path goes in front of ssh's own arguments.
        program.start(QStringLiteral(OBRE_PROCESS_RUNNER_HELPER), QStringList{"/usr/bin/ssh"} + *arguments);
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), hang);
        // The helper prints its child's process id as a line. Text that is no number converts to
        // 0, which the next check rejects.
        const qint64 ssh = program.readLine().trimmed().toLongLong();
        QVERIFY(ssh > 0);
        const int port = tunnel.localPort.toInt();
        // Establishes that ssh was up and holding the port before the kill; otherwise finding the
        // port free afterwards would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(listeningPorts(ssh).contains(port), hang);

        ::kill(pid_t(program.processId()), SIGKILL);
        // Lets QProcess collect the helper, so that what follows happens after its death.
        QVERIFY(program.waitForFinished(hang));
        // A zombie is accepted here. The parent of this ssh is dead, so when it is reaped is up to
        // the process that inherited it and not to the code under test.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(ssh), hang);
        QTRY_VERIFY_WITH_TIMEOUT(LocalPortAllocator::canBind(port), hang);
    }

    // An ssh an earlier run left holding a tunnel's port (not our child) is recognised by its
    // command line and ended when the tunnel starts; another program's ssh on a port is left
    // alone and the start fails as before.
    void orphanHoldingThePortIsEnded()
    {
        EchoServer echo;
        QVERIFY(echo.isListening());
        const TunnelConfig tunnel = saved(TunnelForwardingType::local, freePort(), echo.serverPort());
        const auto route = TunnelRoute::of(tunnel, session());
        QVERIFY(route);
        const auto arguments =
            std::optional(sshTunnelArguments(*route, HostTrustDecision::alreadyTrusted, m_sshd.knownHostsPath()));
        qint64 orphan = 0;
        // Started detached, so it is no child of this program and nothing here ends it
        // automatically. The arguments are the same ones a tunnel start would use, which is what
        // makes it recognisable.
        QVERIFY(QProcess::startDetached("/usr/bin/ssh", *arguments, {}, &orphan));
        const int port = tunnel.localPort.toInt();
        // The manager has to meet a port that is really taken, so both ssh processes are awaited
        // until they listen.
        QTRY_VERIFY_WITH_TIMEOUT(listeningPorts(orphan).contains(port), hang);

        const TunnelConfig other = saved(TunnelForwardingType::local, freePort(), 9);
        // The same server and a forward of the same kind, but with the fixture's own options: an
        // ssh that somebody else could well be running.
        QStringList foreign = m_sshd.sshBaseArguments() + m_sshd.sshKeyArguments();
        foreign += {"-N", "-L", other.localPort + ":127.0.0.1:9", "-l", m_sshd.userName(), m_sshd.host()};
        qint64 stranger = 0;
        QVERIFY(QProcess::startDetached("/usr/bin/ssh", foreign, {}, &stranger));
        QTRY_VERIFY_WITH_TIMEOUT(listeningPorts(stranger).contains(other.localPort.toInt()), hang);
        // Asks the recogniser directly, so a mistake there shows up before the manager acts on it.
        QVERIFY(!isOurForwardHolder(QStringList{"/usr/bin/ssh"} + foreign, other.localPort.toInt()));

        TunnelManager manager(m_store, environment());
        manager.start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        // Active alone would not tell who holds the port; the orphan must have let go of it.
        QVERIFY(listeningPorts(orphan).isEmpty());
        const QByteArray payload("after the orphan");
        QTRY_COMPARE_WITH_TIMEOUT(roundTrip(quint16(port), payload), payload, hang);

        manager.start(other, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(other.id).state, TunnelLifecycleState::Case::failed, hang);
        QCOMPARE(manager.state(other.id).reason, QStringLiteral("Local port %1 is already in use.").arg(other.localPort));
        // The stranger must still be listening after the failed start: its port was found busy and
        // it was left running.
        QVERIFY(listeningPorts(stranger).contains(other.localPort.toInt()));
        ::kill(pid_t(stranger), SIGTERM);
        manager.stop(tunnel.id, true);
    }

    // A direct target that is no saved session runs only in the environment the user names:
    // unanswered it starts nothing, DEV forwards bytes, PROD meets the PROD gate.
    void directTargetEnvironmentIsAsked_data()
    {
        QTest::addColumn<QString>("answer"); // "" for no answer
        QTest::newRow("not chosen") << "";
        QTest::newRow("dev") << "dev";
        QTest::newRow("prod, gate refused") << "prod";
    }
    void directTargetEnvironmentIsAsked()
    {
        QFETCH(QString, answer);
        EchoServer echo;
        QVERIFY(echo.isListening());
        // Refuses when asked and keeps the reasons it was given, so the test can also tell that it
        // was not asked at all.
        FakeLocalAuthenticator refuse(LocalAuthResult::Refused);
        SecurityPolicy policy(*m_defaults);
        policy.setRequireLocalAuthForProtected(true);
        // The callback writes to this list by reference, so it is declared before the manager and
        // outlives it.
        QStringList asked;
        TunnelManager::Environment e = environment();
        e.prodGate = ProdForwardGate{&policy, &refuse};
        e.askDirectTargetEnvironment = [&asked, answer](QString label, QString host) {
            asked << label + QLatin1Char(' ') + host;
            // The lambda is no coroutine itself; it passes the answer by value to one that keeps
            // it. The row's text is turned into an environment here.
            return chosenEnvironment(environments.fromRaw(answer));
        };
        TunnelManager manager(m_store, e);
        TunnelConfig tunnel = saved(TunnelForwardingType::local, freePort(), echo.serverPort());
        tunnel.useDirectHost = true;
        tunnel.directHost = m_sshd.host();
        tunnel.directSSHPort = QString::number(m_sshd.port());
        tunnel.directUsername = m_sshd.userName();
        // No saved sessions are passed, so the session can be made from the tunnel's direct host,
        // port and user alone.
        manager.start(tunnel, sessionForTunnel(tunnel, {}));
        if (answer == u"dev") {
            QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
            const QByteArray payload("through the direct target");
            QTRY_COMPARE_WITH_TIMEOUT(roundTrip(quint16(tunnel.localPort.toInt()), payload, {}), payload, hang);
            manager.stop(tunnel.id, true);
        } else {
            // An unanswered question and a refused gate end alike: stopped, with no ssh started.
            // What tells them apart is the gate's record below.
            QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id), TunnelLifecycleState::stopped(), hang);
            QVERIFY(manager.findChildren<ProcessRunner *>().isEmpty());
        }
        // The question comes exactly once, with the tunnel's label and host, whatever the answer
        // was.
        QCOMPARE(asked, QStringList{tunnel.label + QLatin1Char(' ') + m_sshd.host()});
        // The gate is consulted for PROD alone: 1 reason there, 0 for DEV and for no answer.
        QCOMPARE(refuse.reasons.size(), answer == u"prod" ? 1 : 0);
        QTRY_COMPARE(auditCount("prod_access_denied", tunnel.id), answer == u"prod" ? 1 : 0);
    }

    // Who stopped a running tunnel is what its audit event says: the user at the master
    // switch, or the program on its way out.
    void stopAllTellsWhoStopped_data()
    {
        QTest::addColumn<TunnelManager::StopCause>("cause");
        QTest::addColumn<QString>("said");
        QTest::newRow("user") << TunnelManager::StopCause::user << "stopped by user";
        QTest::newRow("program quitting") << TunnelManager::StopCause::programQuit << "stopped as the program quit";
    }
    void stopAllTellsWhoStopped()
    {
        QFETCH(TunnelManager::StopCause, cause);
        QFETCH(QString, said);
        EchoServer echo;
        TunnelManager manager(m_store, environment());
        const TunnelConfig tunnel = saved(TunnelForwardingType::local, freePort(), echo.serverPort());
        manager.start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        manager.stopAll(cause);
        QTRY_VERIFY_WITH_TIMEOUT(!manager.activeProcesses.contains(tunnel.id), hang);
        QStringList messages;
        // One event from the stop and one from the child's end, so both are awaited before the
        // texts are compared.
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.stopped", tunnel.id), 2, hang);
        for (const AuditEvent &event : m_audit->recentEvents())
            if (event.action == u"tunnel.stopped" && event.targetId == tunnel.id)
                messages << event.message;
        // Makes the comparison independent of which event was listed first. "Tunnel 't5' stopped"
        // is the beginning of "Tunnel 't5' stopped by user" and therefore sorts ahead of it, as in
        // the expected list.
        messages.sort();
        QCOMPARE(messages, (QStringList{QStringLiteral("Tunnel '%1' stopped").arg(tunnel.label),
                                        QStringLiteral("Tunnel '%1' %2").arg(tunnel.label, said)}));
    }

    // A tunnel no longer saved is named by its id in the stored upper-case form; stopping it
    // again once its child is gone records nothing.
    void stopOfAnUnsavedTunnelNamesItsId()
    {
        const QString ssh = m_login.filePath("idle-ssh");
        // Sets no trap, so unlike the stubborn script it ends on the first SIGTERM.
        QVERIFY(writeExecutable(ssh, "#!/bin/sh\nwhile :; do sleep 1; done\n"));
        TunnelManager::Environment e = environment();
        e.sshProgram = ssh;
        TunnelManager manager(m_store, e);
        const TunnelConfig tunnel = saved(TunnelForwardingType::remote, freePort(), 9);
        manager.start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        // Taken out of the store while its child runs, so the label can no longer be looked up
        // when the stop is recorded.
        QList<TunnelConfig> others = m_store.tunnels();
        others.removeIf([&](const TunnelConfig &t) { return t.id == tunnel.id; });
        m_store.setTunnels(others);
        manager.stop(tunnel.id, true);
        const QString id = tunnel.id.toString(QUuid::WithoutBraces).toUpper();
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.stopped", tunnel.id), 2, hang);
        // Two "stopped" events carry this id; the ending picks the one written for the user's
        // stop.
        const auto byUser = std::ranges::find_if(m_audit->recentEvents(), [&](const AuditEvent &event) {
            return event.action == u"tunnel.stopped" && event.targetId == tunnel.id
                && event.message.endsWith(u"by user");
        });
        QVERIFY(byUser != m_audit->recentEvents().cend());
        QCOMPARE(byUser->targetName.value_or(QString()), id);
        QCOMPARE(byUser->message, QStringLiteral("Tunnel '%1' stopped by user").arg(id));
        QTRY_VERIFY_WITH_TIMEOUT(!manager.activeProcesses.contains(tunnel.id), hang);
        // The child is gone by now, so this stop has nothing to end: the state stays as it is and
        // the count stays at 2.
        manager.stop(tunnel.id, true);
        QCOMPARE(manager.state(tunnel.id), TunnelLifecycleState::stopped());
        QCOMPARE(auditCount("tunnel.stopped", tunnel.id), 2);
    }
};

OBRE_TEST(TunnelManagerSshdTest)

// Tunnels to a host that takes only passwords, where BatchMode alone can never log in: one
// rides the master connection of the terminal open to the host; without a terminal the
// password is asked and reaches ssh through askpass.
class TunnelPasswordLoginTest : public QObject {
    Q_OBJECT

    // The agent's keys are offered first, and refused.
    SshdLogin m_login{SshdFixture::Options{.passwordUser = true, .extraConfig = {}, .passwordUserRefusesKeys = true}};
    SshdFixture &m_sshd = m_login.sshd();
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AuditLogStore> m_audit;
    TunnelsStore m_store;

    // Logs in as the fixture's password user, under a name of its own.
    Session session() const { return m_login.session(QStringLiteral("password-only"), m_sshd.passwordUser()); }

    // Like its counterpart in the class above, with local forwards only; "pw" in front of the port
    // marks these tunnels in logs and questions.
    TunnelConfig saved(int local, int destination)
    {
        TunnelConfig t;
        t.label = QStringLiteral("pw%1").arg(local);
        t.type = TunnelForwardingType::local;
        t.localPort = QString::number(local);
        t.destinationAddress = QStringLiteral("127.0.0.1");
        t.destinationPort = QString::number(destination);
        QList<TunnelConfig> all = m_store.tunnels();
        all.append(t);
        m_store.setTunnels(all);
        return t;
    }

    // Records the questions in the caller's list and answers them with `answer`; no value stands
    // for a cancelled dialog. The list must outlive the manager, whose callback keeps the pointer.
    TunnelManager::Environment environment(QStringList *asked, std::optional<QString> answer)
    {
        TunnelManager::Environment e;
        e.verifyHostTrust = trusted;
        e.knownHostsPath = m_sshd.knownHostsPath();
        e.audit = m_audit.get();
        e.askPassword = [asked, answer](QString label, QString destination) {
            // Noted before the answer is given, so a test can see that the question came even
            // where it is cancelled.
            asked->append(label + QLatin1Char(' ') + destination);
            return givenPassword(answer);
        };
        return e;
    }

    // Static and by value, so the coroutine depends neither on this object nor on the lambda that
    // called it.
    static QCoro::Task<std::optional<QString>> givenPassword(std::optional<QString> password)
    {
        co_return password;
    }

    // A master left on the control socket would let later tunnels in without a password, so it is
    // ended wherever a test needs to begin or finish without one.
    void endMaster() { m_login.endTerminalMaster(session()); }

    // The terminal's own command line logs in by password, typed at its prompt, and leaves its
    // master on the control socket.
    bool openTerminal(PtyProcess &terminal, const Session &target)
    {
        // Leaves the machine-wide list of known hosts out, so the host's key is judged by the
        // fixture's file and not by what happens to be on this machine.
        const auto command = TerminalLaunch::sshCommand(
            target, TerminalLaunch::newRemoteSessionId(), {},
            {.leadingOptions = {"-o", "GlobalKnownHostsFile=/dev/null"}, .knownHostsPath = m_sshd.knownHostsPath()});
        if (!command)
            return false;
        QByteArray screen;
        // The receiver for the connection below. The terminal outlives this function but `screen`
        // does not; declared after it, this object is destroyed first and takes the connection
        // along before the buffer goes.
        QObject reading;
        connect(&terminal, &PtyProcess::dataReceived, &reading, [&screen](const QByteArray &data) { screen += data; });
        // The prompt is waited for before anything is typed, since ssh may discard input that
        // arrives earlier. Output is gathered in one buffer because the word can come in pieces.
        if (!terminal.start(command->program, command->arguments, command->environment, QSize(100, 24))
            || !QTest::qWaitFor([&] { return screen.contains("password:"); }, hang))
            return false;
        // A carriage return is what the Enter key sends in a terminal.
        terminal.write(m_sshd.password().toUtf8() + "\r");
        const QString socket = sshControlSocketPath(target.host, target.port, target.username);
        // The socket appears once the login has succeeded, so its file is the sign that a tunnel
        // can use the connection.
        return QTest::qWaitFor([&] { return QFile::exists(socket); }, hang);
    }

private slots:
    void initTestCase()
    {
        // Asked before the server is started: where no password user can be had, the class is
        // skipped with the reason.
        if (!m_sshd.hasPasswordUser())
            QSKIP(qPrintable(m_sshd.passwordUserUnavailableReason()));
        const auto started = m_login.start();
        QVERIFY2(started, errorText(started));
        m_defaults = std::make_unique<UserDefaults>(m_login.filePath("defaults.ini"));
        m_audit = std::make_unique<AuditLogStore>(std::nullopt, *m_defaults);
    }

    void cleanupTestCase()
    {
        // The master goes first, while the server it is connected to is still running.
        endMaster();
        m_login.stop();
    }

    // Keys refused, no terminal open: the password is asked once; given, the forward carries
    // bytes; refused, the tunnel stays stopped.
    void passwordIsAskedWithoutTerminal_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("password given") << true;
        QTest::newRow("asking cancelled") << false;
    }
    void passwordIsAskedWithoutTerminal()
    {
        QFETCH(bool, answered);
        EchoServer echo;
        QVERIFY(echo.isListening());
        QStringList asked;
        // Without a value the question counts as cancelled. The right password leads to the active
        // tunnel checked further down.
        TunnelManager manager(m_store, environment(&asked, answered ? std::optional(m_sshd.password()) : std::nullopt));
        const TunnelConfig tunnel = saved(freePort(), echo.serverPort());
        manager.start(tunnel, session());
        const QString destination =
            m_sshd.passwordUser() + QLatin1Char('@') + m_sshd.host() + QLatin1Char(':') + QString::number(m_sshd.port());
        // Comparing the whole list checks the number of questions as well as the text: one entry,
        // the label followed by user@host:port.
        QTRY_COMPARE_WITH_TIMEOUT(asked, QStringList{tunnel.label + QLatin1Char(' ') + destination}, hang);
        if (!answered) {
            QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id), TunnelLifecycleState::stopped(), hang);
            // Waited for, unlike in the host trust test: here an ssh whose keys were refused may
            // still be on its way out.
            QTRY_VERIFY_WITH_TIMEOUT(manager.findChildren<ProcessRunner *>().isEmpty(), hang);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        // The tunnel made a connection of its own, as no terminal was open to share one.
        QVERIFY(!manager.ridesTerminalConnection(tunnel.id));
        const QByteArray payload("through a password login");
        QTRY_COMPARE_WITH_TIMEOUT(roundTrip(quint16(tunnel.localPort.toInt()), payload), payload, hang);
        // Still 1 after traffic has passed, so the connection did not lead to a second question.
        QCOMPARE(asked.size(), 1);
        manager.stop(tunnel.id, true);
        QTRY_VERIFY_WITH_TIMEOUT(manager.activeProcesses.isEmpty(), hang);
    }

    // A manager that goes while its tunnel runs still removes the askpass materials.
    void managerGoneStillRemovesTheAskpassMaterials()
    {
        EchoServer echo;
        QVERIFY(echo.isListening());
        QStringList asked;
        // Held by pointer so that it can be destroyed while the tunnel is still active.
        auto manager = std::make_unique<TunnelManager>(m_store, environment(&asked, m_sshd.password()));
        const TunnelConfig tunnel = saved(freePort(), echo.serverPort());
        manager->start(tunnel, session());
        QTRY_COMPARE_WITH_TIMEOUT(manager->state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        const QString removed = QStringLiteral("[tunnel[%1]] askpass materials removed.").arg(tunnel.label);
        // Nothing may have been removed yet; otherwise the line found after the reset could stem
        // from an earlier moment.
        QVERIFY(!test::consoleMentions(removed));
        manager.reset();
        // No events are processed between the two lines, so the removal has to happen inside the
        // destructor and cannot be left to a queued call.
        QVERIFY(test::consoleMentions(removed));
    }

    // A session naming a Vault secret: its password is tried before anyone is asked; a saved
    // password the server refuses, or one Vault will not give, ends in the question.
    void savedPasswordIsTriedBeforeAsking_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("asks");
        QTest::newRow("saved password right") << QStringLiteral("right") << false;
        QTest::newRow("saved password wrong") << QStringLiteral("wrong") << true;
        QTest::newRow("Vault refuses") << QStringLiteral("locked") << true;
    }
    void savedPasswordIsTriedBeforeAsking()
    {
        QFETCH(QString, secret);
        QFETCH(bool, asks);
        VaultTestServer vault;
        QVERIFY(vault.listen());
        // One secret per row: the right password, a wrong one, and one the server denies. All
        // three exist in every row; the session's reference selects among them.
        vault.addMount(QStringLiteral("secret"), VaultTestServer::KvVersion::v2);
        vault.putSecret(QStringLiteral("secret"), QStringLiteral("hosts/right"), {{"password", m_sshd.password()}});
        vault.putSecret(QStringLiteral("secret"), QStringLiteral("hosts/wrong"), {{"password", "not-the-password"}});
        vault.denySecret(QStringLiteral("secret"), QStringLiteral("hosts/locked"), {QStringLiteral("permission denied")});
        // Keeps the Vault token in memory, away from the user's real keychain.
        MemoryKeychain keychain;
        VaultSettings settings{*m_defaults, VaultKeychain(VaultKeychain::defaultService, &keychain)};
        settings.setEnabled(true);
        settings.setServerURLString(vault.baseUrl().toString());
        QVERIFY(settings.setToken(vault.token));
        QNetworkAccessManager network;

        EchoServer echo;
        QVERIFY(echo.isListening());
        QStringList asked;
        // Asking yields the right password, so the tunnel becomes active in all three rows. The
        // rows differ in whether the question was needed.
        TunnelManager::Environment e = environment(&asked, m_sshd.password());
        // Captures locals by reference and hands out pointers to them, so the settings and the
        // network manager must be declared before the tunnel manager. Requests get 5 seconds.
        e.vault = [&] { return VaultContext{&settings, m_audit.get(), &network, std::chrono::milliseconds(5000)}; };
        TunnelManager manager(m_store, e);
        Session withSecret = session();
        // The part before the # is the secret's path and the part after it the field, so the first
        // row refers to "hosts/right#password".
        withSecret.secretRef = QStringLiteral("hosts/") + secret + QStringLiteral("#password");
        const TunnelConfig tunnel = saved(freePort(), echo.serverPort());
        manager.start(tunnel, withSecret);
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        const QByteArray payload("through a saved password");
        QTRY_COMPARE_WITH_TIMEOUT(roundTrip(quint16(tunnel.localPort.toInt()), payload), payload, hang);
        QCOMPARE(asked.size(), asks ? 1 : 0);
        // Exactly one read of the secret in each row: a refused password is not fetched again, and
        // a denial is not retried.
        const auto reads = vault.requests();
        QCOMPARE(std::count_if(reads.begin(), reads.end(),
                               [&](const HttpRequest &r) { return r.path.endsWith(QStringLiteral("/hosts/") + secret); }),
                 1);
        manager.stop(tunnel.id, true);
        QTRY_VERIFY_WITH_TIMEOUT(manager.activeProcesses.isEmpty(), hang);
    }

    // The terminal's own command line logs in by password (typed at its prompt) and leaves
    // its master; a tunnel started then asks nothing, rides that master, and gives the forward
    // back on stop. When the master ends, the tunnel says so.
    void tunnelRidesTheOpenTerminal()
    {
        // Begins without a master, so the one found later is certainly the terminal's.
        endMaster();
        const Session target = session();
        PtyProcess terminal;
        QVERIFY(openTerminal(terminal, target));

        EchoServer echo;
        QVERIFY(echo.isListening());
        QStringList asked;
        // Has no password to give, so a tunnel that does become active cannot have logged in by
        // one.
        TunnelManager manager(m_store, environment(&asked, std::nullopt));
        const TunnelConfig tunnel = saved(freePort(), echo.serverPort());
        const quint16 port = quint16(tunnel.localPort.toInt());
        manager.start(tunnel, target);
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::active, hang);
        // Active by itself would not show how; this tells that the forward was asked of the
        // terminal's connection.
        QVERIFY(manager.ridesTerminalConnection(tunnel.id));
        QVERIFY(asked.isEmpty());
        QVERIFY(m_store.tunnels().last().isRunning);
        const QByteArray payload("over the terminal's connection");
        QTRY_COMPARE_WITH_TIMEOUT(roundTrip(port, payload), payload, hang);

        manager.stop(tunnel.id, true);
        QCOMPARE(manager.state(tunnel.id), TunnelLifecycleState::stopped());
        QVERIFY(!manager.ridesTerminalConnection(tunnel.id));
        QTRY_VERIFY_WITH_TIMEOUT(LocalPortAllocator::canBind(port), hang); // the master let go of it
        // One event is awaited here, where a tunnel with an ssh of its own records two.
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.stopped", tunnel.id), 1, hang);

        // The master outlives the program; the forward asked of it does not. Its guard shrugs
        // off the termination signal a dying program's children get and gives the forward back
        // once its input from the program ends (here: a line, as the pipe's end reads the same).
        manager.start(tunnel, target);
        QTRY_VERIFY_WITH_TIMEOUT(manager.ridesTerminalConnection(tunnel.id), hang);
        QTRY_COMPARE_WITH_TIMEOUT(roundTrip(port, "before"), QByteArray("before"), hang);
        // Found by its command line: among the manager's children it is the one whose command
        // begins with /bin/sh. A child without a process id has not started or has already ended,
        // and is passed over.
        ProcessRunner *guard = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (ProcessRunner *child : manager.findChildren<ProcessRunner *>()) {
                    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(child->processId()));
                    if (child->processId() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().startsWith("/bin/sh"))
                        guard = child;
                }
                return guard != nullptr;
            }(),
            hang);
        QVERIFY(::kill(pid_t(guard->processId()), SIGTERM) == 0);
        // There is no signal for something not happening, so the guard is given 300 ms in which to
        // die if it were going to.
        QTest::qWait(300);
        QVERIFY(guard->isRunning());
        // The forward must work as before, not merely have its guard still running.
        QCOMPARE(roundTrip(port, "still"), QByteArray("still"));
        guard->write("\n");
        QTRY_VERIFY_WITH_TIMEOUT(LocalPortAllocator::canBind(port), hang);
        // Just the forward was given back; the terminal's connection is still there for the next
        // start.
        QVERIFY(QFile::exists(sshControlSocketPath(target.host, target.port, target.username)));
        // Brings the tunnel to rest, so the start below is not refused as a duplicate.
        manager.stop(tunnel.id, true);

        // The master goes (the terminal's connection ends): the ridden forward goes with it.
        manager.start(tunnel, target);
        QTRY_VERIFY_WITH_TIMEOUT(manager.ridesTerminalConnection(tunnel.id), hang);
        // Ending the terminal does not have to end the master, which can outlive the program that
        // opened it, so both are ended.
        terminal.stop();
        endMaster();
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(tunnel.id).state, TunnelLifecycleState::Case::failed, hang);
        // The reason names the closed terminal, since there was no ssh login of the tunnel's own
        // that could have failed.
        QCOMPARE(manager.state(tunnel.id).reason, QStringLiteral("The terminal connection this tunnel used has closed."));
        QVERIFY(!m_store.tunnels().last().isRunning);
        // Covers the three starts of this test: none asked for a password, not even when the
        // connection was lost.
        QVERIFY(asked.isEmpty());
    }

private:
    qsizetype auditCount(const QString &action, const QUuid &id) const
    {
        return std::count_if(m_audit->recentEvents().cbegin(), m_audit->recentEvents().cend(),
                             [&](const AuditEvent &e) { return e.action == action && e.targetId == id; });
    }
};

OBRE_TEST(TunnelPasswordLoginTest)
#include "TunnelManagerSshdTest.moc"
