/*
 * Checks how saved port forwards are read and written, and how an ingress is turned into something
 * that can be forwarded to. The forward tests start from one saved JSON object, alter single keys
 * and compare what the list reader keeps and skips. The ingress tests follow the planning path: a
 * backend is resolved from the rules, a plan then yields a finished target, an error or a service
 * lookup, and a lookup is completed with the service's ports. Data rows carry the edge cases, and
 * small helpers build the JSON around the value under test.
 */
#include "DiagnosticCapture.h"
#include "KubeFixtures.h"
#include "TestRegistry.h"
#include "kubernetes/models/IngressForward.h"
#include "kubernetes/models/KubernetesPortForward.h"

#include <QJsonDocument>
#include <QTest>

using namespace obre;
using namespace obre::kube;
using fixtures::read;

namespace {

// The date counts seconds from the start of 2001 in UTC: 756864000 / 86400 is 8760 days, which
// lands on 2024-12-26, and the .5 becomes 500 ms. One half is exact in a double, so the round trip
// can compare for equality.
const char *const savedForward =
    R"({"id":"6F1C6C1E-2B63-4E0B-9D43-6A0E2B9D7C11","clusterId":"0B2C9E55-7E7A-4E43-8F4D-1E3E1F0A9B22",
    "clusterName":"prod","namespace":"shop","targetKind":"service","targetName":"frontend","localPort":8080,
    "remotePort":80,"label":"web","createdAt":756864000.5,"isRunning":false})";

QJsonObject forwardObject()
{
    return QJsonDocument::fromJson(savedForward).object();
}

std::expected<PortForwardList, json::DecodeError> readList(const QJsonArray &array)
{
    // The list returned from here outlives this document, so the tests that go on reading its
    // forwards rely on them owning their values.
    const auto document = json::Document::fromQt(array);
    return readPortForwards(document.root());
}

// Builds an ingress whose backend port has only a name, which makes planning ask for a service
// lookup. Both arguments are spliced in as they stand: tls must be valid JSON, and portName must
// hold nothing that needs escaping, such as a quote. The host, path and names set here are the
// values that portResolution and planning expect back.
Ingress ingressWithPortName(const QString &portName, const QByteArray &tls = "null")
{
    return read<Ingress>(R"({"metadata":{"name":"argo_cd-server","namespace":"tools"},"spec":{"tls":)" + tls
                         + R"(,"rules":[{"host":"argo.example","http":{"paths":[{"path":"/ui","backend":{"service":
                         {"name":"argocd","port":{"name":")"
                         + portName.toUtf8() + R"("}}}}]}}]}})");
}

// Takes the ports as raw JSON, so a row can pass null as well as an empty array.
Service serviceWithPorts(const QByteArray &ports)
{
    return read<Service>(R"({"spec":{"ports":)" + ports + "}}");
}

} // namespace

// Qt Test runs each private slot as a test, except init, cleanup and the slots ending in _data,
// which supply the rows for the slot they are named after. init and cleanup surround every row,
// not just every slot.
class KubernetesForwardsTest : public QObject {
    Q_OBJECT

    std::optional<test::DiagnosticCapture> m_capture;

private slots:
    // A new capture for every row keeps diagnostics from one row out of the next;
    // oneBadForwardIsSkipped counts on finding exactly one line.
    void init() { m_capture.emplace(); }
    void cleanup() { m_capture.reset(); }

    void savedForwardRoundTrips()
    {
        const auto document = json::Document::fromQt(forwardObject());
        const auto forward = json::decode<KubernetesPortForward>(document.root());
        QVERIFY2(forward, qPrintable(forward ? QString() : forward.error().description()));
        QCOMPARE(forward->namespaceName, "shop");
        QCOMPARE(forward->createdAt, QDateTime(QDate(2024, 12, 26), QTime(0, 0, 0, 500), Qt::UTC));
        QCOMPARE(forward->summaryText(), "web :8080 → frontend:80");
        QCOMPARE(forward->toJson(), forwardObject());

        // An empty label leaves its separating space in place, so the summary begins with a blank.
        auto unlabelled = *forward;
        unlabelled.label.clear();
        QVERIFY(unlabelled.summaryText().startsWith(" :8080"));

        // Equality does not look at localPort but does depend on id. The port is put back before
        // the second comparison so that the id is the only difference left.
        auto other = *forward;
        other.localPort = 9;
        QVERIFY(other == *forward);
        other.id = QUuid::createUuid();
        other.localPort = forward->localPort;
        QVERIFY(!(other == *forward));

        const auto fresh = KubernetesPortForward::make(forward->clusterId, "prod", "shop", "service", "a", 1, 2, "l");
        QVERIFY(!fresh.id.isNull());
        QVERIFY(!fresh.isRunning);
        // An hour leaves room for a slow run, while a creation time built from the wrong epoch,
        // decades in the past, would fail.
        QVERIFY(fresh.createdAt.secsTo(QDateTime::currentDateTimeUtc()) < 3600);
    }

    // Each saved forward needs every key in its type; one that does not read is left out alone.
    void oneBadForwardIsSkipped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
        QTest::newRow("no running flag") << "isRunning" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("no creation date") << "createdAt" << QJsonValue(QJsonValue::Undefined);
        // Types are not converted: a date or port given as text makes the entry unreadable, and so
        // does a null label, although an empty label is a valid value.
        QTest::newRow("date as text") << "createdAt" << QJsonValue("2025-01-01T00:00:00Z");
        QTest::newRow("port as text") << "localPort" << QJsonValue("8080");
        QTest::newRow("id not a UUID") << "id" << QJsonValue("not-a-uuid");
        QTest::newRow("null label") << "label" << QJsonValue(QJsonValue::Null);
    }

    void oneBadForwardIsSkipped()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject bad = forwardObject();
        if (value.isUndefined())
            bad.remove(key);
        else
            bad.insert(key, value);
        QJsonObject good = forwardObject();
        // A different id lets the check on forwards[1] prove that the entry after the bad one was
        // read and that the order was kept.
        good.insert("id", "2D6F0E9A-1111-4A4A-8B8B-0C0C0C0C0C0C");

        // The bad entry sits between two readable ones, so a reader that stopped at the first
        // failure would return one forward instead of two.
        const auto list = readList(QJsonArray{forwardObject(), bad, good});
        QVERIFY(list);
        QCOMPARE(list->forwards.size(), 2);
        QCOMPARE(list->skipped, 1);
        QCOMPARE(list->forwards[1].id, QUuid::fromString(QStringLiteral("2D6F0E9A-1111-4A4A-8B8B-0C0C0C0C0C0C")));
        QCOMPARE(m_capture->lines().size(), 1);
        QCOMPARE(m_capture->lines()[0].tag, "K8sState");
        QVERIFY(m_capture->lines()[0].text.contains(key));

        // An empty array is a successful read with nothing skipped, whereas a root that is not an
        // array fails as a whole instead of counting as one skipped entry.
        QVERIFY(!readList(QJsonArray()).value().skipped);
        const auto notAList = json::Document::fromQt(forwardObject());
        QVERIFY(!readPortForwards(notAList.root()));
    }

    // The all-zero UUID reads like any other, in either of a forward's two ids.
    void allZeroIdsRead()
    {
        // QUuid::fromString also returns a null id for text it cannot parse, so isNull() alone
        // cannot tell this value from a malformed one. Together with the "not-a-uuid" row, this
        // pins down that the reader separates the two.
        const QString zero = QStringLiteral("00000000-0000-0000-0000-000000000000");
        QJsonObject forward = forwardObject();
        forward.insert("id", zero);
        forward.insert("clusterId", zero);
        const auto list = readList(QJsonArray{forward});
        QVERIFY(list);
        QCOMPARE(list->skipped, 0);
        QCOMPARE(list->forwards.size(), 1);
        QVERIFY(list->forwards[0].id.isNull());
        QVERIFY(list->forwards[0].clusterId.isNull());
    }

    void backends_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("service"); // empty: none
        QTest::addColumn<QString>("namespaceName");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("port"); // -1: none

        // The search passes over a rule without http and then a path whose backend names no
        // service. Host and path both come from the entry that finally matches, giving "h" and
        // "/p".
        QTest::newRow("second rule decides") << QByteArray(R"({"metadata":{"namespace":"ns"},"spec":{"rules":[
            {"host":"skip"},{"host":"h","http":{"paths":[{"backend":{}},{"path":"/p","backend":{"service":{"name":"s","port":{"number":8080}}}}]}}]}})")
                                             << "s"
                                             << "ns"
                                             << "h"
                                             << "/p" << qint64(8080);
        // An empty path is reported unchanged here; planIngressForward is what turns it into "/".
        // A missing namespace reads as "default".
        QTest::newRow("empty path stays empty") << QByteArray(R"({"spec":{"rules":[{"http":{"paths":[
            {"path":"","backend":{"service":{"name":"s"}}}]}}]}})")
                                                << "s"
                                                << "default" << QString() << QString() << qint64(-1);
        // The default backend is used only once no rule path offers a service. It belongs to no
        // rule, so there is no host and the path is "/".
        QTest::newRow("default backend") << QByteArray(R"({"spec":{"rules":[{"http":{"paths":[]}}],
            "defaultBackend":{"service":{"name":"d","port":{"number":81}}}}})")
                                         << "d"
                                         << "default" << QString() << "/" << qint64(81);
        QTest::newRow("nothing") << QByteArray(R"({"spec":{"defaultBackend":{}}})") << QString() << "default"
                                 << QString() << "/" << qint64(-1);
    }

    void backends()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, service);
        QFETCH(QString, namespaceName);
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(qint64, port);
        const auto backend = resolveIngressBackend(read<Ingress>(json));
        QCOMPARE(backend.serviceName.value_or(QString()), service);
        QCOMPARE(backend.namespaceName, namespaceName);
        QCOMPARE(backend.host.value_or(QString()), host);
        QCOMPARE(backend.path, path);
        QCOMPARE(backend.portNumber.value_or(-1), port);
    }

    void planning()
    {
        // With a port number in the backend the plan is complete at once and no service has to be
        // read. Each std::get in this test also checks the outcome, since it throws if the plan
        // holds another alternative.
        const auto numbered = read<Ingress>(R"({"metadata":{"name":"my-app"},"spec":{"rules":[{"http":{"paths":[
            {"path":"","backend":{"service":{"name":"s","port":{"number":8080}}}}]}}]}})");
        const auto target = std::get<IngressForwardTarget>(planIngressForward(numbered));
        QCOMPARE(target.serviceName, "s");
        QCOMPARE(target.servicePort, 8080);
        QCOMPARE(target.path, "/");
        QCOMPARE(target.displayName, "MY APP");
        QVERIFY(!target.useTLS);

        const auto none = read<Ingress>(R"({"spec":{"rules":[{"http":{"paths":[{"backend":{}}]}}]}})");
        const auto error = std::get<WebUIError>(planIngressForward(none));
        QCOMPARE(error.description(), "Ingress has no backend service to forward to.");

        const auto portless = read<Ingress>(R"({"spec":{"defaultBackend":{"service":{"name":"s"}}}})");
        QCOMPARE(std::get<WebUIError>(planIngressForward(portless)).description(),
                 "Could not resolve ingress backend: no port number or name on backend");

        // The names go into the path escaped, so a name cannot lead the read elsewhere.
        const auto lookup = std::get<ServiceLookup>(planIngressForward(ingressWithPortName("http")));
        QCOMPARE(lookup.path, "/api/v1/namespaces/tools/services/argocd");
        // Once its slashes are %2F, the ".." is part of a single segment and no longer climbs the
        // path; the escaped "?" likewise keeps the service name from starting a query.
        const auto odd = read<Ingress>(R"({"metadata":{"namespace":"a/../b"},"spec":{"defaultBackend":{"service":
            {"name":"x?watch=1","port":{"name":"http"}}}}})");
        QCOMPARE(std::get<ServiceLookup>(planIngressForward(odd)).path,
                 "/api/v1/namespaces/a%2F..%2Fb/services/x%3Fwatch%3D1");
    }

    // The port a name resolves to, or why it does not.
    void portResolution_data()
    {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QByteArray>("tls");
        QTest::addColumn<QByteArray>("ports");
        QTest::addColumn<qint64>("port"); // -1: an error
        QTest::addColumn<QString>("error");

        QTest::newRow("second port by name")
            << "http" << QByteArray("null")
            << QByteArray(R"([{"name":"metrics","port":9090},{"name":"http","port":80}])") << qint64(80) << QString();
        QTest::newRow("no such name falls back to the first port")
            << "https" << QByteArray("null")
            << QByteArray(R"([{"name":"metrics","port":9090},{"name":"http","port":80}])") << qint64(9090)
            << QString();
        // A match by name counts only if that entry has a number. Here "http" has none, so the
        // first entry's port 1 is used.
        QTest::newRow("named port without a number falls back to the first port")
            << "http" << QByteArray("null") << QByteArray(R"([{"port":1},{"name":"http"}])") << qint64(1)
            << QString();
        QTest::newRow("names compare exactly")
            << "HTTP" << QByteArray("null") << QByteArray(R"([{"name":"web","port":81},{"name":"http","port":80}])")
            << qint64(81) << QString();
        // The fallback looks at the first entry alone: 80 is present in the second one but is not
        // picked, and the result is an error.
        QTest::newRow("first port without a number, no name matches")
            << "https" << QByteArray("null") << QByteArray(R"([{"name":"metrics"},{"name":"http","port":80}])")
            << qint64(-1) << "Could not resolve ingress backend: service argocd has no ports";
        // With no ports listed, the scheme decides: 443 if a TLS entry covers the rule's host
        // argo.example, otherwise 80. A null list is treated like an empty one.
        QTest::newRow("no ports, host under TLS")
            << "http" << QByteArray(R"([{"hosts":["argo.example"]}])") << QByteArray("[]") << qint64(443) << QString();
        QTest::newRow("no ports, host not under TLS") << "http" << QByteArray(R"([{"hosts":["other.example"]}])")
                                                      << QByteArray("null") << qint64(80) << QString();
        QTest::newRow("TLS without hosts covers every host")
            << "http" << QByteArray(R"([{"secretName":"s"}])") << QByteArray("[]") << qint64(443) << QString();
    }

    void portResolution()
    {
        QFETCH(QString, portName);
        QFETCH(QByteArray, tls);
        QFETCH(QByteArray, ports);
        QFETCH(qint64, port);
        QFETCH(QString, error);
        const Ingress ingress = ingressWithPortName(portName, tls);
        // Resolution takes two steps: the plan names the service to read and keeps the backend
        // found so far, then finishIngressForward combines that backend with the service. The test
        // hands over the service itself, so nothing is fetched.
        const auto lookup = std::get<ServiceLookup>(planIngressForward(ingress));
        const auto target = finishIngressForward(ingress, lookup.backend, serviceWithPorts(ports));
        if (port < 0) {
            QVERIFY(!target);
            QCOMPARE(target.error().description(), error);
            return;
        }
        // error() may be called only on a result without a value, so the message falls back to
        // empty text on success.
        QVERIFY2(target, qPrintable(target ? QString() : target.error().description()));
        QCOMPARE(target->servicePort, port);
        QCOMPARE(target->serviceName, "argocd");
        QCOMPARE(target->path, "/ui");
        QCOMPARE(target->displayName, "Argo CD Server");
    }

    void failedReadIsReported()
    {
        const Ingress ingress = ingressWithPortName("http");
        const auto lookup = std::get<ServiceLookup>(planIngressForward(ingress));
        // A failed read must surface as an error that carries the reader's text; it does not fall
        // back to 80 or 443 the way a service without ports does.
        const auto target =
            finishIngressForward(ingress, lookup.backend, std::unexpected(QStringLiteral("HTTP 404: not found")));
        QCOMPARE(target.error().description(), "Could not resolve ingress backend: HTTP 404: not found");
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("display");
        QTest::newRow("underscores and hyphens") << "argo_cd-server"
                                                 << "Argo CD Server";
        // Pieces of up to three characters are upper-cased whole, and from four on only the first
        // letter changes: "app" gives "APP", but "argo" gives "Argo".
        QTest::newRow("short pieces upper-cased") << "my-app"
                                                  << "MY APP";
        QTest::newRow("long pieces capitalised") << "kube-prometheus-stack"
                                                 << "Kube Prometheus Stack";
        QTest::newRow("rest kept as is") << "grafanaUI"
                                         << "GrafanaUI";
        QTest::newRow("blanks trimmed") << "\tweb-ui "
                                        << "WEB UI";
        // When trimming and splitting leave no pieces, the name comes back untouched, blanks
        // included, so the display name does not end up empty.
        QTest::newRow("spaces only") << "   "
                                     << "   ";
        QTest::newRow("dashes only") << "-_-"
                                     << "-_-";
        // The first piece is four code units but three visible characters, because the accent
        // combines with the "e". Counting code units would make it a long piece and leave "te" in
        // lower case.
        QTest::newRow("combining marks count once") << "e\u0301te-x"
                                                    << "E\u0301TE X";
    }

    void displayNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, display);
        QCOMPARE(humanizedDisplayName(name), display);
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// and its generated code compiles only where the class is visible.
OBRE_TEST(KubernetesForwardsTest)
#include "KubernetesForwardsTest.moc"
