/*
 * Runs the port forward manager against a stub kubectl placed first on PATH, so real processes
 * start, listen, hang and exit without a cluster. A test picks the stub's behaviour through an
 * environment variable, builds a fresh store and manager with world(), saves a forward and starts
 * it. It then follows the outcome through the forward's state, the stub's argument log, the audit
 * events and the console log. The audit store, the argument log and the console logger outlive a
 * single test, so checks filter by forward id, compare counts before and after, or clear the log
 * first. Process ends arrive through the event loop, which is why checks on them wait.
 */
#include "KubectlStub.h"
#include "RunProgram.h"
#include "TestRegistry.h"

#include "console/AppLogger.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "logging/AuditLogStore.h"
#include "platform/LocalAuthenticator.h"
#include "platform/LocalPortAllocator.h"
#include "platform/ProcessRunner.h"
#include "platform/UserDefaults.h"
#include "security/SecurityPolicy.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

constexpr int forwardHang = 60000; // deadlines only catch hangs

// Port 0 lets the system pick an unused port. The probe closes when the function returns, so the
// number is free at that moment but not reserved.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class KubernetesPortForwardManagerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // PATH as it was before the stub's folder went in front; cleanupTestCase puts it back.
    QByteArray m_path;
    // Declared ahead of m_audit, which is built from it, so that it is destroyed after it.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AuditLogStore> m_audit;

    // What one test needs for itself. Members are destroyed in reverse order, so the manager goes
    // first, while the store it was built on and the store's folder still exist.
    struct World {
        QTemporaryDir folder;
        KubernetesStore store;
        KubernetesClusterRecord cluster;
        std::unique_ptr<KubernetesPortForwardManager> forwards;
    };

    // Builds a store with one saved cluster and a manager on top of it. From extra it takes just
    // the PROD gate, the kubectl lookup and the two fallback ports; the snapshot lookup, the audit
    // store and the kill grace are fixed here, so setting those in extra has no effect.
    std::unique_ptr<World> world(const KubernetesPortForwardManager::Environment &extra = {})
    {
        auto w = std::make_unique<World>();
        w->store.load(KubernetesStoreFile(w->folder.path()));
        // The context name and the cluster name differ on purpose: a test can then tell which of
        // the two was saved with a forward or handed to kubectl.
        w->cluster.contextName = QStringLiteral("shop-ctx");
        w->cluster.clusterName = QStringLiteral("Shop");
        w->store.setClusters({w->cluster});
        KubernetesPortForwardManager::Environment environment(
            [](const QUuid &) { return std::optional<QString>(QStringLiteral("/snapshots/one.yaml")); },
            [] {
                // Looked up when the manager asks, not when the world is built, and found through
                // PATH, where initTestCase has put the stub first.
                const QString found = QStandardPaths::findExecutable(QStringLiteral("kubectl"));
                return found.isEmpty() ? std::nullopt : std::optional<QString>(found);
            });
        environment.audit = m_audit.get();
        environment.prodGate = extra.prodGate;
        // An empty function means the test has no wish of its own, and the PATH lookup above
        // stays. A function that returns nullopt is not empty, which is how missingKubectl takes
        // kubectl away.
        if (extra.kubectl)
            environment.kubectl = extra.kubectl;
        // Short, so that the test whose kubectl ignores SIGTERM reaches the kill after 300 ms.
        environment.killGrace = std::chrono::milliseconds(300);
        environment.fallbackFirstPort = extra.fallbackFirstPort;
        environment.fallbackLastPort = extra.fallbackLastPort;
        w->forwards = std::make_unique<KubernetesPortForwardManager>(w->store, environment);
        return w;
    }

    // Adds a forward the way a form would, with both ports as text. The kind goes in as "Service"
    // and is expected in kubectl's arguments as service/frontend. If the manager refuses the
    // input, a default-made forward comes back, and the caller's later checks fail on it instead
    // of this helper.
    kube::KubernetesPortForward add(World &w, int localPort, const QString &label = QStringLiteral("web"))
    {
        const auto added = w.forwards->add(w.cluster, {label, QString::number(localPort),
                                                       QStringLiteral("80"), QStringLiteral("shop"),
                                                       QStringLiteral("Service"), QStringLiteral("frontend")});
        return added.value_or(kube::KubernetesPortForward{});
    }

    // Counts by action and forward id together, since the audit store is shared by the test
    // methods and holds events of earlier forwards too.
    qsizetype auditCount(const QString &action, const QUuid &id) const
    {
        return std::count_if(m_audit->recentEvents().cbegin(), m_audit->recentEvents().cend(),
                             [&](const AuditEvent &e) { return e.action == action && e.targetId == id; });
    }

    // One entry for a kubectl run, oldest first, with that run's arguments joined by blanks. The
    // log keeps growing from test to test, so callers use last() or compare the size with an
    // earlier one. Before the first run there is no file, and the list is empty.
    QStringList arguments() const
    {
        QFile log(m_folder.filePath("args"));
        log.open(QIODevice::ReadOnly);
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Writes a payload to the port and waits, with the event loop running, for it to come back.
    static bool echoes(int port)
    {
        QTcpSocket socket;
        QByteArray got;
        // The answer comes back in pieces of unknown size, so they are gathered until they reach
        // the payload's length.
        connect(&socket, &QTcpSocket::readyRead, &socket, [&] { got += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        const QByteArray payload(100000, 'k');
        // The connection is still being made here; the socket buffers the bytes and sends them
        // once it is connected.
        socket.write(payload);
        QDeadlineTimer deadline(forwardHang);
        while (got.size() < payload.size() && !deadline.hasExpired()) {
            QSignalSpy ready(&socket, &QTcpSocket::readyRead);
            // A refused or dropped connection leaves the socket unconnected and can bring no more
            // data, so the result is known without waiting for the deadline.
            if (socket.state() == QAbstractSocket::UnconnectedState)
                return false;
            // Runs the event loop until data arrives or 200 ms pass. The short limit lets the loop
            // look at the socket state and the deadline again even when nothing comes.
            ready.wait(200);
        }
        return got == payload;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(m_folder.filePath("bin")));
        QVERIFY(writeExecutable(m_folder.filePath("bin/kubectl"), kubectlStub));
        // Read before PATH is changed on the next line, or the old value would be lost.
        m_path = qgetenv("PATH");
        // In front of the old value, so the stub wins over a kubectl installed on the machine. The
        // rest of PATH stays for the programs the stub itself may need.
        qputenv("PATH", m_folder.filePath("bin").toLocal8Bit() + ':' + m_path);
        qputenv("OBRE_STUB_ARGS", m_folder.filePath("args").toLocal8Bit());
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath("defaults.ini"));
        m_audit = std::make_unique<AuditLogStore>(std::nullopt, *m_defaults);
    }
    void cleanupTestCase()
    {
        // The environment belongs to the whole process, so a changed PATH would reach whatever
        // runs after this class.
        qputenv("PATH", m_path);
        qunsetenv("OBRE_STUB_KUBECTL");
    }

    // A forward is saved under the cluster's context, and adding and deleting it are both
    // recorded once; deleting an unknown forward records nothing.
    void addAndDeleteAreRecorded()
    {
        auto w = world();
        // The port need not be free: the forward is saved but not started.
        const auto forward = add(*w, 18081);
        QCOMPARE(forward.clusterName, QStringLiteral("shop-ctx"));
        QCOMPARE(auditCount("tunnel.created", forward.id), 1);
        w->forwards->remove(forward.id);
        // The second call meets an id that is already gone, which is the case of the unknown
        // forward.
        w->forwards->remove(forward.id);
        QVERIFY(w->store.portForwards().isEmpty());
        QCOMPARE(auditCount("tunnel.deleted", forward.id), 1);

        // The record quotes the label as typed, whatever placeholders it holds.
        const auto marked = add(*w, 18082, QStringLiteral("web %1 %2"));
        const auto created = std::find_if(m_audit->recentEvents().cbegin(), m_audit->recentEvents().cend(),
                                          [&](const AuditEvent &e) { return e.targetId == marked.id; });
        QVERIFY(created != m_audit->recentEvents().cend());
        // A message filled in by chained arg() calls would put the port into the label's own %1,
        // giving "web 18082" in place of "web %1". The label has to come through untouched.
        QCOMPARE(created->message, QStringLiteral("Added port forward 'web %1 %2' :18082 \u2192 frontend:80"));
    }

    // The forward runs with the cluster's snapshot and context, becomes active when kubectl
    // says where it listens, shows that port, keeps reading a flood of output (kubectl would
    // block on a full pipe otherwise) and stops with one audit event.
    void startChattyForwardAndStop()
    {
        // kubectl inherits the environment when it is started, so the mode must be set before
        // start(). It stays set afterwards, and a test that runs kubectl therefore chooses its
        // own.
        qputenv("OBRE_STUB_KUBECTL", "chatty");
        auto w = world();
        const int port = freePort();
        const kube::KubernetesPortForward forward = add(*w, port);
        QVERIFY(w->forwards->start(forward.id, w->cluster.contextName));
        QTRY_COMPARE_WITH_TIMEOUT(w->forwards->state(forward.id).state, TunnelLifecycleState::Case::active, forwardHang);
        QCOMPARE(arguments().last(), QStringLiteral("port-forward --kubeconfig /snapshots/one.yaml --context shop-ctx "
                                                 "--namespace shop service/frontend %1:80")
                                      .arg(port));
        QCOMPARE(w->forwards->listeningPort(forward.id), port);
        QCOMPARE(w->forwards->unifiedTunnel(forward).localPort, port);
        QVERIFY(w->forwards->unifiedTunnel(forward).startedAt);
        // Read as any engine is.
        const auto watch = []<TunnelManaging Engine>(const Engine &engine, const QUuid &id) {
            return std::tuple{engine.source(), lifecycleStatesOf(engine).value(id).state};
        };
        QCOMPARE(watch(*w->forwards, forward.id), std::tuple(TunnelSource::kubernetes, TunnelLifecycleState::Case::active));
        QVERIFY(echoes(port));
        // A second start of a running forward is ignored: no second kubectl, the first keeps serving.
        const qsizetype runs = arguments().size();
        QVERIFY(w->forwards->start(forward.id, w->cluster.contextName));
        QCOMPARE(arguments().size(), runs);
        QCOMPARE(w->forwards->state(forward.id).state, TunnelLifecycleState::Case::active);
        QVERIFY(echoes(port));
        QVERIFY(w->store.portForwards().last().isRunning);
        // Waited for separately, because the forward being active does not mean that its audit
        // event has been stored yet.
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.started", forward.id), 1, forwardHang);

        w->forwards->stop(forward.id);
        // Checked without running the event loop: stop() itself sets the state, before kubectl's
        // end can be noticed.
        QCOMPARE(w->forwards->state(forward.id), TunnelLifecycleState::stopped());
        // Not running from the stop on, though kubectl has not ended yet: no start time, no
        // listening port; its end is then told once.
        QCOMPARE(w->forwards->unifiedTunnel(forward).startedAt, std::nullopt);
        QCOMPARE(w->forwards->listeningPort(forward.id), std::nullopt);
        const QString stoppedLine = QStringLiteral("Port forward 'web' stopped cleanly.");
        const auto stoppedLines = [&stoppedLine] {
            const QList<LogMessage> &logs = AppLogger::shared().logs();
            return std::count_if(logs.cbegin(), logs.cend(), [&](const LogMessage &m) { return m.text == stoppedLine; });
        };
        // The logger is shared and another test may have left the same line, so the check is for
        // one more line than before, not for a total of one.
        const qsizetype linesBefore = stoppedLines();
        QTRY_VERIFY_WITH_TIMEOUT(!w->store.portForwards().last().isRunning, forwardHang);
        QTRY_COMPARE_WITH_TIMEOUT(stoppedLines(), linesBefore + 1, forwardHang);
        // Runners are children of the manager and go away once their process has ended. None left
        // means that the end has been dealt with, so the state checked next is the final one.
        QTRY_VERIFY_WITH_TIMEOUT(w->forwards->findChildren<ProcessRunner *>().isEmpty(), forwardHang);
        QCOMPARE(w->forwards->state(forward.id), TunnelLifecycleState::stopped());
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.stopped", forward.id), 1, forwardHang);
    }

    // A context name with a blank is a kubeconfig name like any other and reaches kubectl whole
    // in its own argument; one that starts with "-" could pass for an option and is refused.
    void contextNamesReachKubectlWhole()
    {
        qputenv("OBRE_STUB_KUBECTL", "chatty");
        auto w = world();
        const int port = freePort();
        const kube::KubernetesPortForward forward = add(*w, port);
        const qsizetype runs = arguments().size();
        const auto dashed = w->forwards->start(forward.id, QStringLiteral("-shop"));
        QVERIFY(!dashed);
        QCOMPARE(dashed.error().kind, PortForwardStartError::Kind::badArgument);
        QCOMPARE(arguments().size(), runs);
        // The context comes from the call, not from the saved cluster, whose own context is still
        // shop-ctx.
        QVERIFY(w->forwards->start(forward.id, QStringLiteral("shop ctx")));
        QTRY_COMPARE_WITH_TIMEOUT(w->forwards->state(forward.id).state, TunnelLifecycleState::Case::active, forwardHang);
        QVERIFY2(arguments().last().contains(QStringLiteral("--context shop ctx --namespace shop")),
                 qPrintable(arguments().last()));
        w->forwards->stop(forward.id);
        QTRY_VERIFY_WITH_TIMEOUT(w->forwards->findChildren<ProcessRunner *>().isEmpty(), forwardHang);
    }

    // How a forward ends, by what kubectl does.
    void exits_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<TunnelLifecycleState>("state");
        // The expected state includes its reason. A failure joins the exit code with kubectl's own
        // error text, while exit code 0 counts as a plain stop.
        QTest::newRow("kubectl's own error") << QByteArray("fail")
                                             << TunnelLifecycleState::failed(
                                                    "kubectl exited with code 1: error: unable to forward port because "
                                                    "pod is not running. Current status=Pending");
        QTest::newRow("clean exit") << QByteArray("exit0") << TunnelLifecycleState::stopped();
    }
    void exits()
    {
        QFETCH(QByteArray, mode);
        QFETCH(TunnelLifecycleState, state);
        qputenv("OBRE_STUB_KUBECTL", mode);
        auto w = world();
        const kube::KubernetesPortForward forward = add(*w, freePort());
        QVERIFY(w->forwards->start(forward.id, w->cluster.contextName));
        // First the process must be gone; only then does the state tell how the forward ended.
        QTRY_VERIFY_WITH_TIMEOUT(w->forwards->findChildren<ProcessRunner *>().isEmpty(), forwardHang);
        QTRY_COMPARE_WITH_TIMEOUT(w->forwards->state(forward.id), state, forwardHang);
        QCOMPARE(auditCount("tunnel.failed", forward.id), state.state == TunnelLifecycleState::Case::failed ? 1 : 0);
    }

    // A saved port something else holds gives way to the first free port of the fallback
    // range: kubectl, the start line and the audit carry that port, the row's listening port
    // shows it, and the saved forward keeps its own. With the whole range taken as well the
    // start fails, naming the saved port, and no kubectl runs.
    void busySavedPort()
    {
        qputenv("OBRE_STUB_KUBECTL", "listen");
        // Two free neighbours: the first is taken, the second is where the forward goes.
        int first = 0;
        // Looks at pairs: 21000 and 21001, then 21002 and 21003, and so on. If either port of a
        // pair is taken the pair is skipped, and first stays 0 when no pair is found, which the
        // check below reports.
        for (int base = 21000; base < 30000 && !first; base += 2)
            if (LocalPortAllocator::canBind(base) && LocalPortAllocator::canBind(base + 1))
                first = base;
        QVERIFY(first);
        QTcpServer holder, firstHolder;
        // Held open to the end of the test, so the forward's saved port is busy for both starts.
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        QVERIFY(firstHolder.listen(QHostAddress::LocalHost, quint16(first)));
        const int saved = holder.serverPort();
        KubernetesPortForwardManager::Environment extra;
        extra.fallbackFirstPort = first;
        extra.fallbackLastPort = first + 1;
        auto w = world(extra);
        const kube::KubernetesPortForward forward = add(*w, saved);
        // Cleared so that startLine() below finds the line of this start and not one left by an
        // earlier test.
        AppLogger::shared().clear();
        QVERIFY(w->forwards->start(forward.id, w->cluster.contextName));
        QTRY_COMPARE_WITH_TIMEOUT(w->forwards->state(forward.id).state, TunnelLifecycleState::Case::active, forwardHang);
        // The blank before the number makes it match whole. With first at 21000 the arguments must
        // end in " 21001:80".
        QVERIFY(arguments().last().endsWith(QStringLiteral(" %1:80").arg(first + 1)));
        QCOMPARE(w->forwards->listeningPort(forward.id), first + 1);
        QVERIFY(echoes(first + 1));
        QCOMPARE(w->store.portForwards().last().localPort, saved);
        // Gives the first start line in the log, or an empty string while there is none, so the
        // check can be repeated until the line appears.
        const auto startLine = [&] {
            for (const LogMessage &message : AppLogger::shared().logs())
                if (message.text.startsWith(u"Port forward started: "))
                    return message.text;
            return QString();
        };
        QTRY_COMPARE(startLine(), QStringLiteral("Port forward started: web :%1 → frontend:80").arg(first + 1));
        // This wait must come before the loop, which would pass without checking a thing if the
        // event were not there yet.
        QTRY_COMPARE_WITH_TIMEOUT(auditCount("tunnel.started", forward.id), 1, forwardHang);
        for (const AuditEvent &event : m_audit->recentEvents())
            if (event.action == u"tunnel.started" && event.targetId == forward.id)
                QCOMPARE(event.details.value(QStringLiteral("localPort")), QString::number(first + 1));
        w->forwards->stop(forward.id);
        // kubectl holds the second port of the range until it ends, and secondHolder can take that
        // port only after that.
        QTRY_VERIFY_WITH_TIMEOUT(w->forwards->findChildren<ProcessRunner *>().isEmpty(), forwardHang);

        // Now the second port of the range is taken too.
        QTcpServer secondHolder;
        QVERIFY(secondHolder.listen(QHostAddress::LocalHost, quint16(first + 1)));
        const qsizetype runs = arguments().size();
        const auto started = w->forwards->start(forward.id, w->cluster.contextName);
        QVERIFY(!started);
        QCOMPARE(started.error().kind, PortForwardStartError::Kind::portInUse);
        // The reason names the port the user saved, not the last one tried in the range.
        QCOMPARE(w->forwards->state(forward.id), TunnelLifecycleState::failed(QStringLiteral("Port %1 not available").arg(saved)));
        QCOMPARE(arguments().size(), runs);
        QVERIFY(w->forwards->findChildren<ProcessRunner *>().isEmpty());
        const QString warning = QStringLiteral("Port %1 not available for forward 'web'").arg(saved);
        QTRY_VERIFY(std::ranges::any_of(AppLogger::shared().logs(), [&](const LogMessage &message) {
            return message.category == LogCategory::warning && message.text == warning;
        }));
    }

    // Without kubectl the forward fails and says where kubectl comes from.
    void missingKubectl()
    {
        KubernetesPortForwardManager::Environment extra;
        extra.kubectl = [] { return std::optional<QString>(); };
        auto w = world(extra);
        const kube::KubernetesPortForward forward = add(*w, 18080);
        // warned() judges by the first Kubernetes warning it meets, so warnings of earlier tests
        // must not be in the log.
        AppLogger::shared().clear();
        const auto started = w->forwards->start(forward.id, w->cluster.contextName);
        QVERIFY(!started);
        QCOMPARE(started.error().kind, PortForwardStartError::Kind::noKubectl);
        QCOMPARE(w->forwards->state(forward.id).state, TunnelLifecycleState::Case::failed);
        const QString reason = QStringLiteral("kubectl not found \u2014 install it with your package manager or from "
                                              "https://kubernetes.io/docs/tasks/tools/");
        QCOMPARE(w->forwards->state(forward.id).reason, reason);
        // The console warning is the reason itself.
        const auto warned = [&reason] {
            for (const LogMessage &message : AppLogger::shared().logs())
                if (message.category == LogCategory::warning && message.source == LogSource::kubernetes)
                    return message.text == reason;
            return false;
        };
        QTRY_VERIFY(warned());
        QVERIFY(w->forwards->findChildren<ProcessRunner *>().isEmpty());
    }

    // A forward read back from a damaged or hand-edited store is checked where its start
    // begins: nothing out of range or option-like reaches kubectl.
    void damagedSavedForwardIsRefused_data()
    {
        // The port columns are 64 bits wide so that a row can hold a number that does not fit an
        // int.
        QTest::addColumn<qint64>("local");
        QTest::addColumn<qint64>("remote");
        QTest::addColumn<QString>("namespaceName");
        QTest::addColumn<QString>("targetName");
        // A free local port for the rows about something else, so that a busy port cannot be why
        // they are refused.
        const qint64 free = freePort();
        QTest::newRow("local port 0") << qint64(0) << qint64(80) << "shop" << "frontend";
        QTest::newRow("local port too big") << qint64(70000) << qint64(80) << "shop" << "frontend";
        // 4294967318 is 2^32 + 22. Cut to 32 bits it becomes 22, a valid port, so the range must
        // be checked on the full number before it is narrowed.
        QTest::newRow("local port cut to 32 bits") << qint64(4294967318) << qint64(80) << "shop" << "frontend";
        QTest::newRow("remote port negative") << free << qint64(-1) << "shop" << "frontend";
        // One above 65535, the highest port there is.
        QTest::newRow("remote port too big") << free << qint64(65536) << "shop" << "frontend";
        QTest::newRow("option as namespace") << free << qint64(80) << "--all-namespaces" << "frontend";
        // Starts with a harmless letter and hides the option behind a blank, so looking for a
        // leading "-" alone would let it through.
        QTest::newRow("option as target") << free << qint64(80) << "shop" << "x --address=0.0.0.0";
    }
    void damagedSavedForwardIsRefused()
    {
        QFETCH(qint64, local);
        QFETCH(qint64, remote);
        QFETCH(QString, namespaceName);
        QFETCH(QString, targetName);
        qputenv("OBRE_STUB_KUBECTL", "listen");
        auto w = world();
        const auto forward = kube::KubernetesPortForward::make(w->cluster.id, w->cluster.clusterName, namespaceName,
                                                               QStringLiteral("service"), targetName, local, remote,
                                                               QStringLiteral("web"));
        // Written straight to the store, past the manager's add(), as a forward read from a file
        // would be. This leaves start() as the place where it is checked.
        w->store.upsertPortForward(forward);
        const qsizetype runs = arguments().size();
        const auto started = w->forwards->start(forward.id, w->cluster.contextName);
        QVERIFY(!started);
        QCOMPARE(started.error().kind, PortForwardStartError::Kind::badArgument);
        QCOMPARE(w->forwards->state(forward.id).state, TunnelLifecycleState::Case::failed);
        QVERIFY(w->forwards->findChildren<ProcessRunner *>().isEmpty());
        QCOMPARE(arguments().size(), runs);
    }

    // A kubectl that never listens and ignores SIGTERM is killed after the grace.
    void hangIsKilled()
    {
        qputenv("OBRE_STUB_KUBECTL", "hang");
        auto w = world();
        const kube::KubernetesPortForward forward = add(*w, freePort());
        const qsizetype runs = arguments().size();
        QVERIFY(w->forwards->start(forward.id, w->cluster.contextName));
        // No line about listening has come from kubectl, so the forward stays in starting, and
        // being active is not a condition for stopping it.
        QCOMPARE(w->forwards->state(forward.id), TunnelLifecycleState::starting());
        // The stub ignores SIGTERM before it writes its arguments.
        QTRY_COMPARE_WITH_TIMEOUT(arguments().size(), runs + 1, forwardHang);
        const QList<ProcessRunner *> children = w->forwards->findChildren<ProcessRunner *>();
        QCOMPARE(children.size(), 1);
        // Attached before stop(), so the signal cannot be missed.
        QSignalSpy finished(children.first(), &ProcessRunner::finished);
        QTRY_VERIFY_WITH_TIMEOUT(children.first()->isRunning(), forwardHang);
        w->forwards->stop(forward.id);
        QVERIFY(finished.wait(forwardHang));
        // The process was killed, yet the result reads as cancelled because the stop was asked
        // for. The forward therefore ends as stopped and not as failed.
        QCOMPARE(finished.first().first().value<ProcessResult>().exit, ProcessExit::cancelled);
        QCOMPARE(w->forwards->state(forward.id), TunnelLifecycleState::stopped());

        // Started again before the stopped kubectl has ended: that late end leaves the new
        // kubectl's state alone.
        QTRY_VERIFY_WITH_TIMEOUT(w->forwards->findChildren<ProcessRunner *>().isEmpty(), forwardHang);
        QVERIFY(w->forwards->start(forward.id, w->cluster.contextName));
        QTRY_COMPARE_WITH_TIMEOUT(arguments().size(), runs + 2, forwardHang);
        // The earlier runner is gone by now, so the one child found is the kubectl just started.
        ProcessRunner *old = w->forwards->findChild<ProcessRunner *>();
        QVERIFY(old);
        QSignalSpy oldFinished(old, &ProcessRunner::finished);
        QTRY_VERIFY_WITH_TIMEOUT(old->isRunning(), forwardHang);
        w->forwards->stop(forward.id);
        // The old kubectl ignores SIGTERM and lives on through the grace, so for a while the
        // manager has two runners for the same forward.
        QVERIFY(w->forwards->start(forward.id, w->cluster.contextName));
        QVERIFY(oldFinished.wait(forwardHang));
        // Checked right after the old runner's end. If that end were applied by forward id alone,
        // it would turn the new run's state into stopped.
        QCOMPARE(w->forwards->state(forward.id), TunnelLifecycleState::starting());
        w->forwards->stop(forward.id);
        QTRY_VERIFY_WITH_TIMEOUT(w->forwards->findChildren<ProcessRunner *>().isEmpty(), forwardHang);
        QCOMPARE(w->forwards->state(forward.id), TunnelLifecycleState::stopped());
    }

    // A forward to a PROD cluster waits for the PROD gate; refused, nothing runs.
    void prodForwardsPassTheGate()
    {
        qputenv("OBRE_STUB_KUBECTL", "listen");
        FakeLocalAuthenticator refuse(LocalAuthResult::Refused);
        // The policy and the authenticator are handed to the gate as pointers. They are declared
        // before the world so that they outlive the manager that uses them.
        SecurityPolicy policy(*m_defaults);
        policy.setRequireLocalAuthForProtected(true);
        KubernetesPortForwardManager::Environment gated;
        gated.prodGate = ProdForwardGate{&policy, &refuse};
        auto w = world(gated);
        w->cluster.environmentId = EnvironmentID::prod;
        // world() saved the cluster before it became PROD, so it is saved again. start() gets just
        // an id and a context name and is not told the environment.
        w->store.setClusters({w->cluster});
        const kube::KubernetesPortForward forward = add(*w, freePort());
        // Succeeds although the gate will refuse: the answer comes later, through the event loop,
        // and a refusal shows as stopped, not as a failed start.
        QVERIFY(w->forwards->start(forward.id, w->cluster.contextName));
        QTRY_COMPARE_WITH_TIMEOUT(w->forwards->state(forward.id), TunnelLifecycleState::stopped(), forwardHang);
        // The whole list is compared, so this also checks that the user was asked once.
        QCOMPARE(refuse.reasons, QStringList{QStringLiteral("Start PROD port forward 'web'")});
        QVERIFY(w->forwards->findChildren<ProcessRunner *>().isEmpty());
    }
};

// The class is defined in a .cpp file, so the moc output is included below; without it the class's
// meta-object code would be missing at link time.
OBRE_TEST(KubernetesPortForwardManagerTest)
#include "KubernetesPortForwardManagerTest.moc"
