#pragma once

#include "KubernetesTestServer.h"

#include <QThread>

#include <functional>

namespace obre::test {

// A Kubernetes test server on a thread of its own, so that its work (building, serialising
// and compressing large lists, churn) never shows up as a long turn of the thread under test.
// Everything that touches the server goes through `run`, which waits for it.
class KubernetesTestServerThread {
public:
    KubernetesTestServerThread();
    ~KubernetesTestServerThread();
    KubernetesTestServerThread(const KubernetesTestServerThread &) = delete;
    KubernetesTestServerThread &operator=(const KubernetesTestServerThread &) = delete;

    void run(const std::function<void(KubernetesTestServer &)> &work);
    template<typename R>
    R get(const std::function<R(KubernetesTestServer &)> &read)
    {
        R result{};
        run([&](KubernetesTestServer &server) { result = read(server); });
        return result;
    }

private:
    QThread m_thread;
    QObject *m_context;
    KubernetesTestServer *m_server = nullptr;
};

} // namespace obre::test
