#include "kubernetes/ui/K8sKindPage.h"

#include "kubernetes/ui/K8sResourceTableView.h"
#include "kubernetes/workspace/K8sKindFeed.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"

#include <QVBoxLayout>

namespace obre {

K8sKindPage::K8sKindPage(KubernetesStore &store, const QUuid &clusterId, const K8sKindTable &kind,
                         K8sPerfMonitor *perf, QWidget *parent)
    : QWidget(parent)
    , m_model(new K8sResourceTableModel(kind, this))
    , m_proxy(new K8sResourceFilterProxy(this))
    , m_feed(new K8sKindFeed(store, clusterId, *m_model, this))
    , m_view(new K8sResourceTableView(m_model, m_proxy, perf, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

} // namespace obre

#include "moc_K8sKindPage.cpp"
