/*
 * Answers secret reads in Vault's format on top of the HTTP test server, so that tests can
 * rehearse good and bad replies. Each request below /v1/ reaches serve, which has answer build the
 * reply and then sends it at once, late or cut in half. The setters fill hashes that serve and
 * answer read at request time under one key of mount and path. A special reply therefore needs no
 * stored secret, but its mount must be known.
 */
#include "VaultTestServer.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>

namespace obre::test {

namespace {
HttpResponse errors(int status, const QStringList &texts)
{
    return HttpResponse::json(QJsonObject{{"errors", QJsonArray::fromStringList(texts)}}, status);
}
} // namespace

VaultTestServer::VaultTestServer(QObject *parent)
    : QObject(parent)
{
    m_http.routeAsync("*", "/v1/{rest*}",
                      [this](const HttpRequest &request, HttpResponder *responder) { serve(request, responder); });
    addMount(QStringLiteral("secret"), KvVersion::v2);
}

void VaultTestServer::addMount(const QString &mount, KvVersion version)
{
    m_mounts.insert(mount, version);
}

void VaultTestServer::putSecret(const QString &mount, const QString &path, const QJsonObject &data)
{
    m_secrets.insert(key(mount, path), data);
}

void VaultTestServer::denySecret(const QString &mount, const QString &path, const QStringList &texts)
{
    // operator[] creates the entry or keeps what other setters put there, so a denial and a delay
    // add up to a late 403. An empty list still denies, because the optional is set.
    m_special[key(mount, path)].denyErrors = texts;
}

void VaultTestServer::breakSecret(const QString &mount, const QString &path)
{
    m_special[key(mount, path)].html500 = true;
}

void VaultTestServer::pageSecret(const QString &mount, const QString &path)
{
    m_special[key(mount, path)].html200 = true;
}

void VaultTestServer::redirectSecret(const QString &mount, const QString &path, const QUrl &target)
{
    m_special[key(mount, path)].redirect = target;
}

void VaultTestServer::cutSecret(const QString &mount, const QString &path)
{
    m_special[key(mount, path)].cut = true;
}

void VaultTestServer::delaySecret(const QString &mount, const QString &path, int milliseconds)
{
    m_special[key(mount, path)].delayMs = milliseconds;
}

void VaultTestServer::serve(const HttpRequest &request, HttpResponder *responder)
{
    // The reply is fixed here, before any delay: a secret changed while it waits does not alter
    // it.
    const HttpResponse response = answer(request);
    const auto target = locate(request);
    const Special special = target ? m_special.value(key(target->mount, target->path)) : Special{};
    // Cutting comes before the delay, so a path with both is cut at once. The status goes out as
    // answer chose it; of a 101-byte body 50 bytes are sent.
    if (special.cut) {
        responder->beginStream(response.status);
        responder->writeChunk(response.body.left(response.body.size() / 2));
        responder->abortConnection();
        return;
    }
    const int delay = special.delayMs;
    if (delay == 0) {
        responder->respond(response);
        return;
    }
    // The responder may be gone when the timer fires; the pointer is then null and the reply is
    // dropped.
    QPointer<HttpResponder> later(responder);
    QTimer::singleShot(delay, this, [later, response] {
        if (later)
            later->respond(response);
    });
}

std::optional<VaultTestServer::Target> VaultTestServer::locate(const HttpRequest &request) const
{
    // The longest mount that starts the path, as Vault's router picks it.
    const QString rest = request.path.mid(QStringLiteral("/v1/").size());
    QString mount;
    // The added '/' keeps mount "kv" from matching "kvx/db". With "kv" and "kv/team" both mounted,
    // "kv/team/data/db" goes to "kv/team", with path "db" if that mount is version 2.
    for (auto it = m_mounts.cbegin(); it != m_mounts.cend(); ++it)
        if (rest.startsWith(it.key() + '/') && it.key().size() > mount.size())
            mount = it.key();
    if (mount.isEmpty())
        return std::nullopt;
    QString path = rest.mid(mount.size() + 1);
    if (m_mounts.value(mount) == KvVersion::v2) {
        if (!path.startsWith(QStringLiteral("data/")))
            return std::nullopt;
        path = path.mid(5);
    }
    return Target{mount, path};
}

HttpResponse VaultTestServer::answer(const HttpRequest &request) const
{
    // The order of the checks decides which error wins: a wrong token on an unknown mount gives
    // 403, not 404.
    if (request.method != "GET")
        return errors(405, {});
    if (request.header("X-Vault-Token") != token.toUtf8())
        return errors(403, {QStringLiteral("permission denied")});

    const auto target = locate(request);
    if (!target)
        return errors(404, {});
    const QString &mount = target->mount;
    const QString &path = target->path;
    const KvVersion version = m_mounts.value(mount);

    const Special special = m_special.value(key(mount, path));
    // A denial beats a redirect, then come the 500 page and the sign-in page, and all of them come
    // before the lookup of the secret.
    if (special.denyErrors)
        return errors(403, *special.denyErrors);
    if (special.redirect.isValid())
        return HttpResponse::text({}, 307).withHeader("Location", special.redirect.toEncoded());
    if (special.html500)
        return HttpResponse::text("<html><body><h1>500 Internal Server Error</h1></body></html>", 500,
                                  "text/html; charset=utf-8");
    if (special.html200)
        return HttpResponse::text("<html><body><h1>Sign in</h1></body></html>", 200, "text/html; charset=utf-8");
    if (!m_secrets.contains(key(mount, path)))
        return errors(404, {});
    const QJsonObject data = m_secrets.value(key(mount, path));
    if (version == KvVersion::v1)
        return HttpResponse::json(QJsonObject{{"request_id", "r-1"}, {"lease_duration", 2764800}, {"data", data}});
    const QJsonObject metadata{{"created_time", "2026-01-01T00:00:00Z"}, {"version", 1}, {"destroyed", false}};
    return HttpResponse::json(QJsonObject{
        {"request_id", "r-2"}, {"lease_duration", 0}, {"data", QJsonObject{{"data", data}, {"metadata", metadata}}}});
}

} // namespace obre::test

#include "moc_VaultTestServer.cpp"
