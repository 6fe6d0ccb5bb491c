#pragma once

#include "KubernetesTestServer.h"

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

} // namespace obre::bench
