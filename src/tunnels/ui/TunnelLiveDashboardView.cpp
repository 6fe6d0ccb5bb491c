/*
 * Shows a topology row for each forward that is active or reconnecting, or a hint when there is
 * none. The registry's changes lead to rebuild, which compares the live ids with m_shown and
 * makes, drops or moves only the rows that need it. Changes to saved tunnels first discard the SSH
 * rows whose snapshot in m_shownTunnels no longer matches, then rebuild; changes to sessions or
 * colours only recolour. The rows are kept by forward id in m_rowsById, which has to stay in step
 * with the layout.
 */
#include "tunnels/ui/TunnelLiveDashboardView.h"

#include "window/Inventory.h"
#include "window/WindowModel.h"
#include "kubernetes/store/KubernetesStore.h"
#include "model/TunnelsStore.h"
#include "platform/ui/Symbols.h"
#include "model/ConnectivityRegistry.h"
#include "tunnels/ui/KubernetesWebUITopologyRow.h"
#include "tunnels/ui/TunnelTopologyRow.h"
#include "tunnels/ui/TunnelTopologyRows.h"
#include "tunnels/ui/WizardStyle.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace obre {

using namespace wizardStyle;

namespace {

// A reconnecting forward counts as live, so its row stays until the connection is back; one that
// is starting, stopped or failed is left out. Without a registry the list is empty.
QList<UnifiedTunnel> liveForwards(const WindowModel &appState)
{
    QList<UnifiedTunnel> live;
    if (const ConnectivityRegistry *registry = appState.services().connectivity)
        for (const UnifiedTunnel &entry : registry->unified())
            if (entry.state.state == TunnelLifecycleState::Case::active
                || entry.state.state == TunnelLifecycleState::Case::reconnecting)
                live << entry;
    return live;
}

} // namespace

TunnelLiveDashboardView::TunnelLiveDashboardView(WindowModel &appState, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
{
    setObjectName(QStringLiteral("TunnelLiveDashboardView"));
    // A QWidget subclass paints a style sheet's background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TunnelLiveDashboardView, #TunnelLiveDashboardRows { background: #191A1B; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_empty = new QWidget(this);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(40, 0, 40, 0);
    empty->setSpacing(20);
    empty->addStretch(1);
    auto *symbol = new QLabel(m_empty);
    symbol->setPixmap(Symbols::icon(QStringLiteral("bolt.slash.fill"), withAlpha(systemGrey, 0.2)).pixmap(60, 60));
    symbol->setAlignment(Qt::AlignCenter);
    empty->addWidget(symbol);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setFont(pixelFont(13, QFont::DemiBold));
    m_emptyText->setWordWrap(true);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setStyleSheet(QStringLiteral("color: %1;").arg(withAlpha(systemGrey, 0.6).name(QColor::HexArgb)));
    empty->addWidget(m_emptyText);
    empty->addStretch(1);
    outer->addWidget(m_empty);

    m_list = new QScrollArea(this);
    auto *scroll = static_cast<QScrollArea *>(m_list);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("TunnelLiveDashboardRows"));
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(40, 40, 40, 40);
    m_rows->setSpacing(40);
    // The stretch stays the last item: rows are inserted before it, and it takes up the spare
    // height so that they sit at the top.
    m_rows->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(m_list);

    if (ConnectivityRegistry *registry = m_appState.services().connectivity)
        connect(registry, &ConnectivityRegistry::unifiedChanged, this, &TunnelLiveDashboardView::rebuild);
    if (TunnelsStore *store = m_appState.services().tunnelsStore)
        connect(store, &TunnelsStore::tunnelsChanged, this, [this, store] {
            // A tunnel whose saved fields changed (not only its running flag) gets a new row.
            const auto sameShown = [](TunnelConfig a, TunnelConfig b) {
                // Both arguments are copies, so clearing the flag touches neither the store nor
                // the snapshot.
                a.isRunning = b.isRunning = false;
                return a == b;
            };
            for (auto it = m_shownTunnels.begin(); it != m_shownTunnels.end();) {
                const auto saved = std::find_if(store->tunnels().cbegin(), store->tunnels().cend(),
                                                [&](const TunnelConfig &t) { return t.id == it.key(); });
                if (saved == store->tunnels().cend() || !sameShown(*saved, it.value())) {
                    // Taking the row out of the hash lets rebuild find none for this id and make a
                    // new one if the forward still runs.
                    if (QWidget *row = m_rowsById.take(it.key())) {
                        m_rows->removeWidget(row);
                        delete row;
                    }
                    // An edit can leave the live ids as they were, and rebuild would then return
                    // early; with m_shown empty it goes on to the rows.
                    m_shown.clear();
                    it = m_shownTunnels.erase(it);
                } else {
                    ++it;
                }
            }
            rebuild();
        });
    // The host colour of an SSH row follows its session's group, subgroup and own colour.
    Inventory &inventory = m_appState.inventory();
    for (auto signal : {&Inventory::sessionsChanged, &Inventory::groupColorsChanged, &Inventory::subgroupColorsChanged,
                        &Inventory::customSubgroupsChanged})
        connect(&inventory, signal, this, &TunnelLiveDashboardView::recolourHosts);
    rebuild();
}

// Works from the snapshots in m_shownTunnels, which hold SSH tunnels only, so the rows of port
// forwards and web interfaces are not touched. A row whose colour comes out the same is not
// repainted.
void TunnelLiveDashboardView::recolourHosts()
{
    for (auto it = m_shownTunnels.cbegin(); it != m_shownTunnels.cend(); ++it)
        if (auto *row = qobject_cast<TunnelTopologyRow *>(m_rowsById.value(it.key()))) {
            const QColor colour = tunnelHostColor(it.value(), &m_appState);
            if (row->hostColor() != colour) {
                row->setHostColor(colour);
                row->update();
            }
        }
}

QList<TunnelTopologyRow *> TunnelLiveDashboardView::rows() const
{
    QList<TunnelTopologyRow *> shown;
    for (int i = 0; i < m_rows->count(); ++i) {
        // The closing stretch has no widget, so both casts give null for it and it is skipped.
        QWidget *row = m_rows->itemAt(i)->widget();
        if (auto *webUI = qobject_cast<KubernetesWebUITopologyRow *>(row))
            shown << webUI->strip();
        else if (auto *topology = qobject_cast<TunnelTopologyRow *>(row))
            shown << topology;
    }
    return shown;
}

QString TunnelLiveDashboardView::emptyText() const
{
    // isHidden reflects what setVisible asked for, so the answer also holds before the window is
    // shown, when isVisible would still be false.
    return m_empty->isHidden() ? QString() : m_emptyText->text();
}

// Works in stages: the empty state, the new values of web interface rows, the removal of rows
// whose forward no longer runs, then the making and placing of the others. Removal comes before
// placing, so the positions counted at the end refer to live rows only.
void TunnelLiveDashboardView::rebuild()
{
    const QList<UnifiedTunnel> live = liveForwards(m_appState);
    QList<QUuid> ids;
    for (const UnifiedTunnel &entry : live)
        ids << entry.id;
    const bool configured =
        m_appState.services().connectivity && !m_appState.services().connectivity->unified().isEmpty();
    m_emptyText->setText(configured ? QStringLiteral("Turn on an endpoint to see live traffic")
                                    : QStringLiteral("Configure an SSH tunnel or a Kubernetes port-forward to get started"));
    m_empty->setVisible(live.isEmpty());
    m_list->setVisible(!live.isEmpty());
    // A web interface's row takes each new value of its forward (its port, reconnecting).
    for (const UnifiedTunnel &entry : live)
        if (auto *webUI = qobject_cast<KubernetesWebUITopologyRow *>(m_rowsById.value(entry.id)))
            webUI->setUnified(entry);
    // Comes after the update above, since a new port leaves the ids as they were. The order counts
    // too: [A, B] turning into [B, A] goes on to the placing below.
    if (ids == m_shown)
        return; // the same forwards still run: their rows stand as they are
    m_shown = ids;
    // Rows of forwards that still run stay; only the ones that came or went change.
    for (auto it = m_rowsById.begin(); it != m_rowsById.end();) {
        if (!ids.contains(it.key())) {
            m_rows->removeWidget(it.value());
            delete it.value();
            // The snapshot goes with its row; otherwise later saves and colour changes would still
            // work through a forward that is no longer shown.
            m_shownTunnels.remove(it.key());
            it = m_rowsById.erase(it);
        } else {
            ++it;
        }
    }
    QWidget *content = m_rows->parentWidget();
    const QList<TunnelConfig> tunnels =
        m_appState.services().tunnelsStore ? m_appState.services().tunnelsStore->tunnels() : QList<TunnelConfig>();
    const QList<kube::KubernetesPortForward> forwards = m_appState.services().kubernetesStore
        ? m_appState.services().kubernetesStore->portForwards()
        : QList<kube::KubernetesPortForward>();
    // The layout position the next row belongs at. With rows A, B and live forwards A, C, B, A is
    // already at 0, the new C is inserted at 1 and pushes B to 2, where B is then found in place
    // and not moved.
    int at = 0;
    for (const UnifiedTunnel &entry : live) {
        QWidget *row = m_rowsById.value(entry.id);
        if (!row) {
            switch (entry.source()) {
            case TunnelSource::ssh:
                for (const TunnelConfig &tunnel : tunnels)
                    if (tunnel.id == entry.id) {
                        row = makeSshTopologyRow(tunnel, TopologyHealth::unverified, &m_appState, {}, content);
                        // This copy is what the next change of the store is compared with, to tell
                        // an edited tunnel from an unchanged one.
                        m_shownTunnels.insert(tunnel.id, tunnel);
                        break;
                    }
                break;
            case TunnelSource::kubernetes:
                for (const kube::KubernetesPortForward &forward : forwards)
                    if (forward.id == entry.id) {
                        row = makePortForwardTopologyRow(forward, TopologyHealth::unverified, content, entry.localPort);
                        break;
                    }
                break;
            case TunnelSource::kubernetesWebUI:
                row = new KubernetesWebUITopologyRow(entry, &m_appState, content);
                break;
            }
            // An entry without a row does not advance the position, so the rows that do exist
            // follow each other without a gap.
            if (!row)
                continue;
            m_rowsById.insert(entry.id, row);
        }
        if (m_rows->indexOf(row) != at) {
            m_rows->removeWidget(row);
            m_rows->insertWidget(at, row);
        }
        ++at;
    }
}

} // namespace obre

#include "moc_TunnelLiveDashboardView.cpp"
