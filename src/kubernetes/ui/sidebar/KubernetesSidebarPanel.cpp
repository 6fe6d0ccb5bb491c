/*
 * Builds the cluster sidebar: a scrolling list of cluster rows with the section tree under the
 * selected one, or a hint when there are no clusters. Changes to its structure go through
 * scheduleRebuild to rebuild, which makes new containers but moves the existing row widgets into
 * them. Changes to live values only go through repaintRows, and the rows then ask for counts and
 * colours through callbacks into the panel. Clicks run the other way, from a row's onTap to a
 * panel method that changes the selection or calls a window callback. The m_kept maps hold rows
 * only during a rebuild, while m_folding and m_opening carry the last toggle into the next one.
 */
#include "kubernetes/ui/sidebar/KubernetesSidebarPanel.h"
#include "kubernetes/models/NamespaceChoice.h"

#include "core/Diagnostics.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/sidebar/K8sSidebarRows.h"
#include "kubernetes/workspace/K8sSidebarBadges.h"
#include "kubernetes/workspace/K8sSidebarSelection.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "platform/ui/RevealArea.h"
#include "platform/ui/Symbols.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

QWidget *line(QWidget *parent)
{
    auto *separator = new QWidget(parent);
    separator->setFixedHeight(1);
    separator->setStyleSheet(u"background: rgba(52, 55, 63, 0.5);"_s); // 0.5 points of #34373F
    return separator;
}

QWidget *gap(int height, QWidget *parent)
{
    auto *blank = new QWidget(parent);
    blank->setFixedHeight(height);
    return blank;
}

// Names a section's item area when it is built and finds it again at the end of rebuild, so both
// sides must use this function.
QString sectionItemsName(K8sSection section)
{
    return u"K8sSectionItems%1"_s.arg(int(section));
}

} // namespace

KubernetesSidebarPanel::KubernetesSidebarPanel(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(u"KubernetesSidebarPanel"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#KubernetesSidebarPanel { background: #191A1B; }"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    KubernetesStore *store = m_services.store;
    if (store) {
        // Goes through clusterRemoved and not straight to a rebuild, because the selected cluster
        // may be the one that went.
        connect(store, &KubernetesStore::clustersChanged, this, &KubernetesSidebarPanel::clusterRemoved);
        connect(store, &KubernetesStore::navSelectionChanged, this, &KubernetesSidebarPanel::scheduleRebuild);
        // Counts, colours and status dots are read when painted: a change only repaints.
        connect(store, &KubernetesStore::clusterStateChanged, this, &KubernetesSidebarPanel::repaintRows);
        // A large cluster's churn changes its lists many times a second: the rows repaint at
        // once, then at most four times a second while the changes go on.
        m_repaintQuiet = new QTimer(this);
        // Being single shot, the timer runs on only while changes keep arriving; each timeout has
        // to start it again.
        m_repaintQuiet->setSingleShot(true);
        m_repaintQuiet->setInterval(250);
        // A timeout with a change pending repaints and opens another quiet period. One without
        // leaves the timer stopped, so the next change is painted at once.
        connect(m_repaintQuiet, &QTimer::timeout, this, [this] {
            if (std::exchange(m_repaintPending, false)) {
                m_repaintQuiet->start();
                repaintRows();
            }
        });
        // With changes at 0, 100 and 200 ms, the first repaints immediately and the other two only
        // set the pending flag. The timeout at 250 ms then repaints once for both.
        connect(store, &KubernetesStore::kindRowsChanged, this, [this] {
            if (m_repaintQuiet->isActive()) {
                m_repaintPending = true;
                return;
            }
            m_repaintQuiet->start();
            repaintRows();
        });
        connect(store, &KubernetesStore::clusterStateRemoved, this, &KubernetesSidebarPanel::repaintRows);
        connect(store, &KubernetesStore::portForwardsChanged, this, &KubernetesSidebarPanel::repaintRows);
    }
    if (m_services.selection) {
        connect(m_services.selection, &K8sSidebarSelection::changed, this, &KubernetesSidebarPanel::scheduleRebuild);
        connect(m_services.selection, &K8sSidebarSelection::namespaceChanged, this, &KubernetesSidebarPanel::repaintRows);
    }
    // Watched, not only read when something else changes: the Issues badge would otherwise go
    // on showing a count the detector has moved past.
    if (m_services.issues)
        connect(m_services.issues, &KubernetesIssueList::changed, this, &KubernetesSidebarPanel::repaintRows);
    if (m_services.diagnostics)
        connect(m_services.diagnostics, &K8sConnectionDiagnostics::eventsChanged, this, [this] {
            // The hint is a button inside the row, so repainting the row would not show or hide
            // it; it has to be updated explicitly.
            for (K8sClusterRow *row : findChildren<K8sClusterRow *>())
                row->updateHint();
        });
    // The first build is direct, so the panel has its content when the constructor returns.
    rebuild();
}

// A null state means the cluster has no runtime state yet; it is passed on as an empty option so
// that clusterStatusHex picks the colour for that case too.
QColor KubernetesSidebarPanel::clusterStatusColor(const KubernetesClusterRuntimeState *state)
{
    return QColor(clusterStatusHex(state ? std::optional(state->connectionStatus.kind) : std::nullopt));
}

// Needs the selection service, which holds for any click on a row since rebuild makes no rows
// without it. The previous cluster is read before the selection changes because the log line
// reports both.
void KubernetesSidebarPanel::selectClusterRoot(const KubernetesClusterRecord &cluster)
{
    K8sSidebarSelection &selection = *m_services.selection;
    const std::optional<QUuid> previous = selection.clusterId();
    selection.setClusterId(cluster.id);
    if (m_services.window.openClusterTab)
        m_services.window.openClusterTab(cluster);
    // Read after openClusterTab, so that the log shows the tab the click led to.
    const std::optional<QUuid> tab = m_services.window.selectedTabId ? m_services.window.selectedTabId() : std::nullopt;
    K8sDebugLog::shared().log(u"[K8sSidebarNav] "_s
                              + sidebarClusterClickLine(cluster.id, previous, selection.clusterId(), tab,
                                                        QThread::currentThread() == thread()));
}

// Selects the cluster first and activates the resource second, so the window callback runs with
// the cluster already set. The state is logged before and after, which is why `tab` is a function
// that is asked twice and not a stored value.
void KubernetesSidebarPanel::navigate(K8sResource resource, const QUuid &clusterId)
{
    const auto tab = [this] {
        return m_services.window.selectedTabId ? m_services.window.selectedTabId() : std::nullopt;
    };
    diagnostic(u"K8sNav", sidebarClickLine(clusterId, resource, tab(), m_services.store->navSelection(),
                                           m_services.selection->clusterId()));
    m_services.selection->setClusterId(clusterId);
    if (m_services.window.activate)
        m_services.window.activate(clusterId, resource);
    diagnostic(u"K8sNav", sidebarAfterLine(tab(), m_services.store->navSelection()));
}

// `isExpanded` is the state before the click: true means the section is about to fold, false that
// it is about to open. The matching member is set before toggleSection because the selection's
// change signal asks for the rebuild that uses it.
void KubernetesSidebarPanel::toggleSection(K8sSection section, bool isExpanded)
{
    // The header was built with the state it shows; a toggle from a stale header does nothing.
    if (m_services.selection->isExpanded(section) != isExpanded)
        return;
    (isExpanded ? m_folding : m_opening) = section;
    m_services.selection->toggleSection(section);
}

void KubernetesSidebarPanel::deleteCluster(const KubernetesClusterRecord &cluster)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    if (m_services.actions)
        runDelete(this, *m_services.actions, cluster.id);
}

// The panel may be destroyed while the deletion is awaited, so the coroutine holds a guarded
// pointer and checks it afterwards. The cluster id is taken by value for the same reason, and
// `actions` is used only before the first suspension.
QCoro::Task<> KubernetesSidebarPanel::runDelete(QPointer<KubernetesSidebarPanel> self, KubernetesActionService &actions,
                                                QUuid clusterId)
{
    QCoro::Task<K8sActionResult> deleting = actions.deleteCluster(clusterId);
    (void)co_await deleting;
    // The store's clustersChanged has cleared the selection if the cluster went.
    if (self)
        self->clusterRemoved();
}

// Called from the rows' badge callbacks, so the numbers are worked out anew each time a row asks.
// The store must be present; a missing issue list counts as 0 issues.
qsizetype KubernetesSidebarPanel::badgeCount(K8sResource resource, const QUuid &clusterId) const
{
    const KubernetesClusterRuntimeState &state = m_services.store->state(clusterId);
    qsizetype forwards = 0;
    // The store's list covers all clusters, so only this cluster's forwards count: with two for
    // cluster A and one for B, A gets 2.
    for (const kube::KubernetesPortForward &forward : m_services.store->portForwards())
        forwards += forward.clusterId == clusterId ? 1 : 0;
    const qsizetype issues = m_services.issues ? m_services.issues->issueCountOf(clusterId) : 0;
    // The counts follow the window's namespace filter, the one its cluster workspaces show.
    const QString scope = m_services.selection ? m_services.selection->selectedNamespace() : kube::everyNamespace;
    return sidebarBadgeCount(resource, {state, m_services.store->kinds(), scope, forwards, issues});
}

// The tone is worked out over all namespaces and with 0 forwards, so neither the namespace filter
// nor the forwards affect the colour, unlike the count.
QColor KubernetesSidebarPanel::badgeColor(K8sResource resource, const QUuid &clusterId) const
{
    const KubernetesClusterRuntimeState &state = m_services.store->state(clusterId);
    const qsizetype issues = m_services.issues ? m_services.issues->issueCountOf(clusterId) : 0;
    return QColor(badgeHex(sidebarBadgeTone(resource, {state, m_services.store->kinds(), kube::everyNamespace, 0, issues})));
}

// Runs after every clustersChanged and after a finished deletion, so it can't assume that the
// selected cluster is gone. It clears the selection only when the store no longer knows the id,
// and asks for a rebuild in either case.
void KubernetesSidebarPanel::clusterRemoved()
{
    const std::optional<QUuid> selected = m_services.selection ? m_services.selection->clusterId() : std::nullopt;
    if (selected && m_services.store && !m_services.store->cluster(*selected))
        m_services.selection->setClusterId(std::nullopt);
    scheduleRebuild();
}

void KubernetesSidebarPanel::scheduleRebuild()
{
    // Rows call into the panel from their own events: they are replaced once those are done.
    m_rebuild.request();
}

// The search goes through all levels, since the rows sit at different depths: cluster rows in the
// list, headers in the tree and resource rows inside a section's area.
void KubernetesSidebarPanel::repaintRows()
{
    for (K8sSidebarRow *row : findChildren<K8sSidebarRow *>())
        row->refresh();
}

// Rows in these maps have no parent, so no other widget would delete them. The maps are cleared
// right after because qDeleteAll leaves the dead pointers in place.
void KubernetesSidebarPanel::dropTreeRows()
{
    qDeleteAll(m_keptHeaderRows);
    m_keptHeaderRows.clear();
    qDeleteAll(m_keptItemRows);
    m_keptItemRows.clear();
    qDeleteAll(m_keptFlatRows);
    m_keptFlatRows.clear();
}

// Works in a fixed order: save the scroll position, detach the old rows into the m_kept maps,
// delete the old content, then build the new one, which takes rows back out of the maps. Reusing a
// row keeps its hover state and lets its chevron turn from where it was.
void KubernetesSidebarPanel::rebuild()
{
    int scrolled = 0;
    // The cast fails when the old content was the empty hint or there was none, and the list then
    // starts at the top.
    if (auto *scroll = qobject_cast<QScrollArea *>(m_content))
        scrolled = scroll->verticalScrollBar()->value();
    if (m_content) {
        // Deleting a widget deletes its children, so rows to be reused must be detached before
        // m_content goes. Cluster rows are keyed by cluster id, the tree's rows by the number of
        // their section or resource.
        for (K8sClusterRow *row : m_content->findChildren<K8sClusterRow *>()) {
            row->setParent(nullptr);
            m_keptClusterRows.insert(row->inputs().cluster.id, row);
        }
        for (K8sSectionHeaderRow *row : m_content->findChildren<K8sSectionHeaderRow *>()) {
            row->setParent(nullptr);
            m_keptHeaderRows.insert(int(row->section()), row);
        }
        for (K8sResourceItemRow *row : m_content->findChildren<K8sResourceItemRow *>()) {
            row->setParent(nullptr);
            m_keptItemRows.insert(int(row->resource()), row);
        }
        for (K8sFlatNavRow *row : m_content->findChildren<K8sFlatNavRow *>()) {
            row->setParent(nullptr);
            m_keptFlatRows.insert(int(row->resource()), row);
        }
    }
    // addClusterBlock sets the member again if it builds a tree. Until then the old value is
    // needed to tell whose rows were kept.
    const std::optional<QUuid> keptTree = m_treeClusterId;
    m_treeClusterId.reset();
    // Whatever no block took again goes with the old content.
    const auto dropKept = qScopeGuard([this] {
        // Runs on each way out, including the early return below when a service is missing. Rows
        // that were reused have been taken out of the maps by then, so they are not touched.
        qDeleteAll(m_keptClusterRows);
        m_keptClusterRows.clear();
        dropTreeRows();
    });
    // A tree's rows are kept only under the cluster they were made for.
    if (m_services.selection && keptTree != m_services.selection->clusterId())
        dropTreeRows();
    // From here on the old containers are gone; the kept rows survive because they were detached
    // above. A null pointer is fine on the first build.
    delete m_content;
    m_content = nullptr;
    // Without a store or a selection the panel stays blank, and addClusterBlock can rely on both
    // being there.
    if (!m_services.store || !m_services.selection)
        return;
    const QList<KubernetesClusterRecord> &clusters = m_services.store->clusters();

    if (clusters.isEmpty()) {
        auto *empty = new QWidget(this);
        empty->setObjectName(u"K8sSidebarEmpty"_s);
        auto *column = new QVBoxLayout(empty);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(10);
        column->addStretch();
        auto *logo = new QLabel(empty);
        logo->setPixmap(Symbols::kubernetesLogo(28, devicePixelRatioF()));
        logo->setAlignment(Qt::AlignCenter);
        auto *title = new QLabel(u"No Clusters"_s, empty);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(u"color: #A0A0A0; font-size: 12px; font-weight: 600;"_s);
        auto *hint = new QLabel(u"Import a kubeconfig to get started."_s, empty);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        hint->setStyleSheet(u"color: #6E6E6E; font-size: 10px;"_s);
        auto *add = new QPushButton(u"New Kubernetes Session"_s, empty);
        add->setObjectName(u"K8sSidebarNewSession"_s);
        add->setFlat(true);
        add->setCursor(Qt::PointingHandCursor);
        add->setStyleSheet(u"QPushButton { color: #3B82F6; font-size: 10px; font-weight: 600; border: none;"
                           " background: transparent; margin-top: 4px; }"_s);
        connect(add, &QPushButton::clicked, this, [this] {
            if (m_services.window.addSession)
                m_services.window.addSession();
        });
        column->addWidget(logo);
        column->addWidget(title);
        column->addWidget(hint);
        column->addWidget(add, 0, Qt::AlignHCenter);
        column->addStretch();
        m_content = empty;
    } else {
        // The list takes the viewport's width, so rows never need sideways scrolling. Both scroll
        // bars are hidden, but the vertical one still holds the position that rebuild saves and
        // restores.
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
        auto *list = new QWidget(scroll);
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 4, 0, 0);
        column->setSpacing(0);
        for (qsizetype i = 0; i < clusters.size(); ++i)
            addClusterBlock(column, clusters.at(i), i == clusters.size() - 1);
        column->addSpacing(24);
        // Keeps the rows at the top when the list is shorter than the panel.
        column->addStretch();
        scroll->setWidget(list);
        scroll->verticalScrollBar()->setValue(scrolled);
        m_content = scroll;
    }
    static_cast<QVBoxLayout *>(layout())->addWidget(m_content);
    // At once: a layout would show it only on the next turn of the event loop.
    m_content->show();
    // A folded section's rows fold up once they are on screen.
    if (const std::optional<K8sSection> folding = std::exchange(m_folding, std::nullopt))
        if (auto *area = m_content->findChild<RevealArea *>(sectionItemsName(*folding)))
            area->setOpen(false);
    // Cleared once used; otherwise a later rebuild for some other reason would play the opening
    // again.
    m_opening.reset();
}

// Adds one cluster's row, its tree if it is selected, and the line below it. Rows are taken from
// the m_kept maps where possible and made new otherwise. The caller must have checked the store
// and the selection, which are used here without a test.
void KubernetesSidebarPanel::addClusterBlock(QVBoxLayout *column, const KubernetesClusterRecord &cluster, bool isLast)
{
    QWidget *list = column->parentWidget();
    KubernetesStore *store = m_services.store;
    const QUuid id = cluster.id;
    const bool selected = m_services.selection->clusterId() == id;

    K8sClusterRow::Inputs inputs;
    inputs.cluster = cluster;
    inputs.effectiveProvider = store->providerName(id);
    inputs.isGenericProvider = inputs.effectiveProvider == KubernetesClusterRecord::CloudProvider::generic;
    inputs.isSelected = selected;
    // Asked when the row needs the colour, so it follows the live state without a rebuild.
    // hasState is checked first so that a cluster without runtime state gets the colour for none.
    inputs.statusColor = [store, id] {
        return clusterStatusColor(store->hasState(id) ? &store->state(id) : nullptr);
    };
    // Callbacks that reach the panel hold a guarded pointer and do nothing once it is gone. The
    // store and the diagnostics are captured as plain pointers, so they must outlive the rows.
    QPointer<KubernetesSidebarPanel> self(this);
    inputs.onRefresh = [store, id] { (void)store->refresh(id); };
    inputs.onReconnect = [store, id] { (void)store->connectCluster(id, true); };
    // The record is captured by value, because `cluster` refers into the store's list, which can
    // change before the click.
    inputs.onDelete = [self, cluster] {
        if (self)
            self->deleteCluster(cluster);
    };
    // Without diagnostics both callbacks stay empty.
    if (K8sConnectionDiagnostics *diagnostics = m_services.diagnostics) {
        inputs.connectionFailed = [diagnostics, id] { return diagnostics->failed(id); };
        inputs.onShowDiagnostics = [diagnostics, id] { diagnostics->requestPresentation(id); };
    }
    // take removes the row from the map, which is what saves it from the cleanup at the end of
    // rebuild. It gives null for a cluster that had no row.
    K8sClusterRow *row = m_keptClusterRows.take(id);
    if (row) {
        row->setParent(list);
        row->setInputs(std::move(inputs));
        // setParent hides a widget, so each reused row has to be shown again.
        row->show();
    } else {
        row = new K8sClusterRow(std::move(inputs), list);
    }
    row->setObjectName(u"K8sClusterRow"_s);
    // Set on reused rows too, so that a click passes on the current record and not the one from an
    // earlier build.
    row->onTap = [self, cluster] {
        if (self)
            self->selectClusterRoot(cluster);
    };
    column->addWidget(row);

    if (selected) {
        // Lets the next rebuild tell whether the tree's rows still fit. After a switch from
        // cluster A to B they are dropped, because their badge callbacks are bound to A's id.
        m_treeClusterId = id;
        auto *tree = new QWidget(list);
        tree->setObjectName(u"K8sClusterTree"_s);
        tree->setAttribute(Qt::WA_StyledBackground);
        tree->setStyleSheet(u"#K8sClusterTree { background: rgba(25, 26, 27, 0.22); }"_s);
        auto *branches = new QVBoxLayout(tree);
        branches->setContentsMargins(0, 0, 0, 0);
        branches->setSpacing(0);
        branches->addWidget(line(tree));
        for (K8sSection section : allK8sSections()) {
            // Two steps: the outer function fixes the resource, and the inner one is what the row
            // keeps and calls for its current count and colour. If the panel is gone it returns an
            // empty badge with count 0.
            const auto badge = [self, id](K8sResource resource) {
                return [self, id, resource] {
                    return self ? K8sSidebarBadge{self->badgeCount(resource, id), self->badgeColor(resource, id)}
                                : K8sSidebarBadge{};
                };
            };
            // A section with a direct resource is a single row, with no header and nothing to
            // fold.
            if (const std::optional<K8sResource> direct = directResource(section)) {
                K8sFlatNavRow *flat = m_keptFlatRows.take(int(*direct));
                if (flat) {
                    flat->setParent(tree);
                    // Only the active state is renewed. The badge callback from the row's
                    // construction still fits, since kept tree rows belong to this same cluster.
                    flat->setActive(store->isSelected(id, *direct));
                    flat->show();
                } else {
                    flat = new K8sFlatNavRow(section, *direct, store->isSelected(id, *direct), badge(*direct), tree);
                }
                flat->onTap = [self, resource = *direct, id] {
                    if (self)
                        self->navigate(resource, id);
                };
                branches->addWidget(flat);
                continue;
            }
            const QList<K8sResource> kinds = resources(section);
            const bool expanded = m_services.selection->isExpanded(section);
            const bool active = store->isSectionActive(id, kinds);
            branches->addWidget(gap(8, tree));
            K8sSectionHeaderRow *header = m_keptHeaderRows.take(int(section));
            if (header) {
                header->setParent(tree);
                header->setState(expanded, active);
                header->show();
            } else {
                // The header shows the sum of its resources' badges: counts of 3, 0 and 5 give 8.
                // It is summed on each call, so it stays current while the section is folded and
                // has no item rows.
                header = new K8sSectionHeaderRow(section, expanded, active, [self, id, kinds] {
                    qsizetype total = 0;
                    for (K8sResource resource : kinds)
                        total += self ? self->badgeCount(resource, id) : 0;
                    return total;
                }, tree);
            }
            // Renewed at every rebuild with the state the header now shows, which toggleSection
            // compares with the selection's. A second click before the rebuild still carries the
            // old value and is ignored.
            header->onTap = [self, section, expanded] {
                if (self)
                    self->toggleSection(section, expanded);
            };
            branches->addWidget(header);
            // A section that was just folded still gets its items once more, so that there is
            // something to fold up. At the next rebuild m_folding is empty and the items are left
            // out.
            const bool folding = m_folding == section;
            if (!expanded && !folding)
                continue;
            auto *items = new QWidget;
            auto *itemColumn = new QVBoxLayout(items);
            itemColumn->setContentsMargins(0, 0, 0, 0);
            itemColumn->setSpacing(0);
            for (qsizetype i = 0; i < kinds.size(); ++i) {
                const K8sResource resource = kinds.at(i);
                K8sResourceItemRow *item = m_keptItemRows.take(int(resource));
                if (item) {
                    item->setParent(items);
                    // The last resource is marked because its tree connector ends in an L-joint:
                    // with 3 resources that is the one at index 2. `active` belongs to the whole
                    // section and is the same for all its items.
                    item->setState(i == kinds.size() - 1, store->isSelected(id, resource), active);
                    item->show();
                } else {
                    item = new K8sResourceItemRow(resource, i == kinds.size() - 1, store->isSelected(id, resource),
                                                  active, badge(resource), items);
                }
                item->onTap = [self, resource, id] {
                    if (self)
                        self->navigate(resource, id);
                };
                itemColumn->addWidget(item);
            }
            itemColumn->addWidget(gap(4, items));
            // Only a section that was just opened is passed false here and then revealed. Others
            // are passed true, and a folding one is closed by rebuild after the content is shown.
            const bool opening = m_opening == section;
            auto *area = new RevealArea(items, Motion::easeInOut(0.15), !opening, tree);
            area->setObjectName(sectionItemsName(section));
            branches->addWidget(area);
            if (opening)
                area->reveal();
        }
        branches->addWidget(gap(8, tree));
        column->addWidget(tree);
    }
    // Lines go between clusters only, so three clusters get two.
    if (!isLast)
        column->addWidget(line(list));
}

} // namespace obre

#include "moc_KubernetesSidebarPanel.cpp"
