#include "kubernetes/connection/KubeconfigContexts.h"
#include "TestRegistry.h"

#include <QTest>

using namespace obre;

namespace {

const char *const importFixture = R"(apiVersion: v1
kind: Config
current-context: staging
clusters:
- name: c1
  cluster:
    server: https://127.0.0.1:6443
- name: c2
  cluster:
    server: https://127.0.0.1:7443
contexts:
- name: dev
  context:
    cluster: c1
    user: u1
    namespace: apps
- name: staging
  context:
    cluster: c2
    user: eks
users:
- name: u1
  user:
    token: abc
- name: eks
  user:
    exec:
      apiVersion: client.authentication.k8s.io/v1beta1
      command: aws
      args: [eks, get-token, --cluster-name, "my cluster"]
)";

} // namespace

// Which contexts a kubeconfig offers and which one is preselected.
class KubeconfigContextsTest : public QObject {
    Q_OBJECT
private slots:
    void detection_data()
    {
        QTest::addColumn<QString>("yaml");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("current");
        QTest::newRow("parsed") << QString::fromUtf8(importFixture) << QStringList{"dev", "staging"} << "staging";
        QTest::newRow("empty") << QString() << QStringList{} << QString();
        // Not YAML the parser takes: the line scan reads the contexts list only.
        QTest::newRow("scanned") << QStringLiteral("current-context: \"b\"\nclusters:\n- name: not-a-context\n"
                                                   "contexts:\n- name: 'a'\n  context:\n    namespace: x\n"
                                                   "    name: deep\n- name: b\nusers:\n- name: u\n\t: [\n")
                                 << QStringList{"a", "deep", "b"} << "b";
        QTest::newRow("scan keeps duplicates and a later empty current")
            << QStringLiteral("current-context: a\ncontexts:\n- name: a\n- name: a\ncurrent-context:\n: {\n")
            << QStringList{"a", "a"} << QString();
        // Only a top-level line that is exactly "contexts:" (blanks aside) opens the list.
        QTest::newRow("scan: contexts: [] opens nothing")
            << QStringLiteral("contexts: []\n- name: a\n  name: b\n\t: [\n") << QStringList{} << QString();
        QTest::newRow("scan: an indented contexts: opens nothing")
            << QStringLiteral("clusters:\n  contexts:\n  - name: a\n\t: [\n") << QStringList{} << QString();
        QTest::newRow("scan: a CR keeps contexts: from opening")
            << QStringLiteral("contexts:\r\n- name: a\r\n\t: [\n") << QStringList{} << QString();
        QTest::newRow("scan: trailing blanks still open")
            << QStringLiteral("contexts: \t\n- name: a\n\t: [\n") << QStringList{"a"} << QString();
        QTest::newRow("scan: no-break and ideographic spaces are blanks too")
            << QStringLiteral("contexts:\u00A0\n- name:\u3000a\u00A0\ncurrent-context: b\u00A0\n\t: [\n")
            << QStringList{"a"} << "b";
        // A comment, even at column 0, neither ends the list nor names a context.
        QTest::newRow("scan: comments inside the list")
            << QStringLiteral("contexts:\n# first the lab\n- name: a\n  # name: hidden\n- name: b\n\t: [\n")
            << QStringList{"a", "b"} << QString();
    }
    void detection()
    {
        QFETCH(QString, yaml);
        const DetectedKubeContexts detected = detectKubeContexts(yaml);
        QTEST(detected.names, "names");
        QTEST(detected.current, "current");
    }

    void choice()
    {
        const DetectedKubeContexts detected{{"a", "b"}, "b"};
        QCOMPARE(chooseKubeContext("a", detected), QString("a"));
        QCOMPARE(chooseKubeContext("gone", detected), QString("b"));
        QCOMPARE(chooseKubeContext({}, DetectedKubeContexts{{"a", "b"}, {}}), QString("a"));
        QCOMPARE(chooseKubeContext({}, DetectedKubeContexts{{}, "named-only"}), QString("named-only"));
        QCOMPARE(chooseKubeContext("x", DetectedKubeContexts{}), QString());
    }

    // A context the reader read without a name is not offered; the current context is taken
    // as written, even when it names no listed context.
    void parsedContextsWithoutANameAreLeftOut()
    {
        KubeConfig config;
        config.contexts = {KubeNamedContext{QString(), {}}, KubeNamedContext{QStringLiteral("b"), {}}};
        config.currentContext = QStringLiteral("gone");
        const DetectedKubeContexts detected = detectedContextsOf(config);
        QCOMPARE(detected.names, QStringList{"b"});
        QCOMPARE(detected.current, QString("gone"));
        QCOMPARE(chooseKubeContext({}, detected), QString("gone"));
    }

    void execPluginIsNamedForItsContextOnly()
    {
        const QString yaml = QString::fromUtf8(importFixture);
        QVERIFY(!execPluginFor(yaml, "dev"));
        const auto exec = execPluginFor(yaml, "staging");
        QVERIFY(exec);
        QCOMPARE(execPluginCommandLine(*exec), QString("aws eks get-token --cluster-name 'my cluster'"));
        QVERIFY(execPluginFor(yaml, {})); // the current context
    }

};

OBRE_TEST(KubeconfigContextsTest)
#include "KubeconfigContextsTest.moc"
