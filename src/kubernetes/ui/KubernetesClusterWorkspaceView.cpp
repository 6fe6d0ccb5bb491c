/*
 * Builds a cluster's workspace screen: header and toolbar above a stack of pages, one per
 * resource. K8sWorkspaceState holds the selected resource, namespace and filter text, and its
 * signals drive the view: a new resource switches the page, a new namespace or filter is pushed
 * into the current page's proxy. Pages are made on first use and kept in m_made. Activating a row
 * passes its id on to the inspector, whose selection is in turn highlighted in the table.
 */
#include "kubernetes/ui/KubernetesClusterWorkspaceView.h"

#include "core/Diagnostics.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/K8sKindPage.h"
#include "kubernetes/ui/K8sResourceTableView.h"
#include "kubernetes/ui/K8sWorkspaceHeader.h"
#include "kubernetes/ui/K8sWorkspaceState.h"
#include "kubernetes/ui/K8sWorkspaceToolbar.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"

#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace obre {

namespace {

// Placeholder for a resource with no entry in the kind tables. It is a plain label, so casts to
// K8sKindPage yield null for it.
QWidget *emptyPage(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 13px; font-weight: 500;"));
    return label;
}

} // namespace

// The store must not be null, as it is dereferenced at once. The initialisers read m_services
// because `services` has been moved from, and they rely on the declaration order: services, then
// state, then the widgets built on that state.
KubernetesClusterWorkspaceView::KubernetesClusterWorkspaceView(const QUuid &clusterId, Services services,
                                                               QWidget *parent)
    : QWidget(parent), m_services(std::move(services)),
      m_state(new K8sWorkspaceState(*m_services.store, clusterId, this)), m_header(new K8sWorkspaceHeader(*m_state, this)),
      m_toolbar(new K8sWorkspaceToolbar(*m_state, this)), m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("KubernetesClusterWorkspaceView"));
    // A QWidget subclass doesn't paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#KubernetesClusterWorkspaceView { background: #191A1B; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_toolbar);
    column->addWidget(m_pages, 1);

    connect(m_header, &K8sWorkspaceHeader::namespacePickerRequested, this, [this] {
        QMenu menu(this);
        for (const QString &name : m_state->namespaceChoices()) {
            // Only the label differs for "all"; the state still receives the raw name.
            QAction *action = menu.addAction(name == u"all" ? QStringLiteral("All Namespaces") : name);
            action->setCheckable(true);
            action->setChecked(name == m_state->selectedNamespace());
            connect(action, &QAction::triggered, m_state, [this, name] { m_state->setSelectedNamespace(name); });
        }
        // exec() blocks until the menu closes, which lets the menu live on the stack. The point
        // (0, height) puts it just below the button's left edge.
        menu.exec(m_header->namespaceButton()->mapToGlobal(QPoint(0, m_header->namespaceButton()->height())));
    });
    connect(m_state, &K8sWorkspaceState::selectedResourceChanged, this, &KubernetesClusterWorkspaceView::showSelectedPage);
    connect(m_state, &K8sWorkspaceState::filterTextChanged, this, &KubernetesClusterWorkspaceView::applyFilters);
    connect(m_state, &K8sWorkspaceState::namespaceChanged, this, &KubernetesClusterWorkspaceView::applyFilters);
    connect(m_services.store, &KubernetesStore::kindRowsChanged, this, [this](const QUuid &id, K8sKind kind) {
        // The signal names a cluster and a kind, and only rows of the kind on screen in this
        // cluster affect the count shown.
        if (id == m_state->clusterId() && kindOf(m_state->selectedResource()) == kind)
            m_toolbar->updateCount();
    });
    // The state's signals report later changes; the resource selected at the start has to be shown
    // by hand.
    showSelectedPage();
}

KubernetesClusterWorkspaceView::~KubernetesClusterWorkspaceView() = default;

// Creates the page if needed but doesn't switch to it.
K8sKindPage *KubernetesClusterWorkspaceView::kindPage(K8sResource resource)
{
    return qobject_cast<K8sKindPage *>(pageFor(resource));
}

QWidget *KubernetesClusterWorkspaceView::currentPage() const
{
    return m_pages->currentWidget();
}

// Returns the cached page or builds it, so going back to a resource finds the same widget. The
// stack owns the pages; m_made only points to them.
QWidget *KubernetesClusterWorkspaceView::pageFor(K8sResource resource)
{
    if (QWidget *made = m_made.value(resource))
        return made;
    QWidget *page = nullptr;
    if (const K8sKindTable *kind = K8sKindTables::builtIn().of(resource)) {
        auto *kindPage = new K8sKindPage(*m_services.store, m_state->clusterId(), *kind, m_pages);
        connect(kindPage->table(), &K8sResourceTableView::rowActivated, this,
                [this, resource](const QString &id) { openInInspector(resource, id); });
        page = kindPage;
    } else {
        page = emptyPage(title(resource), m_pages);
    }
    m_pages->addWidget(page);
    m_made.insert(resource, page);
    return page;
}

void KubernetesClusterWorkspaceView::showSelectedPage()
{
    const K8sResource resource = m_state->selectedResource();
    auto &monitor = K8sPerfMonitor::shared();
    // Builds are counted even when the monitor is off; only the log line depends on isEnabled().
    ++monitor.workspaceBuilds;
    if (monitor.isEnabled())
        diagnostic(u"K8sNav", QStringLiteral("workspace RENDER clusterId=%1 selectedResource=%2")
                                  .arg(m_state->clusterId().toString(QUuid::WithoutBraces).toUpper().left(8),
                                       title(resource)));
    m_pages->setCurrentWidget(pageFor(resource));
    // Needed on every switch: a filter change reaches only the page then on screen, so a hidden
    // page may still carry the old namespace and search text.
    applyFilters();
}

void KubernetesClusterWorkspaceView::applyFilters()
{
    auto *page = qobject_cast<K8sKindPage *>(m_pages->currentWidget());
    if (!page)
        return;
    page->proxy()->setNamespace(m_state->selectedNamespace());
    page->proxy()->setSearch(m_state->filterText());
    // Restores the highlight of the inspected object on the page now visible.
    if (m_services.inspector)
        page->table()->selectUid(m_services.inspector->selectedId());
}

// The target is set before the panel is shown. Either service may be absent, and its step is then
// skipped.
void KubernetesClusterWorkspaceView::openInInspector(K8sResource resource, const QString &id)
{
    if (m_services.inspector)
        m_services.inspector->inspect({m_state->clusterId(), resource, id});
    if (m_services.showInspector)
        m_services.showInspector();
}

} // namespace obre
