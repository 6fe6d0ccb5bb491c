#pragma once

#include "TestHttpServer.h"

#include <QHash>
#include <QString>

namespace obre::test {

// A Helm chart repository on 127.0.0.1 speaking the real wire format: "/<repo>/index.yaml"
// for each repository, chart archives ("/<repo>/charts/<name>-<version>.tgz", a real
// gzipped tar made with `tar` holding Chart.yaml, values.yaml and README.md), chart icons
// ("/icons/<name>.svg") and the chart-documentation endpoint
// ("/api/v1/packages/helm/<repo>/<chart>", JSON with "readme"). An index can be served as
// written, with CRLF line ends, gzip-compressed, slowly in small pieces, cut off in the
// middle, or as a 404.
class HelmRepoTestServer : public QObject {
public:
    enum class IndexMode { plain, crlf, gzip, slow, cut, notFound };

    struct Chart {
        QString name;
        QString version;
        QString appVersion;
        QString description;
        QStringList keywords;
        QString values = QStringLiteral("replicaCount: 1\n");
        QString readme; // empty: no README (the documentation endpoint answers 404)
    };

    explicit HelmRepoTestServer(QObject *parent = nullptr);
    bool listen() { return m_http.listen(); }
    TestHttpServer &http() { return m_http; }
    QUrl repositoryUrl(const QString &repo) const { return m_http.url(QLatin1Char('/') + repo); }
    QUrl baseUrl() const { return m_http.baseUrl(); }

    // Adds a chart version to a repository's index and makes its archive (false when tar fails).
    bool addChart(const QString &repo, const Chart &chart);
    // Serves this text as the repository's index in place of the generated one.
    void setIndexText(const QString &repo, const QByteArray &text) { m_indexOverride.insert(repo, text); }
    void setIndexMode(const QString &repo, IndexMode mode) { m_modes.insert(repo, mode); }
    // The index as generated from the charts added.
    QByteArray indexText(const QString &repo) const;
    // How many requests asked for this path.
    qsizetype requestCount(const QString &path) const;

private:
    void serveIndex(const QString &repo, HttpResponder *responder);

    TestHttpServer m_http;
    QHash<QString, QList<Chart>> m_charts;
    QHash<QString, QByteArray> m_archives; // by path
    QHash<QString, QByteArray> m_indexOverride;
    QHash<QString, IndexMode> m_modes;
};

} // namespace obre::test
