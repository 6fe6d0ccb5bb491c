#pragma once

#include "TestHttpServer.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace obre::test {

// A Vault server on 127.0.0.1 answering secret reads of key/value mounts as Vault does:
// version 2 mounts at "/v1/<mount>/data/<path>" with {"data": {"data": {...}, "metadata": ...}},
// version 1 mounts at "/v1/<mount>/<path>" with {"data": {...}}. A request without the right
// "X-Vault-Token" gets 403 {"errors": ["permission denied"]}; an unknown secret 404
// {"errors": []}. Single paths can be made to answer otherwise (403 with errors, a 500 HTML
// page, a reply cut off, a slow reply).
class VaultTestServer : public QObject {
    Q_OBJECT
public:
    enum class KvVersion { v1, v2 };

    explicit VaultTestServer(QObject *parent = nullptr);

    bool listen(quint16 port = 0) { return m_http.listen(port); }
    bool listenTls(const QSslConfiguration &configuration) { return m_http.listenTls(configuration); }
    QUrl baseUrl() const { return m_http.baseUrl(); }
    TestHttpServer &http() { return m_http; }
    QList<HttpRequest> requests() const { return m_http.requests(); }

    QString token = QStringLiteral("hvs.test-token-0123456789");

    void addMount(const QString &mount, KvVersion version);
    // A secret below a mount (decoded path, no leading "/"); values are JSON as Vault stores them.
    void putSecret(const QString &mount, const QString &path, const QJsonObject &data);
    // The next reads of this mount/path get 403 with these "errors".
    void denySecret(const QString &mount, const QString &path, const QStringList &errors);
    // ... get a 500 with an HTML page.
    void breakSecret(const QString &mount, const QString &path);
    // ... get a 200 with an HTML page, as a web front end at the Vault address answers.
    void pageSecret(const QString &mount, const QString &path);
    // ... are redirected (307) to another address, as a standby node sends clients on.
    void redirectSecret(const QString &mount, const QString &path, const QUrl &target);
    // ... get a 200 whose body stops half-way: the connection drops mid-reply.
    void cutSecret(const QString &mount, const QString &path);
    // ... are answered only after this delay.
    void delaySecret(const QString &mount, const QString &path, int milliseconds);

private:
    struct Special {
        std::optional<QStringList> denyErrors;
        bool html500 = false;
        bool html200 = false;
        bool cut = false;
        int delayMs = 0;
        QUrl redirect;
    };
    struct Target {
        QString mount;
        QString path;
    };
    std::optional<Target> locate(const HttpRequest &request) const;
    void serve(const HttpRequest &request, HttpResponder *responder);
    HttpResponse answer(const HttpRequest &request) const;
    static QString key(const QString &mount, const QString &path) { return mount + '\n' + path; }

    TestHttpServer m_http;
    QHash<QString, KvVersion> m_mounts;
    QHash<QString, QJsonObject> m_secrets;
    QHash<QString, Special> m_special;
};

} // namespace obre::test
