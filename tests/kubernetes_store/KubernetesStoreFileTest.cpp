#include "TestRegistry.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace obre;

namespace {

KubernetesClusterRecord record(const QString &context)
{
    KubernetesClusterRecord r;
    r.contextName = context;
    r.clusterName = context;
    r.serverURL = QStringLiteral("https://127.0.0.1:6443");
    return r;
}

int modeOf(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class KubernetesStoreFileTest : public QObject {
    Q_OBJECT

private slots:
    void roundTripIsAtomicAndPrivate()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("OBRE"));
        KubernetesStoreFile file(folder);
        KubernetesStorageData data;
        data.clusters = {record(QStringLiteral("a")), record(QStringLiteral("b"))};
        data.portForwards = {kube::KubernetesPortForward::make(data.clusters[0].id, QStringLiteral("a"),
                                                               QStringLiteral("default"), QStringLiteral("pod"),
                                                               QStringLiteral("web"), 8080, 80, QStringLiteral("web"))};
        QVERIFY(file.save(data));
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(file.filePath()), 0600);
        const KubernetesStoreLoad loaded = file.load();
        QVERIFY(!loaded.problem);
        QCOMPARE(loaded.data.clusters, data.clusters);
        QCOMPARE(loaded.data.portForwards.size(), 1);
        QCOMPARE(loaded.data.portForwards[0].localPort, 8080);
    }

    void missingFileReadsEmptyWithoutProblem()
    {
        QTemporaryDir dir;
        const KubernetesStoreLoad loaded = KubernetesStoreFile(dir.path()).load();
        QVERIFY(loaded.data.clusters.isEmpty() && !loaded.problem && loaded.saveAllowed);
    }

    // A file that does not read is kept aside and the user told; the next save does not lose it.
    void unreadableFileIsKeptAsideAndReported()
    {
        QTemporaryDir dir;
        KubernetesStoreFile file(dir.path());
        write(file.filePath(), "{\"clusters\": [ {\"contextName\": \"x\"");
        KubernetesStore store;
        QSignalSpy problem(&store, &KubernetesStore::storeFileProblemChanged);
        store.load(file);
        QCOMPARE(problem.count(), 1);
        QVERIFY(store.storeFileProblem()->contains(QStringLiteral("could not be read")));
        QVERIFY(store.clusters().isEmpty());
        const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("kubernetes_unreadable_*")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(read(dir.filePath(copies[0])), QByteArray("{\"clusters\": [ {\"contextName\": \"x\""));
    }

    void badElementIsSkippedAndTheRestLoads()
    {
        QTemporaryDir dir;
        KubernetesStoreFile file(dir.path());
        KubernetesStorageData data;
        data.clusters = {record(QStringLiteral("good"))};
        QVERIFY(file.save(data));
        QByteArray text = read(file.filePath());
        text.replace("\"clusters\": [", "\"clusters\": [ {\"contextName\": 7},");
        write(file.filePath(), text);

        KubernetesStore store;
        store.load(file);
        QCOMPARE(store.clusters().size(), 1);
        QCOMPARE(store.clusters()[0].contextName, "good");
        QVERIFY(store.storeFileProblem());
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("kubernetes_unreadable_*")}, QDir::Files).size(), 1);
        // Loading it again at once (a second start) finds the copy made and may save too.
        const KubernetesStoreLoad again = KubernetesStoreFile(dir.path()).load();
        QVERIFY(again.saveAllowed);
        QCOMPARE(read(*again.backupPath), text);
        // Saving now is safe: the file's old content is kept beside it.
        QVERIFY(store.updateCluster(store.clusters()[0]));
        QCOMPARE(KubernetesStoreFile(dir.path()).load().data.clusters.size(), 1);
    }

    // Members in any order and unknown ones read; a save writes the two lists alone, "clusters"
    // first, and leaves out an empty nickname. Dates count from 2001-01-01 UTC.
    void membersInAnyOrderAndUnknownOnesDropped()
    {
        QTemporaryDir dir;
        KubernetesStoreFile file(dir.path());
        write(file.filePath(), R"({"portForwards": [{"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF",
            "clusterId": "0F8FAD5B-D9CB-469F-A165-70867728950E", "clusterName": "a", "namespace": "default",
            "targetKind": "pod", "targetName": "web", "localPort": 8080, "remotePort": 80, "label": "web",
            "createdAt": 0, "isRunning": false}],
            "later": {"x": 1},
            "clusters": [{"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "contextName": "a", "clusterName": "a",
            "serverURL": "https:\/\/127.0.0.1:6443", "addedAt": 0}]})");
        KubernetesStore store;
        store.load(file);
        QVERIFY(!store.storeFileProblem());
        QCOMPARE(store.clusters().size(), 1);
        QCOMPARE(store.portForwards().size(), 1);
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        QCOMPARE(store.clusters()[0].addedAt, reference);
        QCOMPARE(store.portForwards()[0].createdAt, reference);
        QVERIFY(!store.clusters()[0].nickname);

        QVERIFY(store.updateCluster(store.clusters()[0]));
        const QByteArray saved = read(file.filePath());
        QVERIFY(!saved.contains("\"later\""));
        QVERIFY(!saved.contains("\"nickname\""));
        QVERIFY(saved.indexOf("\"clusters\"") < saved.indexOf("\"portForwards\""));
        QVERIFY(saved.contains("\"id\": \"0F8FAD5B-D9CB-469F-A165-70867728950E\""));
        QVERIFY(saved.count('\n') > 10); // pretty-printed
        // Each record's members in the record's own order, not sorted.
        const auto inOrder = [&saved](std::initializer_list<const char *> keys) {
            qsizetype at = -1;
            for (const char *key : keys) {
                const qsizetype next = saved.indexOf(QByteArray("\"") + key + "\": ", at + 1);
                if (next <= at)
                    return false;
                at = next;
            }
            return true;
        };
        QVERIFY(inOrder({"id", "contextName", "clusterName", "serverURL", "namespace", "environmentId", "colorHex",
                         "notes", "isStarred", "addedAt", "subgroup", "cloudProvider"}));
        const qsizetype forwards = saved.indexOf("\"portForwards\"");
        QVERIFY(saved.indexOf("\"id\": \"6F9619FF", forwards) < saved.indexOf("\"clusterId\"", forwards));
        QVERIFY(saved.indexOf("\"label\"", forwards) < saved.indexOf("\"createdAt\"", forwards));
        QVERIFY(saved.indexOf("\"createdAt\"", forwards) < saved.indexOf("\"isRunning\"", forwards));
        // What it wrote reads back as it was.
        const KubernetesStoreLoad again = file.load();
        QVERIFY(!again.problem);
        QCOMPARE(again.data.clusters, store.clusters());
        QCOMPARE(again.data.portForwards.size(), 1);
        QCOMPARE(again.data.portForwards[0].label, QStringLiteral("web"));
        QCOMPARE(again.data.portForwards[0].createdAt, reference);
    }

    // A file without one of the two lists reads as nothing at all.
    void missingListReadsNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("clusters only") << QByteArray(R"({"clusters": [{"contextName": "a", "clusterName": "a",
            "serverURL": "https:\/\/127.0.0.1:6443"}]})");
        QTest::newRow("port forwards only") << QByteArray(R"({"portForwards": []})");
        QTest::newRow("lists not arrays") << QByteArray(R"({"clusters": {}, "portForwards": {}})");
    }
    void missingListReadsNothing()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        KubernetesStoreFile file(dir.path());
        write(file.filePath(), text);
        const KubernetesStoreLoad loaded = file.load();
        QVERIFY(loaded.data.clusters.isEmpty());
        QVERIFY(loaded.data.portForwards.isEmpty());
        QVERIFY(loaded.problem);
        QVERIFY(loaded.backupPath);
    }

    void failedSaveIsReported()
    {
        QTemporaryDir dir;
        KubernetesStoreFile file(dir.path());
        KubernetesStore store;
        store.load(file);
        store.setClusters({record(QStringLiteral("a"))});
        // A folder where the file belongs: nothing can be renamed over it, even as root.
        QVERIFY(QDir().mkpath(file.filePath() + QStringLiteral("/x")));
        QSignalSpy problem(&store, &KubernetesStore::storeFileProblemChanged);
        QVERIFY(!store.updateCluster(store.clusters()[0]));
        QCOMPARE(problem.count(), 1);
        QVERIFY(store.storeFileProblem()->contains(QStringLiteral("could not be written")));
    }

    // An edit of a record keeps its place; an edit of a record the store no longer has (deleted
    // meanwhile) neither brings it back nor touches the file.
    void clusterEditsKeepOrderAndSkipUnknownRecords()
    {
        QTemporaryDir dir;
        KubernetesStoreFile file(dir.path());
        KubernetesStorageData data;
        data.clusters = {record(QStringLiteral("a")), record(QStringLiteral("b")), record(QStringLiteral("c"))};
        QVERIFY(file.save(data));
        KubernetesStore store;
        store.load(file);
        KubernetesClusterRecord edited = store.clusters()[1];
        edited.clusterName = QStringLiteral("renamed");
        QVERIFY(store.updateCluster(edited));
        QCOMPARE(file.load().data.clusters[1].clusterName, QStringLiteral("renamed"));
        QCOMPARE(store.clusters()[1].clusterName, QStringLiteral("renamed"));

        QSignalSpy changed(&store, &KubernetesStore::clustersChanged);
        KubernetesClusterRecord gone = record(QStringLiteral("gone"));
        QVERIFY(store.updateCluster(gone));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store.clusters().size(), 3);
        QVERIFY(QFile::remove(file.filePath()));
        QVERIFY(store.updateCluster(gone));
        QVERIFY(!QFile::exists(file.filePath()));
    }

    void portForwardUpsertReplacesEveryCopyAtTheEnd()
    {
        QTemporaryDir dir;
        KubernetesStore store;
        store.load(KubernetesStoreFile(dir.path()));
        auto make = [](const QString &name) {
            return kube::KubernetesPortForward::make(QUuid::createUuid(), QStringLiteral("c"),
                                                     QStringLiteral("default"), QStringLiteral("pod"), name, 1, 2,
                                                     name);
        };
        const auto a = make(QStringLiteral("a"));
        const auto b = make(QStringLiteral("b"));
        QVERIFY(store.upsertPortForward(a));
        QVERIFY(store.upsertPortForward(b));
        // Observers hear both changes: the old entry gone, then the new one at the end.
        QList<qsizetype> seen;
        connect(&store, &KubernetesStore::portForwardsChanged, this,
                [&] { seen << store.portForwards().size(); });
        QVERIFY(store.upsertPortForward(a));
        QCOMPARE(seen, (QList<qsizetype>{1, 2}));
        QCOMPARE(store.portForwards().size(), 2);
        QCOMPARE(store.portForwards().last().id, a.id);
        QVERIFY(store.removePortForward(a.id));
        QCOMPARE(KubernetesStoreFile(dir.path()).load().data.portForwards.size(), 1);
    }

    // A change of the selected cluster writes one line naming both clusters by context; an
    // assignment that changes nothing writes none, and an id no record has reads "nil".
    void selectionChangesAreLogged()
    {
        QTemporaryDir dir;
        KubernetesStorageData data;
        data.clusters = {record(QStringLiteral("prod-eu"))};
        QVERIFY(KubernetesStoreFile(dir.path()).save(data));
        KubernetesStore store;
        store.load(KubernetesStoreFile(dir.path()));
        const QUuid known = store.clusters()[0].id;
        K8sDebugLog::shared().clear();
        const auto lines = [] {
            QStringList found;
            for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
                if (entry.message.startsWith(QStringLiteral("[UIState] t=")) && entry.level == K8sDebugLog::Level::info)
                    found << entry.message.section(QLatin1Char(' '), 2);
            return found;
        };
        store.setSelectedClusterId(std::nullopt);
        store.setSelectedClusterId(QUuid::createUuid());
        store.setSelectedClusterId(known);
        store.setSelectedClusterId(known);
        QCOMPARE(lines(), (QStringList{QStringLiteral("thread=main selectedCluster: 'nil' \u2192 'nil'"),
                                       QStringLiteral("thread=main selectedCluster: 'nil' \u2192 'prod-eu'")}));
        const QRegularExpression time(QStringLiteral("^\\[UIState\\] t=\\d+\\.\\d{3} thread="));
        QVERIFY(time.match(K8sDebugLog::shared().entries().last().message).hasMatch());
    }

    void rawIPHosts_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("raw");
        QTest::newRow("ipv4") << "https://10.0.0.1:6443" << true;
        QTest::newRow("ipv6") << "https://[fd00::1]:6443" << true;
        QTest::newRow("name") << "https://k8s.example.com" << false;
        QTest::newRow("octet too big") << "https://10.0.0.256" << false;
        QTest::newRow("five pieces") << "https://10.0.0.1.5" << false;
        QTest::newRow("three pieces") << "https://10.0.5" << false;
        QTest::newRow("one number") << "https://167772165:6443" << false;
        QTest::newRow("no host") << "not a url" << false;
    }
    void rawIPHosts()
    {
        QFETCH(QString, address);
        QFETCH(bool, raw);
        QCOMPARE(isRawIPHost(address), raw);
    }
};

OBRE_TEST(KubernetesStoreFileTest)
#include "KubernetesStoreFileTest.moc"
