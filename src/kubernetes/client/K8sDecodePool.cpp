#include "kubernetes/client/K8sDecodePool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace obre {

QThreadPool *k8sDecodePool()
{
    static QThreadPool pool;
    static const bool made = [] {
        pool.setObjectName(QStringLiteral("obre kubernetes decode"));
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1); // a new thread would start a heap of its own
        if (QCoreApplication::instance())
            qAddPostRoutine([] { pool.waitForDone(); });
        return true;
    }();
    (void)made;
    return &pool;
}

} // namespace obre
