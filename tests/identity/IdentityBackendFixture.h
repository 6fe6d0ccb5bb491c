#pragma once

#include "IdentityTestServer.h"
#include "TestCertificates.h"
#include "identity/IdentityState.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace obre::test {

// The identity backend over HTTPS with a test CA, one clock shared by the server and the
// state, a keychain in memory, and a "browser" that follows the authorize redirect back to
// the callback the way the desktop would hand it to the program.
class IdentityBackendFixture {
public:
    TestCertificates certificates;
    IdentityTestServer server;
    QNetworkAccessManager network;
    MemoryKeychain store;
    QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    QString userId;
    QString organizationId;
    bool browserDeliversCallback = true;
    int browserOpens = 0;

    static std::unique_ptr<IdentityBackendFixture> create()
    {
        // One CA for the whole executable: making keys with openssl is the slow part.
        static const auto certs = TestCertificates::create();
        if (!certs)
            qFatal("test certificates: %s", qPrintable(certs.error()));
        auto fixture = std::unique_ptr<IdentityBackendFixture>(new IdentityBackendFixture(*certs));
        if (!fixture->server.listenTls(certs->serverConfiguration()))
            qFatal("identity test server did not start");
        return fixture;
    }

    OBREBackendConfiguration configuration() const
    {
        return {server.baseUrl(), server.anonKey, QUrl("obre://auth/callback")};
    }

    std::unique_ptr<SupabaseAuthClient> client()
    {
        auto client = std::make_unique<SupabaseAuthClient>(configuration(), &network);
        client->setSslConfiguration(certificates.clientConfiguration());
        return client;
    }

    std::unique_ptr<OBREIdentityState> state(OBREIdentityState::Phase initial = OBREIdentityState::Phase::signedOut(
                                                 OBREIdentityState::SignedOutReason::coldStart))
    {
        auto *broker =
            new WebAuthBroker([this](const QUrl &url, std::function<void(bool)> done) { done(openInBrowser(url)); });
        auto state = std::make_unique<OBREIdentityState>(
            client(), OBREAuthSessionKeychain("com.obre.auth", &store), broker, [this] { return now; }, initial);
        broker->setParent(state.get());
        m_broker = broker;
        return state;
    }

    std::optional<StoredAuthSession> stored() const
    {
        return OBREAuthSessionKeychain("com.obre.auth", const_cast<MemoryKeychain *>(&store)).load().value();
    }

    // Runs a coroutine of the state to its end on the event loop.
    template<class Task>
    static auto run(Task &&task)
    {
        return QCoro::waitFor(std::forward<Task>(task));
    }

private:
    explicit IdentityBackendFixture(TestCertificates certs)
        : certificates(std::move(certs))
    {
        server.clock = [this] { return now; };
        server.users.append({.id = "7d0c8a51-0000-4000-8000-000000000001",
                             .email = "ada@example.org",
                             .displayName = QString("Ada Lovelace"),
                             .avatarURL = std::nullopt});
        server.users.append({.id = "7d0c8a51-0000-4000-8000-000000000002",
                             .email = "bob@example.org",
                             .displayName = QString("Bob"),
                             .avatarURL = std::nullopt});
        server.organizations.append(
            {"0a0a0a0a-0000-4000-8000-000000000001", "engines", "Analytical Engines", QString("example.org")});
        server.organizations.append({"0a0a0a0a-0000-4000-8000-000000000002", "other", "Other Org", std::nullopt});
        userId = server.users.first().id;
        organizationId = server.organizations.first().id;
        server.memberships.append(
            {"m-ada", organizationId, userId, "owner", "invite", "active", now.addDays(-10), true});
    }

    bool openInBrowser(const QUrl &url)
    {
        ++browserOpens;
        if (!browserDeliversCallback)
            return true; // the user is still looking at the page
        QNetworkRequest request(url);
        request.setSslConfiguration(certificates.clientConfiguration());
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            reply->deleteLater();
            const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
            if (m_broker)
                m_broker->handleCallbackURL(location);
        });
        return true;
    }

    QPointer<WebAuthBroker> m_broker;
};

} // namespace obre::test
