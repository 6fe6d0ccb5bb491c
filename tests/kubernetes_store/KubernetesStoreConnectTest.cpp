/*
 * Drives a real KubernetesStore against in-process Kubernetes and Vault test servers and checks
 * the published state, the row notices, the connection log and the debug log. A test mostly seeds
 * its server, builds a StoreFixture around the connection parameters, connects, waits for the
 * first refresh, then changes the server and refreshes again or lets the watches bring the change.
 * Other tests call the failure classifier, the TLS event text, the tool search or the provider
 * check directly. The debug log and the console log are shared by the whole process, so a test
 * that compares their lines exactly clears them first, while others match on the cluster's id or
 * port.
 */
#include "DiagnosticsSettle.h"
#include "TestRegistry.h"
#include "TurnProbe.h"
#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/KubernetesApplication.h"
#include "kubernetes/models/Pod.h"

#include "../kubernetes_client/KubernetesClientFixture.h"
#include "DiagnosticCapture.h"
#include "KubernetesTestServerThread.h"
#include "ManualMainQueue.h"
#include "TestHome.h"
#include "VaultTestServer.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/runtime/ClusterRuntime.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/runtime/K8sProviders.h"
#include "kubernetes/runtime/K8sTransportFailure.h"
#include "kubernetes/runtime/K8sVaultSecretSource.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/KubernetesStore.h"
#include "logging/AuditLogStore.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "security/VaultKeychain.h"
#include "security/VaultSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <memory>

#include <sys/stat.h>
#include <csignal>

// Lets a KubernetesError travel in a QVariant, which transportFailureSummaries_data needs to use
// it as a column type. The macro has to stand at global scope, outside the anonymous namespace
// below, and before the first addColumn that names the type.
Q_DECLARE_METATYPE(obre::KubernetesError)

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Milliseconds, so two minutes. It is an upper bound for a loaded machine, not a delay: the waits
// that use it return as soon as their condition holds, and a passing test does not pay for it.
constexpr int kDeadline = 120'000;

// The first 8 characters of the id's upper-case text, as the store's debug lines name a cluster.
QString shortIdOf(const QUuid &id)
{
    // The text of a UUID starts with a group of eight hex digits before its first hyphen, so the
    // cut at 8 takes exactly that group: 1b4e28ba-2fa1-… gives 1B4E28BA. QUuid writes lower case,
    // hence the toUpper before comparing with log lines.
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

// A debug line with its level in front, as "warn [K8sRefresh] …".
QString levelled(const K8sDebugLog::Entry &e)
{
    // Indexed by the numeric value of the entry's level, so the names have to stand in the order
    // of the enum's values, and a level added there needs a name here too.
    static const char *const names[] = {"info", "warn", "error"};
    return QLatin1StringView(names[int(e.level)]) + u' ' + e.message;
}

// A store with one saved cluster that connects to the given parameters.
struct StoreFixture {
    // Member order matters, because members are destroyed from the last to the first. The store is
    // declared after the folder it loads from and after the log it is given a pointer to, so it
    // goes before both of them.
    QTemporaryDir dir;
    K8sConnectionDiagnostics diagnostics;
    KubernetesStore store;
    // The store is handed this record through an initializer list, which copies it. A test that
    // changes a field afterwards, such as cloudProvider, must pass the record on again with
    // updateCluster or setClusters before the store can see it.
    KubernetesClusterRecord record;
    KubernetesConnectionParams params;

    // Loads the store from an empty folder, saves the one record and then sets the environment in
    // a single call. The queue may be null; tests that want to control the retry timing pass a
    // ManualMainQueue. Tests replace single parts of the environment through adjust rather than
    // setting a second one.
    explicit StoreFixture(KubernetesConnectionParams connection, MainQueue *queue = nullptr,
                          const std::function<void(KubernetesStore::Environment &)> &adjust = {})
        : params(std::move(connection))
    {
        store.load(KubernetesStoreFile(dir.path()));
        record.contextName = QStringLiteral("test");
        record.clusterName = QStringLiteral("test");
        record.serverURL = params.serverURL.toString();
        store.setClusters({record});
        KubernetesStore::Environment environment;
        environment.queue = queue;
        environment.diagnostics = &diagnostics;
        // Answers the same parameters whichever record is asked about, and reads the member at the
        // time of the call. The lambda keeps this, so the fixture must stay where it was built: a
        // copy or a move would leave the store asking the old object.
        environment.params = [this](const KubernetesClusterRecord &) { return std::optional(params); };
        // Runs after the defaults are filled in and before the store gets them, so adjust can
        // override any of them. The kubeconfig tests rely on this to clear params again.
        if (adjust)
            adjust(environment);
        store.setEnvironment(environment);
    }

    const KubernetesClusterRuntimeState &state() const { return store.state(record.id); }
    // Runs the connect task to its end, which is not yet a usable cluster: the status may still be
    // connecting and the first refresh still listing. Callers follow it with waitForRefresh, or
    // wait until the status has left unknown and connecting.
    void connect() { run(store.connectCluster(record.id, true)); }
    bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, kDeadline); }
    // Needs both halves. A refresh time alone could belong to an earlier refresh while another is
    // listing, and an idle store alone could be one that has not begun. Once a first refresh has
    // been published the time stays set, so a later call merely waits for a running refresh to
    // end.
    bool waitForRefresh()
    {
        return waitFor([this] { return state().lastRefreshed.has_value() && !store.isRefreshing(record.id); });
    }
    int listRequests(const QString &path, K8sServerFixture &server) const
    {
        // A list and a watch of a kind share one path and differ by the watch query item, so
        // watches are left out here. Each page is a request of its own: a listing in three pages
        // counts 3. The count covers everything the server has recorded since it started or since
        // clearRequests.
        int count = 0;
        for (const HttpRequest &request : server.server.http().requests()) {
            if (request.path == path && !request.query.hasQueryItem(QStringLiteral("watch")))
                ++count;
        }
        return count;
    }
};

// A minimal pod in the fixed namespace "shop". The uid is the id under which the store's list
// finds it, so upserting the same name and uid again is a change of that pod, and a new uid is a
// new row.
QJsonObject podJson(const QString &name, const QString &uid)
{
    return QJsonObject{{"apiVersion", "v1"},
                       {"kind", "Pod"},
                       {"metadata", QJsonObject{{"name", name}, {"namespace", "shop"}, {"uid", uid}}},
                       {"status", QJsonObject{{"phase", "Running"}}}};
}

// An exec credential plug-in: a shell script in `folder` printing `body` (or failing).
QString writePlugin(const QString &folder, const QString &name, const QByteArray &body)
{
    // Returns the script's full path, or an empty string if the file cannot be opened; callers
    // check with isEmpty. Opening for writing truncates, so writing the same name again replaces
    // the earlier script.
    QFile script(folder + QLatin1Char('/') + name);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\n" + body);
    script.close();
    // The execute bit is what makes the file a tool: the search passes over a file without it, as
    // toolSearchFollowsTheLoginShellPathFirst shows.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script.fileName();
}

// Settings, keychain and audit log of one test's Vault, pointed at one server.
struct VaultRig {
    // Each rig gets a settings file of its own, named with a random UUID, so tests that run one
    // after another in the same home do not see each other's Vault settings. It is declared before
    // settings and audit because both are constructed with a reference to it.
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(
        TestHome::current().root() + "/vault-" + QUuid::createUuid().toString(QUuid::Id128) + ".conf");
    // Has to precede settings, which is constructed with its address; members are initialised in
    // the order they are declared, whatever the order of use.
    MemoryKeychain keychain;
    VaultSettings settings{*defaults, VaultKeychain(VaultKeychain::defaultService, &keychain)};
    AuditLogStore audit{std::nullopt, *defaults};
    QNetworkAccessManager network;

    explicit VaultRig(const VaultTestServer &server)
    {
        settings.setEnabled(true);
        settings.setServerURLString(server.baseUrl().toString());
        (void)settings.setToken(server.token);
    }
    std::shared_ptr<K8sSecretSource> source()
    {
        // Builds the context anew at each lookup from pointers into this rig. A later settings
        // change, such as switching Vault off, is therefore seen by the next lookup, and the rig
        // has to outlive any store holding the source. The Vault test declares the rig before its
        // StoreFixture for that reason.
        return std::make_shared<K8sVaultSecretSource>([this] { return VaultContext{&settings, &audit, &network}; });
    }
};

quint16 closedPort()
{
    // Listening without a port number lets the system choose a free one. Once the server object is
    // destroyed nobody listens there, so a connection to the returned port is refused at once
    // instead of timing out.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort(); // closed again when it goes
}

// The store finds the provider tools where the search points, and writes to the fixture's log.
void searchToolsWith(StoreFixture &f, const K8sToolSearch &search)
{
    // This environment carries a log and a tool search but neither connection parameters nor a
    // queue. It suits tests that call validateProviderDependencies on the store and do not
    // connect.
    KubernetesStore::Environment environment;
    environment.diagnostics = &f.diagnostics;
    // Captured by reference, so a test can point its search at another folder between two checks
    // and the next check follows it. The caller's search has to be alive whenever a check asks for
    // it.
    environment.toolSearch = [&search] { return search; };
    f.store.setEnvironment(environment);
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot named with the suffix _data
// supplies the rows of the one it is named after. The slots share no members: server, store and
// folders are locals of each test, so the order of the slots does not matter as long as the
// process-wide logs are cleared or matched by id.
class KubernetesStoreConnectTest : public QObject {
    Q_OBJECT

private slots:
    // A watch that expired while every pod changed and some went: the relist replaces them
    // all in slices, and the replaced and removed objects are freed off the UI thread. The
    // window keeps turning throughout (the probe's bound only catches a freeze; the 16 ms
    // target is the bench's).
    void relistAfterExpiryKeepsTheWindowTurning()
    {
        // The server runs on its own thread because the test measures the turns of this one;
        // served from here, the work of sending thousands of pods would count as the store's. For
        // the same reason the server is reached through run and get, which execute on its thread.
        KubernetesTestServerThread server;
        QUrl address;
        server.run([&](KubernetesTestServer &s) {
            s.bearerTokens << QStringLiteral("token");
            s.addPodDataSet(8000, 10);
            if (s.listen())
                address = s.baseUrl();
        });
        // The address stays a default QUrl when listen fails, so this check catches a server that
        // did not start before the fixture tries to connect to it.
        QVERIFY(address.isValid());
        KubernetesConnectionParams params;
        params.serverURL = address;
        params.auth = {KubernetesAuth::BearerToken{QStringLiteral("token")}};
        StoreFixture f(params);
        f.connect();
        QVERIFY(f.waitForRefresh());
        const auto watching = [&] {
            // The pods watch must be open before the server drops it. Otherwise the changes below
            // would be met by a first watch starting from its list's version, not by a running one
            // that finds its history gone.
            return server.get<int>([](KubernetesTestServer &s) { return s.openWatches(QStringLiteral("pods")); }) == 1;
        };
        QVERIFY(f.waitFor(watching));
        QCOMPARE(f.state().list<kube::Pod>().size(), 8000);
        // A pods table is open, so the relist makes its rows.
        const K8sRowReaders::Reading tableOpen = f.store.rowReaders().read(f.record.id, K8sResource::pods);

        TurnProbe probe(2);
        // The server's thread does this while the test waits for it: the probe starts after.
        server.run([](KubernetesTestServer &s) {
            // The order makes the relist certain. With the watches dropped first, the changes
            // reach no open stream, and the compaction at the end discards the history the watch
            // would resume from. The server's thread is busy in this function throughout, so no
            // client can reconnect between the steps.
            s.dropWatches();
            int i = 0;
            for (QJsonObject pod : s.objects(QStringLiteral("pods"))) {
                QJsonObject metadata = pod.value("metadata").toObject();
                // Indexes 0, 8, 16 … 7992 are removed, which is 1000 of the 8000 pods. The other
                // 7000 get the new label, and that is the number the checks below expect both in
                // the list and among the changed rows.
                if (i++ % 8 == 0) {
                    s.remove(QStringLiteral("pods"), metadata.value("namespace").toString(),
                             metadata.value("name").toString());
                    continue;
                }
                metadata.insert("labels", QJsonObject{{"relisted", "yes"}});
                pod.insert("metadata", metadata);
                s.upsert(pod);
            }
            s.compact();
        });
        // Created while no relist can have reached the store yet: this thread was blocked in the
        // server call above and has not returned to its event loop. Every notice of the relist is
        // therefore caught. The arguments are the cluster's id, the kind and the row changes.
        QSignalSpy told(&f.store, &KubernetesStore::kindRowsChanged);
        probe.start();
        const auto relisted = [&] {
            const auto &pods = f.state().list<kube::Pod>();
            // The size is compared first because it is cheap and usually settles the question; the
            // scan over 7000 pods runs once the removed ones are gone. Both are needed, since the
            // list reaches its new state over several turns.
            if (pods.size() != 7000)
                return false;
            for (const kube::Pod &pod : pods)
                if (!pod.metadata || !pod.metadata->labels || !pod.metadata->labels->contains(QStringLiteral("relisted")))
                    return false;
            return true;
        };
        QVERIFY(f.waitFor(relisted));
        probe.stop();
        qInfo("longest turn across the relist: %.1f ms of CPU", probe.longestMs());
        // The probe reports CPU time rather than elapsed time, so a machine busy with other work
        // does not make a turn look longer than it was.
        QVERIFY2(probe.longestMs() < 200, qPrintable(QStringLiteral("longest turn %1 ms of CPU").arg(probe.longestMs())));
        // The relisted pods' table rows came made with their pages, as a connect's do.
        qsizetype ready = 0;
        for (const QList<QVariant> &args : std::as_const(told)) {
            if (args.at(1).value<K8sResource>() != K8sResource::pods)
                continue;
            const auto changes = args.at(2).value<K8sRowChanges>();
            for (const QString &id : changes.changed) {
                // A changed id without a ready row would mean that the table has to build the row
                // itself on the UI thread. Checking the row's uid as well guards against a row
                // filed under another pod's id.
                QVERIFY2(changes.rows.contains(id), qPrintable(id));
                QCOMPARE(changes.rows.value(id).uid, id);
                ++ready;
            }
        }
        // Counts the ids over all notices, so the total also shows that no surviving pod was told
        // twice or left out. The 1000 removed pods are named in a different list and are not
        // counted.
        QCOMPARE(ready, 7000);
    }

    // A provider check still running when its store goes still writes its findings into a log
    // that outlives the store; the store's own log goes with the store and gets nothing.
    // The badge's provider: the one chosen at import, and for a generic record what its names
    // and server tell; an id no record has is generic.
    void providerNameFollowsTheSavedRecordThenItsNames()
    {
        using P = KubernetesClusterRecord::CloudProvider;
        StoreFixture f(KubernetesConnectionParams{});
        // Each call builds a new record, and the lookups below tell the three apart by id. The
        // cluster name is "plain" for all of them, which leaves the context name and the server
        // address as the hints that vary.
        const auto record = [](P provider, const char *context, const char *server) {
            KubernetesClusterRecord r;
            r.cloudProvider = provider;
            r.contextName = QString::fromLatin1(context);
            r.clusterName = QStringLiteral("plain");
            r.serverURL = QString::fromLatin1(server);
            return r;
        };
        // Its context name carries the gke_ prefix while its saved provider is AKS, so the two
        // sources disagree and the saved one has to win. The next record has the same names with a
        // generic provider, and there the prefix decides. The third gives no hint and stays
        // generic.
        const KubernetesClusterRecord savedAks = record(P::aks, "gke_p_z_c", "https://1.2.3.4");
        const KubernetesClusterRecord namedGke = record(P::generic, "gke_p_z_c", "https://1.2.3.4");
        const KubernetesClusterRecord plain = record(P::generic, "kind-dev", "https://127.0.0.1:6443");
        f.store.setClusters({savedAks, namedGke, plain});
        QCOMPARE(f.store.providerName(savedAks.id), P::aks);
        QCOMPARE(f.store.providerName(namedGke.id), P::gke);
        QCOMPARE(f.store.providerName(plain.id), P::generic);
        QCOMPARE(f.store.providerName(QUuid::createUuid()), P::generic);
    }

    void providerCheckEndingAfterItsStore_data()
    {
        // The first row hands the store a log owned by the test, which is still there to be read
        // once the store is gone. In the second row the log belongs to the store, so the test can
        // check no more than that the check runs to its end after both have gone.
        QTest::addColumn<bool>("sharedLog");
        QTest::newRow("the owner's log") << true;
        QTest::newRow("the store's own log") << false;
    }
    void providerCheckEndingAfterItsStore()
    {
        QFETCH(bool, sharedLog);
        QTemporaryDir dir;
        const QString tools = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(tools));
        const QByteArray gate = QFile::encodeName(dir.filePath(QStringLiteral("gate")));
        // Opening a FIFO for reading blocks until somebody opens it for writing. This holds
        // gcloud, and the check waiting for it, at a known point for as long as the test wants,
        // with no sleeps.
        QCOMPARE(::mkfifo(gate.constData(), 0600), 0);
        // gcloud's first run waits for the test to open the gate; later runs answer at once (with
        // builtins only: the check's PATH is the stub folder).
        QFile gcloud(tools + QStringLiteral("/gcloud"));
        QVERIFY(gcloud.open(QIODevice::WriteOnly));
        // The first run finds no marker file, blocks on the gate, then creates the marker with the
        // empty command and exits 1. Later runs see the marker and exit 1 immediately. As no run
        // names an account, the finished check must report that nobody is signed in.
        gcloud.write("#!/bin/sh\n[ -e '" + gate + ".open' ] && exit 1\nread line < '" + gate + "'\n: > '" + gate
                     + ".open'\nexit 1\n");
        gcloud.close();
        QVERIFY(gcloud.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        K8sConnectionDiagnostics diagnostics;
        // Held by pointer so that the test can destroy the store in the middle of the check.
        auto store = std::make_unique<KubernetesStore>();
        KubernetesStore::Environment environment;
        if (sharedLog)
            environment.diagnostics = &diagnostics;
        // The folder is captured by value because this function is moved into the store's
        // environment. The long time-outs keep the check from giving up on the blocked gcloud
        // before the test opens the gate.
        environment.toolSearch = [tools] {
            K8sToolSearch search;
            search.loginShellPath = tools;
            search.packageManager = tools + QStringLiteral("/apt-get");
            search.sdkRootTimeoutMs = 120'000; // the first run is the SDK-root query
            search.toolTimeoutMs = 120'000;
            return search;
        };
        store->setEnvironment(std::move(environment));
        const QUuid cluster = QUuid::createUuid();
        store->validateProviderDependencies(cluster, KubernetesClusterRecord::CloudProvider::gke);
        const K8sConnectionDiagnostics &log = test::settle(store->diagnostics());
        // One event means that the check has begun and has not yet reported: gcloud is still
        // behind the gate. Two or more would mean it ended before the store was destroyed, and the
        // test would prove nothing.
        QCOMPARE(log.events(cluster).size(), 1); // "Validating provider dependencies…"
        // The log reference taken above may be to the store's own log, so it must not be used
        // after this line.
        store.reset();
        {
            QFile opened(QFile::decodeName(gate)); // open waits for gcloud to read
            // Opening for writing blocks in turn until the script opens the gate to read, so the
            // store is surely gone before gcloud continues. The scope closes the file again once
            // the line is written.
            QVERIFY(opened.open(QIODevice::WriteOnly));
            opened.write("go\n");
        }
        QVERIFY(backgroundPool()->waitForDone(120'000));
        // What the ended check posted to this thread is delivered before this watcher's end.
        QFutureWatcher<void> after;
        // The spy is connected before the future is set, so the finished signal cannot slip by.
        // Since it is delivered through this thread's event queue, it arrives after whatever the
        // check had already posted there.
        QSignalSpy delivered(&after, &QFutureWatcherBase::finished);
        after.setFuture(QtFuture::makeReadyFuture());
        QVERIFY(delivered.wait(30'000));
        // For the store's own log there is nothing left to read. Getting here after the check has
        // ended is the result.
        if (!sharedLog)
            return;
        QStringList messages;
        for (const K8sConnectionEvent &event : test::settle(diagnostics).events(cluster))
            messages << event.message;
        QVERIFY2(messages.contains("No active Google Cloud account"), qPrintable(messages.join(" | ")));
    }

    void connectListsEveryKindAndForbiddenOnesShowNoAccess()
    {
        K8sServerFixture server;
        // Set before the connect, so the first listing of secrets is already refused. The refusal
        // belongs to that kind alone: it reads "no access", while lastError stays empty and the
        // cluster counts as connected.
        server.server.failResource.insert(QStringLiteral("secrets"), 403);
        StoreFixture f(server.params());
        K8sDebugLog::shared().clear();
        f.connect();
        QVERIFY(f.waitForRefresh());
        const auto &state = f.state();
        QCOMPARE(state.connectionStatus.kind, ClusterConnectionStatus::Kind::connected);
        QCOMPARE(state.summary.serverVersion, "v1.29.3");
        QCOMPARE(state.list<kube::Pod>().size(), server.server.objects(QStringLiteral("pods")).size());
        QVERIFY(state.list<kube::Pod>().size() > 0);
        QCOMPARE(state.list<kube::KubeNamespace>().size(), 3);
        QCOMPARE(state.summary.podCount, state.list<kube::Pod>().size());
        QCOMPARE(state.load(K8sResource::secrets).displayText(), "no access");
        QCOMPARE(state.load(K8sResource::pods).state, K8sKindLoad::State::loaded);
        QVERIFY(!state.lastError);
        // This is the runtime's own count of the watches it started. The wait on the server's
        // openWatches below is separate because the requests take some turns to arrive there.
        QCOMPARE(f.store.runtime(f.record.id)->watchCount(), 8);
        const QString shortId = f.record.id.toString(QUuid::WithoutBraces).toUpper().left(8);
        const QList<K8sDebugLog::Entry> logged = K8sDebugLog::shared().entries();
        QVERIFY(std::ranges::any_of(logged, [&](const K8sDebugLog::Entry &e) {
            return e.level == K8sDebugLog::Level::info && e.message == "[K8sWatch] started 8 streams for " + shortId;
        }));
        // The eight watches follow the whole cluster, whatever namespace is selected.
        QVERIFY(f.waitFor([&] { return server.server.openWatches() == 8; }));
        // A set, so a watch that reconnected and asked twice does not disturb the comparison.
        // Paths without a namespace segment, together with the absence of a labelSelector, show
        // that each watch covers the whole cluster.
        QSet<QString> watchedPaths;
        for (const HttpRequest &request : server.server.http().requests()) {
            if (!request.query.hasQueryItem(QStringLiteral("watch")))
                continue;
            QVERIFY2(!request.query.hasQueryItem(QStringLiteral("labelSelector")), request.target.constData());
            watchedPaths.insert(request.path);
        }
        const QSet<QString> tablePaths{"/api/v1/pods",        "/apis/apps/v1/deployments", "/apis/apps/v1/statefulsets",
                                       "/apis/apps/v1/daemonsets", "/apis/batch/v1/jobs", "/api/v1/nodes",
                                       "/api/v1/services",    "/api/v1/events"};
        QCOMPARE(watchedPaths, tablePaths);
        // The refresh's own lines: its start, its core kinds' counts and its end.
        const QRegularExpression done(QStringLiteral("^\\[K8sFetch\\] REFRESH done in \\d+ms$"));
        QStringList refreshLines;
        for (const K8sDebugLog::Entry &e : K8sDebugLog::shared().entries())
            if (e.message.startsWith("[K8sFetch] REFRESH") || e.message.startsWith("[K8sFetch] core OK"))
                refreshLines << e.message;
        // The first three lines are examined by position: the start, the counts of the core kinds,
        // the end. The size is checked first because at() on a shorter list would abort the run
        // instead of failing the test.
        QVERIFY2(refreshLines.size() >= 3, qPrintable(refreshLines.join('\n')));
        QCOMPARE(refreshLines.at(0), "[K8sFetch] REFRESH start cluster=" + shortId);
        // Every core kind's count, in the order they are asked for; the forbidden secrets have none.
        const QRegularExpression core(QStringLiteral("^\\[K8sFetch\\] core OK pods=\\d+ deps=\\d+ sts=\\d+ ds=\\d+ rs=\\d+ "
                                                     "jobs=\\d+ cj=\\d+ nodes=\\d+ ns=\\d+ svcs=\\d+ events=\\d+ "
                                                     "configmaps=\\d+ pvs=\\d+$"));
        QVERIFY2(core.match(refreshLines.at(1)).hasMatch(), qPrintable(refreshLines.at(1)));
        QVERIFY2(done.match(refreshLines.at(2)).hasMatch(), qPrintable(refreshLines.at(2)));
        const auto events = test::settle(f.diagnostics).events(f.record.id);
        QVERIFY(
            std::ranges::any_of(events, [](const auto &e) { return e.message.startsWith("Connected to Kubernetes"); }));
    }

    // A kind's listing that does not decode is reported as every typed read is: the debug log's
    // entry and the trace lines under the list's type name (a secret list without its body),
    // and an error that names the path.
    void undecodableListingIsReported_data()
    {
        // The kind is passed as an int and cast back in the test. The secrets row differs from the
        // others: its type name makes the test expect the log lines without the response body.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("typeName");
        QTest::newRow("deployments") << int(K8sResource::deployments) << "/apis/apps/v1/deployments"
                                     << "KubeList<Deployment>";
        QTest::newRow("namespaces") << int(K8sResource::namespaces) << "/api/v1/namespaces"
                                    << "KubeList<KubeNamespace>";
        QTest::newRow("secrets") << int(K8sResource::secrets) << "/api/v1/secrets" << "KubeList<Secret>";
    }

    void undecodableListingIsReported()
    {
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(QString, typeName);
        K8sServerFixture fixture;
        // A list cut off in its first item.
        const QByteArray cut = R"({"kind":"List","items":[{"metadata":{"name":"x")";
        // Replaces the server's own answer for this path with a 200 that carries the cut text. The
        // transfer itself succeeds, so the error must come from decoding and be of the kind
        // decodingFailed, not a transport failure.
        fixture.server.http().route("GET", path,
                                    [cut](const HttpRequest &) { return HttpResponse::text(cut, 200, "application/json"); });
        // The test takes the kind's fetch from the registry and runs it with a plain client. No
        // store takes part, and the null second argument means there are no held objects to reuse.
        const K8sKindDescriptor *descriptor = K8sKindRegistry::shared().find(K8sResource(kind));
        QVERIFY(descriptor && descriptor->fetch);
        K8sDebugLog::shared().clear();
        QStringList traced;
        // Kept in an optional so that the capture can be ended by reset before the collected lines
        // are read, while the list they were written into lives on.
        std::optional<test::TaggedLineCapture> capture(std::in_place, QStringLiteral("K8sDebug][DECODE-FAIL"), traced);
        const K8sFetchedList listed =
            run(descriptor->fetch(std::shared_ptr<KubernetesAPIClient>(fixture.client()), nullptr, true));
        capture.reset();
        QVERIFY(listed.error);
        QCOMPARE(listed.error->kind, KubernetesError::Kind::decodingFailed);
        QVERIFY2(listed.error->description().startsWith("Decode error: " + path + ": "),
                 qPrintable(listed.error->description()));
        // For secrets the expected text is empty, so their entries must end right after the
        // heading of the JSON part. That keeps the content of a secret out of both logs, even when
        // it is broken.
        const QString shown = typeName == u"KubeList<Secret>" ? QString() : QString::fromUtf8(cut);
        QVERIFY(std::ranges::any_of(K8sDebugLog::shared().entries(), [&](const K8sDebugLog::Entry &entry) {
            return entry.level == K8sDebugLog::Level::error
                   && entry.message.startsWith("\u2717 DECODE FAILED  " + path + "\n  type   : " + typeName + "\n")
                   && entry.message.endsWith("json\u2193\n" + shown);
        }));
        QCOMPARE(traced.size(), 1);
        QVERIFY(traced.first().startsWith("[K8sDebug][DECODE-FAIL] " + path + "\n  Type   : " + typeName));
        QVERIFY(traced.first().endsWith("\n  JSON   : " + shown));
    }

    // Each kind stands alone: one the server does not serve, one that fails and one that times
    // out are marked with their reasons and keep their last good lists; every other kind is
    // published, and the refresh is not a failure.
    void eachKindStandsAloneInARefresh()
    {
        K8sServerFixture server;
        KubernetesConnectionParams params = server.params();
        // Time-out enough for every list on a loaded machine; one kind never answers.
        params.requestTimeoutMs = 5000;
        StoreFixture f(params);
        f.connect();
        QVERIFY(f.waitForRefresh());
        // Remembered while the kind still lists well, and required to be above zero, so that
        // "keeps its last good list" can be told from "was emptied" after the failure below.
        const qsizetype configMaps = f.state().list<kube::ConfigMap>().size();
        QVERIFY(configMaps > 0);

        // Three ways to go wrong are set up together, each on another kind: not served, an HTTP
        // 500 and no answer at all. The last one makes the refresh wait for the 5000 ms request
        // time-out before it can end.
        server.server.unservedResource.insert(QStringLiteral("cronjobs.batch"));
        server.server.failResource.insert(QStringLiteral("configmaps"), 500);
        server.server.slowResourceMs.insert(QStringLiteral("replicasets.apps"), KubernetesTestServer::neverAnswerMs);
        server.server.upsert(podJson(QStringLiteral("late-pod"), QStringLiteral("uid-late")));
        const QDateTime before = *f.state().lastRefreshed;
        // A single refresh meets all three faults. As other core kinds answer, lastError must stay
        // empty and the refresh time must be set again, while the failing kinds carry their
        // reasons in their own load.
        run(f.store.refresh(f.record.id));
        const auto &state = f.state();
        QVERIFY(!state.lastError);
        QVERIFY(*state.lastRefreshed >= before);
        QVERIFY(state.list<kube::Pod>().find(QStringLiteral("uid-late")));
        QCOMPARE(state.list<kube::KubeNamespace>().size(), 3);
        QCOMPARE(state.load(K8sResource::pods).state, K8sKindLoad::State::loaded);
        QCOMPARE(state.load(K8sResource::cronJobs).state, K8sKindLoad::State::notServed);
        QCOMPARE(state.load(K8sResource::cronJobs).displayText(), "not served by this server");
        QCOMPARE(state.load(K8sResource::configMaps).state, K8sKindLoad::State::failed);
        QVERIFY2(state.load(K8sResource::configMaps).displayText().startsWith("HTTP 500"),
                 qPrintable(state.load(K8sResource::configMaps).displayText()));
        // The list is as long as before although the kind is marked failed: the mark and the kept
        // objects exist side by side, so a view can show old data together with the reason it is
        // old.
        QCOMPARE(state.list<kube::ConfigMap>().size(), configMaps);
        QCOMPARE(state.load(K8sResource::replicaSets).state, K8sKindLoad::State::failed);
        QVERIFY2(state.load(K8sResource::replicaSets).displayText().contains("timed out"),
                 qPrintable(state.load(K8sResource::replicaSets).displayText()));
        QCOMPARE(state.summary.podCount, state.list<kube::Pod>().size());

        // Not one core kind answers: the refresh fails as a whole and says why.
        for (const char *resource : {"pods", "namespaces", "nodes", "services", "events", "secrets", "configmaps",
                                        "persistentvolumes", "deployments.apps", "statefulsets.apps",
                                        "daemonsets.apps", "replicasets.apps", "jobs.batch", "cronjobs.batch"})
            server.server.failResource.insert(resource, 503);
        // Without this the replica sets would still wait for their time-out instead of answering
        // 503 at once, and their reason would differ from that of the other kinds.
        server.server.slowResourceMs.clear();
        K8sDebugLog::shared().clear();
        AppLogger::shared().clear();
        run(f.store.refresh(f.record.id));
        QVERIFY(f.state().lastError);
        QVERIFY(f.state().lastError->startsWith("HTTP 503"));
        // The pod brought in by the refresh before must survive a refresh that fails as a whole,
        // because a failed refresh replaces no list.
        QVERIFY(f.state().list<kube::Pod>().find(QStringLiteral("uid-late")));
        // The console names the cluster by its whole id, the debug log says the refresh failed,
        // and no line of a refresh that went on follows.
        const QString console = "K8s refresh error (cluster " + f.record.id.toString(QUuid::WithoutBraces).toUpper()
            + "): " + *f.state().lastError;
        // Waited for, unlike the debug log lines, because the console log takes its lines through
        // a queue and shows them a turn later.
        QVERIFY(f.waitFor([&] {
            return std::ranges::any_of(AppLogger::shared().logs(), [&](const LogMessage &m) {
                return m.text == console && m.category == LogCategory::warning && m.source == LogSource::kubernetes;
            });
        }));
        QStringList fetchLines;
        for (const K8sDebugLog::Entry &e : K8sDebugLog::shared().entries())
            if (e.message.startsWith("[K8sFetch] REFRESH") || e.message.startsWith("[K8sFetch] core OK")
                || e.message.startsWith("[K8sFetch] OK "))
                fetchLines << levelled(e);
        // An exact comparison, so an additional "core OK", "OK" or "done" line would fail it as
        // well. The error line repeats the text that was stored as the cluster's lastError.
        QCOMPARE(fetchLines, QStringList({"info [K8sFetch] REFRESH start cluster=" + shortIdOf(f.record.id),
                                          "error [K8sFetch] REFRESH FAILED: " + *f.state().lastError}));
    }

    // A cluster never connected has no client to list with: the refresh says so and leaves
    // the cluster without state.
    void refreshWithoutAClientOnlySaysSo()
    {
        K8sServerFixture server;
        StoreFixture f(server.params());
        K8sDebugLog::shared().clear();
        // The fixture has saved the cluster but not connected it, so the store has a record and no
        // client. The refresh must return normally, without an error or a wait.
        run(f.store.refresh(f.record.id));
        QStringList lines;
        for (const K8sDebugLog::Entry &e : K8sDebugLog::shared().entries())
            lines << levelled(e);
        QCOMPARE(lines, QStringList{"warn [K8sRefresh] skip \u2014 no client for " + shortIdOf(f.record.id)});
        // Skipping must not create an entry for the cluster as a side effect.
        QVERIFY(!f.store.hasState(f.record.id));
    }

    // A further kind's list that fails keeps what the cluster's state held, and the debug log
    // says so with the count kept; one that is read says how many items came.
    void furtherKindsLogWhatTheyTookOrKept()
    {
        K8sServerFixture server;
        // Gives the cluster a lease of its own, so that the count kept after the refusal is above
        // zero and shows in the log line. With an empty list, "kept" and "lost" would read the
        // same.
        server.server.upsert(QJsonObject{{"apiVersion", "coordination.k8s.io/v1"},
                                         {"kind", "Lease"},
                                         {"metadata", QJsonObject{{"name", "leader"}, {"namespace", "default"}, {"uid", "uid-lease"}}}});
        StoreFixture f(server.params());
        f.connect();
        QVERIFY(f.waitForRefresh());
        const qsizetype leases = f.state().list<kube::Lease>().size();
        QVERIFY(leases > 0);
        server.server.failResource.insert(QStringLiteral("leases.coordination.k8s.io"), 403);
        K8sDebugLog::shared().clear();
        run(f.store.refresh(f.record.id));
        QCOMPARE(f.state().list<kube::Lease>().size(), leases);
        QStringList lines;
        for (const K8sDebugLog::Entry &e : K8sDebugLog::shared().entries())
            if (e.message.startsWith("[K8sFetch] "))
                lines << e.message;
        // The count goes into the pattern through %1, so with one lease held the line has to end
        // in "keeping cached 1". The reason in brackets is matched loosely, as its wording belongs
        // to the error.
        const QRegularExpression kept(QStringLiteral("^\\[K8sFetch\\] WARN leases failed \\(.+\\) \u2014 keeping cached %1$").arg(leases));
        QVERIFY2(std::ranges::any_of(lines, [&](const QString &l) { return kept.match(l).hasMatch(); }),
                 qPrintable(lines.join(" | ")));
        QVERIFY2(std::ranges::any_of(lines, [](const QString &l) {
                     return QRegularExpression(QStringLiteral("^\\[K8sFetch\\] OK  ingresses=\\d+$")).match(l).hasMatch();
                 }),
                 qPrintable(lines.join(" | ")));
        QVERIFY(!f.state().lastError);
    }

    // The further kinds are listed one after another in a fixed order, each on its own: with
    // every one of them refused, each says so, keeps its list, and the refresh still completes.
    void furtherKindsRunInTheirOrder()
    {
        // The labels as the log writes them, in the order the kinds must be listed. Some differ
        // from the resource behind them: pvcs stands for persistentvolumeclaims, and helmReleases
        // is read from secrets. A kind added to the store's sequence needs its label here at the
        // same place.
        const QStringList table{"ingresses", "ingressClasses", "endpoints", "endpointSlices", "networkPolicies",
                                "pvcs", "helmReleases", "serviceAccounts", "roles", "clusterRoles", "roleBindings",
                                "clusterRoleBindings", "leases", "priorityClasses", "runtimeClasses",
                                "storageClasses", "mutatingWebhooks", "validatingWebhooks", "hpas", "pdbs",
                                "resourceQuotas", "limitRanges", "replicationControllers", "nodeMetrics",
                                "podMetrics"};
        const QRegularExpression ok(QStringLiteral("^\\[K8sFetch\\] OK  (\\w+)=\\d+$"));
        const QRegularExpression kept(
            QStringLiteral("^\\[K8sFetch\\] WARN (\\w+) failed \\(.+\\) \u2014 keeping cached (\\d+)$"));
        // The table's lines in the order written: label, and whether the row was read.
        const auto rowLines = [&] {
            // Reads the rows back from the debug log. Lines with other labels are ignored, and a
            // failure counts when it was logged as a warning. The flag tells a row that was read
            // from one that kept its old list, so one helper serves both halves of the test.
            QList<std::pair<QString, bool>> rows;
            for (const K8sDebugLog::Entry &e : K8sDebugLog::shared().entries()) {
                if (const auto m = ok.match(e.message); m.hasMatch() && table.contains(m.captured(1)))
                    rows.append({m.captured(1), true});
                else if (const auto w = kept.match(e.message); w.hasMatch() && table.contains(w.captured(1))
                                                                && e.level == K8sDebugLog::Level::warn)
                    rows.append({w.captured(1), false});
            }
            return rows;
        };
        const auto labelsOf = [](const QList<std::pair<QString, bool>> &rows) {
            QStringList labels;
            for (const auto &row : rows)
                labels << row.first;
            return labels;
        };

        K8sServerFixture server;
        StoreFixture f(server.params());
        f.connect();
        QVERIFY(f.waitForRefresh());
        // The refresh time is that of the end of the last row before the metrics rows.
        server.server.slowResourceMs.insert(QStringLiteral("nodes.metrics.k8s.io"), 300);
        K8sDebugLog::shared().clear();
        run(f.store.refresh(f.record.id));
        QCOMPARE(labelsOf(rowLines()), table);
        // Gives the time of the first line for the label, whether it was read or failed, or an
        // invalid time if there is none. The label is followed by "=" or " failed" in the match,
        // so a label that begins another one is not mistaken for it.
        const auto lineOf = [](const QString &label) {
            for (const K8sDebugLog::Entry &e : K8sDebugLog::shared().entries())
                if (e.message.startsWith("[K8sFetch] OK  " + label + "=")
                    || e.message.startsWith("[K8sFetch] WARN " + label + " failed"))
                    return e.timestamp;
            return QDateTime();
        };
        const QDateTime refreshed = *f.state().lastRefreshed;
        QVERIFY(refreshed >= lineOf(QStringLiteral("replicationControllers")));
        // The server holds the node metrics back for 300 ms, so their line comes at least that
        // much later than a refresh time taken before them. The limit of 250 leaves room for timer
        // rounding. A time taken after the metrics would give a difference of zero or less.
        QVERIFY2(refreshed.msecsTo(lineOf(QStringLiteral("nodeMetrics"))) >= 250,
                 qPrintable(QString::number(refreshed.msecsTo(lineOf(QStringLiteral("nodeMetrics"))))));
        server.server.slowResourceMs.clear();

        const qsizetype leases = f.state().list<kube::Lease>().size();
        // The server's names for the same kinds, as plural.group, with core resources written
        // bare. Refusing every one of them shows that a failing row does not stop the rows after
        // it.
        for (const char *resource :
             {"ingresses.networking.k8s.io", "ingressclasses.networking.k8s.io", "endpoints",
              "endpointslices.discovery.k8s.io", "networkpolicies.networking.k8s.io", "persistentvolumeclaims",
              "secrets", "serviceaccounts", "roles.rbac.authorization.k8s.io",
              "clusterroles.rbac.authorization.k8s.io", "rolebindings.rbac.authorization.k8s.io",
              "clusterrolebindings.rbac.authorization.k8s.io", "leases.coordination.k8s.io",
              "priorityclasses.scheduling.k8s.io", "runtimeclasses.node.k8s.io", "storageclasses.storage.k8s.io",
              "mutatingwebhookconfigurations.admissionregistration.k8s.io",
              "validatingwebhookconfigurations.admissionregistration.k8s.io",
              "horizontalpodautoscalers.autoscaling", "poddisruptionbudgets.policy", "resourcequotas", "limitranges",
              "replicationcontrollers", "nodes.metrics.k8s.io", "pods.metrics.k8s.io"})
            server.server.failResource.insert(resource, 403);
        const QDateTime before = *f.state().lastRefreshed;
        // The comparison at the end asks for a strictly later refresh time, and times are kept in
        // milliseconds. The pause makes sure that two quick refreshes cannot fall into the same
        // one.
        QTest::qWait(5);
        K8sDebugLog::shared().clear();
        run(f.store.refresh(f.record.id));
        const auto refused = rowLines();
        QCOMPARE(labelsOf(refused), table);
        // No row may have been read, yet the order above is the full table. Together they show
        // that each kind was asked for once and went on to the next after its refusal.
        QVERIFY(std::ranges::none_of(refused, [](const auto &row) { return row.second; }));
        QCOMPARE(f.state().list<kube::Lease>().size(), leases);
        QVERIFY(!f.state().lastError);
        QVERIFY(!f.state().isLoading);
        QVERIFY(*f.state().lastRefreshed > before);
    }

    // Watched kinds are listed once, by the first refresh, and their watches start from that
    // list's version; the periodic refresh lists only the others. Lists come in pages.
    void watchedKindsAreListedOnceInPages()
    {
        K8sServerFixture server;
        // Enough for three pages beside the fixture's own pods.
        for (int i = 0; i < 2 * KubernetesStore::listPageSize + 100; ++i)
            server.server.upsert(podJson(QStringLiteral("bulk-%1").arg(i), QStringLiteral("uid-bulk-%1").arg(i)));
        StoreFixture f(server.params());
        // Held from before the connect, so the first listing already makes the table's rows along
        // with its pages. While this object lives the store treats the pods table as open.
        const K8sRowReaders::Reading tableOpen = f.store.rowReaders().read(f.record.id, K8sResource::pods);
        QSignalSpy told(&f.store, &KubernetesStore::kindRowsChanged);
        f.connect();
        QVERIFY(f.waitForRefresh());
        // Listing and watching are separate requests. The count of list requests below is
        // meaningful once the watch is open, because a watch that had to list for itself would
        // have done so by then.
        QVERIFY(f.waitFor([&] { return server.server.openWatches(QStringLiteral("pods")) == 1; }));
        const QList<QJsonObject> onServer = server.server.objects(QStringLiteral("pods"));
        const qsizetype serverPods = onServer.size();
        QCOMPARE(f.state().list<kube::Pod>().size(), serverPods);
        // The pages decode while the next is fetched, yet land whole and in the server's order.
        for (qsizetype row = 0; row < serverPods; ++row)
            QCOMPARE(f.state().list<kube::Pod>().idAt(row),
                     onServer.at(row).value("metadata").toObject().value("uid").toString());
        // Each pod's table row came made with its page, as the kind's table makes it.
        const K8sKindTable &table = *f.store.kinds().table(K8sResource::pods);
        // One time for all the expected rows. The age text depends on the clock, so it is cut from
        // both sides before the comparison; the sort key behind it comes from the creation time
        // and stays in.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        qsizetype ready = 0;
        for (const QList<QVariant> &args : std::as_const(told)) {
            if (args.at(1).value<K8sResource>() != K8sResource::pods)
                continue;
            const auto changes = args.at(2).value<K8sRowChanges>();
            for (const QString &id : changes.inserted) {
                QVERIFY2(changes.rows.contains(id), qPrintable(id));
                K8sRow made = changes.rows.value(id);
                K8sRow expected = *table.rowOf(f.state(), id, now);
                // The age text is read when the row is made; its sort key (the creation time) is not.
                made.texts.removeLast();
                expected.texts.removeLast();
                // Compared ahead of the whole row because a difference between two text lists is
                // easier to read in a failure message. The comparison of the rows then covers the
                // remaining fields.
                QCOMPARE(made.texts, expected.texts);
                QCOMPARE(made, expected);
                ++ready;
            }
        }
        // Every pod was inserted with a ready row, and none twice, since the total over all
        // notices equals the number of pods on the server.
        QCOMPARE(ready, serverPods);
        // Three pages, each asked for with the page limit; the watch listed nothing of its own.
        QCOMPARE(f.listRequests(QStringLiteral("/api/v1/pods"), server), 3);
        QString watchedFrom;
        for (const HttpRequest &request : server.server.http().requests()) {
            if (request.path == QStringLiteral("/api/v1/pods") && !request.query.hasQueryItem(QStringLiteral("watch")))
                QCOMPARE(request.query.queryItemValue(QStringLiteral("limit")),
                         QString::number(KubernetesStore::listPageSize));
            if (request.path == QStringLiteral("/api/v1/pods") && request.query.hasQueryItem(QStringLiteral("watch")))
                watchedFrom = request.query.queryItemValue(QStringLiteral("resourceVersion"));
        }
        // The watch must name the version its list ended at. To the Kubernetes API an empty
        // version or "0" means starting from any state the server has at hand, which could repeat
        // or skip changes around the listing.
        QVERIFY(!watchedFrom.isEmpty() && watchedFrom != QStringLiteral("0"));

        // The periodic refresh leaves pods to their watch and lists the unwatched kinds again.
        run(f.store.refresh(f.record.id, K8sRefreshScope::unwatchedKinds));
        // Still the three requests of the first listing, so the periodic refresh did not ask for
        // pods. Config maps have no watch and stand at two: one from the first refresh and one
        // from this.
        QCOMPARE(f.listRequests(QStringLiteral("/api/v1/pods"), server), 3);
        QCOMPARE(f.listRequests(QStringLiteral("/api/v1/configmaps"), server), 2);
        server.server.upsert(podJson(QStringLiteral("after"), QStringLiteral("uid-after")));
        QVERIFY(f.waitFor([&] { return f.state().list<kube::Pod>().find(QStringLiteral("uid-after")) != nullptr; }));

        // Only an expired version brings a list again, from the watch itself.
        server.server.dropWatches();
        // The server answers on this thread, and no event loop runs between these calls. The
        // dropped watch therefore cannot reconnect before its version is compacted away, and has
        // to meet the expired answer.
        server.server.compact();
        server.server.upsert(podJson(QStringLiteral("unseen"), QStringLiteral("uid-unseen")));
        QVERIFY(f.waitFor([&] { return server.server.openWatches(QStringLiteral("pods")) == 1; }));
        // The three requests from before and three more, as the relist comes in pages too: one or
        // two further pods do not fill another page.
        QCOMPARE(f.listRequests(QStringLiteral("/api/v1/pods"), server), 6);
        QVERIFY(f.waitFor([&] { return f.state().list<kube::Pod>().find(QStringLiteral("uid-unseen")) != nullptr; }));
        // Two more than at the start: "after", which the open watch delivered, and "unseen", which
        // could come through the relist alone.
        QCOMPARE(f.state().list<kube::Pod>().size(), serverPods + 2);
    }

    // A listing's table rows are made with its decode only while a table of the kind is open:
    // nobody else reads them, and at a large cluster they are memory spent for nothing. A table
    // that opens later makes its own; a relist follows what is open when it decodes.
    void rowsAreMadeOnlyWhileATableIsOpen()
    {
        K8sServerFixture server;
        StoreFixture f(server.params());
        // Adds up two numbers over the pod notices: the ids they name and the ready rows they
        // carry. The flag selects which ids count, as a first listing reports its pods as inserted
        // and a relist reports them as changed. With a table open the two sums must be equal, and
        // without one the second must be zero.
        const auto podRows = [](QSignalSpy &told, bool inserted) {
            qsizetype named = 0;
            qsizetype made = 0;
            for (const QList<QVariant> &args : std::as_const(told)) {
                if (args.at(1).value<K8sResource>() != K8sResource::pods)
                    continue;
                const auto changes = args.at(2).value<K8sRowChanges>();
                named += (inserted ? changes.inserted : changes.changed).size();
                made += changes.rows.size();
            }
            return std::pair{named, made};
        };
        QSignalSpy connected(&f.store, &KubernetesStore::kindRowsChanged);
        f.connect();
        QVERIFY(f.waitForRefresh());
        QVERIFY(f.waitFor([&] { return server.server.openWatches(QStringLiteral("pods")) == 1; }));
        const qsizetype pods = f.state().list<kube::Pod>().size();
        QVERIFY(pods > 0);
        // No reader was registered before the connect, so the notices name every pod and bring no
        // row.
        QCOMPARE(podRows(connected, true), std::pair(pods, qsizetype(0)));

        // Every pod changes while the watch is cut and the history compacted: the watch relists.
        // The server answers in this thread, so nothing reconnects before the compaction.
        const auto relist = [&](const QString &mark) {
            // The mark differs from call to call. The wait below could otherwise be satisfied by
            // the labels the previous relist left behind, before the new one has arrived.
            server.server.dropWatches();
            for (QJsonObject pod : server.server.objects(QStringLiteral("pods"))) {
                QJsonObject metadata = pod.value("metadata").toObject();
                metadata.insert("labels", QJsonObject{{"mark", mark}});
                pod.insert("metadata", metadata);
                server.server.upsert(pod);
            }
            server.server.compact();
            return f.waitFor([&] {
                for (const kube::Pod &pod : f.state().list<kube::Pod>())
                    if (!pod.metadata || !pod.metadata->labels || pod.metadata->labels->value("mark") != mark)
                        return false;
                return true;
            });
        };
        {
            // Lives to the end of this block, so the table counts as open for this relist and as
            // closed for the one after it. Each relist gets a spy of its own to keep their notices
            // apart.
            const K8sRowReaders::Reading tableOpen = f.store.rowReaders().read(f.record.id, K8sResource::pods);
            QSignalSpy relisted(&f.store, &KubernetesStore::kindRowsChanged);
            QVERIFY(relist(QStringLiteral("open")));
            QCOMPARE(podRows(relisted, false), std::pair(pods, pods));
        }
        QSignalSpy closed(&f.store, &KubernetesStore::kindRowsChanged);
        QVERIFY(relist(QStringLiteral("closed")));
        QCOMPARE(podRows(closed, false), std::pair(pods, qsizetype(0)));
    }

    // A kind listed again takes the objects the store holds in the listed version from the
    // store (the very objects, no row made) and decodes only what changed.
    void listingAgainTakesUnchangedObjectsFromTheStore()
    {
        K8sServerFixture server;
        StoreFixture f(server.params());
        f.connect();
        QVERIFY(f.waitForRefresh());
        const K8sKindDescriptor &kind = *f.store.kinds().find(K8sResource::pods);
        // Taken before the change, which the store's watch brings in too.
        const K8sObjectList<kube::Pod> held = f.state().list<kube::Pod>();
        // What the store hands to a fetch so that it can reuse objects, in a form without a type.
        // It is taken before the server changes, so the changed pod still has its old version in
        // it and must be decoded again.
        const std::shared_ptr<void> heldNow = kind.heldObjects(f.store, f.record.id);
        QVERIFY(held.size() >= 2);
        // The choice of pod does not matter. Its uid is remembered because the server's order and
        // the store's order need not be compared here, and the loop below looks up the server's
        // JSON for the same uid.
        const QString changedUid = held.idAt(0);
        QJsonObject changed = server.server.objects(QStringLiteral("pods")).constFirst();
        for (const QJsonObject &pod : server.server.objects(QStringLiteral("pods")))
            if (pod.value("metadata").toObject().value("uid").toString() == changedUid)
                changed = pod;
        QJsonObject labels{{"changed", "yes"}};
        QJsonObject metadata = changed.value("metadata").toObject();
        metadata.insert("labels", labels);
        changed.insert("metadata", metadata);
        server.server.upsert(changed);

        std::shared_ptr<KubernetesAPIClient> client = server.client();
        // Runs the kind's fetch by hand with a client of its own and the held objects, which
        // leaves the store's own list out of it. The result can be examined before anything is
        // published.
        const K8sFetchedList fetched = run(kind.fetch(client, heldNow, true));
        QVERIFY(!fetched.error);
        // The result carries its items without a type, because one structure serves every kind.
        // The cast is valid for the pods descriptor alone; another kind's items would need their
        // own type here.
        const auto &items = *std::static_pointer_cast<kube::ListItems<kube::Pod>>(fetched.items);
        QCOMPARE(items.size(), held.size());
        // One pod differs in version, so one is decoded and one row is made, while the full list
        // still has as many items as before.
        QCOMPARE(items.decoded().size(), 1);
        QCOMPARE(fetched.rows.size(), 1);
        QCOMPARE(fetched.rows[0].uid, changedUid);
        for (qsizetype i = 0; i < items.size(); ++i) {
            const kube::Pod &pod = items.at(i);
            const kube::Pod *before = held.find(*pod.metadata->uid);
            QVERIFY(before);
            if (*pod.metadata->uid == changedUid) {
                QVERIFY(!items.heldAt(i));
                // Different character data shows that the changed pod was built from the response
                // and not copied from the held one, whose name reads the same.
                QVERIFY(pod.metadata->name->constData() != before->metadata->name->constData());
            } else {
                // Compares addresses, not contents: the item must be the very object the store
                // holds. The copied list keeps those objects alive, so an equal address cannot
                // come from memory used again.
                QVERIFY2(items.heldAt(i).get() == before, qPrintable(*pod.metadata->name));
            }
        }
    }

    // A list that goes wrong on a later page, while the page before decodes: the kind fails
    // with the first fault in page order, keeps its last good list and adds nothing of the
    // broken list; the other kinds are published.
    void pagedListFailingMidwayFailsCleanly_data()
    {
        const QByteArray good = "{\"metadata\":{\"name\":\"paged\",\"namespace\":\"shop\",\"uid\":\"uid-paged\"}}";
        const QByteArray broken = "{\"metadata\":{\"name\":"; // not JSON
        // Builds one page of a list. A given token is written into the metadata as "continue",
        // which makes the client ask for another page; an empty token marks the last page. The
        // item text is inserted unchecked, so the broken item makes the whole page unreadable.
        const auto page = [](const QByteArray &items, const QByteArray &next) {
            const QByteArray token = next.isEmpty() ? QByteArray() : ",\"continue\":\"" + next + '"';
            return "{\"apiVersion\":\"v1\",\"kind\":\"PodList\",\"metadata\":{\"resourceVersion\":\"7\"" + token
                + "},\"items\":[" + items + "]}";
        };
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second"); // empty: the connection drops mid-page
        QTest::addColumn<int>("secondStatus");
        QTest::addColumn<QString>("reason");
        // An empty second page stands for a dropped connection. No fixed reason is expected, since
        // the wording is the network layer's, and the test then asks only that the reason is not
        // blank.
        QTest::newRow("cut mid-page") << page(good, "p2") << QByteArray() << 200 << QString();
        QTest::newRow("second page does not decode")
            << page(good, "p2") << page(broken, {}) << 200 << QStringLiteral("Decode error: ");
        // Both pages are faulty, and the HTTP 500 of the second can be known before the first has
        // finished decoding. The reason must still be the decode error, because faults count in
        // page order and not in the order they turn up.
        QTest::newRow("first page does not decode, second fails")
            << page(broken, "p2") << page(good, {}) << 500 << QStringLiteral("Decode error: ");
    }
    void pagedListFailingMidwayFailsCleanly()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(int, secondStatus);
        QFETCH(QString, reason);
        K8sServerFixture server;
        StoreFixture f(server.params());
        f.connect();
        QVERIFY(f.waitForRefresh());
        const qsizetype pods = f.state().list<kube::Pod>().size();
        QVERIFY(pods > 0);

        // Installed after a good first refresh, so there is a list to keep. The pages are told
        // apart by their query: a watch, a first page without a token, and a page with one. The
        // watch stays silent, so it cannot add pods that would blur the count.
        server.server.http().routeAsync("GET", "/api/v1/pods", [&](const HttpRequest &request, HttpResponder *responder) {
            if (request.query.hasQueryItem(QStringLiteral("watch")))
                responder->beginStream(); // kept open and quiet
            else if (!request.query.hasQueryItem(QStringLiteral("continue")))
                responder->respond(HttpResponse::text(first, 200, "application/json"));
            else if (second.isEmpty()) {
                responder->beginStream();
                // Sends the beginning of a valid page and then cuts the connection. The client has
                // received a good status and some of the body by then, so the failure appears in
                // the middle of reading.
                responder->writeChunk("{\"apiVersion\":\"v1\",\"kind\":\"PodList\",\"metadata\":{},\"items\":[{\"meta");
                responder->abortConnection();
            } else
                responder->respond(HttpResponse::text(second, secondStatus, "application/json"));
        });
        run(f.store.refresh(f.record.id));
        const auto &state = f.state();
        QVERIFY(!state.lastError);
        // One request from the connect, whose pods fit in a page, and two from this refresh. The
        // second page is asked for even in the row whose first page cannot be decoded.
        QCOMPARE(f.listRequests(QStringLiteral("/api/v1/pods"), server), 1 + 2);
        const K8sKindLoad load = state.load(K8sResource::pods);
        QCOMPARE(load.state, K8sKindLoad::State::failed);
        QVERIFY2(!load.displayText().isEmpty() && load.displayText().startsWith(reason), qPrintable(load.displayText()));
        QCOMPARE(state.list<kube::Pod>().size(), pods);
        // The first page was good in two of the rows, yet its pod must not appear: a listing is
        // taken whole or not at all.
        QVERIFY(!state.list<kube::Pod>().find(QStringLiteral("uid-paged")));
        QCOMPARE(state.load(K8sResource::namespaces).state, K8sKindLoad::State::loaded);
    }

    // A core kind failing for any reason but a refusal keeps that reason on the kind: it is not
    // taken for one the credentials may not list, and the next good refresh clears it.
    void coreKindFailureKeepsItsReason()
    {
        K8sServerFixture server;
        // Pods fail from the very first listing, so there is no earlier list. The kind must still
        // read as failed with its HTTP reason and not as "no access", which is kept for a refusal.
        server.server.failResource.insert(QStringLiteral("pods"), 500);
        StoreFixture f(server.params());
        f.connect();
        QVERIFY(f.waitForRefresh());
        const K8sKindLoad failed = f.state().load(K8sResource::pods);
        QCOMPARE(failed.state, K8sKindLoad::State::failed);
        QVERIFY2(failed.displayText().startsWith("HTTP 500: "), qPrintable(failed.displayText()));

        server.server.failResource.clear();
        run(f.store.refresh(f.record.id));
        QVERIFY(f.waitForRefresh());
        QCOMPARE(f.state().load(K8sResource::pods).state, K8sKindLoad::State::loaded);
        QVERIFY(f.state().list<kube::Pod>().size() > 0);
    }

    // Large lists land a slice per turn; the refresh is published once, with every list whole.
    void slicedPublicationEndsWithEveryListWhole()
    {
        K8sServerFixture server;
        for (int i = 0; i < 400; ++i)
            server.server.upsert(podJson(QStringLiteral("bulk-%1").arg(i), QStringLiteral("uid-bulk-%1").arg(i)));
        const qsizetype serverPods = server.server.objects(QStringLiteral("pods")).size();
        StoreFixture f(server.params());
        // With no time allowed a slice ends as early as it can, so the listing is spread over
        // several turns on a fast machine as well. With the usual slice time 400 pods might land
        // in one.
        f.store.setListingSliceTime(std::chrono::nanoseconds(0));
        // Each new refresh time is one publication; the lists are whole when it is told.
        std::optional<QDateTime> refreshed;
        int publications = 0;
        qsizetype podsWhenPublished = -1;
        // The signal also fires for changes that are no publication, such as the status or the
        // loading mark. Those leave the refresh time as it was and are passed over. The pod count
        // is taken inside the handler, which shows what a listener would find at that very moment.
        QObject::connect(&f.store, &KubernetesStore::clusterStateChanged, &f.store, [&] {
            if (f.state().lastRefreshed == refreshed)
                return;
            refreshed = f.state().lastRefreshed;
            ++publications;
            podsWhenPublished = f.state().list<kube::Pod>().size();
        });
        // The first notice of the listing tells its size, so a table makes room once.
        int podNotices = 0;
        QList<qsizetype> listingSizes;
        QObject::connect(&f.store, &KubernetesStore::kindRowsChanged, &f.store,
                         [&](const QUuid &, K8sResource kind, const K8sRowChanges &changes) {
            if (kind != K8sResource::pods)
                return;
            // Each slice sends a notice of its own. Its listing size is recorded whether set or
            // zero, so that the test can check that the size is given once, at the start.
            ++podNotices;
            listingSizes << changes.listingSize;
        });
        f.connect();
        QVERIFY(f.waitForRefresh());
        QCOMPARE(podsWhenPublished, serverPods);
        QVERIFY(podNotices > 1);
        QCOMPARE(listingSizes.first(), serverPods);
        // The first notice holds the full size and the rest hold zero, so zeros number one less
        // than the notices. A size repeated later would make a table reserve its room again.
        QCOMPARE(listingSizes.count(0), podNotices - 1);
        QVERIFY(!f.state().isLoading);
        QCOMPARE(f.state().summary.podCount, serverPods);
        QCOMPARE(f.state().load(K8sResource::pods).state, K8sKindLoad::State::loaded);
        QCOMPARE(publications, 1);
    }

    // A refresh that finds a list as it was keeps its objects, and applications are grouped
    // again only once a list they are made from changed; they share the list's pods, and only
    // the application whose member changed is replaced and told.
    void unchangedListsKeepTheirObjectsAndApplications()
    {
        K8sServerFixture server;
        server.server.upsert(podJson(QStringLiteral("web-1"), QStringLiteral("uid-web-1")));
        server.server.upsert(podJson(QStringLiteral("web-2"), QStringLiteral("uid-web-2")));
        // Helm keeps each release in a Secret of this type and describes it in the labels, which
        // is where the release's name, revision and status are read here. Calling it with another
        // status gives the same Secret, by uid, in a changed version.
        const auto releaseSecret = [](const QString &status) {
            return QJsonObject{{"apiVersion", "v1"},
                               {"kind", "Secret"},
                               {"type", "helm.sh/release.v1"},
                               {"metadata", QJsonObject{{"name", "sh.helm.release.v1.shop-web.v1"},
                                                        {"namespace", "shop"},
                                                        {"uid", "uid-release-1"},
                                                        {"labels", QJsonObject{{"name", "shop-web"},
                                                                               {"owner", "helm"},
                                                                               {"status", status},
                                                                               {"version", "1"}}}}}};
        };
        server.server.upsert(releaseSecret(QStringLiteral("deployed")));
        StoreFixture f(server.params());
        f.connect();
        QVERIFY(f.waitForRefresh());
        // Finds the application made from the release Secret. The returned pointer is also used as
        // an identity: an equal pointer later on means that the application was kept and not built
        // again.
        const auto release = [&]() -> const kube::KubernetesApplication * {
            for (const kube::KubernetesApplication &app : f.state().list<kube::KubernetesApplication>())
                if (app.helmRelease)
                    return &app;
            return nullptr;
        };
        QVERIFY(release());
        const kube::KubernetesApplication *releaseBefore = release();
        const auto podNow = [&] { return f.state().list<kube::Pod>().find(QStringLiteral("uid-web-1")); };
        // Searches by the pods an application holds, so it finds the application whatever its
        // name. It gives null when no application holds the pod; the callers below use it for pods
        // that were seeded before the connect.
        const auto applicationOf = [&](const QString &uid) -> const kube::KubernetesApplication * {
            for (const kube::KubernetesApplication &app : f.state().list<kube::KubernetesApplication>())
                for (const kube::SharedPod &pod : app.pods)
                    if (pod->id() == uid)
                        return &app;
            return nullptr;
        };
        const auto appPod = [&] { return applicationOf(QStringLiteral("uid-web-1"))->pods.first().get(); };
        const kube::Pod *listed = podNow();
        QVERIFY(listed);
        QCOMPARE(appPod(), listed);
        // Joins the inserted, changed and removed ids of the application notices into one list. An
        // empty result therefore means no notice of any sort, and a single id means exactly one
        // application was touched.
        const auto applicationsTold = [](const QSignalSpy &spy) {
            QStringList ids;
            for (const QList<QVariant> &args : spy)
                if (args.at(1).value<K8sResource>() == K8sResource::applications) {
                    const auto changes = args.at(2).value<K8sRowChanges>();
                    ids << changes.inserted << changes.changed << changes.removed;
                }
            return ids;
        };

        QSignalSpy rows(&f.store, &KubernetesStore::kindRowsChanged);
        run(f.store.refresh(f.record.id));
        // The list was read again from the server, yet the pod sits at the same address. Had it
        // been replaced by an equal copy, the applications sharing it would have had to be
        // regrouped.
        QCOMPARE(podNow(), listed);
        QCOMPARE(applicationsTold(rows), QStringList());
        QCOMPARE(release(), releaseBefore);

        const kube::KubernetesApplication *other = applicationOf(QStringLiteral("uid-web-2"));
        QJsonObject failed = podJson(QStringLiteral("web-1"), QStringLiteral("uid-web-1"));
        failed.insert("status", QJsonObject{{"phase", "Failed"}});
        server.server.upsert(failed);
        QVERIFY(f.waitFor([&] { return podNow()->status->phase == QStringLiteral("Failed"); }));
        // The wait above let the watch bring the failed pod, with notices of its own. Clearing
        // here leaves those of the refresh that follows, which is where the applications are
        // regrouped.
        rows.clear();
        run(f.store.refresh(f.record.id, K8sRefreshScope::unwatchedKinds));
        QCOMPARE(applicationsTold(rows), QStringList({k8sObjectId(*applicationOf(QStringLiteral("uid-web-1")))}));
        // The application must share the pod now in the list. One that kept the old object would
        // show a running pod next to a failed one and would keep the replaced object in memory.
        QCOMPARE(appPod(), podNow());
        QCOMPARE(appPod()->status->phase, QStringLiteral("Failed"));
        // The neighbour's address is unchanged, so regrouping reused the applications whose
        // members stayed the same.
        QCOMPARE(applicationOf(QStringLiteral("uid-web-2")), other);
        QCOMPARE(release(), releaseBefore);

        // A changed release Secret replaces its application.
        server.server.upsert(releaseSecret(QStringLiteral("failed")));
        rows.clear();
        run(f.store.refresh(f.record.id, K8sRefreshScope::unwatchedKinds));
        QCOMPARE(applicationsTold(rows), QStringList({k8sObjectId(*release())}));
        QCOMPARE(release()->helmRelease->status, QStringLiteral("failed"));
    }

    // Changes to more applications than one turn takes land a slice a turn, each application
    // told once, and leave the applications sharing the list's pods as they are now.
    void manyChangedApplicationsLandInSlices()
    {
        K8sServerFixture server;
        const int podCount = 1200;
        const int failing = 300; // more than one slice, a good deal less than all of them
        for (int i = 0; i < podCount; ++i)
            server.server.upsert(podJson(QStringLiteral("web-%1").arg(i), QStringLiteral("uid-web-%1").arg(i)));
        StoreFixture f(server.params());
        f.connect();
        QVERIFY(f.waitForRefresh());
        const qsizetype applicationCount = f.state().list<kube::KubernetesApplication>().size();
        // Each seeded pod has no owner and no labels and so makes an application by itself; the
        // fixture's own objects may add some more.
        QVERIFY(applicationCount >= podCount);
        for (int i = 0; i < failing; ++i) {
            QJsonObject failed = podJson(QStringLiteral("web-%1").arg(i), QStringLiteral("uid-web-%1").arg(i));
            failed.insert("status", QJsonObject{{"phase", "Failed"}});
            server.server.upsert(failed);
        }
        const auto failedPods = [&] {
            int count = 0;
            for (const kube::Pod &pod : f.state().list<kube::Pod>())
                count += pod.status && pod.status->phase == QStringLiteral("Failed") ? 1 : 0;
            return count;
        };
        // The refresh below leaves pods to their watch, so the 300 changes must all have come in
        // before it starts. Otherwise a part of them would be regrouped later and the counts would
        // fall short.
        QVERIFY(f.waitFor([&] { return failedPods() == failing; }));

        QSignalSpy rows(&f.store, &KubernetesStore::kindRowsChanged);
        run(f.store.refresh(f.record.id, K8sRefreshScope::unwatchedKinds));
        QSet<QString> told;
        int notices = 0;
        for (const QList<QVariant> &args : std::as_const(rows))
            if (args.at(1).value<K8sResource>() == K8sResource::applications) {
                const auto changes = args.at(2).value<K8sRowChanges>();
                QVERIFY(changes.inserted.isEmpty() && changes.removed.isEmpty());
                // No notice may exceed the size that one turn takes. With 300 changes this is what
                // forces more than one notice, as checked after the loop.
                QVERIFY(changes.changed.size() <= KubernetesStore::largestListDelta);
                // An application told in an earlier slice must not return in a later one, or a
                // table would update the same row twice.
                for (const QString &id : changes.changed)
                    QVERIFY(!told.contains(id));
                told.unite(QSet<QString>(changes.changed.cbegin(), changes.changed.cend()));
                ++notices;
            }
        QCOMPARE(told.size(), failing);
        QVERIFY(notices >= 2);
        const auto &pods = f.state().list<kube::Pod>();
        const auto &applications = f.state().list<kube::KubernetesApplication>();
        QCOMPARE(applications.size(), applicationCount);
        int failedApplications = 0;
        for (const kube::KubernetesApplication &app : applications)
            for (const kube::SharedPod &pod : app.pods) {
                // Compares addresses for the pods of all applications, changed or not: each must
                // be the object the list holds now.
                QCOMPARE(pod.get(), pods.find(pod->id()));
                failedApplications += pod->status && pod->status->phase == QStringLiteral("Failed") ? 1 : 0;
            }
        QCOMPARE(failedApplications, failing);
    }

    // A watch's listing after its history expired replaces every pod, and the applications,
    // which share their pods with the list, are grouped anew from it: nothing the store or the
    // applications hold keeps a replaced or removed pod alive until the next refresh.
    void relistFreesWhatItReplacedInTheApplicationsToo()
    {
        K8sServerFixture server;
        for (const QString &name : {QStringLiteral("web-1"), QStringLiteral("web-2"), QStringLiteral("web-3")})
            server.server.upsert(podJson(name, QStringLiteral("uid-") + name));
        StoreFixture f(server.params());
        f.connect();
        QVERIFY(f.waitForRefresh());
        QVERIFY(f.waitFor([&] { return server.server.openWatches(QStringLiteral("pods")) == 1; }));
        const std::optional<QDateTime> refreshed = f.state().lastRefreshed;
        const auto &pods = f.state().list<kube::Pod>();
        // Weak pointers watch the objects without keeping them alive, so they expire as soon as
        // the store, the applications and any worker have let go. A shared pointer left in this
        // test would defeat the check.
        QList<std::weak_ptr<const kube::Pod>> before;
        for (qsizetype row = 0; row < pods.size(); ++row)
            before.append(pods.findShared(pods.idAt(row)));
        // Collects the raw pointers the applications hold at the moment of the call. They are
        // compared as addresses and not followed, so they should not be kept across a relist.
        const auto applicationPods = [&] {
            QList<const kube::Pod *> held;
            for (const kube::KubernetesApplication &app : f.state().list<kube::KubernetesApplication>())
                for (const kube::SharedPod &pod : app.pods)
                    held.append(pod.get());
            return held;
        };
        QVERIFY(applicationPods().contains(pods.find(QStringLiteral("uid-web-1"))));

        for (QJsonObject pod : server.server.objects(QStringLiteral("pods"))) {
            QJsonObject metadata = pod.value("metadata").toObject();
            if (metadata.value("name").toString() == u"web-3") {
                server.server.remove(QStringLiteral("pods"), metadata.value("namespace").toString(),
                                     metadata.value("name").toString());
                continue;
            }
            metadata.insert("labels", QJsonObject{{"relisted", "yes"}});
            pod.insert("metadata", metadata);
            server.server.upsert(pod);
        }
        server.server.dropWatches();
        server.server.compact();
        QVERIFY(f.waitFor([&] {
            for (const kube::Pod &pod : pods)
                if (!pod.metadata->labels || !pod.metadata->labels->contains(QStringLiteral("relisted")))
                    return false;
            return !pods.find(QStringLiteral("uid-web-3"));
        }));
        // A second wait, because the new list can be visible before the old objects are gone: they
        // are freed off the UI thread, and the applications are regrouped after the pods.
        QVERIFY(f.waitFor([&] {
            return std::ranges::all_of(before, [](const auto &pod) { return pod.expired(); });
        }));
        QCOMPARE(f.state().lastRefreshed, refreshed); // freed by the relist, not by a refresh
        QList<const kube::Pod *> live;
        for (const kube::Pod &pod : pods)
            live.append(&pod);
        QList<const kube::Pod *> held = applicationPods();
        // std::ranges::includes works on sorted ranges, so both lists are ordered by address
        // first. It then tells whether each pod held by an application is among those in the list.
        std::ranges::sort(held);
        std::ranges::sort(live);
        QVERIFY(!held.isEmpty());
        QVERIFY(std::ranges::includes(live, held));
    }

    void watchEventsReachTheStoreInBatches()
    {
        K8sServerFixture server;
        StoreFixture f(server.params());
        f.connect();
        QVERIFY(f.waitForRefresh());
        QVERIFY(f.waitFor([&] { return server.server.openWatches(QStringLiteral("pods")) > 0; }));
        QSignalSpy rows(&f.store, &KubernetesStore::kindRowsChanged);
        // The summary is computed by a refresh and the list follows the watch, so after the new
        // pod has arrived the two differ by one. The checks below fix that on purpose.
        const int podCount = f.state().summary.podCount;
        const qsizetype deployments = f.state().list<kube::Deployment>().size();
        server.server.upsert(podJson(QStringLiteral("new-pod"), QStringLiteral("uid-new")));
        QVERIFY(f.waitFor([&] { return f.state().list<kube::Pod>().find(QStringLiteral("uid-new")) != nullptr; }));
        // An event changes its own kind's list only: the counts stay those of the last refresh.
        QCOMPARE(f.state().summary.podCount, podCount);
        QCOMPARE(f.state().list<kube::Deployment>().size(), deployments);
        // Up to here the server has changed one pod and nothing else, so a notice for another kind
        // would mean that an event had touched more than its own list.
        for (const QList<QVariant> &args : std::as_const(rows))
            QCOMPARE(args.at(1).value<K8sResource>(), K8sResource::pods);
        // The same uid with another phase, so the store must change the row in place. The removal
        // after it takes the row away again, which completes the three kinds of event.
        QJsonObject changed = podJson(QStringLiteral("new-pod"), QStringLiteral("uid-new"));
        changed.insert("status", QJsonObject{{"phase", "Failed"}});
        server.server.upsert(changed);
        QVERIFY(f.waitFor([&] {
            const kube::Pod *pod = f.state().list<kube::Pod>().find(QStringLiteral("uid-new"));
            return pod && pod->status && pod->status->phase == QStringLiteral("Failed");
        }));
        QVERIFY(server.server.remove(QStringLiteral("pods"), QStringLiteral("shop"), QStringLiteral("new-pod")));
        QVERIFY(f.waitFor([&] { return f.state().list<kube::Pod>().find(QStringLiteral("uid-new")) == nullptr; }));
        bool toldInserted = false;
        for (const QList<QVariant> &args : std::as_const(rows)) {
            const auto changes = args.at(2).value<K8sRowChanges>();
            toldInserted = toldInserted || changes.inserted.contains(QStringLiteral("uid-new"));
        }
        QVERIFY(toldInserted);
    }

    void twoRefreshesAtOnceListOnce()
    {
        K8sServerFixture server;
        StoreFixture f(server.params());
        f.connect();
        QVERIFY(f.waitForRefresh());
        // Keeps the first refresh listing for a while, so that the second is asked for while it is
        // still under way.
        server.server.slowResourceMs.insert(QStringLiteral("pods"), 300);
        // Drops the requests of the connect, so that the count at the end covers the two refreshes
        // alone.
        server.server.http().clearRequests();
        auto first = f.store.refresh(f.record.id);
        auto second = f.store.refresh(f.record.id);
        // Waits for the second task first. It must not end before the refresh it joined has, which
        // the check after it shows, and the first task must still complete normally afterwards.
        run(std::move(second));
        QVERIFY(!f.store.isRefreshing(f.record.id));
        run(std::move(first));
        QCOMPARE(f.listRequests(QStringLiteral("/api/v1/pods"), server), 1);
    }

    // A refresh that was listing when the cluster was disconnected publishes nothing.
    void disconnectDuringRefreshWins()
    {
        K8sServerFixture server;
        // Pods take 1500 ms to answer, which leaves time to disconnect while the listing is in
        // flight. The wait for isRefreshing makes sure that it is.
        server.server.slowResourceMs.insert(QStringLiteral("pods"), 1500);
        StoreFixture f(server.params());
        f.connect();
        QVERIFY(f.waitFor([&] { return f.store.isRefreshing(f.record.id); }));
        f.store.disconnectCluster(f.record.id);
        // The listing is allowed to come to its end before the state is examined. Its results must
        // then be thrown away: an unknown status, no pods, no refresh time and no client left.
        QVERIFY(f.waitFor([&] { return !f.store.isRefreshing(f.record.id); }));
        QCOMPARE(f.state().connectionStatus.kind, ClusterConnectionStatus::Kind::unknown);
        QVERIFY(!f.state().isLoading);
        QCOMPARE(f.state().list<kube::Pod>().size(), 0);
        QVERIFY(!f.state().lastRefreshed);
        QVERIFY(!f.store.apiClient(f.record.id));
    }

    // A cluster whose token is a Vault reference connects with the token Vault holds, and the
    // lookup is audited against the cluster; with Vault switched off it is refused in Vault's
    // own words.
    void vaultReferenceGivesTheBearerToken()
    {
        VaultTestServer vault;
        vault.addMount(QStringLiteral("secret"), VaultTestServer::KvVersion::v2);
        vault.putSecret(QStringLiteral("secret"), QStringLiteral("k8s/test"),
                        QJsonObject{{QStringLiteral("token"), QStringLiteral("vault-token")}});
        QVERIFY(vault.listen());
        VaultRig rig(vault);
        K8sServerFixture server;
        server.server.bearerTokens = {QStringLiteral("vault-token")};
        // The server accepts the token held in Vault and no other, so a connection made with the
        // "stale" one in the parameters would be refused. Reaching connected shows that the
        // looked-up token took its place.
        KubernetesConnectionParams params = server.params({KubernetesAuth::BearerToken{QStringLiteral("stale")}});
        // The part before # is the secret's path and the part after it the field in that secret:
        // here the field "token" of k8s/test, as stored above.
        params.secretRef = QStringLiteral("k8s/test#token");
        StoreFixture f(params, nullptr, [&](KubernetesStore::Environment &e) { e.secrets = rig.source(); });
        f.connect();
        QVERIFY(f.waitFor([&] { return f.state().connectionStatus.kind != ClusterConnectionStatus::Kind::connecting
                                       && f.state().connectionStatus.kind != ClusterConnectionStatus::Kind::unknown; }));
        QCOMPARE(f.state().connectionStatus.kind, ClusterConnectionStatus::Kind::connected);
        // The audit entry may be written after the connection is up, so it is waited for. It must
        // name the cluster by the id in the connection parameters and by its host.
        QVERIFY(f.waitFor([&] { return !rig.audit.recentEvents().isEmpty(); }));
        const AuditEvent lookup = rig.audit.recentEvents().constLast();
        QCOMPARE(lookup.action, QStringLiteral("vault_secret_resolved"));
        QCOMPARE(lookup.targetId, std::optional(params.recordId));
        QCOMPARE(lookup.targetName, std::optional(QStringLiteral("127.0.0.1")));

        // The source reads the live settings at each lookup, so the next connect meets Vault
        // switched off. The cluster is disconnected first so that the credentials are asked for
        // afresh.
        rig.settings.setEnabled(false);
        f.store.disconnectCluster(f.record.id);
        f.connect();
        QVERIFY(f.waitFor(
            [&] { return f.state().connectionStatus.kind == ClusterConnectionStatus::Kind::unauthorized; }));
        const auto events = test::settle(f.diagnostics).events(f.record.id);
        QVERIFY2(std::ranges::any_of(events,
                                     [](const K8sConnectionEvent &e) {
                                         return e.message.contains(
                                             "Vault is not configured (set the server URL and token in Settings).");
                                     }),
                 qPrintable(test::settle(f.diagnostics).diagnosticsText(f.record.id)));
    }

    // A plug-in named bare is found on the login shell's PATH (through env); one that fails, or
    // cannot be launched, leaves an "Exec Auth" event in the attempt's log.
    void execPluginRunsWithTheLoginShellPathAndReportsItsFailures_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withLoginPath");
        QTest::addColumn<QString>("event");
        // The smallest answer a credential plug-in can give: an ExecCredential whose status holds
        // a token, and here it is one the test server accepts.
        const QByteArray credential =
            "echo '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\","
            "\"status\":{\"token\":\"static-token\"}}'\n";
        QTest::newRow("found on the login path") << "obre-test-auth" << credential << true << QString();
        // Without the login shell's path the script's folder is not searched. The program env then
        // ends with 127, the usual status for a command that was not found, so this case reads as
        // a failed plug-in and not as one that could not be launched.
        QTest::newRow("not on the program's PATH") << "obre-test-auth" << credential << false
                                                   << "Auth plugin 'obre-test-auth' failed (exit 127):";
        QTest::newRow("fails") << "obre-test-auth" << QByteArray("echo 'token expired' >&2\nexit 3\n") << true
                               << "Auth plugin 'obre-test-auth' failed (exit 3):\ntoken expired";
        // An absolute path is launched directly, without a search, so a file that does not exist
        // is reported as a launch failure. Its body is empty, and the test writes no script for
        // it.
        QTest::newRow("missing") << "/nonexistent/obre-test-auth" << QByteArray() << true
                                 << "Could not launch auth plugin '/nonexistent/obre-test-auth' — executable not found.";
        QTest::newRow("no credential") << "obre-test-auth" << QByteArray("echo hello\n") << true
                                       << "Auth plugin 'obre-test-auth' error: ExecCredential output is not JSON";
    }
    void execPluginRunsWithTheLoginShellPathAndReportsItsFailures()
    {
        QFETCH(QString, plugin);
        QFETCH(QByteArray, body);
        QFETCH(bool, withLoginPath);
        QFETCH(QString, event);
        QTemporaryDir tools;
        if (!body.isEmpty())
            QVERIFY(!writePlugin(tools.path(), plugin, body).isEmpty());
        K8sServerFixture server;
        StoreFixture f(server.params({KubernetesAuth::Exec{plugin, {}, {}, {}}}), nullptr,
                       [&](KubernetesStore::Environment &e) {
                           // Agrees to run the plug-in at once. Without an answer the connect
                           // would wait for a user.
                           e.confirmExecPlugin = [](QString, QStringList) -> QCoro::Task<bool> { co_return true; };
                           if (withLoginPath)
                               e.loginShellPath = [folder = tools.path()] {
                                   // The system folders follow the test's own, as the script and
                                   // env still need the ordinary programs.
                                   return std::optional(folder + QStringLiteral(":/usr/bin:/bin"));
                               };
                       });
        f.connect();
        // Both outcomes leave the connecting state, so one wait serves the good row and the
        // failing ones. What the plug-in reported is looked up after that.
        QVERIFY(f.waitFor([&] {
            const auto kind = f.state().connectionStatus.kind;
            return kind != ClusterConnectionStatus::Kind::connecting && kind != ClusterConnectionStatus::Kind::unknown;
        }));
        const auto events = test::settle(f.diagnostics).events(f.record.id);
        const auto execEvent = std::ranges::find_if(events, [](const auto &e) { return e.stage == "Exec Auth"; });
        // An empty expected event marks the row that succeeds. It must be connected and must not
        // have left an "Exec Auth" entry.
        if (event.isEmpty()) {
            QCOMPARE(f.state().connectionStatus.kind, ClusterConnectionStatus::Kind::connected);
            QVERIFY(execEvent == events.end());
            return;
        }
        QVERIFY2(execEvent != events.end(), qPrintable(test::settle(f.diagnostics).diagnosticsText(f.record.id)));
        QCOMPARE(execEvent->severity, K8sConnectionEventSeverity::error);
        QVERIFY2(execEvent->message.startsWith(event), qPrintable(execEvent->message));
    }

    // After a managed cluster's plug-in failed, the console says where the provider's tools are
    // and, for a missing one, what to install.
    void failedPluginOfAManagedClusterNamesTheFix_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("fixes");
        using P = KubernetesClusterRecord::CloudProvider;
        // The summary is compared as a beginning, because what follows are paths that depend on
        // the machine. A found tool therefore shows as "aws=/", the start of some absolute path,
        // and one that was not found by its full text.
        QTest::newRow("EKS, aws missing") << int(P::eks) << "aws" << false
                                          << "[K8sExecAuth] [EKSDeps] exec='aws' aws=<not found> "
                                             "aws-iam-authenticator=<not found> ~/.aws/credentials="
                                          << QStringList{"[K8sExecAuth] [EKSDeps] FIX: sudo apt-get install awscli"};
        QTest::newRow("EKS, aws present") << int(P::eks) << "aws" << true << "[K8sExecAuth] [EKSDeps] exec='aws' aws=/"
                                          << QStringList();
        QTest::newRow("AKS, kubelogin missing")
            << int(P::aks) << "kubelogin" << false
            << "[K8sExecAuth] [AKSDeps] exec='kubelogin' kubelogin=<not found> az=<not found> error=exec 'kubelogin'"
            << QStringList{"[K8sExecAuth] [AKSDeps] FIX: install kubelogin — "
                           "https://azure.github.io/kubelogin/install.html"};
        QTest::newRow("GKE, plug-in present") << int(P::gke) << "gke-gcloud-auth-plugin" << true
                                              << "[K8sExecAuth] [GKEDeps] exec='gke-gcloud-auth-plugin' "
                                                 "gke-gcloud-auth-plugin=/"
                                              << QStringList{"[K8sExecAuth] [GKEDeps] FIX: gcloud auth "
                                                             "application-default login"}; // the test home has none
    }
    void failedPluginOfAManagedClusterNamesTheFix()
    {
        QFETCH(int, provider);
        QFETCH(QString, plugin);
        QFETCH(bool, installed);
        QFETCH(QString, summary);
        QFETCH(QStringList, fixes);
        QTemporaryDir tools;
        // The script exists in the rows marked installed and fails there with status 3. The
        // plug-in fails in every row, then, and what differs is whether its program can be found.
        if (installed)
            QVERIFY(!writePlugin(tools.path(), plugin, "echo 'token expired' >&2\nexit 3\n").isEmpty());
        K8sServerFixture server;
        StoreFixture f(server.params({KubernetesAuth::Exec{plugin, {}, {}, {}}}), nullptr,
                       [&](KubernetesStore::Environment &e) {
                           e.confirmExecPlugin = [](QString, QStringList) -> QCoro::Task<bool> { co_return true; };
                           e.loginShellPath = [folder = tools.path()] {
                               return std::optional(folder + QStringLiteral(":/usr/bin:/bin"));
                           };
                           e.toolSearch = [] { return K8sToolSearch(); };
                       });
        f.record.cloudProvider = KubernetesClusterRecord::CloudProvider(provider);
        // The provider was set on the fixture's copy of the record. It has to be passed to the
        // store, which reads it from there to decide whose tools to describe.
        QVERIFY(f.store.updateCluster(f.record));
        const auto execLines = [] {
            QStringList lines;
            for (const LogMessage &message : AppLogger::shared().logs())
                if (message.text.startsWith(QStringLiteral("[K8sExecAuth]")))
                    lines << message.text;
            return lines;
        };
        AppLogger::shared().clear(); // queued: the lines of an earlier row go once it has run
        QVERIFY(f.waitFor([&] { return execLines().isEmpty(); }));
        f.connect();
        // Waits for the summary and the expected remedies, which arrive through the console's
        // queue. A row without remedies waits for one line and afterwards checks that no remedy
        // was given.
        QVERIFY(f.waitFor([&] { return execLines().size() >= 1 + fixes.size(); }));
        const QStringList lines = execLines();
        QVERIFY2(lines.first().startsWith(summary), qPrintable(lines.first()));
        QCOMPARE(lines.mid(1, fixes.size()), fixes);
        if (fixes.isEmpty())
            QVERIFY2(!lines.join(u'\n').contains(QStringLiteral("FIX:")), qPrintable(lines.join(u'\n')));
    }

    void failuresAreClassifiedFromTheirCause_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("summary");
        // The %1 is filled with the port inside the test, since a free port is not known until
        // then.
        QTest::newRow("closed port") << "closed" << int(ClusterConnectionStatus::Kind::unreachable)
                                     << "TCP connect failed to 127.0.0.1:%1";
        QTest::newRow("wrong token") << "401" << int(ClusterConnectionStatus::Kind::unauthorized)
                                     << "Auth rejected (HTTP 401)";
        QTest::newRow("refused") << "403" << int(ClusterConnectionStatus::Kind::unauthorized)
                                 << "Auth rejected (HTTP 403)";
        QTest::newRow("unknown CA") << "ca" << int(ClusterConnectionStatus::Kind::unreachable) << "TLS failed: ";
        QTest::newRow("sick server") << "500" << int(ClusterConnectionStatus::Kind::unreachable)
                                     << "Server returned HTTP 500";
    }
    // What the connection's own request met, in the probe's words, in the attempt's log and in
    // the cluster's status.
    void failuresAreClassifiedFromTheirCause()
    {
        QFETCH(QString, setup);
        QFETCH(int, status);
        QFETCH(QString, summary);
        K8sServerFixture server;
        KubernetesConnectionParams params = server.params();
        if (setup == "closed") {
            // Takes the good parameters and changes the port alone, so the refused connection is
            // the one thing wrong with them. The other cases also alter a single thing: the token,
            // the CA or the status of /version.
            params.serverURL.setPort(closedPort());
            summary = summary.arg(params.serverURL.port());
        } else if (setup == "401") {
            params.auth = {KubernetesAuth::BearerToken{"wrong-token"}};
        } else if (setup == "ca") {
            // Without the CA from the kubeconfig the server's certificate has no trusted issuer,
            // so the handshake fails before any request is sent.
            params.caCertData.reset();
        } else if (setup == "403") {
            server.server.versionStatus = 403;
        } else {
            server.server.versionStatus = 500;
        }
        // Time on this queue moves when a test advances it, and this test does not. The automatic
        // retry therefore stays pending and cannot add a second attempt to the log while it is
        // read.
        ManualMainQueue queue;
        StoreFixture f(params, &queue);
        f.connect();
        QVERIFY(f.waitFor([&] {
            const auto kind = f.state().connectionStatus.kind;
            return kind != ClusterConnectionStatus::Kind::connecting && kind != ClusterConnectionStatus::Kind::unknown;
        }));
        QCOMPARE(int(f.state().connectionStatus.kind), status);
        const auto events = test::settle(f.diagnostics).events(f.record.id);
        // Refused credentials and a refused request are told apart.
        const QString expected = setup == "403"
            ? QStringLiteral("Kubernetes API returned 401/403 Unauthorized. Cluster connection aborted.")
            : status == int(ClusterConnectionStatus::Kind::unauthorized)
            ? QStringLiteral("Kubernetes API rejected authentication (%1). Cluster connection aborted.").arg(summary)
            : QStringLiteral("Connection failed: %1").arg(summary);
        // The message is compared as a beginning because the unknown CA's summary stops at "TLS
        // failed: ", after which comes the check that failed.
        QVERIFY2(std::ranges::any_of(events,
                                     [&](const auto &e) {
                                         return e.severity == K8sConnectionEventSeverity::error && e.stage == "API"
                                             && e.message.startsWith(expected);
                                     }),
                 qPrintable(test::settle(f.diagnostics).diagnosticsText(f.record.id)));
        if (status == int(ClusterConnectionStatus::Kind::unreachable))
            QVERIFY2(f.state().connectionStatus.displayText().contains(summary),
                     qPrintable(f.state().connectionStatus.displayText()));
        QVERIFY(test::settle(f.diagnostics).failed(f.record.id));
        QCOMPARE(test::settle(f.diagnostics).autoPresentClusterId(), f.record.id);
        if (setup == "ca")
            QVERIFY(std::ranges::any_of(events, [](const auto &e) { return e.stage == "TLS"; }));
        // The raw probe's log line: the address asked, the class and summary, how long it took
        // and the probe's id.
        const QString asked = params.serverURL.toString() + QStringLiteral("/version");
        // The address and the summary are escaped, since both hold characters that mean something
        // in a pattern, such as the brackets in "Auth rejected (HTTP 401)". The group takes the
        // eight hex digits of the probe's id.
        const QRegularExpression failLine(QStringLiteral("^\\[K8sTransport\\] FAIL server=") + QRegularExpression::escape(asked)
                                          + QStringLiteral(" class=[A-Z]+ reason=") + QRegularExpression::escape(summary)
                                          + QStringLiteral(".* durationMs=\\d+ session=([0-9A-F]{8})( |$)"));
        QString session;
        // Goes through the whole log without clearing it. The address in the pattern contains this
        // server's port, and if several lines match the last one counts.
        for (const K8sDebugLog::Entry &e : K8sDebugLog::shared().entries())
            if (const QRegularExpressionMatch match = failLine.match(e.message); match.hasMatch())
                session = match.captured(1);
        QVERIFY(!session.isEmpty());
        // A server that answered saw the probe's id in the probe's User-Agent.
        if (setup == "401" || setup == "500") {
            // Two of the cases with an HTTP answer are checked. The closed port and the unknown CA
            // stop before a request reaches the server, so there is nothing to count for them. The
            // connection's own request for /version carries another User-Agent, which is why
            // exactly one is expected.
            const QList<HttpRequest> asks = server.server.http().requests();
            const QByteArray agent = "OBRE-K8sTransportProbe/" + session.toUtf8();
            QCOMPARE(std::ranges::count_if(asks,
                                           [&](const HttpRequest &request) {
                                               return request.path == "/version" && request.header("User-Agent") == agent;
                                           }),
                     1);
        }
    }

    // The summaries of failures a live server is hard to make fail with: a name that does not
    // resolve, a time-out, an unreadable answer, a refused certificate with its first check.
    void transportFailureSummaries_data()
    {
        QTest::addColumn<KubernetesError>("error");
        QTest::addColumn<int>("networkError");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("summary");
        const int none = QNetworkReply::NoError;
        QTest::newRow("dns") << KubernetesError::transport("Host not found") << int(QNetworkReply::HostNotFoundError)
                             << "https://api.nowhere.test:6443" << "DNS lookup failed for api.nowhere.test";
        QTest::newRow("dns without host") << KubernetesError::transport("Host not found")
                                          << int(QNetworkReply::HostNotFoundError) << "unix:/sock"
                                          << "DNS lookup failed for ?";
        // The address names no port, so the summary has to fill in the one of the scheme: 443 for
        // https here and 80 for http in the next row. "DNS lookup failed for ?" above is the
        // similar case for an address without a host.
        QTest::newRow("tcp https default port") << KubernetesError::transport("Connection refused")
                                                << int(QNetworkReply::ConnectionRefusedError) << "https://10.0.0.1"
                                                << "TCP connect failed to 10.0.0.1:443";
        QTest::newRow("tcp http default port") << KubernetesError::transport("Connection refused")
                                               << int(QNetworkReply::ConnectionRefusedError) << "http://localhost"
                                               << "TCP connect failed to localhost:80";
        // A time-out shows as a cancelled request in the network layer. The test passes 8.9
        // seconds for the time taken, and the text says 8s: the fraction is dropped, not rounded.
        QTest::newRow("timeout") << KubernetesError::transport("timed out") << int(QNetworkReply::OperationCanceledError)
                                 << "https://a.test" << "Timed out after 8s";
        QTest::newRow("decode") << KubernetesError::decodingFailed("not JSON") << none << "https://a.test"
                                << "Response decode failed";
        QTest::newRow("forbidden") << KubernetesError{KubernetesError::Kind::forbidden, 403, "/version"} << none
                                   << "https://a.test" << "Auth rejected (HTTP 403)";
        QTest::newRow("not found") << KubernetesError::notFound("/version") << none << "https://a.test"
                                   << "Server returned HTTP 404";
        QTest::newRow("plug-in failed") << KubernetesError::authFailed("exec 'aws' exited 1: expired") << none
                                        << "https://a.test" << "Auth failed: exec 'aws' exited 1: expired";
    }
    void transportFailureSummaries()
    {
        QFETCH(KubernetesError, error);
        QFETCH(int, networkError);
        QFETCH(QString, server);
        QFETCH(QString, summary);
        QCOMPARE(K8sTransportFailure::classify(error, networkError, QUrl(server), 8.9).summary(), summary);

        // Runs in each row besides its own case. Of several failed checks the summary names the
        // first in the list, here AnchorTrusted and not Hostname, with the error code behind it.
        K8sTLSFailureDetail refused;
        refused.failedChecks = {QStringLiteral("AnchorTrusted"), QStringLiteral("Hostname")};
        refused.errCode = 19;
        QCOMPARE(K8sTransportFailure::classify(KubernetesError::tlsError("handshake"), 0, QUrl(server), 8, refused)
                     .summary(),
                 QStringLiteral("TLS failed: AnchorTrusted (errCode=19)"));
        // With no check named, the general word TrustEvaluation is used, so the summary does not
        // end in a blank.
        refused.failedChecks.clear();
        QCOMPARE(K8sTransportFailure::classify(KubernetesError::tlsError("handshake"), 0, QUrl(server), 8, refused)
                     .summary(),
                 QStringLiteral("TLS failed: TrustEvaluation (errCode=19)"));
    }

    // The TLS event of a refused certificate: the refused handshake's facts, one to a line, and
    // the fix of the first check that names one (the address before the trust chain before the
    // dates); without the handshake's facts, its reason alone.
    void tlsEventNamesTheFirstFix_data()
    {
        QTest::addColumn<QStringList>("checks");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("remediation");
        const QString san = u"The server certificate's SAN doesn't include the address you're connecting to. "
                            u"Reissue the cert with the correct DNS name or IP in SAN."_s;
        const QString chain = u"The chain doesn't reach the kubeconfig CA. Verify certificate-authority-data is "
                              u"current and was not rotated."_s;
        const QString dates = u"The server certificate is expired or not yet valid. Rotate the cluster cert."_s;
        const QString ca = u"Verify certificate-authority-data in your kubeconfig matches the cluster's current CA."_s;
        // Shows that the rule and the remedy are chosen separately. The rule is the first failed
        // check in the list, AnchorTrusted, while the remedy is the one for the address, since a
        // wrong address comes before an incomplete chain whatever their order.
        QTest::newRow("chain and address") << QStringList{u"AnchorTrusted"_s, u"Hostname"_s} << u"AnchorTrusted"_s
                                           << san;
        QTest::newRow("chain and dates") << QStringList{u"AnchorTrusted"_s, u"TemporalValidity"_s}
                                         << u"AnchorTrusted"_s << chain;
        QTest::newRow("not yet valid") << QStringList{u"NotValidBefore"_s} << u"NotValidBefore"_s << dates;
        QTest::newRow("other check") << QStringList{u"KeyUsage"_s} << u"KeyUsage"_s << ca;
        // An empty list gives the general rule and the remedy about the kubeconfig's CA, the same
        // as a check without a remedy of its own.
        QTest::newRow("no checks") << QStringList{} << u"TrustEvaluation"_s << ca;
    }
    void tlsEventNamesTheFirstFix()
    {
        QFETCH(QStringList, checks);
        QFETCH(QString, rule);
        QFETCH(QString, remediation);
        K8sTLSFailureDetail refused;
        refused.host = u"api.test"_s;
        refused.port = 6443;
        refused.subject = u"CN=kube-apiserver"_s;
        refused.issuer = u"CN=kubernetes"_s;
        refused.notBefore = u"2026-01-01T00:00:00Z"_s;
        refused.notAfter = u"2027-01-01T00:00:00Z"_s;
        refused.lifetimeDays = 365;
        refused.failedChecks = checks;
        const K8sTlsEventText event = tlsEventText(refused, u"handshake"_s);
        // Split into lines so that a failure names the line that differs. Seven are expected: the
        // heading and six facts with their labels padded to one column.
        QCOMPARE(event.message.split(u'\n'),
                 (QStringList{u"Cluster certificate validation failed."_s, u"Rule:        "_s + rule,
                              u"Certificate: CN=kube-apiserver"_s, u"Issuer:      CN=kubernetes"_s,
                              u"Host:        api.test:6443"_s,
                              u"Validity:    2026-01-01T00:00:00Z \u2192 2027-01-01T00:00:00Z (365 days)"_s,
                              u"Apple policy-only: false"_s}));
        QCOMPARE(event.remediation, remediation);

        // Without details from the handshake there are no facts to list. The given reason goes
        // into a single line, and the remedy falls back to the general one.
        const K8sTlsEventText bare = tlsEventText(std::nullopt, u"handshake refused"_s);
        QCOMPARE(bare.message, u"Cluster certificate validation failed: handshake refused"_s);
        QCOMPARE(bare.remediation, u"Verify certificate-authority-data in your kubeconfig matches the cluster's "
                                   u"current CA."_s);
    }

    // A server that stays away is asked again every 5 s, each failure a reconnect; told that the
    // network changed or the computer woke, the cluster asks at once instead of finishing its
    // wait, and a server back by then gets the refresh loop and the watches.
    void unreachableIsAskedEveryFiveSecondsAndAtOnceOnANetworkChange()
    {
        K8sServerFixture server;
        server.server.versionStatus = 500;
        ManualMainQueue queue;
        StoreFixture f(server.params(), &queue);
        f.connect();
        ClusterRuntime *runtime = f.store.runtime(f.record.id);
        // Each round waits for two things: the failure to be counted and the next retry to be in
        // the queue. Advancing before the retry is queued would move the time past nothing and the
        // loop would hang. The fourth round does not advance, so it leaves a retry waiting its
        // full five seconds.
        for (int streak = 1; streak <= 4; ++streak) {
            QVERIFY(f.waitFor([&] { return runtime->unreachableStreak() == streak && queue.pendingCount() > 0; }));
            if (streak < 4)
                queue.advance(std::chrono::milliseconds(5000));
        }
        QCOMPARE(f.state().connectionStatus.kind, ClusterConnectionStatus::Kind::unreachable);
        QVERIFY(test::settle(f.diagnostics).failed(f.record.id));

        // Zero lets the server answer /version normally again. The store cannot know this until it
        // asks.
        server.server.versionStatus = 0;
        // One second of the five, so the retry is not yet due. The short real wait after it gives
        // a request that was sent too early the time to change the status, which must still be
        // unreachable.
        queue.advance(std::chrono::milliseconds(1000));
        QTest::qWait(50);
        QCOMPARE(f.state().connectionStatus.kind, ClusterConnectionStatus::Kind::unreachable);
        f.store.retryNow(QStringLiteral("wake"));
        QVERIFY(f.waitFor([&] { return f.state().connectionStatus.kind == ClusterConnectionStatus::Kind::connected; }));
        QVERIFY(f.waitForRefresh());
        // A successful retry has to bring up the same things as a first connect: the refresh loop,
        // the eight watches, and a failure count back at zero.
        QVERIFY(runtime->isRefreshLoopRunning());
        QCOMPARE(runtime->watchCount(), 8);
        QCOMPARE(runtime->unreachableStreak(), 0);
        // Connected again: the attempt's errors no longer mark the cluster failed.
        QVERIFY(!test::settle(f.diagnostics).failed(f.record.id));
    }

    // What a connect writes before it hands over to the runtime: the provider it detected (none
    // for a generic cluster), the server it resolved, and for a managed cluster at a raw IP
    // address the TLS warning; a kubeconfig that does not parse ends it unreachable with the
    // parse error, its runtime made but never connecting.
    void connectLinesFollowTheProviderAndServer_data()
    {
        using P = KubernetesClusterRecord::CloudProvider;
        QTest::addColumn<P>("provider");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QStringList>("expected");
        const QString start = u"info Connect: Starting connection to test\u2026"_s;
        const QString dispatch = u"debug [K8sConnect] dispatch 'test' server=https://%1 rawIP=%2 source=snapshot path="_s;
        const QString resolved = u"info Transport: Resolved API server https://%1 (snapshot)"_s;
        QTest::newRow("managed at a raw IP")
            << P::gke << u"127.0.0.1"_s << true
            << QStringList{start,
                           u"info Provider: Detected provider: Google Kubernetes Engine (GKE)"_s,
                           dispatch.arg(u"127.0.0.1:%1"_s, u"true"_s),
                           resolved.arg(u"127.0.0.1:%1"_s),
                           u"debug [K8sTLS] server https://127.0.0.1:%1 is a raw IP for gke. CA cert chain must include "
                           u"IP SAN. Check [K8sTLS] logs for trust evaluation details."_s,
                           u"warning Transport: API server uses a raw IP address (https://127.0.0.1:%1). TLS "
                           u"validation relies on the cluster certificate including an IP SAN."_s};
        QTest::newRow("generic at a raw IP")
            << P::generic << u"127.0.0.1"_s << true
            << QStringList{start, dispatch.arg(u"127.0.0.1:%1"_s, u"true"_s), resolved.arg(u"127.0.0.1:%1"_s)};
        QTest::newRow("managed by name")
            << P::eks << u"localhost"_s << true
            << QStringList{start,
                           u"info Provider: Detected provider: Amazon Elastic Kubernetes Service (EKS)"_s,
                           dispatch.arg(u"localhost:%1"_s, u"false"_s), resolved.arg(u"localhost:%1"_s)};
        // The marker <D> takes the text of the parse error, which comes from the parser and is
        // read from the cluster's status at run time. Both lines must repeat it unchanged, and no
        // server is resolved in this row.
        QTest::newRow("not a kubeconfig")
            << P::aks << u"127.0.0.1"_s << false
            << QStringList{start, u"info Provider: Detected provider: Azure Kubernetes Service (AKS)"_s,
                           u"debug [K8sConnect] kubeconfig parse failed for 'test': <D>"_s,
                           u"error Kubeconfig: Failed to parse kubeconfig: <D>"_s};
    }
    void connectLinesFollowTheProviderAndServer()
    {
        using P = KubernetesClusterRecord::CloudProvider;
        QFETCH(P, provider);
        QFETCH(QString, host);
        QFETCH(bool, parses);
        QFETCH(QStringList, expected);
        // Nobody listens on the port, so no row can get a connection, and what is compared is what
        // connect writes before the runtime takes over.
        const quint16 port = closedPort();
        const QString yaml = !parses ? u"clusters: [unclosed"_s
                                     : QStringLiteral("apiVersion: v1\nkind: Config\ncurrent-context: test\n"
                                                      "clusters:\n- name: c\n  cluster:\n    server: https://%1:%2\n"
                                                      "contexts:\n- name: test\n  context: {cluster: c, user: u}\n"
                                                      "users:\n- name: u\n  user: {token: t}\n")
                                           .arg(host, QString::number(port));
        QTemporaryDir noTools;
        StoreFixture f({}, nullptr, [&](KubernetesStore::Environment &environment) {
            // Clears the parameters the fixture would supply, so the store has to work from the
            // kubeconfig text. That is the path whose lines are under test here.
            environment.params = {};
            environment.kubeconfig = [yaml](const KubernetesClusterRecord &) { return std::optional(yaml); };
            environment.toolSearch = [path = noTools.path()] {
                K8sToolSearch search;
                search.loginShellPath = path;
                return search;
            };
        });
        f.record.cloudProvider = provider;
        f.store.setClusters({f.record});
        K8sDebugLog::shared().clear();
        f.connect();

        const ClusterConnectionStatus status = f.state().connectionStatus;
        // Read straight after connect returns. An unreachable status at that point comes from the
        // parse, which fails within connect itself; the closed port is found out later by the
        // runtime.
        const QString parseError = status.kind == ClusterConnectionStatus::Kind::unreachable ? status.text : QString();
        const QStringList shown{u"Connect"_s, u"Provider"_s, u"Transport"_s, u"Kubeconfig"_s};
        const QStringList debugTags{u"[K8sConnect] dispatch"_s, u"[K8sTLS]"_s, u"[K8sConnect] kubeconfig"_s};
        const QList<K8sDebugLog::Entry> debug = K8sDebugLog::shared().entries();
        // Debug lines and entries are kept apart: each list is in its own order, merged by the
        // order connect writes them (entries first where both come from one step).
        QStringList entries, lines;
        // Takes only the stages the expected lists speak about. Entries of later stages may or may
        // not have arrived yet and would make the comparison depend on timing.
        for (const K8sConnectionEvent &event : test::settle(f.diagnostics).events(f.record.id))
            if (shown.contains(event.stage))
                entries << toRaw(event.severity) + u' ' + event.stage + u": "_s + event.message;
        for (const K8sDebugLog::Entry &entry : debug)
            if (std::ranges::any_of(debugTags, [&](const QString &tag) { return entry.message.startsWith(tag); }))
                lines << u"debug "_s + entry.message;
        QStringList wanted;
        for (QString line : expected) {
            // Lines without the mark are left alone, because QString::arg warns when there is no
            // place to fill.
            line = line.contains(u"%1"_s) ? line.arg(port) : line;
            wanted << (parseError.isEmpty() ? line : line.replace(u"<D>"_s, parseError));
        }
        // Splits the expected lines by their "debug " beginning into the two logs they belong to.
        // The order within each log is kept and compared; the order between the two is not.
        QStringList wantedEntries, wantedLines;
        for (const QString &line : std::as_const(wanted))
            (line.startsWith(u"debug "_s) ? wantedLines : wantedEntries) << line;
        QCOMPARE(entries, wantedEntries);
        QCOMPARE(lines, wantedLines);
        QVERIFY(f.store.runtime(f.record.id));
        if (!parses) {
            QVERIFY(!parseError.isEmpty());
            // The cluster's status says unreachable while the runtime's own still says unknown.
            // The runtime exists but was not started, so it also has no retry running for a file
            // that cannot be parsed.
            QCOMPARE(f.store.runtime(f.record.id)->state().kind, ClusterConnectionStatus::Kind::unknown);
        }
    }

    // The runtime's call for a reconnect returns at once: the store's connect follows as a task
    // of its own, on the same runtime, as an attempt the user did not start (so its first error
    // opens no view by itself).
    void autoReconnectIsATaskOfItsOwn()
    {
        using K = ClusterConnectionStatus::Kind;
        KubernetesConnectionParams params;
        params.serverURL = QUrl(u"https://127.0.0.1:%1"_s.arg(closedPort()));
        StoreFixture f(params);
        f.connect();
        QVERIFY(f.waitFor([&] { return f.state().connectionStatus.kind == K::unreachable; }));
        // Counts the lines that a store's connect writes when it starts. Comparing against the
        // count from before the call makes it independent of what is already in the log.
        const auto dispatches = [] {
            return std::ranges::count_if(K8sDebugLog::shared().entries(), [](const K8sDebugLog::Entry &entry) {
                return entry.message.startsWith(u"[K8sConnect] dispatch 'test'"_s);
            });
        };
        const auto before = dispatches();
        // Pending log entries are brought in before the mark is cleared. One that arrived
        // afterwards could set the mark again for the attempt the user did start, and the check at
        // the end would then be about the wrong attempt.
        test::settle(f.diagnostics);
        f.diagnostics.clearAutoPresent();
        ClusterRuntime *runtime = f.store.runtime(f.record.id);
        QVERIFY(runtime && runtime->hooks().onAutoReconnect);
        // Calls the runtime's hook directly in place of waiting for its timer. The two checks that
        // follow see that nothing has happened yet: no new dispatch line and the same status.
        runtime->hooks().onAutoReconnect();
        QCOMPARE(dispatches(), before);
        QCOMPARE(f.state().connectionStatus.kind, K::unreachable);
        // The connect then starts once the event loop turns, on the runtime that was already
        // there. The later wait for an error entry matters, because the absence of the mark says
        // nothing until the new attempt has failed.
        QVERIFY(f.waitFor([&] { return dispatches() == before + 1; }));
        QCOMPARE(f.store.runtime(f.record.id), runtime);
        QVERIFY(f.waitFor([&] {
            const QList<K8sConnectionEvent> events = test::settle(f.diagnostics).events(f.record.id);
            return f.state().connectionStatus.kind == K::unreachable
                && std::ranges::any_of(events, [](const K8sConnectionEvent &event) {
                       return event.severity == K8sConnectionEventSeverity::error;
                   });
        }));
        QVERIFY(!f.diagnostics.autoPresentClusterId());
    }

    // Every status the runtime reports is logged with the thread it came on: "main", the
    // thread's own name, or "bg" for a thread without one.
    void stateChangeLineNamesItsThread()
    {
        using K = ClusterConnectionStatus::Kind;
        K8sServerFixture server;
        server.server.versionStatus = 500;
        ManualMainQueue queue;
        StoreFixture f(server.params(), &queue);
        f.connect();
        QVERIFY(f.waitFor([&] { return f.state().connectionStatus.kind == K::unreachable; }));
        ClusterRuntime *runtime = f.store.runtime(f.record.id);
        const QString prefix = u"[UIState] onStateChange fired: thread="_s;
        const auto fired = [&] {
            QStringList found;
            for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
                if (entry.message.startsWith(prefix) && entry.level == K8sDebugLog::Level::info)
                    found << entry.message.mid(prefix.size());
            return found;
        };
        const QString shortId = f.record.id.toString(QUuid::WithoutBraces).toUpper().left(8);
        // The connecting status is set during connect, which runs on the main thread, so its line
        // must name "main". The shortened id in the line keeps this apart from other clusters in
        // the shared log.
        QVERIFY(fired().contains(u"main clusterId="_s + shortId + u" newState="_s
                                 + ClusterConnectionStatus::of(K::connecting).displayText()));
        for (const QString &name : {u"probe worker"_s, QString()}) {
            const ClusterConnectionStatus status = ClusterConnectionStatus::unreachable(u"away on "_s + name);
            // The status and the runtime are captured by reference, which holds because the thread
            // is waited for within the same round. The name is set before start, so it is in place
            // when the line is written; the empty name of the second round must come out as "bg".
            std::unique_ptr<QThread> thread(QThread::create([&] { runtime->setState(status, u"test"_s); }));
            thread->setObjectName(name);
            thread->start();
            QVERIFY(thread->wait(kDeadline));
        }
        // A worker's line joins the debug log on the main thread, a turn later.
        const auto lastTwo = [&] {
            // The two newest lines are enough: the threads ran one after the other, so the named
            // one comes first. Reading them is retried by the comparison below until both lines
            // have been handed over.
            const QStringList lines = fired();
            return lines.mid(lines.size() - 2);
        };
        QTRY_COMPARE(lastTwo(),
                     (QStringList{u"probe worker clusterId="_s + shortId + u" newState="_s
                                      + ClusterConnectionStatus::unreachable(u"away on probe worker"_s).displayText(),
                                  u"bg clusterId="_s + shortId + u" newState="_s
                                      + ClusterConnectionStatus::unreachable(u"away on "_s).displayText()}));
    }

    // The console lines of a prerequisite check: what is missing with where to read about it,
    // the Google Cloud sign-in state with its fix, and whether the cluster is blocked.
    void prerequisiteCheckLogsItsFindings_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QByteArray>("accounts"); // what "gcloud auth list" prints; empty: no gcloud
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("full");
        using P = KubernetesClusterRecord::CloudProvider;
        // A gcloud that prints a blank line is installed and has nobody signed in, which differs
        // from the empty value of later rows, where there is no gcloud at all. The first is
        // answered with sign-in commands, the second with install commands.
        QTest::newRow("GKE, nobody signed in")
            << int(P::gke) << QByteArray("\n")
            << QStringList{"[GKEDeps] gcloud auth check: accounts=0 active=<none> ADC=<not found>",
                           "[GKEDeps] GCP auth: accounts=0 active=<none> ADC=<not found>",
                           "[GKEDeps] GCP auth FIX: gcloud auth login && gcloud auth application-default login",
                           "[GKEDeps] BLOCKING — cluster will not authenticate until prerequisites are resolved"}
            << true;
        QTest::newRow("GKE, signed in without default credentials")
            << int(P::gke) << QByteArray("ada@example.com\n")
            << QStringList{"[GKEDeps] gcloud auth check: accounts=1 active=ada@example.com ADC=<not found>",
                           "[GKEDeps] GCP auth: accounts=1 active=ada@example.com ADC=<not found>",
                           "[GKEDeps] GCP auth FIX: gcloud auth application-default login"}
            << true;
        // Shared by the full and the quick row, as both must log the same for Azure. The missing
        // kubelogin is required and so blocks the cluster; the missing az is optional and is
        // merely mentioned.
        const QStringList aksWithoutTools{
            "[AKSDeps] MISSING(required) 'kubelogin' — Azure AD authentication for AKS clusters | "
            "docs: https://azure.github.io/kubelogin/install.html",
            "[AKSDeps] MISSING(optional) 'az' — Azure CLI — for credential refresh and account management",
            "[AKSDeps] BLOCKING — cluster will not authenticate until prerequisites are resolved"};
        QTest::newRow("AKS without tools") << int(P::aks) << QByteArray() << aksWithoutTools << true;
        // Only Google Cloud has a quicker check; the others log theirs under the same tag.
        QTest::newRow("AKS without tools, quick") << int(P::aks) << QByteArray() << aksWithoutTools << false;
        QTest::newRow("GKE without tools, quick")
            << int(P::gke) << QByteArray()
            << QStringList{"[GKEDeps(quick)] MISSING(required) 'gke-gcloud-auth-plugin' — Authenticates kubectl "
                           "against GKE clusters | install: sudo apt-get install google-cloud-cli-gke-gcloud-auth-plugin"
                           " | docs: https://cloud.google.com/kubernetes-engine/docs/how-to/cluster-access-for-kubectl"
                           "#install_plugin",
                           "[GKEDeps(quick)] MISSING(required) 'gcloud' — Google Cloud SDK CLI — required for "
                           "credential refresh | install: sudo apt-get install google-cloud-cli | docs: "
                           "https://cloud.google.com/sdk/docs/install#deb",
                           "[GKEDeps(quick)] BLOCKING — cluster will not authenticate until prerequisites are resolved"}
            << false;
    }
    void prerequisiteCheckLogsItsFindings()
    {
        QFETCH(int, provider);
        QFETCH(QByteArray, accounts);
        QFETCH(QStringList, lines);
        QFETCH(bool, full);
        QTemporaryDir tools;
        // No account text means no tools at all: the folder stays empty and the search has to
        // report both as not found.
        if (!accounts.isEmpty()) {
            // Answers any command that begins with auth with the given accounts and fails for the
            // rest, such as the question about the SDK's folder. With that one failing, the
            // plug-in is taken from the search path.
            QVERIFY(!writePlugin(tools.path(), QStringLiteral("gcloud"),
                                 "case \"$*\" in\n  auth*) printf '" + accounts + "' ;;\n  *) exit 1 ;;\nesac\n")
                         .isEmpty());
            QVERIFY(!writePlugin(tools.path(), QStringLiteral("gke-gcloud-auth-plugin"), "exit 0\n").isEmpty());
        }
        K8sToolSearch search;
        search.loginShellPath = tools.path();
        // Keeps the findings under both tags, the full and the quick one, and leaves out the lines
        // with " provider=", which are not part of what the rows list.
        const auto logged = [] {
            QStringList found;
            for (const LogMessage &message : AppLogger::shared().logs())
                if ((message.text.contains(QStringLiteral("Deps] ")) || message.text.contains(QStringLiteral("Deps(quick)] ")))
                    && !message.text.contains(QStringLiteral(" provider=")))
                    found << message.text;
            return found;
        };
        AppLogger::shared().clear();
        // Clearing the console takes effect through its queue. Without this wait the lines of the
        // row before could still be there, or the clearing could swallow those of this row.
        QTRY_VERIFY(logged().isEmpty());
        QVERIFY(diagnoseProvider(KubernetesClusterRecord::CloudProvider(provider), search, full));
        QTRY_COMPARE(logged(), lines);
    }

    // The plug-in's install command follows gcloud: an unpacked SDK installs it as a component,
    // without gcloud the package brings both.
    void gkePluginInstallFollowsGcloud()
    {
        QTemporaryDir tools;
        QVERIFY(!writePlugin(tools.path(), QStringLiteral("gcloud"), "exit 1\n").isEmpty());
        QTemporaryDir empty;
        // Returns the install command of the first check, which for GKE is the plug-in's. It gives
        // nothing when there is no report or when the plug-in was found, so such a case fails the
        // comparison and is not taken for a command.
        const auto pluginCommand = [](const QString &folder) -> std::optional<QString> {
            K8sToolSearch search;
            search.loginShellPath = folder;
            const auto report = diagnoseProvider(KubernetesClusterRecord::CloudProvider::gke, search, false);
            if (!report || report->depChecks.isEmpty() || report->depChecks.first().isFound())
                return std::nullopt;
            return report->depChecks.first().installCmd;
        };
        // Here gcloud exists, though it fails when run, and that is enough to choose the component
        // command. The empty folder in the next comparison leads to the package.
        QCOMPARE(pluginCommand(tools.path()), std::optional<QString>("gcloud components install gke-gcloud-auth-plugin"));
        QCOMPARE(pluginCommand(empty.path()),
                 std::optional<QString>("sudo apt-get install google-cloud-cli-gke-gcloud-auth-plugin"));
    }

    // gcloud names its SDK, whose bin folder is where the plug-in is taken from before the search
    // path; a folder of the plug-in's name there is no plug-in, and the search path's is taken.
    void gkePluginIsTakenFromTheSdkRoot_data()
    {
        QTest::addColumn<bool>("sdkPluginIsFile");
        QTest::newRow("plug-in in the SDK") << true;
        QTest::newRow("folder of that name in the SDK") << false;
    }
    void gkePluginIsTakenFromTheSdkRoot()
    {
        QFETCH(bool, sdkPluginIsFile);
        QTemporaryDir tools, sdk;
        QVERIFY(QDir().mkpath(sdk.filePath(QStringLiteral("bin"))));
        // Answers the one question about the SDK's folder, with exactly these arguments, and fails
        // for anything else. The answer points to a folder that is not on the search path, so a
        // plug-in found there can have come from this answer alone.
        QVERIFY(!writePlugin(tools.path(), QStringLiteral("gcloud"),
                             "[ \"$*\" = 'info --format=value(installation.sdk_root)' ] && { echo '"
                                 + sdk.path().toUtf8() + "'; exit 0; }\nexit 1\n")
                     .isEmpty());
        const QString onPath = writePlugin(tools.path(), QStringLiteral("gke-gcloud-auth-plugin"), "exit 0\n");
        const QString inSdk = sdk.filePath(QStringLiteral("bin/gke-gcloud-auth-plugin"));
        if (sdkPluginIsFile) {
            QCOMPARE(writePlugin(sdk.filePath(QStringLiteral("bin")), QStringLiteral("gke-gcloud-auth-plugin"),
                                 "exit 0\n"),
                     inSdk);
        } else {
            // The directory is executable in the sense of the permission bits, as the next line
            // confirms. Asking whether the path is executable would therefore not be enough to
            // tell it from a program; it must be a file as well.
            QVERIFY(QDir().mkpath(inSdk));
            QVERIFY(QFileInfo(inSdk).isExecutable());
        }
        K8sToolSearch search;
        search.loginShellPath = tools.path();
        const auto report = diagnoseProvider(KubernetesClusterRecord::CloudProvider::gke, search, false);
        QVERIFY(report && !report->depChecks.isEmpty());
        // Both places offer the name in each row. The SDK wins when it holds a file, and otherwise
        // the one on the search path is taken.
        QCOMPARE(report->depChecks.first().foundPath, std::optional(sdkPluginIsFile ? inSdk : onPath));
    }

    // A gcloud whose answer can't be used counts as a gcloud that failed: no account, so the
    // full check blocks. One that never ends is stopped at its time-out.
    void unusableGcloudAnswersGiveNoAccount_data()
    {
        QTest::addColumn<QByteArray>("gcloud");
        // The shell's printf turns \377 into the byte 0xFF, which cannot occur in UTF-8. The
        // output looks like an account apart from that byte, and must still not be used.
        QTest::newRow("not UTF-8") << QByteArray("printf 'ad\\377a@example.com\\n'\n");
        QTest::newRow("non-zero status") << QByteArray("echo ada@example.com\nexit 1\n");
        // Writes its process id next to the script and then becomes sleep through exec, which
        // keeps the id. The recorded number is therefore that of the process that has to be
        // stopped at the time-out.
        QTest::newRow("never ends") << QByteArray("echo $$ >> \"$0.pids\"\nexec sleep 60\n");
    }
    void unusableGcloudAnswersGiveNoAccount()
    {
        QFETCH(QByteArray, gcloud);
        QTemporaryDir tools;
        const QString script = writePlugin(tools.path(), QStringLiteral("gcloud"), gcloud);
        QVERIFY(!script.isEmpty());
        QVERIFY(!writePlugin(tools.path(), QStringLiteral("gke-gcloud-auth-plugin"), "exit 0\n").isEmpty());
        K8sToolSearch search;
        search.loginShellPath = tools.path();
        search.sdkRootTimeoutMs = 300;
        search.toolTimeoutMs = 300;
        QElapsedTimer clock;
        clock.start();
        const auto report = diagnoseProvider(KubernetesClusterRecord::CloudProvider::gke, search, true);
        // The limit lies well above the time-outs of 300 ms and well below the 60 s of the sleep,
        // so it separates a check that stopped waiting from one that sat it out, even on a slow
        // machine.
        QVERIFY2(clock.elapsed() < 30'000, "the check waited for a gcloud that never ends");
        QVERIFY(report && report->gcpAuthState);
        QCOMPARE(report->gcpAuthState->activeAccount, std::nullopt);
        QCOMPARE(report->gcpAuthState->accounts, QStringList());
        QVERIFY(report->isBlocking());
        QFile pids(script + QStringLiteral(".pids"));
        // Only the row that never ends writes this file; in the others the open fails and the step
        // is skipped.
        if (pids.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> started = pids.readAll().split('\n');
            // Signal 0 delivers nothing and merely asks whether the process exists, so a result
            // other than 0 means it is gone. This is retried, as an ended process may take a
            // moment to disappear. The empty part after the last line break is left out, because
            // pid 0 would mean the test's own process group.
            for (const QByteArray &pid : started)
                if (!pid.isEmpty())
                    QTRY_VERIFY2(::kill(pid.toInt(), 0) != 0, "a timed-out gcloud was left running");
        }
    }

    // Tools are looked for in the login-shell PATH first, then in the fixed folders; empty
    // components name no folder, and a file without execute permission is not the tool.
    void toolSearchFollowsTheLoginShellPathFirst()
    {
        QTemporaryDir a, b, c;
        QVERIFY(!writePlugin(b.path(), QStringLiteral("kubelogin"), "exit 0\n").isEmpty());
        QVERIFY(!writePlugin(c.path(), QStringLiteral("kubelogin"), "exit 0\n").isEmpty());
        QVERIFY(!writePlugin(c.path(), QStringLiteral("az"), "exit 0\n").isEmpty());
        const QString plain = writePlugin(a.path(), QStringLiteral("az"), "exit 0\n");
        // Takes the execute permission away again, so the first folder on the path has an az that
        // is no tool. The search must go on to the next place and not stop at the name.
        QVERIFY(QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner));
        K8sToolSearch search;
        // Empty components stand at the start, in the middle and at the end, and one folder
        // appears twice. A shell would read an empty component as the current folder; here it must
        // be skipped.
        search.loginShellPath = QStringLiteral("::%1::%2:%1:").arg(a.path(), b.path());
        search.extraFolders = {c.path(), b.path()};
        // The folder b is on the path and last among the extra ones, while c holds the same tool
        // and comes first there. Finding it in b shows that the path goes before the extra
        // folders.
        QCOMPARE(search.find(QStringLiteral("kubelogin")), std::optional(b.filePath(QStringLiteral("kubelogin"))));
        QCOMPARE(search.find(QStringLiteral("az")), std::optional(c.filePath(QStringLiteral("az"))));
        QCOMPARE(search.find(QStringLiteral("gcloud")), std::nullopt);
        search.loginShellPath.reset();
        // Without a path the extra folders are searched in their own order, so c comes before b
        // and the answer changes.
        QCOMPARE(search.find(QStringLiteral("kubelogin")), std::optional(c.filePath(QStringLiteral("kubelogin"))));
    }

    void providerChecksRecordWhatTheToolsSay()
    {
        QTemporaryDir tools;
        auto script = [&](const QString &name, const QByteArray &body) {
            QFile file(tools.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n" + body);
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        // Answers two questions: the one for the active account, recognised by ACTIVE in its
        // arguments, and the one for all accounts. The order of the branches matters, as the first
        // that matches is taken.
        script(QStringLiteral("gcloud"),
               "case \"$*\" in\n"
               "  *ACTIVE*) echo ada@example.com ;;\n"
               "  'auth list --format=value(account)') printf 'ada@example.com\\nbob@example.com\\n' ;;\n"
               "  *) exit 1 ;;\n"
               "esac\n");
        script(QStringLiteral("gke-gcloud-auth-plugin"), "exit 0\n");
        K8sServerFixture server;
        StoreFixture f(server.params());
        K8sToolSearch search;
        search.loginShellPath = tools.path();
        searchToolsWith(f, search);

        const QUuid id = f.record.id;
        f.store.validateProviderDependencies(id, KubernetesClusterRecord::CloudProvider::gke);
        // The report is set on the cluster when the check has finished, so its presence is the
        // sign to go on. The entries in the connection log are waited for separately below.
        QVERIFY(f.waitFor([&] { return f.state().providerDiagnostic.has_value(); }));
        const auto report = *f.state().providerDiagnostic;
        QVERIFY(!report.isBlocking());
        QCOMPARE(report.gcpAuthState->accounts, QStringList({"ada@example.com", "bob@example.com"}));
        QVERIFY(f.waitFor([&] {
            const auto events = test::settle(f.diagnostics).events(id);
            return std::ranges::any_of(
                events, [](const auto &e) { return e.message == "Signed in to Google Cloud as ada@example.com"; });
        }));
        QVERIFY(!test::settle(f.diagnostics).failed(id));

        // Signed out, and no application default credentials: the error says how to sign in,
        // the warning follows it.
        script(QStringLiteral("gcloud"), "exit 0\n");
        f.diagnostics.beginAttempt(id, f.record.contextName, false);
        // Empties the report of the check before. Otherwise the next wait would find it still
        // there and end at once, before the new check has said anything.
        f.store.updateState(id, [](KubernetesClusterRuntimeState &s) { s.providerDiagnostic.reset(); });
        f.store.validateProviderDependencies(id, KubernetesClusterRecord::CloudProvider::gke);
        QVERIFY(f.waitFor([&] { return f.state().providerDiagnostic.has_value(); }));
        QStringList auth;
        // Joins the message, the remedy and the command of each sign-in entry into one text, so
        // that the comparison covers their order and their number too. The second entry has no
        // remedy text, which shows as two bars in a row.
        for (const auto &e : test::settle(f.diagnostics).events(id))
            if (e.stage == QStringLiteral("Auth"))
                auth << e.message + u'|' + e.remediation.value_or(QString()) + u'|' + e.command.value_or(QString());
        QCOMPARE(auth, QStringList({"No active Google Cloud account|Authenticate, then Retry:|gcloud auth login",
                                    "Application Default Credentials not configured||"
                                    "gcloud auth application-default login"}));

        // Nothing installed: errors with the apt commands, and a blocking report.
        QTemporaryDir empty;
        // The store's environment refers to this object, so the next check searches the empty
        // folder without a new environment being set.
        search.loginShellPath = empty.path();
        f.store.updateState(id, [](KubernetesClusterRuntimeState &s) { s.providerDiagnostic.reset(); });
        f.store.validateProviderDependencies(id, KubernetesClusterRecord::CloudProvider::gke);
        QVERIFY(f.waitFor([&] { return f.state().providerDiagnostic.has_value(); }));
        QVERIFY(f.state().providerDiagnostic->isBlocking());
        QVERIFY(test::settle(f.diagnostics).failed(id));
        const auto events = test::settle(f.diagnostics).events(id);
        QVERIFY(std::ranges::any_of(events, [](const auto &e) {
            return e.message.startsWith("gcloud not installed — ")
                && e.command == QStringLiteral("sudo apt-get install google-cloud-cli")
                && e.remediation == QStringLiteral("Install it, then Retry:");
        }));

        // OpenShift and generic clusters have nothing to check.
        const qsizetype before = test::settle(f.diagnostics).events(id).size();
        // For a provider without prerequisites not even the opening "Validating" entry may be
        // written, so the number of entries stays the same.
        f.store.validateProviderDependencies(id, KubernetesClusterRecord::CloudProvider::openshift);
        QCOMPARE(test::settle(f.diagnostics).events(id).size(), before);
    }

    // An Azure cluster: a tool found is resolved with its path, a missing optional one is a
    // warning with its install command, a missing required one without an install command an
    // error with only its documentation; no sign-in entries.
    void azureChecksTellFoundOptionalAndRequiredTools()
    {
        QTemporaryDir tools;
        QFile kubelogin(tools.filePath(QStringLiteral("kubelogin")));
        QVERIFY(kubelogin.open(QIODevice::WriteOnly));
        kubelogin.write("#!/bin/sh\nexit 0\n");
        kubelogin.close();
        kubelogin.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        K8sServerFixture server;
        StoreFixture f(server.params());
        K8sToolSearch search;
        search.loginShellPath = tools.path();
        searchToolsWith(f, search);
        const QUuid id = f.record.id;
        // Runs one check from a fresh attempt and returns its entries as joined texts, with a dash
        // for each empty field. The entry that beginning an attempt writes under "Connect" is left
        // out. It is called twice, with the tool present and then removed.
        const auto checkEntries = [&] {
            f.diagnostics.beginAttempt(id, f.record.contextName, false);
            f.store.updateState(id, [](KubernetesClusterRuntimeState &s) { s.providerDiagnostic.reset(); });
            f.store.validateProviderDependencies(id, KubernetesClusterRecord::CloudProvider::aks);
            QStringList entries;
            // A value-returning lambda cannot use QVERIFY, whose failure is a plain return. A text
            // that matches no expectation is returned instead, so a check that does not finish
            // shows up in the caller's comparison.
            if (!f.waitFor([&] { return f.state().providerDiagnostic.has_value(); }))
                return QStringList{u"no report"_s};
            for (const K8sConnectionEvent &e : test::settle(f.diagnostics).events(id))
                if (e.stage != QStringLiteral("Connect"))
                    entries << QStringList{toRaw(e.severity), e.stage, e.message, e.remediation.value_or(u"-"_s),
                                           e.command.value_or(u"-"_s), e.docsURL.value_or(u"-"_s)}
                                   .join(u'|');
            return entries;
        };
        const QString validating = u"info|Dependencies|Validating provider dependencies…|-|-|-"_s;
        const QString azMissing = u"warning|Dependencies|az not installed — Azure CLI — for credential refresh and "
                                  "account management|Install it, then Retry:|sudo apt-get install azure-cli|"
                                  "https://learn.microsoft.com/cli/azure/install-azure-cli-linux"_s;
        QCOMPARE(checkEntries(), (QStringList{validating,
                                              u"info|Dependencies|Resolved kubelogin|-|"_s + kubelogin.fileName() + u"|-"_s,
                                              azMissing}));
        // A missing optional tool is a warning, and a warning does not mark the cluster as failed.
        // The same check below, with the required tool gone, does.
        QVERIFY(!test::settle(f.diagnostics).failed(id));

        QVERIFY(kubelogin.remove());
        QCOMPARE(checkEntries(),
                 (QStringList{validating,
                              u"error|Dependencies|kubelogin not installed — Azure AD authentication for AKS clusters|-|-|"
                              "https://azure.github.io/kubelogin/install.html"_s,
                              azMissing}));
        QVERIFY(test::settle(f.diagnostics).failed(id));
    }
};

// Registers the class with the test program. The class carries Q_OBJECT and is declared in a
// source file, so the generated moc code has to be included here, after the class is complete.
OBRE_TEST(KubernetesStoreConnectTest)
#include "KubernetesStoreConnectTest.moc"
