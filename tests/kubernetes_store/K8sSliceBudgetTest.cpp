#include "TestRegistry.h"
#include "kubernetes/store/K8sSliceBudget.h"

#include <QTest>

using namespace obre;

namespace {

using Gap = std::pair<int, int>; // CPU and wall time between two slices, ms

constexpr qint64 msNs = 1'000'000;

} // namespace

Q_DECLARE_METATYPE(QList<Gap>)

class K8sSliceBudgetTest : public QObject {
    Q_OBJECT

private slots:
    void budgetAfterGaps_data()
    {
        QTest::addColumn<QList<Gap>>("gaps");
        QTest::addColumn<double>("budgetMs");
        QTest::newRow("back to back") << QList<Gap>{{0, 0}} << 9.0;
        QTest::newRow("a paint after the slice") << QList<Gap>{{6, 7}} << 3.0;
        QTest::newRow("a paint longer than a slice") << QList<Gap>{{12, 14}} << 2.25;
        QTest::newRow("idle between") << QList<Gap>{{50, 5'000}} << 9.0;
        QTest::newRow("a paint, then a wait for a worker") << QList<Gap>{{6, 7}, {50, 5'000}} << 3.0;
        QTest::newRow("the largest of the last few") << QList<Gap>{{6, 7}, {1, 1}, {1, 1}} << 3.0;
        QList<Gap> longAgo{{6, 7}};
        for (int i = 0; i < 8; ++i)
            longAgo.append({1, 1});
        QTest::newRow("a paint long ago") << longAgo << 8.0;
    }
    // What the thread does from the end of a slice to the start of the next comes out of the
    // next one's time, as long as the slices follow each other.
    void budgetAfterGaps()
    {
        QFETCH(QList<Gap>, gaps);
        QFETCH(double, budgetMs);
        K8sSliceBudget::Instant now{1'000 * msNs, 1'000 * msNs};
        K8sSliceBudget budget([&now] { return now; });
        budget.begin();
        std::chrono::nanoseconds last{0};
        for (const auto &[cpuMs, wallMs] : gaps) {
            now.cpuNs += 2 * msNs; // the slice itself
            now.wallNs += 2 * msNs;
            budget.end();
            now.cpuNs += cpuMs * msNs;
            now.wallNs += wallMs * msNs;
            last = budget.begin();
        }
        QCOMPARE(double(last.count()) / 1e6, budgetMs);
    }
};

OBRE_TEST(K8sSliceBudgetTest)
#include "K8sSliceBudgetTest.moc"
