#include "core/BackgroundPool.h"
#include "monitoring/IssuesStore.h"
#include "DiagnosticCapture.h"
#include "ManualMainQueue.h"
#include "TestRegistry.h"
#include "model/TunnelsStore.h"
#include "platform/UserDefaults.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace obre;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

AppIssue storeIssue(const QString &id, IssueSeverity severity, IssueCategory category = IssueCategory::metrics)
{
    AppIssue issue;
    issue.id = id;
    issue.severity = severity;
    issue.title = id;
    issue.category = category;
    issue.source = u"test"_s;
    return issue;
}

QStringList idsOf(const QList<AppIssue> &issues)
{
    QStringList ids;
    for (const AppIssue &issue : issues)
        ids << issue.id;
    return ids;
}

struct StoreRig {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir.filePath(u"defaults.ini"_s));
    test::ManualMainQueue queue;
    QDateTime now = QDateTime::fromString(u"2026-03-01T10:00:00Z"_s, Qt::ISODate);
    std::unique_ptr<IssuesStore> store = makeStore();

    std::unique_ptr<IssuesStore> makeStore()
    {
        return std::make_unique<IssuesStore>(*defaults, IssuesStore::Environment{&queue, [this] { return now; }});
    }
};

} // namespace

class IssuesStoreTest : public QObject {
    Q_OBJECT
private slots:
    // Feeds added out of order still gather host metrics, tunnels, ..., Kubernetes; the sort
    // is by severity alone and keeps that order within a severity. An id reported by two
    // sources stays listed twice, and both are counted.
    void mergeSortsBySeverityKeepingFeedOrderAndRepeats()
    {
        StoreRig rig;
        rig.store->addFeed(IssueFeedStep::kubernetes, [] {
            return QList{storeIssue(u"k8s-warn"_s, IssueSeverity::warning, IssueCategory::kubernetes),
                         storeIssue(u"k8s-crit"_s, IssueSeverity::critical, IssueCategory::kubernetes)};
        });
        rig.store->addFeed(IssueFeedStep::tunnels, [] {
            return QList{storeIssue(u"tunnel-info"_s, IssueSeverity::info),
                         storeIssue(u"tunnel-warn"_s, IssueSeverity::warning),
                         storeIssue(u"host-a-disk"_s, IssueSeverity::critical)};
        });
        rig.store->addFeed(IssueFeedStep::hostMetrics, [] {
            return QList{storeIssue(u"host-a-disk"_s, IssueSeverity::warning),
                         storeIssue(u"host-a-mem"_s, IssueSeverity::warning)};
        });
        rig.store->addFeed(IssueFeedStep::hostMetrics,
                           [] { return QList{storeIssue(u"host-b-cpu"_s, IssueSeverity::warning)}; });
        QSignalSpy changed(rig.store.get(), &IssuesStore::issuesChanged);
        QSignalSpy scanning(rig.store.get(), &IssuesStore::isScanningChanged);

        rig.store->merge();

        QCOMPARE(idsOf(rig.store->issues()),
                 (QStringList{u"host-a-disk"_s, u"k8s-crit"_s, u"host-a-disk"_s, u"host-a-mem"_s,
                              u"host-b-cpu"_s, u"tunnel-warn"_s, u"k8s-warn"_s, u"tunnel-info"_s}));
        QCOMPARE(rig.store->issues().first().severity, IssueSeverity::critical);
        QCOMPARE(rig.store->issues().at(2).severity, IssueSeverity::warning);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(scanning.size(), 2);
        QVERIFY(!rig.store->isScanning());
        QCOMPARE(rig.store->criticalCount(), 2);
        QCOMPARE(rig.store->warningCount(), 5);
        QCOMPARE(rig.store->infoCount(), 1);
    }

    // A detector's issue is stamped with the time of every merge; a Kubernetes issue keeps its
    // own time.
    void detectionTimeIsTheLatestMergeForDetectorIssues()
    {
        StoreRig rig;
        bool reportDisk = true;
        QDateTime k8sTime = rig.now.addSecs(-3600);
        rig.store->addFeed(IssueFeedStep::hostMetrics, [&] {
            QList<AppIssue> found{storeIssue(u"mem"_s, IssueSeverity::warning)};
            if (reportDisk)
                found << storeIssue(u"disk"_s, IssueSeverity::warning);
            return found;
        });
        rig.store->addFeed(IssueFeedStep::kubernetes, [&] {
            AppIssue issue = storeIssue(u"pod"_s, IssueSeverity::info, IssueCategory::kubernetes);
            issue.detectedAt = k8sTime;
            return QList{issue};
        });
        const QDateTime t0 = rig.now;
        rig.store->merge();

        rig.now = t0.addSecs(60);
        reportDisk = false;
        rig.store->merge();
        rig.now = t0.addSecs(120);
        reportDisk = true;
        rig.store->merge();

        QHash<QString, QDateTime> at;
        for (const AppIssue &issue : rig.store->issues())
            at.insert(issue.id, issue.detectedAt);
        QCOMPARE(at.value(u"mem"_s), t0.addSecs(120));
        QCOMPARE(at.value(u"disk"_s), t0.addSecs(120));
        QCOMPARE(at.value(u"pod"_s), k8sTime);

        k8sTime = t0.addSecs(-60); // the detector's own change
        rig.store->merge();
        QCOMPARE(rig.store->issues().last().detectedAt, k8sTime);
    }

    // Each watched source waits 0.4 s after its last change; a burst gives one rescan.
    void watchedSourcesRescanAfterTheirOwnQuietPeriod()
    {
        StoreRig rig;
        TunnelsStore first;
        TunnelsStore second;
        rig.store->watch(&first, &TunnelsStore::tunnelsChanged);
        rig.store->watch(&second, &TunnelsStore::tunnelsChanged);

        emit first.tunnelsChanged();
        rig.queue.advance(100ms);
        emit first.tunnelsChanged();
        rig.queue.advance(100ms);
        emit second.tunnelsChanged();
        rig.queue.advance(100ms);
        emit first.tunnelsChanged(); // t = 300 ms
        rig.queue.advance(299ms);
        QCOMPARE(rig.store->mergeCount(), 0);
        rig.queue.advance(1ms);
        QCOMPARE(rig.store->mergeCount(), 1); // second's, at 600 ms
        rig.queue.advance(99ms);
        QCOMPARE(rig.store->mergeCount(), 1);
        rig.queue.advance(1ms);
        QCOMPARE(rig.store->mergeCount(), 2); // first's, 400 ms after its last change
        rig.queue.advance(2s);
        QCOMPARE(rig.store->mergeCount(), 2);
    }

    // A rescan after a change makes its issues on a worker and publishes them on the UI
    // thread, a Kubernetes issue keeping its first detection time; a rescan still running never replaces a newer
    // list.
    void rescansAfterAChangeRunOnAWorkerAndTheNewestListWins()
    {
        StoreRig rig;
        TunnelsStore source;
        rig.store->watch(&source, &TunnelsStore::tunnelsChanged);
        QThread *const ui = QThread::currentThread();
        QSemaphore held;
        std::atomic<bool> holdNext{false};
        std::atomic<bool> firstOffTheUiThread{false};
        std::atomic<bool> firstDone{false};
        QString reported = u"old"_s;
        rig.store->addSnapshotFeed(IssueFeedStep::kubernetes, [&] {
            return [&, hold = holdNext.exchange(false), id = reported] {
                if (hold) {
                    firstOffTheUiThread = QThread::currentThread() != ui;
                    held.acquire();
                }
                QList<AppIssue> found{storeIssue(id, IssueSeverity::warning, IssueCategory::kubernetes),
                                      storeIssue(u"kept"_s, IssueSeverity::critical)};
                if (hold)
                    firstDone = true;
                return found;
            };
        });
        rig.store->addFeed(IssueFeedStep::hostMetrics, [] { return QList{storeIssue(u"kept"_s, IssueSeverity::info)}; });
        rig.store->merge();
        const QDateTime firstSeen = rig.now;
        QCOMPARE(idsOf(rig.store->issues()), (QStringList{u"kept"_s, u"old"_s, u"kept"_s}));
        holdNext = true;
        rig.now = rig.now.addSecs(60);
        QSignalSpy changed(rig.store.get(), &IssuesStore::issuesChanged);

        emit source.tunnelsChanged();
        rig.queue.advance(IssuesStore::debounce);
        QCOMPARE(rig.store->mergeCount(), 2);
        QVERIFY(rig.store->isScanning());
        QTRY_VERIFY(firstOffTheUiThread);
        QCOMPARE(changed.size(), 0);

        // A rescan asked for meanwhile is published at once, and stays.
        reported = u"new"_s;
        rig.store->merge();
        QCOMPARE(idsOf(rig.store->issues()), (QStringList{u"kept"_s, u"new"_s, u"kept"_s}));
        QCOMPARE(changed.size(), 1);
        held.release();
        QTRY_VERIFY(firstDone);
        QTRY_COMPARE(backgroundPool()->activeThreadCount(), 0);

        // The next rescan after a change is published from its worker.
        reported = u"newest"_s;
        emit source.tunnelsChanged();
        rig.queue.advance(IssuesStore::debounce);
        QTRY_COMPARE(idsOf(rig.store->issues()), (QStringList{u"kept"_s, u"newest"_s, u"kept"_s}));
        QCOMPARE(changed.size(), 2);
        QVERIFY(!rig.store->isScanning());
        QCOMPARE(rig.store->issues().first().detectedAt, firstSeen);
        QCOMPARE(rig.store->issues().first().severity, IssueSeverity::critical);
        // The host's report of the same id is as new as the merge.
        QCOMPARE(rig.store->issues().last().detectedAt, rig.now);
    }

    // A rescan the user asks for makes the large feed's issues on a worker; a prompt rescan
    // reads the small feeds at once and lists the large feed as last made, without making it
    // again. A prompt rescan during a worker's rescan never hides what the worker made, and the
    // worker's list never brings back a small feed's older report.
    void userAndPromptRescansLeaveTheLargeFeedOffTheUiThread()
    {
        StoreRig rig;
        TunnelsStore readings;
        rig.store->watchPromptly(&readings, &TunnelsStore::tunnelsChanged);
        QThread *const ui = QThread::currentThread();
        std::atomic<int> madeOnUi{0};
        std::atomic<int> made{0};
        QSemaphore held;
        std::atomic<bool> holdNext{false};
        QString podId = u"pod-1"_s;
        QString hostId = u"host-1"_s;
        rig.store->addSnapshotFeed(IssueFeedStep::kubernetes, [&] {
            return [&, hold = holdNext.exchange(false), id = podId] {
                ++made;
                if (QThread::currentThread() == ui)
                    ++madeOnUi;
                if (hold)
                    held.acquire();
                return QList{storeIssue(id, IssueSeverity::warning, IssueCategory::kubernetes)};
            };
        });
        rig.store->addFeed(IssueFeedStep::hostMetrics,
                           [&] { return QList{storeIssue(hostId, IssueSeverity::critical)}; });

        rig.store->mergeInBackground();
        QTRY_COMPARE(idsOf(rig.store->issues()), (QStringList{u"host-1"_s, u"pod-1"_s}));
        QCOMPARE(made.load(), 1);

        hostId = u"host-2"_s;
        podId = u"pod-2"_s;
        emit readings.tunnelsChanged();
        rig.queue.advance(0ms);
        QCOMPARE(idsOf(rig.store->issues()), (QStringList{u"host-2"_s, u"pod-1"_s}));
        QCOMPARE(made.load(), 1);

        // A worker's rescan is held while a prompt one publishes a newer host reading.
        holdNext = true;
        rig.store->mergeInBackground();
        QTRY_COMPARE(made.load(), 2);
        hostId = u"host-3"_s;
        emit readings.tunnelsChanged();
        rig.queue.advance(0ms);
        QCOMPARE(idsOf(rig.store->issues()), (QStringList{u"host-3"_s, u"pod-1"_s}));
        held.release();
        QTRY_COMPARE(idsOf(rig.store->issues()), (QStringList{u"host-3"_s, u"pod-2"_s}));
        QTRY_COMPARE(backgroundPool()->activeThreadCount(), 0);
        QCOMPARE(made.load(), 2);
        QCOMPARE(madeOnUi.load(), 0);
        QVERIFY(!rig.store->isScanning());
    }

    // Feeds of a window end with it; the other windows' feeds stay.
    void feedsEndWithTheirOwner()
    {
        StoreRig rig;
        auto window = std::make_unique<QObject>();
        QObject other;
        rig.store->addFeed(IssueFeedStep::webTabs, [] { return QList{storeIssue(u"a"_s, IssueSeverity::info)}; },
                           window.get());
        rig.store->addFeed(IssueFeedStep::webTabs, [] { return QList{storeIssue(u"b"_s, IssueSeverity::info)}; },
                           &other);
        rig.store->merge();
        QCOMPARE(idsOf(rig.store->issues()), (QStringList{u"a"_s, u"b"_s}));
        window.reset();
        rig.store->merge();
        QCOMPARE(idsOf(rig.store->issues()), QStringList{u"b"_s});
    }

    // The ignored ids are what the defaults held when the store was made: those issues stay
    // listed but are out of the active list and every count, for the whole run. Merging
    // neither changes the set nor writes the key, and a later change of the key is not read.
    void ignoredIdsAreReadOnceAtStartAndLeftOutOfCounts()
    {
        StoreRig rig;
        const QStringList stored{u"crit"_s, u"gone"_s};
        rig.defaults->setValue(IssuesStore::ignoredIdsKey(), stored);
        std::unique_ptr<IssuesStore> store = rig.makeStore();
        store->addFeed(IssueFeedStep::hostMetrics, [] {
            return QList{storeIssue(u"crit"_s, IssueSeverity::critical),
                         storeIssue(u"warn"_s, IssueSeverity::warning)};
        });
        store->merge();
        QCOMPARE(idsOf(store->issues()), (QStringList{u"crit"_s, u"warn"_s}));
        QCOMPARE(idsOf(store->activeIssues()), QStringList{u"warn"_s});
        QCOMPARE(store->criticalCount(), 0);
        QCOMPARE(store->warningCount(), 1);

        rig.defaults->setValue(IssuesStore::ignoredIdsKey(), QStringList{u"warn"_s});
        store->merge();
        QCOMPARE(store->ignoredIds(), (QSet<QString>{u"crit"_s, u"gone"_s}));
        QCOMPARE(idsOf(store->activeIssues()), QStringList{u"warn"_s});
        QCOMPARE(rig.defaults->value(IssuesStore::ignoredIdsKey()).toStringList(), QStringList{u"warn"_s});
    }

    // Only a list of texts names ignored ids; the defaults file gives a list of one text back
    // as that text.
    void ignoredIdsComeOnlyFromAListOfTexts()
    {
        const struct {
            const char *name;
            QVariant stored;
            QSet<QString> ids;
        } cases[] = {
            {"absent", QVariant(), {}},
            {"list", QStringList{u"a"_s, u"b"_s}, {u"a"_s, u"b"_s}},
            {"one text", u"a"_s, {u"a"_s}},
            {"numbers and flags", QVariantList{1, true}, {}},
        };
        for (const auto &c : cases) {
            StoreRig rig;
            if (c.stored.isValid())
                rig.defaults->setValue(IssuesStore::ignoredIdsKey(), c.stored);
            QVERIFY2(rig.makeStore()->ignoredIds() == c.ids, c.name);
        }
    }

    // Every merge writes its summary lines, with no switch to turn them on.
    void mergeWritesItsSummaryLines()
    {
        StoreRig rig;
        {
            test::DiagnosticCapture capture;
            rig.store->merge();
            QStringList lines;
            for (const DiagnosticLine &line : capture.lines())
                lines << line.line();
            QCOMPARE(lines, (QStringList{
                                u"[ISSUES-MERGE] before=0 k8s=0 after=0 counts=[critical=0 warning=0 info=0]"_s,
                                u"[ISSUES-MERGE]   sortCheck (first 3 severities, expect critical→warning→info): []"_s}));
        }
        rig.store->addFeed(IssueFeedStep::kubernetes, [] {
            AppIssue pod = storeIssue(u"pod"_s, IssueSeverity::warning, IssueCategory::kubernetes);
            pod.title = u"Pod restarting"_s;
            pod.source = u"kubernetes/prod"_s;
            return QList{pod};
        });
        rig.store->addFeed(IssueFeedStep::tunnels,
                           [] { return QList{storeIssue(u"t"_s, IssueSeverity::critical)}; });
        test::DiagnosticCapture capture;
        rig.store->merge();
        QStringList lines;
        for (const DiagnosticLine &line : capture.lines())
            lines << line.line();
        QCOMPARE(lines,
                 (QStringList{
                     u"[ISSUES-MERGE] before=1 k8s=1 after=2 counts=[critical=1 warning=1 info=0]"_s,
                     u"[ISSUES-MERGE]   sortCheck (first 3 severities, expect critical→warning→info): [\"Critical\", \"Warning\"]"_s,
                     u"[ISSUES-MERGE]   K8s sample (first up to 3, pre-sort order from detector):"_s,
                     u"[ISSUES-MERGE]     • [warning] Pod restarting — source=kubernetes/prod"_s}));
    }
};

OBRE_TEST(IssuesStoreTest)
#include "IssuesStoreTest.moc"
