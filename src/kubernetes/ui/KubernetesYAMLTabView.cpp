#include "kubernetes/ui/KubernetesYAMLTabView.h"

#include "kubernetes/store/KubernetesStore.h"

#include <QVBoxLayout>

namespace obre {

K8sWrite KubernetesYAMLTabView::object(const KubernetesYAMLTabData &tab)
{
    return {tab.path.value_or(QString()), tab.resourceKind.value_or(QString()), tab.namespace_.value_or(QString()),
            tab.resourceName.value_or(QString())};
}

QString KubernetesYAMLTabView::documentId(const KubernetesYAMLTabData &tab, const QUuid &tabId)
{
    // A new object's text is the tab's own, even when the tab names a path.
    const bool creating = tab.isCreate && tab.templateText;
    return K8sYamlPanel::documentId(true, tab.cluster.id.value_or(QUuid()),
                                    creating ? QString() : tab.path.value_or(QString()), tabId);
}

KubernetesYAMLTabView::KubernetesYAMLTabView(const KubernetesYAMLTabData &tab, Services services, const QUuid &tabId,
                                             QWidget *parent)
    : QWidget(parent)
    , m_tab(tab)
    , m_services(std::move(services))
    , m_panel(new K8sYamlPanel(m_services.confirm, this, m_services.editorHosts, documentId(tab, tabId)))
{
    setObjectName(QStringLiteral("KubernetesYAMLTabView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#KubernetesYAMLTabView { background: #0D1117; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_panel);
    m_panel->setTitleVisible(false);
    m_panel->setActions(m_services.actions, m_tab.cluster.id.value_or(QUuid()));
    m_panel->setDocumentCache(m_services.yamlDocuments);
    showObject();
    // Opened while the cluster was not connected: the object loads once it is.
    if (m_services.store && !m_hadClient && !m_tab.initialText && !m_tab.templateText)
        connect(m_services.store, &KubernetesStore::clusterStateChanged, this, [this](const QUuid &id) {
            if (id == m_tab.cluster.id && !m_hadClient && client(id))
                showObject();
        });
}

KubernetesAPIClient *KubernetesYAMLTabView::client(const QUuid &clusterId) const
{
    if (m_services.client)
        return m_services.client(clusterId);
    return m_services.store ? m_services.store->apiClient(clusterId) : nullptr;
}

void KubernetesYAMLTabView::showObject()
{
    const QUuid clusterId = m_tab.cluster.id.value_or(QUuid());
    KubernetesStore *store = m_services.store;
    KubernetesAPIClient *client = this->client(clusterId);
    m_hadClient = client != nullptr;
    const auto record = store ? store->cluster(clusterId) : std::nullopt;
    const bool production = record && record->environmentId == EnvironmentID::prod;
    const K8sWrite target = object(m_tab);
    if (m_tab.initialText)
        m_panel->showText(client, target, *m_tab.initialText, m_tab.templateText.has_value(), production);
    else if (m_tab.templateText)
        m_panel->showText(client, target, *m_tab.templateText, true, production);
    else
        m_panel->show(client, target, production);
}

} // namespace obre

#include "moc_KubernetesYAMLTabView.cpp"
