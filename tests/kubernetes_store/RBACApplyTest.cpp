/*
 * Runs manifests through RBACCreationService::apply against a local Kubernetes test server and
 * checks the answer from three sides: the text or error returned, the write requests the server
 * logged, and the audit event. Tests of the whole path build an RBACFixture, which writes a
 * kubeconfig for that server and lends the service its audit log, policy and authenticator. The
 * table of kubectl outputs goes round the fixture and gives runKubectlApply a shell script in
 * kubectl's place.
 */
#include "TestRegistry.h"

#include "../kubernetes_client/KubernetesClientFixture.h"
#include "kubernetes/runtime/RBACCreationService.h"
#include "logging/AuditLogStore.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "security/SecurityPolicy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// Answers at once and counts the questions, so a test can show that the user was asked as well as
// that nobody was.
class ScriptedAuthenticator final : public LocalAuthenticator {
public:
    // Read at each call: a test may change it between two applies on one fixture.
    LocalAuthResult answer = LocalAuthResult::Allowed;
    int asked = 0;
    QCoro::Task<LocalAuthResult> authenticate(QString) override
    {
        ++asked;
        co_return answer;
    }
};

// The manifest names its own namespace, so the role is looked up under "shop" although the cluster
// record names none.
const QByteArray roleManifest = R"(apiVersion: rbac.authorization.k8s.io/v1
kind: Role
metadata:
  name: pod-reader
  namespace: shop
rules:
- apiGroups: [""]
  resources: ["pods"]
  verbs: ["get", "list"]
)";

// The order of the members matters: defaults and snapshot take their paths from dir, and audit and
// policy take defaults. C++ initialises them as declared, so a member moved above what it uses
// would read an unconstructed object.
struct RBACFixture {
    K8sServerFixture server;
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    AuditLogStore audit{std::nullopt, defaults};
    SecurityPolicy policy{defaults};
    ScriptedAuthenticator authenticator;
    KubernetesClusterRecord record;
    QString snapshot = dir.filePath(QStringLiteral("snapshot.json"));

    RBACFixture()
    {
        // Has to equal a context name in the file below. "shop-cluster" leads to the user "user",
        // while the file's current "other" leads to "nobody", who carries a different token.
        record.contextName = QStringLiteral("shop-cluster");
        // Two contexts: the apply must pick its own even though the file names another current.
        const QJsonObject config{
            {"apiVersion", "v1"},
            {"kind", "Config"},
            {"clusters",
             QJsonArray{QJsonObject{
                 {"name", "test"},
                 {"cluster",
                  QJsonObject{{"server", server.server.baseUrl().toString()},
                              {"certificate-authority-data",
                               QString::fromLatin1(readBytes(k8sCertificates().caCertificatePath()).toBase64())}}}}}},
            {"users",
             QJsonArray{QJsonObject{{"name", "user"}, {"user", QJsonObject{{"token", "static-token"}}}},
                        QJsonObject{{"name", "nobody"}, {"user", QJsonObject{{"token", "wrong"}}}}}},
            {"contexts",
             QJsonArray{
                 QJsonObject{{"name", "shop-cluster"}, {"context", QJsonObject{{"cluster", "test"}, {"user", "user"}}}},
                 QJsonObject{{"name", "other"}, {"context", QJsonObject{{"cluster", "test"}, {"user", "nobody"}}}}}},
            {"current-context", "other"}};
        // The file closes as the constructor ends, so its content is on disk before a test starts
        // kubectl.
        QFile file(snapshot);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(config).toJson());
    }

    // The pointers and the captured `this` all lead back into the fixture, so it must stay where
    // it is and outlive the apply.
    RBACCreationService::Services services()
    {
        RBACCreationService::Services s;
        s.audit = &audit;
        s.policy = &policy;
        s.authenticator = &authenticator;
        // The id is ignored: any record gets the same snapshot.
        s.kubeconfigPath = [this](const QUuid &) { return snapshot; };
        return s;
    }
    // The list must not be empty, so call this only after an apply that has been logged.
    const AuditEvent &lastAudit() const { return audit.recentEvents().first(); }
};

} // namespace

class RBACApplyTest : public QObject {
    Q_OBJECT

private slots:
    void appliesWithTheRealKubectlAndItsContext()
    {
        RBACFixture f;
        const RBACApplyResult result =
            run(RBACCreationService::apply(QString::fromUtf8(roleManifest), f.record, f.services()));
        QVERIFY2(result.text, qPrintable(result.error.value_or(QString())));
        QVERIFY(result.text->contains(QStringLiteral("pod-reader")));
        QVERIFY(f.server.server.object(QStringLiteral("roles.rbac.authorization.k8s.io"), QStringLiteral("shop"),
                                       QStringLiteral("pod-reader")));
        // kubectl apply creates an object the server does not have yet with a POST to the
        // collection. Other writes may be logged too, so one match is enough.
        const auto writes = f.server.server.writes;
        QVERIFY(std::ranges::any_of(writes, [](const auto &w) {
            return w.method == "POST"
                && w.path == QStringLiteral("/apis/rbac.authorization.k8s.io/v1/namespaces/shop/roles");
        }));
        QCOMPARE(f.authenticator.asked, 0); // not a PROD cluster
        QCOMPARE(f.lastAudit().action, "kubernetes.rbac.applied");
        QCOMPARE(f.lastAudit().result, AuditResult::success);
    }

    // The bracket is never closed, so the manifest is not YAML. The error is checked for being
    // non-empty first, because an empty text would equal its trimmed self as well.
    void kubectlErrorsComeBackTrimmed()
    {
        RBACFixture f;
        const RBACApplyResult result =
            run(RBACCreationService::apply(QStringLiteral("kind: [broken"), f.record, f.services()));
        QVERIFY(result.error && !result.error->isEmpty());
        QCOMPARE(*result.error, result.error->trimmed());
        QCOMPARE(f.lastAudit().result, AuditResult::failure);
    }

    void prodAsksFirstAndARefusalRunsNothing()
    {
        RBACFixture f;
        f.record.environmentId = EnvironmentID::prod;
        f.authenticator.answer = LocalAuthResult::Cancelled;
        const RBACApplyResult refused =
            run(RBACCreationService::apply(QString::fromUtf8(roleManifest), f.record, f.services()));
        QCOMPARE(refused.error, QStringLiteral("PROD authentication required"));
        QCOMPARE(f.authenticator.asked, 1);
        // Has to stand before the second apply, which does write.
        QVERIFY(f.server.server.writes.isEmpty());
        QCOMPARE(f.lastAudit().result, AuditResult::denied);
        QCOMPARE(f.lastAudit().environment, QStringLiteral("prod"));

        // The same fixture again: an earlier refusal must not stick to the cluster.
        f.authenticator.answer = LocalAuthResult::Allowed;
        const RBACApplyResult allowed =
            run(RBACCreationService::apply(QString::fromUtf8(roleManifest), f.record, f.services()));
        QVERIFY2(allowed.text, qPrintable(allowed.error.value_or(QString())));
    }

    // What kubectl printed becomes the answer: its first non-empty output line, "applied"
    // without one, its trimmed error, or its exit status when it said nothing.
    void kubectlOutputBecomesTheAnswer_data()
    {
        // An empty text or error column stands for a value that is not set, as the test reads both
        // through value_or.
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // The lines are "", "", "role/a created" and "role/b created"; the third is the first with
        // content and wins.
        QTest::newRow("first line of two") << QByteArray("printf '\\n\\nrole/a created\\nrole/b created\\n'")
                                           << "role/a created" << QString();
        // Only an empty line is passed over: one of blanks is a line like any other.
        QTest::newRow("blank line is a line") << QByteArray("printf '\\n  \\nrole/a created\\n'") << "  "
                                              << QString();
        QTest::newRow("no output") << QByteArray("exit 0") << "applied" << QString();
        // The octal bytes are FF and FE, which no UTF-8 text contains. The output counts as none,
        // and exit status 0 makes the answer "applied".
        QTest::newRow("not UTF-8") << QByteArray("printf '\\377\\376\\n'") << "applied" << QString();
        QTest::newRow("error between blanks") << QByteArray("printf '  error: bad manifest \\n' >&2; exit 1")
                                              << QString() << "error: bad manifest";
        // The error trims to nothing, so the exit status 1 is put into words instead.
        QTest::newRow("blank error") << QByteArray("printf '  \\n' >&2; exit 1") << QString() << "kubectl exited 1";
    }

    void kubectlOutputBecomesTheAnswer()
    {
        QFETCH(QByteArray, script);
        const QString path = makeTestFolder("kubectl") + "/kubectl";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The cat reads the manifest to its end first; a script that exited without reading could
        // break the pipe while it is still being written.
        file.write("#!/bin/bash\ncat > /dev/null\n" + script + "\n");
        // Closed before it is run: the script must be flushed, and Linux refuses to execute a file
        // that is open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const RBACApplyResult result =
            RBACCreationService::runKubectlApply(path, {"apply", "-f", "-"}, roleManifest);
        QTEST(result.text.value_or(QString()), "text");
        QTEST(result.error.value_or(QString()), "error");
    }

    void missingKubectlIsSaid()
    {
        RBACFixture f;
        auto services = f.services();
        // Only this copy of the services changes; an empty optional plays a lookup that found no
        // kubectl.
        services.kubectlPath = [] { return std::optional<QString>(); };
        const RBACApplyResult result =
            run(RBACCreationService::apply(QString::fromUtf8(roleManifest), f.record, services));
        QCOMPARE(result.error, QStringLiteral("kubectl not found in PATH"));
    }

    // A cluster whose snapshot file was never written (or is gone) gets kubectl's own word on
    // it; without any place for a snapshot nothing runs.
    void missingKubeconfigIsKubectlsToSay()
    {
        RBACFixture f;
        QVERIFY(QFile::remove(f.snapshot));
        const RBACApplyResult result =
            run(RBACCreationService::apply(QString::fromUtf8(roleManifest), f.record, f.services()));
        QVERIFY(result.error);
        QVERIFY2(result.error->contains(f.snapshot), qPrintable(*result.error));
        QVERIFY(f.server.server.writes.isEmpty());
        QCOMPARE(f.lastAudit().result, AuditResult::failure);
        QCOMPARE(f.lastAudit().errorMessage, result.error);

        RBACCreationService::Services nowhere = f.services();
        // An empty path differs from the path of an absent file above: here the service itself
        // refuses, with its own text.
        nowhere.kubeconfigPath = [](const QUuid &) { return QString(); };
        const RBACApplyResult refused =
            run(RBACCreationService::apply(QString::fromUtf8(roleManifest), f.record, nowhere));
        QCOMPARE(refused.error, QStringLiteral("kubeconfig missing for this cluster"));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included after it.
OBRE_TEST(RBACApplyTest)
#include "RBACApplyTest.moc"
