/*
 * Creates, uses and deletes the server on one worker thread, by queueing each job on m_context,
 * which lives there, and blocking until it is done.
 */
#include "KubernetesTestServerThread.h"

namespace obre::test {

KubernetesTestServerThread::KubernetesTestServerThread()
    : m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("KubernetesTestServer"));
    // The context has no parent, which moveToThread requires.
    m_context->moveToThread(&m_thread);
    m_thread.start();
    // An empty job makes run create the server now, on the worker thread, so the first real call
    // does not pay for it.
    run([](KubernetesTestServer &) {});
}

KubernetesTestServerThread::~KubernetesTestServerThread()
{
    // The server is deleted on its own thread, and before quit, because the queued call needs the
    // event loop still running.
    QMetaObject::invokeMethod(
        m_context, [this] { delete std::exchange(m_server, nullptr); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    // The thread has ended by now, so nothing can still be using the context.
    delete m_context;
}

void KubernetesTestServerThread::run(const std::function<void(KubernetesTestServer &)> &work)
{
    // Blocking is what lets the lambda hold work by reference. Calling run from inside work would
    // deadlock, as the thread would wait for itself.
    QMetaObject::invokeMethod(
        m_context,
        [this, &work] {
            if (!m_server)
                m_server = new KubernetesTestServer;
            work(*m_server);
        },
        Qt::BlockingQueuedConnection);
}

} // namespace obre::test
