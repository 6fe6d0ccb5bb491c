/*
 * Checks how a shell into a pod or node is launched, using a fake kubectl script in place of a
 * cluster. Each test builds an ExecWorld, asks its service for a launch and then compares three
 * records: the launch returned, the calls the script wrote to calls.txt and the last audit event.
 * The service runs kubectl itself just to probe for a shell; the interactive command comes back as
 * a program with arguments for a terminal tab to run. An empty call list therefore shows that a
 * request was settled before kubectl was started. Answers such as the gate's result are fields of
 * ExecWorld, set before the request is made.
 */
#include "RunProgram.h"
#include "TestRegistry.h"
#include "WrittenAudit.h"

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "console/AppLogger.h"
#include "platform/LocalAuthenticator.h"
#include "security/SecurityPolicy.h"

#include <QCoroTask>
#include <QFile>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// A kubectl standing in for the cluster: it writes each argument list to calls.txt (one line,
// arguments joined by "|"). A probe of a shell ("<shell> -c exit 0") fails as the container
// runtime does when the shell's program is listed in missing.txt; a pod named "ghost" is
// not found. Anything else exits 0.
constexpr const char *execStubKubectl = R"SH(#!/bin/sh
here=$(dirname "$0")
line=""
for a in "$@"; do line="$line|$a"; done
echo "${line#|}" >> "$here/calls.txt"
for a in "$@"; do
  case "$a" in ghost) echo 'Error from server (NotFound): pods "ghost" not found' >&2; exit 1;; esac
done
seen=""
for a in "$@"; do
  if [ "$seen" = "--" ]; then shell="$a"; break; fi
  [ "$a" = "--" ] && seen="--"
done
if grep -qx "$shell" "$here/missing.txt" 2>/dev/null; then
  echo "error: Internal error occurred: error executing command in container: failed to exec in container: OCI runtime exec failed: exec failed: unable to start container process: exec: \"$shell\": stat $shell: no such file or directory: unknown" >&2
  exit 126
fi
exit 0
)SH";

// A saved cluster of the given environment, a client standing for its live connection, and a
// service whose kubectl is the stub above and whose PROD gate asks `gate`.
struct ExecWorld {
    // A new folder for each world holds the stub and its text files, so calls.txt does not exist
    // until the stub first runs.
    QTemporaryDir folder;
    WrittenAudit written;
    KubernetesStore store;
    KubernetesClusterRecord record;
    std::unique_ptr<KubernetesAPIClient> client;
    K8sOperations operations;
    AppLogger logger;
    // Built from written.defaults, so it has to stay declared after `written`.
    SecurityPolicy policy{written.defaults};
    FakeLocalAuthenticator gate{LocalAuthResult::Allowed};
    // Read by the client lambda at each call, so a test can change it after construction. False
    // makes the lookup give a null client while the cluster stays saved in the store.
    bool connected = true;
    bool confirmAnswer = true;
    // The confirmations in the order they were requested; a test reads their wording and number
    // from here.
    QList<SafeguardConfirmation> asked;
    // Declared last and so destroyed first: it holds pointers to the store, operations, audit,
    // logger, policy and gate above, which must outlive it.
    KubernetesActionService service;

    // Saves the record, then hands the service an environment made of this object's own members.
    // The lambdas capture `this`, so an ExecWorld has to stay where it was built for as long as
    // the service is used.
    explicit ExecWorld(EnvironmentID environment = EnvironmentID::dev)
    {
        // The script finds calls.txt and missing.txt through the directory of its own path, so it
        // must be written to the same folder the helpers below use.
        if (!writeExecutable(folder.filePath(u"kubectl"_s), execStubKubectl))
            qFatal("stub kubectl not written");
        // The space in the name matters: the expected calls show "--context=shop east" arriving as
        // one argument, neither split nor quoted.
        record.contextName = record.clusterName = u"shop east"_s;
        record.environmentId = environment;
        store.setClusters({record});
        KubernetesConnectionParams params;
        // The same id as the saved record, so that client and record stand for one cluster.
        params.recordId = record.id;
        params.serverURL = QUrl(u"http://127.0.0.1:9"_s);
        client = std::make_unique<KubernetesAPIClient>(params);

        KubernetesActionService::Environment env;
        env.store = &store;
        env.client = [this](const QUuid &) { return connected ? client.get() : nullptr; };
        env.operations = &operations;
        env.audit = &written.audit;
        env.logger = &logger;
        env.prodGate = ProdForwardGate{&policy, &gate};
        // The coroutine awaits nothing, so the question is recorded and answered before the call
        // returns. The answer is read at that moment, which lets a test set confirmAnswer after
        // construction.
        env.confirm = [this](SafeguardConfirmation confirmation) -> QCoro::Task<bool> {
            asked << confirmation;
            const bool answer = confirmAnswer;
            co_return answer;
        };
        env.kubectlPath = [this] { return std::optional<QString>(folder.filePath(u"kubectl"_s)); };
        // The stub never opens this path, it just records it as an argument. normalised() later
        // replaces it with "<snap>", because the temporary folder differs from run to run.
        env.kubeconfigPath = [this](const QUuid &) { return folder.filePath(u"snapshot.yaml"_s); };
        service.setEnvironment(std::move(env));
    }

    // Lists the shells the stub reports as missing, one per line, since it compares whole lines:
    // "/bin/sh" does not match "/bin/bash". Opening for writing truncates, so each call replaces
    // the former list. An empty list leaves one blank line, which equals no shell's name.
    void setMissing(const QStringList &programs)
    {
        QFile file(folder.filePath(u"missing.txt"_s));
        if (file.open(QIODevice::WriteOnly))
            file.write((programs.join(u'\n') + u'\n').toUtf8());
    }
    // One entry per run of the stub, oldest first. A calls.txt that does not exist gives an empty
    // list, which is what the tests mean by "nothing ran".
    QStringList calls() const
    {
        QFile file(folder.filePath(u"calls.txt"_s));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // An empty command, the default, leaves the choice of shell to the service; a command that is
    // given is used unchanged.
    K8sExecRequest request(const QString &pod = u"db-0"_s, const QStringList &command = {}) const
    {
        return {record.id, u"shop"_s, pod, u"postgres"_s, command};
    }
    // Runs an event loop until the coroutine has finished, so a test can stay sequential while the
    // probes run as processes.
    K8sExecResult open(const K8sExecRequest &request) { return QCoro::waitFor(service.openExec(request)); }
};

// The line the stub writes for one shell probe on the default request, after normalised() has
// replaced the kubeconfig path. It has no "-it", unlike the launch that follows a successful
// probe.
QString probe(const QString &shell)
{
    return u"exec|--kubeconfig=%1|--context=shop east|--namespace=shop|--container=postgres|db-0|--|%2|-c|exit 0"_s.arg(
        u"<snap>"_s, shell);
}

} // namespace

// Opening a shell in a pod: the argument list kubectl gets on the terminal tab, the automatic
// choice of shell, the PROD gate and the audit of each outcome.
class K8sExecLaunchTest : public QObject {
    Q_OBJECT

    static QStringList normalised(const ExecWorld &w)
    {
        QStringList calls = w.calls();
        for (QString &call : calls)
            call.replace(w.folder.filePath(u"snapshot.yaml"_s), u"<snap>"_s);
        return calls;
    }

private slots:
    void explicitCommandIsRunAsGiven()
    {
        ExecWorld w;
        // The last argument holds a space and a semicolon on purpose: it must reach psql as one
        // argument, with no shell splitting or interpreting it.
        const K8sExecResult launch = w.open(w.request(u"db-0"_s, {u"psql"_s, u"-c"_s, u"select 1; drop"_s}));
        QVERIFY(launch);
        QVERIFY(w.calls().isEmpty()); // nothing probed
        QCOMPARE(launch->program, w.folder.filePath(u"kubectl"_s));
        // The order is part of the check. Everything before "--" is kubectl's, so the "-c" after
        // it reaches psql instead of being read as kubectl's own container option.
        QCOMPARE(launch->arguments,
                 QStringList({u"exec"_s, u"-it"_s, u"--kubeconfig="_s + w.folder.filePath(u"snapshot.yaml"_s),
                              u"--context=shop east"_s, u"--namespace=shop"_s, u"--container=postgres"_s, u"db-0"_s,
                              u"--"_s, u"psql"_s, u"-c"_s, u"select 1; drop"_s}));
        QCOMPARE(launch->title, u"db-0/postgres"_s);
        const AuditEvent event = w.written.events().last();
        QCOMPARE(event.action, u"kubectl_exec_started"_s);
        QCOMPARE(event.result, AuditResult::started);
        QCOMPARE(event.severity, AuditSeverity::info);
        QCOMPARE(event.message, u"Exec shell started in shop/db-0 [postgres]"_s);
        // The audit joins the arguments with spaces and adds no quotes, so this text cannot be
        // split back into the original list.
        QCOMPARE(event.details.value(u"command"_s), u"psql -c select 1; drop"_s);
    }

    // With no command, the shells are tried in order; only a shell kubectl reports missing
    // moves on to the next, and a failure of another kind ends the choice at once.
    void automaticShell_data()
    {
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("probed");
        QTest::addColumn<QStringList>("chosen"); // empty: refused
        QTest::addColumn<QString>("auditAction");
        QTest::addColumn<QString>("error");
        QTest::newRow("bash present") << u"db-0"_s << QStringList{} << QStringList{u"/bin/bash"_s}
                                      << QStringList{u"/bin/bash"_s} << u"kubectl_exec_started"_s << QString();
        // /bin/bash is in missing.txt, so its probe exits 126 with "no such file or directory";
        // the probe of /bin/sh exits 0 and ends the search. Two probes, and the second shell is
        // chosen.
        QTest::newRow("only sh") << u"db-0"_s << QStringList{u"/bin/bash"_s}
                                 << QStringList{u"/bin/bash"_s, u"/bin/sh"_s} << QStringList{u"/bin/sh"_s}
                                 << u"kubectl_exec_started"_s << QString();
        // `probed` holds just the program after "--", while `chosen` is the whole command: busybox
        // is found by its own name but launched as "busybox sh".
        QTest::newRow("only busybox")
            << u"db-0"_s << QStringList{u"/bin/bash"_s, u"/bin/sh"_s, u"/bin/ash"_s}
            << QStringList{u"/bin/bash"_s, u"/bin/sh"_s, u"/bin/ash"_s, u"busybox"_s}
            << QStringList{u"busybox"_s, u"sh"_s} << u"kubectl_exec_started"_s << QString();
        // All four candidates fail as missing, so the search runs out and the error is the
        // service's own text, not kubectl's.
        QTest::newRow("no shell at all")
            << u"db-0"_s << QStringList{u"/bin/bash"_s, u"/bin/sh"_s, u"/bin/ash"_s, u"busybox"_s}
            << QStringList{u"/bin/bash"_s, u"/bin/sh"_s, u"/bin/ash"_s, u"busybox"_s} << QStringList{}
            << u"kubectl_exec_started"_s << u"No interactive shell found in container"_s;
        // "not found" in kubectl's text is not a missing shell.
        QTest::newRow("no such pod") << u"ghost"_s << QStringList{} << QStringList{u"/bin/bash"_s} << QStringList{}
                                     << u"kubectl_exec_started"_s
                                     << u"Error from server (NotFound): pods \"ghost\" not found"_s;
    }
    void automaticShell()
    {
        QFETCH(QString, pod);
        QFETCH(QStringList, missing);
        QFETCH(QStringList, probed);
        QFETCH(QStringList, chosen);
        QFETCH(QString, auditAction);
        QFETCH(QString, error);
        ExecWorld w;
        // Must come before the request, since the stub reads the file at every probe.
        w.setMissing(missing);
        const K8sExecResult launch = w.open(w.request(pod));
        QStringList shells;
        for (const QString &call : normalised(w)) {
            const QStringList parts = call.split(u'|');
            QVERIFY2(!parts.contains(u"-it"_s), qPrintable(call)); // probes run without a terminal
            // Takes the word after "--". In the bash probe "--" is part 6, counting from 0, so
            // part 7, "/bin/bash", is kept.
            shells << parts.at(parts.indexOf(u"--"_s) + 1);
        }
        QCOMPARE(shells, probed);
        // The full line is compared for db-0 alone, because probe() has that pod's name built in.
        if (pod == u"db-0"_s)
            QCOMPARE(normalised(w).first(), probe(u"/bin/bash"_s));
        const AuditEvent event = w.written.events().last();
        QCOMPARE(event.action, auditAction);
        if (chosen.isEmpty()) {
            // QVERIFY leaves the slot when it fails, so error() below is read just when there is
            // no launch.
            QVERIFY(!launch);
            QCOMPARE(launch.error().description(), error);
            QCOMPARE(event.result, AuditResult::failure);
            QCOMPARE(event.severity, AuditSeverity::warning);
            // The two failures are told apart in the audit: running out of shells has a message of
            // its own, while another failure carries kubectl's text as its errorMessage.
            if (error == u"No interactive shell found in container"_s)
                QCOMPARE(event.message, u"Exec failed — no interactive shell found in shop/db-0"_s);
            else
                QCOMPARE(event.errorMessage, std::optional<QString>(error));
            return;
        }
        QVERIFY(launch);
        QCOMPARE(launch->command, chosen);
        // The chosen shell has to appear both in the launch's command and as the tail of the
        // arguments the tab will run.
        QCOMPARE(launch->arguments.mid(launch->arguments.indexOf(u"--"_s) + 1), chosen);
        QVERIFY(launch->arguments.contains(u"-it"_s));
        QCOMPARE(event.result, AuditResult::started);
    }

    // Names that could pass for options are refused before anything runs.
    void unsafeNamesRunNothing()
    {
        // kubectl would read "--as=admin" as its option to impersonate a user. The request has no
        // command, so an empty call list also shows that the name is checked before the first
        // shell probe; the refusal is still audited.
        ExecWorld w;
        const K8sExecResult launch = w.open(w.request(u"--as=admin"_s));
        QVERIFY(!launch);
        QVERIFY(launch.error().description().contains(u"pod"_s));
        QVERIFY(w.calls().isEmpty());
        QCOMPARE(w.written.events().last().result, AuditResult::failure);
    }

    void disconnectedClusterSaysSo()
    {
        ExecWorld w;
        // The cluster is still saved, but its client lookup now gives null, and the request ends
        // before a shell is probed.
        w.connected = false;
        const K8sExecResult launch = w.open(w.request());
        QCOMPARE(launch.error().kind, K8sActionError::Kind::notConnected);
        QVERIFY(w.calls().isEmpty());
    }

    // A shell in a PROD pod asks for the operator's authentication first; a refusal runs
    // nothing and is audited as denied.
    void prodShellPassesTheGate()
    {
        ExecWorld w(EnvironmentID::prod);
        w.gate.result = LocalAuthResult::Refused;
        // This request has no command and would normally start with a probe. No calls means the
        // gate is asked before even that.
        const K8sExecResult denied = w.open(w.request());
        QCOMPARE(denied.error().kind, K8sActionError::Kind::prodDenied);
        QCOMPARE(w.gate.reasons, QStringList{u"Open a shell in Pod 'shop/db-0' on PROD cluster 'shop east'"_s});
        QVERIFY(w.calls().isEmpty());
        QCOMPARE(w.written.events().last().action, u"kubectl_exec_started"_s);
        QCOMPARE(w.written.events().last().result, AuditResult::denied);

        w.gate.result = LocalAuthResult::Allowed;
        QVERIFY(w.open(w.request()));
        // One reason from the refused attempt and one from the allowed one: the second request
        // asks again instead of reusing the first answer.
        QCOMPARE(w.gate.reasons.size(), 2);
    }

    // The Shell of the pod and node inspectors runs `kubectl debug`, which adds a container to
    // the pod (or a pod to the node) for good: it is confirmed first, saying so, typed on
    // STAGING and PROD, gated on PROD and audited; only then does kubectl run, as the stub
    // records. The terminal tab carries the cluster's environment.
    void debugShellAsksFirst_data()
    {
        // The last column has two uses: a text starting with "debug" is the exact kubectl call of
        // an accepted launch, and anything else names the error expected.
        QTest::addColumn<EnvironmentID>("environment");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("gateAllows");
        QTest::addColumn<QString>("outcome"); // the error's kind, or the kubectl call
        const QString pod = u"debug|-it|--kubeconfig=<snap>|--context=shop east|--namespace=shop|db-0|--image=busybox"_s;
        // Nodes do not belong to a namespace, so this call has no --namespace and names its target
        // as "node/worker-1".
        const QString node = u"debug|-it|--kubeconfig=<snap>|--context=shop east|node/worker-1|--image=busybox"_s;
        QTest::newRow("DEV pod, confirmed") << EnvironmentID::dev << "Pod" << true << true << pod;
        QTest::newRow("DEV pod, declined") << EnvironmentID::dev << "Pod" << false << true << "notConfirmed";
        QTest::newRow("STAGING node, confirmed") << EnvironmentID::staging << "Node" << true << true << node;
        // Confirmed yet refused by the gate: the operator answers the confirmation as well as the
        // authentication, and either one can stop the launch.
        QTest::newRow("PROD pod, gate refuses") << EnvironmentID::prod << "Pod" << true << false << "prodDenied";
        QTest::newRow("PROD pod, gate allows") << EnvironmentID::prod << "Pod" << true << true << pod;
    }
    void debugShellAsksFirst()
    {
        QFETCH(EnvironmentID, environment);
        QFETCH(QString, kind);
        QFETCH(bool, confirm);
        QFETCH(bool, gateAllows);
        QFETCH(QString, outcome);
        ExecWorld w(environment);
        w.confirmAnswer = confirm;
        w.gate.result = gateAllows ? LocalAuthResult::Allowed : LocalAuthResult::Refused;
        const bool node = kind == u"Node";
        // A node target leaves the namespace empty, matching the call without --namespace.
        const K8sActionTarget target{w.record.id, kind, node ? QString() : u"shop"_s, node ? u"worker-1"_s : u"db-0"_s};
        const K8sExecResult launch = QCoro::waitFor(w.service.openDebugShell(target));

        QCOMPARE(w.asked.size(), 1);
        const SafeguardConfirmation &asked = w.asked.first();
        QCOMPARE(asked.title, node ? u"Debug Node \"worker-1\"?"_s : u"Debug Pod \"db-0\"?"_s);
        QVERIFY2(asked.message.contains(node ? u"A debug pod (image busybox) will be created on node \"worker-1\""_s
                                             : u"A debug container (image busybox) will be added to pod \"shop/db-0\""_s),
                 qPrintable(asked.message));
        QCOMPARE(asked.buttonTitle, node ? u"Create Debug Pod"_s : u"Add Debug Container"_s);
        // The phrase to type is the environment's display name, present just for protected
        // environments; on DEV the confirmation needs no typing.
        QCOMPARE(asked.phrase, isProtected(environment) ? std::optional(displayName(environment)) : std::nullopt);
        // Only PROD reaches the gate. The declined DEV row would be allowed by it, but it is never
        // asked.
        QCOMPARE(w.gate.reasons.size(), environment == EnvironmentID::prod ? 1 : 0);
        const AuditEvent event = w.written.events().last();
        // The action is "kubectl_debug_started" even when nothing starts; the result tells the
        // outcomes apart as started, cancelled or denied.
        QCOMPARE(event.action, u"kubectl_debug_started"_s);
        QCOMPARE(event.environment, std::optional(displayName(environment)));
        if (!outcome.startsWith(u"debug"_s)) {
            QVERIFY(!launch);
            QCOMPARE(launch.error().kind,
                     outcome == u"notConfirmed"_s ? K8sActionError::Kind::notConfirmed : K8sActionError::Kind::prodDenied);
            QCOMPARE(event.result, outcome == u"notConfirmed"_s ? AuditResult::cancelled : AuditResult::denied);
            QVERIFY(w.calls().isEmpty());
            return;
        }
        QVERIFY(launch);
        QCOMPARE(event.result, AuditResult::started);
        QCOMPARE(launch->environment, environment);
        QCOMPARE(launch->title, node ? u"node: worker-1"_s : u"exec: db-0"_s);
        QVERIFY(w.calls().isEmpty()); // nothing ran before the tab runs it
        // Plays the part of the terminal tab by running the returned launch. These worlds have no
        // missing.txt, so the stub exits 0 and leaves exactly one recorded line to compare with
        // the outcome.
        const ProgramResult ran = runProgram(launch->program, launch->arguments);
        QVERIFY2(ran.ok(), qPrintable(ran.describe()));
        QCOMPARE(normalised(w), QStringList{outcome});
    }

    void endIsAudited_data()
    {
        QTest::addColumn<std::optional<int>>("exitCode");
        QTest::addColumn<AuditResult>("result");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::newRow("exit 0") << std::optional<int>(0) << AuditResult::success << std::optional<QString>();
        QTest::newRow("exit 1") << std::optional<int>(1) << AuditResult::failure
                                << std::optional<QString>(u"kubectl exit 1"_s);
        // An empty optional, not 0, means the process had no exit code because a signal ended it;
        // it is audited as a failure with its own text.
        QTest::newRow("signal") << std::optional<int>() << AuditResult::failure
                                << std::optional<QString>(u"kubectl was ended by a signal"_s);
    }
    void endIsAudited()
    {
        QFETCH(std::optional<int>, exitCode);
        QFETCH(AuditResult, result);
        QFETCH(std::optional<QString>, error);
        ExecWorld w;
        const K8sExecRequest request = w.request();
        // No shell was opened in this world: the closing event is built from the request, the
        // launch and the exit code passed in, with no earlier openExec needed.
        w.service.execEnded(request, K8sExecLaunch{{}, {}, {u"/bin/sh"_s}, {}, EnvironmentID::dev, {}}, exitCode);
        const AuditEvent event = w.written.events().last();
        QCOMPARE(event.action, u"kubectl_exec_closed"_s);
        QCOMPARE(event.result, result);
        QCOMPARE(event.errorMessage, error);
        QCOMPARE(event.message, u"Closed exec shell in shop/db-0"_s);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output included below is needed to define
// its meta-object and make the slots callable by name.
OBRE_TEST(K8sExecLaunchTest)
#include "K8sExecLaunchTest.moc"
