/*
 * Runs the inventory, metrics and drill-down services over real ssh connections to a test server
 * and checks their states, console lines and cache. Before the first test the fake tools are
 * written, the locale is compiled and the server is started with both in its login environment;
 * then its host key is added to the application's known hosts. Tests build their own services and
 * sessions but share the server and the tools' flag file, so a test that makes the tools hang has
 * to clear the flag again. Probes finish in the event loop, which is why a check on a result first
 * waits until the probe is no longer in flight.
 */
#include "ConsoleLines.h"
#include "RunProgram.h"
#include "SshdFixture.h"
#include "TestExpected.h"
#include "TestRegistry.h"
#include "FreePort.h"
#include "model/KnownHosts.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/HostHealth.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/ProbeScripts.h"
#include "monitoring/drilldown/DiskGpuThermalParsers.h"
#include "platform/ProcessRunner.h"
#include "terminal/TerminalLaunch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace obre;

namespace {

// In milliseconds. Two minutes exceed the 60 seconds rawOutput allows a run and the 2 seconds
// hangingTool sets, so a run's own time-out is reported before the wait gives up.
constexpr int deadline = 120000; // only catches a hang

// The fake tools on the fixture's PATH. The IPMI tool and lspci hang while the flag file
// exists (a stuck sensor bus, a dead mount).
struct FakeTools {
    QString folder;
    // Only its existence counts, not its content. The path is written into the scripts, so it has
    // to be set before they are.
    QString hangFlag;

    // Stops at the first script that can't be written and returns false.
    bool write()
    {
        folder = test::makeTestFolder(QStringLiteral("fakebin"));
        hangFlag = folder + QStringLiteral("/hang");
        // exec replaces the script's shell with sleep, so no shell stays behind waiting for it.
        // Without the flag the test simply fails and the script goes on to its echo.
        const QByteArray hang = "[ -e " + hangFlag.toUtf8() + " ] && exec sleep 300\n";
        // The case matches all arguments joined by blanks, so the query's field list picks the
        // answer, and any other call gets the version line. In the sensors script the doubled
        // backslashes leave the escapes to the shell's printf, where octal 302 260 are the two
        // UTF-8 bytes of the degree sign.
        return test::writeExecutable(folder + QStringLiteral("/nvidia-smi"),
                                     "#!/bin/sh\ncase \"$*\" in\n"
                                     "*utilization.gpu,memory.used,memory.total,driver_version*) echo '37, 1024, 8192, 535.104.05';;\n"
                                     "*index,name,temperature.gpu,fan.speed*) echo '0, NVIDIA A100, 54, 30 %';;\n"
                                     "*) echo 'NVIDIA-SMI 535.104.05';;\nesac\n")
            && test::writeExecutable(folder + QStringLiteral("/sensors"),
                                     "#!/bin/sh\nprintf 'coretemp-isa-0000\\nCore 0:        +45.0\\302\\260C\\n'\n")
            && test::writeExecutable(folder + QStringLiteral("/lspci"),
                                     "#!/bin/sh\n" + hang
                                         + "echo '01:00.0 3D controller: NVIDIA Corporation GA100 [A100 PCIe 40GB]'\n")
            && test::writeExecutable(folder + QStringLiteral("/ipmitool"),
                                     "#!/bin/sh\n" + hang + "echo 'CPU Temp | 30h | ok | 3.1 | 42 degrees C'\n");
    }
    // A tool looks at the flag once, when it starts. Clearing it lets later calls answer but
    // doesn't wake one that already sleeps; that one ends by itself after 300 seconds.
    void setHanging(bool on) const
    {
        if (on) {
            QFile flag(hangFlag);
            flag.open(QIODevice::WriteOnly);
        } else {
            QFile::remove(hangFlag);
        }
    }
};

// A locale with decimal commas, compiled into a folder of the test home: the fixture's
// logins get it, as on a host set up for German.
QString commaLocaleFolder()
{
    // The compiled folder's existence decides, not localedef's exit status. An empty result means
    // there is no such locale, and initTestCase() then leaves the server's logins without it.
    const QString folder = test::makeTestFolder(QStringLiteral("locale"));
    const auto made = test::runProgram(QStringLiteral("localedef"),
                                       {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                        QStringLiteral("UTF-8"), folder + QStringLiteral("/de_DE.UTF-8")});
    return QFileInfo::exists(folder + QStringLiteral("/de_DE.UTF-8")) ? folder : QString();
}

// An ended process keeps its /proc entry until its parent has waited for it, so false means ended
// and collected. Tests therefore poll for it instead of checking once.
bool alive(qint64 pid)
{
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

// The probes against a real sshd on 127.0.0.1: real /proc, df and lscpu, fake GPU, sensor
// and IPMI tools, a host whose logins default to a decimal-comma locale, a password-only
// account, a refused port and a host key the application doesn't know.
class HostProbeSshdTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SshdFixture> m_sshd;
    FakeTools m_tools;
    // Empty when the locale couldn't be compiled; the tests then still run, but without decimal
    // commas on the host's side.
    QString m_localeFolder;

    // ssh options that cut the run off from the machine's own setup. With a key, only the
    // fixture's key is offered; without one, public keys are off altogether, so a prompt-free
    // login can succeed only through a connection that already exists.
    HostProbeEnvironment environment(bool withKey = true) const
    {
        HostProbeEnvironment env;
        // The empty configuration and global host list keep local settings out, and
        // IdentityAgent=none stops a key in the developer's agent from letting a login in that
        // should fail.
        env.leadingOptions = {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                              QStringLiteral("GlobalKnownHostsFile=/dev/null"), QStringLiteral("-o"),
                              QStringLiteral("IdentityAgent=none")};
        if (withKey)
            env.leadingOptions << QStringLiteral("-i") << m_sshd->clientKeyPath() << QStringLiteral("-o")
                               << QStringLiteral("IdentitiesOnly=yes");
        else
            env.leadingOptions << QStringLiteral("-o") << QStringLiteral("PubkeyAuthentication=no");
        return env;
    }

    // The id is left as Session sets it. staleResultsNeverLand() relies on two calls for the same
    // user giving different ids.
    Session session(const QString &user, EnvironmentID environment = EnvironmentID::dev) const
    {
        Session s;
        s.name = QStringLiteral("fixture");
        s.host = m_sshd->host();
        s.port = m_sshd->port();
        s.username = user;
        s.environment = environment;
        return s;
    }

    // One run of a script with its raw output, for the parser fixtures.
    QString rawOutput(HostProbeKind kind, const QString &script)
    {
        // Declared before the run, whose callback writes to it, so it is destroyed after the run.
        std::optional<HostProbeOutcome> outcome;
        // The parser hands the text on unchanged, wrapped in std::any, which is why the cast below
        // has to name QString.
        HostProbeRun run(kind, session(m_sshd->userName()), script, std::chrono::seconds(60), environment(),
                         [](const QString &out) { return std::any(out); },
                         [&](HostProbeOutcome o) { outcome = std::move(o); });
        run.start();
        // The order matters: outcome is only dereferenced once the wait has seen a value. A failed
        // or unfinished run gives a null string.
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, deadline) || outcome->failure)
            return {};
        return std::any_cast<QString>(outcome->parsed);
    }

private slots:
    void initTestCase()
    {
        // Tools and locale come first because their folders go into the server's configuration,
        // which has to be complete before start().
        QVERIFY(m_tools.write());
        m_localeFolder = commaLocaleFolder();
        // The fake folder leads the PATH, so its tools win over real ones of the same name. With
        // folders /t/fakebin and /t/locale the line reads SetEnv
        // PATH=/t/fakebin:/usr/local/bin:/usr/bin:/bin LOCPATH=/t/locale LC_ALL=de_DE.UTF-8;
        // LOCPATH is where the C library looks for the compiled locale.
        QString setEnv = QStringLiteral("SetEnv PATH=%1:/usr/local/bin:/usr/bin:/bin").arg(m_tools.folder);
        if (!m_localeFolder.isEmpty())
            setEnv += QStringLiteral(" LOCPATH=%1 LC_ALL=de_DE.UTF-8").arg(m_localeFolder);
        m_sshd = std::make_unique<test::SshdFixture>(test::SshdFixture::Options{true, {setEnv}});
        const auto started = m_sshd->start();
        QVERIFY2(started, test::errorText(started));
        // Probes run with strict host key checking, so without this line each of them would be
        // refused. It is appended, which keeps entries already there, and it reaches the disk at
        // the latest when the file object is destroyed at the end of this function.
        QFile knownHosts(appKnownHostsPath());
        QVERIFY(knownHosts.open(QIODevice::Append));
        knownHosts.write(m_sshd->knownHostsLine().toUtf8() + '\n');
    }

    void cleanupTestCase()
    {
        // A failed check leaves its test at once, perhaps with the flag still set, so it is
        // cleared here whatever happened before.
        m_tools.setHanging(false);
        m_sshd.reset();
    }

    // A key-auth account: inventory, metrics and drill-downs from the real system and the
    // fake tools, read in the C locale although the host's logins use decimal commas.
    void keyAccount()
    {
        // The parser fixtures are captured from here when asked.
        const QString captureTo = qEnvironmentVariable("OBRE_CAPTURE_PROBE_FIXTURES");
        if (!captureTo.isEmpty()) {
            // A failed QVERIFY in here returns from the lambda only: the test counts as failed,
            // but the remaining captures still run.
            const auto save = [&](const QString &name, const QByteArray &bytes) {
                QFile f(captureTo + QLatin1Char('/') + name);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(bytes);
            };
            save(QStringLiteral("inventory-linux.txt"), rawOutput(HostProbeKind::inventory, ProbeScripts::inventory()).toUtf8());
            save(QStringLiteral("metrics-linux.txt"), rawOutput(HostProbeKind::metrics, ProbeScripts::metrics()).toUtf8());
            save(QStringLiteral("drilldown-cpu.txt"), rawOutput(HostProbeKind::drilldown, ProbeScripts::drilldownCpu()).toUtf8());
            save(QStringLiteral("drilldown-thermals.txt"),
                 rawOutput(HostProbeKind::drilldown, ProbeScripts::drilldownThermals()).toUtf8());
            // The same script as the host's own locale prints it.
            save(QStringLiteral("metrics-comma.txt"), m_sshd->runSsh({ProbeScripts::metrics()}).standardOutput);
        }
        // The file doesn't exist yet, so the inventory can only come from the probe, and its size
        // below shows that the result was saved.
        const QString cache = test::makeTestFolder(QStringLiteral("inv")) + QStringLiteral("/inventory_cache.json");
        HostInventoryService inventory(cache, environment());
        const Session host = session(m_sshd->userName());
        inventory.probe(host);
        QTRY_VERIFY_WITH_TIMEOUT(!inventory.isProbing(host.id), deadline);
        const InventoryProbeState state = inventory.state(host.id);
        const HostInventory *inv = state.inventory();
        QVERIFY2(inv, qPrintable(state.failure().value_or(QString())));
        QCOMPARE(inv->osFamily, HostOSFamily::linux);
        QVERIFY(inv->kernel && inv->architecture && inv->cpuModel && inv->cpuCores && inv->ramGB);
        // What the fake lspci prints after the slot and the device class: "01:00.0 3D controller:
        // " is cut off.
        QCOMPARE(inv->gpuModel.value_or(QString()), QStringLiteral("NVIDIA Corporation GA100 [A100 PCIe 40GB]"));
        // The one comma is the summary's own separator. A size printed with a decimal comma, such
        // as 1,8T, would add another.
        QVERIFY2(inv->diskSummary && inv->diskSummary->count(QLatin1Char(',')) == 1, qPrintable(*inv->diskSummary));
        QVERIFY(QFile(cache).size() > 0);
        QVERIFY(test::consoleTexts().contains(QStringLiteral("Host probe 'fixture': %1 [%2]")
                                                  .arg(inv->osSummary(), *inv->architecture)));

        HostMetricsService metrics(environment());
        // The first call starts the probe and returns true. The second, although quiet, is refused
        // because one is in flight for this host, which is also why only one sample is in the
        // history below.
        QVERIFY(metrics.beginProbe(host, false));
        QVERIFY(!metrics.beginProbe(host, true));
        QTRY_VERIFY_WITH_TIMEOUT(metrics.inFlight().isEmpty(), deadline);
        const HostRuntimeMetrics *m = metrics.metrics(host.id);
        QVERIFY2(m, qPrintable(metrics.state(host.id).failure().value_or(QString())));
        QVERIFY(m->cpuUsagePercent && m->ramPercent() && m->diskPercent() && m->loadAverage);
        QVERIFY2(!m->topProcesses.isEmpty(), "top processes unreadable: not in the C locale");
        // The fake tool answered "37, 1024, 8192, 535.104.05": the first field is the utilization
        // and the last the driver version. The fallback of -1 tells a missing reading from a real
        // 0.
        const auto *smi = std::get_if<GpuInfo::SmiAvailable>(&m->gpuInfo.value);
        QVERIFY(smi);
        QCOMPARE(smi->utilPct.value_or(-1), 37.0);
        QCOMPARE(smi->driverVersion.value_or(QString()), QStringLiteral("535.104.05"));
        QCOMPARE(metrics.histories().value(host.id).samples.size(), 1);
        QVERIFY(!metrics.failureCause(host.id));

        DashboardDrilldownService drilldowns(environment());
        // Two kinds for one host run side by side, each with its own state, so the wait needs both
        // to have left probing.
        drilldowns.probe(host, DashboardDrilldownKind::cpu);
        drilldowns.probe(host, DashboardDrilldownKind::thermals);
        QTRY_VERIFY_WITH_TIMEOUT(!drilldowns.state(host, DashboardDrilldownKind::cpu).is(DrilldownState::Plain::probing)
                                     && !drilldowns.state(host, DashboardDrilldownKind::thermals)
                                             .is(DrilldownState::Plain::probing),
                                 deadline);
        const auto cpu = drilldowns.sections(host, DashboardDrilldownKind::cpu);
        QVERIFY(cpu);
        QVERIFY(cpu->section(QStringLiteral("CPU_INFO")).value_or(QString()).contains(QStringLiteral("Architecture:")));
        const auto thermals = drilldowns.sections(host, DashboardDrilldownKind::thermals);
        QVERIFY(thermals);
        // The fake tool's answer arrives as one untouched line. The sensors check below also shows
        // that the degree sign survives the C locale and the decoding.
        QCOMPARE(thermals->section(QStringLiteral("THERM_NVIDIA")).value_or(QString()),
                 QStringLiteral("0, NVIDIA A100, 54, 30 %"));
        QVERIFY(thermals->section(QStringLiteral("THERM_IPMI")).value_or(QString()).contains(QStringLiteral("CPU Temp")));
        QVERIFY(thermals->section(QStringLiteral("THERM_SENSORS")).value_or(QString()).contains(QStringLiteral("+45.0°C")));

        // The disk drill-down names each mount's filesystem type, which classifies it.
        drilldowns.probe(host, DashboardDrilldownKind::disk);
        QTRY_VERIFY_WITH_TIMEOUT(!drilldowns.state(host, DashboardDrilldownKind::disk).is(DrilldownState::Plain::probing),
                                 deadline);
        const auto disk = drilldowns.sections(host, DashboardDrilldownKind::disk);
        QVERIFY(disk);
        const auto root = parseDfMounts(disk->section(QStringLiteral("DISK_ROOT")).value_or(QString()));
        // Has to come before root[0]: a failed comparison leaves the test, so an empty list is
        // never indexed.
        QCOMPARE(root.size(), 1);
        QCOMPARE(root[0].mountpoint, QStringLiteral("/"));
        QVERIFY(root[0].fsType && !root[0].fsType->isEmpty() && root[0].sizeKB > 0);
        const auto mounts = parseDfMounts(disk->section(QStringLiteral("DISK_MOUNTS")).value_or(QString()));
        QVERIFY(!mounts.isEmpty());
        QVERIFY(std::all_of(mounts.begin(), mounts.end(), [](const DiskMountInfo &m) { return m.fsType.has_value(); }));
    }

    // A key the server accepts but that only opens with its passphrase: the probes can't ask
    // for it, and the failure, the host's dot and the health check all say so, for a PROD
    // session too (its key login is no password login).
    void keyThatNeedsItsPassphrase()
    {
        const QString key = test::makeLockedKey(m_sshd->directory() + QStringLiteral("/authorized_keys"));
        QVERIFY(!key.isEmpty());
        HostProbeEnvironment env = environment(false);
        // Replaces the list from environment(false) instead of adding to it, since that one turns
        // public keys off and the locked key would never be offered.
        env.leadingOptions = {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                              QStringLiteral("GlobalKnownHostsFile=/dev/null"), QStringLiteral("-o"),
                              QStringLiteral("IdentityAgent=none"), QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes"),
                              QStringLiteral("-i"), key};
        for (const EnvironmentID environment : {EnvironmentID::dev, EnvironmentID::prod}) {
            // A new service for each environment, so the PROD round can't pass on the state of the
            // dev round.
            HostMetricsService metrics(env);
            const Session host = session(m_sshd->userName(), environment);
            metrics.startProbe(host);
            QTRY_VERIFY_WITH_TIMEOUT(metrics.inFlight().isEmpty(), deadline);
            QCOMPARE(metrics.failureCause(host.id), std::optional(ConnectivityFailureCause::keyNeedsPassphrase));
            QCOMPARE(metrics.state(host.id).failure().value_or(QString()),
                     QStringLiteral("SSH key needs its passphrase (127.0.0.1). Add the key to the agent (ssh-add), or "
                                    "open a terminal to the host: its connection is then shared."));
            // The health check gets the state and the cause just produced by the probe, so this
            // covers the way from ssh's error text to the headline.
            const HostHealthSnapshot dot = evaluateHostHealth(metrics.state(host.id), metrics.failureCause(host.id), {},
                                                              {}, QDateTime::currentDateTimeUtc(), 300);
            QCOMPARE(dot.reasons.first().headline, QStringLiteral("SSH Key Needs Its Passphrase"));
        }
    }

    void refusedPort()
    {
        HostMetricsService metrics(environment());
        Session host = session(m_sshd->userName());
        // Nothing listens on this port, so the kernel refuses the connection before any host key
        // or login comes into play. Only this copy of the session is changed.
        host.port = test::freeLoopbackPort();
        metrics.startProbe(host);
        QTRY_VERIFY_WITH_TIMEOUT(metrics.inFlight().isEmpty(), deadline);
        QCOMPARE(metrics.failureCause(host.id), std::optional(ConnectivityFailureCause::connectionRefused));
        // The console line repeats the stored failure text word for word, after the session's
        // name.
        QVERIFY(test::consoleTexts().contains(
            QStringLiteral("Metrics probe failed for 'fixture': ") + *metrics.state(host.id).failure()));
        // The run went without askpass, and the security lines say so under the run's name.
        QVERIFY(test::consoleMentions(QStringLiteral("[met[%1]] key-only path: no SSH_ASKPASS created.").arg(host.host)));
        QCOMPARE(evaluateHostHealth(metrics.state(host.id), metrics.failureCause(host.id), {}, {},
                                    QDateTime::currentDateTimeUtc(), 300)
                     .state,
                 MonitoringHealthState::offline);
    }

    void unknownHostKey()
    {
        HostProbeEnvironment env = environment();
        env.knownHostsPath = test::makeTestFolder(QStringLiteral("kh")) + QStringLiteral("/empty_known_hosts");
        // Opening for writing creates the file, and the temporary closes it again at the end of
        // the statement.
        QFile(env.knownHostsPath).open(QIODevice::WriteOnly);
        HostInventoryService inventory(QString(), env);
        const Session host = session(m_sshd->userName());
        inventory.probe(host);
        QTRY_VERIFY_WITH_TIMEOUT(!inventory.isProbing(host.id), deadline);
        // The client key is the right one here, so the host key alone makes the run fail. The
        // application's list is replaced by the empty file, the global one by /dev/null.
        QVERIFY(inventory.state(host.id).failure());
        QVERIFY(inventory.inventories().isEmpty());
    }

    // A password-only account: PROD probes say they are key-only; a terminal's master
    // connection on the same host, port and user lets the inventory probe in.
    void passwordOnlyAccount()
    {
        if (!m_sshd->hasPasswordUser())
            QSKIP(qPrintable(m_sshd->passwordUserUnavailableReason()));
        const Session prod = session(m_sshd->passwordUser(), EnvironmentID::prod);
        // With public keys off and no prompt allowed, no login method is left, and the server's
        // refusal is what gives the PROD texts below.
        HostInventoryService inventory(QString(), environment(false));
        HostMetricsService metrics(environment(false));
        inventory.probe(prod);
        metrics.startProbe(prod);
        QTRY_VERIFY_WITH_TIMEOUT(!inventory.isProbing(prod.id) && metrics.inFlight().isEmpty(), deadline);
        QCOMPARE(inventory.state(prod.id).failure().value_or(QString()),
                 QStringLiteral("PROD inventory probes are key-only — not available for password-only sessions."));
        QCOMPARE(metrics.state(prod.id).failure().value_or(QString()),
                 QStringLiteral("PROD metrics probes are key-only — not available for password-only sessions."));
        // The same account and the same refusal under STAGING: only the environment differs, so
        // the PROD wording must not appear.
        const Session staging = session(m_sshd->passwordUser(), EnvironmentID::staging);
        metrics.startProbe(staging);
        QTRY_VERIFY_WITH_TIMEOUT(metrics.inFlight().isEmpty(), deadline);
        QVERIFY(!metrics.state(staging.id).failure().value_or(QString()).startsWith(QStringLiteral("PROD")));

        // Derived from the session just as for the inventory probe's own arguments, so master and
        // probe meet at the same socket.
        const QString socket = TerminalLaunch::controlSocketPath(prod);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SSH_ASKPASS"), m_sshd->askpassProgramPath());
        // Makes ssh call the askpass program even when it has a terminal or no display. The
        // password reaches it through the environment, not the command line, where other processes
        // could read it.
        env.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
        env.insert(QStringLiteral("OBRE_TEST_ASKPASS_SECRET"), m_sshd->password());
        ProcessSpec spec;
        spec.program = TerminalLaunch::sshProgram;
        // ControlMaster=yes opens the socket for others, and -N runs no remote command, so this
        // ssh stays connected until it is ended.
        spec.arguments = environment(false).leadingOptions
            + QStringList{QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + appKnownHostsPath(),
                          QStringLiteral("-o"), QStringLiteral("ControlMaster=yes"), QStringLiteral("-o"),
                          QStringLiteral("ControlPath=") + socket, QStringLiteral("-N"), QStringLiteral("-p"),
                          QString::number(prod.port), QStringLiteral("--"), prod.username + QStringLiteral("@") + prod.host};
        spec.environment = env;
        spec.keepOutput = false;
        ProcessRunner master(spec);
        master.start();
        // ssh creates the socket only after logging in, so its existence means the connection can
        // be shared. The second condition ends the wait early when the master has exited, and the
        // next line then fails at once.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket) || !master.isRunning(), deadline);
        QVERIFY(master.isRunning());
        // This service still has public keys switched off and failed above, so an inventory now
        // can only have come through the master's connection.
        inventory.refresh(prod);
        QTRY_VERIFY_WITH_TIMEOUT(!inventory.isProbing(prod.id), deadline);
        QVERIFY2(inventory.state(prod.id).inventory(), qPrintable(inventory.state(prod.id).failure().value_or(QString())));
    }

    // A tool that never returns: the run is stopped at its time-out and the probe fails.
    void hangingTool()
    {
        HostProbeEnvironment env = environment();
        // Far below the 300 seconds the fake IPMI tool sleeps, so the time-out ends the run. The 2
        // reappears in the expected message.
        env.drilldownTimeout = std::chrono::seconds(2);
        DashboardDrilldownService drilldowns(env);
        const Session host = session(m_sshd->userName());
        m_tools.setHanging(true);
        drilldowns.probe(host, DashboardDrilldownKind::thermals);
        QTRY_VERIFY_WITH_TIMEOUT(!drilldowns.state(host, DashboardDrilldownKind::thermals).is(DrilldownState::Plain::probing),
                                 deadline);
        // Cleared before the comparison, because a failed comparison would leave the test with the
        // tools still hanging.
        m_tools.setHanging(false);
        QCOMPARE(drilldowns.state(host, DashboardDrilldownKind::thermals),
                 DrilldownState::failed(QStringLiteral("The probe did not finish within 2 s and was stopped.")));
    }

    // When a metrics request starts a probe, what a quiet probe keeps on screen, and what a
    // refresh or a duplicated tab carries over.
    void metricsProbeRules()
    {
        // The service reads this variable through its clock, so time moves only where the test
        // moves it and a slow probe doesn't age its reading. It is declared before the service and
        // so outlives it.
        QDateTime now = QDateTime::currentDateTimeUtc();
        HostMetricsService metrics(environment());
        metrics.setClock([&now] { return now; });
        const Session host = session(m_sshd->userName());
        const auto settle = [&] { return QTest::qWaitFor([&] { return metrics.inFlight().isEmpty(); }, deadline); };

        metrics.startProbe(host);
        // Checked before the event loop runs again: the state changes within startProbe() itself,
        // not when the child reports.
        QVERIFY(metrics.state(host.id).is(MetricsProbeState::Plain::probing));
        QVERIFY(settle());
        QVERIFY(metrics.metrics(host.id));
        // The console tells the reading's CPU share as a whole percentage.
        const QRegularExpression cpuLine(QStringLiteral("^Metrics 'fixture': CPU \\d+%$"));
        QVERIFY(std::ranges::any_of(test::consoleTexts(), [&](const QString &t) { return cpuLine.match(t).hasMatch(); }));
        // The limit is 30 seconds. At 29 the request is dropped without a child, and the added
        // second below reaches the limit, which already counts as old.
        now = now.addSecs(29); // still fresh
        metrics.startProbe(host);
        QVERIFY(metrics.inFlight().isEmpty());

        now = now.addSecs(1); // exactly 30 seconds old: probed again, shown as probing
        metrics.startProbe(host);
        QVERIFY(metrics.state(host.id).is(MetricsProbeState::Plain::probing));
        QVERIFY(settle());
        QCOMPARE(metrics.histories().value(host.id).samples.size(), 2);

        now = now.addSecs(1); // a quiet probe keeps the last reading on screen while it runs
        QVERIFY(metrics.beginProbe(host, true));
        // The difference from a plain probe, which would show probing here and offer no reading.
        QVERIFY(metrics.metrics(host.id));
        metrics.refresh(host); // in flight: changes nothing
        QVERIFY(metrics.metrics(host.id));
        QVERIFY(settle());
        // One more sample, not two: the refresh during the quiet run neither restarted it nor
        // added a run of its own.
        QCOMPARE(metrics.histories().value(host.id).samples.size(), 3);

        now = now.addSecs(5); // fresh, but a refresh always probes, through no entry to probing
        metrics.refresh(host);
        QVERIFY(metrics.state(host.id).is(MetricsProbeState::Plain::probing));
        QVERIFY(settle());
        QCOMPARE(metrics.histories().value(host.id).samples.size(), 4);

        const QUuid twin = QUuid::createUuid();
        // The twin starts with a failure and a cause of its own, so the checks below show that the
        // copy overwrites both.
        metrics.seed(twin, MetricsProbeState::failed(QStringLiteral("earlier")), ConnectivityFailureCause::timeout);
        metrics.copyState(host.id, twin); // the twin takes the source's state, cause (none) and history
        QVERIFY(metrics.metrics(twin));
        QVERIFY(!metrics.failureCause(twin));
        QCOMPARE(metrics.histories().value(twin).samples.size(), 4);
        // Puts a cause back beside the copied state, so that the next copy, from an id the service
        // doesn't know, shows which parts stay: the state goes, while the cause and the four
        // samples remain.
        metrics.seed(twin, metrics.state(twin), ConnectivityFailureCause::timeout);
        metrics.copyState(QUuid::createUuid(), twin); // a source without a state clears the state only
        QVERIFY(!metrics.metricsStates().contains(twin));
        QCOMPARE(metrics.failureCause(twin), std::optional(ConnectivityFailureCause::timeout));
        QCOMPARE(metrics.histories().value(twin).samples.size(), 4);
    }

    // Refreshing or forgetting a probe ends its child; the old run's result never lands, and
    // a forgotten session is neither in memory nor in the cache.
    void staleResultsNeverLand()
    {
        const QString cache = test::makeTestFolder(QStringLiteral("inv")) + QStringLiteral("/inventory_cache.json");
        HostInventoryService inventory(cache, environment());
        const Session host = session(m_sshd->userName());
        // The inventory script calls lspci, so the flag keeps a run from finishing once it gets
        // there.
        m_tools.setHanging(true);
        inventory.probe(host);
        const qint64 first = inventory.probeProcessId(host.id);
        QVERIFY(alive(first));
        // Cleared before the refresh so that the new run's lspci answers. The old run isn't waited
        // for: refresh() has to end it.
        m_tools.setHanging(false);
        inventory.refresh(host);
        const qint64 second = inventory.probeProcessId(host.id);
        // A different process id shows that a new child was started at once, while the old one may
        // still be ending.
        QVERIFY(second != first);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(first), deadline);
        QTRY_VERIFY_WITH_TIMEOUT(!inventory.isProbing(host.id), deadline);
        // The second run's result did land. The service and its cache now know this host, which
        // gives forget() something to remove.
        QVERIFY(inventory.state(host.id).inventory());

        m_tools.setHanging(true);
        inventory.refresh(host);
        const qint64 third = inventory.probeProcessId(host.id);
        QVERIFY(alive(third));
        inventory.forget(host.id);
        // The tools have to answer again for the other session's probe below.
        m_tools.setHanging(false);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(third), deadline);
        // Another probe through the same path finishes: the forgotten one had every chance.
        const Session other = session(m_sshd->userName());
        // Gives the check a definite end: absence can't be waited for, but this run's completion
        // can, and it takes the same way through the service and the cache.
        inventory.probe(other);
        QTRY_VERIFY_WITH_TIMEOUT(!inventory.isProbing(other.id), deadline);
        QVERIFY(!inventory.probeStates().contains(host.id));
        QVERIFY(!inventory.inventories().contains(host.id));
        QFile file(cache);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The search in the raw bytes is case-sensitive, so the id is spelled without braces and
        // in upper case, for example 0A1B... instead of {0a1b...}.
        QVERIFY(!file.readAll().contains(host.id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    }
};

OBRE_TEST(HostProbeSshdTest)
#include "HostProbeSshdTest.moc"
