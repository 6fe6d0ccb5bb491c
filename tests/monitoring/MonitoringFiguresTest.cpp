#include "AppStateHarness.h"
#include "ManualMainQueue.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "appstate/AppState.h"
#include "window/Inventory.h"
#include "issues/IssueFeeds.h"
#include "monitoring/IssuesStore.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "logging/AuditLogStore.h"
#include "model/ProdAccessState.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringRefreshCoordinator.h"
#include "monitoring/MonitoringThresholds.h"
#include "monitoring/health/DiagnosticsDetector.h"
#include "monitoring/health/HealthCheckService.h"
#include "monitoring/ui/MonitoringMetricRow.h"
#include "monitoring/ui/dashboard/DashboardMetricCard.h"
#include "monitoring/ui/dashboard/HostDashboardWorkspaceView.h"
#include "monitoring/ui/drilldown/DiskDrilldownView.h"
#include "monitoring/ui/workspace/MonitoringGlobalView.h"
#include "monitoring/ui/workspace/MonitoringHostView.h"
#include "monitoring/ui/workspace/MonitoringOverviewParts.h"
#include "platform/UserDefaults.h"
#include "rightcolumn/ui/DashUsageCard.h"
#include "rightcolumn/ui/HostDashboardPanel.h"
#include "terminal/ReachabilityCoordinator.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// A host whose root filesystem has far less room for users than its size: 252 GiB, of
// which 29 GiB are used and 65 GiB are still available (the rest is reserved or taken by
// other subvolumes), so df reports it 31 % full.
const QString dfHeader = u"Filesystem 1024-blocks Used Available Capacity Mounted on\n"_s;
const QString dfRoot = u"/dev/vda 264212084 30408704 67870720 31% /"_s;

QString metricsOutput(qint64 usedKB, qint64 availKB, qint64 totalKB)
{
    return u"OS_FAMILY:Linux\nCPU_USAGE_PCT:12\nRAM_TOTAL_KB:16777216\nRAM_AVAIL_KB:8388608\n"
           "DISK_ROOT_TOTAL_KB:%3\nDISK_ROOT_USED_KB:%1\nDISK_ROOT_AVAIL_KB:%2\n"
           "DISK_PHYS_COUNT:0\nDISK_CONTAINER_COUNT:0\nGPU_SMI_OK:0\n"_s.arg(usedKB).arg(availKB).arg(totalKB);
}

QStringList labelTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (label->isVisibleTo(&root) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// The window's monitoring services over one model, the issues fed as the program feeds them.
struct Rig {
    AppStateHarness harness;
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(u"defaults.ini"_s)};
    AuditLogStore audit{std::nullopt, defaults};
    ProdAccessState prodAccess{true};
    IssuesStore issues{defaults};
    MonitoringThresholdStore thresholds{defaults};
    HostMetricsService metrics;
    ReachabilityCoordinator reachability{{}};
    KubernetesIssueList kubernetes;
    DiagnosticsSources sources{&metrics,
                               &thresholds,
                               &harness.tunnels,
                               &harness.tunnelManager,
                               &reachability,
                               [] { return QList<kube::KubernetesPortForward>{}; },
                               [] { return true; },
                               [] { return QList<LiveRDPSession>{}; },
                               &harness.hostInventory};
    HealthCheckService health{sources};
    ManualMainQueue queue;
    MonitoringRefreshCoordinator refresh{{{[] { return QSet<QUuid>{}; },
                                           [](const QUuid &) { return std::optional<QDateTime>{}; },
                                           [](const Session &) { return true; }},
                                          &queue,
                                          {}}};
    std::unique_ptr<AppState> state;

    Rig()
    {
        AppStateServices services = harness.services();
        services.audit = &audit;
        services.issues = &issues;
        services.hostMetrics = &metrics;
        services.hostInventory = &harness.hostInventory;
        services.thresholds = &thresholds;
        services.monitoringRefresh = &refresh;
        services.healthChecks = &health;
        state = std::make_unique<AppState>(services);
        const auto detector = std::make_shared<DiagnosticsDetector>(sources);
        feedSharedIssues(issues, detector, kubernetes, prodAccess, nullptr);
        feedWindowIssues(issues, *state, detector);
    }

    void seed(const Session &host, const QString &output)
    {
        const auto reading = parseMetrics(output, host.id);
        QVERIFY(reading.has_value());
        metrics.seed(host.id, MetricsProbeState::available(*reading), std::nullopt);
    }
};

Session sshHost(const QString &name)
{
    Session s = makeSession(name, SessionType::ssh, u"127.0.0.1"_s);
    s.port = 1;
    return s;
}

// The texts of the overview's summary panel whose caption names active issues.
QStringList activeIssuesPanel(const MonitoringGlobalView &view)
{
    for (const MonitoringSummaryPanel *panel : view.findChildren<MonitoringSummaryPanel *>()) {
        const QStringList texts = labelTexts(*panel);
        if (texts.contains(u"active issue"_s) || texts.contains(u"active issues"_s))
            return texts;
    }
    return {};
}

} // namespace

// What monitoring says of one host: the overview, the host's Disk page, the right-hand
// column and the health check read the same readings and show the same figures.
class MonitoringFiguresTest : public QObject {
    Q_OBJECT
private slots:
    // One reading of "/" whose size (252 GiB) is far from used + available (94 GiB) gives one
    // total and one percentage in every view: the overview's DISK cell, the host page's disk
    // card, the Disk page's root tile and block, the host dashboard's card and the right
    // column's card all say 29 GB of 252 GB, 31 % (df's own figure).
    void diskFiguresAgree()
    {
        Rig rig;
        const Session host = sshHost(u"build-01"_s);
        rig.state->inventory().setSessions({host});
        rig.seed(host, metricsOutput(30408704, 67870720, 264212084));

        MonitoringGlobalView overview(*rig.state, MonitoringStores::of(rig.state->services()));
        overview.resize(1000, 650);
        overview.redrawNow();
        const QList<MonitoringGlobalHostRow *> rows = overview.hostRows();
        QCOMPARE(rows.size(), 1);
        QString overviewDisk;
        for (const GlobalHostRowFace::Cell &cell : rows.first()->face().cells)
            if (cell.label.compare(u"disk"_s, Qt::CaseInsensitive) == 0)
                overviewDisk = cell.value;
        QCOMPARE(overviewDisk, u"31%"_s);
        saveShot(overview, u"disk-figures-global-overview"_s);

        rig.state->openMonitoring(MonitoringTarget::host(host.id), MonitoringSection::overview);
        MonitoringHostView hostPage(host, *rig.state, MonitoringStores::of(rig.state->services()));
        hostPage.resize(1000, 650);
        MonitoringMetricRow *hostDisk = nullptr;
        QTRY_VERIFY((hostDisk = hostPage.findChild<MonitoringMetricRow *>(u"hostMetric-disk"_s)));
        QCOMPARE(hostDisk->face().reading, u"31%"_s);
        QVERIFY(!hostDisk->face().footer.isEmpty());
        QCOMPARE(hostDisk->face().footer.first(), u"29 GB of 252 GB \u00B7 /"_s);
        QCOMPARE(hostDisk->face().barFraction, 0.31);
        saveShot(hostPage, u"disk-figures-host-page"_s);

        DashboardDrilldownService drilldowns(HostProbeEnvironment{});
        DiskDrilldownView page(host, {{{u"DISK_ROOT"_s, dfHeader + dfRoot}}, QDateTime::currentDateTimeUtc()},
                               &drilldowns);
        page.resize(1000, 650);
        const QStringList pageTexts = labelTexts(page);
        QVERIFY2(pageTexts.contains(u"31% used"_s), qPrintable(pageTexts.join(u" | "_s)));
        QVERIFY(pageTexts.contains(u"29 GB / 252 GB"_s));
        QVERIFY(pageTexts.contains(u"252 GB"_s)); // the root block's Total
        QVERIFY(pageTexts.contains(u"31.0%"_s));
        saveShot(page, u"disk-figures-disk-page"_s);

        HostDashboardContext context;
        context.metrics = &rig.metrics;
        WorkspaceTab tab;
        tab.session = host;
        tab.data = DashboardTabData{DashboardSection::overview, std::nullopt};
        HostDashboardWorkspaceView dashboard(tab, context);
        dashboard.resize(1000, 650);
        const DashboardMetricCard *dashDisk = dashboard.findChild<DashboardMetricCard *>(u"metricCard-Disk"_s);
        QVERIFY(dashDisk);
        QCOMPARE(dashDisk->data().valueText, u"29 GB"_s);
        QCOMPARE(dashDisk->data().detail, u"of 252 GB \u00B7 /"_s);
        QVERIFY(dashDisk->data().fraction);
        QCOMPARE(qRound(*dashDisk->data().fraction * 100), 31);
        saveShot(dashboard, u"disk-figures-host-dashboard"_s);

        HostDashboardPanel::Services services;
        services.metrics = &rig.metrics;
        HostDashboardPanel column(host, services);
        column.resize(300, 650);
        const DashUsageCard *disk = column.findChild<DashUsageCard *>(u"usageCard-Disk"_s);
        QVERIFY(disk);
        QCOMPARE(disk->data().valueText, u"29 GB"_s);
        QCOMPARE(disk->data().detail, u"of 252 GB \u00B7 / root"_s);
        QVERIFY(disk->data().fraction);
        QCOMPARE(qRound(*disk->data().fraction * 100), 31);
        saveShot(column, u"disk-figures-right-column"_s);

        // Where df's counts are missing, its own Capacity column is all there is.
        DiskDrilldownView bare(host, {{{u"DISK_ROOT"_s, dfHeader + u"/dev/vda 264212084 - - 31% /"_s}},
                                      QDateTime::currentDateTimeUtc()},
                               &drilldowns);
        QVERIFY(labelTexts(bare).contains(u"31% used"_s));
    }

    // A host drawn Critical in the overview has its issue counted in the same redraw, not
    // once the burst of probe results has died down.
    void activeIssuesAgreeWithHostState()
    {
        Rig rig;
        const Session full = sshHost(u"full-01"_s);
        const Session calm = sshHost(u"calm-01"_s);
        rig.state->inventory().setSessions({full, calm});
        MonitoringGlobalView overview(*rig.state, MonitoringStores::of(rig.state->services()));
        overview.redrawNow();
        QCOMPARE(rig.issues.criticalCount(), 0);

        // The probe results arrive one host after another.
        rig.seed(calm, metricsOutput(100, 900, 1000));
        rig.seed(full, metricsOutput(970, 30, 1000));
        const auto fullRow = [&] {
            for (MonitoringGlobalHostRow *row : overview.hostRows())
                if (row->session().id == full.id)
                    return row;
            return static_cast<MonitoringGlobalHostRow *>(nullptr);
        };
        QTRY_VERIFY(fullRow() && fullRow()->face().state == MonitoringHealthState::critical);
        const QStringList panel = activeIssuesPanel(overview);
        QVERIFY2(panel.contains(u"1"_s) && panel.contains(u"active issue"_s), qPrintable(panel.join(u" | "_s)));
        QCOMPARE(rig.issues.criticalCount(), 1);
    }

    // The health check reads the probes that ran: a host whose metrics probe logged in a
    // moment ago is reachable, one whose probe failed is not, with the probe's own text.
    void sshReachableReadsTheProbes()
    {
        Rig rig;
        const Session host = sshHost(u"db-01"_s);
        const auto reachable = [&] { return rig.health.checkSession(host, {}).checks.first(); };
        QCOMPARE(reachable().status, HealthStatus::unknown);
        QCOMPARE(reachable().message, u"No probe data available — trigger a probe to check connectivity."_s);

        rig.seed(host, metricsOutput(100, 900, 1000));
        QCOMPARE(reachable().title, u"SSH Reachable"_s);
        QCOMPARE(reachable().status, HealthStatus::healthy);
        QCOMPARE(reachable().message, u"Host is reachable via SSH."_s);

        rig.metrics.seed(host.id, MetricsProbeState::failed(u"Connection refused by 127.0.0.1 port 1."_s),
                         ConnectivityFailureCause::connectionRefused);
        QCOMPARE(reachable().status, HealthStatus::critical);
        QCOMPARE(reachable().message, u"Connection refused by 127.0.0.1 port 1."_s);
        QCOMPARE(reachable().suggestedFix, std::optional(HealthSuggestedFix::reconnectSSH));

        // Without metrics, a fresh inventory probe is the evidence.
        rig.metrics.forget(host.id);
        rig.harness.hostInventory.setInventory(
            host.id, HostInventory::parse(u"OS_FAMILY:Linux\nDISTRO:Debian\n"_s, host.id, QDateTime::currentDateTimeUtc()));
        QCOMPARE(reachable().status, HealthStatus::healthy);
    }
};

OBRE_TEST(MonitoringFiguresTest)
#include "MonitoringFiguresTest.moc"
