/*
 * Fills the stores behind a DiagnosticsDetector by hand and compares the findings it returns:
 * their titles, messages, issue ids, targets and order. DetectorStores owns the sources and lends
 * them to the detector as pointers and callbacks, so what a test changes in a store shows in the
 * next call. Host readings are seeded and tunnel states are inserted directly into the manager.
 * Rules with many cases run as tables with new stores for each row, and single findings are then
 * checked in detail after the loop.
 */
#include "RunProgram.h"
#include "TestRegistry.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringThresholds.h"
#include "monitoring/health/DiagnosticsDetector.h"
#include "monitoring/health/LocalPortClaims.h"
#include "platform/UserDefaults.h"
#include "tunnels/TunnelManager.h"

#include <QTest>

using namespace obre;

namespace {

// One fixed UTC time for the readings, so that they do not vary with the clock.
const QDateTime detectorT0 = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);

// DetectorStores of the test's own, behind the detector's sources.
struct DetectorStores {
    // Members are built in the order they are declared, and some take an earlier one as argument:
    // thresholds needs defaults, and manager needs tunnels. Changing the order would hand them an
    // object that is not built yet.
    UserDefaults defaults{test::makeTestFolder(QStringLiteral("detector")) + QStringLiteral("/defaults.ini")};
    MonitoringThresholdStore thresholds{defaults};
    HostMetricsService metrics;
    TunnelsStore tunnels;
    TunnelManager manager{tunnels};
    QList<kube::KubernetesPortForward> forwards;
    bool prodUnlocked = true;
    QList<LiveRDPSession> live;

    // The detector gets addresses of members and lambdas that hold this, so it must not outlive
    // the struct, and the struct must stay where it is while a detector is in use. The callbacks
    // read forwards, prodUnlocked and live when they are called, not when the detector is made.
    DiagnosticsDetector detector()
    {
        return DiagnosticsDetector({&metrics, &thresholds, &tunnels, &manager, nullptr, [this] { return forwards; },
                                    [this] { return prodUnlocked; }, [this] { return live; }});
    }
};

// The host is the same for each session, so the expected messages below can spell it out.
Session detectorSession(const QString &name, SessionType type = SessionType::ssh)
{
    Session s;
    s.name = name;
    s.type = type;
    s.host = QStringLiteral("10.0.0.1");
    return s;
}

// The port is text, as it is in a stored tunnel, which lets the rows pass " 8080", "08080" or
// "http".
TunnelConfig detectorTunnel(const QString &label, const QString &port, const QString &bind = QStringLiteral("127.0.0.1"))
{
    TunnelConfig t;
    t.label = label;
    t.localPort = port;
    t.bindAddress = bind;
    return t;
}

// Unlike a tunnel's port, that of a forward is a number, so there is no bad text to test here.
kube::KubernetesPortForward detectorForward(const QString &label, qint64 port)
{
    kube::KubernetesPortForward f;
    f.id = QUuid::createUuid();
    f.label = label;
    f.localPort = port;
    return f;
}

// Keeps the order of the findings, so comparing the result checks their order as well as their
// titles.
QStringList findingTitles(const QList<DiagnosticFinding> &findings)
{
    QStringList out;
    for (const DiagnosticFinding &f : findings)
        out.append(f.title);
    return out;
}

} // namespace

// The detectors over stores the test fills: each table row is one rule of what is wrong.
class DiagnosticsDetectorTest : public QObject {
    Q_OBJECT
private slots:
    void hostMetrics()
    {
        struct Row {
            const char *name;
            // An empty optional stands for a value the host did not report, which is not the same
            // as zero.
            std::optional<double> cpu, ramUsed, ramTotal, diskUsed, diskTotal;
            GpuInfo gpu;
            QStringList titles;
        };
        // A limit counts as crossed when it is reached: 90 warns and 95 is critical, and the
        // critical finding takes the place of the warning. In the ordering row 15.5 of 16 GB is
        // 96.9 %, and the findings come out as disk, RAM, CPU, GPU although the columns start with
        // CPU. A total of zero or none gives no percentage and so no finding.
        const QList<Row> rows{
            {"nothing crossed", 10, 1, 16, 10, 100, {}, {}},
            {"exactly warning", 90, 1, 16, 10, 100, {}, {"High CPU Usage"}},
            {"exactly critical, only critical", 95, 1, 16, 10, 100, {}, {"Critical CPU Usage"}},
            {"disk 94.6 warns", 10, 1, 16, 94.6, 100, {}, {"High Disk Usage"}},
            {"zero or missing totals", 10, 15, 0, 90, std::nullopt, {}, {}},
            {"order disk, ram, cpu, gpu", 99, 15.5, 16, 99, 100, {GpuInfo::HardwareOnly{"GA102"}},
             {"Critical Disk Usage", "Critical RAM Usage", "Critical CPU Usage", "GPU Driver Tools Missing"}},
            {"driver without tools", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
             {GpuInfo::DriverNoTools{"RTX", std::nullopt}}, {"nvidia-smi Not Available"}},
            {"smi available is fine", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
             {GpuInfo::SmiAvailable{}}, {}},
        };
        for (const Row &row : rows) {
            // New stores for each row, so that no reading or threshold carries over from the one
            // before.
            DetectorStores s;
            const Session host = detectorSession(QStringLiteral("db-1"));
            HostRuntimeMetrics m;
            m.cpuUsagePercent = row.cpu;
            m.ramUsedGB = row.ramUsed;
            m.ramTotalGB = row.ramTotal;
            m.diskUsedGB = row.diskUsed;
            m.diskTotalGB = row.diskTotal;
            m.gpuInfo = row.gpu;
            m.collectedAt = detectorT0;
            // The reading is stored under the host's id, and the detector is then asked about the
            // same session.
            s.metrics.seed(host.id, MetricsProbeState::available(m), std::nullopt);
            // The whole list is compared, so a finding too many fails the row just like a missing
            // one.
            QVERIFY2(findingTitles(s.detector().hostMetricFindings(host)) == row.titles, row.name);
        }

        DetectorStores s;
        const Session host = detectorSession(QStringLiteral("db-1"));
        HostRuntimeMetrics m;
        m.diskUsedGB = 94.6;
        m.diskTotalGB = 100;
        m.gpuInfo = {GpuInfo::DriverNoTools{"RTX", std::nullopt}};
        s.metrics.seed(host.id, MetricsProbeState::failed(QStringLiteral("x")), std::nullopt);
        // The failed probe also silences the GPU rule, which needs no percentage. Seeding the same
        // id again then replaces the failure with a reading.
        QVERIFY(s.detector().hostMetricFindings(host).isEmpty()); // no reading: no finding at all
        s.metrics.seed(host.id, MetricsProbeState::available(m), std::nullopt);
        const auto findings = s.detector().hostMetricFindings(host);
        // CPU and RAM are not set in this reading, so the disk finding comes first and the GPU
        // finding second. The reference points into findings, which has to stay alive.
        const DiagnosticFinding &disk = findings[0];
        // The rule compares the exact value and the text shows it rounded: 94.6 is below 95 and
        // therefore only warns, yet the message says 95%.
        QCOMPARE(disk.message, QStringLiteral("Root filesystem is 95% used on 'db-1'. Above 90% threshold."));
        QCOMPARE(disk.details.value("threshold"), QStringLiteral("90%"));
        QCOMPARE(disk.details.value("mount"), QStringLiteral("/"));
        QCOMPARE(disk.issueId, "host:" + DiagnosticsDetector::idText(host.id) + ":disk-warning");
        QCOMPARE(disk.navigationTarget,
                 (IssueNavigationTarget{IssueNavigationTarget::HostDashboard{host.id, DashboardSection::disk}}));
        QCOMPARE(findings[1].details.value("driverVersion"), QStringLiteral("unknown"));

        // The detector reads the thresholds the user set, on every call.
        MonitoringThresholds lower;
        // Both new limits lie below 94.6, so the reading seeded above turns from a warning into a
        // critical finding without being seeded again.
        lower.disk = {50, 60};
        QVERIFY(s.thresholds.setThresholds(lower));
        QCOMPARE(s.detector().hostMetricFindings(host)[0].title, QStringLiteral("Critical Disk Usage"));
    }

    void localPortsCollideAsTheKernelSeesThem()
    {
        struct Row {
            const char *name;
            QList<TunnelConfig> tunnels;
            QList<kube::KubernetesPortForward> forwards;
            QStringList messages;
        };
        const QList<Row> rows{
            {"empty bind and a forward", {detectorTunnel("web", "8080", "")}, {detectorForward("api", 8080)},
             {"Local port 8080 on 127.0.0.1 is claimed by 2 endpoints: web [SSH], api [K8s]."}},
            {"every address covers loopback", {detectorTunnel("all", "8080", "0.0.0.0"), detectorTunnel("lo", "8080")}, {},
             {"Local port 8080 on 0.0.0.0 is claimed by 2 endpoints: all [SSH], lo [SSH]."}},
            {"localhost and a leading zero", {detectorTunnel("a", "08080", "localhost"), detectorTunnel("b", " 8080", "127.0.0.1")}, {},
             {"Local port 8080 on 127.0.0.1 is claimed by 2 endpoints: a [SSH], b [SSH]."}},
            {"different addresses, different ports", {detectorTunnel("a", "8080", "10.0.0.5"), detectorTunnel("b", "8080"),
                                                      detectorTunnel("c", "8081")}, {}, {}},
            {"three claimants, stopped ones too", {detectorTunnel("a", "5432"), detectorTunnel("b", "5432"), detectorTunnel("c", "5432")}, {},
             {"Local port 5432 on 127.0.0.1 is claimed by 3 endpoints: a [SSH], b [SSH], c [SSH]."}},
            {"no or bad port claims nothing", {detectorTunnel("a", ""), detectorTunnel("b", ""), detectorTunnel("c", "http"), detectorTunnel("d", "http")},
             {}, {}},
        };
        for (const Row &row : rows) {
            DetectorStores s;
            // No lifecycle state is set in this test, so a collision is reported from the
            // configuration alone, before anything runs.
            s.tunnels.setTunnels(row.tunnels);
            s.forwards = row.forwards;
            QStringList messages;
            // Claimants are named in the order of the list, with the SSH tunnel ahead of the
            // Kubernetes forward.
            for (const DiagnosticFinding &f : s.detector().tunnelFindings())
                messages.append(f.message);
            QVERIFY2(messages == row.messages, qPrintable(QString::fromLatin1(row.name) + ": " + messages.join('|')));
        }

        DetectorStores s;
        s.tunnels.setTunnels({detectorTunnel("all", "8080", "*"), detectorTunnel("lo", "8080")});
        // value(0) gives a default finding when the list is empty, so the comparisons fail in the
        // normal way instead of reading past the end.
        const DiagnosticFinding f = s.detector().tunnelFindings().value(0);
        QCOMPARE(f.issueId, QStringLiteral("port:0.0.0.0:8080:duplicate"));
        QCOMPARE(f.severity, IssueSeverity::warning);
        // The finding is about several endpoints at once, so it names no single target and offers
        // no fix.
        QVERIFY(!f.targetType && !f.targetId && !f.fix);
    }

    void zombieTunnels()
    {
        DetectorStores s;
        const TunnelConfig saved = detectorTunnel("saved", "9000");
        s.tunnels.setTunnels({saved});
        const QUuid zombie = QUuid::createUuid();
        // Of the four states only the second is a zombie. The first is running but has a
        // configuration, and the last two have none but are failed or stopped, so no process is
        // left to report. A tunnel that is still starting already counts as running.
        s.manager.lifecycleStates.insert(saved.id, TunnelLifecycleState::active());
        s.manager.lifecycleStates.insert(zombie, TunnelLifecycleState::starting());
        s.manager.lifecycleStates.insert(QUuid::createUuid(), TunnelLifecycleState::failed("x"));
        s.manager.lifecycleStates.insert(QUuid::createUuid(), TunnelLifecycleState::stopped());
        const auto findings = s.detector().tunnelFindings();
        QCOMPARE(findings.size(), 1);
        QCOMPARE(findings[0].issueId, "tunnel:" + DiagnosticsDetector::idText(zombie) + ":zombie-process");
        // The message shows the first 8 characters of the id, while the issue id carries the full
        // text.
        QCOMPARE(findings[0].message, "A tunnel process (" + DiagnosticsDetector::idText(zombie).left(8)
                                          + "…) is running but its configuration no longer exists.");
        QCOMPARE(findings[0].fix, IssueFix::stopZombieTunnel);
    }

    void prodAndWebTabs()
    {
        DetectorStores s;
        Session dev = detectorSession("dev");
        // A local session in the production environment: the rule goes by the environment and not
        // by the kind of session.
        Session prod1 = detectorSession("prod-1", SessionType::local);
        prod1.environment = EnvironmentID::prod;
        Session prod2 = detectorSession("prod-2");
        prod2.environment = EnvironmentID::prod;
        QVERIFY(s.detector().prodAuthFindings({dev, prod1, prod2}).isEmpty()); // unlocked
        s.prodUnlocked = false;
        // Being locked is not enough; without a production session in the list there is nothing to
        // report.
        QVERIFY(s.detector().prodAuthFindings({dev}).isEmpty());
        const auto prodFindings = s.detector().prodAuthFindings({dev, prod1, prod2});
        // Two production sessions still give one finding, which names the first of them. Its issue
        // id is global and holds no session id, so it stays the same whichever session comes
        // first.
        QCOMPARE(prodFindings.size(), 1);
        QCOMPARE(prodFindings[0].targetName, QStringLiteral("prod-1"));
        QCOMPARE(prodFindings[0].issueId, QStringLiteral("global:prod-auth-stale"));

        const TunnelConfig kept = detectorTunnel("kept", "9000");
        s.tunnels.setTunnels({kept});
        const auto web = [&](std::optional<QString> title, std::optional<QUrl> url, std::optional<QUuid> link, bool deleted) {
            WorkspaceTab tab = WorkspaceTab::make(QUuid::createUuid(), dev, TabKind::web);
            tab.web()->pageTitle = title;
            tab.web()->url = url;
            tab.web()->linkedTunnelId = link;
            tab.web()->tunnelWasDeleted = deleted;
            return tab;
        };
        const QUuid gone = QUuid::createUuid();
        WorkspaceTab terminal = WorkspaceTab::make(QUuid::createUuid(), dev, TabKind::terminal);
        // The first tab has neither title nor address and is called 'Web Tab'; the second falls
        // back to its address. Both link to an unknown tunnel, and the deleted flag decides which
        // of the two findings is made. The third links to a saved tunnel and the last is no web
        // tab, so neither is reported.
        const QList<WorkspaceTab> tabs{web(std::nullopt, std::nullopt, gone, true),
                                       web(std::nullopt, QUrl("http://127.0.0.1:9000/a%20b"), gone, false),
                                       web(QString(), std::nullopt, kept.id, false), terminal};
        const auto findings = s.detector().webTabFindings(tabs);
        QCOMPARE(findingTitles(findings), (QStringList{"Web Tab Tunnel Deleted", "Web Tab Tunnel Missing"}));
        QCOMPARE(findings[0].message, QStringLiteral("Web tab 'Web Tab' was linked to a tunnel that has since been deleted."));
        // The "%20" has to appear unchanged. QString::arg() treats a percent sign followed by
        // digits as a place marker, so text from a tab must not pass through a later arg() call.
        QCOMPARE(findings[1].message, "Web tab 'http://127.0.0.1:9000/a%20b' references tunnel "
                                          + DiagnosticsDetector::idText(gone).left(8) + "… which no longer exists.");
        QCOMPARE(findings[1].issueId, "web-tab:" + DiagnosticsDetector::idText(tabs[1].id) + ":deleted-tunnel");
    }

    void rdpConnections()
    {
        DetectorStores s;
        // Without a label the tunnel is named after its local port, which gives 'Tunnel :3390' in
        // the message below.
        const TunnelConfig down = detectorTunnel("", "3390");
        const TunnelConfig up = detectorTunnel("jump", "3391");
        s.tunnels.setTunnels({down, up});
        s.manager.lifecycleStates.insert(up.id, TunnelLifecycleState::active());
        // A tunnel that is reconnecting cannot carry a connection yet, so for this rule it is not
        // running.
        s.manager.lifecycleStates.insert(down.id, {TunnelLifecycleState::Case::reconnecting, 2, {}});

        Session blank = detectorSession("blank", SessionType::rdp);
        // A host made of blanks and tabs counts as missing. The tunnel id set next is unknown as
        // well, so this one connection yields two findings.
        blank.host = QStringLiteral("  \t ");
        blank.tunnelId = QUuid::createUuid();
        Session routed = detectorSession("routed", SessionType::rdp);
        routed.tunnelId = down.id;
        Session fine = detectorSession("fine", SessionType::rdp);
        fine.tunnelId = up.id;
        // The list ends with an SSH session, which the rule passes over; 'fine' goes through an
        // active tunnel and is not reported either. No live sessions are set yet, so these
        // findings come from the saved ones alone.
        const auto saved = s.detector().rdpFindings({blank, routed, fine, detectorSession("ssh")});
        QCOMPARE(findingTitles(saved), (QStringList{"RDP Connection Misconfigured", "RDP Tunnel Missing", "RDP Tunnel Not Running"}));
        QCOMPARE(saved[2].message, QStringLiteral("RDP connection 'routed' is routed through tunnel 'Tunnel :3390', which "
                                                  "is not running. Start it to connect."));
        QCOMPARE(saved[2].navigationTarget, (IssueNavigationTarget{IssueNavigationTarget::Tunnel{down.id}}));

        // The name contains "%3", which chained arg() calls could take for a place marker. It has
        // to come out as typed.
        Session live = detectorSession("desk %3", SessionType::rdp);
        // Port 0 stands for no port given, and the messages below show the standard RDP port 3389
        // in its place.
        live.port = 0;
        live.domain = QStringLiteral("CORP");
        RDPError dns;
        dns.kind = RDPError::Case::dnsResolutionFailure;
        RDPError cancelled;
        cancelled.kind = RDPError::Case::localCancellation;
        // Only the first two states are problems. A connection the user cancelled ends as failed
        // too, but it is told apart by its error kind and left out, as is the connected one.
        s.live = {{live, RDPConnectionState::reconnecting(2, 5)},
                  {live, RDPConnectionState::failed(dns)},
                  {live, RDPConnectionState::failed(cancelled)},
                  {live, {RDPConnectionState::Case::connected, 0, 0, {}}}};
        // With an empty list of saved sessions, the findings can only come from the live ones.
        const auto findings = s.detector().rdpFindings({});
        QCOMPARE(findingTitles(findings), (QStringList{"RDP Session Reconnecting", "RDP Host Unresolvable"}));
        QCOMPARE(findings[0].message, QStringLiteral("RDP connection 'desk %3' to 10.0.0.1:3389 dropped and is "
                                                     "reconnecting (attempt 2 of 5)."));
        QCOMPARE(findings[1].message,
                 QStringLiteral("RDP connection 'desk %3' to 10.0.0.1:3389 failed — Host could not be resolved."));
        QCOMPARE(findings[1].details.value("domain"), QStringLiteral("CORP"));
        // The end of the issue id names the kind of failure, so different failures of one session
        // have different ids.
        QVERIFY(findings[1].issueId.endsWith(":failed-dns"));
    }
};

OBRE_TEST(DiagnosticsDetectorTest)
#include "DiagnosticsDetectorTest.moc"
