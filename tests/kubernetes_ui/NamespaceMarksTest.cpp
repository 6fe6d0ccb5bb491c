// The warning marks beside a namespace's name: its unhealthy workloads and a quota at 95 % or
// more, drawn after the name in the namespaces table, each with what it means as its tooltip.
#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/ui/workspace/K8sCellPainter.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/workspace/K8sCountFigures.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

// Checks the marks at three levels: the runs made from the counts alone, their places as the cell
// painter lays them out, and the finished table from stored objects to painted pixels and
// tooltips.
class NamespaceMarksTest : public QObject {
    Q_OBJECT

private slots:
    // A quota fraction below 0 stands for none.
    void marks_data()
    {
        QTest::addColumn<qint64>("unhealthy");
        QTest::addColumn<double>("quota");
        // The symbols and tooltips run in parallel: entry i of one belongs to entry i of the
        // other, and the order is the order drawn.
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<QStringList>("tooltips");
        const QString warning = QStringLiteral("exclamationmark.circle.fill");
        const QString gauge = QStringLiteral("gauge.with.dots.needle.67percent");
        QTest::newRow("healthy, no quota") << qint64(0) << -1.0 << QStringList{} << QStringList{};
        QTest::newRow("two unhealthy") << qint64(2) << -1.0 << QStringList{warning}
                                       << QStringList{"2 unhealthy workload(s)"};
        // The limit is compared with the exact fraction: 0.9499 would round to 95 % but gets no
        // mark.
        QTest::newRow("quota just below 95 %") << qint64(0) << 0.9499 << QStringList{} << QStringList{};
        QTest::newRow("quota at 95 %") << qint64(0) << 0.95 << QStringList{gauge}
                                       << QStringList{"ResourceQuota at 95% utilisation"};
        // 1.004 is 100.4 %, and the text drops the decimals.
        QTest::newRow("over the limit, cut") << qint64(0) << 1.004 << QStringList{gauge}
                                             << QStringList{"ResourceQuota at 100% utilisation"};
        QTest::newRow("both, the workloads first")
            << qint64(1) << 0.97 << QStringList{warning, gauge}
            << QStringList{"1 unhealthy workload(s)", "ResourceQuota at 97% utilisation"};
    }
    void marks()
    {
        QFETCH(qint64, unhealthy);
        QFETCH(double, quota);
        QFETCH(QStringList, symbols);
        QFETCH(QStringList, tooltips);
        NamespaceOperationalCounts counts;
        counts.unhealthyWorkloads = unhealthy;
        // A negative fraction leaves the optional unset, as in a namespace without a quota.
        if (quota >= 0)
            counts.quotaPressurePercent = quota;
        const auto marks = namespaceMarks(counts);
        // Without a mark the result is an empty optional, not a value with no runs, so it must not
        // be dereferenced past the return below.
        QCOMPARE(marks.has_value(), !symbols.isEmpty());
        if (!marks)
            return;
        QStringList shown;
        for (const K8sCellRun &run : marks->runs) {
            QCOMPARE(run.form, K8sCellRun::symbol);
            QCOMPARE(hexColor(run.color), "#F87171");
            QCOMPARE(int(run.size), 90);
            // For a symbol run the text holds the symbol's name.
            shown << run.text;
        }
        QCOMPARE(shown, symbols);
        QCOMPARE(marks->runTooltips, tooltips);
    }

    // Laid out in a cell, the name, the unhealthy mark and the quota mark stand 6 apart.
    void marksStandSixApart()
    {
        NamespaceOperationalCounts counts;
        counts.unhealthyWorkloads = 2;
        counts.quotaPressurePercent = 0.97;
        // The name comes first, as run 0, so the marks are runs 1 and 2 and there are two gaps to
        // measure.
        QList<K8sCellRun> runs{{QStringLiteral("shop"), kinds::cell::name}};
        runs << namespaceMarks(counts)->runs;
        const K8sCellPainter cells(QApplication::font());
        const QRect rect(0, 0, 300, 36);
        K8sCellStyle style;
        style.size = 110;
        style.weight = K8sCellStyle::medium;
        // Where each run starts and ends, found by the pointer's positions a quarter point apart.
        QList<std::pair<qreal, qreal>> spans(runs.size(), {-1, -1});
        for (qreal x = 0; x < rect.width(); x += 0.25) {
            // A negative result means that the pointer is over no run, as in the gaps.
            const int at = cells.runAt(rect, runs, style, Qt::AlignLeft, x);
            if (at < 0)
                continue;
            if (spans[at].first < 0)
                spans[at].first = x;
            // Moves on with each hit, so it ends a quarter past the last one: a run last hit at
            // 20.75 ends at 21, and if the next starts at 27 the gap is 6.
            spans[at].second = x + 0.25;
        }
        QCOMPARE(spans.first().first, 0.0);
        // Start and end are each known only to a quarter, which is why the gap may differ from 6
        // by up to 0.5.
        for (qsizetype i = 1; i < spans.size(); ++i)
            QVERIFY2(std::abs(spans[i].first - spans[i - 1].second - 6) < 0.5,
                     qPrintable(QStringLiteral("gap before run %1: %2").arg(i).arg(spans[i].first - spans[i - 1].second)));
    }

    // In the namespaces table: the marked name keeps its text and sort key, shows the marks
    // after it in red, and says what they mean; a namespace without any shows its name.
    void theNamespacesTableShowsThem()
    {
        KubernetesStore store;
        KubernetesClusterRecord record;
        store.setClusters({record});
        store.mergeListing(record.id,
                           QList<kube::KubeNamespace>{
                               decodedObject<kube::KubeNamespace>(
                                   R"({"metadata":{"name":"shop","uid":"n1"},"status":{"phase":"Active"}})"),
                               decodedObject<kube::KubeNamespace>(
                                   R"({"metadata":{"name":"calm","uid":"n2"},"status":{"phase":"Active"}})")});
        // The looping pod makes one unhealthy workload in "shop"; "calm" gets neither a pod nor a
        // quota.
        store.mergeListing(record.id, QList<kube::Pod>{decodedObject<kube::Pod>(
                                          R"({"metadata":{"name":"api","namespace":"shop","uid":"p1"},"status":)"
                                          R"({"containerStatuses":[{"state":{"waiting":)"
                                          R"({"reason":"CrashLoopBackOff"}}}]}})")});
        // 97 of 100 pods is 0.97, past the 0.95 limit, so "shop" gets the quota mark as well.
        store.mergeListing(record.id, QList<kube::ResourceQuota>{decodedObject<kube::ResourceQuota>(
                                          R"({"metadata":{"name":"q","namespace":"shop","uid":"q1"},)"
                                          R"("status":{"hard":{"pods":"100"},"used":{"pods":"97"}}})")});
        // The column layout reads its settings from a temporary file, so the user's own neither
        // affect the test nor are changed. The folder, settings and layout are declared before the
        // page and therefore outlive it.
        QTemporaryDir dir;
        UserDefaults settings(dir.filePath(QStringLiteral("marks.ini")));
        const K8sKindTable &namespaces = *K8sKindRegistry::shared().table(K8sResource::namespaces);
        K8sColumnLayout layout(namespaces.layoutKey, namespaces.columns, settings);
        K8sKindPage page(store, record.id, namespaces, layout, nullptr);
        page.resize(1000, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const int name = kindColumn(K8sResource::namespaces, QStringLiteral("name"));
        // Looks the row up anew on each call, since rows may arrive or move while the test waits.
        // The index belongs to the source model and is invalid when the namespace is not listed.
        const auto index = [&](const QString &ns) {
            for (int row = 0; row < page.model()->rowCount(); ++row)
                if (page.model()->rowAt(row).name == ns)
                    return page.model()->index(row, name);
            return QModelIndex();
        };
        QTRY_VERIFY(index(QStringLiteral("shop")).isValid() && index(QStringLiteral("calm")).isValid());
        // The model's own tooltip stays the plain name; the meanings of the marks appear only when
        // the view is asked at a pointer position, as checked at the end.
        QCOMPARE(index(QStringLiteral("shop")).data(Qt::ToolTipRole).toString(), "shop");
        QCOMPARE(index(QStringLiteral("shop")).data(Qt::DisplayRole).toString(), "shop");
        QCOMPARE(index(QStringLiteral("shop")).data(K8sResourceTableModel::SortKeyRole).toString(), "shop");
        QCOMPARE(index(QStringLiteral("calm")).data(Qt::ToolTipRole).toString(), "calm");

        // The red marks are in the shop row's name cell, none in the calm row's.
        K8sResourceTableView *table = page.findChild<K8sResourceTableView *>();
        QVERIFY(table);
        // The view shows a proxy model, so the source row is mapped to its shown row before the
        // cell is located and grabbed.
        const auto redPixels = [&](const QString &ns) {
            const QModelIndex shown = table->model()->index(
                static_cast<QAbstractProxyModel *>(table->model())->mapFromSource(index(ns)).row(), name);
            const QImage cell = table->viewport()->grab(table->visualRect(shown)).toImage();
            int red = 0;
            for (int y = 0; y < cell.height(); ++y)
                for (int x = 0; x < cell.width(); ++x) {
                    const QColor pixel = cell.pixelColor(x, y);
                    // Red must lead green and blue by more than 50. The mark's #F87171 is 248,
                    // 113, 113 and passes, while grey text has nearly equal channels and does not.
                    red += pixel.red() > pixel.green() + 50 && pixel.red() > pixel.blue() + 50 ? 1 : 0;
                }
            return red;
        };
        // Retried until the marks are painted; only after that does finding no red in the "calm"
        // row mean anything.
        QTRY_VERIFY(redPixels(QStringLiteral("shop")) > 10);
        QCOMPARE(redPixels(QStringLiteral("calm")), 0);

        // Across the shop row's name cell the pointer meets the name, then each mark with its
        // own meaning.
        const QRect cell = table->visualRect(table->model()->index(
            static_cast<QAbstractProxyModel *>(table->model())->mapFromSource(index(QStringLiteral("shop"))).row(),
            name));
        QStringList met = tooltipsAcross(*table, cell);
        // Dropping the name's own tooltip leaves those of the marks, in the order met from one end
        // of the cell to the other.
        met.removeAll(QStringLiteral("shop"));
        QCOMPARE(met, (QStringList{"1 unhealthy workload(s)", "ResourceQuota at 97% utilisation"}));
        saveShot(page, QStringLiteral("namespace-marks"));
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a source file
// needs its generated code in the same unit.
OBRE_TEST(NamespaceMarksTest)
#include "NamespaceMarksTest.moc"
