/*
 * Runs the install and release services against a stub helm program and checks what comes out:
 * command lines, stream events, returned states, audit entries and files left behind. A test
 * builds a Gatekeeper, an audit log and a service environment, sets canned answers for the helm
 * subcommands it expects, calls the service and then reads the stub's recorded runs. The stub is
 * put in place once per test class, and its runs and answers are cleared before each test
 * function. Services keep pointers into the Gatekeeper and the audit log, so these have to outlive
 * them. The later tests drive a release row's menu, which hands over copied text or goes through
 * the release service.
 */
#include "HelmRepoTestServer.h"
#include "RunProgram.h"
#include "StubHelm.h"
#include "TestRegistry.h"
#include "WrittenAudit.h"

#include "helm/HelmCommand.h"
#include "helm/install/HelmInstallService.h"
#include "helm/releases/HelmReleaseDataService.h"
#include "helm/ui/HelmReleaseRowMenu.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "logging/AuditLogStore.h"
#include "platform/AppPaths.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "security/SecurityPolicy.h"

#include <QCoroTask>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int commandHang = 120'000; // deadlines only catch hangs
// Nothing here creates this file. The path just has to come back unchanged after --kubeconfig in
// the recorded arguments.
const QString kubeconfig = u"/snapshots/kubecfg-shop.yaml"_s;

// The audit events of Helm actions that reached the file.
struct HelmAudit : WrittenAudit {
    // Filters by action prefix and keeps the order of events(), so tests can count entries and
    // index them even when actions of another kind reach the same log.
    QList<AuditEvent> helmEvents()
    {
        QList<AuditEvent> helm;
        for (const AuditEvent &event : events())
            if (event.action.startsWith(u"helm."_s))
                helm << event;
        return helm;
    }
};

// What the gate is given: the answers of the confirmation and of the PROD gate.
struct Gatekeeper {
    // Declared before policy because members are initialised in declaration order and policy is
    // constructed from it.
    UserDefaults defaults{makeTestFolder(u"policy"_s) + u"/defaults.ini"_s};
    SecurityPolicy policy{defaults};
    FakeLocalAuthenticator authenticator;
    bool confirmAnswer = true;
    // Grows with each question put to the user, also when confirmAnswer declines it, so its size
    // tells how often the gate asked.
    QList<SafeguardConfirmation> asked;

    // The returned gate points at this object's policy and authenticator, at the audit log and,
    // through the lambda, at this object itself. Neither may move or die while a service holds the
    // gate. In return, changing confirmAnswer or authenticator.result takes effect on the next
    // call of a service that is already built.
    HelmActionGate gate(AuditLogStore &audit)
    {
        HelmActionGate gate;
        gate.audit = &audit;
        gate.prodGate.policy = &policy;
        gate.prodGate.authenticator = &authenticator;
        // The confirmation is taken by value so that it lives in the coroutine's own frame. The
        // body awaits nothing, so the answer is ready as soon as the gate asks.
        gate.confirm = [this](SafeguardConfirmation confirmation) -> QCoro::Task<bool> {
            asked << confirmation;
            co_return confirmAnswer;
        };
        return gate;
    }
};

// Context and cluster share one name, so the same text is expected after --kube-context, in the
// PROD prompt and in the audit details.
KubernetesClusterRecord cluster(EnvironmentID environment = EnvironmentID::dev)
{
    KubernetesClusterRecord record;
    record.contextName = record.clusterName = u"shop-ctx"_s;
    record.environmentId = environment;
    return record;
}

kube::HelmRelease release(const QString &name = u"web"_s)
{
    kube::HelmRelease r;
    r.name = name;
    r.namespaceName = u"shop"_s;
    r.chart = u"nginx"_s;
    return r;
}

// A value that is not an array gives an empty list, so a missing field shows up as a failed
// comparison rather than a crash.
QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    return list;
}

// Builds one canned answer for the stub. Tests file it under the subcommand it replies to, such as
// "install", "repo add" or "get values", and may add a holdUntil path that keeps the command
// running.
QJsonObject answer(const QString &out, const QString &err = {}, int exit = 0)
{
    return {{u"stdout"_s, out}, {u"stderr"_s, err}, {u"exit"_s, exit}};
}

} // namespace

// Installs and default values: a stub helm talks to the repository test server.
class HelmInstallServiceTest : public QObject {
    Q_OBJECT

    HelmRepoTestServer m_server;
    StubHelm m_helm;
    QList<HelmRepository> m_saved;

    HelmInstallService::Environment environment(Gatekeeper &keeper, AuditLogStore &audit)
    {
        HelmInstallService::Environment environment;
        // The cluster id is ignored: whichever cluster is asked for gets the same snapshot path.
        environment.kubeconfigPath = [](const QUuid &) { return std::optional<QString>(kubeconfig); };
        environment.gate = keeper.gate(audit);
        // Bitnami is the one registered repository, so requests naming it go through helm repo add
        // first, while requests for "community" start directly with helm install. helmPath stays
        // unset, which leaves the service to its own lookup, and that finds the stub.
        environment.repositories = {{u"bitnami"_s, u"Bitnami"_s, m_server.repositoryUrl(u"bitnami"_s)}};
        return environment;
    }

    // Holds the stream while the event loop turns, since letting go of it would end the operation
    // early. After a timeout it warns and returns the events so far, so the caller's comparison
    // fails instead of the whole run hanging.
    static QList<HelmInstallEvent> run(HelmInstallService &service, const HelmInstallRequest &request)
    {
        const auto stream = service.install(request);
        if (!QTest::qWaitFor([&] { return stream->isFinished(); }, commandHang))
            qWarning("the install stream did not finish");
        return stream->events();
    }

    // A valid install on a DEV cluster without custom values. Tests change the one field they are
    // about, so a refusal can be traced to that field.
    HelmInstallRequest request(const QString &repo = u"bitnami"_s)
    {
        return {{repo, u"nginx"_s, {}}, u"web"_s, u"shop"_s, u"1.0.0"_s, cluster(), std::nullopt};
    }

private slots:
    void initTestCase()
    {
        // Runs once for the class. The chart's values end with a line feed on purpose:
        // defaultValues is expected to return them without it.
        QVERIFY(m_helm.install(makeTestFolder(u"helm"_s)));
        QVERIFY(m_server.listen());
        QVERIFY(m_server.addChart(
            u"bitnami"_s, {u"nginx"_s, u"1.0.0"_s, u"1.25"_s, u"Web"_s, {}, u"replicaCount: 3\nimage: nginx\n"_s, {}}));
    }
    void cleanupTestCase() { m_helm.restore(); }
    void init()
    {
        // Called before each test function and each data row, so checks such as runs().isEmpty()
        // speak of that row alone. With no canned answer the stub carries out repo add and show
        // values against the test server.
        m_helm.clearRuns();
        m_helm.setCanned({});
    }

    // The repository lands in OBRE's own helm repository list; the values come from the
    // chart's archive on the test server, standard output only.
    void defaultValuesFromTheChartArchive()
    {
        Gatekeeper keeper;
        HelmAudit audit;
        HelmInstallService service(environment(keeper, audit.audit));
        HelmChartEntry chart{u"bitnami"_s, u"nginx"_s, {}};
        const auto values = QCoro::waitFor(service.defaultValues(chart, u"1.0.0"_s));
        QCOMPARE(values, u"replicaCount: 3\nimage: nginx"_s);
        // The first and the last run fix the order: the repository has to be registered before
        // helm can resolve bitnami/nginx.
        const QList<QJsonObject> runs = m_helm.runs();
        QCOMPARE(strings(runs.last()[u"args"_s]),
                 (QStringList{u"show"_s, u"values"_s, u"bitnami/nginx"_s, u"--version"_s, u"1.0.0"_s}));
        QCOMPARE(strings(runs.first()[u"args"_s]),
                 (QStringList{u"repo"_s, u"add"_s, u"bitnami"_s, m_server.repositoryUrl(u"bitnami"_s).toString(),
                              u"--force-update"_s}));
        QCOMPARE(runs.last()[u"repositoryConfig"_s].toString(), HelmCommand::repositoryConfigPath());
        // Helm on Linux keeps the user's repository list under ~/.config/helm. A list elsewhere
        // below the home folder means that --force-update cannot overwrite an entry the user made.
        QVERIFY(HelmCommand::repositoryConfigPath().startsWith(QDir::homePath()));
        QVERIFY(!HelmCommand::repositoryConfigPath().contains(u"/.config/helm/"_s));
        QVERIFY(QFile::exists(HelmCommand::repositoryConfigPath()));

        // Both calls come back without a value. The server has no version 9.9.9, and --set=x would
        // be read by helm as an option instead of a version.
        QVERIFY(!QCoro::waitFor(service.defaultValues(chart, u"9.9.9"_s)));
        QVERIFY(!QCoro::waitFor(service.defaultValues(chart, u"--set=x"_s)));
    }

    // The install command names the snapshot and the context, writes custom values to a
    // private file that is gone afterwards, streams its events and is audited.
    void installsWithSnapshotContextAndPrivateValues()
    {
        Gatekeeper keeper;
        HelmAudit audit;
        HelmInstallService service(environment(keeper, audit.audit));
        m_helm.setCanned({{u"install"_s, answer(u"NAME: web\nSTATUS: deployed"_s, u"WARNING: group-readable"_s)}});
        HelmInstallRequest r = request(u"community"_s);
        // The line breaks around the text are there to be trimmed: the file helm reads holds just
        // "replicaCount: 2", as checked below. An upgrade, by contrast, passes its text on
        // unchanged.
        r.customValues = u"\n\nreplicaCount: 2\n\n"_s;
        const auto events = run(service, r);
        QCOMPARE(events.size(), 3);
        // The shown command is not the one that runs. It leaves out --kubeconfig and
        // --kube-context and says values.yaml where the real command has the path of the temporary
        // file.
        QCOMPARE(events[0],
                 (HelmInstallEvent{HelmInstallEvent::Kind::command,
                                   u"helm install web community/nginx --version 1.0.0 --namespace shop "
                                   "--create-namespace --values values.yaml"_s}));
        QCOMPARE(events[1].text, u"NAME: web\nSTATUS: deployed\nWARNING: group-readable"_s);
        QCOMPARE(events[2].kind, HelmInstallEvent::Kind::success);
        // The stub records the values file's path, text and modes while it runs. They cannot be
        // read afterwards, because the file is gone by the time the stream finishes.
        const QJsonObject ran = m_helm.runs().last();
        const QString valuesPath = ran[u"valuesPath"_s].toString();
        QCOMPARE(strings(ran[u"args"_s]),
                 (QStringList{u"install"_s, u"web"_s, u"community/nginx"_s, u"--version"_s, u"1.0.0"_s,
                              u"--namespace"_s, u"shop"_s, u"--create-namespace"_s, u"--kubeconfig"_s, kubeconfig,
                              u"--kube-context"_s, u"shop-ctx"_s, u"--values"_s, valuesPath}));
        QCOMPARE(ran[u"values"_s].toString(), u"replicaCount: 2"_s);
        // (A python launcher may put its own folders first.)
        QVERIFY2(ran[u"path"_s].toString().endsWith(HelmCommand::pathWithToolFolders(qEnvironmentVariable("PATH"))),
                 qPrintable(ran[u"path"_s].toString()));
        // Values may hold passwords, so just the owner may read the file (0600) or enter its
        // folder (0700).
        QCOMPARE(ran[u"valuesMode"_s].toString(), u"0o600"_s);
        QCOMPARE(ran[u"valuesFolderMode"_s].toString(), u"0o700"_s);
        QVERIFY(valuesPath.startsWith(AppPaths::runtimeDirectory() + u'/'));
        QVERIFY(!QFileInfo::exists(valuesPath));
        // The folder goes as well as the file, so it has to belong to this one run. A shared
        // folder here would be pulled away from under another command.
        QVERIFY(!QFileInfo::exists(QFileInfo(valuesPath).path()));
        const auto written = audit.helmEvents();
        // One install leaves one entry, written with its outcome; there is no separate entry for
        // the start.
        QCOMPARE(written.size(), 1);
        QCOMPARE(written[0].action, u"helm.install"_s);
        QCOMPARE(written[0].result, AuditResult::success);
        QCOMPARE(written[0].environment, u"DEV"_s);
        QCOMPARE(written[0].details.value(u"cluster"_s), u"shop-ctx"_s);
        QCOMPARE(written[0].details.value(u"chart"_s), u"community/nginx"_s);
    }

    // What helm printed is shown as it wrote it: standard output, a line feed, standard error,
    // with line breaks trimmed from the ends of the whole; a silent failure names its status.
    void installOutputJoinsBothStreams()
    {
        using K = HelmInstallEvent::Kind;
        // Adjacent literals are joined before the prefix and suffix apply, so the second piece is
        // part of the same QString.
        const QString install = u"helm install web community/nginx --version 1.0.0 --namespace shop "
                                "--create-namespace"_s;
        // In the first case "NAME: web\n", the joining line feed and the warning give an empty
        // line in the middle, and just the final break is trimmed. In the second, empty output
        // plus "\nWARNING: group-readable\n" loses the breaks at both ends. A command that prints
        // nothing has no output event, and one that fails with a message repeats that message as
        // the failure.
        const struct {
            const char *name;
            QJsonObject answer;
            QList<HelmInstallEvent> events;
        } cases[] = {
            {"both, each ending its last line",
             answer(u"NAME: web\n"_s, u"WARNING: group-readable\n"_s),
             {{K::command, install}, {K::output, u"NAME: web\n\nWARNING: group-readable"_s}, {K::success, {}}}},
            {"standard error only",
             answer({}, u"\nWARNING: group-readable\n"_s),
             {{K::command, install}, {K::output, u"WARNING: group-readable"_s}, {K::success, {}}}},
            {"failed, silent",
             answer({}, {}, 1),
             {{K::command, install}, {K::failure, u"helm install failed (exit 1)"_s}}},
            {"failed, saying why",
             answer({}, u"Error: INSTALLATION FAILED: boom\n"_s, 1),
             {{K::command, install},
              {K::output, u"Error: INSTALLATION FAILED: boom"_s},
              {K::failure, u"Error: INSTALLATION FAILED: boom"_s}}},
        };
        for (const auto &c : cases) {
            Gatekeeper keeper;
            HelmAudit audit;
            HelmInstallService service(environment(keeper, audit.audit));
            // Set anew in each pass, because init() runs once for the whole function and not per
            // case.
            m_helm.setCanned({{u"install"_s, c.answer}});
            const auto events = run(service, request(u"community"_s));
            // The lists are compared as a whole, so a missing, extra or reordered event fails too,
            // and the case name tells which row it was.
            QVERIFY2(events == c.events, c.name);
        }
    }

    // A built-in repository is registered before the install and shown as its own command; when
    // that fails, its output (or its exit status) is the failure and no install runs. Custom
    // values of blanks and line breaks alone write no values file.
    void repositoryStepComesFirst()
    {
        using K = HelmInstallEvent::Kind;
        // The URL appears in its encoded form, as it has to when the line is pasted into a shell.
        const QString repoAdd = u"helm repo add bitnami %1 --force-update"_s.arg(
            m_server.repositoryUrl(u"bitnami"_s).toString(QUrl::FullyEncoded));
        const QString install = u"helm install web bitnami/nginx --version 1.0.0 --namespace shop --create-namespace"_s;
        const QString invalid = u"Error: looks like the URL is not a valid chart repository"_s;
        // The install itself is answered with silence, so in the first case no output event stands
        // between its command and the success. The other two end at the failure, with no install
        // command shown.
        const struct {
            const char *name;
            QJsonObject added;
            QList<HelmInstallEvent> events;
        } cases[] = {
            {"added",
             answer(u"\"bitnami\" has been added"_s),
             {{K::command, repoAdd},
              {K::output, u"\"bitnami\" has been added"_s},
              {K::command, install},
              {K::success, {}}}},
            {"refused, silent",
             answer({}, {}, 3),
             {{K::command, repoAdd}, {K::failure, u"helm repo add failed (exit 3)"_s}}},
            {"refused, saying why",
             answer({}, invalid, 1),
             {{K::command, repoAdd}, {K::output, invalid}, {K::failure, invalid}}},
        };
        for (const auto &c : cases) {
            Gatekeeper keeper;
            HelmAudit audit;
            HelmInstallService service(environment(keeper, audit.audit));
            // Needed per case because the runs are counted below: two for repo add and install,
            // one when repo add is refused.
            m_helm.clearRuns();
            m_helm.setCanned({{u"repo add"_s, c.added}, {u"install"_s, answer({})}});
            HelmInstallRequest r = request();
            r.customValues = u"  \n\t\n  "_s;
            QCOMPARE(run(service, r), c.events);
            // The expected events decide what to look for: a list ending in success means that the
            // install ran.
            const bool installed = c.events.last().kind == K::success;
            QCOMPARE(m_helm.runs().size(), installed ? 2 : 1);
            if (installed)
                QVERIFY2(!strings(m_helm.runs().last()[u"args"_s]).contains(u"--values"_s), c.name);
        }
    }

    // helm's children find the usual tool folders: those PATH lacks come after it, in order.
    void toolFoldersFollowPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The tool folders in the order in which the missing ones are appended. With an empty PATH
        // they are the whole result, without a leading colon, since an empty entry would mean the
        // working folder.
        const QString all = u"/usr/local/bin:/snap/bin:/usr/bin:/bin:/usr/sbin:/sbin"_s;
        QTest::newRow("empty") << QString() << all;
        // The two folders already there keep their place at the front, and just the four missing
        // ones follow in list order.
        QTest::newRow("some present") << u"/usr/bin:/bin"_s
                                      << u"/usr/bin:/bin:/usr/local/bin:/snap/bin:/usr/sbin:/sbin"_s;
        QTest::newRow("user folder first") << u"/home/u/bin"_s << u"/home/u/bin:"_s + all;
        // Empty entries, here the double colon and the one at the end, are left as they are. The
        // function adds folders and does not tidy what the user set.
        QTest::newRow("none missing, kept as it is") << u"/sbin::/bin:/usr/sbin:/usr/bin:/snap/bin:/usr/local/bin:"_s
                                                     << u"/sbin::/bin:/usr/sbin:/usr/bin:/snap/bin:/usr/local/bin:"_s;
        // Folders are compared as text: /usr/bin/ with its trailing slash does not count as
        // /usr/bin, which is therefore appended.
        QTest::newRow("exact texts only")
            << u"/usr/bin/:/bin"_s << u"/usr/bin/:/bin:/usr/local/bin:/snap/bin:/usr/bin:/usr/sbin:/sbin"_s;
    }
    void toolFoldersFollowPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(HelmCommand::pathWithToolFolders(path), expected);
    }

    // Checks before any command: each failure is the stream's only event.
    void refusedBeforeAnyCommand_data()
    {
        QTest::addColumn<QString>("releaseName");
        QTest::addColumn<QString>("namespaceName");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("failure");
        const QString badName = u"Release name must be lowercase letters, digits, and hyphens (RFC 1123)"_s;
        QTest::newRow("leading hyphen") << u"-web"_s << u"shop"_s << u"1.0.0"_s << badName;
        QTest::newRow("upper case") << u"Web"_s << u"shop"_s << u"1.0.0"_s << badName;
        // 254 letters that are legal in everything but their number, so the length alone causes
        // the refusal.
        QTest::newRow("too long") << QString(254, u'a') << u"shop"_s << u"1.0.0"_s << badName;
        QTest::newRow("namespace") << u"web"_s << u"shop_1"_s << u"1.0.0"_s
                                   << u"Namespace must be lowercase letters, digits, and hyphens (RFC 1123)"_s;
        // Helm would take a value with a leading hyphen for an option of its own, and
        // --post-renderer names a program to run. The version is therefore checked before a
        // command line is built.
        QTest::newRow("version as an option")
            << u"web"_s << u"shop"_s << u"--post-renderer=/bin/sh"_s << u"The version must not start with \"-\"."_s;
        // The leading space is not trimmed away: the name is refused, with a message of its own
        // rather than the RFC 1123 one.
        QTest::newRow("padded name reaches helm unchanged")
            << u" web"_s << u"shop"_s << u"1.0.0"_s << u"The release name must not contain spaces."_s;
    }
    void refusedBeforeAnyCommand()
    {
        QFETCH(QString, releaseName);
        QFETCH(QString, namespaceName);
        QFETCH(QString, version);
        QFETCH(QString, failure);
        Gatekeeper keeper;
        HelmAudit audit;
        HelmInstallService service(environment(keeper, audit.audit));
        // This request names the registered repository, so an empty run list below proves that the
        // checks come before helm repo add too, not just before the install.
        HelmInstallRequest r = request();
        r.releaseName = releaseName;
        r.namespaceName = namespaceName;
        r.version = version;
        const auto events = run(service, r);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].kind, HelmInstallEvent::Kind::failure);
        QCOMPARE(events[0].text, failure);
        QVERIFY(m_helm.runs().isEmpty());
    }

    // No helm: the message says to install it. PROD: the gate first; a denial runs nothing.
    void missingHelmAndProdGate()
    {
        Gatekeeper keeper;
        HelmAudit audit;
        auto env = environment(keeper, audit.audit);
        // An unset helmPath would use the normal lookup and find the stub. A function returning
        // nothing stands for a machine without helm.
        env.helmPath = [] { return std::optional<QString>(); };
        HelmInstallService missing(env);
        auto events = run(missing, request());
        QCOMPARE(events.last().text, u"helm not found — install helm and make sure it is on PATH"_s);

        keeper.authenticator.result = LocalAuthResult::Refused;
        HelmInstallService service(environment(keeper, audit.audit));
        HelmInstallRequest r = request(u"community"_s);
        r.cluster = cluster(EnvironmentID::prod);
        events = run(service, r);
        // The refusal is the stream's sole event: the gate comes before the command is even shown.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].text, u"PROD authentication was not approved."_s);
        // One reason in the list means that the earlier request, on a DEV cluster, did not reach
        // the authenticator.
        QCOMPARE(keeper.authenticator.reasons, QStringList{u"Install Helm release 'web' on PROD cluster 'shop-ctx'"_s});
        QVERIFY(m_helm.runs().isEmpty());
        QCOMPARE(audit.helmEvents().last().result, AuditResult::denied);

        // The same service is used again. It reads the changed answer through the gate's pointer,
        // so a denial does not stick to later attempts.
        keeper.authenticator.result = LocalAuthResult::Allowed;
        m_helm.setCanned({{u"install"_s, answer({}, {}, 1)}});
        events = run(service, r);
        QCOMPARE(events.last(), (HelmInstallEvent{HelmInstallEvent::Kind::failure, u"helm install failed (exit 1)"_s}));
        // The log still holds the denied attempt, hence last(). Passing the gate does not make a
        // success: the entry takes helm's own outcome.
        QCOMPARE(audit.helmEvents().last().result, AuditResult::failure);
        QCOMPARE(audit.helmEvents().last().environment, u"PROD"_s);
    }

    // The sheet going away while the repository step runs: no install command starts.
    void droppedStreamStartsNoInstall()
    {
        Gatekeeper keeper;
        HelmAudit audit;
        HelmInstallService service(environment(keeper, audit.audit));
        // The repository step is held until the stream is gone, however fast the machine.
        QTemporaryDir gate;
        // The stub keeps the repository step running until a file appears at this path, which the
        // test creates after dropping the stream.
        const QString release = gate.filePath(u"release"_s);
        QJsonObject held = answer(u"added"_s);
        held[u"holdUntil"_s] = release;
        m_helm.setCanned({{u"repo add"_s, held}, {u"show values"_s, answer(u"a: 1"_s)}});
        // A weak pointer observes the stream without keeping it alive.
        std::weak_ptr<HelmInstallStream> weak;
        {
            const auto stream = service.install(request());
            weak = stream;
            // Waits until the stub has recorded its start. Dropping the stream sooner could end
            // the operation before a command ran and would test something else.
            QTRY_VERIFY_WITH_TIMEOUT(!m_helm.runs().isEmpty(), commandHang);
        }
        // The scope held the last owning reference. If the service kept one of its own, closing
        // the sheet would not end the operation.
        QVERIFY(weak.expired());
        // Creating the empty file is the signal: the held repo add can now finish, which is the
        // moment at which an install could wrongly follow.
        QFile(release).open(QIODevice::WriteOnly);
        // A later operation waits for the dropped one, so its end shows when this one ends.
        QVERIFY(QCoro::waitFor(service.defaultValues({u"community"_s, u"nginx"_s, {}}, u"1.0.0"_s)));
        for (const QJsonObject &ran : m_helm.runs())
            QVERIFY(strings(ran[u"args"_s]).first() != u"install"_s);
    }

    // Cancelled and dropped at once while helm installs (the sheet closing): helm is stopped and
    // the audit log says the install was cancelled, not that it failed.
    void cancelledThenDroppedIsRecordedCancelled()
    {
        Gatekeeper keeper;
        HelmAudit audit;
        HelmInstallService service(environment(keeper, audit.audit));
        QTemporaryDir gate;
        QJsonObject held = answer(u"NAME: web"_s);
        // Nothing creates this file, so the held answer is not released and the install cannot
        // finish by itself before it is cancelled.
        held[u"holdUntil"_s] = gate.filePath(u"release"_s);
        m_helm.setCanned({{u"install"_s, held}, {u"show values"_s, answer(u"a: 1"_s)}});
        {
            const auto stream = service.install(request(u"community"_s));
            // Waits for the install command itself. value(0) gives an empty string for a run
            // without arguments, where first() would not be allowed.
            QTRY_VERIFY_WITH_TIMEOUT(!m_helm.runs().isEmpty()
                                         && strings(m_helm.runs().last()[u"args"_s]).value(0) == u"install"_s,
                                     commandHang);
            stream->cancel();
        }
        // This call returns after the dropped install has ended, so the audit entry is written by
        // the time it is read below.
        QVERIFY(QCoro::waitFor(service.defaultValues({u"community"_s, u"nginx"_s, {}}, u"1.0.0"_s)));
        const QList<AuditEvent> events = audit.helmEvents();
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.last().action, u"helm.install"_s);
        // Stopping helm makes the process end abnormally, which could look like a failure. The
        // cancellation has to win, even though the stream that carried it is gone.
        QCOMPARE(events.last().result, AuditResult::cancelled);
    }
};

// The release service: reads, history and the gated changes.
class HelmReleaseDataServiceTest : public QObject {
    Q_OBJECT

    StubHelm m_helm;

    // Members are destroyed in reverse order, so the service, declared last, goes first while the
    // keeper and the audit log it points at still exist.
    struct World {
        Gatekeeper keeper;
        HelmAudit audit;
        QList<QUuid> relisted;
        std::unique_ptr<HelmReleaseDataService> service;
    };

    std::unique_ptr<World> world()
    {
        // Built on the heap because the gate and relist keep addresses inside it. Returning the
        // unique_ptr moves the pointer and leaves the World where it is.
        auto w = std::make_unique<World>();
        HelmReleaseDataService::Environment environment;
        environment.kubeconfigPath = [](const QUuid &) { return std::optional<QString>(kubeconfig); };
        environment.gate = w->keeper.gate(w->audit.audit);
        World *raw = w.get();
        // Records the cluster ids instead of listing anything, so tests can tell who triggers a
        // relist. It captures the raw pointer, since the local unique_ptr is moved out on return.
        environment.relist = [raw](QUuid id) -> QCoro::Task<> {
            raw->relisted << id;
            co_return;
        };
        w->service = std::make_unique<HelmReleaseDataService>(environment);
        return w;
    }

private slots:
    void initTestCase() { QVERIFY(m_helm.install(makeTestFolder(u"helm"_s))); }
    void cleanupTestCase() { m_helm.restore(); }
    void init()
    {
        m_helm.clearRuns();
        m_helm.setCanned({});
    }

    void values_data()
    {
        QTest::addColumn<QJsonObject>("canned");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("text");
        using P = HelmTextState::Phase;
        // Helm prints null for a release without custom values, so that text counts as empty. A
        // first line of null is enough: what follows it is dropped as well.
        QTest::newRow("null") << answer(u"null\n"_s) << int(P::empty) << QString();
        QTest::newRow("empty") << answer({}) << int(P::empty) << QString();
        QTest::newRow("null and more") << answer(u"null\nextra"_s) << int(P::empty) << QString();
        // The warning is left out because this text can be edited and sent back as the values of
        // an upgrade, where a line from standard error would corrupt the YAML.
        QTest::newRow("values; a warning is not sent back")
            << answer(u"replicaCount: 2\n"_s, u"WARNING: kubeconfig is group-readable\n"_s) << int(P::loaded)
            << u"replicaCount: 2"_s;
        QTest::newRow("failure with output")
            << answer({}, u"Error: release: not found\n"_s, 1) << int(P::failed) << u"Error: release: not found"_s;
        QTest::newRow("failure without output")
            << answer({}, {}, 3) << int(P::failed) << u"helm get values failed (exit 3)"_s;
    }
    void values()
    {
        QFETCH(QJsonObject, canned);
        QFETCH(int, phase);
        QFETCH(QString, text);
        m_helm.setCanned({{u"get values"_s, canned}});
        auto w = world();
        const ValuesState state = QCoro::waitFor(w->service->getValues(release(), cluster()));
        QCOMPARE(int(state.phase), phase);
        QCOMPARE(state.text, text);
        // Checked for each row, so the arguments are the same whether the read succeeds, finds
        // nothing or fails.
        QCOMPARE(m_helm.lastArguments(),
                 (QStringList{u"get"_s, u"values"_s, u"web"_s, u"--namespace"_s, u"shop"_s, u"--kubeconfig"_s,
                              kubeconfig, u"--kube-context"_s, u"shop-ctx"_s}));
    }

    void notes()
    {
        // The NOTES: heading and the blank line after it are dropped, and a heading alone counts
        // as empty. The match is case sensitive: "notes: kept" stays whole.
        auto w = world();
        // Notes are only shown: a warning helm gives on standard error follows them.
        const QList<std::tuple<QString, QString, HelmTextState>> cases{
            {u"NOTES:\n"_s, {}, HelmTextState::empty()},
            {u"NOTES:\n\nVisit the web page\n"_s, {}, HelmTextState::loaded(u"Visit the web page"_s)},
            {u"notes: kept\n"_s, {}, HelmTextState::loaded(u"notes: kept"_s)},
            {u"NOTES:\nVisit the web page\n"_s, u"WARNING: kubeconfig is group-readable\n"_s,
             HelmTextState::loaded(u"Visit the web page\nWARNING: kubeconfig is group-readable"_s)},
        };
        for (const auto &[out, err, expected] : cases) {
            m_helm.setCanned({{u"get notes"_s, answer(out, err)}});
            QCOMPARE(QCoro::waitFor(w->service->getNotes(release(), cluster())), expected);
        }
        m_helm.setCanned({{u"get notes"_s, answer({}, {}, 1)}});
        QCOMPARE(QCoro::waitFor(w->service->getNotes(release(), cluster())).text, u"helm get notes failed (exit 1)"_s);
    }

    void history()
    {
        auto w = world();
        // The sample holds the awkward lines: "+3" reads as 3, the empty CHART field of revision 2
        // stays empty instead of shifting the later fields, and the repeated heading is skipped
        // because its first field is no number.
        const QString tabs = u"REVISION\tUPDATED\tSTATUS\tCHART\tAPP VERSION\tDESCRIPTION\n"
                             "1\tMon Jan  1 10:00:00 2024\tsuperseded\tweb-1.2.0\t1.25\tInstall complete\n"
                             "2\tTue Jan  2 10:00:00 2024\tsuperseded\t\t1.25\tUpgrade complete\n"
                             "+3\tWed Jan  3 10:00:00 2024\tdeployed\tweb-1.3.0\t1.26\tRollback to 1\n"
                             "REVISION\tUPDATED\tSTATUS\n"_s;
        m_helm.setCanned({{u"history"_s, answer(tabs, u"WARNING: something\n"_s)}});
        HistoryState state = QCoro::waitFor(w->service->getHistory(release(), cluster()));
        QCOMPARE(state.phase, HelmTextState::Phase::loaded);
        // Helm lists the oldest revision first and getHistory returns the newest first. The APP
        // VERSION column is not kept, and the warning on standard error leaves no trace.
        QCOMPARE(state.revisions,
                 (QList<HelmRevision>{
                     {3, u"web-1.3.0"_s, u"deployed"_s, u"Wed Jan  3 10:00:00 2024"_s, u"Rollback to 1"_s},
                     {2, QString(), u"superseded"_s, u"Tue Jan  2 10:00:00 2024"_s, u"Upgrade complete"_s},
                     {1, u"web-1.2.0"_s, u"superseded"_s, u"Mon Jan  1 10:00:00 2024"_s, u"Install complete"_s}}));
        QCOMPARE(m_helm.lastArguments(),
                 (QStringList{u"history"_s, u"web"_s, u"--namespace"_s, u"shop"_s, u"--kubeconfig"_s, kubeconfig,
                              u"--kube-context"_s, u"shop-ctx"_s, u"--max"_s, u"20"_s, u"--output"_s, u"table"_s}));

        // Without tabs, runs of two or more spaces separate the fields, so the single spaces in
        // the date survive. "7  x  failed" has just revision, time and status; "1a" is not a
        // number, so its line is skipped.
        const QString spaces =
            u"REVISION  UPDATED                   STATUS      CHART      APP VERSION  DESCRIPTION\n"
            "1         Mon Jan 1 10:00:00 2024   deployed    web-1.2.0  1.25         Install complete\n"
            "7  x  failed\n"
            "1a  x  y  z\n"_s;
        // Revision 1 comes before 7, as in the text: the parser keeps the order of the lines, and
        // newest first is getHistory's doing.
        QCOMPARE(HelmReleaseDataService::parseHistory(spaces),
                 (QList<HelmRevision>{
                     {1, u"web-1.2.0"_s, u"deployed"_s, u"Mon Jan 1 10:00:00 2024"_s, u"Install complete"_s},
                     {7, QString(), u"failed"_s, u"x"_s, QString()}}));
        QVERIFY(HelmReleaseDataService::parseHistory(u"REVISION\tUPDATED"_s).isEmpty());

        m_helm.setCanned({{u"history"_s, answer(u"REVISION\tUPDATED\n"_s)}});
        QCOMPARE(QCoro::waitFor(w->service->getHistory(release(), cluster())).phase, HelmTextState::Phase::empty);
        // Unlike the values and the notes, a silent failure of history does not name the exit
        // status.
        m_helm.setCanned({{u"history"_s, answer({}, {}, 1)}});
        QCOMPARE(QCoro::waitFor(w->service->getHistory(release(), cluster())).message, u"helm history failed"_s);
    }

    // How the history table's lines become rows: which separator splits a line, which lines
    // are skipped, and which fields stay empty.
    void historyLines_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QList<HelmRevision>>("rows");
        const QString header = u"REVISION\tUPDATED\tSTATUS\tCHART\tAPP VERSION\tDESCRIPTION\n"_s;
        QTest::newRow("empty") << QString() << QList<HelmRevision>{};
        // Blank lines are discarded before the heading is taken off, so the data line is now the
        // first one and is dropped as the heading. No rows remain.
        QTest::newRow("blank lines before the first data line make no header")
            << u"  \t \n\t\n1\tnow\tdeployed\tweb-1\t1.0\tInstall\n"_s << QList<HelmRevision>{};
        QTest::newRow("three fields") << header + u"4  now  failed\n"_s
                                      << QList<HelmRevision>{{4, {}, u"failed"_s, u"now"_s, {}}};
        // Five tab fields are enough for a line to be split at tabs. The sixth, the description,
        // may be missing.
        QTest::newRow("five fields keep no description")
            << header + u"5\tnow\tdeployed\tweb-1\t1.0\n"_s
            << QList<HelmRevision>{{5, u"web-1"_s, u"deployed"_s, u"now"_s, {}}};
        // Four tab fields are too few, so the line is split at double spaces instead: "6",
        // "now\tx" and the rest, tabs included, as the status. The second line has no double
        // space, stays one field and is skipped.
        QTest::newRow("four tab fields split again at double spaces")
            << header + u"6  now\tx  deployed\tweb-1\tz\n7\tnow\tdeployed\tweb-1\n"_s
            << QList<HelmRevision>{{6, {}, u"deployed\tweb-1\tz"_s, u"now\tx"_s, {}}};
        QTest::newRow("three spaces separate, one does not") << header
                + u"8   Mon Jan 1   deployed\n"_s << QList<HelmRevision>{{8, {}, u"deployed"_s, u"Mon Jan 1"_s, {}}};
        // "007" becomes 7 and "-2" is accepted as it is. "1a" is no number and the twenty nines
        // overflow, so both lines are skipped instead of yielding a wrong revision.
        QTest::newRow("signs and leading zeros read, other first fields skip")
            << header + u"007  a  b\n-2  a  b\n1a  a  b\n99999999999999999999  a  b\n"_s
            << QList<HelmRevision>{{7, {}, u"b"_s, u"a"_s, {}}, {-2, {}, u"b"_s, u"a"_s, {}}};
        // Lines end at the line feed alone and fields are not trimmed, so with CRLF input the
        // description keeps its carriage return.
        QTest::newRow("a carriage return stays in the last field")
            << header + u"9\tnow\tdeployed\tweb-1\t1.0\tdone\r\n"_s
            << QList<HelmRevision>{{9, u"web-1"_s, u"deployed"_s, u"now"_s, u"done\r"_s}};
        // The seventh field is ignored. Two lines with the same revision both stay, so callers
        // must not take the number for a unique key.
        QTest::newRow("fields beyond the sixth are left out")
            << header + u"3\tnow\tdeployed\tweb-1\t1.0\tdone\textra\n3\tlater\tfailed\tweb-2\t1.0\tagain\n"_s
            << QList<HelmRevision>{{3, u"web-1"_s, u"deployed"_s, u"now"_s, u"done"_s},
                                   {3, u"web-2"_s, u"failed"_s, u"later"_s, u"again"_s}};
    }

    void historyLines()
    {
        QFETCH(QString, output);
        QFETCH(QList<HelmRevision>, rows);
        QCOMPARE(HelmReleaseDataService::parseHistory(output), rows);
    }

    // Rollback and uninstall ask first, naming the release (typed on PROD), pass the PROD
    // gate, run with the snapshot and context and are audited; their callers relist the cluster.
    void rollbackAndUninstallAreGated()
    {
        auto w = world();
        const KubernetesClusterRecord prod = cluster(EnvironmentID::prod);
        // No value means success; a failure comes back as a HelmError.
        QCOMPARE(QCoro::waitFor(w->service->rollback(release(), 4, prod)), std::nullopt);
        QCOMPARE(m_helm.lastArguments(),
                 (QStringList{u"rollback"_s, u"web"_s, u"4"_s, u"--namespace"_s, u"shop"_s, u"--kubeconfig"_s,
                              kubeconfig, u"--kube-context"_s, u"shop-ctx"_s}));
        QCOMPARE(w->keeper.asked.size(), 1);
        QVERIFY(w->keeper.asked[0].message.contains(u"'web'"_s));
        QCOMPARE(w->keeper.asked[0].phrase, u"PROD"_s);
        QCOMPARE(w->keeper.authenticator.reasons.size(), 1);
        // The service leaves the relist to its caller, even after a successful change.
        QVERIFY(w->relisted.isEmpty());

        w->keeper.confirmAnswer = false;
        const auto declined = QCoro::waitFor(w->service->uninstall(release(), cluster()));
        QVERIFY(declined);
        // Declining has a kind of its own, so callers can stay quiet about it instead of reporting
        // an error.
        QCOMPARE(declined->kind, HelmError::Kind::declined);
        QVERIFY(!w->keeper.asked.last().phrase); // DEV: a plain confirmation
        // Still just the rollback from above: the declined uninstall did not reach helm.
        QCOMPARE(m_helm.runs().size(), 1);

        w->keeper.confirmAnswer = true;
        m_helm.setCanned({{u"uninstall"_s, answer({}, {}, 1)}});
        const auto failed = QCoro::waitFor(w->service->uninstall(release(), cluster()));
        QCOMPARE(failed->message, u"helm uninstall failed"_s);
        QVERIFY(w->relisted.isEmpty());

        const auto events = w->audit.helmEvents();
        // One entry per attempt: the rollback, the declined uninstall, recorded as cancelled, and
        // the one helm refused.
        QCOMPARE(events.size(), 3);
        QCOMPARE(events[0].action, u"helm.rollback"_s);
        QCOMPARE(events[0].details.value(u"revision"_s), u"4"_s);
        QCOMPARE(events[0].environment, u"PROD"_s);
        QCOMPARE(events[1].result, AuditResult::cancelled);
        QCOMPARE(events[2].result, AuditResult::failure);
        QCOMPARE(events[2].errorMessage, u"helm uninstall failed"_s);
    }

    // Upgrade names the chart with its repository, sends the values in a private file that is
    // gone afterwards (also when helm refuses) and keeps what outside input could turn into
    // an option off the command line.
    void upgrade()
    {
        auto w = world();
        const HelmChartReference chart{u"community"_s, u"nginx"_s, u"1.3.0"_s};
        QCOMPARE(QCoro::waitFor(w->service->upgrade(release(), chart, u"replicaCount: 3\n"_s, cluster())),
                 std::nullopt);
        const QJsonObject ran = m_helm.runs().last();
        const QString valuesPath = ran[u"valuesPath"_s].toString();
        // With --reuse-values helm starts from the release's current values and lays the given
        // file over them, so settings that the text does not mention survive the upgrade.
        QCOMPARE(strings(ran[u"args"_s]),
                 (QStringList{u"upgrade"_s, u"web"_s, u"community/nginx"_s, u"--version"_s, u"1.3.0"_s,
                              u"--namespace"_s, u"shop"_s, u"--kubeconfig"_s, kubeconfig, u"--kube-context"_s,
                              u"shop-ctx"_s, u"--values"_s, valuesPath, u"--reuse-values"_s}));
        // The text is written as given, with its final line feed.
        QCOMPARE(ran[u"values"_s].toString(), u"replicaCount: 3\n"_s);
        QCOMPARE(ran[u"valuesMode"_s].toString(), u"0o600"_s);
        QVERIFY(!QFileInfo::exists(valuesPath));
        QVERIFY(w->relisted.isEmpty()); // the inspector relists once it has shown the outcome

        m_helm.setCanned({{u"upgrade"_s, answer({}, u"Error: UPGRADE FAILED: timed out\n"_s, 1)}});
        const auto refused = QCoro::waitFor(w->service->upgrade(release(), chart, u"a: 1"_s, cluster()));
        QCOMPARE(refused->message, u"Error: UPGRADE FAILED: timed out"_s);
        QVERIFY(!QFileInfo::exists(m_helm.runs().last()[u"valuesPath"_s].toString()));

        // Forgets the two upgrades above, so the empty list at the end speaks for the rejected
        // names alone.
        m_helm.clearRuns();
        // As a release name this would turn the upgrade into a trial run, because helm reads it as
        // an option.
        kube::HelmRelease hostile = release(u"--dry-run"_s);
        const auto bad = QCoro::waitFor(w->service->upgrade(hostile, chart, u"a: 1"_s, cluster()));
        QVERIFY(bad);
        // Here the chart name carries spaces and an option behind a harmless beginning, so looking
        // just for a leading hyphen would not catch it.
        const auto badChart =
            QCoro::waitFor(w->service->upgrade(release(), {u"community"_s, u"nginx --set x=1"_s, {}}, {}, cluster()));
        QVERIFY(badChart);
        QVERIFY(m_helm.runs().isEmpty());
        // The success and helm's refusal. Input rejected before a command is built leaves no audit
        // entry.
        QCOMPARE(w->audit.helmEvents().size(), 2);
    }

    // A release row's menu copies helm command lines; its upgrade names a chart helm can find:
    // the catalog's chart with its repository's address, not the chart label with its version.
    void rowMenuCopies_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("chartLabel");
        QTest::addColumn<QString>("catalogRepo"); // empty: the catalog does not know the chart
        QTest::addColumn<QString>("copied");
        QTest::newRow("status") << u"Copy helm status"_s << u"nginx"_s << QString() << u"helm status web -n shop"_s;
        QTest::newRow("rollback") << u"Copy helm rollback"_s << u"nginx"_s << QString()
                                  << u"helm rollback web -n shop"_s;
        QTest::newRow("release name") << u"Copy Release Name"_s << u"nginx"_s << QString() << u"web"_s;
        // The catalog knows the chart as nginx in bitnami, and that repository is registered, so
        // the line gives its address with --repo and works where bitnami was not added to helm.
        QTest::newRow("upgrade from a known repository")
            << u"Copy helm upgrade"_s << u"nginx-15.0.1"_s << u"bitnami"_s
            << u"helm upgrade web nginx --repo https://charts.example/bitnami -n shop"_s;
        // No address is known for "other", so the line falls back to the repo/chart form, which
        // needs the repository to be set up on the user's side.
        QTest::newRow("upgrade from a repository not registered")
            << u"Copy helm upgrade"_s << u"nginx"_s << u"other"_s << u"helm upgrade web other/nginx -n shop"_s;
        // Without a catalog entry just the label is left. Its version suffix is cut off,
        // nginx-15.0.1 giving nginx, because helm would look for a chart of that full name.
        QTest::newRow("upgrade of a chart the catalog lacks")
            << u"Copy helm upgrade"_s << u"nginx-15.0.1"_s << QString() << u"helm upgrade web nginx -n shop"_s;
    }
    void rowMenuCopies()
    {
        QFETCH(QString, title);
        QFETCH(QString, chartLabel);
        QFETCH(QString, catalogRepo);
        QFETCH(QString, copied);
        kube::HelmRelease r = release();
        r.chart = chartLabel;
        HelmReleaseMenuServices services;
        services.repositories = {{u"bitnami"_s, u"Bitnami"_s, QUrl(u"https://charts.example/bitnami"_s)}};
        services.chartOf = [catalogRepo](const kube::HelmRelease &) -> std::optional<HelmChartReference> {
            if (catalogRepo.isEmpty())
                return std::nullopt;
            return HelmChartReference{catalogRepo, u"nginx"_s, std::nullopt};
        };
        QStringList clipboard;
        K8sRowHooks hooks;
        hooks.copy = [&](const QString &text) { clipboard << text; };
        const QList<K8sMenuDef> menu = helmReleaseRowMenu(r, hooks, services);
        // Flattens the menu into one text per entry, with a dash for a separator and a leading "!"
        // for a destructive one. One comparison then covers titles, order and kind.
        QStringList shape;
        for (const K8sMenuDef &entry : menu)
            shape << (entry.kind == K8sMenuDef::Kind::separator         ? u"—"_s
                          : entry.kind == K8sMenuDef::Kind::destructive ? u"!"_s + entry.title
                                                                        : entry.title);
        QCOMPARE(shape,
                 (QStringList{u"Copy Release Name"_s, u"Copy helm status"_s, u"—"_s, u"Copy helm upgrade"_s,
                              u"Copy helm rollback"_s, u"—"_s, u"!Uninstall"_s}));
        const auto chosen = std::ranges::find(menu, title, &K8sMenuDef::title);
        QVERIFY(chosen != menu.end());
        // Runs the entry's handler as a click would. The comparison below also fails if the
        // handler copies more than once.
        chosen->handler();
        QCOMPARE(clipboard, QStringList{copied});
    }

    // "Uninstall" in a release's row runs helm through the release service (asked first, audited)
    // and shows in the operations list; declined, it lists nothing; on a disconnected cluster
    // it runs nothing and says why.
    void uninstallFromTheRow()
    {
        auto w = world();
        K8sOperations operations;
        // Keeps finished operations listed for a minute, so the entry is still there when the
        // checks below read it.
        operations.setLingerMs(60'000);
        const auto uninstallWith = [&](bool connected) {
            HelmReleaseMenuServices services;
            // The returned task is dropped on purpose, as nobody waits for it when a menu entry is
            // clicked. The work goes on in the event loop, which is why the checks below poll.
            services.uninstall = [&, connected](const kube::HelmRelease &r) {
                (void)uninstallReleaseFromRow(w->service.get(), &operations, r, cluster(), connected);
            };
            const QList<K8sMenuDef> menu = helmReleaseRowMenu(release(), {}, services);
            // Uninstall is the menu's last entry, an order that rowMenuCopies checks.
            menu.last().handler();
        };

        uninstallWith(true);
        QTRY_COMPARE_WITH_TIMEOUT(operations.operations().size(), 1, commandHang);
        QTRY_COMPARE_WITH_TIMEOUT(operations.operations().first().status, K8sOperation::Status::succeeded, commandHang);
        QCOMPARE(operations.operations().first().title, u"Uninstall HelmRelease web"_s);
        QCOMPARE(m_helm.lastArguments().mid(0, 4),
                 (QStringList{u"uninstall"_s, u"web"_s, u"--namespace"_s, u"shop"_s}));
        QCOMPARE(w->keeper.asked.size(), 1);
        QCOMPARE(w->audit.helmEvents().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(w->relisted.size(), 1, commandHang); // once done, the cluster is relisted

        w->keeper.confirmAnswer = false;
        uninstallWith(true);
        QTRY_COMPARE_WITH_TIMEOUT(w->keeper.asked.size(), 2, commandHang);
        // The question was asked a second time, but the count stays at the one entry of the first
        // uninstall.
        QTRY_COMPARE_WITH_TIMEOUT(operations.operations().size(), 1, commandHang);

        m_helm.clearRuns();
        uninstallWith(false);
        // No polling here: without a connection the failed entry is added before the handler
        // returns. The newest operation comes first in the list.
        QCOMPARE(operations.operations().size(), 2);
        QCOMPARE(operations.operations().first().status, K8sOperation::Status::failed);
        QCOMPARE(operations.operations().first().error, u"The cluster is not connected."_s);
        QVERIFY(m_helm.runs().isEmpty());
    }

    // Every release command finds its tools in the usual folders first, then on the inherited
    // PATH, whose folders stay even when they repeat; without one, no empty entry (the
    // working folder) is added.
    void releaseCommandsPath()
    {
        auto w = world();
        const QByteArray inherited = qgetenv("PATH");
        const QString fixed = u"/usr/local/bin:/snap/bin:/usr/bin:/bin"_s;
        QCoro::waitFor(w->service->getValues(release(), cluster()));
        // The inherited PATH is appended whole, without removing repeats. For an install it is the
        // other way round: PATH comes first and the missing tool folders follow.
        QCOMPARE(m_helm.runs().last()[u"path"_s].toString(), fixed + u':' + QString::fromLocal8Bit(inherited));
        // Makes sure that the inherited PATH does repeat one of the fixed folders; otherwise the
        // comparison above would not cover that case.
        QVERIFY(QString::fromLocal8Bit(inherited).contains(u"/usr/bin"_s));

        HelmReleaseDataService::Environment environment;
        // Names the stub by its full path, so finding it does not depend on the PATH that is about
        // to be unset.
        environment.helmPath = [this] { return std::optional<QString>(m_helm.folder() + u"/bin/helm"_s); };
        environment.kubeconfigPath = [](const QUuid &) { return std::optional<QString>(kubeconfig); };
        environment.gate = w->keeper.gate(w->audit.audit);
        HelmReleaseDataService pathless(environment);
        qunsetenv("PATH");
        const auto rolledBack = QCoro::waitFor(pathless.rollback(release(), 2, cluster()));
        // Restored before the first check, because a failing QCOMPARE leaves the function at once
        // and the following tests would then run without a PATH.
        qputenv("PATH", inherited);
        QCOMPARE(rolledBack, std::nullopt);
        QCOMPARE(m_helm.runs().last()[u"path"_s].toString(), fixed);
    }

    // The cluster's snapshot is named by its location alone: when the file is not there, helm
    // runs all the same and its own complaint is what the inspector shows.
    void snapshotLocationLeftToHelm()
    {
        // Left empty, so the service works out the snapshot's location itself from the record's
        // id. The same record therefore has to serve for the expected path and for the call.
        HelmReleaseDataService::Environment environment;
        HelmReleaseDataService service(environment);
        const KubernetesClusterRecord record = cluster();
        const QString snapshot = KubeconfigSnapshot::filePath(record.id);
        QVERIFY(!QFileInfo::exists(snapshot));
        m_helm.setCanned({{u"get values"_s, answer({}, u"Error: stat snapshot: no such file or directory\n"_s, 1)}});
        const ValuesState state = QCoro::waitFor(service.getValues(release(), record));
        QCOMPARE(state, HelmTextState::failed(u"Error: stat snapshot: no such file or directory"_s));
        // The arguments are get, values, web, --namespace, shop, --kubeconfig and the path, so
        // positions 5 and 6 hold the pair.
        QCOMPARE(m_helm.lastArguments().mid(5, 2), (QStringList{u"--kubeconfig"_s, snapshot}));
    }

    // A helm that cannot be started: the system's reason is the failure text, not the
    // operation's fallback, for a read and a change alike.
    void unstartableHelm()
    {
        auto w = world();
        QTemporaryDir folder;
        const QString helm = folder.filePath(u"helm"_s);
        QFile file(helm);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // Readable and writable but not executable: the file exists, so the lookup is satisfied,
        // and the failure comes when the system tries to start it.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        HelmReleaseDataService::Environment environment;
        environment.helmPath = [helm] { return std::optional<QString>(helm); };
        environment.kubeconfigPath = [](const QUuid &) { return std::optional<QString>(kubeconfig); };
        environment.gate = w->keeper.gate(w->audit.audit);
        HelmReleaseDataService service(environment);

        const ValuesState values = QCoro::waitFor(service.getValues(release(), cluster()));
        QCOMPARE(values.phase, HelmTextState::Phase::failed);
        // The system's wording differs between machines, so the test asks just for some text that
        // is not the fallback, and then expects the same text from the uninstall.
        QVERIFY(!values.text.isEmpty());
        QVERIFY2(!values.text.startsWith(u"helm get values failed"_s), qPrintable(values.text));
        const auto removed = QCoro::waitFor(service.uninstall(release(), cluster()));
        QVERIFY(removed);
        QCOMPARE(removed->message, values.text);
    }

    void missingHelm()
    {
        HelmReleaseDataService::Environment environment;
        environment.helmPath = [] { return std::optional<QString>(); };
        HelmReleaseDataService service(environment);
        QCOMPARE(QCoro::waitFor(service.getValues(release(), cluster())).text, u"helm not found"_s);
        // The gate was left unset as well, so a missing helm is what a change reports, before any
        // question to the user matters.
        QCOMPARE(QCoro::waitFor(service.uninstall(release(), cluster()))->message, u"helm not found"_s);
        // An empty function brings back the normal lookup, which finds the stub, so the missing
        // snapshot is now the one obstacle. Having no location at all is an error of the service,
        // whereas a location without a file is left to helm.
        environment.helmPath = {};
        environment.kubeconfigPath = [](const QUuid &) { return std::optional<QString>(); };
        HelmReleaseDataService noSnapshot(environment);
        QCOMPARE(QCoro::waitFor(noSnapshot.getNotes(release(), cluster())).text, u"kubeconfig missing"_s);
        QVERIFY(m_helm.runs().isEmpty());
    }
};

// Makes the classes known to the test registry. As they are declared with Q_OBJECT in a .cpp file,
// their generated .moc has to be included below them.
OBRE_TEST(HelmInstallServiceTest)
OBRE_TEST(HelmReleaseDataServiceTest)

#include "HelmCommandsTest.moc"
