#include "core/SidebarPerfTrace.h"
#include "DiagnosticCapture.h"
#include "TestRegistry.h"

#include <QTest>

using namespace obre;

// The sidebar toggle trace: the cause it names, its two lines, and that nothing is written
// once its log is switched off.
class SidebarPerfTraceTest : public QObject {
    Q_OBJECT
private slots:
    // Run first, before any case switches the log: a toggle's report is written unless the
    // trace log was switched off.
    void reportWrittenByDefault()
    {
        if (qEnvironmentVariable("OBRE_SIDEBAR_PERF") == QLatin1StringView("0"))
            QSKIP("the trace log is switched off in this environment");
        QVERIFY(SidebarPerfTrace::shared().isLogEnabled());
    }

    void dominantCause_data()
    {
        QTest::addColumn<double>("layoutMs");
        QTest::addColumn<double>("resizeMs");
        QTest::addColumn<int>("podRows");
        QTest::addColumn<int>("nodeRows");
        QTest::addColumn<int>("k8sBody");
        QTest::addColumn<QString>("cause");
        QTest::newRow("nothing") << 0.0 << 0.0 << 0 << 0 << 0 << "none observed (toggle was cheap)";
        QTest::newRow("layout wins") << 1.2 << 0.5 << 0 << 0 << 0 << "terminal container layout passes";
        QTest::newRow("resize wins") << 0.5 << 2.0 << 0 << 0 << 0 << "terminal view resizes";
        QTest::newRow("mixed") << 0.8 << 0.9 << 10 << 0 << 0 << "mixed";
        QTest::newRow("cheap but some pod rows") << 0.2 << 0.2 << 3 << 0 << 0 << "mixed";
        QTest::newRow("no rows, half a millisecond") << 0.3 << 0.3 << 0 << 0 << 0 << "mixed";
        QTest::newRow("pods before nodes") << 0.1 << 0.1 << 51 << 60 << 0 << "K8s pod row re-render storm";
        QTest::newRow("nodes") << 0.1 << 0.1 << 50 << 51 << 0 << "K8s node row re-render storm";
        QTest::newRow("workspace body") << 0.1 << 0.1 << 0 << 0 << 6 << "K8s workspace body recomputation";
    }

    void dominantCause()
    {
        QFETCH(double, layoutMs);
        QFETCH(double, resizeMs);
        QFETCH(int, podRows);
        QFETCH(int, nodeRows);
        QFETCH(int, k8sBody);
        QFETCH(QString, cause);
        SidebarPerfTrace::Counters c;
        c.layoutPasses.add(layoutMs);
        c.tvResize.add(resizeMs);
        c.podRows = podRows;
        c.nodeRows = nodeRows;
        c.k8sBody = k8sBody;
        QCOMPARE(SidebarPerfTrace::dominantCause(c), cause);
    }

    // A second begin restarts the trace; the first begin's end reports it, 0.3 s after the
    // second, with only what was recorded since. No line is written with the log off.
    void restartAndOptInLines()
    {
        SidebarPerfTrace &trace = SidebarPerfTrace::shared();
        test::DiagnosticCapture capture;
        trace.setLogEnabled(false);
        trace.sidebarPerfBegin("quiet");
        {
            const SidebarPerfScope scope(&SidebarPerfTrace::Counters::layoutPasses);
        }
        QCOMPARE(trace.counters().layoutPasses.count, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!trace.isActive(), 120000);
        QVERIFY(capture.lines().isEmpty());
        {
            const SidebarPerfScope idle(&SidebarPerfTrace::Counters::layoutPasses);
        }
        QCOMPARE(trace.counters().layoutPasses.count, 1); // nothing is counted between traces

        trace.setLogEnabled(true);
        trace.sidebarPerfBegin("first");
        {
            const SidebarPerfScope scope(&SidebarPerfTrace::Counters::tvResize);
        }
        QTest::qWait(300);
        trace.sidebarPerfBegin("ActivityRail toggle → hide");
        trace.counters().podRows = 3;
        QTRY_VERIFY_WITH_TIMEOUT(!trace.isActive(), 120000);
        QTest::qWait(SidebarPerfTrace::windowMs); // the second end finds nothing to report
        trace.setLogEnabled(false);
        QStringList lines;
        for (const DiagnosticLine &line : capture.lines()) {
            QCOMPARE(line.tag, QString("SBPERF"));
            lines << line.text;
        }
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[1].startsWith("▶ BEGIN ActivityRail toggle → hide"));
        QVERIFY2(lines[2].startsWith("■ END ActivityRail toggle → hide — dur="), qPrintable(lines[2]));
        QVERIFY(lines[2].contains("tvResize=0 (0.0ms) k8sBody=0 podRows=3 nodeRows=0 → dominant=mixed"));
        QCOMPARE(lines[3],
                 QString("▤ K8S-TABLE — columnCalc=0 (0.00ms) totalGR=0 (0.00ms; workspace=0/0.00ms "
                         "tableView=0/0.00ms) podsTableLayout=0.00ms (tableView=0/0.00ms header=0/0.00ms "
                         "rows=0/0.00ms lazyVStack=0/0.00ms scrollView=0/0.00ms) lastVisibleRows=0"));
    }
};

OBRE_TEST(SidebarPerfTraceTest)
#include "SidebarPerfTraceTest.moc"
