/*
 * Drives the dashboard widget end to end against a local ssh server. The setup slot starts the
 * server and records its host key, and the test then builds the real services on one shared ssh
 * environment and hands them to the view through a context. Showing the view triggers the first
 * probes; clicks then lead through the processes and raw sections. The steps build on each other:
 * the counts in the raw section hold only because the processes section has already fetched the
 * CPU data.
 */
#include "SshdFixture.h"
#include "TestExpected.h"
#include "TestRegistry.h"
#include "monitoring/IssuesStore.h"
#include "model/KnownHosts.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/ui/dashboard/DashboardMetricCard.h"
#include "monitoring/ui/dashboard/HostDashboardWorkspaceView.h"
#include "platform/UserDefaults.h"

#include <QFontInfo>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// Milliseconds, so two minutes. The QTRY macros return as soon as their condition holds, and a
// quick host never waits this long.
constexpr int dashboardDeadline = 120000; // only catches a hang

// Collects the text of each label below the view, hidden ones included, as it is at this moment.
// Callers must ask again after a change, and button texts are not part of it.
QStringList shownTexts(QWidget &view)
{
    QStringList texts;
    for (QLabel *label : view.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

} // namespace

// The dashboard of a real host: sshd on 127.0.0.1, the real probes, the real services.
class HostDashboardSshdTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SshdFixture> m_sshd;

private slots:
    void initTestCase()
    {
        m_sshd = std::make_unique<test::SshdFixture>();
        const auto started = m_sshd->start();
        QVERIFY2(started, test::errorText(started));
        // The host key has to be on file before the first probe connects. Append mode keeps
        // entries that are already there, and leaving the function closes the file, which flushes
        // the line to disk.
        QFile knownHosts(appKnownHostsPath());
        QVERIFY(knownHosts.open(QIODevice::Append));
        knownHosts.write(m_sshd->knownHostsLine().toUtf8() + '\n');
    }

    // Releases the server once the tests have run, not only when the test object itself is
    // destroyed.
    void cleanupTestCase() { m_sshd.reset(); }

    void probedHostShowsItsData()
    {
        HostProbeEnvironment env;
        // Cuts ssh off from the machine's own setup: no user or system configuration, no global
        // known hosts, no agent, and only the fixture's key is offered. Without this the login
        // would depend on who runs the test. Each option and its value are separate list items.
        env.leadingOptions = {u"-F"_s, u"/dev/null"_s, u"-o"_s, u"GlobalKnownHostsFile=/dev/null"_s, u"-o"_s,
                              u"IdentityAgent=none"_s, u"-i"_s, m_sshd->clientKeyPath(), u"-o"_s, u"IdentitiesOnly=yes"_s};
        // Declared ahead of the defaults and services that use its paths, so the folder is removed
        // only after they are gone.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.ini"_s));
        IssuesStore issues(defaults);
        HostInventoryService inventory(dir.filePath(u"inventory.json"_s), env);
        HostMetricsService metrics(env);
        DashboardDrilldownService drilldowns(env);

        Session host;
        host.name = u"fixture"_s;
        host.host = m_sshd->host();
        host.port = m_sshd->port();
        host.username = m_sshd->userName();
        host.environment = EnvironmentID::dev;
        WorkspaceTab tab;
        tab.session = host;
        tab.data = DashboardTabData{};

        // The callback in the context holds this list by reference, and the context points at the
        // services above. All of them are declared before the view, so they outlive it.
        QList<DashboardSection> stored;
        HostDashboardContext context;
        context.inventory = &inventory;
        context.metrics = &metrics;
        context.drilldowns = &drilldowns;
        context.issues = &issues;
        context.storeSection = [&stored](DashboardSection s) { stored << s; };
        HostDashboardWorkspaceView view(tab, context);
        view.resize(1180, 760);
        view.show(); // coming on screen asks for the inventory and a reading

        // The text names both the probe and the metrics, so matching it waits for the two results
        // together. The macro keeps the event loop running meanwhile, which the probes need to
        // report back.
        QTRY_COMPARE_WITH_TIMEOUT(view.statusText(), u"Probed just now \u00B7 Metrics just now"_s, dashboardDeadline);
        QVERIFY(!view.isProbing());
        const QString cpu = view.findChild<DashboardMetricCard *>(u"metricCard-CPU"_s)->data().valueText;
        QVERIFY2(cpu.endsWith(u'%'), qPrintable(cpu));
        QVERIFY(view.findChild<DashboardMetricCard *>(u"metricCard-RAM"_s)->data().fraction.has_value());
        const QStringList texts = shownTexts(view);
        QVERIFY(texts.contains(u"SYSTEM"_s));
        QVERIFY(texts.contains(u"Kernel"_s));
        // The server runs on this very machine, so the kernel version fetched over ssh must equal
        // the local one.
        QVERIFY(texts.contains(QSysInfo::kernelVersion()));
        // Unset means an empty string, and then no screenshots are written.
        const QString shots = qEnvironmentVariable("OBRE_SHOTS_DIR");
        QCoreApplication::sendPostedEvents(); // lay out what the last change added
        if (!shots.isEmpty())
            view.grab().save(shots + u"/dashboard-overview.png"_s);

        // The processes section probes the CPU drill-down and lists the host's processes.
        view.findChild<QPushButton *>(u"sectionTab-processes"_s)->click();
        // Exactly one entry: opening the dashboard stored nothing, and the click stores its
        // section at once, without waiting for the probe.
        QCOMPARE(stored, QList{DashboardSection::processes});
        QTRY_VERIFY_WITH_TIMEOUT(shownTexts(view).contains(u"TOP CPU PROCESSES"_s), dashboardDeadline);
        QVERIFY(shownTexts(view).contains(u"CPU %"_s));
        QWidget *table = view.findChild<QWidget *>(u"processTable"_s);
        QVERIFY(table);
        int rows = 0;
        // A label counts when its tooltip parses as a positive number. "1234" adds one, while a
        // command name turns into 0 and adds nothing.
        for (QLabel *cell : table->findChildren<QLabel *>())
            rows += !cell->toolTip().isEmpty() && cell->toolTip().toInt() > 0; // the PID cells
        QVERIFY(rows > 0);
        QCoreApplication::sendPostedEvents(); // lay out what the last change added
        if (!shots.isEmpty())
            view.grab().save(shots + u"/dashboard-processes.png"_s);

        // The raw output shows what the CPU probe brought, the other kinds offer a probe.
        view.findChild<QPushButton *>(u"sectionTab-raw"_s)->click();
        QVERIFY(shownTexts(view).contains(u"CPU_PROCS"_s));
        // The CPU output is there from the processes step, so four other kinds are still empty.
        QCOMPARE(shownTexts(view).count(u"No data collected yet."_s), 4);
        // The raw text and the probe buttons in the window's pixels: 11 and 10.
        for (QLabel *label : view.findChildren<QLabel *>())
            if (label->text().contains(u"%CPU"_s))
                QCOMPARE(QFontInfo(label->font()).pixelSize(), 11);
        // QFontInfo reports the font really in use, not merely the one requested.
        QCOMPARE(QFontInfo(view.findChild<QPushButton *>(u"rawProbe-ram"_s)->font()).pixelSize(), 10);
        // Probing memory fills one of the four empty kinds, so the count below must fall to three.
        view.findChild<QPushButton *>(u"rawProbe-ram"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts(view).count(u"No data collected yet."_s), 3, dashboardDeadline);
        QCoreApplication::sendPostedEvents(); // lay out what the last change added
        if (!shots.isEmpty())
            view.grab().save(shots + u"/dashboard-raw.png"_s);
    }
};

OBRE_TEST(HostDashboardSshdTest)
#include "HostDashboardSshdTest.moc"
