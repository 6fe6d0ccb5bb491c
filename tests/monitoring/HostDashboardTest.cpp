/*
 * Drives the host dashboard from its pure rules up to its widgets. The first tests feed hand-built
 * inventories, readings and issues to functions such as metricCards and probeStatusLine and
 * compare the resulting texts, tints and fractions. The later ones build a Rig, adjust its host,
 * seed its services, and only then create a view from the rig's tab and context, because the view
 * holds pointers into the rig. Creating a view starts no host probe but showing it does, so tests
 * that want seeded data alone leave it hidden. Widgets are found by object name or by their text.
 */
#include "FreePort.h"
#include "IgnoredIssues.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "model/ProdAccessState.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/IssuesStore.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/dashboard/HostDashboardRules.h"
#include "monitoring/ui/HealthCheckSheet.h"
#include "monitoring/ui/dashboard/DashboardMetricCard.h"
#include "monitoring/ui/dashboard/HostDashboardWorkspaceView.h"
#include "monitoring/ui/dashboard/WorkspaceIssueRow.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/DashboardEnvPill.h"
#include "platform/ui/SymbolTextButton.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QTextDocument>
#include <QTest>

#include <algorithm>

using namespace obre;
using namespace Qt::StringLiterals;
namespace c = dashboardColors;

namespace {

// A fixed instant shared by the builders below, so ages can be worked out exactly by passing this
// time plus some seconds. Tests that read the age texts of a view replace it with times near the
// current clock.
const QDateTime dashT0 = QDateTime::fromString(u"2026-03-01T10:00:00Z"_s, Qt::ISODate);

// A filled-in Linux inventory with no GPU model set. Tests change single fields to reach the
// fallbacks, so a new default here can shift the expected texts of several tests.
HostInventory inventoryOf(const QUuid &id)
{
    HostInventory inv;
    inv.id = id;
    inv.osFamily = HostOSFamily::linux;
    inv.distro = u"Ubuntu 24.04"_s;
    inv.kernel = u"6.8.0"_s;
    inv.architecture = u"x86_64"_s;
    inv.cpuModel = u"EPYC"_s;
    inv.cpuCores = 8;
    inv.ramGB = 31.3;
    inv.diskSummary = u"512 GB SSD"_s;
    inv.probedAt = dashT0;
    return inv;
}

// Sizes are in GB and the CPU figure is a percentage. GPU info, uptime, load and processes keep
// their defaults until a test sets them.
HostRuntimeMetrics readingOf(double cpu, double ramUsed, double ramTotal, double diskUsed, double diskTotal)
{
    HostRuntimeMetrics m;
    m.cpuUsagePercent = cpu;
    m.ramUsedGB = ramUsed;
    m.ramTotalGB = ramTotal;
    m.diskUsedGB = diskUsed;
    m.diskTotalGB = diskTotal;
    m.collectedAt = dashT0;
    return m;
}

// The number goes into the id, so a test can ignore an issue by writing "issue-5" and check order
// by comparing ids. Leaving out the type still gives an issue that counts for the host whose id is
// the target.
AppIssue issueFor(int n, std::optional<QUuid> target, std::optional<HealthTargetType> type = std::nullopt)
{
    AppIssue issue;
    issue.id = u"issue-%1"_s.arg(n);
    issue.title = u"Issue %1"_s.arg(n);
    issue.message = u"Message %1"_s.arg(n);
    issue.severity = IssueSeverity::warning;
    issue.targetId = target;
    issue.targetType = type;
    issue.detectedAt = dashT0;
    return issue;
}

// Services the view watches, fed by hand; nothing here reaches a host.
struct Rig {
    // Declared first because the two members that take file paths build them from it. Members are
    // destroyed in reverse, so the directory is also removed last.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(u"defaults.ini"_s)};
    // Has to follow defaults, which the constructor hands over while building this member.
    IssuesStore issues;
    HostInventoryService inventory{dir.filePath(u"inventory.json"_s)};
    HostMetricsService metrics{HostProbeEnvironment{}};
    // What the issue feed returns. Appending here does not reach the store by itself; a test calls
    // issues.merge() afterwards.
    QList<AppIssue> reported;
    // Sections the view asked to store, in order, so a test can tell a stored change from one that
    // was merely followed.
    QList<DashboardSection> stored;
    int issuesShown = 0;
    // Copied by tab(), so a test sets address, port, type or environment before it asks for a tab.
    Session host;

    // Ignored ids are given at construction because the store is created together with them; the
    // empty default ignores nothing.
    explicit Rig(const QStringList &ignoredAtStart = {})
        : issues(test::ignoringIssues(defaults, ignoredAtStart))
    {
        host.name = u"web-01"_s;
        host.host = u"10.0.0.5"_s;
        host.username = u"ops"_s;
        host.environment = EnvironmentID::staging;
        // The feed captures this and reads the list when it is called, so issues added after
        // construction are picked up. It also means a rig must stay where it was built.
        issues.addFeed(IssueFeedStep::hostMetrics, [this] { return reported; });
    }

    // The second part of the tab data stays empty; the section is the one the view opens on.
    WorkspaceTab tab(DashboardSection section = DashboardSection::overview) const
    {
        WorkspaceTab t;
        t.session = host;
        t.data = DashboardTabData{section, std::nullopt};
        return t;
    }

    // Hands out pointers to the rig's members and callbacks that capture the rig, so the rig must
    // outlive the view. Tests get this by declaring the rig first. Drill-downs and PROD access are
    // left for the tests that need them to fill in.
    HostDashboardContext context()
    {
        HostDashboardContext ctx;
        ctx.inventory = &inventory;
        ctx.metrics = &metrics;
        ctx.issues = &issues;
        ctx.storeSection = [this](DashboardSection s) { stored << s; };
        ctx.showIssues = [this] { ++issuesShown; };
        return ctx;
    }
};

// Searches the whole widget tree and gives null when no button has that object name.
QPushButton *button(QWidget &view, const QString &name)
{
    return view.findChild<QPushButton *>(name);
}

// Takes in hidden labels too, since the search ignores visibility. That lets tests read texts from
// a view that was never shown.
QStringList labelTexts(QWidget &view)
{
    QStringList texts;
    for (QLabel *label : view.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// Gives null when no card carries the label, and the same pointer as long as the view keeps its
// card, which the in-place update test relies on.
DashboardMetricCard *card(QWidget &view, const QString &label)
{
    return view.findChild<DashboardMetricCard *>(u"metricCard-"_s + label);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and runs a slot once per row when
// a slot of the same name ending in _data exists.
class HostDashboardTest : public QObject {
    Q_OBJECT

private slots:
    // The format is chosen from the unrounded value. Below 1 GB the text is in MB, 0.5 * 1024 =
    // 512, and from 1 GB up to 10 GB it has one decimal.
    void sizeTexts()
    {
        QCOMPARE(memorySizeText(0.5), u"512 MB"_s);
        QCOMPARE(memorySizeText(1), u"1.0 GB"_s);
        // 9.96 is still below 10, so it keeps its decimal and rounds to "10.0 GB", while exactly
        // 10 loses it.
        QCOMPARE(memorySizeText(9.96), u"10.0 GB"_s);
        QCOMPARE(memorySizeText(10), u"10 GB"_s);
        // The same order for disks: 999.6 is under the 1000 limit, so it stays in GB and rounds to
        // "1000 GB" instead of becoming "1.0 TB".
        QCOMPARE(diskSizeText(999.6), u"1000 GB"_s);
        QCOMPARE(diskSizeText(1000), u"1.0 TB"_s);
        QCOMPARE(diskSizeText(2048), u"2.0 TB"_s);
        QCOMPARE(diskSizeText(0.25), u"256 MB"_s);
        // GPU memory comes in MB, not GB, and changes unit at 1024.
        QCOMPARE(gpuMemoryText(1023), u"1023 MB"_s);
        QCOMPARE(gpuMemoryText(1024), u"1.0 GB"_s);
    }

    // The card column is an index into the list from metricCards: 0 is CPU, 1 RAM, 2 disk. The
    // rows sit on the limits or one percent above them.
    void cardTints_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("tint");
        // CPU: strictly above 0.6 amber, above 0.85 red.
        QTest::newRow("cpu 60") << 0 << 60.0 << c::blue;
        // 85 / 100 equals the red limit without passing it, so the card is still amber; 86 passes
        // it.
        QTest::newRow("cpu 85") << 0 << 85.0 << c::amber;
        QTest::newRow("cpu 86") << 0 << 86.0 << c::red;
        // A reading above 100 % is possible for CPU; the tint stays red and the bar is expected to
        // stop at 1.0.
        QTest::newRow("cpu 130") << 0 << 130.0 << c::red;
        // The limits differ by card: RAM still has its normal tint at 70 and disk at 75, and disk
        // stays amber up to 90 where RAM stops at 85.
        QTest::newRow("ram 70") << 1 << 70.0 << c::teal;
        QTest::newRow("ram 85") << 1 << 85.0 << c::amber;
        QTest::newRow("ram 86") << 1 << 86.0 << c::red;
        QTest::newRow("disk 75") << 2 << 75.0 << c::indigo;
        QTest::newRow("disk 90") << 2 << 90.0 << c::amber;
        QTest::newRow("disk 91") << 2 << 91.0 << c::red;
    }
    void cardTints()
    {
        QFETCH(int, card);
        QFETCH(double, percent);
        QFETCH(QString, tint);
        // Totals of 100 turn the used sizes into percentages, so one number drives the three cards
        // alike and the row picks which one is checked.
        const HostDashboardInputs in{std::nullopt, false, readingOf(percent, percent, 100, percent, 100)};
        const DashboardCardData data = metricCards(in).at(card);
        QCOMPARE(data.tint, tint);
        // The fallback of -1 cannot equal an expected fraction, so a card without a bar fails here
        // instead of passing unnoticed.
        QCOMPARE(data.fraction.value_or(-1), std::min(percent / 100, 1.0));
    }

    // These limits apply to a single process and are lower than those of the CPU card.
    void topProcessTints_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("tint");
        // Strictly above 20 amber, strictly above 50 red.
        QTest::newRow("20") << 20.0 << c::blue;
        QTest::newRow("20.1") << 20.1 << c::amber;
        QTest::newRow("50") << 50.0 << c::amber;
        QTest::newRow("50.1") << 50.1 << c::red;
    }
    void topProcessTints()
    {
        QFETCH(double, percent);
        QFETCH(QString, tint);
        QCOMPARE(topProcessColor(percent), tint);
    }

    // Values and details through the phases of a host.
    void cardsByPhase()
    {
        const QUuid id = QUuid::createUuid();
        HostInventory inv = inventoryOf(id);
        inv.gpuModel = u"NVIDIA A100"_s;

        // The empty inputs mean no inventory, no probe running and no reading.
        const QList<DashboardCardData> idle = metricCards({});
        QCOMPARE(idle.at(0).valueText, u"N/A"_s);
        QCOMPARE(idle.at(3).valueText, u"N/A"_s);
        QCOMPARE(idle.at(3).detail, u"No GPU detected"_s);
        QVERIFY(!idle.at(0).fraction && !idle.at(0).detail);

        // With a probe running and no reading yet, each value is a dash, while the details are
        // already filled from the inventory.
        const QList<DashboardCardData> probing = metricCards({inv, true, std::nullopt});
        for (const DashboardCardData &card : probing)
            QCOMPARE(card.valueText, u"\u2014"_s);
        QCOMPARE(probing.at(0).detail, u"8 cores"_s);
        // The inventory's RAM keeps its decimal here, whereas a reading's total of 16 below is
        // written without one.
        QCOMPARE(probing.at(1).detail, u"31.3 GB"_s);
        QCOMPARE(probing.at(2).detail, u"512 GB SSD"_s);
        // The GPU model is known from the inventory, but without a reading nothing says that its
        // tools can be queried.
        QCOMPARE(probing.at(3).detail, u"No runtime tools"_s);

        // Value and detail follow the size rules separately: 4 of 16 becomes "4.0 GB" and "of 16
        // GB". The CPU text keeps 130 % although its bar is capped at 1.0.
        const QList<DashboardCardData> read = metricCards({inv, false, readingOf(130, 4, 16, 120, 500)});
        QCOMPARE(read.at(0).valueText, u"130%"_s);
        QCOMPARE(read.at(0).fraction, 1.0);
        QCOMPARE(read.at(1).valueText, u"4.0 GB"_s);
        QCOMPARE(read.at(1).detail, u"of 16 GB"_s);
        QCOMPARE(read.at(2).valueText, u"120 GB"_s);
        QCOMPARE(read.at(2).detail, u"of 500 GB \u00B7 /"_s);
        QCOMPARE(read.at(3).valueText, u"Detected"_s); // a `none` reading with a GPU in the inventory

        // A zero total: used size shown, no bar, the detail from the total.
        const DashboardCardData zero = metricCards({std::nullopt, false, readingOf(5, 2, 0, 1, 0)}).at(1);
        QCOMPARE(zero.valueText, u"2.0 GB"_s);
        // With a total of 0 there is no fraction to compute, so the bar is left out instead of
        // being drawn empty or full.
        QVERIFY(!zero.fraction);
        QCOMPARE(zero.detail, u"of 0 MB"_s);

        inv.gpuModel = QString(); // an empty model counts as no GPU
        QCOMPARE(metricCards({inv, false, readingOf(5, 1, 2, 1, 2)}).at(3).detail, u"No GPU detected"_s);
    }

    void gpuCard_data()
    {
        QTest::addColumn<GpuInfo>("gpu");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<double>("fraction");
        QTest::newRow("hardware") << GpuInfo{GpuInfo::HardwareOnly{u"A100"_s}} << u"No SMI"_s << u"Hardware detected"_s << -1.0;
        QTest::newRow("driver") << GpuInfo{GpuInfo::DriverNoTools{u"A100"_s, u"535"_s}} << u"No SMI"_s
                                << u"Driver 535, no smi"_s << -1.0;
        QTest::newRow("driver unknown") << GpuInfo{GpuInfo::DriverNoTools{u"A100"_s, std::nullopt}} << u"No SMI"_s
                                        << u"Driver found, no smi"_s << -1.0;
        // The memory figures cross the unit change: 1023 stays in MB and 1024 becomes 1.0 GB. The
        // bar follows the load, 37 / 100, not the memory.
        QTest::newRow("smi memory") << GpuInfo{GpuInfo::SmiAvailable{37, 1023, 1024, u"535"_s, std::nullopt}} << u"37%"_s
                                    << u"MEM 1023 MB / 1.0 GB"_s << 0.37;
        // Tools that answer without a load give "Active" instead of a percentage, and the driver
        // version takes the place of the missing memory figures.
        QTest::newRow("smi driver only") << GpuInfo{GpuInfo::SmiAvailable{std::nullopt, std::nullopt, std::nullopt, u"535"_s, std::nullopt}}
                                         << u"Active"_s << u"Driver 535"_s << -1.0;
        // Nothing known beyond the tools being there: still "Active", with no detail at all.
        QTest::newRow("smi bare") << GpuInfo{GpuInfo::SmiAvailable{}} << u"Active"_s << QString() << -1.0;
        QTest::newRow("k8s") << GpuInfo{GpuInfo::K8sOnly{u"2"_s}} << u"K8s GPU"_s << u"Allocatable: 2"_s << -1.0;
    }
    void gpuCard()
    {
        QFETCH(GpuInfo, gpu);
        QFETCH(QString, value);
        QFETCH(QString, detail);
        QFETCH(double, fraction);
        HostRuntimeMetrics m = readingOf(1, 1, 2, 1, 2);
        m.gpuInfo = gpu;
        // No inventory is passed, so what the card shows can come from the reading's GPU info
        // alone. The GPU card is the fourth in the list.
        const DashboardCardData card = metricCards({std::nullopt, false, m}).at(3);
        QCOMPARE(card.valueText, value);
        QCOMPARE(card.detail.value_or(QString()), detail);
        QCOMPARE(card.fraction.value_or(-1), fraction);
        // Purple in each row, also at 37 %.
        QCOMPARE(card.tint, c::purple);
    }

    // Checks two rules: a fact with nothing to tell loses its row, and the list of a host's issues
    // leaves out ignored ones and those of other hosts.
    void systemFactsAndHostIssues()
    {
        const QUuid id = QUuid::createUuid();
        HostInventory inv = inventoryOf(id);
        HostRuntimeMetrics m = readingOf(1, 1, 2, 1, 2);
        m.uptime = u"up 3 days"_s;
        m.loadAverage = u"0.1 0.2 0.3"_s;
        QList<std::pair<QString, QString>> facts = systemFacts({inv, false, m});
        // With both inventory and reading there are seven facts, and their order is fixed, so the
        // checks below can go by index.
        QCOMPARE(facts.size(), 7);
        QCOMPARE(facts.at(3), std::pair(u"CPU"_s, u"EPYC (8 cores)"_s));
        QCOMPARE(facts.at(6), std::pair(u"Load"_s, u"0.1 0.2 0.3"_s));

        // Takes away one source per row: no distribution, an empty CPU model, zero RAM, and below
        // also no reading, which removes uptime and load.
        inv.distro.reset();
        inv.cpuModel = QString();
        inv.ramGB = 0;
        facts = systemFacts({inv, true, std::nullopt});
        QStringList labels;
        for (const auto &fact : facts)
            labels << fact.first;
        QCOMPARE(labels, (QStringList{u"OS"_s, u"Kernel"_s, u"Arch"_s}));
        // Without a distribution the OS row stays and falls back to the name of the OS family.
        QCOMPARE(facts.at(0).second, u"Linux"_s);

        const QUuid other = QUuid::createUuid();
        // Another host's issue stays on that host's panel; a host-level issue naming no host shows on each.
        const QList<AppIssue> all{issueFor(1, id), issueFor(2, other, HealthTargetType::host), issueFor(3, other),
                                  issueFor(4, other, HealthTargetType::tunnel), issueFor(5, id),
                                  issueFor(6, std::nullopt, HealthTargetType::host), issueFor(7, id, HealthTargetType::host)};
        QStringList ids;
        for (const AppIssue &issue : hostIssues(all, {u"issue-5"_s}, id))
            ids << issue.id;
        // Of the seven, 2, 3 and 4 name another host and 5 is ignored. 6 names no host but is of
        // host type, so it stays. The order of the input is kept.
        QCOMPARE(ids, (QStringList{u"issue-1"_s, u"issue-6"_s, u"issue-7"_s}));
    }

    // Ages are cut down to whole units, never rounded up: 3599 seconds are 59 minutes, 3600 are
    // one hour.
    void probeStatus()
    {
        const QUuid id = QUuid::createUuid();
        const HostInventory inv = inventoryOf(id);
        const HostRuntimeMetrics m = readingOf(1, 1, 2, 1, 2);
        // The last pair shows that hours are not turned into days: 90000 / 3600 = 25. The current
        // time is passed in, so no clock is involved.
        for (const auto &[seconds, text] : {std::pair{59, u"just now"_s}, {60, u"1m ago"_s}, {3599, u"59m ago"_s},
                                            {3600, u"1h ago"_s}, {90000, u"25h ago"_s}})
            QCOMPARE(probeStatusLine(false, inv, std::nullopt, dashT0.addSecs(seconds)).probed.value_or(QString()), u"Probed "_s + text);
        const ProbeStatusLine both = probeStatusLine(false, inv, m, dashT0.addSecs(300));
        QCOMPARE(both.probed.value_or(QString()), u"Probed 5m ago"_s);
        QCOMPARE(both.metrics.value_or(QString()), u"Metrics 5m ago"_s);
        // A reading without an inventory gives no line at all, not one with the metrics part
        // alone.
        QVERIFY(probeStatusLine(false, std::nullopt, m, dashT0).isEmpty());
        QVERIFY(probeStatusLine(true, inv, m, dashT0).probing);
    }

    // The section follows the tab both ways without a loop.
    void sectionFollowsTheTab()
    {
        Rig rig;
        HostDashboardWorkspaceView view(rig.tab(DashboardSection::raw), rig.context());
        QVERIFY(button(view, u"sectionTab-raw"_s)->isChecked());
        QVERIFY(labelTexts(view).contains(u"Raw command output from the most recent probe."_s));
        // Five sections in the raw view have nothing to show before a probe, and each says so with
        // the same text.
        QCOMPARE(labelTexts(view).count(u"No data collected yet."_s), 5);

        // A click by the user changes the section and reports it once through storeSection.
        button(view, u"sectionTab-cpu"_s)->click();
        QCOMPARE(view.section(), DashboardSection::cpu);
        QCOMPARE(rig.stored, QList{DashboardSection::cpu});
        // A second click on the current section stores nothing, and must not uncheck the button,
        // as a plain checkable button would do.
        button(view, u"sectionTab-cpu"_s)->click();
        QCOMPARE(rig.stored.size(), 1);
        QVERIFY(button(view, u"sectionTab-cpu"_s)->isChecked());

        view.tabSectionChanged(DashboardSection::disk); // changed elsewhere: followed, not stored again
        QCOMPARE(view.section(), DashboardSection::disk);
        QCOMPARE(rig.stored.size(), 1);
    }

    // A failed CPU drill-down stays failed with "Retry" until the user asks again: redraws of
    // the section (each change the service publishes) start no probe of their own.
    void processesFailureWaitsForRetry()
    {
        Rig rig;
        test::RefusingLoopbackPort refusing;
        // Address and port have to be set before the state key and the tab are made from the host.
        rig.host.host = u"127.0.0.1"_s;
        rig.host.port = refusing.port();
        HostProbeEnvironment env;
        // Makes ssh read no configuration file and ask no key agent, so the settings of the user
        // running the tests do not change how the probe ends.
        env.leadingOptions = {u"-F"_s, u"/dev/null"_s, u"-o"_s, u"IdentityAgent=none"_s};
        DashboardDrilldownService drilldowns(env);
        HostDashboardContext context = rig.context();
        context.drilldowns = &drilldowns;
        int probesStarted = 0;
        // Drill-down states are kept per host and kind; the processes section is served by the CPU
        // kind.
        const QString key = DashboardDrilldownService::stateKey(rig.host, DashboardDrilldownKind::cpu);
        // The signal can come several times during one probe, so a start is counted only when the
        // state turns to probing from something else.
        bool wasProbing = false;
        connect(&drilldowns, &DashboardDrilldownService::sectionsChanged, this, [&] {
            const bool probing = drilldowns.probeStates().value(key).is(DrilldownState::Plain::probing);
            probesStarted += probing && !wasProbing;
            wasProbing = probing;
        });
        HostDashboardWorkspaceView view(rig.tab(DashboardSection::processes), context);
        // Showing the view with the processes section open starts the first drill-down.
        view.show();
        // The Retry button appears once the probe has failed; the long limit leaves room for a
        // slow ssh start.
        QTRY_VERIFY_WITH_TIMEOUT(button(view, u"processesRetry"_s), 60000);
        QCOMPARE(probesStarted, 1);
        // Gives queued redraws a chance to run; had one of them started a probe, the state would
        // no longer be failed.
        QCoreApplication::processEvents();
        QVERIFY(std::holds_alternative<DrilldownState::Failed>(drilldowns.probeStates().value(key).value));

        button(view, u"processesRetry"_s)->click();
        // Waits for the count as well as the button, since a button left from the previous failure
        // could satisfy the check too early.
        QTRY_VERIFY_WITH_TIMEOUT(probesStarted == 2 && button(view, u"processesRetry"_s), 60000);
        // Coming back to the section asks once more.
        button(view, u"sectionTab-overview"_s)->click();
        // The section was left and entered again, so this counts as a new request by the user and
        // starts the third probe.
        button(view, u"sectionTab-processes"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(probesStarted == 3 && button(view, u"processesRetry"_s), 60000);
        // So does the tab coming back on screen with the section showing.
        view.hide();
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(probesStarted == 4 && button(view, u"processesRetry"_s), 60000);
    }

    // The host is asked for when the tab opens, not each time the tab is selected again.
    void probesOnceWhenTheTabOpens()
    {
        Rig rig;
        test::RefusingLoopbackPort refusing;
        rig.host.host = u"127.0.0.1"_s;
        rig.host.port = refusing.port();
        int started = 0;
        bool wasProbing = false;
        // Connected before the view exists, so that a probe started by the constructor would be
        // counted too.
        connect(&rig.inventory, &HostInventoryService::probeStatesChanged, this, [&] {
            const bool probing = rig.inventory.state(rig.host.id).is(InventoryProbeState::Plain::probing);
            started += probing && !wasProbing;
            wasProbing = probing;
        });
        HostDashboardWorkspaceView view(rig.tab(), rig.context());
        // Building the view must not probe; the first show does, and its start is already visible
        // when show() returns.
        QCOMPARE(started, 0);
        view.show();
        QCOMPARE(started, 1);
        // Opening asks for inventory and metrics, so both have to be finished before the next step
        // can tell a new request from a running one.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.inventory.isProbing(rig.host.id) && rig.metrics.inFlight().isEmpty(), 60000);
        QVERIFY(!rig.inventory.inventories().contains(rig.host.id)); // failed: a new request would probe

        view.hide(); // another tab selected, then this one again
        view.show();
        // The failed probe left no inventory, yet showing the tab again does not retry it.
        QCOMPARE(started, 1);
        QVERIFY(rig.metrics.inFlight().isEmpty());

        // An explicit refresh asks again, unlike a change of visibility.
        view.refreshProbes();
        QCOMPARE(started, 2);
        // Lets the probes end before the rig and its services are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.inventory.isProbing(rig.host.id) && rig.metrics.inFlight().isEmpty(), 60000);
    }

    // Steps one view through probing, failed and available by seeding the metrics service. The
    // view is never shown, so no real probe mixes with the seeded states, and the checks directly
    // after each seed need no waiting.
    void headerStatusAndActions()
    {
        Rig rig;
        HostInventory inv = inventoryOf(rig.host.id);
        // Five seconds past two hours keeps the age clear of the unit's edge: 7205 seconds are cut
        // to "2h".
        inv.probedAt = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600 - 5);
        rig.inventory.setInventory(rig.host.id, inv);
        rig.metrics.seed(rig.host.id, MetricsProbeState::plain(MetricsProbeState::Plain::probing), std::nullopt);
        HostDashboardWorkspaceView view(rig.tab(), rig.context());
        QCOMPARE(view.statusText(), u"Probing\u2026"_s);
        // A metrics probe alone is enough to block Refresh, while the health check stays
        // available.
        QVERIFY(!button(view, u"Refresh"_s)->isEnabled());
        QVERIFY(button(view, u"Health Check"_s)->isEnabled());
        // The window's reload key does nothing on a dashboard tab: Refresh claims no key of its own.
        QVERIFY(button(view, u"Refresh"_s)->shortcut().isEmpty());
        QCOMPARE(card(view, u"CPU"_s)->data().valueText, u"\u2014"_s);

        // After a failure the status falls back to the inventory's age, and nothing is said of
        // metrics because there is no reading.
        rig.metrics.seed(rig.host.id, MetricsProbeState::failed(u"timed out"_s), std::nullopt);
        QCOMPARE(view.statusText(), u"Probed 2h ago"_s);
        QVERIFY(button(view, u"Refresh"_s)->isEnabled());
        // The value turns from the dash of a running probe to "N/A", while the core count from the
        // inventory stays.
        QCOMPARE(card(view, u"CPU"_s)->data().valueText, u"N/A"_s);
        QCOMPARE(card(view, u"CPU"_s)->data().detail, u"8 cores"_s);

        HostRuntimeMetrics m = readingOf(42, 4, 16, 100, 500);
        // The reading needs a current time, as the view measures its age by the real clock.
        m.collectedAt = QDateTime::currentDateTimeUtc();
        m.topProcesses = {{u"java"_s, 55}, {u"nginx"_s, 20}};
        rig.metrics.seed(rig.host.id, MetricsProbeState::available(m), std::nullopt);
        QCOMPARE(view.statusText(), u"Probed 2h ago \u00B7 Metrics just now"_s);
        QCOMPARE(card(view, u"CPU"_s)->data().valueText, u"42%"_s);
        QVERIFY(labelTexts(view).contains(u"TOP PROCESSES BY CPU"_s));
        QVERIFY(labelTexts(view).contains(u"55.0%"_s));

        // A card is also a way into its own section.
        card(view, u"RAM"_s)->click();
        QCOMPARE(view.section(), DashboardSection::ram);
        // The Issues button hands over to the callback and leaves the section where the card put
        // it.
        button(view, u"Issues"_s)->click();
        QCOMPARE(rig.issuesShown, 1);
        QCOMPARE(view.section(), DashboardSection::ram);
    }

    // The processes block shows the first five processes of the reading, in its order, and
    // its link opens the processes section.
    void topProcessesShowFiveAndLeadToTheirSection()
    {
        Rig rig;
        HostRuntimeMetrics m = readingOf(42, 4, 16, 100, 500);
        // Loads rise from 10 to 70 %, so the first five end at 50 % and the two busiest come last.
        // Sorting by load would bring 60.0% into the block and fail the check below.
        for (int i = 1; i <= 7; ++i)
            m.topProcesses.append({u"proc-%1"_s.arg(i), 10.0 * i});
        rig.metrics.seed(rig.host.id, MetricsProbeState::available(m), std::nullopt);
        HostDashboardWorkspaceView view(rig.tab(), rig.context());
        view.resize(1000, 650);
        const QList<QFrame *> rows = view.findChildren<QFrame *>(u"topProcess"_s);
        QCOMPARE(rows.size(), 5);
        QVERIFY(labelTexts(view).contains(u"50.0%"_s));
        QVERIFY(!labelTexts(view).contains(u"60.0%"_s));
        QPushButton *all = nullptr;
        // The link is told from the other buttons by its full text, arrow included, so a change of
        // wording has to be made here too.
        for (QPushButton *b : view.findChildren<QPushButton *>())
            if (b->text() == u"View all processes \u2192"_s)
                all = b;
        QVERIFY(all);
        all->click();
        QCOMPARE(view.section(), DashboardSection::processes);
    }

    // Hovering a card brightens its background and draws its border in the card's tint;
    // leaving restores both. The pointer over a card is the pointing hand.
    void hoveringACardLightsItUp()
    {
        // A card on its own, without a view around it and with an empty click handler. Its 42 %
        // gives it the blue tint that the border check looks for.
        DashboardMetricCard cardView(
            DashboardCardData{u"cpu"_s, u"CPU"_s, u"42%"_s, 0.42, c::blue, std::nullopt, DashboardSection::cpu}, {});
        cardView.resize(200, 110);
        QCOMPARE(cardView.cursor().shape(), Qt::PointingHandCursor);
        const auto paint = [&cardView] {
            QImage image(cardView.size(), QImage::Format_ARGB32);
            image.fill(Qt::black);
            // With DrawChildren alone the widget's window background is not drawn, so whatever the
            // card leaves translucent lies over the black fill and brightness can be compared.
            cardView.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        const QPoint inside(cardView.width() - 20, cardView.height() / 2); // right of the texts, above nothing
        // The leftmost column at half height, where the border is drawn away from the rounded
        // corners.
        const QPoint edge(0, cardView.height() / 2);
        const QImage calm = paint();
        // The event is sent straight to the card, so the result does not depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(50, 50), QPointF(50, 50), QPointF(50, 50));
        QCoreApplication::sendEvent(&cardView, &enter);
        QVERIFY(cardView.isHovered());
        const QImage lit = paint();
        QVERIFY2(qGray(lit.pixel(inside)) > qGray(calm.pixel(inside)),
                 qPrintable(u"%1 vs %2"_s.arg(QColor(lit.pixel(inside)).name(), QColor(calm.pixel(inside)).name())));
        const QColor calmEdge(calm.pixel(edge));
        const QColor litEdge(lit.pixel(edge));
        // The tint is recognised by blue standing clear of red. The calm border has to be nearly
        // neutral, which shows that the colour comes from hovering.
        QVERIFY2(litEdge.blue() - litEdge.red() > 20, qPrintable(litEdge.name()));
        QVERIFY2(std::abs(calmEdge.blue() - calmEdge.red()) < 15, qPrintable(calmEdge.name()));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&cardView, &leave);
        QVERIFY(!cardView.isHovered());
        // Compares the whole image, so any trace of the hover state left behind fails.
        QCOMPARE(paint(), calm);
    }

    // A new reading reaches the cards in place: the same card crossfades its value over 0.2 s
    // while the blocks below show the new reading at once; a reading midway turns it again.
    void cardsTakeANewReadingInPlace()
    {
        Rig rig;
        rig.inventory.setInventory(rig.host.id, inventoryOf(rig.host.id));
        // Gives the reading one process with the same load as the CPU card, so a single call
        // changes both the card and the block below it.
        const auto seed = [&rig](double cpu, const QString &process) {
            HostRuntimeMetrics m = readingOf(cpu, 4, 16, 100, 500);
            m.topProcesses = {{process, cpu}};
            rig.metrics.seed(rig.host.id, MetricsProbeState::available(m), std::nullopt);
        };
        seed(42, u"java"_s);
        HostDashboardWorkspaceView view(rig.tab(), rig.context());
        view.resize(1000, 650); // not shown: that would start probes of its own
        DashboardMetricCard *cpu = card(view, u"CPU"_s);
        // The first value stands at once; there is nothing for it to fade from.
        QVERIFY(cpu && !cpu->valueMotion().isMoving());
        QCOMPARE(cpu->valueMotion().motion().durationMs, 200);

        seed(61, u"nginx"_s);
        // The same pointer shows that the card was updated and not rebuilt; a new card would have
        // no old value to fade out.
        QCOMPARE(card(view, u"CPU"_s), cpu);
        QCOMPARE(cpu->data().valueText, u"61%"_s);
        QVERIFY(cpu->valueMotion().isMoving());
        QCOMPARE(cpu->leavingValueText(), u"42%"_s);
        QVERIFY(labelTexts(view).contains(u"nginx"_s));
        QVERIFY(!labelTexts(view).contains(u"java"_s));
        // The picture is taken only if the fade is caught midway. A slow machine may miss it, and
        // that does not fail the test.
        if (QTest::qWaitFor([cpu] { return cpu->valueMotion().number() > 0.3; }, 2000) && cpu->valueMotion().isMoving())
            test::saveShot(view, u"host-dashboard-value-changing"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!cpu->valueMotion().isMoving(), 20000);
        QCOMPARE(cpu->valueMotion().number(), 1.0);
        // Once the fade is over, the old text is dropped.
        QVERIFY(cpu->leavingValueText().isEmpty());
        test::saveShot(view, u"host-dashboard-value-changed"_s);

        // Midway, the value that shows the more keeps its opacity and fades out from there.
        seed(70, u"nginx"_s);
        // Waits until the fade has visibly begun, so that the next reading interrupts it instead
        // of arriving at its start.
        QTRY_VERIFY(cpu->valueMotion().number() > 0.05);
        const double in = cpu->valueMotion().number();
        const QString shownMore = in >= 0.5 ? u"70%"_s : u"61%"_s;
        // With the fade at 0.2 the old 61% still shows at 0.8 and is the one to fade out; at 0.6
        // the incoming 70% shows more and takes that role at 0.6.
        const double shownMoreOpacity = std::max(in, 1.0 - in);
        seed(80, u"nginx"_s);
        QCOMPARE(cpu->leavingValueText(), shownMore);
        // The opacity of the leaving value is 1 minus the progress. It must go on from what was on
        // screen, with 0.05 allowed for the time that passed in between.
        QVERIFY(std::abs((1.0 - cpu->valueMotion().number()) - shownMoreOpacity) < 0.05);
        QTRY_VERIFY_WITH_TIMEOUT(!cpu->valueMotion().isMoving(), 20000);
        QCOMPARE(cpu->data().valueText, u"80%"_s);
        QCOMPARE(card(view, u"CPU"_s), cpu);
    }

    // A long command line keeps one line: shortened in the middle, whole in its tooltip, and
    // the overview needs no sideways scrolling for it.
    void longProcessNameIsShortenedInTheMiddle()
    {
        Rig rig;
        HostInventory inv = inventoryOf(rig.host.id);
        inv.probedAt = QDateTime::currentDateTimeUtc().addSecs(-60);
        rig.inventory.setInventory(rig.host.id, inv);
        HostRuntimeMetrics m = readingOf(40, 4, 16, 100, 500);
        m.collectedAt = QDateTime::currentDateTimeUtc();
        const QString command = u"/usr/lib/jvm/java-17-openjdk-amd64/bin/java -Xmx4g -jar /srv/app/service-with-a-long-name.jar"_s;
        m.topProcesses = {{command, 30}};
        rig.metrics.seed(rig.host.id, MetricsProbeState::available(m), std::nullopt);
        HostDashboardWorkspaceView view(rig.tab(), rig.context());
        // The narrowest width that the next test uses too, too small for the command in full.
        view.resize(434, 520);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *name = view.findChild<QLabel *>(u"topProcessName"_s);
        QVERIFY2(name, qPrintable(labelTexts(view).join(u" | "_s)));
        // Shortening depends on the width the layout gives the label, so it is awaited and not
        // expected at once.
        QTRY_VERIFY(name->text().contains(u'\u2026'));
        QVERIFY(name->text().startsWith(u"/usr/"_s));
        QVERIFY(name->text().endsWith(u".jar"_s));
        QCOMPARE(name->toolTip(), command);
        // Of the scroll areas, the one that is visible and holds the process list is measured; its
        // content must not be wider than its viewport.
        for (QScrollArea *scroll : view.findChildren<QScrollArea *>())
            if (scroll->isVisibleTo(&view) && scroll->widget()->findChild<QLabel *>(u"topProcessName"_s))
                QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    }

    // The title row carries the dashboards' shared environment pill, the one of the column.
    // At the widths a 1000 px window leaves it (with the sidebar, with and without the right
    // column) the dashboard keeps every text of its header, section bar and cards whole, in
    // the window's pixel sizes, and needs no sideways scrolling.
    void textsStayWholeWhenNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("beside the right column") << 434;
        QTest::newRow("without the right column") << 683;
        QTest::newRow("wide") << 1000;
    }
    void textsStayWholeWhenNarrow()
    {
        QFETCH(int, width);
        Rig rig;
        rig.host.name = u"build-01"_s;
        HostInventory inv = inventoryOf(rig.host.id);
        inv.probedAt = QDateTime::currentDateTimeUtc().addSecs(-60);
        rig.inventory.setInventory(rig.host.id, inv);
        HostRuntimeMetrics m = readingOf(73, 6.5, 24, 79, 252);
        m.collectedAt = QDateTime::currentDateTimeUtc();
        m.topProcesses = {{u"postgres: checkpointer"_s, 55}, {u"nginx"_s, 20}};
        rig.metrics.seed(rig.host.id, MetricsProbeState::available(m), std::nullopt);
        HostDashboardWorkspaceView view(rig.tab(), rig.context());
        view.resize(width, 520);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The window system may apply the size late, and the measurements below are worth
        // something only at the requested width.
        QTRY_COMPARE(view.width(), width);
        test::saveShot(view, u"host-dashboard-%1"_s.arg(width));

        // Goes through the visible scroll areas and compares content with viewport. Those with the
        // horizontal bar turned off are skipped along with the section bar.
        for (QScrollArea *scroll : view.findChildren<QScrollArea *>())
            // The section bar scrolls sideways by design, without indicators.
            if (scroll->isVisibleTo(&view) && scroll->widget()
                && !scroll->widget()->findChild<QWidget *>(u"dashboardSectionBar"_s, Qt::FindDirectChildrenOnly)
                && scroll->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                         qPrintable(u"%1 wide in %2: %3"_s.arg(scroll->widget()->width()).arg(scroll->viewport()->width())
                                   .arg(labelTexts(*scroll->widget()).mid(0, 4).join(u" | "_s))));
        const QStringList buttons{u"Refresh"_s, u"Health Check"_s, u"Issues"_s};
        for (const QString &name : buttons) {
            QPushButton *b = button(view, name);
            QVERIFY(b);
            // A button narrower than its size hint would cut its title.
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(u"%1: %2 < %3"_s.arg(name).arg(b->width()).arg(b->sizeHint().width())));
        }
        for (QLabel *label : view.findChildren<QLabel *>()) {
            // Hidden and empty labels have nothing to cut, and wrapping ones may take several
            // lines, so a single-line width says nothing about them.
            if (!label->isVisibleTo(&view) || label->text().isEmpty() || label->wordWrap())
                continue;
            // Markup has to be removed before measuring, or its tags would count as text and make
            // the label look too narrow.
            QTextDocument doc;
            doc.setHtml(label->text());
            const QString plain = label->textFormat() == Qt::PlainText ? label->text() : doc.toPlainText();
            // The extra pixel allows for rounding between the text's width and the label's.
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(plain) <= label->contentsRect().width() + 1,
                     qPrintable(u"\"%1\" cut at %2"_s.arg(plain).arg(width)));
            // Qt gives -1 as the pixel size of a font that was set in points.
            QVERIFY2(label->font().pixelSize() > 0, qPrintable(u"\"%1\" is sized in points"_s.arg(plain)));
        }
    }

    // The environment's line lies over the header's top edge, 1.5 points high, at 90 % for
    // PROD and 60 % otherwise; the section bar is as high as its tabs and 6 points above and below.
    void headerAccentAndSectionBar_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<int>("environment");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<double>("opacity");
        // The local row also carries an environment, which shows that the session type decides the
        // pill's text first.
        QTest::newRow("local") << true << int(EnvironmentID::dev) << u"LOCAL"_s << 0.6;
        QTest::newRow("staging") << false << int(EnvironmentID::staging) << u"STAGING"_s << 0.6;
        QTest::newRow("prod") << false << int(EnvironmentID::prod) << u"PROD"_s << 0.9;
    }

    void headerAccentAndSectionBar()
    {
        QFETCH(bool, local);
        QFETCH(int, environment);
        QFETCH(QString, pill);
        QFETCH(double, opacity);
        Rig rig;
        if (local)
            rig.host.type = SessionType::local;
        // The environment travels as an int through the table and has to be set before tab()
        // copies the host.
        rig.host.environment = EnvironmentID(environment);
        HostDashboardWorkspaceView view(rig.tab(), rig.context());
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.findChild<QLabel *>(u"DashboardEnvPill"_s)->text(), pill);

        auto *header = view.findChild<QWidget *>(u"dashboardHeader"_s);
        QVERIFY(header);
        QCOMPARE(header->y(), 0); // the line is over the header, not a row of its own
        const QImage image = view.grab().toImage();
        const QColor background(c::background);
        const QColor accent(rig.host.environmentColorHex());
        // The colour expected where the accent lies over the background at the given opacity,
        // worked out channel by channel.
        const auto blend = [&](double alpha) {
            return QColor::fromRgbF(float(accent.redF() * alpha + background.redF() * (1 - alpha)),
                                    float(accent.greenF() * alpha + background.greenF() * (1 - alpha)),
                                    float(accent.blueF() * alpha + background.blueF() * (1 - alpha)));
        };
        // Painting rounds each channel, so a difference of up to 3 out of 255 is accepted.
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
                && std::abs(a.blue() - b.blue()) <= 3;
        };
        const int x = image.width() / 2;
        QVERIFY2(near(image.pixelColor(x, 0), blend(opacity)), qPrintable(image.pixelColor(x, 0).name()));
        QVERIFY2(near(image.pixelColor(x, 1), blend(opacity / 2)), qPrintable(image.pixelColor(x, 1).name()));
        QVERIFY2(near(image.pixelColor(x, 2), background), qPrintable(image.pixelColor(x, 2).name()));

        QPushButton *selected = button(view, u"sectionTab-overview"_s);
        QVERIFY(selected);
        // Three steps up from the button: the scroll area's content, its viewport, then the scroll
        // area itself. Another layer in between would make the cast give null and fail the next
        // check.
        const auto *scroll = qobject_cast<QScrollArea *>(selected->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(scroll);
        const int top = selected->mapTo(scroll, QPoint(0, 0)).y();
        QCOMPARE(top, 6);
        // What remains under the tab must equal the space above it, which also ties the bar's
        // height to that of its tabs.
        QCOMPARE(scroll->height() - (top + selected->height()), 6);
        auto *labelled = dynamic_cast<SymbolTextButton *>(selected); // symbol and title 5 points apart
        QVERIFY(labelled && labelled->spacing() == 5);
    }

    void headerUsesTheSharedEnvironmentPill()
    {
        Rig rig;
        HostDashboardWorkspaceView view(rig.tab(), rig.context());
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *pill = view.findChild<QLabel *>(u"DashboardEnvPill"_s);
        // Waits until the layout has given the pill a width, since it is measured below.
        QTRY_VERIFY(pill && pill->isVisible() && pill->width() > 0);
        QVERIFY(pill && pill->isVisible());
        QCOMPARE(pill->text(), u"STAGING"_s);
        // A reference pill made by the shared function with the same text and colour. It has no
        // parent, so the pointer here owns it.
        const std::unique_ptr<QLabel> shared(dashboardEnvPill(u"STAGING"_s, rig.host.environmentColorHex(), nullptr));
        QCOMPARE(pill->property("pillColor"), shared->property("pillColor"));
        QCOMPARE(pill->font().pixelSize(), 9);
        QVERIFY(pill->width() >= pill->sizeHint().width());
        test::saveShot(view, u"host-dashboard-env-pill"_s);
    }

    void hostIssuesBlock()
    {
        Rig rig;
        for (int n = 1; n <= 6; ++n)
            rig.reported << issueFor(n, rig.host.id);
        // A seventh issue of another host, which must not raise the count of six.
        rig.reported << issueFor(7, QUuid::createUuid());
        rig.issues.merge();
        HostDashboardWorkspaceView view(rig.tab(), rig.context());
        // The heading counts all six issues while five rows are listed, and that gap is the reason
        // for the link.
        QVERIFY(labelTexts(view).contains(u"ISSUES (6)"_s));
        QCOMPARE(view.findChildren<QWidget *>(u"workspaceIssueRow"_s).size(), 5);
        QPushButton *all = nullptr;
        for (QPushButton *b : view.findChildren<QPushButton *>())
            if (b->text() == u"View all issues in Problem Center \u2192"_s)
                all = b;
        QVERIFY(all);
        all->click();
        QCOMPARE(rig.issuesShown, 1);

        // An issue ignored at start is neither listed nor counted: five rows fit, no link.
        Rig ignoring({u"issue-6"_s});
        for (int n = 1; n <= 6; ++n)
            ignoring.reported << issueFor(n, ignoring.host.id);
        // The merge comes before the view is built, so the first drawing already has the issues.
        ignoring.issues.merge();
        HostDashboardWorkspaceView fewer(ignoring.tab(), ignoring.context());
        QVERIFY(labelTexts(fewer).contains(u"ISSUES (5)"_s));
        QVERIFY(!labelTexts(fewer).contains(u"ISSUES (6)"_s));
        bool linkLeft = false;
        for (QPushButton *b : fewer.findChildren<QPushButton *>())
            linkLeft |= b->text().startsWith(u"View all issues"_s);
        QVERIFY(!linkLeft);
    }

    // An issue row: the severity's symbol at 12 points, and a link only for an issue that
    // leads to a host's monitoring section, which hands the issue to the opener.
    void issueRowSymbolAndLink_data()
    {
        // Enums are passed as ints and turned back in the test. Symbol and link are independent:
        // the same severity appears with a link and without one.
        QTest::addColumn<int>("severity");
        QTest::addColumn<int>("target"); // -1 none, else the variant's index
        QTest::addColumn<QString>("symbol");
        QTest::newRow("critical, host raw") << int(IssueSeverity::critical) << 0 << u"xmark.circle.fill"_s;
        QTest::newRow("warning, no target") << int(IssueSeverity::warning) << -1 << u"exclamationmark.triangle.fill"_s;
        QTest::newRow("info, host raw") << int(IssueSeverity::info) << 0 << u"info.circle.fill"_s;
        QTest::newRow("info, tunnel") << int(IssueSeverity::info) << 1 << u"info.circle.fill"_s;
    }
    void issueRowSymbolAndLink()
    {
        QFETCH(int, severity);
        QFETCH(int, target);
        QFETCH(QString, symbol);
        AppIssue issue = issueFor(1, QUuid::createUuid());
        issue.severity = IssueSeverity(severity);
        // A different id from the issue's own target, so the link has to follow the navigation
        // target.
        const QUuid host = QUuid::createUuid();
        if (target == 0)
            issue.navigationTarget = IssueNavigationTarget{IssueNavigationTarget::HostDashboard{host, DashboardSection::raw}};
        else if (target == 1)
            issue.navigationTarget = IssueNavigationTarget{IssueNavigationTarget::Tunnel{host}};
        QList<AppIssue> opened;
        // Both texts contain markup on purpose: read as rich text, one would turn bold and the
        // other would try to load an image.
        issue.title = u"<b>Disk</b> full"_s;
        issue.message = u"<img src=\"/etc/passwd\"> on /var"_s;
        WorkspaceIssueRow row(issue, [&opened](const AppIssue &i) { opened << i; });
        // Texts a probe quoted from the host are shown as they are, never as markup.
        for (const QString &text : {issue.title, issue.message}) {
            const auto labels = row.findChildren<QLabel *>();
            const auto shown = std::ranges::find_if(labels, [&text](const QLabel *l) { return l->text() == text; });
            QVERIFY(shown != labels.end());
            QCOMPARE((*shown)->textFormat(), Qt::PlainText);
        }
        // The symbol's name is part of the label's object name, so finding the label already
        // proves the right symbol.
        auto *icon = row.findChild<QLabel *>(u"issueSymbol-"_s + symbol);
        QVERIFY(icon);
        // Measured independently of the device's pixel ratio, so the size also holds on a
        // high-density screen.
        QCOMPARE(icon->pixmap().deviceIndependentSize().toSize(), QSize(12, 12));
        auto *link = row.findChild<QPushButton *>(u"issueTargetLink"_s);
        // A tunnel target counts like none at all here: the row offers no link for it.
        QCOMPARE(link != nullptr, target == 0);
        if (!link)
            return;
        QCOMPARE(link->text(), issue.navigationTarget->actionTitle());
        // Its chip's half-point outline: "#34373F" at 50 %.
        const HairlineOutline *outline = HairlineOutline::of(link);
        QVERIFY(outline);
        QColor half(0x34, 0x37, 0x3F);
        half.setAlphaF(0.5);
        QCOMPARE(outline->color(), half);
        // The outline is drawn by its own helper and must not also be asked for in the style
        // sheet.
        QVERIFY(!link->styleSheet().contains(u"0.5px"_s));
        link->click();
        QCOMPARE(opened.size(), 1);
        // The opener receives the issue with its target intact, which is what tells it where to
        // go.
        QCOMPARE(opened.first().navigationTarget, issue.navigationTarget);
    }

    // A change of PROD access probes a PROD host again (its inventory is dropped first); a
    // STAGING host keeps what it has.
    void prodAccessChangeReprobesProdHosts()
    {
        Rig rig;
        rig.host.host = u"127.0.0.1"_s;
        rig.host.port = test::freeLoopbackPort(); // nothing listens: the new probe fails at once
        // Copied after address and port are set and given its own id, so the two hosts differ in
        // id and environment alone and have separate inventories.
        Session staging = rig.host;
        staging.id = QUuid::createUuid();
        rig.host.environment = EnvironmentID::prod;
        rig.inventory.setInventory(rig.host.id, inventoryOf(rig.host.id));
        rig.inventory.setInventory(staging.id, inventoryOf(staging.id));
        HostDashboardContext context = rig.context();
        ProdAccessState prodAccess(true);
        context.prodAccess = &prodAccess;
        // Neither view is shown, so no probe from opening a tab can be taken for the one that the
        // access change starts.
        HostDashboardWorkspaceView prod(rig.tab(), context);
        WorkspaceTab stagingTab = rig.tab();
        stagingTab.session = staging;
        HostDashboardWorkspaceView other(stagingTab, context);
        emit prodAccess.authGenerationChanged();
        // Dropping happens while the signal is handled; the new probe fails and therefore cannot
        // put an inventory back before this check.
        QVERIFY(!rig.inventory.inventories().contains(rig.host.id));
        QVERIFY(rig.inventory.inventories().contains(staging.id));
        // The new probe has to end before the rig goes away.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.inventory.isProbing(rig.host.id) && rig.metrics.inFlight().isEmpty(), 60000);
    }

    // What a CPU drill-down brings, read by a stand-in for ssh: the processes section lists
    // its CPU and memory lists as they come ("—" for a figure that is not one), and the raw
    // output lists its sections by name.
    void processesAndRawOutputShowTheProbedSections()
    {
        QTemporaryDir dir;
        QFile script(dir.filePath(u"ssh"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script ignores its arguments and prints fixed output, so nothing connects to the
        // host. The quotes around OUT keep the shell from expanding the text. Lines starting with
        // __DD__ open the sections that the parser separates.
        script.write("#!/bin/sh\n"
                     "cat <<'OUT'\n"
                     "__DD__CPU_PROCS\n"
                     "USER PID %CPU %MEM VSZ RSS TTY STAT START TIME COMMAND\n"
                     "root 1 n/a 0.1 1000 - ? Ss 10:00 0:01 /sbin/init\n"
                     "__DD__MEM_PROCS\n"
                     "USER PID %CPU %MEM VSZ RSS TTY STAT START TIME COMMAND\n"
                     "app 42 1.0 12.5 1000 2048 ? S 10:00 0:01 /usr/bin/java -jar app.jar\n"
                     "__DD__CPU_LOAD\n"
                     "0.10 0.20 0.30\n"
                     "__DD__CPU_INFO\n"
                     "Model name: <b>EPYC</b>\n"
                     "__DD__END\n"
                     "OUT\n");
        // Closing writes the text out, and it has to come first: a file still open for writing
        // cannot be run on Linux.
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        HostProbeEnvironment env;
        // The service runs this program in place of the ssh client.
        env.program = script.fileName();
        DashboardDrilldownService drilldowns(env);

        Rig rig;
        test::RefusingLoopbackPort refusing;
        rig.host.host = u"127.0.0.1"_s;
        rig.host.port = refusing.port();
        HostDashboardContext context = rig.context();
        context.drilldowns = &drilldowns;
        HostDashboardWorkspaceView view(rig.tab(DashboardSection::processes), context);
        view.resize(1000, 650);
        view.show();

        // Reads a table back through its layouts, one list per row with the header first. A table
        // that does not exist gives an empty list, so the comparison fails with readable output
        // instead of crashing.
        const auto cells = [&view](const QString &table) {
            QList<QStringList> lines;
            auto *frame = view.findChild<QWidget *>(table);
            for (int i = 0; frame && i < frame->layout()->count(); ++i) {
                QStringList line;
                QWidget *row = frame->layout()->itemAt(i)->widget();
                for (int j = 0; j < row->layout()->count(); ++j)
                    line << qobject_cast<QLabel *>(row->layout()->itemAt(j)->widget())->text();
                lines << line;
            }
            return lines;
        };
        // The memory table comes from the second list of the output, so once it exists the CPU
        // table can be read as well.
        QTRY_VERIFY_WITH_TIMEOUT(view.findChild<QWidget *>(u"memoryProcessTable"_s), 20000);
        // "n/a" and "-" are not numbers and become dashes, and /sbin/init is cut to its file name.
        QCOMPARE(cells(u"processTable"_s),
                 (QList<QStringList>{{u"PID"_s, u"User"_s, u"Command"_s, u"CPU %"_s, u"Mem"_s, u"RSS"_s},
                                     {u"1"_s, u"root"_s, u"init"_s, u"\u2014"_s, u"0.1"_s, u"\u2014"_s}}));
        // The resident size is read in KB, 2048 / 1024 = 2 MB. The command loses both its path and
        // its arguments, and this table puts the memory share under "MEM %" too.
        QCOMPARE(cells(u"memoryProcessTable"_s),
                 (QList<QStringList>{{u"PID"_s, u"User"_s, u"Command"_s, u"MEM %"_s, u"Mem"_s, u"RSS"_s},
                                     {u"42"_s, u"app"_s, u"java"_s, u"12.5"_s, u"12.5"_s, u"2 MB"_s}}));
        QStringList titles;
        for (QLabel *label : view.findChildren<QLabel *>(u"monitoringSectionTitle"_s))
            titles << label->text();
        QCOMPARE(titles, (QStringList{u"TOP CPU PROCESSES"_s, u"TOP MEMORY PROCESSES"_s}));
        // Process cells and raw output are light text (#E8E8E8 at 80 %), not left black by a
        // colour the label cannot read.
        QColor light(u"#E8E8E8"_s);
        light.setAlphaF(0.8f);
        const auto drawnIn = [](const QLabel *label) { return label->palette().color(QPalette::WindowText); };
        // Row 0 is the header, so the first process is at index 1.
        const QWidget *firstRow = view.findChild<QWidget *>(u"processTable"_s)->layout()->itemAt(1)->widget();
        for (int j = 0; j < firstRow->layout()->count(); ++j)
            QCOMPARE(drawnIn(qobject_cast<QLabel *>(firstRow->layout()->itemAt(j)->widget())), light);
        test::saveShot(view, u"dashboard-processes-memory"_s);

        // The raw section shows the same probe's output, so no second run is awaited.
        button(view, u"sectionTab-raw"_s)->click();
        QStringList names;
        for (QLabel *label : view.findChildren<QLabel *>(u"rawSectionName"_s))
            names << label->text();
        // The names are listed alphabetically, not in the order the script printed them, and the
        // closing END marker is not a section.
        QCOMPARE(names, (QStringList{u"CPU_INFO"_s, u"CPU_LOAD"_s, u"CPU_PROCS"_s, u"MEM_PROCS"_s}));
        // Fetched after the switch to the raw section, because the labels looked for belong to it.
        const QList<QLabel *> labels = view.findChildren<QLabel *>();
        const auto rawText = std::ranges::find_if(labels, [](const QLabel *l) { return l->text() == u"0.10 0.20 0.30"_s; });
        QVERIFY(rawText != labels.end());
        QCOMPARE(drawnIn(*rawText), light);
        // Output that looks like markup is shown as it came, tags and all.
        const auto tagged =
            std::ranges::find_if(labels, [](const QLabel *l) { return l->text() == u"Model name: <b>EPYC</b>"_s; });
        QVERIFY(tagged != labels.end());
        QCOMPARE((*tagged)->textFormat(), Qt::PlainText);
        test::saveShot(view, u"dashboard-raw-output"_s);
    }

    // The sheet opens on "Checking…"; a second check clears the first report.
    void healthCheck()
    {
        Rig rig;
        HostDashboardWorkspaceView view(rig.tab(), rig.context());
        // The sheet is there as soon as the click returns, with the check still running, and the
        // button is blocked so that two checks cannot overlap.
        button(view, u"Health Check"_s)->click();
        QVERIFY(view.isShowingHealthCheck());
        QVERIFY(view.isRunningHealthCheck());
        QVERIFY(!button(view, u"Health Check"_s)->isEnabled());
        auto *sheet = view.findChild<HealthCheckSheet *>();
        QVERIFY(sheet);
        QVERIFY(sheet->bodyLines().join(u'\n').contains(u"Checking\u2026"_s));
        QTRY_VERIFY(!view.isRunningHealthCheck());
        QVERIFY(view.healthReport().has_value());
        QVERIFY(button(view, u"Health Check"_s)->isEnabled());

        // Closes the sheet through its slot, called by name. The report outlives the sheet and is
        // cleared by the next check, not by closing.
        QMetaObject::invokeMethod(sheet, "reject");
        QVERIFY(!view.isShowingHealthCheck());
        QVERIFY(view.healthReport().has_value());
        button(view, u"Health Check"_s)->click();
        QVERIFY(!view.healthReport().has_value());
        QVERIFY(view.isRunningHealthCheck());
        // Waits for the second check, so that none is running when the view is destroyed.
        QTRY_VERIFY(view.healthReport().has_value());
    }
};

// Registers the class with the test runner. The moc output is included after it because a class
// with Q_OBJECT that is defined in a source file needs its meta-object code compiled in the same
// place.
OBRE_TEST(HostDashboardTest)
#include "HostDashboardTest.moc"
