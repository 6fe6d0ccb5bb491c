#pragma once

#include "KubernetesTestServer.h"
#include "kubernetes/client/KubernetesAPIClient.h"

#include <QThread>

#include <utility>

namespace obre::bench {

// The test API server on a thread of its own, so that its listener, sockets and the building
// of its answers stay off the thread being measured. Deleted on its thread at the end.
class BenchServerThread {
public:
    BenchServerThread()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_anchor, [this] { m_server = new test::KubernetesTestServer; }, Qt::BlockingQueuedConnection);
    }
    ~BenchServerThread()
    {
        run([this] { delete m_server; });
        m_thread.quit();
        m_thread.wait();
    }

    test::KubernetesTestServer *server() const { return m_server; }
    QThread *thread() { return &m_thread; }
    // Runs `work` on the server's thread and waits for it.
    template<typename F>
    void run(F &&work)
    {
        QMetaObject::invokeMethod(m_server, std::forward<F>(work), Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_anchor;
    test::KubernetesTestServer *m_server = nullptr;
};

// How a client reaches the server listening on `thread`, with the token "bench-token" (which
// the server must accept).
inline KubernetesConnectionParams benchConnection(BenchServerThread &thread)
{
    KubernetesConnectionParams params;
    params.recordId = QUuid::createUuid();
    thread.run([&] { params.serverURL = thread.server()->baseUrl(); });
    params.auth = {KubernetesAuth::BearerToken{QStringLiteral("bench-token")}};
    return params;
}

} // namespace obre::bench
