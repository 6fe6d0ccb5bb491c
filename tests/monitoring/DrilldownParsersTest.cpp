/*
 * Feeds fixed text in the formats of ps, lscpu, /proc/meminfo, mpstat, df, lsblk, lspci,
 * nvidia-smi and du to the drill-down parsers and compares the rows, optional figures and display
 * texts that come back. Qt Test runs the private slots one after another; the slot ending in _data
 * fills the table that its namesake then reads row by row. The slots share nothing but the
 * constant mpstat text, so their order does not matter. No tool is started, so results do not
 * depend on the machine. An unreadable figure is mostly expected as an empty optional, with mpstat
 * usage and du sizes giving 0 instead.
 */
#include "TestRegistry.h"
#include "monitoring/drilldown/CpuMemoryParsers.h"
#include "monitoring/drilldown/DiskGpuThermalParsers.h"

#include <QTest>

using namespace obre;

namespace {

// `mpstat -P ALL 1 1` after the probe's filter (blank lines and the first two lines gone):
// the sample, then the "Average:" block with its own header.
const QString mpstatOutput = QStringLiteral(
    "19:40:02     all    1.00    0.00    0.50    0.00    0.00    0.00    0.00    0.00    0.00   98.50\n"
    "19:40:02       0   10.00    0.00    2.00    0.00    0.00    0.00    0.00    0.00    0.00   88.00\n"
    "19:40:02       1   60.00    0.00    5.00    0.00    0.00    0.00    0.00    0.00    0.00   35.00\n"
    "Average:     CPU    %usr   %nice    %sys %iowait    %irq   %soft  %steal  %guest  %gnice   %idle\n"
    "Average:     all    1.00    0.00    0.50    0.00    0.00    0.00    0.00    0.00    0.00   98.50\n"
    "Average:       0   10.00    0.00    2.00    0.00    0.00    0.00    0.00    0.00    0.00   88.00\n"
    "Average:       1   60.00    0.00    5.00    0.00    0.00    0.00    0.00    0.00    0.00   35.00\n");

} // namespace

// The drill-down sections as the pages read them: one table per parser with the shapes
// the tools print, and the places where the tools' text used to be misread.
class DrilldownParsersTest : public QObject {
    Q_OBJECT
private slots:
    void processes()
    {
        // Six lines go in and four rows come out: the heading is skipped, and process 43 is
        // dropped because its line ends after the TIME column, leaving no command.
        const auto rows = parsePsAux(QStringLiteral(
            "USER PID %CPU %MEM VSZ RSS TTY STAT START TIME COMMAND\n"
            "root 1 0.5 0.1 1000 1001 ? Ss 10:00 0:01 /usr/sbin/sshd -D\n"
            "app 42 - 2.0 1000 abc ? S 10:00 0:01 /usr/bin/node /opt/app/server.js --port 80\n"
            "app 43 1.0 2.0 1000 12 ? S 10:00 0:01\n"
            "www 44 1.0 2.0 1000 12 ? S 10:00 0:01 nginx: worker process\n"
            "root 45 1.0 2.0 1000 12 ? S 10:00 0:01 /opt/tool/\n"));
        QCOMPARE(rows.size(), 4);
        // The command is cut to the last path piece of its first word, so "/usr/sbin/sshd -D"
        // shows as sshd.
        QCOMPARE(rows[0].command, QStringLiteral("sshd"));
        QCOMPARE(rows[0].rssText(), QStringLiteral("1 MB"));
        // For node the script is the useful name, so its path is shortened instead of the
        // interpreter's.
        QCOMPARE(rows[1].command, QStringLiteral("server.js"));
        // "-" and "abc" do not read as numbers; those figures stay empty, but the row itself is
        // kept.
        QVERIFY(!rows[1].cpuPercent && !rows[1].rssKB);
        QCOMPARE(rows[2].command, QStringLiteral("nginx:"));
        QCOMPARE(rows[3].command, QStringLiteral("/opt/tool/")); // empty short name: the whole line
        QVERIFY(parsePsAux(QStringLiteral("USER PID %CPU")).isEmpty());
        // User, pid and figures match the first row and the command alone differs, so a pid by
        // itself is not enough for the id. The first line is skipped as a heading whatever it
        // says, here just "h".
        QVERIFY(rows[0].id != parsePsAux(QStringLiteral("h\nroot 1 0.5 0.1 1000 1001 ? Ss 10:00 0:01 x"))[0].id);

        // The unit changes above 1000, while the division is by 1024. So 1001 KB is 0.98 MB and
        // shows as 1 MB, 1000000 KB is 976.6 MB and shows as 977 MB, and 1000001 KB is 0.95 GB and
        // shows as 1.0 GB.
        const QList<std::pair<qint64, QString>> rss{{512, "512 KB"}, {1000, "1000 KB"}, {1001, "1 MB"},
                                                    {1000000, "977 MB"}, {1000001, "1.0 GB"}};
        for (const auto &[kb, text] : rss) {
            ProcessUsageInfo p;
            p.rssKB = kb;
            QCOMPARE(p.rssText(), text);
        }
    }

    void lscpuAndModelNames()
    {
        // The keys come in mixed order with an unrelated one among them, since lines are
        // recognised by key and not by position. "Socket(s): -" must leave the count empty rather
        // than make it 0, and the double blank in Flags must not yield an empty flag.
        const LscpuInfo info = parseLscpu(QStringLiteral("Architecture:   x86_64\nCPU(s):    8\nSocket(s):  -\n"
                                                         "Model name: Intel(R) Xeon(R) Gold 6248R CPU @ 3.00GHz\n"
                                                         "Model name:\nFlags:  fpu  vme de\nCPU min MHz: 800.0000\n"
                                                         "BogoMIPS: 5000\nCPU max MHz: 4200.0000\n"));
        QCOMPARE(info.cpuCount, 8);
        QVERIFY(!info.sockets);
        QCOMPARE(info.flags, (QStringList{"fpu", "vme", "de"}));
        QCOMPARE(info.mhzRangeText(), QStringLiteral("800 – 4200 MHz"));
        // The dereference relies on the later, empty "Model name:" line not wiping the name
        // already read.
        QCOMPARE(cleanCPUModelName(*info.modelName), QStringLiteral("Intel Xeon Gold 6248R"));
        // A maximum alone is shown as a single clock, but a minimum alone gives no text.
        QCOMPARE(parseLscpu(QStringLiteral("CPU max MHz: 4200.0000")).mhzRangeText(), QStringLiteral("4200 MHz"));
        QVERIFY(!parseLscpu(QStringLiteral("CPU min MHz: 800")).mhzRangeText());
        // Counts and clocks below zero are not available.
        const LscpuInfo negative = parseLscpu(QStringLiteral("CPU(s): -6\nSocket(s): -1\nCore(s) per socket: -2\n"
                                                             "Thread(s) per core: -2\nCPU max MHz: -4200\n"
                                                             "CPU min MHz: -800\n"));
        QVERIFY(!negative.cpuCount && !negative.sockets && !negative.coresPerSocket && !negative.threadsPerCore);
        QVERIFY(!negative.maxMHz && !negative.minMHz);

        // The marks in brackets, a leading "Genuine" and the clock after "@" go, and no result is
        // longer than four words. "Intel Xeon CPU E5-2680 v4" therefore loses "v4", and "AMD EPYC
        // 7763 64-Core Processor" loses its last word.
        const QList<std::pair<QString, QString>> names{
            {"Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz", "Intel Xeon CPU E5-2680"},
            {"AMD EPYC 7763 64-Core Processor", "AMD EPYC 7763 64-Core"},
            {"Genuine Intel(R) CPU 0000 @ 2.00GHz", "Intel CPU 0000"},
            {"QEMU Virtual CPU version 2.5+", "QEMU Virtual CPU version"},
            {"", ""},
        };
        for (const auto &[raw, clean] : names)
            QCOMPARE(cleanCPUModelName(raw), clean);
    }

    void meminfo()
    {
        const MeminfoSummary m = parseMeminfo(QStringLiteral("MemTotal: 2000 kB\nMemAvailable: 500 kB\n"
                                                             "SwapTotal: 0 kB\nSwapFree: 0 kB\nMemFree: 9 kB\n"));
        // Used memory is total minus available, 2000 - 500 = 1500; MemFree, 9 here, plays no part
        // in it.
        QCOMPARE(m.memUsedKB, 1500);
        // A machine without swap has a real figure of 0, which must stay distinct from a figure
        // that is not available.
        QCOMPARE(m.swapUsedKB, 0);
        QVERIFY(!parseMeminfo(QStringLiteral("MemTotal: 2000 kB")).memUsedKB);
        MeminfoSummary t;
        QCOMPARE(t.totalText(), QStringLiteral("N/A"));
        t.memTotalKB = 1048576;
        QCOMPARE(t.totalText(), QStringLiteral("1.0 GB"));
        // One KB below 1 GB still counts as MB and rounds up to 1024 MB. The switch is at 1048576
        // KB here, unlike the 1000000 KB used for process sizes.
        t.memTotalKB = 1048575;
        QCOMPARE(t.totalText(), QStringLiteral("1024 MB"));
    }

    // Sizes outside their range are not available, and so is what would be computed from them:
    // no "-4 MB" used, no overflow of total − available. -1 stands for not available.
    void meminfoFiguresOutsideTheirRange_data()
    {
        // Column names and types have to match the QFETCH calls in the test, and each row streams
        // its values in this order. The qint64 casts are needed because a plain int would not
        // match the column type.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("swapUsed");
        // 2000 - 6096 would give -4096 KB. The total is valid by itself, so it is kept while the
        // used figure is dropped.
        QTest::newRow("available above total") << "MemTotal: 2000 kB\nMemAvailable: 6096 kB" << qint64(2000)
                                               << qint64(-1) << qint64(-1);
        QTest::newRow("overflow of total - available")
            << "MemTotal: 9223372036854775807 kB\nMemAvailable: -1 kB" << qint64(9223372036854775807) << qint64(-1)
            << qint64(-1);
        // Subtracting these would give a plausible 1000 KB, so the inputs have to be checked, not
        // just the result.
        QTest::newRow("negative total") << "MemTotal: -2000 kB\nMemAvailable: -3000 kB" << qint64(-1) << qint64(-1)
                                        << qint64(-1);
        QTest::newRow("swap free above total") << "SwapTotal: 10 kB\nSwapFree: 11 kB" << qint64(-1) << qint64(-1)
                                               << qint64(-1);
        // Zero available is within range: everything is in use, and used equals the total.
        QTest::newRow("all in use") << "MemTotal: 2000 kB\nMemAvailable: 0 kB\nSwapTotal: 10 kB\nSwapFree: 0 kB"
                                    << qint64(2000) << qint64(2000) << qint64(10);
    }
    void meminfoFiguresOutsideTheirRange()
    {
        QFETCH(QString, text);
        QFETCH(qint64, total);
        QFETCH(qint64, used);
        QFETCH(qint64, swapUsed);
        const MeminfoSummary m = parseMeminfo(text);
        QCOMPARE(m.memTotalKB.value_or(-1), total);
        QCOMPARE(m.memUsedKB.value_or(-1), used);
        QCOMPARE(m.swapUsedKB.value_or(-1), swapUsed);
        // The table has no column for available memory, so its range is checked here for all rows.
        QVERIFY(!m.memAvailableKB || *m.memAvailableKB >= 0);
        QVERIFY(!m.usedText().startsWith(u'-'));
    }

    void mpstatListsEachCpuOnce()
    {
        // The averages and their header are no rows; each CPU appears once, in order.
        const QList<MpstatCpuUsage> expected{{"All", 1.5}, {"CPU 0", 12.0}, {"CPU 1", 65.0}};
        // Usage is 100 minus the idle column: 100 - 98.50 = 1.5 for all CPUs, 100 - 88 = 12 for
        // CPU 0 and 100 - 35 = 65 for CPU 1.
        QCOMPARE(parseMpstat(mpstatOutput), expected);
        QVERIFY(parseMpstat(QStringLiteral("19:40:02 all 1 0 0 0 0 0 0 0 0")).isEmpty()); // eleven fields
        // An unreadable idle value gives 0 and keeps the row, even though the user column says 1.
        QCOMPARE(parseMpstat(QStringLiteral("19:40:02 7 1 0 0 0 0 0 0 0 0 n/a")),
                 (QList<MpstatCpuUsage>{{"CPU 7", 0}}));
        // Idle values outside 0 to 100 would give absurd usage, such as 100 - 250 = -150, and
        // "nan" can parse as a double without being a usable figure. All three fall back to 0.
        QCOMPARE(parseMpstat(QStringLiteral("19:40:02 7 1 0 0 0 0 0 0 0 0 -41152736\n19:40:02 8 1 0 0 0 0 0 0 0 0 250\n"
                                            "19:40:02 9 1 0 0 0 0 0 0 0 0 nan")),
                 (QList<MpstatCpuUsage>{{"CPU 7", 0}, {"CPU 8", 0}, {"CPU 9", 0}}));
    }

    void dfMountsAndCategories()
    {
        // df -PkT: the type column classifies, so an NFS share is a network mount whatever
        // its source looks like; df -Pk (no type) falls back to the source column.
        const auto typed = parseDfMounts(QStringLiteral(
            "Filesystem     Type     1024-blocks    Used Available Capacity Mounted on\n"
            "/dev/sda1      ext4            1000     600       400      60% /\n"
            "server:/export nfs4          100000   50000     50000      50% /mnt/share\n"
            "//nas/media    cifs          100000   50000     50000      95% /mnt/media\n"
            "overlay        overlay         1000     100       900      10% /var/lib/docker/overlay2/abc/merged\n"
            "/dev/loop3     squashfs         100     100         0     100% /snap/core/123\n"
            "short row\n"));
        QCOMPARE(typed.size(), 5);
        QCOMPARE(typed[0].filesystem, QStringLiteral("/dev/sda1"));
        QCOMPARE(typed[0].sizeKB, 1000);
        QCOMPARE(typed[0].usedKB, 600);
        QCOMPARE(typed[0].availKB, 400);
        QCOMPARE(typed[0].usePercent, 60.0);
        QCOMPARE(typed[0].mountpoint, QStringLiteral("/"));
        // Same order as the rows above. The last source is a /dev path too, yet it must come out
        // as a loop mount and not as a physical disk.
        const QList<DiskMountCategory> categories{DiskMountCategory::physical, DiskMountCategory::network,
                                                  DiskMountCategory::network, DiskMountCategory::container,
                                                  DiskMountCategory::loop};
        for (int i = 0; i < categories.size(); ++i)
            QCOMPARE(typed[i].category, categories[i]);

        // A capacity of "-" leaves the percentage empty but keeps the mount. The kubelet row has
        // an ordinary disk as its source, so its mount point has to decide the category.
        const auto untyped = parseDfMounts(QStringLiteral("Filesystem 1024-blocks Used Available Capacity Mounted on\n"
                                                          "/dev/sda1 1000 600 400 - /\n"
                                                          "/dev/sdb1 1 1 1 1% /var/lib/kubelet\n"
                                                          "tmpfs 1 1 1 1% /run\n"));
        QCOMPARE(untyped.size(), 3);
        QVERIFY(!untyped[0].usePercent);
        QCOMPARE(untyped[1].category, DiskMountCategory::container);
        QCOMPARE(untyped[2].category, DiskMountCategory::pseudo);
        QVERIFY(parseDfMounts(QStringLiteral("Filesystem 1024-blocks Used Available Capacity Mounted on")).isEmpty());
    }

    void sizesAndColours()
    {
        // GB is shown without decimals up to 999; from 1000 GB the unit is TB with one decimal, so
        // 1000 / 1024 = 0.98 shows as 1.0 TB.
        const QList<std::pair<std::optional<qint64>, QString>> kb{
            {std::nullopt, "?"}, {2048, "2 MB"}, {1048576, "1 GB"}, {999LL * 1048576, "999 GB"},
            {1000LL * 1048576, "1.0 TB"}};
        for (const auto &[value, text] : kb)
            QCOMPARE(formatKB(value), text);
        // Both limits are exclusive: 90 does not yet count as red, and 75 still has the lowest
        // colour. A missing percentage shares that lowest colour.
        const QList<std::pair<std::optional<double>, QString>> colours{
            {95, systemRedHex}, {90, "#F59E0B"}, {80, "#F59E0B"}, {75, "#6366F1"}, {std::nullopt, "#6366F1"}};
        for (const auto &[percent, colour] : colours) {
            DiskMountInfo m;
            m.usePercent = percent;
            QCOMPARE(m.usageColor(), colour);
        }
    }

    void lsblkLspciNvidia()
    {
        // A model may contain blanks or be absent, so columns cannot simply be counted from the
        // left. Name and size stand at the front, type and rotation flag at the end, and what
        // remains between them is the model; for loop0 nothing remains.
        const auto disks = parseLsblk(QStringLiteral("NAME SIZE MODEL TYPE ROTA\nsda 465.8G Samsung SSD 860 EVO disk 0\n"
                                                     "loop0 55M loop 1\n"));
        QCOMPARE(disks[0].model, QStringLiteral("Samsung SSD 860 EVO"));
        QCOMPARE(disks[0].rotational, false);
        QVERIFY(!disks[1].model);
        QCOMPARE(disks[1].diskType, QStringLiteral("loop"));
        QCOMPARE(disks[1].rotational, true);

        // The address contains a colon itself, so the class ends at the colon after the address,
        // not at the first one in the line.
        const auto devices = parseLspci(QStringLiteral(
            "01:00.0 VGA compatible controller: NVIDIA Corporation GA102 [GeForce RTX 3090] (rev a1)\nno colon here\n"));
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices[0].address, QStringLiteral("01:00.0"));
        QCOMPARE(devices[0].classStr, QStringLiteral("VGA compatible controller"));
        QCOMPARE(devices[0].vendor(), GPUVendor::nvidia);
        // "Corporation" contains the letters "ati", so a search for ATI that ignores case would
        // turn the Intel device into an AMD one.
        const QList<std::pair<QString, GPUVendor>> vendors{
            {"Advanced Micro Devices, Inc. [AMD/ATI] Navi 21", GPUVendor::amd},
            {"Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]", GPUVendor::intel},
            {"ATI Technologies Inc RV370", GPUVendor::amd},
            {"Matrox Electronics Systems Ltd. G200eR2", GPUVendor::other}};
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        for (const auto &[text, vendor] : vendors)
            QCOMPARE((LspciDevice{{}, {}, {}, text}.vendor()), vendor);

        // GPU B ends after the memory total and is kept with its later fields empty; GPU C has
        // just three fields and is dropped. That makes GPU D index 2.
        const auto gpus = parseNvidiaSmiCsv(QStringLiteral("GPU A, 12, 3, 1024, 8192, 34, 55.20, 535.104.05\n"
                                                           "GPU B, [N/A], 0, 0, 8192\nGPU C, 1, 2\n"
                                                           "GPU D, 1, 2, 3, 4, 5, -024, 535.104.05\n"));
        QCOMPARE(gpus.size(), 3);
        QVERIFY(!gpus[2].powerW); // a negative draw is no figure
        QCOMPARE(gpus[0].powerW, 55.2);
        QCOMPARE(gpus[0].driverVersion, QStringLiteral("535.104.05"));
        QCOMPARE(gpus[0].memoryText(), QStringLiteral("1.0 GB / 8.0 GB"));
        QVERIFY(!gpus[1].utilizationGPU && !gpus[1].temperatureC && !gpus[1].driverVersion);
        NvidiaGPUInfo small;
        small.memUsedMB = 512;
        small.memTotalMB = 1023;
        QCOMPARE(small.memoryText(), QStringLiteral("512 MB / 1023 MB"));
        // With a total of 0 there is no text at all, although the used figure is still set.
        small.memTotalMB = 0;
        QVERIFY(!small.memoryText());
    }

    void thermals()
    {
        // The second line has no number, and the third has a second colon, so neither gives a zone
        // despite the readable 40°C.
        const auto zones = parseSysfsThermals(QStringLiteral("thermal_zone0: 45°C\nacpitz: n/a\na: b: 40°C\n"));
        QCOMPARE(zones.size(), 1);
        QCOMPARE(zones[0].label, QStringLiteral("thermal_zone0"));
        QCOMPARE(zones[0].celsius, 45.0);
        // The second row has no temperature and is dropped. The label is the name field without
        // the index before it.
        const auto gpus = parseNvidiaThermals(QStringLiteral("0, NVIDIA GeForce RTX 3090, 62, 30 %\n0, GPU, [N/A], [N/A]\n"));
        QCOMPARE(gpus.size(), 1);
        QCOMPARE(gpus[0].label, QStringLiteral("NVIDIA GeForce RTX 3090"));
        QCOMPARE(gpus[0].source, QStringLiteral("nvidia-smi"));
    }

    // Trimming takes blanks only: a carriage return is part of the text, so a CRLF line keeps it
    // in its last piece, and a number followed by it does not read.
    void onlyBlanksAreTrimmed()
    {
        QCOMPARE(parseDuTop(QStringLiteral("4.0K\t/tmp\r\n")).first().path, QStringLiteral("/tmp\r"));
        // A no-break space and a tab count as blanks, and a row may end right after the
        // temperature.
        QCOMPARE(parseNvidiaThermals(QStringLiteral("0, \u00A0GPU\t, 62\n")).first().label, QStringLiteral("GPU"));
        // The en space before 45°C is trimmed away, while zone1 is lost because of its carriage
        // return.
        const auto zones = parseSysfsThermals(QStringLiteral("zone0\t:\u2002 45°C \nzone1: 50°C\r\n"));
        QCOMPARE(zones.size(), 1);
        QCOMPARE(zones[0].celsius, 45.0);
        QCOMPARE(parseLspci(QStringLiteral("\r00:02.0 VGA compatible controller: Intel\n")).first().address,
                 QStringLiteral("\r00:02.0"));
    }

    void duSizesInAnyLocale()
    {
        // du -h never groups thousands, so a comma (de_DE, fr_FR) is the decimal mark.
        const QList<std::pair<QString, double>> sizes{
            {"1.5G", 1.5 * 1073741824.0}, {"1,5G", 1.5 * 1073741824.0}, {"512K", 512 * 1024.0},
            {"3,4M", 3.4 * 1048576.0},    {"0", 0},                     {"12", 12},
            {"abc", 0},                   {"2T", 2 * 1099511627776.0}};
        for (const auto &[text, bytes] : sizes)
            QCOMPARE(parseDuSize(text), bytes);

        // The last line splits into three pieces at its tabs and is left out, though 1G would rank
        // above /etc. The two 12G entries keep their input order.
        const auto top = parseDuTop(QStringLiteral("12G\t/usr\n12G\t/var\n3,4M\t/etc\n900K\t/boot\n1G\t/a\t/b\n"));
        const QStringList paths{"/usr", "/var", "/etc", "/boot"};
        QCOMPARE(top.size(), paths.size());
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(top[i].path, paths[i]);
    }
};

// The generated code included below needs the complete class, so that include has to come after
// the definition.
OBRE_TEST(DrilldownParsersTest)
#include "DrilldownParsersTest.moc"
