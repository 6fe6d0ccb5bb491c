#include "core/ParallelMap.h"
#include "TestRegistry.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <vector>

using namespace obre;

// Mapping from inside the tasks of a pool, on that same pool: every thread of it a caller.
class ParallelMapTest : public QObject {
    Q_OBJECT

private slots:
    void tasksOfAFullPoolMapOnThatPool()
    {
        auto *pool = new QThreadPool; // left behind if a caller hangs
        pool->setMaxThreadCount(2);
        std::vector<int> items(5000);
        for (int i = 0; i < int(items.size()); ++i)
            items[size_t(i)] = i;
        QSemaphore bothRunning;
        std::atomic<int> finished{0};
        std::vector<std::vector<int>> results(2);
        for (int task = 0; task < 2; ++task)
            pool->start([&, task] {
                // Both threads busy before either maps: nothing is idle to help.
                bothRunning.release();
                bothRunning.acquire(2);
                bothRunning.release(2);
                results[size_t(task)] = mapOnIdleThreads(items, [task](int i) { return i * 2 + task; }, pool);
                ++finished;
            });
        QVERIFY(QTest::qWaitFor([&] { return finished == 2; }, 20000));
        for (int task = 0; task < 2; ++task) {
            QCOMPARE(results[size_t(task)].size(), items.size());
            for (size_t i = 0; i < items.size(); ++i)
                QCOMPARE(results[size_t(task)][i], int(i) * 2 + task);
        }
        delete pool;
    }

    void idleThreadsHelpAndNothingIsLeftToThem()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        std::atomic<int> calls{0};
        const std::vector<int> none = mapOnIdleThreads(std::vector<int>{}, [&](int i) { return ++calls, i; }, &pool);
        QVERIFY(none.empty());
        const QList<QString> words{QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("ccc")};
        const std::vector<qsizetype> lengths = mapOnIdleThreads(words, [&](const QString &w) {
            ++calls;
            return w.size();
        }, &pool);
        QCOMPARE(lengths, (std::vector<qsizetype>{1, 2, 3}));
        QCOMPARE(calls.load(), 3);
        // Helpers that start after the caller has taken every item run nothing of it.
        pool.waitForDone();
        QCOMPARE(calls.load(), 3);
    }
};

OBRE_TEST(ParallelMapTest)
#include "ParallelMapTest.moc"
