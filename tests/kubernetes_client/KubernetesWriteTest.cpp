/*
 * Drives the Kubernetes client's writes, YAML read, log follow and Helm listing against an
 * in-process test server, then compares three views of each call: the request the server recorded,
 * the audit store and the shared debug log. Most tests build a WriteFixture, which ties one
 * server, one audit store and one client together, so requests and audit records start empty in
 * each. The debug log is shared by the whole process instead, so tests either clear it first or
 * use a path with a random part. Audit records are waited for, since they need not be there yet
 * when the write's result is.
 */
#include "KubernetesClientFixture.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// Milliseconds, as qWaitFor takes them. It is only an upper bound: a wait ends as soon as its
// condition holds, so a passing test does not pay for it.
constexpr int writeHang = 120'000;

// The services hold a bare pointer to the store, so the store must outlive any client built from
// them. The cluster name comes back in the audit details that writesAsSent checks.
KubernetesClientServices auditedBy(AuditLogStore &audit)
{
    KubernetesClientServices services;
    services.audit = &audit;
    services.clusterName = "prod-east";
    return services;
}

// A client whose writes are audited into a store of its own.
struct WriteFixture {
    // The member order matters. Members are built from top to bottom, and each one uses those
    // above it: the settings file lies in the folder, the store takes the settings, the client
    // takes the server and the store. Destruction runs the other way, so the client goes before
    // the store it points to.
    K8sServerFixture server;
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.ini")};
    AuditLogStore audit{std::nullopt, defaults};
    std::unique_ptr<KubernetesAPIClient> client =
        server.client({KubernetesAuth::BearerToken{"static-token"}}, auditedBy(audit));

    // Meant to be called after a write. The wait runs the event loop until a first record shows
    // up, so a test with a single write gets the record of that write.
    const AuditEvent &lastAudit()
    {
        (void)QTest::qWaitFor([&] { return !audit.recentEvents().isEmpty(); }, writeHang);
        return audit.recentEvents().first();
    }
};

// Builds a Secret in namespace "shop". The default type is the one Helm gives its release records;
// another type makes a look-alike. The payload is the same for every record, because the listing
// test compares only names, revisions and statuses.
QJsonObject secret(const QString &name, const QJsonObject &labels, const QString &type = "helm.sh/release.v1")
{
    return {{"apiVersion", "v1"},
            {"kind", "Secret"},
            {"type", type},
            {"metadata", QJsonObject{{"name", name}, {"namespace", "shop"}, {"labels", labels}}},
            {"data", QJsonObject{{"release", "H4sI"}}}};
}

} // namespace

// Writes with the request bodies and headers the server sees, their audit records, YAML, log
// follows and Helm's release records.
class KubernetesWriteTest : public QObject {
    Q_OBJECT

private slots:
    // Makes five writes in a fixed order that the checks rely on. The server's list is oldest
    // first and the audit list newest first, so write i is event 4 - i: the refused delete is
    // writes[3] and events[1].
    void writesAsSent()
    {
        WriteFixture f;
        const QString web = "/apis/apps/v1/namespaces/shop/deployments/web";
        // A write is described by path, kind, namespace and name. The last three are what the
        // audit record shows, as the checks on events[1] confirm.
        auto scaled = run(f.client->patchMerge({web, "Deployment", "shop", "web"},
                                               QJsonObject{{"spec", QJsonObject{{"replicas", 5}}}}));
        // error() is read only if the call failed, because the message argument may be evaluated
        // even when the check passes.
        QVERIFY2(scaled, qPrintable(scaled ? QString() : scaled.error().description()));
        auto restarted = run(f.client->patchStrategic(
            {web, "Deployment", "shop", "web"},
            QJsonObject{{"spec",
                         QJsonObject{{"template",
                                      QJsonObject{{"metadata",
                                                   QJsonObject{{"annotations",
                                                                QJsonObject{{"kubectl.kubernetes.io/restartedAt",
                                                                             "2026-01-01T00:00:00Z"}}}}}}}}}}));
        QVERIFY2(restarted, qPrintable(restarted ? QString() : restarted.error().description()));
        auto evicted = run(f.client->evictPod("shop", "db-0"));
        QVERIFY2(evicted, qPrintable(evicted ? QString() : evicted.error().description()));
        // No pod named "debug" exists on the server, so this is the one refused write. It still
        // reaches the server and counts among the five.
        auto deleted = run(f.client->deleteObject({"/api/v1/namespaces/shop/pods/debug", "Pod", "shop", "debug"}));
        QVERIFY(!deleted);
        QCOMPARE(deleted.error().kind, KubernetesError::Kind::notFound);
        // The path alone picks the pod that goes. The shorter name "cart" given beside it does not
        // have to match the path's last part.
        auto removed =
            run(f.client->deleteObject({"/api/v1/namespaces/shop/pods/cart-5f6d8b7c9-qq4rn", "Pod", "shop", "cart"}));
        QVERIFY(removed);

        const auto &writes = f.server.server.writes;
        QCOMPARE(writes.size(), 5);
        QCOMPARE(writes[0].method, QByteArray("PATCH"));
        QCOMPARE(writes[0].path, web);
        QCOMPARE(writes[0].contentType, QByteArray("application/merge-patch+json"));
        QCOMPARE(writes[0].accept, QByteArray("application/json"));
        // Compared byte for byte, so the patch has to go out as compact JSON with nothing added.
        QCOMPARE(writes[0].rawBody, QByteArray(R"({"spec":{"replicas":5}})"));
        QCOMPARE(writes[1].contentType, QByteArray("application/strategic-merge-patch+json"));
        QCOMPARE(
            writes[1].rawBody,
            QByteArray(
                R"({"spec":{"template":{"metadata":{"annotations":{"kubectl.kubernetes.io/restartedAt":"2026-01-01T00:00:00Z"}}}}})"));
        QCOMPARE(writes[2].method, QByteArray("POST"));
        QCOMPARE(writes[2].path, QString("/api/v1/namespaces/shop/pods/db-0/eviction"));
        QCOMPARE(writes[2].contentType, QByteArray("application/json"));
        // Compared as a parsed object, so neither key order nor spacing matters here.
        QCOMPARE(writes[2].body,
                 (QJsonObject{{"apiVersion", "policy/v1"},
                              {"kind", "Eviction"},
                              {"metadata", QJsonObject{{"name", "db-0"}, {"namespace", "shop"}}}}));
        QCOMPARE(writes[3].method, QByteArray("DELETE"));
        // A delete carries no body, and then no content type either.
        QVERIFY(writes[3].rawBody.isEmpty());
        QVERIFY(writes[3].contentType.isEmpty());
        QVERIFY(!f.server.server.object("pods", "shop", "cart-5f6d8b7c9-qq4rn"));
        // The first patch set 5 replicas. The strategic patch after it touched only the template's
        // annotations, so the count must still be 5.
        QCOMPARE(f.server.server.object("deployments.apps", "shop", "web")
                     ->value("spec")
                     .toObject()
                     .value("replicas")
                     .toInt(),
                 5);
        QVERIFY(debugLogMentions("→ PATCH(merge) " + web));
        QVERIFY(debugLogMentions("→ DELETE /api/v1/namespaces/shop/pods/debug"));

        // Every write is in the audit log, the refused one as a failure.
        QVERIFY(QTest::qWaitFor([&] { return f.audit.recentEvents().size() == 5; }, writeHang));
        const QList<AuditEvent> events = f.audit.recentEvents(); // newest first
        QCOMPARE(events[0].category, AuditCategory::kubernetes);
        QCOMPARE(events[0].result, AuditResult::success);
        QCOMPARE(events[1].result, AuditResult::failure);
        QCOMPARE(events[1].details.value("kind"), QString("Pod"));
        QCOMPARE(events[1].details.value("namespace"), QString("shop"));
        QCOMPARE(events[1].details.value("name"), QString("debug"));
        QCOMPARE(events[1].details.value("cluster"), QString("prod-east"));
        QVERIFY(events[1].errorMessage->startsWith("Not found: "));
        // The oldest event is the first patch. Its action names the kind of patch and not just the
        // HTTP verb, and its target is namespace and name joined by a slash.
        QCOMPARE(events[4].action, QString("PATCH(merge)"));
        QCOMPARE(events[4].targetName, QString("shop/web"));
    }

    // Without a network session each operation still logs its request line and is refused;
    // when the token source fails, nothing is logged and nothing is sent.
    void refusedBeforeSending_data()
    {
        // Each string is used twice: it picks the client call in the test and it is the exact text
        // expected in the request line, hence "GET YAML" and not "GET".
        QTest::addColumn<QString>("operation");
        for (const char *operation : {"DELETE", "PATCH(merge)", "PATCH(strategic)", "POST", "PUT", "GET YAML"})
            QTest::newRow(operation) << QString(operation);
    }
    void refusedBeforeSending()
    {
        QFETCH(QString, operation);
        K8sServerFixture server;
        // Runs the row's operation on the given client and path and returns its error, or nullopt
        // if it succeeded. The last return has no condition, so a new row without its own branch
        // would run the YAML read.
        const auto send = [&](KubernetesAPIClient &client, const QString &path) -> std::optional<KubernetesError> {
            const K8sWrite what{path, "Pod", "shop", "db-0"};
            const QJsonObject patch{{"spec", QJsonObject{{"paused", true}}}};
            // Generic because the operations return different result types; only the error is
            // kept.
            const auto failure = [](const auto &result) {
                return result ? std::nullopt : std::optional<KubernetesError>(result.error());
            };
            if (operation == "DELETE")
                return failure(run(client.deleteObject(what)));
            if (operation == "PATCH(merge)")
                return failure(run(client.patchMerge(what, patch)));
            if (operation == "PATCH(strategic)")
                return failure(run(client.patchStrategic(what, patch)));
            if (operation == "POST")
                return failure(run(client.post(what, "{}", "application/json")));
            if (operation == "PUT")
                return failure(run(client.putYAML(what, "kind: Pod\n", "application/yaml")));
            return failure(run(client.getYAML(path)));
        };
        // Makes the paths unique to this row, so a mention found in the shared log cannot come
        // from another row or test.
        const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);

        // Neither the certificate nor the key can be parsed, which leaves this client without a
        // session.
        auto sessionless = server.client({KubernetesAuth::ClientCert{"garbage", "garbage"}});
        QVERIFY(!sessionless->hasSession());
        const QString unsent = "/api/v1/namespaces/shop/pods/unsent-" + tag;
        QCOMPARE(send(*sessionless, unsent), std::optional(KubernetesError::noConnection()));
        QVERIFY(debugLogMentions("→ " + operation + " " + unsent));

        // An exec plug-in nobody confirmed gives no token.
        auto tokenless = server.client({KubernetesAuth::Exec{"/bin/false", {}, {}, {}}});
        // The session exists here, so the refusal below must come from the token step and not from
        // the missing connection tested above.
        QVERIFY(tokenless->hasSession());
        const QString untokened = "/api/v1/namespaces/shop/pods/untokened-" + tag;
        const auto refused = send(*tokenless, untokened);
        QVERIFY(refused);
        QCOMPARE(refused->kind, KubernetesError::Kind::authFailed);
        QVERIFY(!debugLogMentions(untokened));
        // Looks at every HTTP request the server got, not just the writes, so it covers both
        // clients and the YAML read as well.
        QVERIFY(server.server.http().requests().isEmpty());
    }

    // A write and the YAML read log their request line; of the answer only a refusal is told,
    // by the response check's own line.
    void writesLogTheirRequestAlone()
    {
        WriteFixture f;
        // Returns the whole log in order. Comparing full lists makes any extra line a failure,
        // which a search for one line would miss.
        const auto messages = [] {
            QStringList lines;
            for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
                lines << entry.message;
            return lines;
        };
        const QString web = "/apis/apps/v1/namespaces/shop/deployments/web";
        // Drops what earlier tests and the fixture's own setup may have logged, so that the list
        // below holds these two calls alone.
        K8sDebugLog::shared().clear();
        QVERIFY(run(f.client->patchMerge({web, "Deployment", "shop", "web"},
                                         QJsonObject{{"spec", QJsonObject{{"replicas", 2}}}})));
        QVERIFY(run(f.client->getYAML(web)));
        QCOMPARE(messages(), (QStringList{"→ PATCH(merge) " + web, "→ GET YAML " + web}));

        const QString gone = "/api/v1/namespaces/shop/pods/gone-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        K8sDebugLog::shared().clear();
        const auto deleted = run(f.client->deleteObject({gone, "Pod", "shop", "gone"}));
        // The whole error is compared, including the path it carries.
        QCOMPARE(deleted.error(), KubernetesError::notFound(gone));
        // The order counts: the request line is written before the answer is known, the refusal
        // after it.
        QCOMPARE(messages(), (QStringList{"→ DELETE " + gone, "NOT FOUND 404 — " + gone}));
    }

    // The writes wait 30 s for their answer; the YAML read keeps the 60 s every request starts with.
    void writesWaitThirtySecondsAndTheYAMLReadSixty()
    {
        WriteFixture f;
        // Keys look like "PATCH /apis/…/web". Both patches share one key, so the later one
        // replaces the earlier. A request that never finished has no entry and reads as 0, which
        // fails the checks below.
        QHash<QString, int> timeouts; // by method and path
        // Connected before the first call, since a reply that finished earlier would not be
        // recorded. The network managers are reached as children of the client.
        for (QNetworkAccessManager *network : f.client->findChildren<QNetworkAccessManager *>())
            QObject::connect(network, &QNetworkAccessManager::finished, network, [&timeouts](QNetworkReply *reply) {
                // Qt keeps the verb here for requests sent as custom requests. The expected key
                // "GET " plus the path means that the read has to carry it too.
                const QByteArray verb = reply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
                timeouts.insert(QString::fromLatin1(verb) + ' ' + reply->url().path(),
                                reply->request().transferTimeout());
            });
        const QString web = "/apis/apps/v1/namespaces/shop/deployments/web";
        const QString pod = "/api/v1/namespaces/shop/pods/db-0";
        const K8sWrite deployment{web, "Deployment", "shop", "web"};
        const QJsonObject patch{{"spec", QJsonObject{{"replicas", 2}}}};
        QVERIFY(run(f.client->patchMerge(deployment, patch)));
        QVERIFY(run(f.client->patchStrategic(deployment, patch)));
        // The read comes before the PUT because the PUT sends this same text back.
        const auto yaml = run(f.client->getYAML(pod));
        QVERIFY(yaml);
        QVERIFY(run(f.client->putYAML({pod, "Pod", "shop", "db-0"}, yaml->toUtf8())));
        QVERIFY(run(f.client->evictPod("shop", "db-0")));
        const QString cart = "/api/v1/namespaces/shop/pods/cart-5f6d8b7c9-qq4rn";
        QVERIFY(run(f.client->deleteObject({cart, "Pod", "shop", "cart"})));

        // Transfer timeouts are in milliseconds.
        QCOMPARE(timeouts.value("PATCH " + web), 30'000);
        QCOMPARE(timeouts.value("POST " + pod + "/eviction"), 30'000);
        QCOMPARE(timeouts.value("PUT " + pod), 30'000);
        QCOMPARE(timeouts.value("DELETE " + cart), 30'000);
        QCOMPARE(timeouts.value("GET " + pod), 60'000);
    }

    // An answer of 204 with no body passes: the writes give back empty bytes, the delete returns.
    // A YAML body that is not UTF-8 reads as no text, not as an error.
    void emptyAnswersPassAndBrokenYAMLIsEmpty()
    {
        WriteFixture f;
        const QString path = "/raw/things/empty";
        // One path answers all four verbs, so the same target serves every write below.
        for (const QByteArray method : {"DELETE", "PATCH", "POST", "PUT"})
            f.server.server.http().route(method, path, [](const HttpRequest &) { return HttpResponse{204, {}, {}}; });
        f.server.server.http().route("GET", "/raw/things/latin1", [](const HttpRequest &) {
            // The byte E9 is "é" in Latin-1. In UTF-8 it opens a three-byte sequence, and the
            // newline after it cannot continue one, so the body does not decode.
            return HttpResponse::text("kind: Pod\nname: caf\xE9\n", 200, "application/yaml");
        });
        const K8sWrite what{path, "Thing", {}, "empty"};
        const QJsonObject patch{{"spec", QJsonObject{{"paused", true}}}};
        // Keeps success with no bytes apart from failure: the first is an optional holding an
        // empty array, the second is nullopt.
        const auto bytes = [](const K8sResult<K8sBody> &result) {
            return result ? std::optional(result->data) : std::nullopt;
        };
        QCOMPARE(bytes(run(f.client->patchMerge(what, patch))), std::optional(QByteArray()));
        QCOMPARE(bytes(run(f.client->patchStrategic(what, patch))), std::optional(QByteArray()));
        QCOMPARE(bytes(run(f.client->post(what, "{}", "application/json"))), std::optional(QByteArray()));
        QCOMPARE(bytes(run(f.client->putYAML(what, "kind: Thing\n", "application/yaml"))), std::optional(QByteArray()));
        QVERIFY(run(f.client->deleteObject(what)));

        const auto yaml = run(f.client->getYAML("/raw/things/latin1"));
        QVERIFY2(yaml, qPrintable(yaml ? QString() : yaml.error().description()));
        // Qt treats a null and an empty string as equal, so this accepts either.
        QCOMPARE(*yaml, QString());
    }

    // A patch holding a number JSON has no form for is refused before any request exists:
    // no request line, nothing sent, never a null in its place.
    void unwritablePatchIsNotSent_data()
    {
        QTest::addColumn<bool>("strategic");
        QTest::addColumn<QJsonObject>("body");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("merge, NaN") << false << QJsonObject{{"spec", QJsonObject{{"replicas", nan}}}};
        // The bad number sits two levels down and inside a list, so a check of the top-level
        // values alone would not find it.
        QTest::newRow("strategic, infinity in a list")
            << true << QJsonObject{{"spec", QJsonObject{{"ports", QJsonArray{80, infinity}}}}};
    }
    void unwritablePatchIsNotSent()
    {
        QFETCH(bool, strategic);
        QFETCH(QJsonObject, body);
        WriteFixture f;
        // The random part ties the log check below to this call.
        const QString path = "/apis/apps/v1/namespaces/shop/deployments/web-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const K8sWrite what{path, "Deployment", "shop", "web"};
        const auto patched = run(strategic ? f.client->patchStrategic(what, body) : f.client->patchMerge(what, body));
        QVERIFY(!patched);
        QCOMPARE(patched.error().kind, KubernetesError::Kind::encodingFailed);
        QVERIFY(!debugLogMentions(path));
        QVERIFY(f.server.server.writes.isEmpty());
    }

    void evictionRefused()
    {
        WriteFixture f;
        // Set before the call, so that the server answers the eviction with 429, as Kubernetes
        // does when a disruption budget forbids it.
        f.server.server.blockEvictions = true;
        auto evicted = run(f.client->evictPod("shop", "db-0"));
        QVERIFY(!evicted);
        QCOMPARE(evicted.error().status, 429);
        // The eviction is this test's only write, so the record waited for is its own. A refused
        // write is audited as well.
        QCOMPARE(f.lastAudit().result, AuditResult::failure);
    }

    // The YAML viewer's round trip: read as YAML, edit, put back as YAML.
    void yamlRoundTrip()
    {
        WriteFixture f;
        const QString path = "/api/v1/namespaces/shop/pods/db-0";
        auto yaml = run(f.client->getYAML(path));
        QVERIFY2(yaml, qPrintable(yaml ? QString() : yaml.error().description()));
        // Names come quoted in the YAML. The edit below depends on the same quoting.
        QVERIFY(yaml->contains("name: \"db-0\""));
        QVERIFY(debugLogMentions("→ GET YAML " + path));
        QVERIFY(f.server.server.writes.isEmpty());

        QString edited = *yaml;
        // Two spaces put "labels" level with "namespace" under "metadata". If the searched text
        // were not there, the replace would change nothing and the stored label check below would
        // fail.
        edited.replace("namespace: \"shop\"", "namespace: \"shop\"\n  labels:\n    edited: \"yes\"");
        auto put = run(f.client->putYAML({path, "Pod", "shop", "db-0"}, edited.toUtf8()));
        QVERIFY2(put, qPrintable(put ? QString() : put.error().description()));
        const auto &write = f.server.server.writes.last();
        QCOMPARE(write.method, QByteArray("PUT"));
        QCOMPARE(write.contentType, QByteArray("application/yaml"));
        QCOMPARE(write.accept, QByteArray("application/json"));
        // The client must pass the YAML on byte for byte, without parsing or reformatting it.
        QCOMPARE(write.rawBody, edited.toUtf8());
        // Reads the object back from the server, which shows that the edited YAML was parsed and
        // stored and not just received.
        const QJsonObject stored = *f.server.server.object("pods", "shop", "db-0");
        QCOMPARE(stored["metadata"].toObject()["labels"].toObject()["edited"].toString(), QString("yes"));
        QCOMPARE(f.lastAudit().action, QString("PUT"));
    }

    // A long object's YAML (decoded away from the UI thread) arrives whole, multi-byte
    // characters intact, as a short one does.
    void longYAMLArrivesWhole()
    {
        WriteFixture f;
        QJsonObject data;
        // Keys are padded to five digits, as in "key-01499". A value with a four-digit number is
        // 22 bytes in UTF-8, or 264 when repeated 12 times; all the values together come to about
        // 380,000 bytes.
        for (int i = 0; i < 1500; ++i)
            data.insert(QString("key-%1").arg(i, 5, 10, QChar('0')), QString("café € 日本 %1 ").arg(i).repeated(12));
        f.server.server.upsert({{"apiVersion", "v1"},
                                {"kind", "ConfigMap"},
                                {"metadata", QJsonObject{{"name", "big"}, {"namespace", "shop"}}},
                                {"data", data}});
        auto yaml = run(f.client->getYAML("/api/v1/namespaces/shop/configmaps/big"));
        QVERIFY2(yaml, qPrintable(yaml ? QString() : yaml.error().description()));
        // Makes sure that the text is over 262,144 bytes, so the test keeps covering a long body
        // if the data above is changed.
        QVERIFY(yaml->toUtf8().size() > 256 * 1024);
        QCOMPARE(yaml->count("key-"), 1500);
        // The last key shows that the end was not lost. The value's trailing space is trimmed from
        // the expected text, which is fine for a search that stops before the closing quote.
        QVERIFY(yaml->contains(QString("key-01499: \"") + QString("café € 日本 1499 ").repeated(12).trimmed()));
    }

    // Lines cut anywhere by the transport arrive whole, a runaway line is cut to the cap, and
    // a follow has no idle limit (a quiet container may say nothing for hours).
    void logFollowLines()
    {
        WriteFixture f;
        auto opened = run(f.client->followPodLog("shop", "db-0", std::nullopt, 0));
        QVERIFY(opened);
        std::unique_ptr<K8sLineStream> stream = std::move(opened->lines);
        QCOMPARE(stream->status(), 200);
        QCOMPARE(stream->idleTimeoutMs(), 0);
        // Text written before the server has the follow open would not reach this stream, so the
        // test waits for it.
        QVERIFY(QTest::qWaitFor([&] { return f.server.server.openLogFollows() == 1; }, writeHang));

        // The cap counts bytes, not characters, and is set before any text arrives.
        stream->setMaxLineBytes(32);
        const QByteArray text = "first li"
                                "ne\r\nsecond line\nzürich — ü"
                                "\n"
            + QByteArray(100, 'x')
            + "\nafter\n"
            // A "\r" kept at the cut is the line's own byte; one right before "\n" ends it.
            + QByteArray(31, 'y') + "\rzz\n" + QByteArray(31, 'v') + "\r\n" + QByteArray(32, 'w') + "\r\n";
        // Five bytes at a time split the text without regard to lines: "first", " line", then
        // "\r\nsec", which ends one line and starts the next.
        for (qsizetype at = 0; at < text.size(); at += 5) {
            f.server.server.writeToLogFollows(text.mid(at, 5));
            // Runs the event loop between pieces, so they can go out and be read one by one and
            // not as a single block.
            QTest::qWait(2);
        }
        QStringList lines;
        // A stream that ends early yields "<end>", so the loop still stops at eight entries and
        // the comparison shows where the text broke off.
        while (lines.size() < 8)
            lines << QString::fromUtf8(run(stream->nextLine()).value_or("<end>"));
        // With the cap at 32, 100 x become 32. The 31 y and their "\r" fill the cap, and "zz" is
        // dropped. The 31 v lose their "\r" because "\n" follows it. The 32 w are already full
        // when their "\r" comes.
        QCOMPARE(lines,
                 (QStringList{"first line", "second line", "zürich — ü", QString(32, 'x'), "after",
                              QString(31, 'y') + "\r", QString(31, 'v'), QString(32, 'w')}));
        // Destroying the stream is what closes the follow; the server must see its count fall back
        // to 0.
        stream.reset();
        QVERIFY(QTest::qWaitFor([&] { return f.server.server.openLogFollows() == 0; }, writeHang));
    }

    // Ten revisions of one release, another release, one record without labels, and secrets
    // that are not Helm's.
    void helmReleases()
    {
        WriteFixture f;
        for (int revision = 1; revision <= 10; ++revision)
            f.server.server.upsert(secret(QString("sh.helm.release.v1.web.v%1").arg(revision),
                                          {{"owner", "helm"},
                                           {"name", "web"},
                                           {"version", QString::number(revision)},
                                           {"status", revision == 10 ? "deployed" : "superseded"}}));
        // These two have no "name" label, so the release name has to come from the secret's own
        // name. It contains a dot itself: only the fixed prefix and the ".v2" ending are removed,
        // leaving "my.api".
        f.server.server.upsert(secret("sh.helm.release.v1.my.api.v2", {{"owner", "helm"}, {"version", "2"}}));
        f.server.server.upsert(secret("sh.helm.release.v1.my.api.v1", {{"owner", "helm"}, {"version", "1"}}));
        // It has Helm's owner label but the wrong type, and it must not be listed.
        f.server.server.upsert(secret("look-alike", {{"owner", "helm"}, {"name", "fake"}}, "Opaque"));
        // With no labels the name still comes from the secret's name, but the revision does not:
        // it reads as 0, not 4.
        f.server.server.upsert(secret("sh.helm.release.v1.bare.v4", {}));
        auto releases = run(f.client->listHelmReleases(std::nullopt));
        QVERIFY2(releases, qPrintable(releases ? QString() : releases.error().description()));
        // One value per stored revision, unmerged, in the order the server lists the secrets
        // (by name: "v10" sorts before "v2").
        QStringList listed;
        for (const auto &release : *releases)
            listed << release.name + u'@' + QString::number(release.revision);
        QCOMPARE(listed, (QStringList{"bare@0", "my.api@1", "my.api@2", "web@1", "web@10", "web@2", "web@3", "web@4", "web@5",
                                      "web@6", "web@7", "web@8", "web@9"}));
        // Index 4 is web@10, after bare, the two my.api records and web@1. It is the one revision
        // stored as deployed.
        QCOMPARE(releases->at(4).status, QString("deployed"));
    }
};

OBRE_TEST(KubernetesWriteTest)

#include "KubernetesWriteTest.moc"
