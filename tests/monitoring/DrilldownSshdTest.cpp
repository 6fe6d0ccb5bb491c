#include "FreePort.h"
#include "RunProgram.h"
#include "SaveShot.h"
#include "SshdFixture.h"
#include "TestExpected.h"
#include "TestRegistry.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/drilldown/CpuMemoryParsers.h"
#include "monitoring/ui/HostProbeSections.h"
#include "monitoring/ui/drilldown/DiskUsageScanSection.h"
#include "monitoring/ui/drilldown/DrilldownPage.h"
#include "platform/ui/HoverHighlight.h"
#include "monitoring/ui/drilldown/DrilldownSectionContent.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

constexpr int drillDeadline = 120000; // only catches a hang

QStringList drillLabelTexts(QWidget *root)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            out.append(label->text());
    return out;
}

// A picture on the window's dark background, as the pages sit in the application.
void darkShot(QWidget &widget, const QString &name)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(0x19, 0x1A, 0x1B));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
    test::saveShot(widget, name);
}

bool drillShowing(QWidget *root, const char *name)
{
    QWidget *widget = root->findChild<QWidget *>(QString::fromLatin1(name));
    return widget && widget->isVisible();
}

} // namespace

// The drill-down section host and the disk usage scan against a real sshd on 127.0.0.1
// whose PATH holds a du that records its arguments, answers the top-level scan as du
// does (a walk of this machine's / or /var/lib/docker would take minutes), fails for any
// other folder, and hangs while a flag file exists.
class DrilldownSshdTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SshdFixture> m_sshd;
    QString m_tools;

    QString duLog() const { return m_tools + QStringLiteral("/du.log"); }
    QString hangFlag() const { return m_tools + QStringLiteral("/hang"); }
    QString manyFlag() const { return m_tools + QStringLiteral("/many"); }

    HostProbeEnvironment environment() const
    {
        HostProbeEnvironment env;
        env.leadingOptions = {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                              QStringLiteral("GlobalKnownHostsFile=/dev/null"), QStringLiteral("-o"),
                              QStringLiteral("IdentityAgent=none"), QStringLiteral("-i"), m_sshd->clientKeyPath(),
                              QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes")};
        env.knownHostsPath = m_sshd->knownHostsPath();
        return env;
    }

    Session session() const
    {
        Session s;
        s.name = QStringLiteral("fixture");
        s.host = m_sshd->host();
        s.port = m_sshd->port();
        s.username = m_sshd->userName();
        s.type = SessionType::ssh;
        return s;
    }

    static void click(QWidget *root, const char *name)
    {
        auto *button = root->findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY2(button && button->isVisible(), name);
        button->click();
    }

private slots:
    void initTestCase()
    {
        m_tools = test::makeTestFolder(QStringLiteral("drillbin"));
        QVERIFY(test::writeExecutable(m_tools + QStringLiteral("/du"),
                                      "#!/bin/sh\necho \"$*\" >> " + duLog().toUtf8() + "\n[ -e " + hangFlag().toUtf8()
                                          + " ] && exec sleep 300\n[ -e " + manyFlag().toUtf8()
                                          + " ] && { i=20; while [ $i -gt 0 ]; do printf '%dM\\t/d%d\\n' $i $i; "
                                            "i=$((i-1)); done; exit 0; }\n"
                                            "case \"$*\" in *d1*) printf '4.0K\\t/srv\\n1.2G\\t/usr\\n12K\\t/home\\n1.3G\\t/\\n';;\n"
                                            "*) exit 1;; esac\n"));
        m_sshd = std::make_unique<test::SshdFixture>(test::SshdFixture::Options{
            false, {QStringLiteral("SetEnv PATH=%1:/usr/local/bin:/usr/bin:/bin").arg(m_tools)}});
        const auto started = m_sshd->start();
        QVERIFY2(started, test::errorText(started));
    }

    void cleanupTestCase()
    {
        QFile::remove(hangFlag());
        QFile::remove(manyFlag());
        m_sshd.reset();
    }

    // Shown, the section probes at once and then shows the host's own lscpu model.
    void cpuPageShowsTheHostsProcessor()
    {
        const auto lscpu = test::runProgram(QStringLiteral("lscpu"), {});
        const LscpuInfo local = parseLscpu(QString::fromUtf8(lscpu.standardOutput).split(u'\n').mid(0, 30).join(u'\n'));
        const QString model = local.modelName ? cleanCPUModelName(*local.modelName) : QStringLiteral("Unknown");

        const Session host = session();
        DashboardDrilldownService service(environment());
        DrilldownSectionContent section(DashboardDrilldownKind::cpu, host, &service);
        section.resize(460, 900);
        section.show();
        QVERIFY(service.state(host, DashboardDrilldownKind::cpu).is(DrilldownState::Plain::probing));
        QVERIFY(drillShowing(&section, "drilldownProgress"));
        QVERIFY(drillLabelTexts(&section).contains(QStringLiteral("Probing CPU…")));
        QTRY_VERIFY_WITH_TIMEOUT(section.page() && section.page()->isVisible(), drillDeadline);
        QVERIFY2(drillLabelTexts(section.page()).contains(model), qPrintable(drillLabelTexts(section.page()).join(u'|')));
        darkShot(section, QStringLiteral("drilldown-section-cpu"));

        // Shown again, an available result stays and nothing is probed.
        section.hide();
        section.show();
        QVERIFY(service.state(host, DashboardDrilldownKind::cpu).is(DrilldownState::Plain::available));
    }

    // A port nothing listens on: the failure and "Retry", which probes again at once.
    void wrongPortOffersRetry()
    {
        Session host = session();
        host.port = test::freeLoopbackPort();
        DashboardDrilldownService service(environment());
        DrilldownSectionContent section(DashboardDrilldownKind::ram, host, &service);
        section.resize(460, 400);
        section.show();
        QTRY_VERIFY_WITH_TIMEOUT(drillShowing(&section, "drilldownFailure"), drillDeadline);
        const auto *failure = section.findChild<QLabel *>(QStringLiteral("drilldownFailureText"));
        // The service's message word for word: ssh's own error output says what went wrong.
        const DrilldownState failedState = service.state(host, DashboardDrilldownKind::ram);
        const auto *stored = std::get_if<DrilldownState::Failed>(&failedState.value);
        QVERIFY(stored && !stored->message.isEmpty());
        QCOMPARE(failure->text(), stored->message);
        // The warning sign above the message, at the message's scale of 20.
        const auto signs = section.findChild<QWidget *>(QStringLiteral("drilldownFailure"))->findChildren<QLabel *>();
        const auto sign = std::ranges::find_if(signs, [](const QLabel *l) { return !l->pixmap().isNull(); });
        QVERIFY(sign != signs.end());
        QCOMPARE((*sign)->pixmap().deviceIndependentSize(), QSizeF(20, 20));
        darkShot(section, QStringLiteral("drilldown-section-failure"));
        QVERIFY(section.findChild<QPushButton *>(QStringLiteral("drilldownRetry"))->findChild<HoverHighlight *>());
        click(&section, "drilldownRetry");
        QVERIFY(service.state(host, DashboardDrilldownKind::ram).is(DrilldownState::Plain::probing));
        QVERIFY(drillShowing(&section, "drilldownProgress"));
        QTRY_VERIFY_WITH_TIMEOUT(drillShowing(&section, "drilldownFailure"), drillDeadline);
        // Coming back to a failed section probes again without "Retry".
        section.hide();
        section.show();
        QVERIFY(service.state(host, DashboardDrilldownKind::ram).is(DrilldownState::Plain::probing));
        QTRY_VERIFY_WITH_TIMEOUT(drillShowing(&section, "drilldownFailure"), drillDeadline);
    }

    // The processes body over the CPU drill-down: "Fetching process list…" while it runs, the
    // host's own ps lines in their order once it is in, and for a host that does not answer
    // the message with "Retry", which brings the loading view back at once.
    void processesBodyFollowsTheCpuDrilldown()
    {
        const auto shownTexts = [](QWidget *body) {
            QStringList out;
            for (QLabel *label : body->findChildren<QLabel *>())
                out << label->text();
            return out;
        };
        const Session host = session();
        DashboardDrilldownService service(environment());
        askForHostProcesses(host, &service, false);
        std::unique_ptr<QWidget> body(makeHostProcessesSection(host, &service));
        QVERIFY(shownTexts(body.get()).contains(u"Fetching process list\u2026"_s));
        QTRY_VERIFY_WITH_TIMEOUT(
            service.state(host, DashboardDrilldownKind::cpu).is(DrilldownState::Plain::available), drillDeadline);
        const QList<ProcessUsageInfo> listed =
            parsePsAux(service.sections(host, DashboardDrilldownKind::cpu)->section(u"CPU_PROCS"_s).value_or(QString()));
        QVERIFY(!listed.isEmpty());
        body.reset(makeHostProcessesSection(host, &service));
        QVERIFY(shownTexts(body.get()).contains(u"TOP CPU PROCESSES"_s));
        QWidget *table = body->findChild<QWidget *>(u"processTable"_s);
        QVERIFY(table);
        QStringList pids;
        // The table's rows are its laid-out children (its outline layer is not a row).
        for (QWidget *row : table->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (QLayout *line = row->layout(); line && line->count() > 0)
                if (auto *first = qobject_cast<QLabel *>(line->itemAt(0)->widget()))
                    pids << first->text();
        QStringList expected{u"PID"_s};
        for (const ProcessUsageInfo &process : listed)
            expected << process.pid;
        QCOMPARE(pids, expected);

        Session silent = session();
        silent.port = test::freeLoopbackPort();
        askForHostProcesses(silent, &service, false);
        body.reset(makeHostProcessesSection(silent, &service));
        QVERIFY(shownTexts(body.get()).contains(u"Fetching process list\u2026"_s));
        QTRY_VERIFY_WITH_TIMEOUT(
            std::holds_alternative<DrilldownState::Failed>(service.state(silent, DashboardDrilldownKind::cpu).value),
            drillDeadline);
        const QString message = std::get<DrilldownState::Failed>(service.state(silent, DashboardDrilldownKind::cpu).value).message;
        // Drawn again, the body keeps the failure: only showing it anew or "Retry" probes again.
        body.reset(makeHostProcessesSection(silent, &service));
        QVERIFY(std::holds_alternative<DrilldownState::Failed>(service.state(silent, DashboardDrilldownKind::cpu).value));
        QVERIFY(!message.isEmpty());
        QVERIFY(shownTexts(body.get()).contains(message));
        auto *retry = body->findChild<QPushButton *>(u"processesRetry"_s);
        QVERIFY(retry);
        QCOMPARE(retry->text(), u"Retry"_s);
        retry->click();
        QVERIFY(service.state(silent, DashboardDrilldownKind::cpu).is(DrilldownState::Plain::probing));
        body.reset(makeHostProcessesSection(silent, &service));
        QVERIFY(shownTexts(body.get()).contains(u"Fetching process list\u2026"_s));
        QTRY_VERIFY_WITH_TIMEOUT(
            std::holds_alternative<DrilldownState::Failed>(service.state(silent, DashboardDrilldownKind::cpu).value),
            drillDeadline);
    }

    // A session the service does not probe says so instead of drillShowing progress for ever.
    void nonSshSessionIsNotProbed()
    {
        Session local = session();
        local.type = SessionType::local;
        DashboardDrilldownService service(environment());
        DrilldownSectionContent section(DashboardDrilldownKind::gpu, local, &service);
        section.resize(460, 300);
        section.show();
        QVERIFY(drillShowing(&section, "drilldownUnsupported"));
        QVERIFY(drillLabelTexts(&section).contains(QStringLiteral("GPU drill-down not available for this session")));
        QVERIFY(service.state(local, DashboardDrilldownKind::gpu).is(DrilldownState::Plain::idle));
        darkShot(section, QStringLiteral("drilldown-section-unsupported"));
    }

    // The scan stays on the root filesystem, ends on its time-out or on "Cancel", and
    // offers "Re-scan" after every end.
    void diskUsageScan()
    {
        QFile::remove(duLog());
        DashboardDrilldownService service(environment());
        const Session host = session();
        DiskUsageScanSection section(host, &service);
        section.resize(460, 500);
        section.show();
        QVERIFY(drillLabelTexts(&section).contains(QStringLiteral("du -xhd1 /")));

        click(&section, "diskUsageScan");
        QVERIFY2(drillLabelTexts(&section).contains(QStringLiteral("Scanning…")), qPrintable(drillLabelTexts(&section).join(u'|')));
        QTRY_VERIFY_WITH_TIMEOUT(drillShowing(&section, "diskUsageRescan"), drillDeadline);
        QVERIFY2(service.duStates().value(host.id).is(DrilldownState::Plain::available),
                 qPrintable(drillLabelTexts(&section).join(u'|')));
        // Largest first; du's own total of "/" is no entry.
        QStringList bars;
        for (QWidget *bar : section.findChildren<QWidget *>(QStringLiteral("ddBarRow")))
            bars.append(bar->findChild<QLabel *>(QStringLiteral("ddBarLabel"))->text());
        QCOMPARE(bars, (QStringList{QStringLiteral("/usr"), QStringLiteral("/home"), QStringLiteral("/srv")}));
        darkShot(section, QStringLiteral("drilldown-scan-result"));
        QFile log(duLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY2(log.readAll().split('\n').first().startsWith("-xhd1 /"), "du crosses filesystems");

        click(&section, "diskUsageRescan");
        QVERIFY(!service.duStates().contains(host.id));
        QVERIFY(drillShowing(&section, "diskUsageScan"));

        // Twenty entries: the fifteen largest get bars.
        QFile many(manyFlag());
        QVERIFY(many.open(QIODevice::WriteOnly));
        many.close();
        click(&section, "diskUsageScan");
        QTRY_VERIFY_WITH_TIMEOUT(drillShowing(&section, "diskUsageRescan"), drillDeadline);
        bars.clear();
        for (QWidget *bar : section.findChildren<QWidget *>(QStringLiteral("ddBarRow")))
            bars.append(bar->findChild<QLabel *>(QStringLiteral("ddBarLabel"))->text());
        QCOMPARE(bars.size(), 15);
        QCOMPARE(bars.first(), QStringLiteral("/d20"));
        QCOMPARE(bars.last(), QStringLiteral("/d6"));
        QFile::remove(manyFlag());
        click(&section, "diskUsageRescan");

        // A du that never ends (a hung network mount) is stopped by the time-out: long
        // enough for a login on a loaded machine, short against a hung du.
        QFile flag(hangFlag());
        QVERIFY(flag.open(QIODevice::WriteOnly));
        flag.close();
        HostProbeEnvironment shortLimit = environment();
        shortLimit.diskUsageTimeout = std::chrono::seconds(15);
        DashboardDrilldownService limited(shortLimit);
        DiskUsageScanSection hung(host, &limited);
        hung.resize(460, 300);
        hung.show();
        click(&hung, "diskUsageScan");
        QTRY_VERIFY_WITH_TIMEOUT(drillShowing(&hung, "diskUsageRescan"), drillDeadline);
        QVERIFY2(drillLabelTexts(&hung).contains(QStringLiteral("Scan failed: The probe did not finish within 15 s and was stopped.")),
                 qPrintable(drillLabelTexts(&hung).join(u'|')));
        darkShot(hung, QStringLiteral("drilldown-scan-timeout"));

        // "Cancel" ends it at once.
        click(&section, "diskUsageScan");
        darkShot(section, QStringLiteral("drilldown-scan-running"));
        click(&section, "diskUsageCancel");
        QVERIFY(drillLabelTexts(&section).contains(QStringLiteral("Scan cancelled")));
        QVERIFY(drillShowing(&section, "diskUsageRescan"));
        QFile::remove(hangFlag());
        click(&section, "diskUsageRescan");
        QVERIFY(drillShowing(&section, "diskUsageScan"));
    }
};

OBRE_TEST(DrilldownSshdTest)
#include "DrilldownSshdTest.moc"
