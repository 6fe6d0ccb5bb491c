/*
 * Checks how an ingress backend becomes a service, port and path to forward to. Each test decodes
 * an ingress from JSON, resolves it through a client on the test server and compares the target or
 * the error; the first also counts the requests made.
 */
#include "KubernetesClientFixture.h"
#include "TestRegistry.h"
#include "kubernetes/client/IngressForwardLookup.h"
#include "kubernetes/models/KubeList.h"

#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// service is put between quotes, but port is pasted in as raw JSON, so it must be a whole object
// such as {"number":81}.
kube::Ingress ingressTo(const QByteArray &service, const QByteArray &port)
{
    auto decoded = kube::decodeObject<kube::Ingress>(
        R"({"metadata":{"name":"shop-web","namespace":"shop"},"spec":{"rules":[{"host":"shop.lab","http":{"paths":[)"
        R"({"path":"/app","backend":{"service":{"name":")"
        + service + R"(","port":)" + port + "}}}]}}]}}");
    // QVERIFY returns without a value and cannot be used in a function that returns one.
    if (!decoded)
        qFatal("fixture does not decode: %s", qPrintable(decoded.error().description()));
    return *decoded;
}

} // namespace

// An ingress's forward target read through the cluster's client.
class IngressForwardLookupTest : public QObject {
    Q_OBJECT

private slots:
    void namedPortIsReadOnceFromTheService()
    {
        K8sServerFixture fixture;
        auto client = fixture.client();
        // The wanted port is second on purpose of the check: taking the first would give 9090
        // instead of 8080.
        const QByteArray service =
            R"({"apiVersion":"v1","kind":"Service","metadata":{"name":"storefront","namespace":"shop"},)"
            R"("spec":{"ports":[{"name":"metrics","port":9090},{"name":"http","port":8080}]}})";
        QVERIFY(run(client->send("POST", QStringLiteral("/api/v1/namespaces/shop/services"), service)));

        // Counted after the POST, so only the lookup's own requests are compared.
        const qsizetype before = fixture.server.http().requests().size();
        const auto target = run(resolveIngressForwardTarget(ingressTo("storefront", R"({"name":"http"})"), *client));
        QVERIFY2(target, qPrintable(target ? QString() : target.error().description()));
        QCOMPARE(target->serviceName, QStringLiteral("storefront"));
        QCOMPARE(target->servicePort, 8080);
        QCOMPARE(target->path, QStringLiteral("/app"));
        // Made from the ingress name shop-web.
        QCOMPARE(target->displayName, QStringLiteral("Shop WEB"));
        const QList<HttpRequest> requests = fixture.server.http().requests().mid(before);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().path, QStringLiteral("/api/v1/namespaces/shop/services/storefront"));

        // A number on the backend needs no read.
        const auto numbered = run(resolveIngressForwardTarget(ingressTo("storefront", R"({"number":81})"), *client));
        QVERIFY(numbered);
        QCOMPARE(numbered->servicePort, 81);
        QCOMPARE(fixture.server.http().requests().size(), before + 1);
    }

    // A Service the cluster lacks fails with the read's own error text.
    void failedReadIsTheError()
    {
        K8sServerFixture fixture;
        auto client = fixture.client();
        // The port is named, which forces the read; a number would have resolved without one.
        const auto target = run(resolveIngressForwardTarget(ingressTo("gone", R"({"name":"http"})"), *client));
        QVERIFY(!target);
        QCOMPARE(target.error().description(),
                 QStringLiteral("Could not resolve ingress backend: Not found: /api/v1/namespaces/shop/services/gone"));
    }
};

OBRE_TEST(IngressForwardLookupTest)

#include "IngressForwardLookupTest.moc"
