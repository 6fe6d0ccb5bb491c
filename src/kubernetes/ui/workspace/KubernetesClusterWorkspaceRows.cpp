#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"

#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sRowMenuView.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sNavigation.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

#include <memory>
#include <QStackedWidget>

namespace obre {

// How the rows of the workspace's tables are wired: a click does what the kind's wiring says
// (inspects, opens a web UI, or nothing), the right click and the "…" show the kind's menu with
// the hooks below; what a kind offers beyond the shared menu comes from its entry in the row
// wirings.

K8sKindPage *KubernetesClusterWorkspaceView::makeKindPage(K8sResource resource, const K8sKindTable &kind)
{
    K8sColumnLayout &layout = m_services.columnLayouts->layout(kind.layoutKey, kind.columns);
    auto *kindPage = new K8sKindPage(*m_services.store, m_state->clusterId(), kind, layout, m_services.perf, m_pages);
    if (m_services.metrics)
        kindPage->setMetrics(&m_services.metrics->cluster(m_state->clusterId()));
    const K8sRowClick click = m_services.rowWirings.click(resource);
    kindPage->table()->setClickSelects(click == K8sRowClick::inspect);
    connect(kindPage->table(), &K8sResourceTableView::rowActivated, this, [this, resource, click](const QString &id) {
        if (click == K8sRowClick::inspect)
            openInInspector(resource, id);
        else if (click == K8sRowClick::webUI)
            openRowWebUI(resource, id);
    });
    connect(kindPage->table(), &K8sResourceTableView::namespaceActivated, this,
            [this](const QString &namespaceName) {
                if (m_navigator)
                    m_navigator->openNamespaceReference(namespaceName, m_state->clusterId());
            });
    connect(kindPage->table(), &K8sResourceTableView::rowMenuRequested, this,
            [this, resource](const QString &id, const QPoint &at) {
                showRowMenu(resource, id, at, K8sRowMenuLook::contextMenu);
            });
    auto *ellipsis = new K8sRowEllipsis(kindPage->table());
    connect(ellipsis, &K8sRowEllipsis::menuRequested, this,
            [this, resource, table = kindPage->table()](int row, const QPoint &at) {
                showRowMenu(resource, table->uidAt(row), at, K8sRowMenuLook::ellipsis);
            });
    m_kindPages.insert(resource, kindPage);
    // Where this table was left when the workspace was last shown, once its rows are laid out
    // far enough (after the inspected row has been brought into sight).
    const K8sTablePositions &positions = m_services.tablePositions ? *m_services.tablePositions : m_ownTablePositions;
    if (const int offset = positions.offset(m_state->clusterId(), resource); offset > 0) {
        QScrollBar *bar = kindPage->table()->verticalScrollBar();
        auto restoring = std::make_shared<QMetaObject::Connection>();
        *restoring = connect(bar, &QScrollBar::rangeChanged, bar, [bar, offset, restoring](int, int maximum) {
            if (maximum < offset)
                return;
            QObject::disconnect(*restoring);
            // Queued: the selection's own scroll comes in the same turn.
            QTimer::singleShot(0, bar, [bar, offset] { bar->setValue(offset); });
        });
    }
    return kindPage;
}

std::optional<KubernetesClusterWorkspaceView::RowWiring>
KubernetesClusterWorkspaceView::rowWiring(K8sResource resource, const QString &id)
{
    const K8sKindTable *kind = m_services.store->kinds().table(resource);
    const void *object = kind ? kind->find(m_state->clusterState(), id) : nullptr;
    if (!object)
        return std::nullopt;
    const K8sRow row = kind->row(object, QDateTime::currentDateTimeUtc());
    const QPointer<KubernetesClusterWorkspaceView> self = this;
    const auto whileShown = [self](std::function<void(KubernetesClusterWorkspaceView &)> action) {
        return [self, action = std::move(action)] {
            if (self)
                action(*self);
        };
    };
    K8sRowHooks hooks;
    hooks.clusterId = m_state->clusterId();
    hooks.actions = m_services.actions;
    hooks.copy = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
    hooks.showDetails = whileShown([resource, id](auto &view) { view.openInInspector(resource, id); });
    // "Shell / Exec" inspects the pod as a click does and also opens its shell in the drawer:
    // an entry of that name that only selected the pod would leave the user without a shell.
    hooks.openShell = whileShown([resource, id](auto &view) {
        view.openInInspector(resource, id);
        view.openExecOfInspected();
    });
    // The row's object in the drawer's YAML tab; the inspector and the selection stay as they are.
    hooks.editYaml = whileShown([resource, namespaceName = row.namespaceName, name = row.name](auto &view) {
        view.openYamlOf(resource, namespaceName, name);
        if (view.m_services.showConsole)
            view.m_services.showConsole();
    });
    hooks.filterNamespace = whileShown([name = row.name](auto &view) { view.m_state->setSelectedNamespace(name); });
    const K8sRowWiring *wiring = m_services.rowWirings.find(resource);
    if (!wiring)
        return RowWiring{std::move(hooks), object, row};
    const auto made = [&](const auto &maker) { return maker ? maker(object, row) : std::nullopt; };
    if (const auto scope = made(wiring->viewPods))
        hooks.viewPods = whileShown([scope](auto &view) {
            view.m_state->setFilterText(QString());
            view.m_state->select(K8sResource::pods);
            view.m_state->setPodScope(scope);
        });
    if (const auto form = made(wiring->portForward))
        hooks.portForward = whileShown([form = *form](auto &view) {
            // The entry names the target and, for a service with a port, both ports; the label,
            // and the ports where the target gives none, keep what the sheet held.
            PortForwardForm prefill = form;
            prefill.label = view.m_portForwardDraft.label;
            if (prefill.remotePort.isEmpty()) {
                prefill.localPort = view.m_portForwardDraft.localPort;
                prefill.remotePort = view.m_portForwardDraft.remotePort;
            }
            view.openAddPortForward(prefill);
        });
    if (m_services.openWebUI)
        if (auto ingress = made(wiring->webUI))
            hooks.openWebUI = [open = m_services.openWebUI, ingress = std::move(*ingress),
                               clusterId = m_state->clusterId()] { open(ingress, clusterId); };
    if (const auto pending = made(wiring->scale))
        hooks.scale = whileShown([pending = *pending](auto &view) { view.requestScale(pending); });
    return RowWiring{std::move(hooks), object, row};
}

QList<K8sMenuDef> KubernetesClusterWorkspaceView::rowMenu(K8sResource resource, const QString &id)
{
    const auto wiring = rowWiring(resource, id);
    if (!wiring)
        return {};
    if (const K8sWorkspaceHooks::RowMenuFactory *hooked = m_services.hooks.rowMenu(resource))
        return (*hooked)(*this, wiring->object, wiring->hooks);
    return k8sRowMenu(resource, wiring->object, wiring->row.namespaceName, wiring->row.name, wiring->hooks);
}

void KubernetesClusterWorkspaceView::openRowWebUI(K8sResource resource, const QString &id)
{
    const auto wiring = rowWiring(resource, id);
    if (wiring && wiring->hooks.openWebUI)
        wiring->hooks.openWebUI();
}

void KubernetesClusterWorkspaceView::showRowMenu(K8sResource resource, const QString &id, const QPoint &globalPos,
                                               K8sRowMenuLook look)
{
    const QList<K8sMenuDef> entries = rowMenu(resource, id);
    if (entries.isEmpty())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("K8sRowContextMenu"));
    fillRowMenu(menu, entries, look);
    menu.exec(globalPos);
}

} // namespace obre
