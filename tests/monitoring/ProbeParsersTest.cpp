/*
 * Feeds literal key:value text and captured script output to the inventory, metrics and drill-down
 * parsers and compares the resulting structs with expected figures. Table-driven cases come in
 * pairs: a slot ending in _data declares columns and rows, and Qt Test runs the slot of the same
 * name once per row, so the column names and types must match its QFETCH calls. Absent optionals
 * are flattened with value_or to -1 or an empty string, which lets one column express both a
 * figure and its absence. Metrics cases go through a helper that aborts on an unsupported host, so
 * the unsupported case calls the parser directly.
 */
#include "ProbeFixtures.h"
#include "TestRegistry.h"
#include "monitoring/DashboardDrilldown.h"
#include "monitoring/HostInventory.h"
#include "monitoring/HostRuntimeMetrics.h"

#include <QRegularExpression>
#include <QTest>

using namespace obre;
using obre::test::probeFixture;

namespace {

const QUuid parsedHostId = QUuid::fromString(QStringLiteral("{5d0c3a9e-1111-4222-8333-944455556666}"));
// The trailing Z makes this a UTC time; the age texts are checked at offsets from it.
const QDateTime parsedAt = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);

// Unwraps a reading for the cases that expect a supported host. A failure ends the whole run
// through qFatal, because QVERIFY returns without a value and cannot be used in a function that
// returns one.
HostRuntimeMetrics metrics(const QString &output)
{
    const auto m = parseMetrics(output, parsedHostId, parsedAt);
    if (!m)
        qFatal("unexpected unsupported host");
    return *m;
}

} // namespace

// What the inventory, metrics and drill-down parsers make of the scripts' output: the
// outputs captured from the sshd fixture (C locale and a decimal-comma locale) and the
// edge cases that matter.
class ProbeParsersTest : public QObject {
    Q_OBJECT
private slots:
    void inventoryFields_data()
    {
        // Rows must stream their values in this column order and with these exact types, hence
        // qint64(-1) rather than a plain -1.
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("cpuModel");
        QTest::addColumn<qint64>("cores");
        QTest::addColumn<double>("ramGB");
        QTest::newRow("FreeBSD stays unknown") << "OS_FAMILY:FreeBSD\nKERNEL:14.0" << "Unknown" << "" << qint64(-1) << -1.0;
        QTest::newRow("Darwin") << "OS_FAMILY:Darwin" << "macOS" << "" << qint64(-1) << -1.0;
        QTest::newRow("no OS_FAMILY") << "KERNEL:6.1" << "Unknown" << "" << qint64(-1) << -1.0;
        // Only the first colon separates key from value, so the one in 2:40GHz survives. 1048576
        // kB / 1024 / 1024 gives the 1.0 GB expected.
        QTest::newRow("colon in the CPU model, trimmed cores")
            << "OS_FAMILY:Linux\r\nCPU_MODEL:  Xeon @ 2:40GHz \nCPU_CORES:8 \nRAM_KB:1048576" << "Linux"
            << "Xeon @ 2:40GHz" << qint64(8) << 1.0;
        // The family matches in lower case too, and zero memory counts as not available rather
        // than as 0 GB.
        QTest::newRow("words, zero memory") << "OS_FAMILY:linux\nCPU_CORES:eight\nRAM_KB:0" << "Linux" << ""
                                            << qint64(-1) << -1.0;
        // Of the two core counts the last one stands, and its plus sign is accepted: 4, not 2.
        QTest::newRow("later key wins, empty RAM") << "OS_FAMILY:Linux\nCPU_CORES:2\nCPU_CORES:+4\nRAM_KB:" << "Linux"
                                                    << "" << qint64(4) << -1.0;
        // Were the raw number let through, the result would be -8 and differ from the -1 that
        // marks absence.
        QTest::newRow("negative cores") << "OS_FAMILY:Linux\nCPU_CORES:-8" << "Linux" << "" << qint64(-1) << -1.0;
        // The number is about 1.6e25, past the 64-bit limit of about 9.2e18. It would still fit a
        // double, so the row demands that it is dropped and not turned into a huge size.
        QTest::newRow("memory beyond a 64-bit kB count")
            << "OS_FAMILY:Linux\nRAM_KB:16313141363141361413631413" << "Linux" << "" << qint64(-1) << -1.0;
    }
    void inventoryFields()
    {
        QFETCH(QString, output);
        const HostInventory inv = HostInventory::parse(output, parsedHostId, parsedAt);
        QFETCH(QString, family);
        QCOMPARE(hostOSFamilies.toRaw(inv.osFamily), family);
        QFETCH(QString, cpuModel);
        QFETCH(qint64, cores);
        QFETCH(double, ramGB);
        // A null and an empty QString compare equal, so the empty column matches an absent model.
        QCOMPARE(inv.cpuModel.value_or(QString()), cpuModel);
        QCOMPARE(inv.cpuCores.value_or(-1), cores);
        QCOMPARE(inv.ramGB.value_or(-1.0), ramGB);
        // Holds for each row, including those whose family is unknown.
        QCOMPARE(inv.deviceKind, HostDeviceKind::server);
    }

    void capturedInventory()
    {
        const HostInventory inv = HostInventory::parse(probeFixture(QStringLiteral("inventory-linux.txt")), parsedHostId, parsedAt);
        QCOMPARE(inv.osFamily, HostOSFamily::linux);
        // Only presence is checked here, as the values belong to the machine the capture came
        // from.
        QVERIFY(inv.kernel && inv.architecture && inv.cpuModel && inv.distro);
        QVERIFY(inv.cpuCores.value_or(0) > 0);
        QVERIFY(inv.ramGB.value_or(0) > 0);
        // This check also guards the next line, which dereferences diskSummary: on failure
        // QVERIFY2 leaves the slot first.
        QVERIFY2(inv.diskSummary && inv.diskSummary->contains(QStringLiteral(" total, ")), qPrintable(inv.diskSummary.value_or(QString())));
        QCOMPARE(inv.diskSummary->count(QLatin1Char(',')), 1); // decimal points, never commas
        QCOMPARE(inv.gpuModel.value_or(QString()), QStringLiteral("NVIDIA Corporation GA100 [A100 PCIe 40GB]"));
    }

    void inventoryTexts()
    {
        HostInventory inv;
        inv.probedAt = parsedAt;
        QCOMPARE(inv.ageText(parsedAt.addSecs(30)), QStringLiteral("just now"));
        // 90 seconds is one and a half minutes; the text rounds down to whole minutes.
        QCOMPARE(inv.ageText(parsedAt.addSecs(90)), QStringLiteral("1m ago"));
        QCOMPARE(inv.ageText(parsedAt.addSecs(26 * 3600)), QStringLiteral("26h ago")); // no day unit
        // A moment before the probe gives a negative age, which reads as current instead of
        // showing a minus sign.
        QCOMPARE(inv.ageText(parsedAt.addSecs(-100)), QStringLiteral("just now"));
        inv.osFamily = HostOSFamily::linux;
        // With neither distro nor kernel set, the summary falls back to the family name.
        QCOMPARE(inv.osSummary(), QStringLiteral("Linux"));
        inv.distro = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        QCOMPARE(inv.osSummary(), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
        inv.kernel = QStringLiteral("6.1.0");
        QCOMPARE(inv.osSummary(), QStringLiteral("Debian GNU/Linux 12 (bookworm) / 6.1.0"));
        // Without model and core count there is no summary at all, not an empty one.
        QVERIFY(!inv.cpuSummary());
        inv.cpuModel = QStringLiteral("EPYC");
        inv.cpuCores = 16;
        QCOMPARE(inv.cpuSummary().value_or(QString()), QStringLiteral("EPYC (16 cores)"));
    }

    void metricsFigures()
    {
        // Total is 16 GB and available 4 GB, so used is 16 - 4 = 12 GB, or 75 %. No OS_FAMILY line
        // is given, and the helper still expects a reading.
        HostRuntimeMetrics m = metrics(QStringLiteral("RAM_TOTAL_KB:16777216\nRAM_AVAIL_KB:4194304\nCPU_USAGE_PCT:N/A\n"
                                                      "DISK_PHYS_COUNT:two\nDISK_CONTAINER_COUNT:+3\n"
                                                      "TOP_PROCS:a|1.5;b|x;c|2.0;usr/bin/tool|3.0;a|b|1.0;"));
        QCOMPARE(m.ramTotalGB.value_or(-1), 16.0);
        QCOMPARE(m.ramUsedGB.value_or(-1), 12.0);
        QCOMPARE(m.ramPercent().value_or(-1), 75.0);
        QVERIFY(!m.cpuUsagePercent);
        // Disk counts are plain numbers, so an unreadable one becomes 0 rather than absent.
        QCOMPARE(m.diskPhysicalCount, 0);
        QCOMPARE(m.diskContainerCount, 3);
        // A negative count of disks is no count.
        const HostRuntimeMetrics negative =
            metrics(QStringLiteral("DISK_PHYS_COUNT:     -2\nDISK_CONTAINER_COUNT:-1\n"));
        QCOMPARE(negative.diskPhysicalCount, 0);
        QCOMPARE(negative.diskContainerCount, 0);
        // Input order is kept and a path is cut to its last component. The entries with a
        // non-numeric figure or a second bar are dropped without losing their neighbours.
        QCOMPARE(m.topProcesses, (QList<TopProcess>{{"a", 1.5}, {"c", 2.0}, {"tool", 3.0}}));

        // Available memory alone yields nothing: without a total there is no used figure to
        // derive.
        m = metrics(QStringLiteral("RAM_TOTAL_KB:\nRAM_AVAIL_KB:5\nCPU_USAGE_PCT:"));
        QVERIFY(!m.ramTotalGB && !m.ramUsedGB && !m.cpuUsagePercent);
        m = metrics(QStringLiteral("RAM_TOTAL_KB:1048576"));
        QCOMPARE(m.ramTotalGB.value_or(-1), 1.0);
        QVERIFY(!m.ramUsedGB);
        QVERIFY(metrics(QString()).hasNoFigures());
    }

    // A figure outside its range is not available (-1 here), never a negative or infinite one.
    void metricsFiguresOutsideTheirRange_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<double>("cpu");
        QTest::addColumn<double>("ramUsedGB");
        QTest::addColumn<double>("ramPercent");
        QTest::addColumn<double>("diskPercent");
        // Both ends of the range count as valid: 0 kB available means 100 % used, and 0 kB of disk
        // used means 0 %.
        QTest::newRow("bounds stay") << "CPU_USAGE_PCT:100\nRAM_TOTAL_KB:1048576\nRAM_AVAIL_KB:0\n"
                                        "DISK_ROOT_TOTAL_KB:1048576\nDISK_ROOT_USED_KB:0"
                                     << 100.0 << 1.0 << 100.0 << 0.0;
        QTest::newRow("CPU -5 %") << "CPU_USAGE_PCT:-5" << -1.0 << -1.0 << -1.0 << -1.0;
        QTest::newRow("CPU 101 %") << "CPU_USAGE_PCT:101" << -1.0 << -1.0 << -1.0 << -1.0;
        // Used would be 1 - 5 = -4 GB.
        QTest::newRow("available above total: RAM -400 %")
            << "RAM_TOTAL_KB:1048576\nRAM_AVAIL_KB:5242880" << -1.0 << -1.0 << -1.0 << -1.0;
        // Used would be 1 - (-1) = 2 GB of a 1 GB total.
        QTest::newRow("negative available: RAM 200 %")
            << "RAM_TOTAL_KB:1048576\nRAM_AVAIL_KB:-1048576" << -1.0 << -1.0 << -1.0 << -1.0;
        // 1e300 / 1e-300 overflows a double, whose largest value is about 1.8e308.
        QTest::newRow("infinite percent") << "RAM_TOTAL_KB:1e-300\nRAM_AVAIL_KB:-1e300" << -1.0 << -1.0 << -1.0 << -1.0;
        // Subtracted in kB, the difference is 2e308, which is already infinite as a double.
        QTest::newRow("difference beyond a double")
            << "RAM_TOTAL_KB:1e308\nRAM_AVAIL_KB:-1e308" << -1.0 << -1.0 << -1.0 << -1.0;
        // The difference is a plausible +1 GB here, so checking used memory alone would not catch
        // it; the total must be checked as well.
        QTest::newRow("negative total") << "RAM_TOTAL_KB:-1048576\nRAM_AVAIL_KB:-2097152" << -1.0 << -1.0 << -1.0 << -1.0;
        QTest::newRow("disk used above its size")
            << "DISK_ROOT_TOTAL_KB:1048576\nDISK_ROOT_USED_KB:2097152" << -1.0 << -1.0 << -1.0 << -1.0;
        QTest::newRow("negative disk used")
            << "DISK_ROOT_TOTAL_KB:1048576\nDISK_ROOT_USED_KB:-4096" << -1.0 << -1.0 << -1.0 << -1.0;
    }
    void metricsFiguresOutsideTheirRange()
    {
        QFETCH(QString, output);
        QFETCH(double, cpu);
        QFETCH(double, ramUsedGB);
        QFETCH(double, ramPercent);
        QFETCH(double, diskPercent);
        const HostRuntimeMetrics m = metrics(output);
        QCOMPARE(m.cpuUsagePercent.value_or(-1), cpu);
        QCOMPARE(m.ramUsedGB.value_or(-1), ramUsedGB);
        QCOMPARE(m.ramPercent().value_or(-1), ramPercent);
        QCOMPARE(m.diskPercent().value_or(-1), diskPercent);
        // Totals have no column of their own, so they are checked for sign only; an absent one
        // passes as 0.
        QVERIFY(m.ramTotalGB.value_or(0) >= 0 && m.diskTotalGB.value_or(0) >= 0 && m.diskUsedGB.value_or(0) >= 0);
    }

    // The GPU's and the processes' figures follow the same rule.
    void gpuAndProcessFiguresOutsideTheirRange()
    {
        const HostRuntimeMetrics m = metrics(QStringLiteral("GPU_SMI_OK:1\nGPU_SMI_UTIL:-3\nGPU_SMI_MEM_USED:-4\n"
                                                            "GPU_SMI_MEM_TOTAL:8192\nTOP_PROCS:a|-5;b|250"));
        QVERIFY(!m.gpuUsagePercent);
        // std::get throws if another alternative is held, so this also requires that rejected
        // figures do not change the kind of GPU reading.
        const auto &smi = std::get<GpuInfo::SmiAvailable>(m.gpuInfo.value);
        QVERIFY(!smi.utilPct && !smi.memUsedMB);
        QCOMPARE(smi.memTotalMB.value_or(-1), 8192.0);
        QCOMPARE(m.topProcesses, (QList<TopProcess>{{"b", 250}})); // several cores: above 100 is a figure
    }

    void metricsGpu_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("kind"); // index into GpuInfo's variant
        QTest::addColumn<QString>("driver");
        // An empty driver from the SMI output is filled from the GPU_NVIDIA_DRV line.
        QTest::newRow("smi, driver from the module") << "GPU_SMI_OK:1\nGPU_SMI_DRIVER:\nGPU_NVIDIA_DRV:535.1" << 2 << "535.1";
        QTest::newRow("pci without driver") << "GPU_SMI_OK:0\nGPU_NVIDIA_PCI:GA100\nGPU_NVIDIA_DRV:" << 0 << "";
        QTest::newRow("pci with driver") << "GPU_SMI_OK:0\nGPU_NVIDIA_PCI:GA100\nGPU_NVIDIA_DRV:535.1" << 1 << "535.1";
        QTest::newRow("true is not 1") << "GPU_SMI_OK:true" << 4 << "";
        QTest::newRow("kubernetes only") << "GPU_SMI_OK:0\nGPU_K8S_ALLOC:4" << 3 << "";
    }
    void metricsGpu()
    {
        QFETCH(QString, output);
        QFETCH(int, kind);
        QFETCH(QString, driver);
        const HostRuntimeMetrics m = metrics(output);
        // The numbers follow the order of the variant's alternatives; reordering those means
        // renumbering the rows.
        QCOMPARE(int(m.gpuInfo.value.index()), kind);
        // get_if yields null for other alternatives, so the driver column is compared only for the
        // two kinds that carry a version.
        if (const auto *smi = std::get_if<GpuInfo::SmiAvailable>(&m.gpuInfo.value))
            QCOMPARE(smi->driverVersion.value_or(QString()), driver);
        if (const auto *d = std::get_if<GpuInfo::DriverNoTools>(&m.gpuInfo.value))
            QCOMPARE(d->driverVersion.value_or(QString()), driver);
    }

    // A host that is neither Linux nor macOS is unsupported, not an empty reading.
    void metricsUnsupportedHost()
    {
        // The figures are empty or zero on purpose: the family alone must decide the result.
        const auto reading = parseMetrics(QStringLiteral("OS_FAMILY:FreeBSD\nCPU_USAGE_PCT:\nDISK_PHYS_COUNT:0"), parsedHostId);
        QVERIFY(!reading);
        QCOMPARE(reading.error().system, QStringLiteral("FreeBSD"));
        QVERIFY(parseMetrics(QStringLiteral("OS_FAMILY:Darwin"), parsedHostId).has_value());
    }

    // The C-locale capture reads whole; the decimal-comma capture (what a host without the
    // C locale prints) never turns "0,5" into 5: such figures are dropped, not misread.
    void capturedMetrics()
    {
        const HostRuntimeMetrics c = metrics(probeFixture(QStringLiteral("metrics-linux.txt")));
        QVERIFY(c.cpuUsagePercent && c.ramPercent() && c.diskPercent());
        QVERIFY(!c.topProcesses.isEmpty());
        QVERIFY(c.loadAverage && c.uptime);
        const QString commaText = probeFixture(QStringLiteral("metrics-comma.txt"));
        // Guards the premise of this case: the capture must hold a process figure such as "|0,5;",
        // or the checks below would prove nothing.
        QVERIFY2(commaText.contains(QRegularExpression(QStringLiteral("\\|[0-9]+,[0-9];"))), "capture lacks decimal commas");
        const HostRuntimeMetrics comma = metrics(commaText);
        // The ceiling of 6400 % corresponds to 64 fully busy cores.
        for (const TopProcess &p : comma.topProcesses)
            QVERIFY2(p.cpuPercent <= 100 * 64, qPrintable(p.name));
        // Entries with a decimal comma are dropped, so this list must come out shorter than the
        // C-locale one.
        QVERIFY(comma.topProcesses.size() < c.topProcesses.size() || comma.topProcesses.isEmpty());
    }

    void drilldownSections()
    {
        // Text before the first marker and after the END marker belongs to no section, so neither
        // "noise" nor "3" shows up.
        const DrilldownSections s = DrilldownSections::parse(
            QStringLiteral("noise\n__DD__A\n1\n2\n__DD__B\n__DD__END\n3"), parsedAt);
        QCOMPARE(s.sections.size(), 2);
        QCOMPARE(s.sections.value(QStringLiteral("A")), QStringLiteral("1\n2"));
        QCOMPARE(s.sections.value(QStringLiteral("B")), QString());
        // A section without text is kept in the map, but the accessor reports it as absent.
        QVERIFY(!s.section(QStringLiteral("B")));

        // The carriage return stays part of the section name, and the repeated marker replaces the
        // earlier text with "z".
        const DrilldownSections cr = DrilldownSections::parse(QStringLiteral("__DD__CPU_INFO\r\n\n x\n\n y \n\n__DD__CPU_INFO\r\nz"));
        QCOMPARE(cr.sections.value(QStringLiteral("CPU_INFO\r")), QStringLiteral("z"));
        // Only the outer whitespace is trimmed; the blank line and the indent before "b" stay. The
        // last section needs no END marker.
        const DrilldownSections inner = DrilldownSections::parse(QStringLiteral("__DD__X\n\n a\n\n b \n\n"));
        QCOMPARE(inner.sections.value(QStringLiteral("X")), QStringLiteral("a\n\n b"));
        QVERIFY(DrilldownSections::parse(QStringLiteral("no markers")).sections.isEmpty());
    }

    void capturedDrilldowns()
    {
        const DrilldownSections cpu = DrilldownSections::parse(probeFixture(QStringLiteral("drilldown-cpu.txt")));
        QVERIFY(cpu.section(QStringLiteral("CPU_INFO")).value_or(QString()).contains(QStringLiteral("Architecture:")));
        QVERIFY(cpu.section(QStringLiteral("CPU_LOAD")));
        QVERIFY(cpu.section(QStringLiteral("CPU_PROCS")).value_or(QString()).startsWith(QStringLiteral("USER")));
        const DrilldownSections thermals = DrilldownSections::parse(probeFixture(QStringLiteral("drilldown-thermals.txt")));
        QVERIFY(thermals.section(QStringLiteral("THERM_NVIDIA")).value_or(QString()).contains(QStringLiteral("A100")));
        // The degree sign is not ASCII, so this holds only if the fixture is decoded as UTF-8.
        QVERIFY(thermals.section(QStringLiteral("THERM_SENSORS")).value_or(QString()).contains(QStringLiteral("°C")));
        QVERIFY(thermals.section(QStringLiteral("THERM_IPMI")));
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the moc output has to be included below
// its definition.
OBRE_TEST(ProbeParsersTest)
#include "ProbeParsersTest.moc"
