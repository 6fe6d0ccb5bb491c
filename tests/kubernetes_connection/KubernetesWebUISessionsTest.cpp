/*
 * Exercises KubernetesWebUISessions, which opens an ingress's web page either at its own address
 * or through a kubectl port-forward, without a real cluster or kubectl. A test builds a World,
 * whose callbacks answer the service's questions from plain fields and record its tab requests,
 * then drives the service and compares sessions, readiness, reserved ports and console lines.
 * kubectl is replaced by a Python script written once into a temporary folder; environment
 * variables tell it how to behave and where to log its arguments. Session changes are mostly
 * visible when a call returns, whereas child processes, probes and console lines need the event
 * loop and so are polled with the QTRY macros.
 */
#include "ConsoleLines.h"
#include "DiagnosticCapture.h"
#include "RunProgram.h"
#include "TestRegistry.h"

#include "console/AppLogger.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/webui/access/KubernetesWebUISessions.h"
#include "kubernetes/webui/access/WebUIPortForward.h"
#include "platform/LocalPortAllocator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Milliseconds given to the QTRY macros. They return as soon as their condition holds, so a large
// value costs a passing run nothing.
constexpr int hang = 20000; // deadlines only catch hangs
// The probe window runs from kubectl's launch. A short one keeps the tests that wait it out
// quick, yet it must leave the stub's start on a loaded machine (seconds, seen in a parallel
// run of the suite) time to say it forwards.
constexpr auto shortProbeWindow = std::chrono::milliseconds(8000);

// A stand-in for kubectl: appends its arguments to $OBRE_STUB_ARGS and does what
// $OBRE_STUB_KUBECTL says: "answer" (listens, says so, answers every request as a web
// server), "silent" (listens and says so, takes connections, never answers), "fail"
// (kubectl's own error, exit 1), "garbled" (an error line that is not UTF-8, then as
// "answer"), "mute" (runs, never listens).
constexpr const char *stubKubectl = R"PY(#!/usr/bin/env python3
import os, socket, sys, threading
mode = os.environ.get("OBRE_STUB_KUBECTL", "answer")
with open(os.environ["OBRE_STUB_ARGS"], "a") as log:
    log.write(" ".join(sys.argv[1:]) + "\n")
local, remote = sys.argv[-1].split(":")
if mode == "fail":
    sys.stderr.write("error: Unable To Forward port because pod is not running\n")
    sys.stderr.flush()
    sys.exit(1)
if mode == "mute":
    import time
    time.sleep(3600)
if mode == "garbled":
    sys.stderr.buffer.write(b"\xff\xfe error: unable to forward port\n")
    sys.stderr.flush()
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", int(local)))
server.listen(8)
print("Forwarding from 127.0.0.1:%s -> %s" % (local, remote), flush=True)
held = []
while True:
    peer, _ = server.accept()
    if mode == "silent":
        held.append(peer)
        continue
    peer.recv(65536)
    peer.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
    peer.close()
)PY";

// Decodes an ingress fixture. A helper that returns a value cannot use QVERIFY, so malformed JSON
// ends the whole run through qFatal, and callers receive a plain object with no error to check.
kube::Ingress ingress(const QByteArray &json)
{
    auto decoded = kube::decodeObject<kube::Ingress>(json);
    if (!decoded)
        qFatal("fixture does not decode: %s", qPrintable(decoded.error().description()));
    return *decoded;
}

// The same for a Service: the result is usable as it stands, because a fixture that does not
// decode stops the program here.
kube::Service service(const QByteArray &json)
{
    auto decoded = kube::decodeObject<kube::Service>(json);
    if (!decoded)
        qFatal("fixture does not decode: %s", qPrintable(decoded.error().description()));
    return *decoded;
}

const QByteArray grafanaIngress =
    R"({"metadata":{"name":"grafana","namespace":"monitoring"},"spec":{"rules":[{"host":"g.lab","http":)"
    R"({"paths":[{"path":"/","backend":{"service":{"name":"grafana","port":{"number":3000}}}}]}}]}})";

using R = WebUIReadiness::Case;

} // namespace

// The tests share one folder, one stub and the process environment, so each test must choose the
// stub's mode before it launches anything. The state of the service under test is not shared: a
// test gets its own from world().
class KubernetesWebUISessionsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

    // What the service under test sees of the application, together with the service itself. Order
    // matters here: members are destroyed in reverse, so the fields declared above the service,
    // which its callbacks and its ports pointer refer to, are still alive while it shuts down.
    struct World {
        KubernetesClusterRecord cluster;
        QList<kube::Ingress> ingresses;
        QList<kube::Service> services;
        QStringList serviceReads; // the paths the Service was read at
        bool connected = true; // the cluster has a live connection
        // Read again at each windowBound call, so a test can take the window away in the middle of
        // a run.
        bool windowShown = true;
        LocalPortAllocator ports;
        // Ids in the order openTab received them. A session that keeps its tab adds nothing here
        // and appears in repointed instead.
        QList<QUuid> opened;
        // Tab id and new address for each move of an existing tab. It is also the place to find a
        // forward's port after the session has dropped it.
        QList<QPair<QUuid, QUrl>> repointed;
        std::unique_ptr<KubernetesWebUISessions> service;
        test::DiagnosticCapture quiet;
    };

    // Builds a connected world with one cluster and the grafana ingress. Without an exposure the
    // direct address is plain http with no port. The two durations bound the readiness probe: how
    // long it may go on in all, and how long it rests after a failed attempt.
    std::unique_ptr<World> world(std::optional<IngressExposure> exposure = std::nullopt,
                                 std::chrono::milliseconds probeWindow = 12s,
                                 std::chrono::milliseconds attemptPause = 200ms)
    {
        auto w = std::make_unique<World>();
        w->cluster.contextName = QStringLiteral("lab-ctx");
        w->cluster.ingressExposure = exposure;
        w->ingresses = {ingress(grafanaIngress)};
        KubernetesWebUISessions::Environment environment;
        // The callbacks keep this raw pointer. It stays valid after the return because only the
        // unique_ptr moves, while the World stays where it was allocated.
        World *raw = w.get();
        // The id is compared at call time. Giving the cluster a new id later therefore makes the
        // old one unknown, which is how a test makes a cluster vanish under its sessions.
        environment.cluster = [raw](const QUuid &id) {
            return id == raw->cluster.id ? std::optional(raw->cluster) : std::nullopt;
        };
        // Answers for whichever cluster is asked about, so clearing the list removes the ingress
        // while the cluster itself can still be found.
        environment.ingresses = [raw](const QUuid &) { return raw->ingresses; };
        // The Service read as the cluster's client reads it, from the services the world holds.
        environment.forwardLookup =
            [raw](const QUuid &) -> std::optional<KubernetesWebUISessions::Environment::ForwardLookup> {
            // The connection is judged when a lookup is asked for, not when it runs. An empty
            // result means there is no client to read with, which is a different outcome from a
            // read that fails.
            if (!raw->connected)
                return std::nullopt;
            // There is no co_await in the body, so it runs to its end without suspending, and the
            // path it read is already recorded when open returns.
            return [raw](const kube::Ingress &ingress)
                       -> QCoro::Task<std::expected<kube::IngressForwardTarget, kube::WebUIError>> {
                const auto plan = kube::planIngressForward(ingress);
                // std::get throws if the plan holds another alternative, so this lookup may be
                // called only for an ingress whose port has to be read from a Service.
                const auto &lookup = std::get<kube::ServiceLookup>(plan);
                // Begins as the failure and is overwritten when a Service of that name is found.
                // With an empty list, a lookup of service x ends as "Not found: " followed by its
                // path. Only names are compared, not namespaces.
                std::expected<kube::Service, QString> read = std::unexpected(QStringLiteral("Not found: ") + lookup.path);
                for (const kube::Service &service : raw->services)
                    if (kube::nameOrEmpty(service.metadata) == lookup.backend.serviceName)
                        read = service;
                // Recorded for failed reads as well, so serviceReads counts attempts and not
                // successes.
                raw->serviceReads.append(lookup.path);
                // Hands over the Service or the error text alike; turning a failed read into a
                // WebUIError is left to finishIngressForward.
                co_return kube::finishIngressForward(ingress, lookup.backend, read);
            };
        };
        // The stub never opens this path. It only has to turn up again after --kubeconfig in the
        // logged arguments.
        environment.snapshotPath = [](const QUuid &) { return std::optional(QStringLiteral("/snapshots/lab.yaml")); };
        environment.kubectl = [this] { return std::optional(m_folder.filePath(QStringLiteral("kubectl"))); };
        // Returning the id it was given makes the tab id and the session id the same, which is why
        // the tests can pass the result of open straight to session() and readiness().
        environment.openTab = [raw](const QUuid &id, const QUrl &, const KubernetesWebUIContext &) {
            raw->opened.append(id);
            return id;
        };
        environment.repointTab = [raw](const QUuid &id, const QUrl &url, const KubernetesWebUIContext &) {
            raw->repointed.append({id, url});
        };
        environment.windowBound = [raw] { return raw->windowShown; };
        // The service borrows this allocator, which lets a test ask directly whether a port is
        // still reserved.
        environment.ports = &w->ports;
        environment.probeWindow = probeWindow;
        environment.attemptPause = attemptPause;
        environment.killGrace = 100ms;
        w->service = std::make_unique<KubernetesWebUISessions>(environment);
        return w;
    }

    // An unknown id yields a default WebUIReadiness rather than a failure, so tests that need to
    // prove an entry is gone ask contains() or isEmpty() instead.
    static WebUIReadiness readiness(const World &w, const QUuid &id) { return w.service->readinessByTabId().value(id); }

    // One entry for each launch that got as far as the stub's log, with the arguments joined by
    // spaces. A missing file gives an empty list, which is what "kubectl was not run" looks like.
    QStringList kubectlRuns() const
    {
        QFile file(m_folder.filePath(QStringLiteral("args")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Each logged line ends in a newline, so a plain split of "a\n" would give "a" and an
        // empty string; skipping empty parts keeps the count equal to the number of launches.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    // Runs once before the tests. The variable is set in this process because the stub inherits
    // its environment from it.
    void initTestCase()
    {
        QVERIFY(test::writeExecutable(m_folder.filePath(QStringLiteral("kubectl")), stubKubectl));
        qputenv("OBRE_STUB_ARGS", m_folder.filePath(QStringLiteral("args")).toUtf8());
    }
    // Runs before each test. Removing the log stops launches of an earlier test from being
    // counted, and resetting the mode undoes what that test chose.
    void init()
    {
        QFile::remove(m_folder.filePath(QStringLiteral("args")));
        qputenv("OBRE_STUB_KUBECTL", "answer");
    }

    // Checks the pure helpers without a world. The argument order matters to the stub as well,
    // which takes the last argument and splits it at the colon into local and remote port.
    void argumentsAddressesAndErrors()
    {
        QCOMPARE(webUIPortForwardArguments(QStringLiteral("/k/c.yaml"), QStringLiteral("ctx"), QStringLiteral("apps"),
                                           QStringLiteral("web"), 41234, *PortNumber::of(8080)),
                 (QStringList{"port-forward", "--kubeconfig", "/k/c.yaml", "--context", "ctx", "--namespace", "apps",
                              "--address", "127.0.0.1", "svc/web", "41234:8080"}));
        // A path without a leading slash gets one, while a bare "/" is not doubled.
        QCOMPARE(localURL(WebUIScheme::https, 40001, QStringLiteral("dashboard")).toString(),
                 QStringLiteral("https://127.0.0.1:40001/dashboard"));
        QCOMPARE(localURL(WebUIScheme::http, 40001, QStringLiteral("/")).toString(),
                 QStringLiteral("http://127.0.0.1:40001/"));
        // This text matches two patterns. The refused connection wins over the server error, and
        // it is found although the words are capitalised.
        const QString both = QStringLiteral("dial: Connection Refused; Error from server");
        QCOMPARE(classifyStderr(both), QStringLiteral("Target service refused connection"));
        // Matching ignores case, but the message quotes the line with its own capitals.
        QCOMPARE(classifyStderr(QStringLiteral("E Unable To Forward x")),
                 QStringLiteral("kubectl: unable to forward \u2014 E Unable To Forward x"));
        QCOMPARE(classifyStderr(QStringLiteral("pods is forbidden")), QStringLiteral("Forbidden: pods is forbidden"));
        // kubectl's ordinary progress lines must give no error, or a working forward would be
        // failed by its own chatter.
        QCOMPARE(classifyStderr(QStringLiteral("Handling connection for 4000")), std::nullopt);
    }

    // The saved exposure gives the address as stored; a failed direct load stays failed until
    // the operator switches, and the switch keeps the tab.
    void directRoadThenExplicitSwitch()
    {
        auto w = world(IngressExposure{8443, {}, {}, {}});
        // The last argument chooses the road: false goes to the ingress's own address, true starts
        // a port-forward.
        const auto tab = w->service->open(w->ingresses.first(), w->cluster.id, false);
        QVERIFY(tab);
        const auto entry = std::find_if(w->quiet.lines().cbegin(), w->quiet.lines().cend(), [](const DiagnosticLine &line) {
            return line.tag == u"webui.debug" && line.text.startsWith(u"(orchestrator entry)");
        });
        QVERIFY(entry != w->quiet.lines().cend());
        // The whole text is compared, including the column padding. The id appears in upper case
        // without braces, the display name equals the context name because the fixture sets no
        // other, and unset options print as nil.
        QCOMPARE(entry->line(), QStringLiteral("[webui.debug] (orchestrator entry)\nclusterId               = ")
                                    + w->cluster.id.toString(QUuid::WithoutBraces).toUpper()
                                    + QStringLiteral("\ncluster.displayName     = lab-ctx\ncluster.contextName     = lab-ctx"
                                                     "\ncluster.ingressExposure = IngressExposure(httpsPort: 8443, "
                                                     "httpPort: nil, hostOverride: nil, forceScheme: nil)"));
        QCOMPARE(w->opened, QList<QUuid>{*tab});
        QCOMPARE(readiness(*w, *tab), (WebUIReadiness{R::ready, QUrl(QStringLiteral("https://g.lab:8443/")), {}}));
        // Opening must only read the saved exposure, never write back to it.
        QCOMPARE(w->cluster.ingressExposure, (IngressExposure{8443, {}, {}, {}}));

        w->service->directLoadFailed(*tab, QStringLiteral("Connection refused at https://g.lab:8443/"));
        QCOMPARE(readiness(*w, *tab).state, R::failed);
        // The strategy is still direct after the failure: nothing moves to a forward until
        // switchToPortForward is called.
        QCOMPARE(w->service->session(*tab)->context.strategy.kind, WebUIAccessStrategy::Kind::directURL);
        QVERIFY(kubectlRuns().isEmpty());
        QVERIFY(w->service->unifiedTunnels().isEmpty()); // a direct session is no forward

        QVERIFY(w->service->switchToPortForward(*tab));
        QCOMPARE(w->opened.size(), 1);
        QCOMPARE(w->repointed.size(), 1);
        QCOMPARE(w->repointed.first().first, *tab);
        // Looked up only after the switch, because switching cleans up the old session; a pointer
        // taken earlier could not be relied on.
        const auto *session = w->service->session(*tab);
        QVERIFY(session);
        // The port is chosen before switchToPortForward returns, well before kubectl listens on
        // it.
        const int port = *session->localPort;
        QVERIFY(w->ports.isReserved(port));
        // The tab already has its new address while the forward is still coming up; readiness then
        // reports the same address once the probe gets an answer.
        QCOMPARE(w->repointed.first().second, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        QTRY_COMPARE_WITH_TIMEOUT(readiness(*w, *tab).state, R::ready, hang);
        QCOMPARE(readiness(*w, *tab).url, w->repointed.first().second);
        const QList<UnifiedTunnel> rows = w->service->unifiedTunnels();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().id, *tab);
        QCOMPARE(rows.first().localPort, port);
        QCOMPARE(rows.first().state, TunnelLifecycleState::active());
        QCOMPARE(rows.first().label, QStringLiteral("Grafana"));
        // The log holds a single line for the whole test, so this also proves that the direct
        // phase launched nothing.
        QCOMPARE(kubectlRuns(),
                 QStringList{QStringLiteral("port-forward --kubeconfig /snapshots/lab.yaml --context lab-ctx --namespace "
                                            "monitoring --address 127.0.0.1 svc/grafana %1:3000")
                                 .arg(port)});
        QVERIFY(!w->service->switchToPortForward(*tab)); // already forwarded

        // Closing the tab releases everything at once: session, readiness entry and port
        // reservation are gone without a turn of the event loop.
        w->service->tabClosed(*tab);
        QVERIFY(!w->service->session(*tab));
        QVERIFY(!w->service->readinessByTabId().contains(*tab));
        QVERIFY(!w->ports.isReserved(port));
        QVERIFY(w->service->sessions.isEmpty());

    }

    // An open port is not a web server: a forward whose far end never answers fails on time.
    void readinessNeedsAnAnswer()
    {
        qputenv("OBRE_STUB_KUBECTL", "silent");
        // Every state is noted as it is set: probing may be short.
        auto w = world(std::nullopt, shortProbeWindow);
        QList<R> states;
        std::optional<QUuid> tab;
        // Notes a state only when it differs from the last one, since the signal can fire for
        // other changes too. Signals sent while open is still running are ignored, because tab has
        // no value yet.
        connect(w->service.get(), &KubernetesWebUISessions::changed, this, [&] {
            if (tab && w->service->readinessByTabId().contains(*tab)
                && (states.isEmpty() || states.last() != readiness(*w, *tab).state))
                states.append(readiness(*w, *tab).state);
        });
        tab = w->service->open(w->ingresses.first(), w->cluster.id, true);
        QVERIFY(tab);
        const int port = *w->service->session(*tab)->localPort;
        QTRY_COMPARE_WITH_TIMEOUT(readiness(*w, *tab).state, R::failed, hang);
        // Drops whatever came before probing and demands that failed follows it directly. Had
        // probing not been seen, the comparison would fail.
        QCOMPARE(states.mid(states.indexOf(R::probing)), (QList<R>{R::probing, R::failed}));
        // The same wording covers a port that accepts connections but never answers and one that
        // nobody listens on.
        QCOMPARE(readiness(*w, *tab).reason,
                 QStringLiteral("Readiness probe timed out (port %1 not accepting connections)").arg(port));
        QVERIFY(w->service->session(*tab)); // the child keeps running
        w->service->cleanup(*tab, QStringLiteral("test"));
    }

    // Every refused attempt is followed by the pause before the window is looked at, the last
    // one too: a window shorter than the pause still fails only once the pause is over.
    void probePausesBeforeItGivesUp()
    {
        // In this mode nothing listens on the port, so connection attempts are refused at once and
        // the pause dominates the timing.
        qputenv("OBRE_STUB_KUBECTL", "mute");
        // The window is 1 ms and the pause 1500 ms. The first attempt is refused, the probe rests
        // for 1500 ms, and only then finds the window over. Looking at the window before resting
        // would fail it after a few milliseconds.
        auto w = world(std::nullopt, 1ms, 1500ms);
        QElapsedTimer clock;
        std::optional<qint64> failedAfter;
        std::optional<QUuid> tab;
        // Keeps the first failure only, so later signals cannot push the measured time up.
        connect(w->service.get(), &KubernetesWebUISessions::changed, this, [&] {
            if (tab && !failedAfter && readiness(*w, *tab).state == R::failed)
                failedAfter = clock.elapsed();
        });
        // Started before open, so the measured time includes the launch. That can only lengthen
        // it, which is harmless for a lower bound.
        clock.start();
        tab = w->service->open(w->ingresses.first(), w->cluster.id, true);
        QVERIFY(tab);
        QTRY_VERIFY_WITH_TIMEOUT(failedAfter.has_value(), hang);
        QVERIFY2(*failedAfter >= 1500, qPrintable(QString::number(*failedAfter)));
        QVERIFY(readiness(*w, *tab).reason.startsWith(QStringLiteral("Readiness probe timed out (port ")));
        w->service->cleanup(*tab, QStringLiteral("test"));
    }

    // A stopped forward stays stopped while its old probe runs out; started again it takes a
    // new port in the same tab.
    void stopAndStartAgain()
    {
        qputenv("OBRE_STUB_KUBECTL", "silent");
        auto w = world(std::nullopt, shortProbeWindow);
        const auto tab = w->service->open(w->ingresses.first(), w->cluster.id, true);
        QVERIFY(tab);
        // Stopping has to happen while a probe is running; otherwise there would be no old probe
        // left to disturb the stopped state.
        QTRY_COMPARE_WITH_TIMEOUT(readiness(*w, *tab).state, R::probing, hang);
        const int first = *w->service->session(*tab)->localPort;
        // Stopping drops the process and the port at once but keeps the session, so that it can be
        // started again in its tab.
        w->service->stop(*tab, QStringLiteral("user stopped"));
        QCOMPARE(readiness(*w, *tab).state, R::stopped);
        QVERIFY(!w->ports.isReserved(first));
        QVERIFY(!w->service->session(*tab)->process);
        // Waits 8000 + 400 ms with the event loop running, so a late verdict of the old probe
        // would arrive here and turn stopped into failed.
        QTest::qWait(int(shortProbeWindow.count()) + 400); // past the old probe's window
        QCOMPARE(readiness(*w, *tab).state, R::stopped);

        // The restart is written to the console once kubectl runs, and only then.
        const test::ConsoleSince since;
        // Collects this session's start lines only, recognised by the first eight characters of
        // its id in upper case.
        const auto startLines = [&since, tab] {
            QStringList texts;
            const QString prefix = u"[webui.start] sessionId="_s + tab->toString(QUuid::WithoutBraces).toUpper().left(8);
            for (const LogMessage &message : since.messages())
                if (message.text.startsWith(prefix))
                    texts << message.text;
            return texts;
        };
        // The stub reads its mode when it starts, so this affects the next launch and not a
        // process already running.
        qputenv("OBRE_STUB_KUBECTL", "answer");
        QVERIFY(w->service->rebind(*tab));
        const int second = *w->service->session(*tab)->localPort;
        const QString startedLine = u"[webui.start] sessionId=%1 localPort=%2"_s.arg(
            tab->toString(QUuid::WithoutBraces).toUpper().left(8)).arg(second);
        // Polled, because rebind returns before the child is known to run. Comparing the whole
        // list also rules out a second start line.
        QTRY_COMPARE_WITH_TIMEOUT(startLines(), QStringList{startedLine}, hang);
        QCOMPARE(w->repointed.last().first, *tab);
        QTRY_COMPARE_WITH_TIMEOUT(readiness(*w, *tab).state, R::ready, hang);
        QCOMPARE(readiness(*w, *tab).url, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(second)));
        // The context still names the first port; the session and its forward row the new one.
        QCOMPARE(w->service->session(*tab)->context.strategy.localPort, first);
        QCOMPARE(w->repointed.last().second, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(second)));
        QCOMPARE(w->service->unifiedTunnels().size(), 1);
        QCOMPARE(w->service->unifiedTunnels().first().localPort, second);
        QVERIFY(!w->service->start(*tab)); // only a stopped session starts

        // A restart whose kubectl cannot launch leaves the session in its tab, failed, its new
        // port given back.
        w->service->stop(*tab, QStringLiteral("user stopped"));
        QFile kubectl(m_folder.filePath(QStringLiteral("kubectl")));
        const QFile::Permissions runnable = kubectl.permissions();
        // A failed QVERIFY returns from the test at once. The guard still puts the execute
        // permission back, which the other tests need because they run the same file.
        const auto restore = qScopeGuard([&] { kubectl.setPermissions(runnable); });
        // The file stays in place but can no longer be executed, so the path to kubectl is still
        // found and it is the launch itself that fails.
        QVERIFY(kubectl.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        (void)w->service->start(*tab); // the launch's failure may be known only later
        QTRY_COMPARE_WITH_TIMEOUT(readiness(*w, *tab).state, R::failed, hang);
        QVERIFY(w->service->session(*tab));
        QVERIFY2(readiness(*w, *tab).reason.startsWith(QStringLiteral("Failed to start kubectl port-forward: ")),
                 qPrintable(readiness(*w, *tab).reason));
        // Readiness is kept both in the session and in the map by tab id, and the two must agree.
        QCOMPARE(w->service->session(*tab)->readiness, readiness(*w, *tab));
        QVERIFY(!w->service->session(*tab)->localPort);
        QVERIFY(!w->service->session(*tab)->process);
        // The session has already dropped its port, so the number is taken from the address the
        // tab was last sent to.
        QVERIFY(!w->ports.isReserved(w->repointed.last().second.port()));
        QCOMPARE(startLines(), QStringList{startedLine}); // the failed launch wrote none
    }

    // kubectl's own error fails the session; its exit forgets it and gives the port back;
    // Retry opens it again in its tab.
    void kubectlFailsAndExits()
    {
        qputenv("OBRE_STUB_KUBECTL", "fail");
        auto w = world();
        QSignalSpy changes(w->service.get(), &KubernetesWebUISessions::changed);
        // Opening succeeds although the child is about to fail, because its exit is learned only
        // later.
        const auto tab = w->service->open(w->ingresses.first(), w->cluster.id, true);
        QVERIFY(tab);
        // Must be read now, since the session that holds it disappears when kubectl exits.
        const int port = *w->service->session(*tab)->localPort;
        QTRY_VERIFY_WITH_TIMEOUT(!w->service->session(*tab), hang);
        // The readiness entry outlives the session, so the tab can still show why it ended. The
        // reason names the exit code and has replaced whatever was made of kubectl's error line.
        QCOMPARE(readiness(*w, *tab), (WebUIReadiness{R::failed, {}, QStringLiteral("kubectl exited unexpectedly (code 1)")}));
        QVERIFY(!w->ports.isReserved(port));
        QVERIFY(w->service->sessions.isEmpty());
        qputenv("OBRE_STUB_KUBECTL", "answer");
        // Works from the tab id alone, with no session left to copy from.
        QVERIFY(w->service->reconnect(*tab));
        QCOMPARE(w->opened, QList<QUuid>{*tab});
        QCOMPARE(w->repointed.last().first, *tab);
        QTRY_COMPARE_WITH_TIMEOUT(readiness(*w, *tab).state, R::ready, hang);
        w->service->tabClosed(*tab);
        // Closing the tab also forgets what Retry needs, so there is nothing to open again.
        QVERIFY(!w->service->reconnect(*tab));
        QVERIFY(w->service->readinessByTabId().isEmpty());
    }

    // A piece of kubectl's output that is not UTF-8 is dropped: it fails nothing.
    void garbledOutputIsDropped()
    {
        qputenv("OBRE_STUB_KUBECTL", "garbled");
        auto w = world();
        const auto tab = w->service->open(w->ingresses.first(), w->cluster.id, true);
        QVERIFY(tab);
        // Waits until the state has left both intermediate steps and compares afterwards, so a
        // wrong failure shows up at once instead of running into the deadline.
        QTRY_VERIFY_WITH_TIMEOUT(readiness(*w, *tab).state != R::forwarding && readiness(*w, *tab).state != R::probing,
                                 hang);
        QCOMPARE(readiness(*w, *tab).state, R::ready);
        w->service->stopForward(*tab);
        // The session is dereferenced on each poll, so this also relies on stopForward keeping the
        // session and dropping only its process.
        QTRY_VERIFY_WITH_TIMEOUT(!w->service->session(*tab)->process, hang);
    }

    // Reconnect opens the ingress again in the tab it had; a vanished ingress ends it.
    void reconnectKeepsTheTab()
    {
        auto w = world();
        const auto tab = w->service->open(w->ingresses.first(), w->cluster.id, false);
        QVERIFY(tab);
        QCOMPARE(readiness(*w, *tab).url, QUrl(QStringLiteral("http://g.lab/")));
        QVERIFY(w->service->reconnect(*tab));
        QCOMPARE(w->opened, QList<QUuid>{*tab});
        // The tab is sent to its address again although that address has not changed.
        QCOMPARE(w->repointed, (QList<QPair<QUuid, QUrl>>{{*tab, QUrl(QStringLiteral("http://g.lab/"))}}));
        QCOMPARE(readiness(*w, *tab).state, R::ready);

        w->ingresses.clear();
        // With the ingress gone, reconnect reports false, and the old session has already been
        // removed rather than left as it was.
        QVERIFY(!w->service->reconnect(*tab));
        QVERIFY(!w->service->session(*tab));
    }

    // Without kubeconfig, backend or a numbered port nothing is made and no port is taken.
    void forwardsThatCannotStart()
    {
        auto w = world();
        // There are no rules here, only a default backend, and its port is the name "http", so
        // planning needs a Service lookup.
        const auto named = ingress(R"({"metadata":{"name":"x"},"spec":{"defaultBackend":{"service":{"name":"x",)"
                                   R"("port":{"name":"http"}}}}})");
        // A port given by name: the Service is looked up only over a live connection.
        const test::ConsoleSince since;
        // Picks out the two outcomes under test: a failed read names the path ending in
        // services/x, and a missing connection says so in words.
        const auto errors = [&since] {
            QStringList texts;
            for (const LogMessage &message : since.messages())
                if (message.text.contains(u"services/x") || message.text.contains(u"no live API client"))
                    texts << message.text;
            return texts;
        };
        // Connected: the Service is read, and the failed read opens nothing.
        QVERIFY(w->service->open(named, w->cluster.id, true));
        w->connected = false;
        // Refused before any read, so unlike the failed read it returns no id.
        QCOMPARE(w->service->open(named, w->cluster.id, true), std::nullopt);
        QTRY_COMPARE(errors().size(), 2);
        QVERIFY2(errors().at(0).startsWith(QStringLiteral("[webui.resolve] fallback failed async: ")), qPrintable(errors().at(0)));
        QCOMPARE(errors().at(1), QStringLiteral("[webui.resolve] no live API client \u2014 fallback needs Service lookup"));
        w->connected = true;
        // The port is numbered, so only the name stands in the way: one that begins with dashes is
        // rejected before kubectl is run.
        const auto optionLike = ingress(R"({"metadata":{"name":"x"},"spec":{"defaultBackend":{"service":)"
                                        R"({"name":"--kubeconfig=/tmp/evil","port":{"number":80}}}}})");
        QCOMPARE(w->service->open(optionLike, w->cluster.id, true), std::nullopt);
        // Neither rules nor a default backend, so there is no Service to forward to.
        QCOMPARE(w->service->open(ingress(R"({"metadata":{"name":"x"}})"), w->cluster.id, true), std::nullopt);
        // A random id makes the cluster callback return nothing.
        QCOMPARE(w->service->open(w->ingresses.first(), QUuid::createUuid(), true), std::nullopt);
        // This covers the first attempt too. It returned an id because the read was under way, yet
        // that id never became a session or a tab.
        QVERIFY(w->service->sessions.isEmpty());
        QVERIFY(kubectlRuns().isEmpty());
        QVERIFY(w->opened.isEmpty());
    }

    // A port given by name is resolved by reading the Service over the live connection; the
    // tab opens once the read is in, forwarding to the number the Service gives that name.
    void namedPortIsReadFromTheService()
    {
        qputenv("OBRE_STUB_KUBECTL", "silent");
        auto w = world();
        // The wanted port is listed second on purpose: taking the first would give 9090 instead of
        // 3000.
        w->services = {service(R"({"metadata":{"name":"grafana","namespace":"monitoring"},"spec":)"
                                           R"({"ports":[{"name":"metrics","port":9090},{"name":"web","port":3000}]}})")};
        const auto named = ingress(R"({"metadata":{"name":"grafana","namespace":"monitoring"},"spec":{"rules":[)"
                                   R"({"host":"g.lab","http":{"paths":[{"path":"/d","backend":{"service":)"
                                   R"({"name":"grafana","port":{"name":"web"}}}}]}}]}})");
        const auto tab = w->service->open(named, w->cluster.id, true);
        QVERIFY(tab);
        // One read, at the path built from the ingress's namespace and the backend's service name.
        QCOMPARE(w->serviceReads, QStringList{"/api/v1/namespaces/monitoring/services/grafana"});
        QTRY_COMPARE_WITH_TIMEOUT(w->opened, QList<QUuid>{*tab}, hang);
        const auto *session = w->service->session(*tab);
        QVERIFY(session);
        // The context holds the number that was read, no longer the name, and kubectl gets the
        // same number below.
        QCOMPARE(session->context.strategy.servicePort, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!kubectlRuns().isEmpty(), hang);
        QVERIFY2(kubectlRuns().first().endsWith(QStringLiteral("svc/grafana %1:3000").arg(*session->localPort)),
                 qPrintable(kubectlRuns().first()));
        w->service->tabClosed(*tab);
    }

    // With no window to show a tab nothing opens, moves to a forward or starts again, and the
    // log says why.
    void nothingStartsWithoutAWindow()
    {
        qputenv("OBRE_STUB_KUBECTL", "silent");
        auto w = world();
        // One ingress may have several sessions at a time; each call here makes its own tab.
        const auto direct = w->service->open(w->ingresses.first(), w->cluster.id, false);
        const auto forwarded = w->service->open(w->ingresses.first(), w->cluster.id, true);
        QVERIFY(direct && forwarded);
        // A stopped forward is what start normally accepts, so the refusal below can only come
        // from the missing window.
        w->service->stop(*forwarded, QStringLiteral("user stopped"));
        const qsizetype runs = kubectlRuns().size();
        const test::ConsoleSince since;
        w->windowShown = false;

        QCOMPARE(w->service->open(w->ingresses.first(), w->cluster.id, true), std::nullopt);
        // The window is checked before the old session is cleaned up, so a refused switch leaves
        // the direct session whole. A switch that fails because the ingress or cluster is gone has
        // already removed it.
        QVERIFY(!w->service->switchToPortForward(*direct));
        QVERIFY(!w->service->start(*forwarded));
        QCOMPARE(w->service->sessions.size(), 2);
        QCOMPARE(w->service->session(*direct)->context.strategy.kind, WebUIAccessStrategy::Kind::directURL);
        QCOMPARE(readiness(*w, *forwarded).state, R::stopped);
        // The refused start must not leave a port behind.
        QVERIFY(!w->service->session(*forwarded)->localPort);
        QCOMPARE(w->opened.size(), 2);
        QVERIFY(w->repointed.isEmpty());
        QCOMPARE(kubectlRuns().size(), runs);
        const auto errors = [&since] {
            QStringList texts;
            for (const LogMessage &message : since.messages())
                if (message.category == LogCategory::error && message.text.contains(u"AppState not bound"))
                    texts << message.text;
            return texts;
        };
        // One line for each refused call, in call order. Polled, because lines may reach the log a
        // turn later.
        QTRY_COMPARE(errors(), (QStringList{QStringLiteral("[webui.open] AppState not bound \u2014 call "
                                                     "KubernetesWebUIService.shared.bind(appState:) at startup"),
                                      QStringLiteral("[webui.switch] AppState not bound"),
                                      QStringLiteral("[webui.start] AppState not bound")}));
    }

    // A disconnect ends direct and forwarded sessions alike, and takes their readiness entries and
    // the reserved port with them before the call returns.
    void clusterDisconnectEndsItsSessions()
    {
        auto w = world();
        const auto direct = w->service->open(w->ingresses.first(), w->cluster.id, false);
        const auto forwarded = w->service->open(w->ingresses.first(), w->cluster.id, true);
        QVERIFY(direct && forwarded);
        const int port = *w->service->session(*forwarded)->localPort;
        w->service->clusterDisconnected(w->cluster.id, QStringLiteral("cluster deleted"));
        QVERIFY(w->service->sessions.isEmpty());
        QVERIFY(w->service->readinessByTabId().isEmpty());
        QVERIFY(!w->ports.isReserved(port));
    }

    // What each step writes to the console under the kubernetes source, at its level; a step
    // that finds nothing to do writes nothing.
    void consoleLinesOfTheSteps()
    {
        qputenv("OBRE_STUB_KUBECTL", "silent");
        auto w = world();
        // Lines reach the log in the order written, some a turn later: those of the tests before
        // come before this mark.
        const QString mark = u"mark "_s + QUuid::createUuid().toString();
        AppLogger::shared().info(mark, LogSource::kubernetes);
        // The cleanup prefix includes "sessionId", so cleanup lines of another form are left out
        // of the comparison.
        const QStringList watched{u"[webui.stop]"_s, u"[webui.start]"_s, u"[webui.cleanup] sessionId"_s,
                                  u"[webui.switch]"_s, u"[webui.reconnect]"_s, u"[webui.resolve] operator"_s,
                                  u"[webui.resolve] direct ingress"_s};
        // Returns watched lines written after the mark as "level text". Until the mark itself has
        // reached the log, the search ends at the end of the list and the result is empty, which
        // the polling below simply tries again.
        const auto lines = [&] {
            QStringList texts;
            const QList<LogMessage> logs = AppLogger::shared().logs();
            const auto marked = std::ranges::find(logs, mark, &LogMessage::text);
            for (const LogMessage &message : QList<LogMessage>(marked, logs.end())) {
                const bool shown = std::ranges::any_of(watched, [&](const QString &p) { return message.text.startsWith(p); });
                if (message.source == LogSource::kubernetes && shown)
                    texts << logCategories.toRaw(message.category).toLower() + u' ' + message.text;
            }
            return texts;
        };
        // The first eight characters of the id in upper case, as the console lines print it.
        const auto id = [](const QUuid &uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper().left(8); };

        const auto forwarded = w->service->open(w->ingresses.first(), w->cluster.id, true);
        const auto direct = w->service->open(w->ingresses.first(), w->cluster.id, false);
        QVERIFY(forwarded && direct);
        // The process must exist before its pid is read, and both pid and port must be read before
        // stop clears them.
        QTRY_VERIFY_WITH_TIMEOUT(w->service->session(*forwarded)->process, hang);
        const qint64 pid = w->service->session(*forwarded)->process->processId();
        const int port = *w->service->session(*forwarded)->localPort;
        w->service->directLoadFailed(*direct, u"refused"_s);
        w->service->directLoadFailed(*forwarded, u"refused"_s); // a forward is no direct load
        // A direct session has no child and no port, so its stop line says pid=0 localPort=0.
        w->service->stop(*direct, u"user stopped"_s);
        w->service->stop(*direct, u"user stopped"_s); // already stopped
        QVERIFY(!w->service->start(*direct));
        // The forward's stop line carries the real pid and port. Its later cleanup line shows
        // zeros, because stopping has already released both.
        w->service->stop(*forwarded, u"user stopped"_s);
        w->service->cleanup(QUuid::createUuid(), u"tab closed"_s); // no such session
        w->ingresses.clear();
        // The old session is cleaned up before the ingress is looked for, which is why the cleanup
        // line comes before the error.
        QVERIFY(!w->service->reconnect(*forwarded));
        QVERIFY(!w->service->switchToPortForward(*direct));
        w->ingresses = {ingress(grafanaIngress)};
        const auto vanishing = w->service->open(w->ingresses.first(), w->cluster.id, false);
        QVERIFY(vanishing);
        const QUuid deleted = w->cluster.id;
        // Only the cluster's id changes and the ingress can still be found, so this switch fails
        // on the cluster and gives a different error from the one before.
        w->cluster.id = QUuid::createUuid();
        QVERIFY(!w->service->switchToPortForward(*vanishing));
        const auto last = w->service->open(w->ingresses.first(), w->cluster.id, false);
        QVERIFY(last);
        // The switch above has removed the last session under this id, so the call writes no line.
        w->service->clusterDisconnected(deleted, u"cluster deleted"_s); // none of its sessions is left
        w->service->clusterDisconnected(w->cluster.id, u"cluster deleted"_s);
        QVERIFY(w->service->sessions.isEmpty());

        // The list follows the calls in order. Opening directly adds no entry, and the reason
        // given to clusterDisconnected appears behind "cluster disconnect: ".
        QTRY_COMPARE(lines(),
                     (QStringList{
                         u"info [webui.resolve] operator engaged port-forward fallback"_s,
                         u"warning [webui.resolve] direct ingress failed (no auto-fallback) sessionId=%1 reason=refused"_s
                             .arg(id(*direct)),
                         u"info [webui.stop] sessionId=%1 pid=0 localPort=0"_s.arg(id(*direct)),
                         u"error [webui.start] non-port-forward strategy \u2014 unsupported"_s,
                         u"info [webui.stop] sessionId=%1 pid=%2 localPort=%3"_s.arg(id(*forwarded)).arg(pid).arg(port),
                         u"info [webui.cleanup] sessionId=%1 pid=0 localPort=0 reason=reconnect"_s.arg(id(*forwarded)),
                         u"error [webui.reconnect] ingress monitoring/grafana no longer present in cluster"_s,
                         u"info [webui.cleanup] sessionId=%1 pid=0 localPort=0 reason=switching to port-forward"_s.arg(
                             id(*direct)),
                         u"error [webui.switch] ingress monitoring/grafana no longer in cluster state"_s,
                         u"info [webui.cleanup] sessionId=%1 pid=0 localPort=0 reason=switching to port-forward"_s.arg(
                             id(*vanishing)),
                         u"error [webui.switch] cluster vanished mid-switch"_s,
                         u"info [webui.cleanup] sessionId=%1 pid=0 localPort=0 reason=cluster disconnect: cluster deleted"_s
                             .arg(id(*last)),
                     }));
        QVERIFY(w->service->readinessByTabId().isEmpty());
    }
};

// Registers the class with the test program. The moc output is included below it because a
// Q_OBJECT class defined in a source file needs its generated code in the same translation unit.
OBRE_TEST(KubernetesWebUISessionsTest)
#include "KubernetesWebUISessionsTest.moc"
