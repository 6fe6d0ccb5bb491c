#include "kubernetes/store/K8sRowPool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace obre {

QThreadPool *k8sRowPool()
{
    static QThreadPool pool;
    static const bool made = [] {
        pool.setObjectName(QStringLiteral("obre kubernetes rows"));
        pool.setMaxThreadCount(1); // the pages are joined in their order
        pool.setExpiryTimeout(-1); // a new thread would start a heap of its own
        if (QCoreApplication::instance())
            qAddPostRoutine([] { pool.waitForDone(); });
        return true;
    }();
    (void)made;
    return &pool;
}

} // namespace obre
