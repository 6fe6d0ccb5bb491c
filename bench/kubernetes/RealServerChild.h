#pragma once

// The test API server as a child process of a bench (the bench's own executable started with
// --serve), so that memory and UI turns measured are the client's alone.
#include "KubernetesTestServer.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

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
// and digest; "churn N" sets the churn to N events a second.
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
            if (words.value(0) == "churn") {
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
