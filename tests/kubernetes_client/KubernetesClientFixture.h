/*
 * Gives the client tests their common ground: a certificate authority made once per program, a TLS
 * server loaded with a small cluster, and helpers to run coroutines, count list items and search
 * the debug log. K8sServerFixture starts the server in its constructor; its params() and client()
 * then build connections that trust the test CA and use a token the server accepts. Setup failures
 * end the program through qFatal(), because no test could mean anything after one. Server and
 * client share the test's thread, so requests have to go through run().
 */
#pragma once

#include "KubernetesTestServer.h"
#include "RunProgram.h"
#include "TestCertificates.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <memory>

namespace obre::test {

// The test CA, made once per executable (making keys with openssl is the slow part), with the
// extra server certificates the trust tests need.
inline const TestCertificates &k8sCertificates()
{
    // A static local is initialised on the first call and just once, even with several threads;
    // later callers get the same certificates.
    static const TestCertificates certs = [] {
        auto made = TestCertificates::create();
        if (!made)
            qFatal("test certificates: %s", qPrintable(made.error()));
        if (auto other = made->issue("otherhost", "other.example",
                                     "subjectAltName=DNS:other.example\nextendedKeyUsage=serverAuth");
            !other)
            qFatal("%s", qPrintable(other.error()));
        // Host and CA both fit here, which leaves the expiry date as the one reason to refuse it.
        if (auto expired = made->issueExpired("expired", "localhost",
                                              "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth");
            !expired)
            qFatal("%s", qPrintable(expired.error()));
        return *made;
    }();
    return certs;
}

// A server certificate for 127.0.0.1 from the test CA, valid for `days` from now.
inline QString localServerValidFor(int days, const QString &commonName = QStringLiteral("localhost"))
{
    // The name also serves as the cache key: 30 days for localhost gives "localhost-30d". Once its
    // .crt exists, the same request is answered without running the slow issue step again.
    const QString name = QStringLiteral("%1-%2d").arg(commonName).arg(days);
    // Any other common name gets a DNS entry alone, so that certificate does not match the address
    // 127.0.0.1.
    const QString san = commonName == QStringLiteral("localhost") ? QStringLiteral("IP:127.0.0.1,DNS:localhost")
                                                                  : QStringLiteral("DNS:") + commonName;
    if (!QFile::exists(k8sCertificates().directory() + "/" + name + ".crt"))
        if (const auto made = k8sCertificates().issue(name, commonName,
                                                      "subjectAltName=" + san + "\nextendedKeyUsage=serverAuth", days);
            !made)
            qFatal("%s", qPrintable(made.error()));
    return name;
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array; callers cannot tell
    // them apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A Kubernetes test server loaded with the small cluster, on TLS with the test CA.
struct K8sServerFixture {
    KubernetesTestServer server;

    // Credentials and objects are in place before the server listens, so the first request already
    // meets the full cluster. `certificate` is the name of an issued one, such as "expired" or a
    // result of localServerValidFor().
    explicit K8sServerFixture(TestCertificates::ClientCertificateMode mode = TestCertificates::NoClientCertificate,
                              const QString &certificate = QStringLiteral("server"))
    {
        server.bearerTokens << QStringLiteral("static-token");
        server.basicUsers.insert(QStringLiteral("ada"), QStringLiteral("lovelace"));
        if (!server.loadFixture(QStringLiteral("small-cluster")))
            qFatal("fixture cluster did not load");
        if (!server.listenTls(k8sCertificates().serverConfiguration(mode, certificate)))
            qFatal("Kubernetes test server did not start");
    }

    KubernetesConnectionParams params(KubernetesAuth auth = {KubernetesAuth::BearerToken{"static-token"}}) const
    {
        KubernetesConnectionParams params;
        // Each call draws a new record id, so two clients of one fixture do not pass for the same
        // saved connection.
        params.recordId = QUuid::createUuid();
        params.serverURL = server.baseUrl();
        params.auth = std::move(auth);
        params.caCertData = readBytes(k8sCertificates().caCertificatePath());
        return params;
    }

    // The client is independent of the fixture's lifetime, but the server is not: keep the fixture
    // alive while the client is in use.
    std::unique_ptr<KubernetesAPIClient> client(KubernetesAuth auth = {KubernetesAuth::BearerToken{"static-token"}},
                                                KubernetesClientServices services = {}) const
    {
        return std::make_unique<KubernetesAPIClient>(params(std::move(auth)), std::move(services));
    }
};

// Runs a coroutine to its end on the event loop.
template<class Task>
auto run(Task &&task)
{
    // waitFor() spins a nested event loop until the task ends. The server answers from that same
    // loop, so blocking the thread in another way would hang the request.
    return QCoro::waitFor(std::forward<Task>(task));
}

// The number of items of a list answer, as a decoder the models would plug in.
inline std::expected<int, QString> countItems(const QJsonDocument &document)
{
    // All or nothing: an empty array gives 0, but one item without a metadata object fails the
    // whole list, so a count is never a partial one. A missing "items" is an error and not 0.
    const QJsonValue items = document.object().value(QStringLiteral("items"));
    if (!items.isArray())
        return std::unexpected(QStringLiteral("items is not an array"));
    for (const QJsonValue &item : items.toArray())
        if (!item.toObject().value(QStringLiteral("metadata")).isObject())
            return std::unexpected(QStringLiteral("metadata of an item is not an object"));
    return int(items.toArray().size());
}

inline bool debugLogMentions(const QString &needle)
{
    // The log is shared by the whole process, so lines of earlier tests are found too. Call
    // clear() first where a line must be the test's own or must be absent.
    for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
        if (entry.message.contains(needle))
            return true;
    return false;
}

} // namespace obre::test
