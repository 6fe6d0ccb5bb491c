#include "FreePort.h"
#include "RunProgram.h"
#include "SshdFixture.h"
#include "TestRegistry.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringThresholds.h"
#include "monitoring/health/HealthCheckService.h"
#include "platform/UserDefaults.h"
#include "terminal/ReachabilityCoordinator.h"
#include "terminal/SSHReachabilityVerifier.h"
#include "tunnels/TunnelManager.h"

#include <QTest>

using namespace obre;

namespace {

const QDateTime healthT0 = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);

struct HealthStores {
    UserDefaults defaults{test::makeTestFolder(QStringLiteral("health")) + QStringLiteral("/defaults.ini")};
    MonitoringThresholdStore thresholds{defaults};
    HostMetricsService metrics;
    TunnelsStore tunnels;
    TunnelManager manager{tunnels};
    ReachabilityCoordinator reachability{{}};
    QList<kube::KubernetesPortForward> forwards;
    bool prodUnlocked = false;
    QDateTime now = healthT0;

    HealthCheckService service()
    {
        return HealthCheckService({&metrics, &thresholds, &tunnels, &manager, &reachability, [this] { return forwards; },
                                   [this] { return prodUnlocked; }, [] { return QList<LiveRDPSession>{}; }},
                                  [this] { return now; });
    }
};

Session healthSession(const QString &name, const QString &host = QStringLiteral("127.0.0.1"), qint64 port = 22)
{
    Session s;
    s.name = name;
    s.host = host;
    s.port = port;
    return s;
}

HostRuntimeMetrics healthReading(double cpu, const QDateTime &at)
{
    HostRuntimeMetrics m;
    m.cpuUsagePercent = cpu;
    m.ramUsedGB = 4;
    m.ramTotalGB = 16;
    m.collectedAt = at;
    return m;
}

const HealthCheckItem &reportCheck(const HealthCheckReport &report, const QString &title)
{
    for (const HealthCheckItem &i : report.checks)
        if (i.title == title)
            return i;
    qFatal("no check %s", qPrintable(title));
}

HealthCheckItem itemWithStatus(HealthStatus status)
{
    HealthCheckItem i;
    i.status = status;
    return i;
}

} // namespace

// Health reports say healthy only for what was checked: reachability from a real sshd
// and a closed loopback port, resource and authentication checks from the metrics state,
// tunnel checks from the supervisor's state.
class HealthCheckServiceTest : public QObject {
    Q_OBJECT
private slots:
    void sshReachableFollowsTheReachabilityVerdict()
    {
        test::SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        HealthStores s;
        s.now = QDateTime::currentDateTimeUtc();
        QObject owner;
        const Session open = healthSession("open", sshd.host(), sshd.port());
        const Session closed = healthSession("closed", "127.0.0.1", test::freeLoopbackPort());
        const Session unregistered = healthSession("never");

        const HealthCheckItem never = reportCheck(s.service().checkSession(unregistered, {}), "SSH Reachable");
        QCOMPARE(never.status, HealthStatus::unknown);
        QCOMPARE(never.message, QStringLiteral("No probe data available — trigger a probe to check connectivity."));
        QCOMPARE(never.source, QStringLiteral("HostInventoryService"));
        QCOMPARE(never.suggestedFix, std::nullopt);

        s.reachability.registerVerifier(SSHReachabilityVerifier::forSession(open), &owner);
        s.reachability.registerVerifier(SSHReachabilityVerifier::forSession(closed), &owner);
        QTRY_VERIFY_WITH_TIMEOUT(s.reachability.state(open.id)->lastSuccess, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(s.reachability.state(closed.id)->lastFailure, 20000);
        s.now = QDateTime::currentDateTimeUtc();

        const HealthCheckItem up = reportCheck(s.service().checkSession(open, {}), "SSH Reachable");
        QCOMPARE(up.status, HealthStatus::healthy);
        QCOMPARE(up.message, QStringLiteral("Host is reachable via SSH."));
        const HealthCheckItem down = reportCheck(s.service().checkSession(closed, {}), "SSH Reachable");
        QCOMPARE(down.status, HealthStatus::critical);
        QCOMPARE(down.message, s.reachability.state(closed.id)->lastFailure->reason);
        QCOMPARE(down.suggestedFix, HealthSuggestedFix::reconnectSSH);

        // A success minutes old is no verdict on now.
        s.now = s.now.addSecs(600);
        QCOMPARE(reportCheck(s.service().checkSession(open, {}), "SSH Reachable").status, HealthStatus::unknown);
    }

    void sessionChecksReadTheMetricsState()
    {
        HealthStores s;
        const Session host = healthSession("db-1");
        WorkspaceTab sftp = WorkspaceTab::make(QUuid::createUuid(), host, TabKind::sftp);

        // Never probed: nothing can be called healthy.
        HealthCheckReport report = s.service().checkSession(host, {});
        QCOMPARE(report.checks.size(), 4);
        QCOMPARE(reportCheck(report, "SFTP Reachable").suggestedFix, HealthSuggestedFix::openSFTP);
        QCOMPARE(reportCheck(report, "Resource Usage").status, HealthStatus::unknown);
        QCOMPARE(reportCheck(report, "Authentication").status, HealthStatus::unknown);
        QCOMPARE(report.overallStatus, HealthStatus::unknown);
        QCOMPARE(report.summary, QStringLiteral("4 check(s) could not be determined."));

        // A fresh healthReading within the thresholds, with an SFTP tab open.
        s.metrics.seed(host.id, MetricsProbeState::available(healthReading(10, healthT0.addSecs(-20))), std::nullopt);
        report = s.service().checkSession(host, {sftp});
        QCOMPARE(reportCheck(report, "SFTP Reachable").status, HealthStatus::healthy);
        QCOMPARE(reportCheck(report, "Resource Usage").message,
                 QStringLiteral("Disk, RAM, and CPU are all within normal thresholds."));
        QCOMPARE(reportCheck(report, "Authentication").status, HealthStatus::healthy);
        // The metrics probe logged in over SSH a moment ago: the host is reachable.
        QCOMPARE(reportCheck(report, "SSH Reachable").status, HealthStatus::healthy);
        QCOMPARE(report.overallStatus, HealthStatus::healthy);
        QCOMPARE(report.summary, QStringLiteral("All checks passed."));
        QCOMPARE(report.createdAt, healthT0);

        // A healthReading older than five minutes no longer vouches for the resources.
        s.now = healthT0.addSecs(400);
        QCOMPARE(reportCheck(s.service().checkSession(host, {}), "Resource Usage").message,
                 QStringLiteral("Metrics are 7m old — refresh them to check resource usage."));

        // Findings become items, in order, with their issue codes.
        s.now = healthT0;
        s.metrics.seed(host.id, MetricsProbeState::available(healthReading(96, healthT0)), std::nullopt);
        report = s.service().checkSession(host, {});
        const HealthCheckItem &cpu = reportCheck(report, "Critical CPU Usage");
        QCOMPARE(cpu.status, HealthStatus::critical);
        QCOMPARE(cpu.issueCode, "host:" + host.id.toString(QUuid::WithoutBraces).toUpper() + ":cpu-critical");
        QCOMPARE(report.summary, QStringLiteral("1 critical detected."));

        // A probe refused for its key: authentication failed, not "healthy".
        s.metrics.seed(host.id, MetricsProbeState::failed(QStringLiteral("Permission denied (publickey).")),
                       ConnectivityFailureCause::keyAuthFailure);
        const HealthCheckItem auth = reportCheck(s.service().checkSession(host, {}), "Authentication");
        QCOMPARE(auth.status, HealthStatus::critical);
        QCOMPARE(auth.message, QStringLiteral("Permission denied (publickey)."));

        // PROD auth for a PROD SSH host; a local session in prod gets no PROD item.
        Session prod = healthSession("prod");
        prod.environment = EnvironmentID::prod;
        QCOMPARE(reportCheck(s.service().checkSession(prod, {}), "PROD Auth").suggestedFix, HealthSuggestedFix::authenticateProd);
        // A probe held back for PROD authentication says so, and offers the unlock.
        s.metrics.seed(prod.id, MetricsProbeState::plain(MetricsProbeState::Plain::blockedProdAuth), std::nullopt);
        const HealthCheckItem held = reportCheck(s.service().checkSession(prod, {}), "SSH Reachable");
        QCOMPARE(held.status, HealthStatus::unknown);
        QCOMPARE(held.message, QStringLiteral("PROD authentication required before probe can run."));
        QCOMPARE(held.suggestedFix, HealthSuggestedFix::authenticateProd);
        s.prodUnlocked = true;
        QCOMPARE(reportCheck(s.service().checkSession(prod, {}), "PROD Auth").status, HealthStatus::healthy);
        Session local = prod;
        local.type = SessionType::local;
        QCOMPARE(s.service().checkSession(local, {}).checks.last().title, QStringLiteral("Authentication"));
    }

    void tunnelChecksReadTheSupervisor()
    {
        using Case = TunnelLifecycleState::Case;
        struct Row {
            std::optional<TunnelLifecycleState> state;
            HealthStatus listening, process;
            QString processMessage;
        };
        const QList<Row> rows{
            {std::nullopt, HealthStatus::unknown, HealthStatus::unknown, "SSH tunnel is not running."},
            {TunnelLifecycleState::starting(), HealthStatus::unknown, HealthStatus::unknown, "SSH tunnel is starting…"},
            {TunnelLifecycleState::active(), HealthStatus::healthy, HealthStatus::healthy, "SSH tunnel process is running."},
            {TunnelLifecycleState{Case::reconnecting, 3, {}}, HealthStatus::unknown, HealthStatus::unknown,
             "SSH tunnel is reconnecting…"},
            {TunnelLifecycleState::failed("bind failed"), HealthStatus::unknown, HealthStatus::critical,
             "Tunnel failed: bind failed"},
        };
        for (const Row &row : rows) {
            HealthStores s;
            TunnelConfig t;
            t.label = "web";
            t.localPort = "8080";
            t.destinationAddress = "10.0.0.9";
            t.destinationPort = "80";
            s.tunnels.setTunnels({t});
            if (row.state)
                s.manager.lifecycleStates.insert(t.id, *row.state);
            const HealthCheckReport report = s.service().checkTunnel(t);
            QCOMPARE(reportCheck(report, "Local Port Listening").status, row.listening);
            QCOMPARE(reportCheck(report, "SSH Process").status, row.process);
            QCOMPARE(reportCheck(report, "SSH Process").message, row.processMessage);
            QCOMPARE(reportCheck(report, "Destination Reachable").message,
                     QStringLiteral("Manual check required — use SSH to verify nc -z 10.0.0.9 80"));
            QCOMPARE(reportCheck(report, "Port Unique").message, QStringLiteral("Local port 8080 on 127.0.0.1 is unique."));
        }

        HealthStores s;
        TunnelConfig mine;
        mine.label = "mine";
        mine.localPort = "8080";
        mine.bindAddress = "";
        TunnelConfig wildcard = mine;
        wildcard.id = QUuid::createUuid();
        wildcard.label = "wide";
        wildcard.bindAddress = "0.0.0.0";
        TunnelConfig other = mine;
        other.id = QUuid::createUuid();
        other.label = "elsewhere";
        other.bindAddress = "10.1.1.1";
        s.tunnels.setTunnels({mine, wildcard, other});
        kube::KubernetesPortForward forward;
        forward.label = "grafana";
        forward.localPort = 8080;
        s.forwards = {forward};
        const HealthCheckReport report = s.service().checkTunnel(mine);
        QCOMPARE(reportCheck(report, "Port Unique").message,
                 QStringLiteral("Port 8080 on 127.0.0.1 is also used by: wide, grafana [K8s]"));
        QCOMPARE(report.overallStatus, HealthStatus::warning);
        mine.localPort = "http";
        QCOMPARE(reportCheck(s.service().checkTunnel(mine), "Port Unique").status, HealthStatus::unknown);
    }

    void overallStatusAndSummary()
    {
        using H = HealthStatus;
        struct Row {
            QList<H> statuses;
            H overall;
            QString summary;
        };
        const QList<Row> rows{
            {{}, H::unknown, "All checks passed."},
            {{H::healthy, H::healthy}, H::healthy, "All checks passed."},
            {{H::healthy, H::unknown, H::unknown}, H::healthy, "2 check(s) could not be determined."},
            {{H::unknown}, H::unknown, "1 check(s) could not be determined."},
            {{H::critical, H::warning, H::critical, H::healthy}, H::critical, "2 critical, 1 warning(s) detected."},
            {{H::warning, H::unknown}, H::warning, "1 warning(s) detected."},
        };
        for (const Row &row : rows) {
            QList<HealthCheckItem> items;
            for (const H s : row.statuses)
                items.append(itemWithStatus(s));
            QCOMPARE(HealthCheckService::overallStatus(items), row.overall);
            QCOMPARE(HealthCheckService::summary(items), row.summary);
        }
    }
};

OBRE_TEST(HealthCheckServiceTest)
#include "HealthCheckServiceTest.moc"
