/*
 * Drives K8sWebUIResolver with small Ingress manifests and cluster records, and checks the
 * address, the reason text and the debug lines that come out. The helpers ingress, cluster and
 * exposure build the two inputs of resolve, and a log capture set up before the call collects the
 * lines written under a tag. An absent result is an expected outcome for some inputs, and the last
 * captured line then has to say so. directRoadLines is tested apart from resolve, on a hand-filled
 * result whose reason text varies.
 */
#include "DiagnosticCapture.h"
#include "TestRegistry.h"

#include "kubernetes/models/KubeList.h"
#include "kubernetes/webui/access/K8sWebUIResolver.h"

#include <QTest>

using namespace obre;

namespace {

// Decodes a fixture and ends the whole test run if that fails, so a broken manifest cannot pass
// for an ingress that resolves to nothing.
kube::Ingress ingress(const char *json)
{
    auto decoded = kube::decodeObject<kube::Ingress>(QByteArray(json));
    if (!decoded)
        qFatal("fixture does not decode: %s", qPrintable(decoded.error().description()));
    return *decoded;
}

// The context name is set because the dump prints it as the display name when no nickname is
// given; recordAndDumps looks for kind-lab there.
KubernetesClusterRecord cluster(std::optional<IngressExposure> exposure)
{
    KubernetesClusterRecord record;
    record.contextName = QStringLiteral("kind-lab");
    record.ingressExposure = exposure;
    return record;
}

// The https port comes first. Both ports have the same type, so swapped arguments would compile
// and turn an expected https address into http.
IngressExposure exposure(std::optional<qint64> httpsPort, std::optional<qint64> httpPort,
                         std::optional<QString> hostOverride = {}, std::optional<WebUIScheme> forceScheme = {})
{
    return IngressExposure{httpsPort, httpPort, hostOverride, forceScheme};
}

// This manifest and the next differ in the tls entry alone, so a different scheme under the same
// exposure can be put down to tls.
const char *const hostWithTLS =
    R"({"metadata":{"name":"grafana"},"spec":{"tls":[{"hosts":["g.lab"]}],"rules":[{"host":"g.lab"}]}})";
const char *const hostWithoutTLS = R"({"metadata":{"name":"grafana"},"spec":{"rules":[{"host":"g.lab"}]}})";

} // namespace

class K8sWebUIResolverTest : public QObject {
    Q_OBJECT

private slots:
    void addressesAndReasons()
    {
        struct Case {
            const char *name;
            const char *ingress;
            // Plain {} leaves the record without an exposure, while exposure({}, {}, QString())
            // gives it one whose host override is present but empty.
            std::optional<IngressExposure> exposure;
            QString url;    // empty: nothing resolves
            QString reason; // the part after "host=<host> · "
        };
        // Shared reason texts for rows where tls decides the scheme and no port is configured. A
        // tls entry covers a host that it lists, and covers any host when its list is missing or
        // empty; an entry for b.lab leaves a.lab on http.
        const QString https443 = QStringLiteral("scheme=https (ingress.spec.tls inference) · port=443 (scheme default)");
        const QString http80 = QStringLiteral("scheme=http (ingress.spec.tls inference) · port=80 (scheme default)");
        // The rows fix the order of decisions. A forced scheme wins; failing that, a lone port
        // implies its scheme; with both ports or neither, tls decides. The port is then the
        // cluster's port for that scheme, or else the scheme's default, so forced http with
        // httpsPort 8443 gives 80. For the host, a filled override beats the rule, and the load
        // balancer row skips the empty entry and takes lb.cloud ahead of the later ip.
        const Case cases[] = {
            {"empty override falls to the rule host", hostWithoutTLS, exposure({}, {}, QString()),
             QStringLiteral("http://g.lab/"), http80 + QStringLiteral(" · hostSource=ingress.spec.rules[].host")},
            {"override wins, used as written", hostWithoutTLS, exposure({}, {}, QStringLiteral("10.0.0.9")),
             QStringLiteral("http://10.0.0.9/"), http80 + QStringLiteral(" · hostSource=cluster hostOverride")},
            {"load balancer host name without ip",
             R"({"status":{"loadBalancer":{"ingress":[{},{"hostname":"lb.cloud"},{"ip":"1.2.3.4"}]}}})", {},
             QStringLiteral("http://lb.cloud/"), http80 + QStringLiteral(" · hostSource=status.loadBalancer ingress")},
            {"no host anywhere", R"({"metadata":{"name":"x"},"spec":{"rules":[{"host":""}]}})", {}, QString(), QString()},
            {"tls entry without hosts covers every host",
             R"({"spec":{"tls":[{"secretName":"s"}],"rules":[{"host":"a.lab"}]}})", {}, QStringLiteral("https://a.lab/"),
             https443 + QStringLiteral(" · hostSource=ingress.spec.rules[].host")},
            {"tls entry with an empty host list covers every host",
             R"({"spec":{"tls":[{"hosts":[]}],"rules":[{"host":"a.lab"}]}})", {}, QStringLiteral("https://a.lab/"),
             https443 + QStringLiteral(" · hostSource=ingress.spec.rules[].host")},
            {"tls entry naming other hosts", R"({"spec":{"tls":[{"hosts":["b.lab"]}],"rules":[{"host":"a.lab"}]}})", {},
             QStringLiteral("http://a.lab/"), http80 + QStringLiteral(" · hostSource=ingress.spec.rules[].host")},
            {"httpsPort alone", hostWithoutTLS, exposure(8443, {}), QStringLiteral("https://g.lab:8443/"),
             QStringLiteral("scheme=https (implied by cluster httpsPort) · port=8443 (cluster exposure override)"
                            " · hostSource=ingress.spec.rules[].host")},
            {"httpPort alone", hostWithTLS, exposure({}, 8080), QStringLiteral("http://g.lab:8080/"),
             QStringLiteral("scheme=http (implied by cluster httpPort) · port=8080 (cluster exposure override)"
                            " · hostSource=ingress.spec.rules[].host")},
            {"both ports, with tls", hostWithTLS, exposure(8443, 8080), QStringLiteral("https://g.lab:8443/"),
             QStringLiteral("scheme=https (ingress.spec.tls inference) · port=8443 (cluster exposure override)"
                            " · hostSource=ingress.spec.rules[].host")},
            {"both ports, without tls", hostWithoutTLS, exposure(8443, 8080), QStringLiteral("http://g.lab:8080/"),
             QStringLiteral("scheme=http (ingress.spec.tls inference) · port=8080 (cluster exposure override)"
                            " · hostSource=ingress.spec.rules[].host")},
            {"forced https without ports", hostWithoutTLS, exposure({}, {}, {}, WebUIScheme::https),
             QStringLiteral("https://g.lab/"),
             QStringLiteral("scheme=https (cluster exposure override) · port=443 (scheme default)"
                            " · hostSource=ingress.spec.rules[].host")},
            {"httpsPort 443 is left out of the address", hostWithoutTLS, exposure(443, {}), QStringLiteral("https://g.lab/"),
             QStringLiteral("scheme=https (implied by cluster httpsPort) · port=443 (cluster exposure override)"
                            " · hostSource=ingress.spec.rules[].host")},
            {"forced http takes no https port", hostWithTLS, exposure(8443, {}, {}, WebUIScheme::http),
             QStringLiteral("http://g.lab/"),
             QStringLiteral("scheme=http (cluster exposure override) · port=80 (scheme default)"
                            " · hostSource=ingress.spec.rules[].host")},
            {"a host that makes no address", hostWithoutTLS, exposure({}, {}, QStringLiteral("bad host/x")), QString(),
             QString()},
            {"a port out of range", hostWithoutTLS, exposure(70000, {}), QString(), QString()},
        };
        for (const Case &c : cases) {
            // A fresh list for each case keeps lines.last() tied to the current call. It is
            // declared before the capture that refers to it, so it also outlives it.
            QStringList lines;
            const test::TaggedLineCapture capture(u"webui.debug", lines);
            const auto resolved = K8sWebUIResolver::resolve(ingress(c.ingress), cluster(c.exposure));
            if (c.url.isEmpty()) {
                QVERIFY2(!resolved, c.name);
                // Just the common beginning is compared, since these rows fail for different
                // causes: no host, a host that forms no address, a port beyond 65535.
                QVERIFY2(lines.last().startsWith(QStringLiteral("[webui.debug] resolve() returning nil — ")), c.name);
                continue;
            }
            QVERIFY2(resolved, c.name);
            QCOMPARE(resolved->url.toString(), c.url);
            // The host is taken from the result and not from the table; the comparison of the
            // whole address above already fixes its value.
            QCOMPARE(resolved->reason, QStringLiteral("host=") + resolved->host + QStringLiteral(" · ") + c.reason);
            QCOMPARE(lines.last(), QStringLiteral("[webui.debug]\nfinalURL = ") + c.url);
        }
    }

    // The log of a direct address names each piece of its reason once, in a fixed order, and
    // fills a piece the reason lacks from the resolved values.
    void directRoadLines()
    {
        // These values differ from the pieces in the reasons below, which shows where a line came
        // from: host=a is read from the reason, host=g.lab is filled in from here.
        ResolvedOperationalURL resolved;
        resolved.url = QUrl(QStringLiteral("https://g.lab:8443/"));
        resolved.host = QStringLiteral("g.lab");
        resolved.port = 8443;
        resolved.scheme = WebUIScheme::https;
        // In the reordered row the pieces are trimmed of tabs and blanks, x=y is dropped, and
        // port=1 wins over the later port=2. The missing scheme comes from the resolved value,
        // while a missing hostSource has no such value to draw on and reads unknown.
        const struct {
            const char *name;
            QString reason;
            QStringList pieces;
        } cases[] = {
            {"whole", QStringLiteral("host=a · scheme=https (tls) · port=443 · hostSource=rule"),
             {QStringLiteral("host=a"), QStringLiteral("scheme=https (tls)"), QStringLiteral("port=443"),
              QStringLiteral("hostSource=rule")}},
            {"reordered, tabs, a stray piece", QStringLiteral("\tport=1\t·x=y·  host=b · port=2"),
             {QStringLiteral("host=b"), QStringLiteral("scheme=https"), QStringLiteral("port=1"),
              QStringLiteral("hostSource=unknown")}},
            {"empty", QString(),
             {QStringLiteral("host=g.lab"), QStringLiteral("scheme=https"), QStringLiteral("port=8443"),
              QStringLiteral("hostSource=unknown")}},
        };
        for (const auto &c : cases) {
            resolved.reason = c.reason;
            // The strategy line opens the list and the final address closes it, whatever order the
            // reason has.
            QStringList expected{QStringLiteral("strategy=directURL")};
            expected << c.pieces << QStringLiteral("final=https://g.lab:8443/");
            for (QString &line : expected)
                line.prepend(QStringLiteral("[webui.resolve] "));
            QVERIFY2(K8sWebUIResolver::directRoadLines(resolved) == expected, c.name);
        }
    }

    void noHostSaysSo()
    {
        QStringList lines;
        const test::TaggedLineCapture capture(u"webui.debug", lines);
        QVERIFY(!K8sWebUIResolver::resolve(ingress(R"({"spec":{"tls":[{}]}})"), cluster({})));
        // A captured entry is a whole message, line breaks included: first the dump of the inputs,
        // then the sentence that gives the cause.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.last(), QStringLiteral("[webui.debug] resolve() returning nil — pickHost found no host"));
    }

    void paths_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path");
        // The path is api in the manifest and must come out as /api.
        QTest::newRow("leading slash added")
            << QByteArray(R"({"spec":{"rules":[{"host":"a.lab","http":{"paths":[{"path":"api"}]}}]}})") << "/api";
        // The first path entry decides even when it is empty; it turns into / and /x is not tried.
        QTest::newRow("empty first path, later ones ignored")
            << QByteArray(R"({"spec":{"rules":[{"host":"a.lab","http":{"paths":[{"path":""},{"path":"/x"}]}}]}})")
            << "/";
        // The host a.lab comes from the second rule, but the path is then sought from the first
        // rule on. A rule without a host key fits any host, so /any is found before /own.
        QTest::newRow("hostless rule first matches")
            << QByteArray(R"({"spec":{"rules":[{"http":{"paths":[{"path":"/any"}]}},)"
                          R"({"host":"a.lab","http":{"paths":[{"path":"/own"}]}}]}})")
            << "/any";
        // An empty host text is a value that does not equal a.lab, so this rule is passed over and
        // /b is not taken.
        QTest::newRow("a rule with an empty host is not hostless")
            << QByteArray(R"({"spec":{"rules":[{"host":"","http":{"paths":[{"path":"/b"}]}},)"
                          R"({"host":"a.lab","http":{"paths":[{"path":"/a"}]}}]}})")
            << "/a";
        // The host is the load balancer's address, whose leading blank does not keep the address
        // from forming. No rule fits that host, so the path falls back to / and not to /b.
        QTest::newRow("load-balancer host, rules for others")
            << QByteArray(R"({"spec":{"rules":[{"host":"","http":{"paths":[{"path":"/b"}]}}]},)"
                          R"("status":{"loadBalancer":{"ingress":[{"ip":" 1.2.3.4"}]}}})")
            << "/";
    }

    void paths()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        const test::DiagnosticCapture quiet;
        const auto resolved = K8sWebUIResolver::resolve(ingress(json.constData()), cluster({}));
        QVERIFY(resolved);
        QCOMPARE(resolved->path, path);
        // The path is checked in the record and again in the address, since the two could drift
        // apart.
        QCOMPARE(resolved->url.path(), path);
    }

    void recordAndDumps()
    {
        // The list gathers the entries of both resolve calls in this test, so the indexes below
        // depend on how many entries the first call writes.
        QStringList lines;
        const test::TaggedLineCapture capture(u"webui.debug", lines);
        const auto resolved = K8sWebUIResolver::resolve(
            ingress(R"({"metadata":{"name":"argo_cd-ui","namespace":"tools"},"spec":{"rules":[{"host":"argo.lab"}]}})"),
            cluster(exposure(443, {})));
        QVERIFY(resolved);
        // Underscore and dash become spaces, argo gets a capital, and cd and ui are written in
        // capitals throughout.
        QCOMPARE(resolved->displayName, QStringLiteral("Argo CD UI"));
        QCOMPARE(resolved->port, 443);
        QCOMPARE(resolved->scheme, WebUIScheme::https);
        QCOMPARE(resolved->host, QStringLiteral("argo.lab"));
        // One successful call writes four entries: the inputs, the resolved values, the parts of
        // the built address and the final address. Adding a log entry to resolve shifts the
        // indexes used here.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].contains(QStringLiteral("\ncluster.displayName     = kind-lab\n")));
        QVERIFY(lines[0].contains(QStringLiteral("\nhttpsPort               = 443\nhttpPort                = nil\n")));
        QVERIFY(lines[0].contains(QStringLiteral("\ningress.namespace/name  = tools/argo_cd-ui\n")));
        QVERIFY(lines[0].endsWith(QStringLiteral("\ningress.hosts           = [\"argo.lab\"]\ningress.spec?.tls       = nil")));
        // Seven line breaks mean eight lines in this entry, which guards against a field being
        // added or lost.
        QCOMPARE(lines[1].count(u'\n'), 7);
        QVERIFY(lines[1].contains(QStringLiteral("\nport          = 443\n")));
        // The resolved port is 443, as the entry before says, but the address itself carries none
        // because 443 is the default for https. The two dumps therefore differ on purpose.
        QVERIFY(lines[2].contains(QStringLiteral("\nport                 = nil\n")));
        QVERIFY(lines[2].endsWith(QStringLiteral("portIsSchemeDefault  = true  ← if true, port intentionally omitted")));

        const auto unnamed = K8sWebUIResolver::resolve(ingress(R"({"spec":{"rules":[{"host":"a.lab"}]}})"), cluster({}));
        QVERIFY(unnamed);
        QCOMPARE(unnamed->displayName, QString());
        // Index 4 is the first entry of the second call. Without metadata the namespace is shown
        // as default and the name stays empty, hence the bare slash at the end.
        QVERIFY(lines[4].contains(QStringLiteral("\ningress.namespace/name  = default/\n")));
    }
};

OBRE_TEST(K8sWebUIResolverTest)
#include "K8sWebUIResolverTest.moc"
