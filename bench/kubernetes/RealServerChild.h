#pragma once

// The test API server as a child process of a bench (the bench's own executable started with
// --serve), so that memory and UI turns measured are the client's alone.
#include "KubernetesTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <unistd.h>
#include <vector>

namespace obre::bench {

inline const QString realServerToken = QStringLiteral("bench-token");

// One pod's part of a digest that both processes compute alike: the sum over the pods tells
// whether the store holds each pod at the server's version.
inline quint64 podDigest(const QString &uid, const QString &resourceVersion)
{
    return quint64(qHash(uid, 0)) * 1'000'003 + quint64(qHash(resourceVersion, 0));
}

// The server's main: `pods` pods of about 4 KB in `namespaces` namespaces on `nodes` nodes, one core kind
// not served, 5 pod events a second. Writes its port on standard output, then reads lines on
// standard input: "expire N" stops the churn, ends the watches, makes N pod changes no watch
// sees and forgets the history (a watch from before gets 410 Gone), then writes the pods' count
// and digest; "churn N" sets the churn to N events a second; "pages" writes the gaps between the
// requests of consecutive pages of the pods' lists since the last "pages" (`PodPageGaps`).
// The time from the request of one page of a pods list to the request of the next, as the
// server sees them. A page's request tells how many objects the pages before it served (its
// continue token); it follows the oldest request not yet followed of the page before, so that
// two clients listing side by side (two clusters relisting at once, the same tokens) are told
// apart well enough.
class PodPageGaps {
public:
    void note(const test::HttpRequest &request)
    {
        // The core pods only: the metrics API's pods list ("/apis/metrics.k8s.io/…/pods") is
        // one page of its own, asked for while the settling goes on.
        if (request.method != "GET" || !request.path.startsWith(QStringLiteral("/api/v1/"))
            || !request.path.endsWith(QStringLiteral("/pods"))
            || request.query.hasQueryItem(QStringLiteral("watch")))
            return;
        const qint64 limit = request.query.queryItemValue(QStringLiteral("limit")).toLongLong();
        if (limit <= 0)
            return;
        const QString token = request.query.queryItemValue(QStringLiteral("continue"), QUrl::FullyDecoded);
        const qint64 start = token.isEmpty() ? 0
                                             : QJsonDocument::fromJson(QByteArray::fromBase64(token.toLatin1()))
                                                   .object()
                                                   .value(QStringLiteral("served"))
                                                   .toInteger();
        const qint64 now = m_clock.nsecsElapsed();
        if (start > 0) {
            std::deque<qint64> &before = m_waiting[start - limit];
            if (!before.empty()) {
                m_gapsMs.push_back(double(now - before.front()) / 1e6);
                before.pop_front();
            }
        }
        m_waiting[start].push_back(now);
    }

    // "count median slowest", in milliseconds, of the gaps since the last call; they are
    // forgotten, and so are pages not followed.
    QByteArray take()
    {
        std::vector<double> gaps = std::exchange(m_gapsMs, {});
        m_waiting.clear();
        std::sort(gaps.begin(), gaps.end());
        const double median = gaps.empty() ? 0 : gaps[gaps.size() / 2];
        const double slowest = gaps.empty() ? 0 : gaps.back();
        return QByteArray::number(qlonglong(gaps.size())) + ' ' + QByteArray::number(median, 'f', 1) + ' '
            + QByteArray::number(slowest, 'f', 1);
    }

private:
    QElapsedTimer m_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    std::map<qint64, std::deque<qint64>> m_waiting; // by the objects served before it: when it was asked for
    std::vector<double> m_gapsMs;
};

inline int serveRealServer(int argc, char **argv, int pods, int nodes, int namespaces = 40)
{
    QCoreApplication app(argc, argv);
    test::KubernetesTestServer server;
    server.bearerTokens << realServerToken;
    // kubectl sends no bearer token over plain HTTP; the store still sends its own.
    server.allowAnonymous = true;
    server.addPodDataSet(pods, namespaces, nodes);
    server.unservedResource.insert(QStringLiteral("persistentvolumes"));
    // As on the API servers measured against: the node proxy does not serve the kubelets'
    // statistics.
    server.nodeStatsNotFound = true;
    server.encodeAhead();
    // A real API server answers the lists of several clients side by side.
    server.compressAside = true;
    if (!server.listen())
        return 1;
    PodPageGaps pageGaps;
    QObject::connect(&server.http(), &test::TestHttpServer::requestReceived,
                     [&](const test::HttpRequest &request) { pageGaps.note(request); });
    std::printf("%d\n", int(server.baseUrl().port()));
    std::fflush(stdout);
    server.setChurn(5);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            const int count = words.value(1).toInt();
            if (words.value(0) == "pages") {
                std::printf("%s\n", pageGaps.take().constData());
                std::fflush(stdout);
            } else if (words.value(0) == "churn") {
                server.setChurn(count);
            } else if (words.value(0) == "expire") {
                server.setChurn(0);
                server.endWatches();
                server.churn(count);
                server.compact();
                const QList<QJsonObject> all = server.objects(QStringLiteral("pods"));
                quint64 digest = 0;
                for (const QJsonObject &pod : all) {
                    const QJsonObject metadata = pod.value("metadata").toObject();
                    digest += podDigest(metadata.value("uid").toString(), metadata.value("resourceVersion").toString());
                }
                std::printf("%lld %llu\n", qlonglong(all.size()), qulonglong(digest));
                std::fflush(stdout);
            }
        }
    });
    return app.exec();
}

} // namespace obre::bench
