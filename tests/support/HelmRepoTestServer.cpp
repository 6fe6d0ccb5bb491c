/*
 * Serves chart repositories over HTTP for tests: an index, packed chart archives, icons and a
 * readme lookup. addChart packs a real archive with tar and registers it, and the index is written
 * anew from the registered charts at each request, so charts added later show up in the next one.
 * A per-repository mode then decides how that index travels: whole, with other line ends,
 * compressed, missing, in slow pieces or broken off. The path an archive is stored under, the link
 * in the index and the route that looks it up must keep the same form.
 */
#include "HelmRepoTestServer.h"

#include "KubernetesTestServer.h"
#include "RunProgram.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>

namespace obre::test {

namespace {

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    // Zero bytes written counts as success, so a chart with an empty readme or empty values still
    // gets its file.
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

HelmRepoTestServer::HelmRepoTestServer(QObject *parent)
    : QObject(parent)
{
    // This route is asynchronous because the slow and cut modes go on writing the reply from a
    // timer after the handler has returned.
    m_http.routeAsync("GET", QStringLiteral("/{repo}/index.yaml"),
                      [this](const HttpRequest &request, HttpResponder *responder) {
                          serveIndex(request.pathParameters.value(QStringLiteral("repo")), responder);
                      });
    m_http.route("GET", QStringLiteral("/{repo}/charts/{file}"), [this](const HttpRequest &request) {
        // The whole request path is the key, as in /repo/charts/name-1.2.3.tgz.
        const auto it = m_archives.constFind(request.path);
        if (it == m_archives.cend())
            return HttpResponse::text("not found\n", 404);
        return HttpResponse::text(*it, 200, "application/gzip");
    });
    m_http.route("GET", QStringLiteral("/icons/{file}"), [](const HttpRequest &) {
        return HttpResponse::text(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)", 200,
                                  "image/svg+xml");
    });
    m_http.route("GET", QStringLiteral("/api/v1/packages/helm/{repo}/{chart}"), [this](const HttpRequest &request) {
        const QString repo = request.pathParameters.value(QStringLiteral("repo"));
        const QString name = request.pathParameters.value(QStringLiteral("chart"));
        // The documentation service knows repositories by its own names ("datadog").
        for (auto it = m_charts.cbegin(); it != m_charts.cend(); ++it) {
            const QString known = it.key() == QStringLiteral("datadoghq") ? QStringLiteral("datadog") : it.key();
            if (known != repo)
                continue;
            // With several versions of a chart, the first one added that has a readme answers; if
            // none has, the reply is the 404 below.
            for (const Chart &chart : *it)
                if (chart.name == name && !chart.readme.isEmpty())
                    return HttpResponse::json(QJsonObject{{"name", name}, {"readme", chart.readme}});
        }
        return HttpResponse::json(QJsonObject{{"message", "not found"}}, 404);
    });
}

// Charts are registered only in the last steps, so when a file cannot be written or tar fails, the
// answer is false and the index and archives stay as they were.
bool HelmRepoTestServer::addChart(const QString &repo, const Chart &chart)
{
    const QString folder = makeTestFolder(QStringLiteral("chart-") + chart.name);
    const QString root = folder + QLatin1Char('/') + chart.name;
    if (!QDir().mkpath(root))
        return false;
    const QString chartYaml = QStringLiteral("apiVersion: v2\nname: %1\nversion: %2\nappVersion: \"%3\"\n"
                                             "description: %4\n")
                                  .arg(chart.name, chart.version, chart.appVersion, chart.description);
    if (!writeFile(root + QStringLiteral("/Chart.yaml"), chartYaml)
        || !writeFile(root + QStringLiteral("/values.yaml"), chart.values)
        || !writeFile(root + QStringLiteral("/README.md"), chart.readme))
        return false;
    const QString archive = folder + QStringLiteral("/chart.tgz");
    // Changing into the folder makes the packed paths start with the chart's name. The archive
    // lies beside the chart's directory, not in it, so tar does not pack its own output, and "--"
    // keeps a name with a leading dash from being read as an option.
    const ProgramResult tar = runProgram(QStringLiteral("tar"), {QStringLiteral("-czf"), archive, QStringLiteral("-C"),
                                                                 folder, QStringLiteral("--"), chart.name});
    QFile packed(archive);
    if (!tar.ok() || !packed.open(QIODevice::ReadOnly))
        return false;
    // Adding the same name and version again replaces the archive here, while the list below gains
    // a second entry.
    m_archives.insert(QStringLiteral("/%1/charts/%2-%3.tgz").arg(repo, chart.name, chart.version), packed.readAll());
    m_charts[repo].append(chart);
    return true;
}

QByteArray HelmRepoTestServer::indexText(const QString &repo) const
{
    // Grouping puts all versions of a chart under one key, as the index needs: names come out
    // sorted, versions in the order they were added. An unknown repository gives an index without
    // entries.
    QMap<QString, QList<Chart>> byName;
    for (const Chart &chart : m_charts.value(repo))
        byName[chart.name].append(chart);
    QString text = QStringLiteral("apiVersion: v1\nentries:\n");
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        text += QStringLiteral("  %1:\n").arg(it.key());
        for (const Chart &chart : *it) {
            // appVersion is quoted so that a value such as 1.10 stays text. The description goes
            // in bare and has to be one line that YAML reads as plain text.
            text += QStringLiteral("  - apiVersion: v2\n    appVersion: \"%1\"\n"
                                   "    created: \"2024-03-01T10:20:30.123456789Z\"\n    description: %2\n"
                                   "    icon: %3\n")
                        .arg(chart.appVersion, chart.description,
                             m_http.url(QStringLiteral("/icons/%1.svg").arg(chart.name)).toString());
            if (!chart.keywords.isEmpty()) {
                text += QStringLiteral("    keywords:\n");
                for (const QString &keyword : chart.keywords)
                    text += QStringLiteral("    - %1\n").arg(keyword);
            }
            text += QStringLiteral("    maintainers:\n    - name: Charts Team\n      email: charts@example.org\n"
                                   "    name: %1\n    urls:\n    - %2\n    version: %3\n")
                        .arg(chart.name,
                             m_http.url(QStringLiteral("/%1/charts/%2-%3.tgz").arg(repo, chart.name, chart.version))
                                 .toString(),
                             chart.version);
        }
    }
    text += QStringLiteral("generated: \"2024-03-01T10:20:30Z\"\n");
    return text.toUtf8();
}

qsizetype HelmRepoTestServer::requestCount(const QString &path) const
{
    const QList<HttpRequest> requests = m_http.requests();
    return std::count_if(requests.cbegin(), requests.cend(), [&](const HttpRequest &r) { return r.path == path; });
}

void HelmRepoTestServer::serveIndex(const QString &repo, HttpResponder *responder)
{
    // An override replaces only the text; the repository's mode still applies to it, so a test can
    // send its own index slowly or compressed.
    QByteArray body = m_indexOverride.contains(repo) ? m_indexOverride.value(repo) : indexText(repo);
    switch (m_modes.value(repo, IndexMode::plain)) {
    case IndexMode::plain:
        responder->respond(HttpResponse::text(body, 200, "application/x-yaml"));
        return;
    case IndexMode::crlf:
        // replace() changes body in place, which is why it is not const.
        responder->respond(HttpResponse::text(body.replace("\n", "\r\n"), 200, "application/x-yaml"));
        return;
    case IndexMode::gzip:
        // The content type stays that of the YAML and the header alone announces the compression,
        // so the client has to unpack the body before parsing it.
        responder->respond(HttpResponse::text(gzipCompressed(body), 200, "application/x-yaml")
                               .withHeader("Content-Encoding", "gzip"));
        return;
    case IndexMode::notFound:
        responder->respond(HttpResponse::text("<html><body>404 Not Found</body></html>\n", 404, "text/html"));
        return;
    case IndexMode::slow:
    case IndexMode::cut: {
        const bool cut = m_modes.value(repo) == IndexMode::cut;
        // Status 200 and the headers go out before any piece, so a cut reply looks like a success
        // until the connection drops.
        responder->beginStream(200, {{"Content-Type", "application/x-yaml"}});
        // Pieces every 20 ms; a cut reply drops the connection half way.
        const QPointer<HttpResponder> target(responder);
        auto *timer = new QTimer(this);
        timer->setInterval(20);
        // Shared between ticks: the lambda's own captures are const, but what the pointer refers
        // to can advance.
        auto offset = std::make_shared<qsizetype>(0);
        // A body of 2000 bytes goes in ten pieces of 200 and the eleventh tick ends the stream.
        // One of 300 bytes goes in pieces of 64, the fifth holding the last 44.
        const qsizetype piece = std::max<qsizetype>(64, body.size() / 10);
        connect(timer, &QTimer::timeout, this, [timer, target, offset, body, piece, cut] {
            // The client may leave or the responder be destroyed between ticks; the guarded
            // pointer then reads null and the timer ends itself. deleteLater is used because this
            // runs inside the timer's own signal.
            if (!target || !target->isConnected()) {
                timer->deleteLater();
                return;
            }
            // Checked before the normal end, so a cut reply never finishes properly: of 2000
            // bytes, 1000 are written in five ticks and the sixth aborts.
            if (cut && *offset >= body.size() / 2) {
                target->abortConnection();
                timer->deleteLater();
                return;
            }
            if (*offset >= body.size()) {
                target->endStream();
                timer->deleteLater();
                return;
            }
            target->writeChunk(body.mid(*offset, piece));
            *offset += piece;
        });
        timer->start();
        return;
    }
    }
}

} // namespace obre::test
